// SSH-2 packet layer: the packet ciphers (cipher + MAC, encrypt-then-MAC, AES-GCM,
// ChaCha20-Poly1305), all primitives through EVP.
#include "net/ssh/ssh2crypt.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include <openssl/crypto.h>

#include "net/ssh/sshutil.h"

namespace norva {

namespace {
// Length in bytes of the GCM and Poly1305 tags, which are written after the packet.
constexpr int kAeadTag = 16;

// Narrows a size to the int the EVP calls take, and throws rather than truncate anything above
// INT_MAX.
int Len(size_t n) {
    if (n > size_t(INT_MAX)) throw ESSHError("packet too large for the cipher");
    return int(n);
}
}  // namespace

// ---- cipher + MAC -----------------------------------------------------------------

TSSH2CipherMac::TSSH2CipherMac(std::unique_ptr<TSSHCipher> cipher, std::unique_ptr<TSSH2MAC> mac, bool etm)
    : cipher_(std::move(cipher)), mac_(std::move(mac)), etm_(etm),
      block_(cipher_ ? std::max(cipher_->BlockSize(), 8) : 8) {}

// One shared instance with neither cipher nor MAC: Crypt only copies, TagLength is 0 and BlockSize
// is 8, so HeadLength is 8.
TSSH2CipherMac& TSSH2CipherMac::Clear() {
    static TSSH2CipherMac clear(nullptr, nullptr, false);
    return clear;
}

std::string TSSH2CipherMac::Name() const {
    std::string n = cipher_ ? cipher_->Name() : "none";
    if (mac_) {
        n += '+';
        n += mac_->Name();
    }
    return n;
}

// With no cipher the bytes pass through unchanged, and are copied only when in and out differ.
void TSSH2CipherMac::Crypt(bool encrypt, const uint8_t* in, uint8_t* out, size_t len) {
    if (!cipher_) {
        if (in != out) std::memcpy(out, in, len);
    } else if (encrypt) {
        cipher_->Encrypt(in, out, len);
    } else {
        cipher_->Decrypt(in, out, len);
    }
}

// With etm the length field stays clear and the MAC is taken over the encrypted packet. Otherwise
// the MAC is taken over the clear packet, and only then is the whole packet encrypted.
void TSSH2CipherMac::Seal(uint8_t* packet, size_t len, uint32_t sequence) {
    if (etm_) {
        Crypt(true, packet + 4, packet + 4, len - 4);
        if (mac_) ComputeMac(*mac_, packet, len, sequence);
        return;
    }
    if (mac_) ComputeMac(*mac_, packet, len, sequence);
    Crypt(true, packet, packet, len);
}

// With etm the length field is already clear and is copied as it is; otherwise the first cipher
// block is decrypted to reveal it.
void TSSH2CipherMac::OpenHead(const uint8_t* in, uint8_t* out, uint32_t) {
    if (etm_) std::memcpy(out, in, 4);
    else Crypt(false, in, out, size_t(block_));
}

// The etm path checks the MAC over the received bytes before it decrypts anything. The other path
// must decrypt first, because its MAC covers the clear packet: it decrypts past the head that
// OpenHead already wrote, then checks over out. CRYPTO_memcmp compares in constant time.
bool TSSH2CipherMac::Open(const uint8_t* in, size_t len, uint32_t sequence, uint8_t* out) {
    const size_t head = size_t(HeadLength());
    uint8_t mac[64];
    const int n = TagLength();
    // The 64-byte buffer holds the longest MAC, SHA-512's; a longer tag fails the packet instead
    // of overrunning the buffer.
    if (n > int(sizeof mac)) return false;
    if (etm_) {
        if (mac_) {
            mac_->Compute(in, len, sequence, mac);
            if (CRYPTO_memcmp(mac, in + len, size_t(n)) != 0) return false;
        }
        Crypt(false, in + head, out + head, len - head);
        return true;
    }
    Crypt(false, in + head, out + head, len - head);
    if (!mac_) return true;
    mac_->Compute(out, len, sequence, mac);
    return CRYPTO_memcmp(mac, in + len, size_t(n)) == 0;
}

// ---- AES-GCM ----------------------------------------------------------------------

TSSH2AESGCM::TSSH2AESGCM(int keyBits, const void* key, const void* iv, bool sending)
    : keyBits_(keyBits), ctx_(EVP_CIPHER_CTX_new()) {
    // Only 128-bit and 256-bit keys are known; any other size leaves c null and fails here.
    const EVP_CIPHER* c = keyBits == 128 ? EVP_aes_128_gcm() : keyBits == 256 ? EVP_aes_256_gcm() : nullptr;
    if (!ctx_ || !c) {
        // A destructor does not run when its constructor throws, so the context is freed by hand
        // before each throw.
        EVP_CIPHER_CTX_free(ctx_);
        throw ESSHError("cipher context failed");
    }
    std::memcpy(nonce_, iv, sizeof nonce_);
    if (EVP_CipherInit_ex(ctx_, c, nullptr, nullptr, nullptr, sending ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx_, EVP_CTRL_GCM_SET_IVLEN, int(sizeof nonce_), nullptr) != 1 ||
        EVP_CipherInit_ex(ctx_, nullptr, nullptr, static_cast<const uint8_t*>(key), nullptr, -1) != 1) {
        EVP_CIPHER_CTX_free(ctx_);
        throw ESSHError("cipher init failed");
    }
}

TSSH2AESGCM::~TSSH2AESGCM() {
    EVP_CIPHER_CTX_free(ctx_);
    OPENSSL_cleanse(nonce_, sizeof nonce_);
}

std::string TSSH2AESGCM::Name() const { return "aes" + std::to_string(keyBits_) + "-gcm@openssh.com"; }

// Loads the current nonce into the context, then adds one to its last 8 bytes as a big-endian
// counter with carry, so ...00 ff becomes ...01 00. The first 4 bytes never change.
void TSSH2AESGCM::NextNonce() {
    if (EVP_CipherInit_ex(ctx_, nullptr, nullptr, nullptr, nonce_, -1) != 1) throw ESSHError("cipher init failed");
    for (int i = 11; i >= 4; --i)
        if (++nonce_[i] != 0) break;
}

// The length field is fed as associated data only, with a null output, so it stays clear but is
// covered by the tag. The rest is encrypted in place, and the 16-byte tag follows at packet + len.
void TSSH2AESGCM::Seal(uint8_t* packet, size_t len, uint32_t) {
    NextNonce();
    int outl = 0;
    if (EVP_EncryptUpdate(ctx_, nullptr, &outl, packet, 4) != 1 ||
        EVP_EncryptUpdate(ctx_, packet + 4, &outl, packet + 4, Len(len - 4)) != 1 ||
        EVP_EncryptFinal_ex(ctx_, packet + len, &outl) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx_, EVP_CTRL_GCM_GET_TAG, kAeadTag, packet + len) != 1)
        throw ESSHError("cipher update failed");
}

