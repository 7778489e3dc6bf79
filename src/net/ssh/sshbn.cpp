// SSH crypto layer: big-number helpers.
#include "net/ssh/sshbn.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include "net/ssh/sshutil.h"

namespace norva {

namespace {
struct PkeyCtxFree { void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); } };
struct ParamBldFree { void operator()(OSSL_PARAM_BLD* b) const { OSSL_PARAM_BLD_free(b); } };
struct ParamFree { void operator()(OSSL_PARAM* p) const { OSSL_PARAM_free(p); } };
}  // namespace

// A push failure at any step returns nullptr; the builder, parameters and context are freed by
// their unique_ptrs.
EVP_PKEY* PublicKeyFromParams(const char* algorithm,
                              std::initializer_list<std::pair<const char*, const BIGNUM*>> params,
                              const char* group, std::string_view encodedPublic) {
    std::unique_ptr<OSSL_PARAM_BLD, ParamBldFree> bld(OSSL_PARAM_BLD_new());
    if (!bld) return nullptr;
    for (const auto& [name, value] : params)
        if (!OSSL_PARAM_BLD_push_BN(bld.get(), name, value)) return nullptr;
    if (group && !OSSL_PARAM_BLD_push_utf8_string(bld.get(), OSSL_PKEY_PARAM_GROUP_NAME, group, 0))
        return nullptr;
    // An empty encodedPublic means no public value is pushed at all.
    if (!encodedPublic.empty() &&
        !OSSL_PARAM_BLD_push_octet_string(bld.get(), OSSL_PKEY_PARAM_PUB_KEY, encodedPublic.data(),
                                          encodedPublic.size()))
        return nullptr;
    std::unique_ptr<OSSL_PARAM, ParamFree> built(OSSL_PARAM_BLD_to_param(bld.get()));
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new_from_name(nullptr, algorithm, nullptr));
    EVP_PKEY* key = nullptr;
    // Only the public part is imported, because of the EVP_PKEY_PUBLIC_KEY selection.
    if (!built || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
        EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, built.get()) != 1)
        return nullptr;
    return key;
}

BNPtr NewBN() {
    BNPtr b(BN_new());
    if (!b) throw ESSHError("out of memory for a big number");
    return b;
}

BNPtr BNFromBytes(std::string_view bytes) {
    // Passing nullptr makes the library allocate the result. Empty bytes give zero.
    BNPtr b(BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()), nullptr));
    if (!b) throw ESSHError("bin2bn failed");
    return b;
}

BNPtr BNFromHex(std::string_view hex) {
    const std::string text(hex);
    BIGNUM* b = nullptr;
    // BN_hex2bn returns how many characters it parsed, so any trailing non-hex text is refused.
    // For example, "1fz" parses 2 of 3 characters and throws. Empty text is refused too.
    if (text.empty() || BN_hex2bn(&b, text.c_str()) != int(text.size())) {
        BN_free(b);
        throw ESSHError("hex2bn failed");
    }
    return BNPtr(b);
}

std::string BNToBytes(const BIGNUM* n) {
    // Zero gives an empty string, for which BN_bn2bin writes 0 bytes.
    std::string out(size_t(BNByteLength(n)), '\0');
    if (BN_bn2bin(n, reinterpret_cast<unsigned char*>(out.data())) != int(out.size()))
        throw ESSHError("bn2bin failed");
    return out;
}

std::string BNToHex(const BIGNUM* n) {
    // The library returns upper-case digits, which the loop below lowers.
    char* h = BN_bn2hex(n);
    if (!h) throw ESSHError("bn2hex failed");
    std::string out(h);
    OPENSSL_free(h);
    for (char& c : out)
        if (c >= 'A' && c <= 'F') c = char(c - 'A' + 'a');
    // The library pads to whole bytes; drop leading zero digits.
    const size_t sign = out[0] == '-' ? 1 : 0;
    const size_t first = out.find_first_not_of('0', sign);
    // For example, "00ff" becomes "ff", and "-00ff" becomes "-ff". An all-zero string keeps its
    // last digit, so "0" stays "0".
    out.erase(sign, (first == std::string::npos ? out.size() - 1 : first) - sign);
    return out;
}

bool BNIsOdd(const BIGNUM* n) { return !BN_is_zero(n) && BN_is_odd(n); }

// For example, a 9-bit value needs (9 + 7) / 8 = 2 bytes.
int BNByteLength(const BIGNUM* n) { return (BN_num_bits(n) + 7) / 8; }

}  // namespace norva
