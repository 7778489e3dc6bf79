// Code-page conversion on glibc iconv, with per-code-page pair tables for decoding.
#ifndef NORVA_SHOWS_HOST_TEXT
#define NORVA_SHOWS_HOST_TEXT  // the lossy encoder's own definition is here
#endif
#include "platform/codepage.h"
#include "platform/lackedchars.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <iconv.h>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <vector>

namespace norva {
namespace {

const char* IconvName(CodePage cp) {
    switch (cp) {
    case CodePage::Big5: return "CP950";
    case CodePage::GBK: return "CP936";
    case CodePage::GB2312: return "GB2312";
    }
    return "CP950";
}

struct Iconv {
    iconv_t cd;
    Iconv(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    ~Iconv() {
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return cd != reinterpret_cast<iconv_t>(-1); }
};

// One lead byte's characters, by trail bytes 0x40..0xFF.
constexpr int kTrails = 192;
using PairRow = std::array<char32_t, kTrails>;

// The character of one pair, or U+FFFD unless exactly one character comes of exactly both bytes.
char32_t DecodeOne(const Iconv& conv, int lead, int trail) {
    char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    unsigned char out[8];
    char* ip = in;
    char* op = reinterpret_cast<char*>(out);
    size_t il = 2, ol = sizeof out;
    iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
    size_t r = iconv(conv.cd, &ip, &il, &op, &ol);
    if (r == static_cast<size_t>(-1) || il != 0 || ol != sizeof out - 4) return kReplacementChar;
    return out[0] | (out[1] << 8) | (out[2] << 16) | (char32_t(out[3]) << 24);
}

void BuildRow(const Iconv& conv, int lead, PairRow& row) {
    row.fill(kReplacementChar);
    if (!conv.ok()) return;
    for (int trail = 0x40; trail <= 0xFF; ++trail) row[trail - 0x40] = DecodeOne(conv, lead, trail);
}

constexpr bool IsPrivateUse(char32_t c) { return c >= 0xE000 && c <= 0xF8FF; }

// The ETEN pairs of Big5 (circled and parenthesised numbers, Roman numerals, radicals,
// kana, Cyrillic letters): CP950 gives them private-use code points, which only one
// font shows and other programs show as boxes once copied. Each pair that the Hong Kong
// form of Big5 reads as a standard character reads so here; the others stay as CP950
// reads them.
constexpr int kEtenFirst = 0xC6A1;
constexpr int kEtenLast = 0xC8D3;

void ReadEtenPairs(int lead, PairRow& row) {
    if (lead < (kEtenFirst >> 8) || lead > (kEtenLast >> 8)) return;
    Iconv hk("UTF-32LE", "BIG5-HKSCS");
    if (!hk.ok()) return;
    for (int trail = 0x40; trail <= 0xFF; ++trail) {
        const int code = lead << 8 | trail;
        char32_t& c = row[trail - 0x40];
        if (code < kEtenFirst || code > kEtenLast || !IsPrivateUse(c)) continue;
        const char32_t standard = DecodeOne(hk, lead, trail);
        if (standard != kReplacementChar && !IsPrivateUse(standard)) c = standard;
    }
}

// A code page's pairs, one row per lead byte 0x80..0xFF, each built when a pair of it is
// first decoded: a start that shows a few Big5 texts converts a few rows, not all 24576
// pairs. Rows are never freed or changed once published, so readers take them without a lock.
class PairTable {
public:
    explicit PairTable(CodePage cp) : cp_(cp) {}
    char32_t Get(unsigned char lead, unsigned char trail) {
        const PairRow* row = rows_[lead - 0x80].load(std::memory_order_acquire);
        if (!row) row = Build(lead);
        return (*row)[trail - 0x40];
    }

private:
    const PairRow* Build(unsigned char lead) {
        std::lock_guard<std::mutex> hold(mutex_);
        std::atomic<const PairRow*>& slot = rows_[lead - 0x80];
        if (const PairRow* row = slot.load(std::memory_order_relaxed)) return row;
        if (!conv_) conv_ = std::make_unique<Iconv>("UTF-32LE", IconvName(cp_));
        owned_.push_back(std::make_unique<PairRow>());
        BuildRow(*conv_, lead, *owned_.back());
        if (cp_ == CodePage::Big5) ReadEtenPairs(lead, *owned_.back());
        slot.store(owned_.back().get(), std::memory_order_release);
        return owned_.back().get();
    }

