// SSH-1 packet layer: the packet checksum.
#include "net/ssh/sshcrc.h"

#include <array>

namespace norva {

namespace {
// Each entry is the reflected CRC of one byte value, taken through eight shift steps.
constexpr std::array<uint32_t, 256> MakeTable() {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}
constexpr auto kTable = MakeTable();
}  // namespace

uint32_t SSH1CRC32(const void* data, size_t len, uint32_t crc) {
    const auto* p = static_cast<const uint8_t*>(data);
    // One table lookup per byte. The crc argument is neither inverted on entry nor on return, so
    // chained calls continue one checksum.
    for (size_t i = 0; i < len; ++i) crc = kTable[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

}  // namespace norva
