// SSH-2 packet layer: how one direction protects its binary packets (RFC 4253 with a
// cipher and a MAC, encrypt-then-MAC, and the AEAD modes AES-GCM and ChaCha20-Poly1305).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <openssl/evp.h>

#include "net/ssh/sshcipher.h"
#include "net/ssh/sshmac.h"

namespace norva {

// The packet code's one view of a direction's keys. A packet is
//   uint32 packet_length, byte padding_length, payload, padding
// followed by TagLength() bytes of MAC or tag. The sender pads so that the bytes the
// alignment covers are a multiple of BlockSize(): the whole packet, or everything after
// the length field when LengthApart(). The receiver learns the length from the first
// HeadLength() bytes, then opens the whole packet once it is there.
class TSSH2PacketCipher {
public:
    virtual ~TSSH2PacketCipher() = default;
    // The algorithm names, "cipher" or "cipher+mac".
    virtual std::string Name() const = 0;
    // At least 8.
    virtual int BlockSize() const = 0;
    virtual int TagLength() const = 0;
    // The length field is outside the alignment and read before the packet is
    // authenticated (encrypt-then-MAC and AEAD; it is either clear or encrypted apart).
    virtual bool LengthApart() const = 0;
    int HeadLength() const { return LengthApart() ? 4 : BlockSize(); }

    // packet holds len bytes (length field to padding, len a multiple as above):
    // encrypted in place, the tag written at packet + len.
    virtual void Seal(uint8_t* packet, size_t len, uint32_t sequence) = 0;
    // The first HeadLength() bytes of a packet from in, in the clear into out.
    virtual void OpenHead(const uint8_t* in, uint8_t* out, uint32_t sequence) = 0;
    // in holds the whole packet (len bytes, then the tag); out holds its head in the
    // clear already (OpenHead). Checks the MAC or tag and writes the clear bytes after
    // the head to out + HeadLength(). False when the check fails; out is not to be
    // trusted then.
    virtual bool Open(const uint8_t* in, size_t len, uint32_t sequence, uint8_t* out) = 0;
};

// A block or stream cipher with a MAC. Either may be null (before the first NEWKEYS
// both are: the packets go in the clear). With etm the MAC covers the sequence number,
// the clear length field and the ciphertext, and is checked before anything is
// decrypted; otherwise it covers the sequence number and the clear packet.
class TSSH2CipherMac final : public TSSH2PacketCipher {
public:
    TSSH2CipherMac(std::unique_ptr<TSSHCipher> cipher, std::unique_ptr<TSSH2MAC> mac, bool etm);
    std::string Name() const override;
    int BlockSize() const override { return block_; }
    int TagLength() const override { return mac_ ? mac_->MacLength() : 0; }
    bool LengthApart() const override { return etm_; }
    void Seal(uint8_t* packet, size_t len, uint32_t sequence) override;
    void OpenHead(const uint8_t* in, uint8_t* out, uint32_t sequence) override;
    bool Open(const uint8_t* in, size_t len, uint32_t sequence, uint8_t* out) override;

    // The packets of no keys at all.
    static TSSH2CipherMac& Clear();

private:
    void Crypt(bool encrypt, const uint8_t* in, uint8_t* out, size_t len);

    std::unique_ptr<TSSHCipher> cipher_;
    std::unique_ptr<TSSH2MAC> mac_;
    bool etm_;
    int block_;
};

// "aes128-gcm@openssh.com", "aes256-gcm@openssh.com" (RFC 5647 as OpenSSH uses it): the
// length field is clear and authenticated as associated data, the rest encrypted, a
// 16-byte tag. The 12-byte nonce is the derived IV, whose last 8 bytes (the invocation
// counter) go up by one per packet.
class TSSH2AESGCM final : public TSSH2PacketCipher {
public:
    // key: 16 or 32 bytes (keyBits / 8); iv: 12 bytes. sending fixes the direction.
    TSSH2AESGCM(int keyBits, const void* key, const void* iv, bool sending);
    ~TSSH2AESGCM() override;
    TSSH2AESGCM(const TSSH2AESGCM&) = delete;
    TSSH2AESGCM& operator=(const TSSH2AESGCM&) = delete;

    std::string Name() const override;
    int BlockSize() const override { return 16; }
    int TagLength() const override { return 16; }
    bool LengthApart() const override { return true; }
    void Seal(uint8_t* packet, size_t len, uint32_t sequence) override;
    void OpenHead(const uint8_t* in, uint8_t* out, uint32_t sequence) override;
    bool Open(const uint8_t* in, size_t len, uint32_t sequence, uint8_t* out) override;

private:
    // Sets the nonce for the next packet, then counts the invocation.
    void NextNonce();

    int keyBits_;
    EVP_CIPHER_CTX* ctx_;
    uint8_t nonce_[12];
};

// "chacha20-poly1305@openssh.com": a 64-byte key, of which bytes 32-63 encrypt the
// length field alone and bytes 0-31 the rest of the packet (ChaCha20 with the packet's
// sequence number as the 64-bit nonce, block counter 1 on) and, from the key stream of
// block 0, the one-time Poly1305 key whose tag covers the whole encrypted packet.
class TSSH2ChaChaPoly final : public TSSH2PacketCipher {
public:
    explicit TSSH2ChaChaPoly(const void* key);
    ~TSSH2ChaChaPoly() override;
    TSSH2ChaChaPoly(const TSSH2ChaChaPoly&) = delete;
    TSSH2ChaChaPoly& operator=(const TSSH2ChaChaPoly&) = delete;

    std::string Name() const override { return "chacha20-poly1305@openssh.com"; }
    int BlockSize() const override { return 8; }
    int TagLength() const override { return 16; }
    bool LengthApart() const override { return true; }
    void Seal(uint8_t* packet, size_t len, uint32_t sequence) override;
    void OpenHead(const uint8_t* in, uint8_t* out, uint32_t sequence) override;
    bool Open(const uint8_t* in, size_t len, uint32_t sequence, uint8_t* out) override;

private:
    // ChaCha20 of len bytes under ctx from block `counter` with the sequence as nonce.
    static void Stream(EVP_CIPHER_CTX* ctx, uint32_t counter, uint32_t sequence, const uint8_t* in,
                       uint8_t* out, size_t len);
    void Tag(const uint8_t* bytes, size_t len, uint32_t sequence, uint8_t* tag);

    EVP_CIPHER_CTX* main_;
    EVP_CIPHER_CTX* header_;
    EVP_MAC* poly_ = nullptr;
    EVP_MAC_CTX* polyCtx_ = nullptr;
};

}  // namespace norva
