// SSH session layer: secret wiping.
#include "net/sshsession/sshhost.h"

#include <openssl/crypto.h>

namespace norva {

void WipeString(std::string& s) {
    if (!s.empty()) OPENSSL_cleanse(s.data(), s.size());
    s.clear();
}

}  // namespace norva
