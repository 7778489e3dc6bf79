// SSH-2 crypto layer: X25519, ECDH and MODP Diffie-Hellman key agreements over EVP.
#include "net/ssh/sshagree.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include "net/ssh/sshdh.h"
#include "net/ssh/sshutil.h"

namespace norva {

namespace {

// These deleters let unique_ptr free the library's key and context objects on every exit path,
// throws included.
struct PkeyFree { void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); } };
struct PkeyCtxFree { void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); } };
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;

// Clears the library's error queue so that a refused peer value leaves no stale errors behind.
[[noreturn]] void BadPeer() {
    ERR_clear_error();
    throw ESSHError("Bad server pub key");
}

// A fresh key pair for each agreement. group names the curve or MODP group; X25519 passes nullptr.
PkeyPtr Generate(const char* algorithm, const char* group) {
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, algorithm, nullptr));
    EVP_PKEY* key = nullptr;
    bool ok = ctx && EVP_PKEY_keygen_init(ctx.get()) == 1;
    if (ok && group) {
        const OSSL_PARAM params[] = {
            OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, const_cast<char*>(group), 0),
            OSSL_PARAM_construct_end()};
        ok = EVP_PKEY_CTX_set_params(ctx.get(), params) == 1;
    }
    // A failure of our own key generation raises EDHError, unlike a bad peer value.
    if (!ok || EVP_PKEY_generate(ctx.get(), &key) != 1) throw EDHError("key generation failed");
    return PkeyPtr(key);
}

// The raw shared secret of our key with a peer key the library checks first.
std::string Derive(EVP_PKEY* own, EVP_PKEY* peer) {
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, own, nullptr));
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1) throw ESSHError("key agreement failed");
    // From here on, a library refusal is blamed on the peer value.
    if (EVP_PKEY_derive_set_peer_ex(ctx.get(), peer, 1) != 1) BadPeer();
    size_t len = 0;
    // The first call only asks for the size. The second call may report a shorter length, hence
    // the resize afterwards.
    if (EVP_PKEY_derive(ctx.get(), nullptr, &len) != 1) BadPeer();
    std::string secret(len, '\0');
    if (EVP_PKEY_derive(ctx.get(), reinterpret_cast<unsigned char*>(secret.data()), &len) != 1) {
        // The partial secret is wiped before the throw.
        OPENSSL_cleanse(secret.data(), secret.size());
        BadPeer();
    }
    secret.resize(len);
    return secret;
}

// Takes the secret by reference and wipes it in place once converted, even on failure. The number
// comes from the secure heap.
BNPtr SecretToBN(std::string& secret) {
    BNPtr k(BN_secure_new());
    const bool ok = k && BN_bin2bn(reinterpret_cast<const unsigned char*>(secret.data()),
                                   int(secret.size()), k.get());
    OPENSSL_cleanse(secret.data(), secret.size());
    if (!ok) throw ESSHError("out of memory for a big number");
    return k;
}

// The value of a non-negative mpint body (nullptr for a negative one).
BNPtr FromMPIntBody(std::string_view body) {
    // An mpint with its top bit set is negative in two's complement. An empty body is zero and is
    // accepted.
    if (!body.empty() && (uint8_t(body[0]) & 0x80)) return nullptr;
    return BNFromBytes(body);
}

class X25519Agreement final : public TSSHKeyAgreement {
public:
    X25519Agreement() : key_(Generate("X25519", nullptr)) {
        size_t len = 32;
        client_.assign(len, '\0');
        if (EVP_PKEY_get_raw_public_key(key_.get(), reinterpret_cast<unsigned char*>(client_.data()), &len) != 1 ||
            len != 32)
            throw EDHError("key generation failed");
    }
    BNPtr Agree(std::string_view serverValue) override {
        // X25519 values are exactly 32 bytes.
        if (serverValue.size() != 32) BadPeer();
        PkeyPtr peer(EVP_PKEY_new_raw_public_key_ex(nullptr, "X25519", nullptr,
                                                    reinterpret_cast<const unsigned char*>(serverValue.data()), 32));
        if (!peer) BadPeer();
        std::string secret = Derive(key_.get(), peer.get());
        // A low-order point gives an all-zero secret: such a peer value is refused.
        unsigned char any = 0;
        for (char c : secret) any |= uint8_t(c);
        if (secret.size() != 32 || any == 0) BadPeer();
        // server_ is set only after every check passes, so a refused value leaves the previous
        // one.
        server_.assign(serverValue);
        return SecretToBN(secret);
    }

private:
    PkeyPtr key_;
};

