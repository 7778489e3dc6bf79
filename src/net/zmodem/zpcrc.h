// Transfer core: the two ZModem checksums (CRC-16/XMODEM and CRC-32/ISO-HDLC), table-driven.
#pragma once

#include <cstddef>
#include <cstdint>

namespace norva {

// One CRC-16 step: T[(crc >> 8) & 255] ^ (crc << 8) ^ byte, kept to 16 bits. A checksum
// starts at 0 and is finished by feeding two 0 bytes; it is sent high byte first.
std::uint16_t UpdCrc16(std::uint8_t byte, std::uint16_t crc);

// One CRC-32 step (reflected 0xEDB88320): T[(crc ^ byte) & 255] ^ (crc >> 8). Starts at
// 0xFFFFFFFF, is complemented before sending and sent low byte first.
std::uint32_t UpdCrc32(std::uint8_t byte, std::uint32_t crc);

// What the receive check leaves after data, frame end and the four sent CRC-32 bytes.
constexpr std::uint32_t kCrc32Residue = 0xDEBB20E3u;

// Whole-buffer helpers: the finished CRC-16, and the CRC-32 register (not complemented).
std::uint16_t Crc16Of(const std::uint8_t* data, std::size_t len);
std::uint32_t Crc32Run(const std::uint8_t* data, std::size_t len, std::uint32_t crc = 0xFFFFFFFFu);

}  // namespace norva
