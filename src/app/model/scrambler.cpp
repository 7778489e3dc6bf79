// Terminal application model: the proxy-password scrambler.
#include "app/model/scrambler.h"

#include <optional>

#ifndef NORVA_SCRAMBLE_START
#error "the scrambler's fixed values come from the build settings"
#endif

namespace norva {
namespace {

constexpr uint16_t kFixedStart = NORVA_SCRAMBLE_START;
constexpr uint16_t kFixedMultiplier = NORVA_SCRAMBLE_MULTIPLIER;
constexpr uint16_t kFixedAddend = NORVA_SCRAMBLE_ADDEND;
static_assert(NORVA_SCRAMBLE_START <= 0xFFFF && NORVA_SCRAMBLE_MULTIPLIER <= 0xFFFF &&
                  NORVA_SCRAMBLE_ADDEND <= 0xFFFF,
              "the scrambler's fixed values are 16 bits each");

// The key texts are 3, 5 and 5 decimal digits wide, and each of their bytes becomes three digits,
// which gives 9 + 15 + 15.
constexpr std::size_t kKeyDigits = 39;  // 9 + 15 + 15

std::string Run(std::string_view text, uint16_t start, uint16_t mul, uint16_t add, bool encrypt) {
    std::string out(text.size(), '\0');
    uint16_t r = start;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<uint8_t>(text[i]);
        // Both directions feed R with the enciphered byte (o when encrypting, c when decrypting),
        // so the two runs keep equal R values and the XOR undoes itself. Example: R 0x1234 and
        // byte 0x41 give 0x41 XOR 0x12 = 0x53.
        auto o = static_cast<uint8_t>(c ^ (r >> 8));
        out[i] = static_cast<char>(o);
        // In 32 unsigned bits: (r + byte) * mul passes INT_MAX for large multipliers, and
        // only the low 16 bits are kept.
        r = static_cast<uint16_t>((uint32_t{r} + (encrypt ? o : c)) * mul + add);
    }
    return out;
}

bool DigitsToBytes(std::string_view text, std::string& out) {
    out.clear();
    // "255" gives byte 255. "256", "12a" or a length that is not a multiple of three fail. An
    // empty text succeeds with no bytes.
    if (text.size() % 3) return false;
    for (std::size_t i = 0; i < text.size(); i += 3) {
        int v = 0;
        for (std::size_t k = i; k < i + 3; ++k) {
            if (text[k] < '0' || text[k] > '9') return false;
            v = v * 10 + (text[k] - '0');
        }
        if (v > 255) return false;
        out.push_back(static_cast<char>(v));
    }
    return true;
}

// A deciphered key text: decimal digits only, taken modulo 65536 as the cipher does.
std::optional<uint16_t> KeyValue(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    // On long digit runs the 32-bit value wraps, which still leaves the low 16 bits right, since
    // 2^32 is a multiple of 65536.
    uint32_t v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + uint32_t(c - '0');
    }
    return static_cast<uint16_t>(v & 0xFFFF);
}

std::optional<uint16_t> KeyFromDigits(std::string_view digits) {
    std::string bytes;
    if (!DigitsToBytes(digits, bytes)) return std::nullopt;
    // The digit groups are first turned into bytes, then deciphered under the fixed values, then
    // read as a decimal key.
    return KeyValue(DecryptStr(bytes, kFixedStart, kFixedMultiplier, kFixedAddend));
}

// Example: multiplier 7 at width 5 becomes "00007", five bytes, fifteen digits.
std::string KeyToDigits(uint16_t key, int width) { return FixedKeyDigits(IntToStrPad(key, width)); }

}  // namespace

std::string FixedKeyDigits(std::string_view keyText) {
    return StrToDigits(EncryptStr(keyText, kFixedStart, kFixedMultiplier, kFixedAddend));
}

std::string EncryptStr(std::string_view text, uint16_t start, uint16_t multiplier, uint16_t addend) {
    return Run(text, start, multiplier, addend, true);
}

std::string DecryptStr(std::string_view text, uint16_t start, uint16_t multiplier, uint16_t addend) {
    return Run(text, start, multiplier, addend, false);
}

std::string IntToStrPad(long long number, int width) {
    std::string s = std::to_string(number);
    if (static_cast<int>(s.size()) < width) s.insert(0, std::size_t(width) - s.size(), '0');
    return s;
}

std::string StrToDigits(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 3);
    for (char c : text) out += IntToStrPad(static_cast<uint8_t>(c), 3);
    return out;
}

std::string DigitsToStr(std::string_view text) {
    std::string out;
    if (!DigitsToBytes(text, out)) out.clear();
    return out;
}

ScrambleKeys ScrambleKeysAt(const QDateTime& when) {
    const QTime t = when.time();
    // An invalid time or date counts as zero.
    const int secs = t.isValid() ? t.msecsSinceStartOfDay() / 1000 : 0;  // 0..86399
    const int ms = t.isValid() ? t.msec() : 0;
    const qint64 day = when.date().isValid() ? when.date().toJulianDay() : 0;
    ScrambleKeys k;
    k.Start = static_cast<uint16_t>(ms);
    // The double modulo keeps a negative Julian day in 0..32767, so the multiplier is at most
    // 32767 * 2 + 1 = 65535. At 13:00:00.250, secs is 46800, so the low bit is 1, the addend 3600
    // and the start 250.
    k.Multiplier = static_cast<uint16_t>(((day % 32768 + 32768) % 32768) * 2 + secs / 43200);
    k.Addend = static_cast<uint16_t>(secs % 43200);
    return k;
}

std::function<QDateTime()>& ScramblerClock() {
    // The function-local clock is made once, and the reference lets an assignment replace it for
    // every later call.
    static std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
    return clock;
}

std::string ScramblePassword(std::string_view password) {
    return ScramblePassword(password, ScramblerClock()());
}

std::string ScramblePassword(std::string_view password, const QDateTime& when) {
    if (password.empty()) return {};
    const ScrambleKeys k = ScrambleKeysAt(when);
    // Example: the password "ab" gives 39 + 6 = 45 digits.
    return KeyToDigits(k.Start, 3) + KeyToDigits(k.Multiplier, 5) + KeyToDigits(k.Addend, 5) +
           StrToDigits(EncryptStr(password, k.Start, k.Multiplier, k.Addend));
}

std::string UnscramblePassword(std::string_view text) {
    if (text.size() < kKeyDigits || (text.size() - kKeyDigits) % 3) return {};
    // The offsets 0, 9 and 24 follow the key widths 9, 15 and 15.
    auto start = KeyFromDigits(text.substr(0, 9));
    auto mul = KeyFromDigits(text.substr(9, 15));
    auto add = KeyFromDigits(text.substr(24, 15));
    std::string bytes;
    // Any failure gives the same empty result as an empty password.
    if (!start || !mul || !add || !DigitsToBytes(text.substr(kKeyDigits), bytes)) return {};
    return DecryptStr(bytes, *start, *mul, *add);
}

}  // namespace norva