void TSSH2AESGCM::OpenHead(const uint8_t* in, uint8_t* out, uint32_t) { std::memcpy(out, in, 4); }

// The expected tag is set before the final call, which returns 1 only when the computed tag
// matches it.
bool TSSH2AESGCM::Open(const uint8_t* in, size_t len, uint32_t, uint8_t* out) {
    NextNonce();
    uint8_t tag[kAeadTag];
    std::memcpy(tag, in + len, sizeof tag);
    int outl = 0;
    if (EVP_DecryptUpdate(ctx_, nullptr, &outl, in, 4) != 1 ||
        EVP_DecryptUpdate(ctx_, out + 4, &outl, in + 4, Len(len - 4)) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx_, EVP_CTRL_GCM_SET_TAG, kAeadTag, tag) != 1)
        throw ESSHError("cipher update failed");
    uint8_t none[16];  // GCM writes nothing at the end
    return EVP_DecryptFinal_ex(ctx_, none, &outl) == 1;
}

// ---- ChaCha20-Poly1305 ------------------------------------------------------------

TSSH2ChaChaPoly::TSSH2ChaChaPoly(const void* key) : main_(EVP_CIPHER_CTX_new()), header_(EVP_CIPHER_CTX_new()) {
    // Bytes 0-31 key main_ and bytes 32-63 key header_. Stream replaces the IV given here on every
    // packet.
    const auto* k = static_cast<const uint8_t*>(key);
    poly_ = EVP_MAC_fetch(nullptr, "POLY1305", nullptr);
    polyCtx_ = poly_ ? EVP_MAC_CTX_new(poly_) : nullptr;
    const uint8_t zero[16] = {};
    if (!main_ || !header_ || !polyCtx_ ||
        EVP_EncryptInit_ex(main_, EVP_chacha20(), nullptr, k, zero) != 1 ||
        EVP_EncryptInit_ex(header_, EVP_chacha20(), nullptr, k + 32, zero) != 1) {
        EVP_MAC_CTX_free(polyCtx_);
        EVP_MAC_free(poly_);
        EVP_CIPHER_CTX_free(main_);
        EVP_CIPHER_CTX_free(header_);
        throw ESSHError("cipher init failed");
    }
}

