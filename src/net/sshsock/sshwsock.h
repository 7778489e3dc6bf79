// Socket layer: the connection's socket class; SSH settings and the send/receive seam the SSH session uses.
#pragma once

#include "net/proxy/sockswsocket.h"

#include <string>

namespace norva {

// The socket every connection owns. With SSH off it is the proxy-capable TCP socket.
// This build carries the SSH settings and passes the stream through unchanged; the
// SSH session layer plugs in behind Send, Receive and the data step:
//  - TriggerDataAvailable (true when the data was taken) is called again while bytes
//    remain; while NegotiationState() is not socksData the proxy layer's step runs;
//  - TCustomSocksWSocket::Receive is the TCP receive that serves first the bytes that
//    came with a proxy's reply (an early server line), SendRawData the TCP send;
//  - LinkClosed runs right after every close, before the session-closed step.
class TSSHWSocket : public TCustomSocksWSocket {
    Q_OBJECT
public:
    explicit TSSHWSocket(QObject* parent = nullptr);

    bool SSHEnabled() const { return sshEnabled_; }
    // Governs the next connection.
    void SetSSH(bool value);
    void SetCredentials(const std::string& user, const std::string& password);
    // Stores the terminal size (and tells a running session).
    void SetTermSize(int cols, int rows);

    std::string UserName;
    std::string Password;   // never logged
    std::string TermType;   // for the pseudo-terminal request
    int VersionPreference = 0;   // 1 prefers SSH-1, anything else SSH-2
    int Cols = 0;
    int Rows = 0;
    int Protocol = -1;            // chosen from the server line: 1, 2 or -1
    bool StoredPasswordUsable = true;

    // Clear text in and out of the owner's stream.
    int Send(const void* data, int len) override;
    int Receive(void* buffer, int size) override;
    // The TCP send below the SSH routing.
    int SendRawData(const void* data, int len) { return RawSend(data, len); }
    // Fires the owner's OnSessionConnected.
    void FireSessionConnected(uint16_t error);

protected:
    void TriggerSessionConnected(uint16_t error) override;

private:
    bool sshEnabled_ = false;
};

}  // namespace norva
