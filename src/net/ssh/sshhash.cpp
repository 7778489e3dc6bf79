// SSH crypto layer: SHA-1, SHA-2 and MD5 through EVP.
#include "net/ssh/sshhash.h"

#include "net/ssh/sshutil.h"

namespace norva {

// A buffer of DigestLength() bytes is filled by the virtual Final, which also restarts the digest.
std::string TSSHHash::Final() {
    std::string out(size_t(DigestLength()), '\0');
    Final(reinterpret_cast<uint8_t*>(out.data()));
    return out;
}

TSSHEvpHash::TSSHEvpHash(const EVP_MD* md) : md_(md), ctx_(EVP_MD_CTX_new()) {
    if (!ctx_) throw ESSHError("digest context failed");
    // The context is initialised at once, so Update can follow construction directly.
    Reset();
}

TSSHEvpHash::~TSSHEvpHash() { EVP_MD_CTX_free(ctx_); }

void TSSHEvpHash::Reset() {
    if (!md_ || EVP_DigestInit_ex(ctx_, md_, nullptr) != 1) throw ESSHError("digest init failed");
}

// For SHA-1 this is 20 and for MD5 16, matching the kLength constants.
int TSSHEvpHash::DigestLength() const { return EVP_MD_get_size(md_); }

void TSSHEvpHash::Update(const void* bytes, size_t len) {
    if (EVP_DigestUpdate(ctx_, bytes, len) != 1) throw ESSHError("digest update failed");
}

void TSSHEvpHash::Final(uint8_t* out) {
    if (EVP_DigestFinal_ex(ctx_, out, nullptr) != 1) throw ESSHError("digest final failed");
    // Restarting after each result lets one object compute digest after digest.
    Reset();
}

void TSSHEvpHash::CopyFrom(const TSSHEvpHash& other) {
    // A copy onto itself is skipped; otherwise the other object's running state, keyed pads
    // included, replaces this one.
    if (this != &other && EVP_MD_CTX_copy_ex(ctx_, other.ctx_) != 1)
        throw ESSHError("digest copy failed");
}

TSSHSHA1::TSSHSHA1() : TSSHEvpHash(EVP_sha1()) {}

// A one-shot helper: a fresh object digests the bytes and returns the result as a byte string.
std::string TSSHSHA1::Digest(std::string_view bytes) {
    TSSHSHA1 h;
    h.Update(bytes);
    return h.Final();
}

std::string TSSHDigest::Digest(const EVP_MD* md, std::string_view bytes) {
    TSSHDigest h(md);
    h.Update(bytes);
    return h.Final();
}

TSSHMD5::TSSHMD5() : TSSHEvpHash(EVP_md5()) {}

std::string TSSHMD5::Digest(std::string_view bytes) {
    TSSHMD5 h;
    h.Update(bytes);
    return h.Final();
}

}  // namespace norva