TSSH2ChaChaPoly::~TSSH2ChaChaPoly() {
    EVP_MAC_CTX_free(polyCtx_);
    EVP_MAC_free(poly_);
    EVP_CIPHER_CTX_free(main_);
    EVP_CIPHER_CTX_free(header_);
}

void TSSH2ChaChaPoly::Stream(EVP_CIPHER_CTX* ctx, uint32_t counter, uint32_t sequence, const uint8_t* in,
                             uint8_t* out, size_t len) {
    // The library's ChaCha20 takes a 32-bit little-endian block counter and a 96-bit
    // nonce; the 64-bit counter and 64-bit nonce of the original cipher fit that form
    // as counter, four zero bytes (the counter's upper half), then the nonce.
    uint8_t iv[16] = {};
    // Bytes 0-3 hold the block counter little-endian, bytes 4-11 stay zero and bytes 12-15 hold
    // the sequence. So counter 1 with sequence 1 gives 01 00 00 00, then eight zeros, then 00 00
    // 00 01.
    iv[0] = uint8_t(counter);
    iv[1] = uint8_t(counter >> 8);
    iv[2] = uint8_t(counter >> 16);
    iv[3] = uint8_t(counter >> 24);
    PutBE32(iv + 12, sequence);  // the sequence number as a uint64, big-endian
    int outl = 0;
    if (EVP_EncryptInit_ex(ctx, nullptr, nullptr, nullptr, iv) != 1 ||
        EVP_EncryptUpdate(ctx, out, &outl, in, Len(len)) != 1)
        throw ESSHError("cipher update failed");
}

// The one-time Poly1305 key is the first 32 bytes of main_'s key stream at block 0, got by
// encrypting zeros. It is wiped even when the MAC fails.
void TSSH2ChaChaPoly::Tag(const uint8_t* bytes, size_t len, uint32_t sequence, uint8_t* tag) {
    uint8_t polyKey[32] = {};
    Stream(main_, 0, sequence, polyKey, polyKey, sizeof polyKey);
    size_t outl = 0;
    const bool ok = EVP_MAC_init(polyCtx_, polyKey, sizeof polyKey, nullptr) == 1 &&
                    EVP_MAC_update(polyCtx_, bytes, len) == 1 &&
                    EVP_MAC_final(polyCtx_, tag, &outl, kAeadTag) == 1 && outl == size_t(kAeadTag);
    OPENSSL_cleanse(polyKey, sizeof polyKey);
    if (!ok) throw ESSHError("MAC computation failed");
}

// The order matters: the tag covers the encrypted length and body, so both are encrypted first.
// The body starts at block 1 because block 0 is used for the Poly1305 key.
void TSSH2ChaChaPoly::Seal(uint8_t* packet, size_t len, uint32_t sequence) {
    Stream(header_, 0, sequence, packet, packet, 4);
    Stream(main_, 1, sequence, packet + 4, packet + 4, len - 4);
    Tag(packet, len, sequence, packet + len);
}

void TSSH2ChaChaPoly::OpenHead(const uint8_t* in, uint8_t* out, uint32_t sequence) {
    Stream(header_, 0, sequence, in, out, 4);
}

// The tag is checked over the ciphertext before the body is decrypted, so a packet that fails the
// check is never decrypted. OpenHead has already decrypted the length field.
bool TSSH2ChaChaPoly::Open(const uint8_t* in, size_t len, uint32_t sequence, uint8_t* out) {
    uint8_t tag[kAeadTag];
    Tag(in, len, sequence, tag);
    if (CRYPTO_memcmp(tag, in + len, sizeof tag) != 0) return false;
    Stream(main_, 1, sequence, in + 4, out + 4, len - 4);
    return true;
}

}  // namespace norva
