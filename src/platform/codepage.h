// Code pages: CP950 (Big5), GBK (CP936) and GB2312 to and from Unicode, on glibc iconv.
//
// All stored and wire text is bytes. A byte below 0x80 is one character; a byte of
// 0x80 or more leads a double-byte character together with the byte after it.
// Decoding is lenient and never stops: a pair that does not map, or a lead byte with
// no usable trail byte, becomes one U+FFFD (which still stands for two cells on a
// screen). Text is encoded whole or not at all (EncodeStrict); the lossy form, which
// writes '?' for a character the code page lacks, is declared only where the build allows
// it (see below).
// Big5 is CP950 except for the ETEN pairs 0xC6A1-0xC8D3 (kana, Cyrillic letters, circled
// numbers, radicals...), which CP950 reads as private-use code points: each that has a
// standard character (as the Hong Kong form of Big5 reads it) decodes to that character,
// and the character encodes back to the pair.
//
// This interface has no Qt types: the conversions to and from QString are in
// platform/qcodepage.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace norva {

enum class CodePage { Big5, GBK, GB2312 };

constexpr char32_t kReplacementChar = 0xFFFD;

// The byte a site record stores for its character set: Traditional (Big5) or Simplified
// (GB2312). Other stored values are kept as read and read as Big5.
constexpr int kCharsetBig5 = 136;
constexpr int kCharsetGB2312 = 134;

// The code page a site's `Charset` selects: GB2312 reads as GBK, all else as Big5.
CodePage CodePageForCharset(int charset);

// A byte that starts a double-byte character.
constexpr bool IsLeadByte(unsigned char b) { return b >= 0x80; }
// A byte that can follow a lead byte in any of the code pages here.
constexpr bool IsTrailByte(unsigned char b) { return b >= 0x40 && b != 0x7F && b != 0xFF; }

// The character of one lead/trail pair, or U+FFFD. Served from a table built on first use.
char32_t DecodePair(unsigned char lead, unsigned char trail, CodePage cp);

std::u32string Decode(std::string_view bytes, CodePage cp);
// The code page's bytes of text: nullopt when any character has no mapping in it.
std::optional<std::string> EncodeStrict(std::u32string_view text, CodePage cp);

#ifdef NORVA_SHOWS_HOST_TEXT
// The lossy encoder: '?' for each character the code page lacks. Only code that paints or
// shows host text is built with NORVA_SHOWS_HOST_TEXT (norva_shows_host_text in
// cmake/Norva.cmake); elsewhere this name is undeclared, so text that is stored or sent
// cannot reach it and goes through EncodeStrict (platform/fieldtext.h for a field).
std::string Encode(std::u32string_view text, CodePage cp);
#endif

// UTF-8 of text (a character outside Unicode becomes U+FFFD).
std::string ToUtf8(std::u32string_view text);
// The characters of UTF-8 bytes; a malformed sequence becomes one U+FFFD.
std::u32string FromUtf8(std::string_view utf8);

// The first n bytes of s, cut without regard to pairs.
inline std::string CutBytes(std::string_view s, std::size_t n) {
    return std::string(s.substr(0, n < s.size() ? n : s.size()));
}

// The longest prefix of s of at most n bytes that does not end inside a pair.
std::size_t PairSafeLength(std::string_view s, std::size_t n);

}  // namespace norva
