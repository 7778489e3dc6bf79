// Terminal core tests: xterm.js's headless terminal, an independent terminal, as a peer fed
// the same frames. It runs under Node.js (tests/peers/xterm/xterm_peer.js), all frames at
// once, and gives back its screen after each. Built only where Node.js and the module are.
#pragma once

#ifdef NORVA_HAVE_XTERM

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "cell_view.h"

namespace norva::test {

class Xterm {
public:
    // Feeds every frame to a fresh terminal of rows × cols; Ok() says whether the peer
    // answered with a screen for each.
    Xterm(const std::vector<std::string_view>& frames, int rows, int cols) : rows_(rows), cols_(cols) {
        char path[] = "/tmp/norva-xterm-XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0) return;
        close(fd);
        {
            std::ofstream in(path, std::ios::binary);
            for (std::string_view f : frames) {
                const std::uint32_t n = static_cast<std::uint32_t>(f.size());
                const char len[4] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
                in.write(len, 4);
                in.write(f.data(), static_cast<std::streamsize>(f.size()));
            }
        }
        const std::string command = std::string("'") + NORVA_NODE + "' '" + NORVA_XTERM_PEER + "' '" +
                                    NORVA_XTERM_MODULES + "' " + std::to_string(rows) + " " + std::to_string(cols) +
                                    " < " + path;
        if (FILE* out = popen(command.c_str(), "r")) {
            char buf[65536];
            for (std::size_t n; (n = fread(buf, 1, sizeof buf, out)) > 0;) dump_.append(buf, n);
            status_ = pclose(out);
        }
        unlink(path);
        frames_ = frames.size();
    }
    bool Ok() const { return status_ == 0 && dump_.size() == frames_ * FrameSize(); }
    std::string Error() const {
        return "the peer exited with " + std::to_string(status_) + " and gave " + std::to_string(dump_.size()) +
               " bytes for " + std::to_string(frames_) + " frames";
    }

    // The screen after frame i.
    void Select(std::size_t i) { at_ = i * FrameSize(); }
    int CursorRow() const { return U16(at_); }
    int CursorCol() const { return U16(at_ + 2); }
    CellView Cell(int row, int col) const {
        const std::size_t p = at_ + 4 + static_cast<std::size_t>(row * cols_ + col) * 5;
        const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(dump_[p + k]); };
        const int fg = byte(2), bg = byte(3), flags = byte(4);
        return CellView{.ch = U16(p),
                        .fg = fg == 255 ? -1 : fg,
                        .bg = bg == 255 ? -1 : bg,
                        .bold = (flags & 1) != 0,
                        .blink = (flags & 2) != 0,
                        .reverse = (flags & 4) != 0,
                        .underline = (flags & 8) != 0};
    }

private:
    std::size_t FrameSize() const { return 4 + static_cast<std::size_t>(rows_ * cols_) * 5; }
    int U16(std::size_t p) const {
        return static_cast<std::uint8_t>(dump_[p]) << 8 | static_cast<std::uint8_t>(dump_[p + 1]);
    }
    int rows_, cols_;
    std::string dump_;
    std::size_t frames_ = 0, at_ = 0;
    int status_ = -1;
};

}  // namespace norva::test

#endif
