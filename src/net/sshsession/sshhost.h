// SSH session layer: what a protocol session needs from the connection that carries it.
#pragma once

#include <cstdint>
#include <string>

namespace norva {

// The carrier of a session (the SSH socket, or a test driver). The session calls it
// from inside packet processing.
class TSSHSessionHost {
public:
    virtual ~TSSHSessionHost() = default;

    // Terminal type and size for the pseudo-terminal request.
    virtual std::string TermType() const = 0;
    virtual int Cols() const = 0;
    virtual int Rows() const = 0;
    // Decrypted terminal data of the interactive channel (stdout and stderr).
    virtual void ChannelData(const uint8_t* bytes, int len) = 0;
    // The shell has started (SSH-1 tells its owner a second time).
    virtual void FireSessionConnected(int error) = 0;
    // The server's host key (type "ssh-dss" or "rsa1", and its blob), after it proved
    // it holds the key. False refuses it: the session stops with ESSHError `reason`.
    virtual bool AcceptHostKey(const std::string& type, const std::string& blob,
                               std::string& reason) = 0;
    // A text the server shows before login (SSH-2 USERAUTH_BANNER).
    virtual void Banner(const std::string& /*text*/) {}
};

// Overwrites a string holding a secret, then empties it.
void WipeString(std::string& s);

}  // namespace norva
