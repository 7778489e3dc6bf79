// Test support: bytes written as lowercase hex digits, two a byte, for readable assertions.
#pragma once

#include <string>
#include <string_view>

namespace testhex {

inline std::string Hex(std::string_view bytes) {
    static const char* d = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

}  // namespace testhex