class ECDHAgreement final : public TSSHKeyAgreement {
public:
    // As in Derive, the first call only sizes the encoded public point.
    explicit ECDHAgreement(const char* curve) : curve_(curve), key_(Generate("EC", curve)) {
        size_t len = 0;
        if (EVP_PKEY_get_octet_string_param(key_.get(), OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY, nullptr, 0, &len) != 1)
            throw EDHError("key generation failed");
        client_.assign(len, '\0');
        if (EVP_PKEY_get_octet_string_param(key_.get(), OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY,
                                            reinterpret_cast<unsigned char*>(client_.data()), len, &len) != 1)
            throw EDHError("key generation failed");
        client_.resize(len);
    }
    BNPtr Agree(std::string_view serverValue) override {
        // Only the uncompressed form (RFC 5656, 3.1), which also keeps the point at
        // infinity out.
        if (serverValue.empty() || serverValue[0] != 0x04) BadPeer();
        // The point is handed over as an encoded octet string with the curve name.
        PkeyPtr peer(PublicKeyFromParams("EC", {}, curve_, serverValue));
        if (!peer) BadPeer();
        std::string secret = Derive(key_.get(), peer.get());
        server_.assign(serverValue);
        return SecretToBN(secret);
    }

private:
    const char* curve_;
    PkeyPtr key_;
};

class ModpAgreement final : public TSSHKeyAgreement {
public:
    explicit ModpAgreement(const char* group) : group_(group), key_(Generate("DH", group)) {
        BIGNUM* e = nullptr;
        if (EVP_PKEY_get_bn_param(key_.get(), OSSL_PKEY_PARAM_PUB_KEY, &e) != 1)
            throw EDHError("key generation failed");
        BNPtr owned(e);
        client_ = MPIntBody(owned.get());
    }
    BNPtr Agree(std::string_view serverValue) override {
        // A negative f is refused before the library sees it.
        BNPtr f = FromMPIntBody(serverValue);
        if (!f) BadPeer();
        // The library checks 1 < f < p - 1 and that f lies in the prime-order subgroup.
        PkeyPtr peer(PublicKeyFromParams("DH", {{OSSL_PKEY_PARAM_PUB_KEY, f.get()}}, group_));
        if (!peer) BadPeer();
        std::string secret = Derive(key_.get(), peer.get());
        // Stores the canonical body of f: extra leading zero bytes in the server's field are
        // dropped here, and 0x00 is restored only when the top bit needs it.
        server_ = MPIntBody(f.get());
        return SecretToBN(secret);
    }

private:
    const char* group_;
    PkeyPtr key_;
};

class Group1Agreement final : public TSSHKeyAgreement {
public:
    Group1Agreement() {
        dh_.GenerateKey(320);
        client_ = MPIntBody(dh_.PublicKey());
    }
    BNPtr Agree(std::string_view serverValue) override {
        BNPtr f = FromMPIntBody(serverValue);
        if (!f) BadPeer();
        BNPtr k = dh_.ComputeSecret(f.get());
        server_ = MPIntBody(f.get());
        return k;
    }

private:
    TSSHDH dh_;
};

}  // namespace

// For example, 0x80 becomes the two bytes 00 80, 0x7F stays as one byte, and zero stays empty.
std::string MPIntBody(const BIGNUM* v) {
    std::string body = BNToBytes(v);
    if (!body.empty() && (uint8_t(body[0]) & 0x80)) body.insert(body.begin(), '\0');
    return body;
}

// Each factory builds a new key pair at once, so each call gives independent values.
std::unique_ptr<TSSHKeyAgreement> NewX25519Agreement() { return std::make_unique<X25519Agreement>(); }
std::unique_ptr<TSSHKeyAgreement> NewECDHAgreement(const char* curve) {
    return std::make_unique<ECDHAgreement>(curve);
}
std::unique_ptr<TSSHKeyAgreement> NewModpAgreement(const char* group) {
    return std::make_unique<ModpAgreement>(group);
}
std::unique_ptr<TSSHKeyAgreement> NewGroup1Agreement() { return std::make_unique<Group1Agreement>(); }

}  // namespace norva
