// SSH-2 crypto layer: hmac-sha1 from two keyed SHA-1 states; the SHA-2 HMACs through EVP_MAC.
#include "net/ssh/sshmac.h"

#include <cstring>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/params.h>

#include "net/ssh/sshutil.h"

namespace norva {

void TSSH2MACSHA1::SetKey(const void* key) {
    uint8_t pad[64];
    const auto* k = static_cast<const uint8_t*>(key);
    std::memset(pad, 0x36, sizeof pad);
    // The 20-byte key fills the start of a 64-byte SHA-1 block; the remaining bytes stay as the
    // bare pad value.
    for (int i = 0; i < kLength; ++i) pad[i] ^= k[i];
    inner_.Reset();
    // inner_ keeps the hash state after K xor ipad, so each packet only hashes the sequence number
    // and data.
    inner_.Update(pad, sizeof pad);
    std::memset(pad, 0x5C, sizeof pad);
    for (int i = 0; i < kLength; ++i) pad[i] ^= k[i];
    outer_.Reset();
    outer_.Update(pad, sizeof pad);
    // The keyed pads are wiped from the stack once they have been absorbed.
    OPENSSL_cleanse(pad, sizeof pad);
}

void TSSH2MACSHA1::Compute(const void* bytes, size_t len, uint32_t sequence, uint8_t* out) {
    uint8_t seq[4], digest[kLength];
    PutBE32(seq, sequence);
    // Copying the keyed state into work_ leaves inner_ and outer_ untouched for the next packet.
    work_.Assign(inner_);
    work_.Update(seq, 4);
    work_.Update(bytes, len);
    work_.Final(digest);
    work_.Assign(outer_);
    work_.Update(digest, kLength);
    // The outer hash of the 20-byte inner digest gives the 20-byte MAC at out.
    work_.Final(out);
    OPENSSL_cleanse(digest, sizeof digest);
}

TSSH2HMAC::TSSH2HMAC(const char* digest, std::string name) : digest_(digest), name_(std::move(name)) {
    // The digest name decides the MAC length, for example "SHA256" gives 32.
    const EVP_MD* md = EVP_get_digestbyname(digest);
    mac_ = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    ctx_ = mac_ ? EVP_MAC_CTX_new(mac_) : nullptr;
    if (!md || !ctx_) {
        // EVP_MAC_free accepts null, so this covers a failed fetch as well as a failed context.
        EVP_MAC_free(mac_);
        throw ESSHError("MAC context failed");
    }
    // This length is both the key size SetKey reads and the MAC size Compute writes.
    length_ = EVP_MD_get_size(md);
}

TSSH2HMAC::~TSSH2HMAC() {
    EVP_MAC_CTX_free(ctx_);
    EVP_MAC_free(mac_);
}

void TSSH2HMAC::SetKey(const void* key) {
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest_.data(), 0),
        OSSL_PARAM_construct_end()};
    // The key length equals the MAC length, for example 32 bytes for SHA-256.
    if (EVP_MAC_init(ctx_, static_cast<const uint8_t*>(key), size_t(length_), params) != 1)
        throw ESSHError("MAC init failed");
}

void TSSH2HMAC::Compute(const void* bytes, size_t len, uint32_t sequence, uint8_t* out) {
    uint8_t seq[4];
    PutBE32(seq, sequence);
    size_t outl = 0;
    // A null key restarts from the one set last (the keyed pads are kept).
    if (EVP_MAC_init(ctx_, nullptr, 0, nullptr) != 1 || EVP_MAC_update(ctx_, seq, 4) != 1 ||
        EVP_MAC_update(ctx_, static_cast<const uint8_t*>(bytes), len) != 1 ||
        EVP_MAC_final(ctx_, out, &outl, size_t(length_)) != 1 || outl != size_t(length_))
        throw ESSHError("MAC computation failed");
}

void ComputeMac(TSSH2MAC& mac, uint8_t* packet, size_t len, uint32_t sequence) {
    // The MAC goes at packet + len, so the buffer needs MacLength() spare bytes after the packet.
    mac.Compute(packet, len, sequence, packet + len);
}

bool CheckMac(TSSH2MAC& mac, const uint8_t* packet, size_t len, uint32_t sequence) {
    uint8_t scratch[64];
    const int n = mac.MacLength();
    // 64 scratch bytes hold a SHA-512 MAC; a longer or non-positive length is refused.
    if (n <= 0 || n > int(sizeof scratch)) return false;
    mac.Compute(packet, len, sequence, scratch);
    // CRYPTO_memcmp takes the same time wherever the bytes differ.
    return CRYPTO_memcmp(scratch, packet + len, size_t(n)) == 0;
}

}  // namespace norva
