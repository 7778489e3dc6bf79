// SSH-2 crypto layer: Diffie-Hellman over the library's big numbers.
#include "net/ssh/sshdh.h"

#include <openssl/bn.h>

#include "net/ssh/sshutil.h"

namespace norva {

namespace {
// RFC 2409, section 6.2: 2^1024 - 2^960 - 1 + 2^64 * { [2^894 pi] + 129093 }.
constexpr const char* kGroup1PrimeHigh =
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD1"
    "29024E088A67CC74020BBEA63B139B22514A08798E3404DD"
    "EF9519B3CD3A431B302B0A6DF25F1437";
constexpr const char* kGroup1PrimeLow =
    "4FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B"
    "0BFF5CB6F406B7EDEE386BFB5A899FA5AE9F24117C4B1FE6"
    "49286651ECE65381FFFFFFFFFFFFFFFF";
}  // namespace

// The prime is stored as two string constants, and joining them gives the full hexadecimal text
// that the constructor and callers parse.
std::string TSSHDH::Group1PrimeHex() { return std::string(kGroup1PrimeHigh) + kGroup1PrimeLow; }

// The default group is g = 2 with that prime; because it goes through SetGroup, a new object
// starts with no key pair.
TSSHDH::TSSHDH() { SetGroup("2", Group1PrimeHex()); }
TSSHDH::~TSSHDH() = default;

void TSSHDH::SetGroup(std::string_view gHex, std::string_view pHex) {
    try {
        // Both values are parsed before either member is assigned, so bad text in either argument
        // leaves the previous g_ and p_ unchanged.
        BNPtr g = BNFromHex(gHex), p = BNFromHex(pHex);
        g_ = std::move(g);
        p_ = std::move(p);
    } catch (const ESSHError&) {
        throw EDHError("hex2bn failed!");
    }
    // A key pair from the previous group is meaningless in the new one, so both halves are dropped
    // and GenerateKey or SetPrivateKey must run again.
    priv_.reset();
    pub_.reset();
}

void TSSHDH::MakePublic() {
    BNCtxPtr ctx(BN_CTX_new());
    BNPtr e(BN_new());
    // The exponent is flagged for constant-time handling before it reaches the exponentiation.
    BN_set_flags(priv_.get(), BN_FLG_CONSTTIME);
    if (!ctx || !e || BN_mod_exp_mont_consttime(e.get(), g_.get(), priv_.get(), p_.get(), ctx.get(), nullptr) != 1)
        throw EDHError("DH key generation failed");
    // pub_ is replaced only once e = g^x mod p has been computed.
    pub_ = std::move(e);
}

void TSSHDH::GenerateKey(int bits) {
    if (!p_ || BN_is_zero(p_.get())) throw EDHError("p is not valid");
    // With bits = 160, x gets 320 bits, so p needs at least 321 bits; the 1024-bit default passes.
    if (BN_num_bits(p_.get()) <= 2 * bits) throw EDHError("group too small");
    for (int tries = 0;; ) {
        // The secure-heap allocation keeps x in memory that is cleared when freed.
        BNPtr x(BN_secure_new());
        if (!x || BN_priv_rand_ex(x.get(), 2 * bits, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY, 0, nullptr) != 1)
            throw EDHError("DH key generation failed");
        priv_ = std::move(x);
        MakePublic();
        // The count is checked before validity, so ten pairs are tested and an eleventh, made but
        // never tested, ends in the error.
        if (++tries > 10) throw EDHError("Too many tries generating key");
        if (IsValidPublic(pub_.get())) return;
    }
}

void TSSHDH::SetPrivateKey(const BIGNUM* x) {
    if (!p_) throw EDHError("p is not valid");
    BNPtr copy(BN_secure_new());
    // The exponent is copied into secure memory; the caller keeps ownership of x.
    if (!copy || !BN_copy(copy.get(), x)) throw EDHError("DH key generation failed");
    priv_ = std::move(copy);
    MakePublic();
}

bool TSSHDH::IsValidPublic(const BIGNUM* v) const {
    if (!v || !p_ || BN_is_negative(v)) return false;
    int set = 0;
    // The loop stops after two set bits; v = 8 (binary 1000) has one and is refused, v = 6 has two
    // and goes on.
    for (int i = 0, n = BN_num_bits(v); i < n && set < 2; ++i) set += BN_is_bit_set(v, i);
    if (set < 2) return false;
    // v < p - 1, i.e. v + 1 < p.
    BNPtr v1(BN_dup(v));
    if (!v1 || !BN_add_word(v1.get(), 1)) throw ESSHError("out of memory for a big number");
    // With p = 23 and v = 22, v + 1 = 23 is not below p, so v = p - 1 is refused.
    return BN_cmp(v1.get(), p_.get()) < 0;
}

BNPtr TSSHDH::ComputeSecret(const BIGNUM* f) const {
    // The peer value is checked first, so a bad f raises "Bad server pub key" even when no key has
    // been made.
    if (!IsValidPublic(f)) throw ESSHError("Bad server pub key");
    if (!priv_) throw EDHError("DH key not generated");
    BNCtxPtr ctx(BN_CTX_new());
    BNPtr k(BN_secure_new());
    if (!ctx || !k || BN_mod_exp_mont_consttime(k.get(), f, priv_.get(), p_.get(), ctx.get(), nullptr) != 1)
        throw EDHError("DH compute key failed");
    return k;
}

}  // namespace norva
