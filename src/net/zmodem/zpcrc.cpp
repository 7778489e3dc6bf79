// Transfer core: CRC tables for ZModem headers and subpackets.
#include "net/zmodem/zpcrc.h"

#include <array>

namespace norva {
namespace {

// Builds the table for an MSB-first 16-bit CRC: entry i is the register after shifting byte i
// through the top eight bits, one polynomial step per bit.
constexpr std::array<std::uint16_t, 256> MakeCrc16Table() {
    std::array<std::uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned c = i << 8;
        for (int k = 0; k < 8; ++k) c = (c & 0x8000) ? ((c << 1) ^ 0x1021) : (c << 1);
        t[i] = static_cast<std::uint16_t>(c);
    }
    return t;
}

// Builds the table for a reflected (LSB-first) 32-bit CRC, shifting right and testing bit 0
// instead.
constexpr std::array<std::uint32_t, 256> MakeCrc32Table() {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? ((c >> 1) ^ 0xEDB88320u) : (c >> 1);
        t[i] = c;
    }
    return t;
}

// Eight tables for a whole run: entry k of table n is the register after byte k and
// then n zero bytes, so eight bytes are folded in with eight independent look-ups.
constexpr std::array<std::array<std::uint32_t, 256>, 8> MakeCrc32Slices() {
    std::array<std::array<std::uint32_t, 256>, 8> t{};
    t[0] = MakeCrc32Table();
    for (int n = 1; n < 8; ++n)
        for (int k = 0; k < 256; ++k) t[n][k] = (t[n - 1][k] >> 8) ^ t[0][t[n - 1][k] & 255];
    return t;
}

// Being constexpr, all three tables are computed at compile time, with no start-up cost or
// initialisation order to manage.
constexpr auto kCrc16 = MakeCrc16Table();
constexpr auto kCrc32 = MakeCrc32Table();
constexpr auto kCrc32Slices = MakeCrc32Slices();

// Assembles the bytes little-endian whatever the host's byte order or alignment, which matches the
// reflected register that Crc32Run folds them into.
std::uint32_t Load32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

// Shifts the byte in at the bottom instead of XORing it in at the top, so a CRC only comes out
// after two more bytes have passed through.
std::uint16_t UpdCrc16(std::uint8_t byte, std::uint16_t crc) {
    return static_cast<std::uint16_t>(kCrc16[(crc >> 8) & 255] ^ (crc << 8) ^ byte);
}

std::uint32_t UpdCrc32(std::uint8_t byte, std::uint32_t crc) {
    return kCrc32[(crc ^ byte) & 255] ^ (crc >> 8);
}

// The two trailing zero bytes flush the register to give the value to send. Empty input gives 0,
// since every step on 0 stays 0.
std::uint16_t Crc16Of(const std::uint8_t* data, std::size_t len) {
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < len; ++i) crc = UpdCrc16(data[i], crc);
    crc = UpdCrc16(0, crc);
    return UpdCrc16(0, crc);
}

// Applies no inversion at the start or end; the caller passes the running register and does any
// inverting itself.
std::uint32_t Crc32Run(const std::uint8_t* data, std::size_t len, std::uint32_t crc) {
    const auto& t = kCrc32Slices;
    // For len 13, this loop folds bytes 0..7 in a single pass and the byte loop below takes the
    // remaining 5.
    for (; len >= 8; data += 8, len -= 8) {
        std::uint32_t a = Load32(data) ^ crc, b = Load32(data + 4);
        crc = t[7][a & 255] ^ t[6][(a >> 8) & 255] ^ t[5][(a >> 16) & 255] ^ t[4][a >> 24] ^ t[3][b & 255] ^
              t[2][(b >> 8) & 255] ^ t[1][(b >> 16) & 255] ^ t[0][b >> 24];
    }
    for (std::size_t i = 0; i < len; ++i) crc = UpdCrc32(data[i], crc);
    return crc;
}

}  // namespace norva
