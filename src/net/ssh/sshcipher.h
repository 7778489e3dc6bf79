// SSH crypto layer: the block cipher interface both protocol versions use.
#pragma once

#include <cstddef>
#include <string>

namespace norva {

// A CBC block cipher whose chain carries over from call to call, so one packet may be
// processed in several pieces. Lengths must be multiples of BlockSize(); library
// failures raise ESSHError. The same object may encrypt or decrypt (the chain state is
// shared), but a session gives each direction its own object.
class TSSHCipher {
public:
    virtual ~TSSHCipher() = default;
    virtual int BlockSize() const { return 0; }
    virtual std::string Name() const { return {}; }
    virtual int KeyBits() const { return 0; }
    // Copies the initial vector from iv (BlockSize() bytes); nullptr gives zero.
    virtual void SetIV(const void* /*iv*/) {}
    // Loads the key from the bytes at key (KeyBits() / 8 rounded up, 24 for DES3).
    virtual void SetKey(const void* /*key*/) {}
    // in and out may be the same area (not partly overlapping ones).
    virtual void Encrypt(const void* /*in*/, void* /*out*/, size_t /*len*/) {}
    virtual void Decrypt(const void* /*in*/, void* /*out*/, size_t /*len*/) {}
};

}  // namespace norva
