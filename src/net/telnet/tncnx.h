// Connection layer: one terminal tab's link (telnet client or SSH stream), its data delivery and ZModem hand-off.
#pragma once

#include <QElapsedTimer>

#include "net/sshsock/sshwsock.h"
#include "net/telnet/telnetparser.h"
#include "net/telnet/zmodemfilter.h"
#include "net/zmodem/zmodemengine.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QTimer;

namespace norva {

struct TWindowSize {
    int32_t Cols = 80;
    int32_t Rows = 24;
    bool operator==(const TWindowSize&) const = default;
};

// The connection of one terminal tab. It owns its socket (plain TCP, optionally through
// a proxy, or SSH) and, from the first ZModem start on, the transfer engine.
//
// Inbound: each socket notification reads up to 2048 bytes; with ZModemEnabled the raw
// chunk first passes the ZModem filter; then telnet commands are parsed out (not under
// SSH) and the data is delivered as one OnDataAvailable call per chunk: a NUL-terminated
// copy valid only during the call. Handlers run synchronously inside the read and may
// close or reconnect the connection.
class TTnCnx : public QObject {
    Q_OBJECT
public:
    using TTnSessionConnected = std::function<void(TTnCnx* sender, uint16_t error)>;
    using TTnSessionClosed = std::function<void(TTnCnx* sender, uint16_t error)>;
    using TTnDataAvailable = std::function<void(TTnCnx* sender, char* buffer, int len)>;
    using TNotifyEvent = std::function<void(TTnCnx* sender)>;

    explicit TTnCnx(QObject* parent = nullptr);
    ~TTnCnx() override;

    // Where Connect goes: a host name or dotted address, and a port number or service name.
    void SetAddress(const std::string& host, const std::string& port);
    const std::string& Host() const { return host_; }
    const std::string& Port() const { return port_; }
    // The folder that receives ZModem downloads (copied into the engine at each start).
    const std::string& DownloadPath() const { return downloadPath_; }
    void SetDownloadPath(const std::string& folder) { downloadPath_ = folder; }
    // Inbound chunks pass the ZModem filter.
    bool ZModemEnabled() const { return zmodemEnabled_; }
    void SetZModemEnabled(bool on) { zmodemEnabled_ = on; }

    const std::string& Location() const { return parser_.Settings.Location; }
    const std::string& TermType() const { return parser_.Settings.TermType; }
    // Also the SSH socket's terminal type.
    void SetTermType(const std::string& value);
    bool LocalEcho() const { return parser_.Settings.LocalEcho; }
    bool DoNaws() const { return parser_.Settings.DoNaws; }
    void SetDoNaws(bool v) { parser_.Settings.DoNaws = v; }
    TWindowSize WindowSize() const { return {parser_.Settings.Cols, parser_.Settings.Rows}; }

    bool GetIsSSH() const;
    void SetIsSSH(bool value);
    void SetSSHCredentials(const std::string& user, const std::string& password);

    // Closes an open link first, then connects to Host:Port. The outcome arrives as
    // OnSessionConnected. Resets the telnet parser and the ZModem filter.
    void Connect();
    void Close();
    bool IsConnected() const;
    TSocketState GetSocketState() const;

    // Sends user data: on telnet links a 0xFF byte goes out doubled (IAC IAC) so that it
    // arrives as data; under SSH the bytes go as they are. Returns len, or the socket's
    // failure result (-1 when not connected or without a socket).
    int Send(const void* data, int len);
    int SendStr(std::string_view s) { return Send(s.data(), static_cast<int>(s.size())); }

    // Stores the size; under SSH tells the SSH socket; on a connected telnet link with
    // DoNaws sends WILL NAWS and the size. Callers keep cols in 10..132, rows in 5..50.
    void SetWindowSize(TWindowSize size);
    void SetWindowSize(int cols, int rows) { SetWindowSize(TWindowSize{cols, rows}); }

    // The host's side sends binary (it said WILL BINARY): CR NUL is then not an escape.
    bool ServerBinary() const { return parser_.ServerBinary(); }

    TSSHWSocket* Socket() const { return socket_; }
    TZModemEngine* Engine() const { return filter_.Engine(); }
    TZModemFilterState FilterState() const { return filter_.State(); }

    using TEngineFactory = std::function<std::unique_ptr<TZModemEngine>(TTnCnx&)>;
    // Makes the ZModem engine at the first transfer; tests put a fake one here.
    void SetEngineFactory(TEngineFactory factory) { engineFactory_ = std::move(factory); }
    // After a failed or cancelled download the link is read as text again once the
    // sender has stopped: its cancel bytes, or this long without a byte from it.
    void SetCancelWait(int ms) { cancelWaitMs_ = ms; }

    TTnSessionConnected OnSessionConnected;
    TTnSessionClosed OnSessionClosed;
    TTnDataAvailable OnDataAvailable;
    TNotifyEvent OnRZBegin, OnRZEnd, OnSZBegin, OnSZEnd;

    static constexpr int ChunkSize = 2048;

private:
    void SocketSessionConnected(uint16_t error);
    void SocketSessionClosed(uint16_t error);
    void SocketDataAvailable();
    void EndTransferWithLink();
    void Deliver(char* block, int n);
    int SendRaw(std::string_view bytes);
    void Fire(const TNotifyEvent& e) {
        if (e) e(this);
    }

    std::string port_ = "23";
    std::string host_;
    std::string downloadPath_;
    bool zmodemEnabled_ = false;
    TEngineFactory engineFactory_ = CreateZModemEngine;
    int cancelWaitMs_ = 3000;
    // The longest that wait lasts while the host keeps sending.
    static constexpr int kCancelWaitLimitMs = 30000;
    TSSHWSocket* socket_ = nullptr;
    TTelnetParser parser_;
    TZModemFilter filter_;
    QTimer* cancelWait_ = nullptr;
    QElapsedTimer cancelWaitClock_;   // since the wait began
};

}  // namespace norva
