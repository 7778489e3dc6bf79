// Terminal application model: the address book's site-password cipher (an obfuscation,
// not encryption: anyone with the key setting can read the passwords back).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace norva {

enum TActionType { atEncryption = 0, atDecryption = 1 };

// The key settings (build settings, fixed once: files written under one key are read
// only under the same key).
const std::string& SitePasswordKey();   // the address book's key
const std::string& DefaultCipherKey();  // used when Key is empty

class TYavEncryption {
public:
    TYavEncryption() = default;
    std::string Input, Output, Key;
    TActionType Action = atEncryption;
    // Where enciphering takes its seed byte 0..255; random (clock-seeded) by default.
    std::function<int()> Seed;

    // Output := Input transformed under Key (the default key when empty); an empty Input
    // gives an empty Output. False when deciphering a malformed text (odd length, under
    // four digits, non-hex), which gives an empty Output.
    bool Execute();
};

}  // namespace norva
