// SSH crypto layer: big-number helpers.
#include "net/ssh/sshbn.h"

#include <openssl/crypto.h>

#include "net/ssh/sshutil.h"

namespace norva {

BNPtr NewBN() {
    BNPtr b(BN_new());
    if (!b) throw ESSHError("out of memory for a big number");
    return b;
}

BNPtr BNFromBytes(std::string_view bytes) {
    BNPtr b(BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()), nullptr));
    if (!b) throw ESSHError("bin2bn failed");
    return b;
}

BNPtr BNFromHex(std::string_view hex) {
    const std::string text(hex);
    BIGNUM* b = nullptr;
    if (text.empty() || BN_hex2bn(&b, text.c_str()) != int(text.size())) {
        BN_free(b);
        throw ESSHError("hex2bn failed");
    }
    return BNPtr(b);
}

std::string BNToBytes(const BIGNUM* n) {
    std::string out(size_t(BNByteLength(n)), '\0');
    if (BN_bn2bin(n, reinterpret_cast<unsigned char*>(out.data())) != int(out.size()))
        throw ESSHError("bn2bin failed");
    return out;
}

std::string BNToHex(const BIGNUM* n) {
    char* h = BN_bn2hex(n);
    if (!h) throw ESSHError("bn2hex failed");
    std::string out(h);
    OPENSSL_free(h);
    for (char& c : out)
        if (c >= 'A' && c <= 'F') c = char(c - 'A' + 'a');
    // The library pads to whole bytes; drop leading zero digits.
    const size_t sign = out[0] == '-' ? 1 : 0;
    const size_t first = out.find_first_not_of('0', sign);
    out.erase(sign, (first == std::string::npos ? out.size() - 1 : first) - sign);
    return out;
}

bool BNIsOdd(const BIGNUM* n) { return !BN_is_zero(n) && BN_is_odd(n); }

int BNByteLength(const BIGNUM* n) { return (BN_num_bits(n) + 7) / 8; }

}  // namespace norva
