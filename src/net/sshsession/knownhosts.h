// SSH host-key trust: the known-hosts file that records each server's key.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace norva {

// One file in OpenSSH's known_hosts form: "<hosts> <key type> <base64 key blob>
// [comment]", where hosts is the host on port 22 and "[host]:port" on another, or a
// comma-separated list of such names and patterns ("*", "?", "!" to exclude), or a hashed
// name ("|1|salt|HMAC-SHA1"); "#" starts a comment line, "@revoked" marks a key never to
// trust, and other markers ("@cert-authority") are not used. Lines of the form earlier
// versions wrote ("host:port") are read too. The SSH-2 key types are those the blobs name,
// as OpenSSH writes them ("ssh-ed25519", "ecdsa-sha2-nistp256/384/521", "ssh-rsa" whatever
// RSA signature was agreed, "ssh-dss"), with the blob as the server sends it; "rsa1" is an
// SSH-1 host key (string e, string n, both big-endian magnitudes). Each type of a host is
// an entry of its own. Lines that do not parse are kept as they are when the file is
// rewritten, and never match.
class TKnownHosts {
public:
    enum class Match { Known, Unknown, Changed };

    explicit TKnownHosts(std::string path);

    // The file in the program's data folder ($NORVA_HOME when set).
    static std::string DefaultPath();

    // Known: a line naming this host and port holds blob as its key of this type.
    // Changed: lines name them with other keys of the type only, or mark blob revoked.
    // Unknown: nothing is stored (or the file cannot be read).
    Match Check(const std::string& host, int port, const std::string& type,
                const std::string& blob) const;

    // Records blob as the key of host, port and type on a line of its own, replacing
    // the one this program wrote before. The file is rewritten whole (mode 0600) or not
    // at all.
    bool Add(const std::string& host, int port, const std::string& type,
             const std::string& blob, std::string* error = nullptr);

    // "SHA256:" and the unpadded base64 of the blob's SHA-256, as OpenSSH shows it.
    static std::string Fingerprint(const std::string& blob);

    // The name an entry is stored under: the host in lower case (bytes that would
    // break the line or read as a pattern written as %XX), on a port other than 22 as
    // "[host]:port".
    static std::string EntryName(const std::string& host, int port);
    // The name earlier versions wrote: "host:port", an IPv6 address in brackets.
    static std::string LegacyName(const std::string& host, int port);

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}  // namespace norva
