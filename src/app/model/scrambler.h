// Terminal application model: the proxy-password scrambler, which turns a password into
// the digit text norva.ini keeps, and back. An obfuscation, not encryption: the fixed
// values are build settings and the per-save keys ride along in the text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <QDateTime>

namespace norva {

// A 16-bit running key R starts at start; each output byte is c XOR (R >> 8), then R is
// fed with the output byte: R := (R + out) * multiplier + addend (mod 65536).
std::string EncryptStr(std::string_view text, uint16_t start, uint16_t multiplier, uint16_t addend);
// The inverse: the same, with R fed with the input byte.
std::string DecryptStr(std::string_view text, uint16_t start, uint16_t multiplier, uint16_t addend);
// The decimal text of number, left-padded with '0' to width.
std::string IntToStrPad(long long number, int width);
// Every byte as three decimal digits "000".."255".
std::string StrToDigits(std::string_view text);
// Groups of three digits back to bytes. Empty when the length is not a multiple of 3, a
// group holds a non-digit or a value over 255.
std::string DigitsToStr(std::string_view text);

// The three per-save keys the scrambler derives from a time: start 0..999 from the
// milliseconds, multiplier from the date (the half of the day in its low bit), addend
// from the time of day; each at most 65535, so every distinct millisecond of a day gives
// other keys.
struct ScrambleKeys {
    uint16_t Start, Multiplier, Addend;
};
ScrambleKeys ScrambleKeysAt(const QDateTime& when);

// A key text (the decimal digits of one per-save key) enciphered under the fixed values,
// as digits: 3 digits per byte.
std::string FixedKeyDigits(std::string_view keyText);

// The clock ScramblePassword takes its time from (the wall clock; tests replace it).
std::function<QDateTime()>& ScramblerClock();

// 39 digits of enciphered keys, then three digits per password byte; "" stays "".
std::string ScramblePassword(std::string_view password);
std::string ScramblePassword(std::string_view password, const QDateTime& when);
// The password back; empty for a text that does not decode (length not 39 + 3n, a
// non-digit, a group over 255, key texts that are not decimal).
std::string UnscramblePassword(std::string_view text);

}  // namespace norva
