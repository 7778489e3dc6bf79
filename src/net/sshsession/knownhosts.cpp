// SSH host-key trust: known-hosts file reading, matching and whole-file updates.
#include "net/sshsession/knownhosts.h"

#include "platform/files.h"

#include <QByteArray>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <cstring>
#include <filesystem>
#include <sstream>

namespace norva {

namespace {

enum class Marker { None, Revoked, Other };

struct Entry {
    Marker marker = Marker::None;
    std::string hosts, type, blob;
    bool ok = false;
};

std::optional<std::string> Base64(const std::string& text) {
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) return std::nullopt;
    return decoded.decoded.toStdString();
}

// [marker] hosts type key [comment]; blank and comment lines never parse.
Entry ParseLine(const std::string& line) {
    Entry e;
    std::istringstream in(line);
    std::string first, b64;
    if (!(in >> first) || first.starts_with('#')) return e;
    if (first.starts_with('@')) {
        e.marker = first == "@revoked" ? Marker::Revoked : Marker::Other;
        if (!(in >> first)) return e;
    }
    e.hosts = first;
    if (!(in >> e.type >> b64)) return e;
    auto blob = Base64(b64);
    if (!blob) return e;
    e.blob = *blob;
    e.ok = true;
    return e;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto lf = text.find('\n', pos);
        if (lf == std::string::npos) lf = text.size();
        lines.push_back(text.substr(pos, lf - pos));
        pos = lf + 1;
    }
    return lines;
}

// "*" any run, "?" any one character; the name is in lower case, the pattern is
// compared without regard to case.
bool Wildcard(const char* name, const char* pat) {
    for (;;) {
        if (*pat == '\0') return *name == '\0';
        if (*pat == '*') {
            ++pat;
            if (*pat == '\0') return true;
            for (; *name; ++name)
                if (Wildcard(name, pat)) return true;
            return false;
        }
        if (*name == '\0') return false;
        const char p = (*pat >= 'A' && *pat <= 'Z') ? char(*pat + 32) : *pat;
        if (p != '?' && p != *name) return false;
        ++name;
        ++pat;
    }
}

// A hashed name: "|1|" base64 salt "|" base64 HMAC-SHA1 of the name keyed by the salt.
bool HashedMatches(const std::string& pattern, const std::string& name) {
    if (!pattern.starts_with("|1|")) return false;
    const std::size_t bar = pattern.find('|', 3);
    if (bar == std::string::npos) return false;
    const auto salt = Base64(pattern.substr(3, bar - 3));
    const auto hash = Base64(pattern.substr(bar + 1));
    if (!salt || !hash || hash->size() != SHA_DIGEST_LENGTH) return false;
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!HMAC(EVP_sha1(), salt->data(), static_cast<int>(salt->size()),
              reinterpret_cast<const unsigned char*>(name.data()), name.size(), md, &len))
        return false;
    return len == SHA_DIGEST_LENGTH && std::memcmp(md, hash->data(), len) == 0;
}

// Whether a line's host field names the host: a hashed name, or a comma-separated list
// of patterns, any of which may match, none of the "!" ones (which exclude). legacy is
// the name earlier versions wrote ("host:port"), matched as it stands.
bool HostsMatch(const std::string& hosts, const std::string& name, const std::string& legacy) {
    if (hosts.starts_with('|')) return HashedMatches(hosts, name);
    bool yes = false;
    std::size_t pos = 0;
    while (pos <= hosts.size()) {
        std::size_t comma = hosts.find(',', pos);
        if (comma == std::string::npos) comma = hosts.size();
        std::string p = hosts.substr(pos, comma - pos);
        pos = comma + 1;
        const bool negated = p.starts_with('!');
        if (negated) p.erase(0, 1);
        if (p.empty()) continue;
        const bool hit = Wildcard(name.c_str(), p.c_str()) || p == legacy;
        if (hit && negated) return false;
        yes = yes || hit;
    }
    return yes;
}

// The host as a line may hold it: lower case; bytes that would break the line or read
// as a pattern, a list, a marker, a comment or a hashed name written as %XX.
std::string SafeHost(const std::string& host) {
    std::string h;
    for (unsigned char c : host) {
        if (c <= 0x20 || c >= 0x7F || std::strchr("%,*?!#|@[]", c)) {
            static const char hex[] = "0123456789ABCDEF";
            h += '%';
            h += hex[c >> 4];
            h += hex[c & 15];
        } else {
            h += (c >= 'A' && c <= 'Z') ? char(c + 32) : char(c);
        }
    }
    return h;
}

}  // namespace

TKnownHosts::TKnownHosts(std::string path) : path_(std::move(path)) {}

std::string TKnownHosts::DefaultPath() { return ProgramFolder() + "known_hosts"; }

std::string TKnownHosts::EntryName(const std::string& host, int port) {
    const std::string h = SafeHost(host);
    return port == 22 ? h : "[" + h + "]:" + std::to_string(port);
}

std::string TKnownHosts::LegacyName(const std::string& host, int port) {
    std::string h = SafeHost(host);
    if (h.find(':') != std::string::npos) h = "[" + h + "]";
    return h + ":" + std::to_string(port);
}

TKnownHosts::Match TKnownHosts::Check(const std::string& host, int port,
                                      const std::string& type, const std::string& blob) const {
    std::string text;
    if (!ReadWholeFile(path_, text)) return Match::Unknown;
    const std::string name = EntryName(host, port), legacy = LegacyName(host, port);
    // Any line holding this key makes it known, unless one says it is revoked; a key of
    // the type on another line makes it a changed one.
    bool known = false, other = false;
    for (const auto& line : SplitLines(text)) {
        const Entry e = ParseLine(line);
        if (!e.ok || e.marker == Marker::Other || e.type != type) continue;
        if (!HostsMatch(e.hosts, name, legacy)) continue;
        if (e.marker == Marker::Revoked) {
            if (e.blob == blob) return Match::Changed;
            continue;
        }
        if (e.blob == blob) known = true;
        else other = true;
    }
    return known ? Match::Known : other ? Match::Changed : Match::Unknown;
}

bool TKnownHosts::Add(const std::string& host, int port, const std::string& type,
                      const std::string& blob, std::string* error) {
    std::string text;
    std::error_code ec;
    if (!ReadWholeFile(path_, text) && std::filesystem::exists(path_, ec)) {
        // Never replace a file we could not read: its other entries would be lost.
        if (error) *error = "cannot read " + path_;
        return false;
    }
    // The host's own line for this type (in either form this program wrote) is
    // replaced; lines the user wrote (lists, patterns, hashed names) stay as they are.
    const std::string name = EntryName(host, port), legacy = LegacyName(host, port);
    std::string out;
    for (const auto& line : SplitLines(text)) {
        const Entry e = ParseLine(line);
        if (e.ok && e.marker == Marker::None && e.type == type && (e.hosts == name || e.hosts == legacy)) continue;
        out += line;
        out += '\n';
    }
    out += name + " " + type + " " +
           QByteArray::fromStdString(blob).toBase64().toStdString() + "\n";
    return WriteFileAtomic(path_, out, 0600, error);
}

std::string TKnownHosts::Fingerprint(const std::string& blob) {
    unsigned char md[SHA256_DIGEST_LENGTH];
    unsigned int len = 0;
    EVP_Digest(blob.data(), blob.size(), md, &len, EVP_sha256(), nullptr);
    QByteArray b64 = QByteArray(reinterpret_cast<const char*>(md), int(len))
                         .toBase64(QByteArray::OmitTrailingEquals);
    return "SHA256:" + b64.toStdString();
}

}  // namespace norva
