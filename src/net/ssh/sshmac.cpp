// SSH-2 crypto layer: hmac-sha1 from two keyed SHA-1 states.
#include "net/ssh/sshmac.h"

#include <cstring>

#include <openssl/crypto.h>

#include "net/ssh/sshutil.h"

namespace norva {

void TSSH2MACSHA1::SetKey(const void* key) {
    uint8_t pad[64];
    const auto* k = static_cast<const uint8_t*>(key);
    std::memset(pad, 0x36, sizeof pad);
    for (int i = 0; i < kLength; ++i) pad[i] ^= k[i];
    inner_.Reset();
    inner_.Update(pad, sizeof pad);
    std::memset(pad, 0x5C, sizeof pad);
    for (int i = 0; i < kLength; ++i) pad[i] ^= k[i];
    outer_.Reset();
    outer_.Update(pad, sizeof pad);
    OPENSSL_cleanse(pad, sizeof pad);
}

void TSSH2MACSHA1::Compute(const void* bytes, size_t len, uint32_t sequence, uint8_t* out) {
    uint8_t seq[4], digest[kLength];
    PutBE32(seq, sequence);
    work_.Assign(inner_);
    work_.Update(seq, 4);
    work_.Update(bytes, len);
    work_.Final(digest);
    work_.Assign(outer_);
    work_.Update(digest, kLength);
    work_.Final(out);
    OPENSSL_cleanse(digest, sizeof digest);
}

void ComputeMac(TSSH2MAC& mac, uint8_t* packet, size_t len, uint32_t sequence) {
    mac.Compute(packet, len, sequence, packet + len);
}

bool CheckMac(TSSH2MAC& mac, const uint8_t* packet, size_t len, uint32_t sequence) {
    uint8_t scratch[64];
    const int n = mac.MacLength();
    if (n <= 0 || n > int(sizeof scratch)) return false;
    mac.Compute(packet, len, sequence, scratch);
    return CRYPTO_memcmp(scratch, packet + len, size_t(n)) == 0;
}

}  // namespace norva
