// SSH common layer: TSSHBuffer and the random helpers.
#include "net/ssh/sshutil.h"

#include <algorithm>
#include <cstring>

#include <openssl/crypto.h>
#include <openssl/rand.h>

namespace norva {

// A length of zero or less draws nothing and never calls the generator.
void RandomBytes(void* out, int len) {
    if (len > 0 && RAND_bytes(static_cast<unsigned char*>(out), len) != 1)
        throw ESSHError("random generator failed");
}

void PrivateRandomBytes(void* out, int len) {
    if (len > 0 && RAND_priv_bytes(static_cast<unsigned char*>(out), len) != 1)
        throw ESSHError("random generator failed");
}

// The capacity is clamped to 0..kMaxContent; -5 becomes 0, which still gets a one-byte block.
TSSHBuffer::TSSHBuffer(int capacity) { Reallocate(std::clamp(capacity, 0, kMaxContent)); }

// Wipes the whole block, consumed bytes included, not just the unread data.
TSSHBuffer::~TSSHBuffer() {
    if (block_) OPENSSL_cleanse(block_.get(), size_t(cap_));
}

// The source is left empty with a null block, so its destructor skips the wipe.
TSSHBuffer::TSSHBuffer(TSSHBuffer&& o) noexcept
    : block_(std::move(o.block_)), pos_(o.pos_), len_(o.len_), cap_(o.cap_) {
    o.pos_ = o.len_ = o.cap_ = 0;
}

// The block being dropped is wiped before the other one is taken over; self-assignment changes
// nothing.
TSSHBuffer& TSSHBuffer::operator=(TSSHBuffer&& o) noexcept {
    if (this != &o) {
        if (block_) OPENSSL_cleanse(block_.get(), size_t(cap_));
        block_ = std::move(o.block_);
        pos_ = o.pos_; len_ = o.len_; cap_ = o.cap_;
        o.pos_ = o.len_ = o.cap_ = 0;
    }
    return *this;
}

// Callers pass at least Length(): EnsureRoom passes len_ + n or more, SetCapacity max(n,
// Length()). The old block is wiped before it is freed, and pos_ restarts at 0.
void TSSHBuffer::Reallocate(int capacity) {
    // Keeps the unread bytes, moved to the front of the new block.
    std::unique_ptr<uint8_t[]> fresh(new uint8_t[size_t(std::max(capacity, 1))]);
    if (len_) std::memcpy(fresh.get(), Data(), size_t(len_));
    if (block_) OPENSSL_cleanse(block_.get(), size_t(cap_));
    block_ = std::move(fresh);
    pos_ = 0;
    cap_ = capacity;
}

// Three cases: enough room behind the tail returns at once; enough room counting the consumed
// front compacts; otherwise the block grows. Example: cap 1000, pos 600, len 300, n 200 gives 100
// free behind the tail but 700 with the front, so it compacts to pos 0.
void TSSHBuffer::EnsureRoom(int n) {
    if (n < 0) throw ESSHError("negative buffer size");
    if (n > kMaxContent - len_) {
        if (n > cap_ - len_) throw ESSHError("Buffer too large");
    }
    if (n <= cap_ - pos_ - len_) return;
    if (n <= cap_ - len_) {
        Compact();
        return;
    }
    // Grows geometrically (never past the content limit) so that many small appends
    // do not copy the data over and over.
    const int needed = len_ + n;
    const int grown = cap_ > kMaxContent / 2 ? kMaxContent : std::min(kMaxContent, cap_ * 2);
    Reallocate(std::max(needed, grown));
}

// A zero length skips the copy; a negative one raises ESSHError in EnsureRoom before len_ changes.
void TSSHBuffer::Append(const void* bytes, int len) {
    EnsureRoom(len);
    if (len) std::memcpy(Tail(), bytes, size_t(len));
    len_ += len;
}

// Only counts bytes inside room that already exists and never grows the block, so EnsureRoom must
// come first.
void TSSHBuffer::Extend(int n) {
    if (n < 0 || n > cap_ - pos_ - len_) throw ESSHError("buffer extended past its room");
    len_ += n;
}

void TSSHBuffer::Consume(int n) {
    n = std::clamp(n, 0, len_);
    pos_ += n;
    len_ -= n;
    // An empty buffer restarts at the block start, so the next append finds all the room without
    // compacting.
    if (len_ == 0) pos_ = 0;
}

void TSSHBuffer::Truncate(int n) {
    // A negative n is ignored.
    if (n >= 0 && n < len_) len_ = n;
}

bool TSSHBuffer::Peek(void* dest, int n) const {
    if (n < 0 || len_ < n) return false;
    if (n) std::memcpy(dest, Data(), size_t(n));
    return true;
}

bool TSSHBuffer::Read(void* dest, int n) {
    if (!Peek(dest, n)) return false;
    Consume(n);
    return true;
}

bool TSSHBuffer::GetByte(uint8_t& v) { return Read(&v, 1); }

bool TSSHBuffer::PeekUInt16(uint16_t& v) const {
    if (len_ < 2) return false;
    v = GetBE16(Data());
    return true;
}

bool TSSHBuffer::PeekUInt32(uint32_t& v) const {
    if (len_ < 4) return false;
    v = GetBE32(Data());
    return true;
}

bool TSSHBuffer::GetUInt32(uint32_t& v) {
    if (!PeekUInt32(v)) return false;
    Consume(4);
    return true;
}

// The length is checked against the bytes after the 4-byte header: with 10 bytes left, n = 7
// exceeds 6 and the call returns false with nothing consumed.
bool TSSHBuffer::GetString(std::string& s) {
    uint32_t n;
    if (!PeekUInt32(n) || n > uint32_t(len_ - 4)) return false;
    s.assign(reinterpret_cast<const char*>(Data() + 4), n);
    Consume(4 + int(n));
    return true;
}

// Example: 00 00 00 01 80 reads as magnitude 128 with the top bit set, so the value is 128 - 256 =
// -128; 00 00 00 02 00 80 gives +128. A library failure throws instead of returning false.
bool TSSHBuffer::GetMPInt2(BIGNUM* value) {
    uint32_t n;
    if (!PeekUInt32(n) || n > uint32_t(len_ - 4)) return false;
    const uint8_t* p = Data() + 4;
    if (!BN_bin2bn(p, int(n), value)) throw ESSHError("bin2bn failed");
    if (n > 0 && (p[0] & 0x80)) {
        // Two's complement: the value is magnitude - 2^(8n).
        BIGNUM* top = BN_new();
        if (!top || !BN_set_bit(top, int(n) * 8) || !BN_sub(value, value, top)) {
            BN_free(top);
            throw ESSHError("bin2bn failed");
        }
        BN_free(top);
    }
    Consume(4 + int(n));
    return true;
}

bool TSSHBuffer::GetMPInt1(BIGNUM* value) {
    uint16_t bits;
    if (!PeekUInt16(bits)) return false;
    // Example: 9 bits take 2 bytes; 0 bits take none and the value becomes zero.
    const int n = (int(bits) + 7) / 8;
    if (n > len_ - 2) return false;
    if (!BN_bin2bn(Data() + 2, n, value)) throw ESSHError("bin2bn failed");
    Consume(2 + n);
    return true;
}

void TSSHBuffer::PutByte(uint8_t v) { Append(&v, 1); }

void TSSHBuffer::PutUInt16(uint16_t v) {
    const uint8_t b[2] = {uint8_t(v >> 8), uint8_t(v)};
    Append(b, 2);
}

void TSSHBuffer::PutUInt32(uint32_t v) {
    uint8_t b[4];
    PutBE32(b, v);
    Append(b, 4);
}

void TSSHBuffer::PutString(std::string_view s) { PutString(s.data(), int(s.size())); }

void TSSHBuffer::PutString(const void* bytes, int len) {
    if (len < 0) throw ESSHError("negative string length");
    EnsureRoom(4 + len);
    PutUInt32(uint32_t(len));
    Append(bytes, len);
}

// The magnitude is written one byte past the length slot, so the 0x00 at offset 4 serves as the
// leading byte when the top bit is set; otherwise the magnitude is moved down over it. 0x80 gives
// 00 00 00 02 00 80, 0x7F gives 00 00 00 01 7F, and zero gives just a length of 0.
void TSSHBuffer::PutMPInt2(const BIGNUM* value) {
    if (BN_is_negative(value)) throw ESSHError("negative mpint");
    const int bytes = (BN_num_bits(value) + 7) / 8;
    EnsureRoom(4 + 1 + bytes);
    uint8_t* out = Tail();
    out[4] = 0;
    if (BN_bn2bin(value, out + 5) != bytes) throw ESSHError("bn2bin failed");
    const bool lead = bytes > 0 && (out[5] & 0x80);
    const int n = bytes + (lead ? 1 : 0);
    if (!lead && bytes) std::memmove(out + 4, out + 5, size_t(bytes));
    PutBE32(out, uint32_t(n));
    len_ += 4 + n;
}

void TSSHBuffer::PutMPInt1(const BIGNUM* value) {
    const int bits = BN_num_bits(value);
    const int bytes = (bits + 7) / 8;
    // The bit count must fit the 16-bit field; a 1024-bit value writes 04 00 and then 128 bytes.
    if (bits > 0xFFFF || BN_is_negative(value)) throw ESSHError("bn2bin failed!");
    EnsureRoom(2 + bytes);
    uint8_t* out = Tail();
    if (BN_bn2bin(value, out + 2) != bytes) throw ESSHError("bn2bin failed!");
    out[0] = uint8_t(bits >> 8);
    out[1] = uint8_t(bits);
    len_ += 2 + bytes;
}

void TSSHBuffer::Compact() {
    if (pos_ == 0) return;
    // memmove, since the unread bytes and the block start may overlap.
    if (len_) std::memmove(block_.get(), Data(), size_t(len_));
    pos_ = 0;
}

// Leaves the old bytes in the block; Wipe overwrites them.
void TSSHBuffer::Clear() {
    pos_ = 0;
    len_ = 0;
}

void TSSHBuffer::Wipe() {
    OPENSSL_cleanse(block_.get(), size_t(cap_));
    Clear();
}

// Never goes below Length(), so unread data survives a shrink as well as a growth.
void TSSHBuffer::SetCapacity(int n) {
    n = std::max(n, len_);
    if (n > kMaxContent) throw ESSHError("Buffer too large");
    Reallocate(n);
}

}  // namespace norva
