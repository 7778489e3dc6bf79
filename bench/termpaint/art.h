// Benchmark input: board art as a host sends it (SGR colours, Big5 text, half-coloured pairs, line figures).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace norva::bench {

// One screen of art, rows x cols, each row placed with a cursor address: a frame of
// line figures round coloured Big5 text with shading blocks, ASCII and pairs whose two
// bytes carry different colours. Leaves the wrap pending on the last cell. Without
// `shading` the blocks are solid or half blocks only (no dotted shading figures).
std::string ArtPage(int rows, int cols, std::uint32_t seed, bool shading = true);

// One row of content exactly `cells` cells wide, ending in the attribute it leaves set.
std::string ArtRow(int cells, std::uint32_t seed, bool shading = true);

// About `bytes` bytes of art lines joined by CR LF, scrolling as a host's "cat" would,
// ending in a line that holds `marker` (ASCII) at column 0. Holds no 0xFF byte.
std::string ArtStream(std::size_t bytes, int cols, const std::string& marker);

// About `bytes` bytes of plain Big5 text (no colours, no figures): lines of 20 to `cols`
// cells joined by CR LF, ending like ArtStream.
std::string PlainBig5Stream(std::size_t bytes, int cols, const std::string& marker);

}  // namespace norva::bench
