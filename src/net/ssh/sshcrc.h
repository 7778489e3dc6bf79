// SSH-1 packet layer: the packet checksum (CRC-32, reflected 0xEDB88320, from 0, no final complement).
#pragma once

#include <cstddef>
#include <cstdint>

namespace norva {

// Continues a checksum over len bytes from `crc`; packets always start from 0.
// SSH1CRC32("abc") is 0xCA6598D0; the empty input gives 0.
uint32_t SSH1CRC32(const void* data, size_t len, uint32_t crc = 0);

}  // namespace norva
