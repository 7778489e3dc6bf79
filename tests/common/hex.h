// Test support: bytes written as lowercase hex digits, two a byte (with a separator between
// bytes when given), for readable assertions; and bytes read back from hex digits, for
// inputs written that way.
#pragma once

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace testhex {

inline std::string Hex(std::string_view bytes, std::string_view between = {}) {
    static const char* d = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += between;
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

// The bytes of hex digits in either case; anything else (the blanks between bytes) is
// passed over, so "A7 EF" and "a7ef" are the same two bytes.
inline std::string FromHex(std::string_view hex) {
    auto value = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    std::string out;
    int high = -1;
    for (char c : hex) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) continue;
        if (high < 0) {
            high = value(c);
        } else {
            out.push_back(static_cast<char>(high * 16 + value(c)));
            high = -1;
        }
    }
    return out;
}

}  // namespace testhex
