// SSH-2 crypto layer: server host keys (ssh-ed25519, ecdsa-sha2-nistp256/384/521,
// ssh-rsa, ssh-dss) read from their blobs, and their signatures checked through EVP.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <openssl/types.h>

namespace norva {

class TSSHDSA;

class TSSHHostKey {
public:
    // RSA keys below this size are refused, as OpenSSH refuses them.
    static constexpr int kMinRSABits = 1024;

    // Reads the host-key blob as the server sends it (RFC 4253 6.6, RFC 5656 3.1,
    // RFC 8709): ESSHError "bad host key" when it is malformed, holds more than its
    // fields or the library refuses the key; "unsupported host key type" for others.
    explicit TSSHHostKey(std::string_view blob);
    ~TSSHHostKey();
    TSSHHostKey(const TSSHHostKey&) = delete;
    TSSHHostKey& operator=(const TSSHHostKey&) = delete;

    // The key type named in the blob, the one known_hosts records.
    const std::string& Type() const { return type_; }

    // True when signatureBlob (string algorithm, string signature) is a valid signature
    // of data by this key under `algorithm`, the negotiated host-key algorithm: the blob
    // must name that algorithm and the algorithm must sign with this key type.
    bool Verify(std::string_view algorithm, std::string_view signatureBlob, std::string_view data) const;

    // The key type a host-key algorithm signs with ("ssh-rsa" for rsa-sha2-256/512), or
    // empty for a name this client does not speak.
    static std::string_view KeyTypeOf(std::string_view algorithm);

private:
    bool VerifyEvp(std::string_view algorithm, std::string_view sig, std::string_view data) const;

    std::string type_;
    EVP_PKEY* key_ = nullptr;
    int rsaBytes_ = 0;
    std::unique_ptr<TSSHDSA> dsa_;
};

}  // namespace norva
