// SSH session layer: the channel base (outbound queue and inbound data callback).
#pragma once

#include <functional>

#include "net/ssh/sshutil.h"

namespace norva {

class TSSHSession;

class TSSHChannel {
public:
    // Inbound channel data for the owner (the socket's decrypted buffer).
    using TDataEvent = std::function<void(const uint8_t* bytes, int len)>;

    explicit TSSHChannel(TSSHSession& session);
    virtual ~TSSHChannel();
    TSSHChannel(const TSSHChannel&) = delete;
    TSSHChannel& operator=(const TSSHChannel&) = delete;

    // Append, then Flush.
    virtual void Write(const void* bytes, int len);
    virtual void Append(const void* bytes, int len);
    // Sends what the protocol allows of OutBuffer; the base sends nothing.
    virtual void Flush() {}

    TSSHSession& Session() { return session_; }
    // Calls OnData when set.
    void FireData(const uint8_t* bytes, int len) {
        if (OnData) OnData(bytes, len);
    }

    // Bytes accepted by Write and not yet sent.
    TSSHBuffer OutBuffer{1000};
    // Initially a handler that does nothing.
    TDataEvent OnData = [](const uint8_t*, int) {};

private:
    TSSHSession& session_;
};

}  // namespace norva
