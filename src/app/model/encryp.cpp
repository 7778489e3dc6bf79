// The address book's site-password cipher: a running-sum byte scramble under a text key,
// written as upper-case hex. It hides passwords from a glance at the file and nothing
// more; both keys are build settings everyone can read.
#include "app/model/encryp.h"

#include <random>

#ifndef NORVA_SITE_PASSWORD_KEY
#error "NORVA_SITE_PASSWORD_KEY comes from the build settings (src/app/CMakeLists.txt)"
#endif
#ifndef NORVA_DEFAULT_CIPHER_KEY
#error "NORVA_DEFAULT_CIPHER_KEY comes from the build settings (src/app/CMakeLists.txt)"
#endif

namespace norva {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

void AppendHex(std::string& out, unsigned v) {
    static const char kDigits[] = "0123456789ABCDEF";
    out.push_back(kDigits[(v >> 4) & 0xF]);
    out.push_back(kDigits[v & 0xF]);
}

int RandomSeed() {
    static thread_local std::mt19937 gen{std::random_device{}()};
    return static_cast<int>(gen() & 0xFF);
}

std::string Encipher(std::string_view text, std::string_view key, unsigned seed) {
    std::string out;
    out.reserve(2 + 2 * text.size());
    unsigned s = seed & 0xFF;
    AppendHex(out, s);
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned p = static_cast<unsigned char>(text[i]);
        unsigned k = static_cast<unsigned char>(key[i % key.size()]);
        unsigned c = ((s + p) % 255) ^ k;
        AppendHex(out, c);
        s = c;
    }
    return out;
}

// False for a text that is no cipher text: odd length, under four digits, or a non-hex
// digit anywhere.
bool Decipher(std::string_view hex, std::string_view key, std::string& out) {
    out.clear();
    if (hex.size() < 4 || hex.size() % 2 != 0) return false;
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int hi = HexValue(hex[i]), lo = HexValue(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes.push_back(static_cast<char>(hi * 16 + lo));
    }
    unsigned s = static_cast<unsigned char>(bytes[0]);
    out.reserve(bytes.size() - 1);
    for (std::size_t i = 1; i < bytes.size(); ++i) {
        unsigned c = static_cast<unsigned char>(bytes[i]);
        unsigned k = static_cast<unsigned char>(key[(i - 1) % key.size()]);
        int d = static_cast<int>(c ^ k);
        int v = static_cast<int>(s) < d ? d - static_cast<int>(s) : d - static_cast<int>(s) + 255;
        out.push_back(static_cast<char>(v & 0xFF));
        s = c;
    }
    return true;
}

}  // namespace

const std::string& SitePasswordKey() {
    static const std::string key = NORVA_SITE_PASSWORD_KEY;
    return key;
}

const std::string& DefaultCipherKey() {
    static const std::string key = NORVA_DEFAULT_CIPHER_KEY;
    return key;
}

bool TYavEncryption::Execute() {
    Output.clear();
    if (Input.empty()) return true;
    const std::string& key = Key.empty() ? DefaultCipherKey() : Key;
    if (Action == atDecryption) return Decipher(Input, key, Output);
    Output = Encipher(Input, key, static_cast<unsigned>(Seed ? Seed() : RandomSeed()));
    return true;
}

}  // namespace norva
