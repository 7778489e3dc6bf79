// SSH-2 crypto layer: the cipher and MAC tables and the packet cipher factory.
#include "net/ssh/ssh2algs.h"

#include "net/ssh/sshaes.h"
#include "net/ssh/sshdes.h"
#include "net/ssh/sshmac.h"
#include "net/ssh/sshutil.h"

namespace norva {

namespace {

using K = TSSH2CipherKind;

// Today's AEAD and counter modes first; 3des-cbc last, for the old hosts that speak
// nothing else.
constexpr TSSH2CipherSpec kCiphers[] = {
    {"chacha20-poly1305@openssh.com", K::ChaChaPoly, 64, 0},
    {"aes128-gcm@openssh.com", K::AesGcm, 16, 12},
    {"aes256-gcm@openssh.com", K::AesGcm, 32, 12},
    {"aes128-ctr", K::AesCtr, 16, 16},
    {"aes192-ctr", K::AesCtr, 24, 16},
    {"aes256-ctr", K::AesCtr, 32, 16},
    {"3des-cbc", K::Des3Cbc, 24, 8},
};

// The same preference rule applies as for the ciphers. The etm entries come first, and each
// KeyLength is also the MAC length, 64 at most.
constexpr TSSH2MacSpec kMacs[] = {
    {"hmac-sha2-256-etm@openssh.com", "SHA256", 32, true},
    {"hmac-sha2-512-etm@openssh.com", "SHA512", 64, true},
    {"hmac-sha2-256", "SHA256", 32, false},
    {"hmac-sha2-512", "SHA512", 64, false},
    {"hmac-sha1", "SHA1", 20, false},
};

// Joins the names with commas in table order, so entries a and b give a,b; an empty table gives an
// empty string.
template <class T> std::string JoinNames(std::span<const T> table) {
    std::string list;
    for (const auto& e : table) {
        if (!list.empty()) list += ',';
        list += e.Name;
    }
    return list;
}

// Our table order decides, not the server's: the first entry of ours that appears anywhere in
// serverList wins.
template <class T> const T* Choose(std::span<const T> table, std::string_view serverList) {
    for (const auto& e : table)
        if (NameListHas(serverList, e.Name)) return &e;
    return nullptr;
}

// Matches the exact whole name, as used for a name already negotiated, and gives nullptr when the
// table lacks it.
template <class T> const T* Find(std::span<const T> table, std::string_view name) {
    for (const auto& e : table)
        if (name == e.Name) return &e;
    return nullptr;
}

// Every kind other than Des3Cbc is built as AES-CTR with KeyLength given in bits, so 24 bytes
// gives 192.
std::unique_ptr<TSSHCipher> BlockCipher(const TSSH2CipherSpec& c) {
    if (c.Kind == K::Des3Cbc) return std::make_unique<TSSHDES3>();
    return std::make_unique<TSSHAESCTR>(c.KeyLength * 8);
}

// SHA1 has its own class; every other digest goes through the generic HMAC, named by its digest.
std::unique_ptr<TSSH2MAC> Mac(const TSSH2MacSpec& m) {
    if (std::string_view(m.Digest) == "SHA1") return std::make_unique<TSSH2MACSHA1>();
    return std::make_unique<TSSH2HMAC>(m.Digest, m.Name);
}

}  // namespace

// Takes one comma-separated entry at a time and compares it whole, so aes128 never matches
// aes128-ctr. With the list aes128-ctr,aes256-ctr and the name aes256-ctr, the second pass
// matches. An empty list gives false.
bool NameListHas(std::string_view list, std::string_view name) {
    while (!list.empty()) {
        const auto comma = list.find(',');
        if (list.substr(0, comma) == name) return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

std::span<const TSSH2CipherSpec> SSH2Ciphers() { return kCiphers; }
std::span<const TSSH2MacSpec> SSH2Macs() { return kMacs; }
std::string SSH2CipherList() { return JoinNames(SSH2Ciphers()); }
std::string SSH2MacList() { return JoinNames(SSH2Macs()); }
const TSSH2CipherSpec* ChooseSSH2Cipher(std::string_view serverList) { return Choose(SSH2Ciphers(), serverList); }
const TSSH2MacSpec* ChooseSSH2Mac(std::string_view serverList) { return Choose(SSH2Macs(), serverList); }
const TSSH2CipherSpec* FindSSH2Cipher(std::string_view name) { return Find(SSH2Ciphers(), name); }
const TSSH2MacSpec* FindSSH2Mac(std::string_view name) { return Find(SSH2Macs(), name); }

std::unique_ptr<TSSH2PacketCipher> MakeSSH2PacketCipher(const TSSH2CipherSpec& cipher, const TSSH2MacSpec* mac,
                                                       bool sending, const void* iv, const void* key,
                                                       const void* macKey) {
    // The AEAD kinds return here and ignore mac and macKey; the block kinds fall through and need
    // a MAC, or the call throws.
    switch (cipher.Kind) {
    case K::ChaChaPoly:
        return std::make_unique<TSSH2ChaChaPoly>(key);
    case K::AesGcm:
        return std::make_unique<TSSH2AESGCM>(cipher.KeyLength * 8, key, iv, sending);
    case K::AesCtr:
    case K::Des3Cbc:
        break;
    }
    if (!mac) throw ESSHError("no MAC for the cipher " + std::string(cipher.Name));
    auto c = BlockCipher(cipher);
    c->SetIV(iv);
    c->SetKey(key);
    auto m = Mac(*mac);
    m->SetKey(macKey);
    return std::make_unique<TSSH2CipherMac>(std::move(c), std::move(m), mac->Etm);
}

}  // namespace norva
