// Socket layer: the connection's socket class; plain TCP or an SSH-2/SSH-1.5 session over the (proxied) link.
#pragma once

#include "net/proxy/sockswsocket.h"
#include "net/sshsession/sshhost.h"
#include "net/sshsession/sshversion.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace norva {

class TSSHClient;
class TKnownHosts;

// The socket every connection owns. With SSH off it is the proxy-capable TCP socket.
// With SSH on, once the TCP link (and any proxy) is up, it reads the server line,
// chooses the protocol, runs the session, and to its owner looks like a plain socket:
// Receive gives the decrypted terminal data, Send writes into the interactive channel
// (-1 until that channel exists). Any failure of the SSH layer is shown once
// (OnSSHError) and closes the link.
class TSSHWSocket : public TCustomSocksWSocket {
    Q_OBJECT
public:
    explicit TSSHWSocket(QObject* parent = nullptr);
    ~TSSHWSocket() override;

    bool SSHEnabled() const { return sshEnabled_; }
    // Governs the next connection.
    void SetSSH(bool value);
    void SetCredentials(const std::string& user, const std::string& password);
    // Stores the terminal size and tells a running session (it sends the change once
    // its channel is confirmed; the pty request carries the size otherwise).
    void SetTermSize(int cols, int rows);

    std::string UserName;
    std::string Password;   // never logged; wiped when the socket goes
    std::string TermType;   // for the pseudo-terminal request
    TSSHProtocol VersionPreference = TSSHProtocol::SSH2;   // with "1.99" servers
    int Cols = 0;
    int Rows = 0;
    TSSHProtocol Protocol = TSSHProtocol::None;            // chosen from the server line
    bool StoredPasswordUsable = true;
    // The known-hosts file; empty means the one in the program's data folder.
    std::string KnownHostsPath;

    // The user-facing seams. Unset, the login dialog and the host-key question open
    // modal to the window without holding up the connection's step: the step waits for
    // the answer while every other tab goes on, and a connection that closes takes its
    // open question down. Set, they answer at once.
    // Credentials: (host, user, password, focusPassword) -> true on OK.
    std::function<bool(const std::string&, std::string&, std::string&, bool)> OnCredentials;
    // An unknown host key: (host, port, key type, fingerprint) -> true trusts it.
    std::function<bool(const std::string&, int, const std::string&, const std::string&)>
        OnHostKeyQuestion;
    // A fatal SSH error; the default shows a message box that does not block.
    std::function<void(const std::string& message)> OnSSHError;
    // The question this connection has open (the login dialog or the host-key box).
    QWidget* OpenQuestion() const;
    // The server's banner before the login (UTF-8 text as the server sent it, to be
    // shown in the terminal); unset, it is dropped.
    std::function<void(const std::string& text)> OnSSHBanner;
    // A notice that does not end the connection (the host key could not be saved); the
    // default shows a message box that does not block.
    std::function<void(const std::string& text)> OnSSHNotice;

    int Send(const void* data, int len) override;
    int Receive(void* buffer, int size) override;
    int64_t BytesHeldAbove() const override;
    // Fires the owner's OnSessionConnected.
    void FireSessionConnected(uint16_t error);
    TSSHSocketState Phase() const;

protected:
    void SetDefaults() override;
    bool TriggerDataAvailable(uint16_t error) override;
    void TriggerSessionConnected(uint16_t error) override;
    void TriggerSessionClosed(uint16_t error) override;
    void LinkClosed() override;
    // While a question waits for the user nothing is read: the host is held back by TCP
    // and what is held meanwhile stays bounded, however much it sends.
    bool ReadHeld() const override;

private:
    void StartSession();
    bool SSHActive() const;
    void AskCredentials(const std::string& host, const std::string& user, const std::string& password,
                        bool focusPassword);
    void AskHostKey(const std::string& host, int port, const std::string& type, const std::string& fp);
    void TakeQuestionDown();

    bool sshEnabled_ = false;
    bool started_ = false;
    std::unique_ptr<TSSHClient> client_;
    std::unique_ptr<TKnownHosts> known_;
    QPointer<QWidget> question_;
};

}  // namespace norva