    CodePage cp_;
    std::array<std::atomic<const PairRow*>, 128> rows_{};
    std::mutex mutex_;
    std::unique_ptr<Iconv> conv_;
    std::vector<std::unique_ptr<PairRow>> owned_;
};

PairTable& TableFor(CodePage cp) {
    static PairTable tables[3] = {PairTable(CodePage::Big5), PairTable(CodePage::GBK), PairTable(CodePage::GB2312)};
    return tables[static_cast<int>(cp)];
}

}  // namespace

CodePage CodePageForCharset(int charset) {
    return charset == kCharsetGB2312 ? CodePage::GBK : CodePage::Big5;
}

char32_t DecodePair(unsigned char lead, unsigned char trail, CodePage cp) {
    if (lead < 0x80 || trail < 0x40) return kReplacementChar;
    return TableFor(cp).Get(lead, trail);
}

std::u32string Decode(std::string_view bytes, CodePage cp) {
    std::u32string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        auto b = static_cast<unsigned char>(bytes[i]);
        if (!IsLeadByte(b)) {
            out.push_back(b);
            continue;
        }
        if (i + 1 < bytes.size() && IsTrailByte(static_cast<unsigned char>(bytes[i + 1]))) {
            out.push_back(DecodePair(b, static_cast<unsigned char>(bytes[i + 1]), cp));
            ++i;
        } else {
            out.push_back(kReplacementChar);  // lone lead byte; what follows is read on its own
        }
    }
    return out;
}

namespace {

// The ETEN characters that Big5 pairs decode to outside the private-use area, with
// their pairs, sorted by character: CP950 has no form for them, so they are written as
// the pairs they are read from.
struct EtenChar {
    char32_t c;
    char pair[2];
};

const std::vector<EtenChar>& EtenChars() {
    static const std::vector<EtenChar> chars = [] {
        std::vector<EtenChar> out;
        for (int code = kEtenFirst; code <= kEtenLast; ++code) {
            const auto lead = static_cast<unsigned char>(code >> 8), trail = static_cast<unsigned char>(code);
            if (!IsTrailByte(trail)) continue;
            const char32_t c = DecodePair(lead, trail, CodePage::Big5);
            if (c != kReplacementChar && !IsPrivateUse(c))
                out.push_back({c, {static_cast<char>(lead), static_cast<char>(trail)}});
        }
        std::sort(out.begin(), out.end(), [](const EtenChar& a, const EtenChar& b) { return a.c < b.c; });
        return out;
    }();
    return chars;
}

bool AppendEtenPair(char32_t c, std::string& out) {
    const std::vector<EtenChar>& chars = EtenChars();
    auto at = std::lower_bound(chars.begin(), chars.end(), c, [](const EtenChar& e, char32_t v) { return e.c < v; });
    if (at == chars.end() || at->c != c) return false;
    out.append(at->pair, 2);
    return true;
}

// Appends the code page's bytes for c; false (nothing appended) when it has none.
// With exact, a conversion iconv itself calls irreversible counts as none.
bool EncodeChar(const Iconv& conv, CodePage cp, char32_t c, bool exact, std::string& out) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
        return true;
    }
    if (conv.ok()) {
        unsigned char in[4] = {static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 8),
                               static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 24)};
        char buf[8];
        char* ip = reinterpret_cast<char*>(in);
        char* op = buf;
        size_t il = 4, ol = sizeof buf;
        iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
        size_t r = iconv(conv.cd, &ip, &il, &op, &ol);
        if (r != static_cast<size_t>(-1) && il == 0 && op != buf && (!exact || r == 0)) {
            out.append(buf, op - buf);
            return true;
        }
    }
    return cp == CodePage::Big5 && AppendEtenPair(c, out);
}

}  // namespace

std::string Encode(std::u32string_view text, CodePage cp) {
    std::string out;
    out.reserve(text.size() * 2);
    Iconv conv(IconvName(cp), "UTF-32LE");
    for (char32_t c : text)
        if (!EncodeChar(conv, cp, c, false, out)) out.push_back('?');
    return out;
}

std::optional<std::string> EncodeStrict(std::u32string_view text, CodePage cp) {
    std::string out;
    out.reserve(text.size() * 2);
    Iconv conv(IconvName(cp), "UTF-32LE");
    for (char32_t c : text)
        if (!EncodeChar(conv, cp, c, true, out)) return std::nullopt;
    return out;
}

std::u32string LackedChars(std::u32string_view text, CodePage cp) {
    std::u32string lacked;
    std::unordered_set<char32_t> seen;
    Iconv conv(IconvName(cp), "UTF-32LE");
    std::string scratch;
    for (char32_t c : text) {
        if (c < 0x80 || !seen.insert(c).second) continue;
        scratch.clear();
        if (!EncodeChar(conv, cp, c, true, scratch)) lacked.push_back(c);
    }
    return lacked;
}

std::string ToUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacementChar;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::u32string FromUtf8(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        auto b = static_cast<unsigned char>(utf8[i]);
        int more = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        char32_t c = more == 0 ? b : more == 1 ? (b & 0x1F) : more == 2 ? (b & 0x0F) : (b & 0x07);
        bool ok = more >= 0 && i + static_cast<std::size_t>(more) < utf8.size();
        for (int k = 1; ok && k <= more; ++k) {
            auto t = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
            ok = (t & 0xC0) == 0x80;
            c = (c << 6) | (t & 0x3F);
        }
        // Over-long forms, surrogates and values past Unicode are malformed too.
        static const char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (ok && (c < kLeast[more] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
        if (!ok) {
            out.push_back(kReplacementChar);
            ++i;
            continue;
        }
        out.push_back(c);
        i += static_cast<std::size_t>(more) + 1;
    }
    return out;
}

std::size_t PairSafeLength(std::string_view s, std::size_t n) {
    if (n >= s.size()) return s.size();
    std::size_t i = 0;
    while (i < n) {
        std::size_t step = IsLeadByte(static_cast<unsigned char>(s[i])) ? 2 : 1;
        if (i + step > n) break;
        i += step;
    }
    return i;
}

}  // namespace norva
