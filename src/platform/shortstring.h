// Short string record field: one length byte, then room for N bytes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace norva {

template <std::size_t N>
struct ShortString {
    static_assert(N >= 1 && N <= 255, "a short string holds 1 to 255 bytes");
    std::uint8_t Len = 0;
    char Data[N] = {};

    ShortString() = default;
    ShortString(std::string_view s) { assign(s); }  // NOLINT: records take plain strings

    static constexpr std::size_t capacity() { return N; }
    // The length as stored, clamped to N: a corrupt length byte never reads past the field.
    std::size_t size() const { return std::min<std::size_t>(Len, N); }
    bool empty() const { return size() == 0; }
    std::string_view view() const { return std::string_view(Data, size()); }
    std::string str() const { return std::string(view()); }
    operator std::string() const { return str(); }  // NOLINT

    // Stores s cut to N bytes (without regard to pairs); the rest of the field is zeroed.
    void assign(std::string_view s) {
        std::size_t n = std::min(s.size(), N);
        if (n) std::memcpy(Data, s.data(), n);
        std::memset(Data + n, 0, N - n);
        Len = static_cast<std::uint8_t>(n);
    }
    ShortString& operator=(std::string_view s) {
        assign(s);
        return *this;
    }
    bool operator==(std::string_view s) const { return view() == s; }
};

static_assert(sizeof(ShortString<80>) == 81);
static_assert(sizeof(ShortString<255>) == 256);

}  // namespace norva
