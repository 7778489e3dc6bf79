// SSH session layer: what a protocol session needs from the connection that carries it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "net/ssh/sshsession.h"

namespace norva {

// Where an SSH connection is: TCP only (connecting, proxy, or stopped), awaiting the
// server's identification line, or the session running.
enum class TSSHSocketState : uint8_t { Tcp = 0, AwaitServerLine = 1, Running = 2 };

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
    // The server's host key (its key type as known_hosts records it, "ssh-ed25519" ...
    // "rsa1", and its blob), after it proved it holds the key. No refuses it: the
    // session stops with ESSHError `reason`. Pending: the user was asked; the key
    // exchange stops there and asks again on Resume(), when the answer is in.
    virtual TSSHAnswer AcceptHostKey(const std::string& type, const std::string& blob,
                                     std::string& reason) = 0;
    // A text the server shows before login (SSH-2 USERAUTH_BANNER).
    virtual void Banner(const std::string& /*text*/) {}
};

// What a step of the login waits on, between its question and the answer.
enum class TSSHQuestion : uint8_t { None, HostKey, UserName, Password };

// A part of the login (key exchange, authentication) that may stop at a question to
// the user: it records what it waits on and goes on from there on Resume().
class TSSHLoginStep {
public:
    virtual ~TSSHLoginStep() = default;
    bool Waiting() const { return waiting_ != TSSHQuestion::None; }
    // The answer is in: goes on from the question that waits (nothing when none does).
    void Resume();

protected:
    // Goes on from that question, asking it again: its answer is there now.
    virtual void Continue(TSSHQuestion question) = 0;
    // The host key's trust: true when trusted; false when the user was asked and the
    // step waits; ESSHError with the reason when refused.
    bool HostKeyTrusted(TSSHSessionHost& host, const std::string& type, const std::string& blob);

    TSSHQuestion waiting_ = TSSHQuestion::None;
};

// What the session's packet came to, with its key exchange and authentication.
TSSHPacketResult LoginResult(const TSSHLoginStep& kex, const TSSHLoginStep& auth);
// Resumes whichever of the two waits.
TSSHPacketResult ResumeLogin(TSSHLoginStep& kex, TSSHLoginStep& auth);

// Overwrites a string holding a secret, then empties it.
void WipeString(std::string& s);

}  // namespace norva
