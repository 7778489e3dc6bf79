// SSH host-key trust: known-hosts file reading, matching and whole-file updates.
#include "net/sshsession/knownhosts.h"

#include "platform/files.h"

#include <QByteArray>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <filesystem>
#include <sstream>

namespace norva {

namespace {

struct Entry {
    std::string name, type, blob;
    bool ok = false;
};

Entry ParseLine(const std::string& line) {
    Entry e;
    std::istringstream in(line);
    std::string b64, extra;
    if (!(in >> e.name >> e.type >> b64) || (in >> extra)) return e;
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(b64),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) return e;
    e.blob = decoded.decoded.toStdString();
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

}  // namespace

TKnownHosts::TKnownHosts(std::string path) : path_(std::move(path)) {}

std::string TKnownHosts::DefaultPath() { return ProgramFolder() + "known_hosts"; }

std::string TKnownHosts::EntryName(const std::string& host, int port) {
    std::string h;
    for (unsigned char c : host) {
        if (c <= 0x20 || c == '%' || c >= 0x7F) {
            static const char hex[] = "0123456789ABCDEF";
            h += '%';
            h += hex[c >> 4];
            h += hex[c & 15];
        } else {
            h += (c >= 'A' && c <= 'Z') ? char(c + 32) : char(c);
        }
    }
    if (h.find(':') != std::string::npos && !h.starts_with('[')) h = "[" + h + "]";
    return h + ":" + std::to_string(port);
}

TKnownHosts::Match TKnownHosts::Check(const std::string& host, int port,
                                      const std::string& type, const std::string& blob) const {
    std::string text;
    if (!ReadWholeFile(path_, text)) return Match::Unknown;
    const std::string name = EntryName(host, port);
    for (const auto& line : SplitLines(text)) {
        const Entry e = ParseLine(line);
        if (e.ok && e.name == name && e.type == type)
            return e.blob == blob ? Match::Known : Match::Changed;
    }
    return Match::Unknown;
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
    const std::string name = EntryName(host, port);
    std::string out;
    for (const auto& line : SplitLines(text)) {
        const Entry e = ParseLine(line);
        if (e.ok && e.name == name && e.type == type) continue;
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
