// SSH-2 crypto layer: the ciphers and MACs we speak, best first, and the packet ciphers
// made from a negotiated pair.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "net/ssh/ssh2crypt.h"

namespace norva {

enum class TSSH2CipherKind : uint8_t { ChaChaPoly, AesGcm, AesCtr, Des3Cbc };

struct TSSH2CipherSpec {
    const char* Name;
    TSSH2CipherKind Kind;
    int KeyLength;  // bytes of derived key material
    int IVLength;   // bytes of derived IV (0: none)
    // An AEAD cipher authenticates its packets itself: no MAC is negotiated for it.
    bool Aead() const { return Kind == TSSH2CipherKind::ChaChaPoly || Kind == TSSH2CipherKind::AesGcm; }
};

struct TSSH2MacSpec {
    const char* Name;
    const char* Digest;  // the library's digest name
    int KeyLength;       // bytes of derived key, also the MAC's length
    bool Etm;            // encrypt-then-MAC
};

// In the order we offer them.
std::span<const TSSH2CipherSpec> SSH2Ciphers();
std::span<const TSSH2MacSpec> SSH2Macs();
// The comma-separated name-lists for our KEXINIT.
std::string SSH2CipherList();
std::string SSH2MacList();

// The first of ours the server's name-list holds as a whole name (RFC 4253, 7.1), or
// nullptr when none.
const TSSH2CipherSpec* ChooseSSH2Cipher(std::string_view serverList);
const TSSH2MacSpec* ChooseSSH2Mac(std::string_view serverList);
const TSSH2CipherSpec* FindSSH2Cipher(std::string_view name);
const TSSH2MacSpec* FindSSH2Mac(std::string_view name);

// True when the comma-separated name-list holds `name` as one whole entry.
bool NameListHas(std::string_view list, std::string_view name);

// One direction's packet cipher from its derived key material: iv (IVLength bytes),
// key (KeyLength), macKey (the MAC's KeyLength; mac is null for an AEAD cipher).
// sending fixes the direction for the modes that need it.
std::unique_ptr<TSSH2PacketCipher> MakeSSH2PacketCipher(const TSSH2CipherSpec& cipher, const TSSH2MacSpec* mac,
                                                       bool sending, const void* iv, const void* key,
                                                       const void* macKey);

}  // namespace norva
