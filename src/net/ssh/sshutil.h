// SSH common layer: the error classes and the growable byte buffer with the SSH wire encodings.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include <openssl/bn.h>

namespace norva {

// Every error the SSH code raises. The socket catches this one class, shows its
// message and closes the connection.
class ESSHError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raised by the Diffie-Hellman key pair. Derives from ESSHError so the socket's one
// handler reports it too instead of letting the connection hang.
class EDHError : public ESSHError {
public:
    using ESSHError::ESSHError;
};

// Big-endian helpers.
inline uint32_t GetBE32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
inline uint16_t GetBE16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline void PutBE32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24); p[1] = uint8_t(v >> 16); p[2] = uint8_t(v >> 8); p[3] = uint8_t(v);
}

// Fills `out` from the crypto library's strong generator (cookies, padding).
// PrivateRandomBytes draws from the private generator (key material). Both raise
// ESSHError when the generator fails.
void RandomBytes(void* out, int len);
void PrivateRandomBytes(void* out, int len);

// A heap block with a read position: bytes are appended behind the data and read from
// the front. Length() counts the unread bytes. Content is limited to kMaxContent bytes:
// a growth beyond it raises ESSHError "Buffer too large". The block is wiped when it is
// released or replaced, since buffers carry passwords and key material.
//
// Readers (Get*, Peek*, Read) return false and consume nothing when the data is short.
class TSSHBuffer {
public:
    static constexpr int kMaxContent = 10'000'000;

    explicit TSSHBuffer(int capacity = 1000);
    ~TSSHBuffer();
    TSSHBuffer(const TSSHBuffer&) = delete;
    TSSHBuffer& operator=(const TSSHBuffer&) = delete;
    TSSHBuffer(TSSHBuffer&& other) noexcept;
    TSSHBuffer& operator=(TSSHBuffer&& other) noexcept;

    // Copies len bytes behind the data (growing or compacting when needed).
    void Append(const void* bytes, int len);
    void Append(std::string_view bytes) { Append(bytes.data(), int(bytes.size())); }
    // Drops min(n, Length()) bytes from the front; nothing is copied.
    void Consume(int n);

    uint8_t* Data() { return block_.get() + pos_; }
    const uint8_t* Data() const { return block_.get() + pos_; }
    int Length() const { return len_; }
    int Capacity() const { return cap_; }
    std::string_view View() const { return {reinterpret_cast<const char*>(Data()), size_t(len_)}; }

    bool Peek(void* dest, int n) const;
    bool Read(void* dest, int n);
    bool GetByte(uint8_t& v);
    bool GetUInt32(uint32_t& v);
    bool PeekUInt16(uint16_t& v) const;
    bool PeekUInt32(uint32_t& v) const;
    // uint32 n, then n bytes.
    bool GetString(std::string& s);
    // SSH-2 mpint (RFC 4251): uint32 n, then n bytes of two's complement; a value with
    // the top bit set and no leading 0x00 comes out negative.
    bool GetMPInt2(BIGNUM* value);
    // SSH-1 mpint: uint16 bit count b, then (b + 7) / 8 bytes of magnitude.
    bool GetMPInt1(BIGNUM* value);

    void PutByte(uint8_t v);
    void PutUInt16(uint16_t v);
    void PutUInt32(uint32_t v);
    void PutString(std::string_view s);
    void PutString(const void* bytes, int len);
    // SSH-2 mpint of a non-negative value (0x00 in front when the top bit is set, zero
    // as n = 0). A negative value raises ESSHError.
    void PutMPInt2(const BIGNUM* value);
    // SSH-1 mpint: uint16 bit count, then the magnitude.
    void PutMPInt1(const BIGNUM* value);

    // Moves the unread bytes to the block start.
    void Compact();
    // Consumes everything and compacts.
    void Clear();
    // Clear() that also overwrites the whole block (after a password went through it).
    void Wipe();
    // Makes room for n bytes behind the data, as Append without copying.
    void EnsureRoom(int n);
    // The first byte behind the data (valid for the room EnsureRoom made).
    uint8_t* Tail() { return block_.get() + pos_ + len_; }
    // Counts n bytes written at Tail() into the data.
    void Extend(int n);
    // Keeps only the first n unread bytes (n >= Length() changes nothing).
    void Truncate(int n);
    // Reallocates the block to max(n, Length()) bytes.
    void SetCapacity(int n);

private:
    void Reallocate(int capacity);

    std::unique_ptr<uint8_t[]> block_;
    int pos_ = 0;
    int len_ = 0;
    int cap_ = 0;
};

}  // namespace norva
