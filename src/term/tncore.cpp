// Telnet terminal core: link finder state machines and X10 mouse reports (no Qt, no sockets).
#include "term/tncore.h"

#include <cctype>

namespace norva {
namespace {

// A word ends at these punctuation bytes, at a space, or at any byte of 0x80 or above, so a link
// never runs into adjacent Big5 text.
bool IsDelimiter(std::uint8_t b) {
    switch (b) {
    case ' ': case '"': case '(': case ')': case ',': case ';': case '<': case '>':
    case '[': case ']': case '{': case '}': return true;
    default: return b >= 0x80;
    }
}

bool Alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool Digit(char c) { return c >= '0' && c <= '9'; }
bool Alnum(char c) { return Alpha(c) || Digit(c); }

// A label of 2 to 4 letters ends a domain.
bool LooksLikeDomainEnd(std::string_view label) {
    if (label.size() < 2 || label.size() > 4) return false;
    for (char c : label)
        if (!Alpha(c)) return false;
    return true;
}

}  // namespace

bool LooksLikeEmail(std::string_view s) {
    enum { Local, AfterAt, Domain, LabelStart, Label } st = Local;
    std::size_t labelFrom = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        switch (st) {
        case Local:
            if (c == '@') st = AfterAt;
            else if (!Alnum(c) && c != '.') return false;
            break;
        case AfterAt:
            if (!Alnum(c)) return false;
            st = Domain;
            break;
        case Domain:
            if (c == '.') st = LabelStart;
            else if (!Alnum(c)) return false;
            break;
        case LabelStart:
            if (!Alnum(c)) return false;
            st = Label;
            labelFrom = i;
            break;
        case Label:
            if (c == '.') st = LabelStart;
            else if (!Alnum(c)) return false;
            break;
        }
    }
    return st == Label && LooksLikeDomainEnd(s.substr(labelFrom));
}

// With ftp, a ':' in the name starts a password that takes any bytes up to '@', and then a new
// name begins. labelFrom..labelTo marks the last dotted label, which excludes any port or path.
bool LooksLikeHost(std::string_view s, bool ftp) {
    if (s.empty() || !Alnum(s[0])) return false;
    enum { Name, Password, LabelStart, Label, Port, Path } st = Name;
    int dots = 0;
    std::size_t labelFrom = 0, labelTo = 0;
    auto pathByte = [](char c) {
        return Alnum(c) || c == '%' || c == '&' || c == '-' || c == '.' || c == '/' || c == '=' || c == '?' ||
               c == '@' || c == '_' || c == '~';
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        switch (st) {
        case Name:
            if (c == '.') st = LabelStart;
            else if (ftp && c == ':') st = Password;
            else if (!(Alnum(c) || c == '-' || c == '_' || (ftp && c == '@'))) return false;
            break;
        case Password:
            if (c == '@') st = Name;
            break;
        case LabelStart:
            if (!Alnum(c)) return false;
            ++dots;
            st = Label;
            labelFrom = i;
            labelTo = i + 1;
            break;
        case Label:
            if (c == '.') st = LabelStart;
            else if (c == ':') st = Port;
            else if (c == '/') st = Path;
            else if (Alnum(c) || c == '-' || c == '_') labelTo = i + 1;
            else return false;
            break;
        case Port:
            if (c == '/') st = Path;
            else if (!Alnum(c)) return false;
            break;
        case Path:
            if (!pathByte(c)) return false;
            break;
        }
    }
    // The text must have passed at least one dot into a label.
    if (st != Label && st != Port && st != Path) return false;
    return LooksLikeDomainEnd(s.substr(labelFrom, labelTo - labelFrom)) || dots >= 3;
}

// Schemes are tried in kLinkSchemes order on a lowercased copy. The first one found anywhere in
// the word wins, and it is stripped only when it stands at the start.
bool IsLinkWord(std::string_view word) {
    if (word.size() < 5) return false;
    std::string lower(word);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string_view scheme;
    std::size_t at = std::string::npos;
    for (std::string_view s : kLinkSchemes) {
        at = lower.find(s);
        if (at != std::string::npos) {
            scheme = s;
            break;
        }
    }
    const bool ftp = scheme == "ftp://";
    if (at == 0) {
        std::string_view rest = word.substr(scheme.size());
        return scheme == "mailto:" ? LooksLikeEmail(rest) : LooksLikeHost(rest, ftp);
    }
    // An '@' at position 0 does not lead to the e-mail check.
    if (word.find('@', 1) != std::string_view::npos) return LooksLikeEmail(word);
    return LooksLikeHost(word, ftp);
}

TLinkHit FindLinkInLine(const std::uint8_t* text, int cols, int col) {
    TLinkHit hit;
    if (!text || cols <= 0 || col < 0 || col >= cols) return hit;
    int start = col, end = col;
    // On a delimiter, the word starts just after it. For example, in "go x.com" with col 2, start
    // and end become 3, and end then grows to 8, giving "x.com".
    if (IsDelimiter(text[col])) {
        start = end = col + 1;
    } else {
        while (start > 0 && !IsDelimiter(text[start - 1])) --start;
        end = col + 1;
    }
    while (end < cols && !IsDelimiter(text[end])) ++end;
    hit.Start = start;
    hit.End = end;
    std::string_view word(reinterpret_cast<const char*>(text) + start, static_cast<std::size_t>(end - start));
    hit.IsLink = IsLinkWord(word);
    return hit;
}

// The report is ESC [ M followed by three bytes, each offset by 32. A release sends button code 3,
// alt adds 8 and ctrl adds 16. Columns and rows are 0-based, so they are raised to 1-based.
std::string MouseReport(bool press, TMouseButton button, bool alt, bool ctrl, int col, int row) {
    int m = (alt ? 8 : 0) + (ctrl ? 16 : 0);
    int b = press ? static_cast<int>(button) : 3;
    std::string s = "\x1b[M";
    s += static_cast<char>(32 + b + m);
    // A column of 223 or more wraps through the & 0xFF to a small byte.
    s += static_cast<char>((33 + col) & 0xFF);
    s += static_cast<char>((33 + row) & 0xFF);
    return s;
}

}  // namespace norva
