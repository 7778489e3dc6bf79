// SSH host-key trust: the known-hosts file that records each server's key.
#pragma once

#include <string>
#include <vector>

namespace norva {

// One file, one entry a line: "<host>:<port> <key type> <base64 key blob>". The SSH-2
// key types are those the blobs name, as OpenSSH writes them ("ssh-ed25519",
// "ecdsa-sha2-nistp256/384/521", "ssh-rsa" whatever RSA signature was agreed, "ssh-dss"),
// with the blob as the server sends it; "rsa1" is an SSH-1 host key (string e, string n,
// both big-endian magnitudes). Each type of a host is an entry of its own. Lines that do
// not parse are kept as they are when the file is rewritten, and never match.
class TKnownHosts {
public:
    enum class Match { Known, Unknown, Changed };

    explicit TKnownHosts(std::string path);

    // The file in the program's data folder ($NORVA_HOME when set).
    static std::string DefaultPath();

    // Known: the stored key of this host, port and type equals blob. Changed: a
    // different key is stored for them. Unknown: nothing is stored (or the file cannot
    // be read).
    Match Check(const std::string& host, int port, const std::string& type,
                const std::string& blob) const;

    // Records blob as the key of host, port and type, replacing an older one. The file
    // is rewritten whole (mode 0600) or not at all.
    bool Add(const std::string& host, int port, const std::string& type,
             const std::string& blob, std::string* error = nullptr);

    // "SHA256:" and the unpadded base64 of the blob's SHA-256, as OpenSSH shows it.
    static std::string Fingerprint(const std::string& blob);

    // The name an entry is stored under: the host in lower case (bytes that would
    // break the line written as %XX), IPv6 addresses in brackets, then ":" and port.
    static std::string EntryName(const std::string& host, int port);

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}  // namespace norva
