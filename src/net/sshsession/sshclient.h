// SSH client driver: identification exchange, protocol choice, session lifetime, credentials
// and host-key trust over any byte transport (the SSH socket uses it; tests drive it directly).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "net/ssh/sshsession.h"
#include "net/sshsession/sshhost.h"
#include "net/sshsession/sshversion.h"

namespace norva {

class TKnownHosts;

// One object per connection object; Start() begins each new TCP connection.
//
// Questions to the user (credentials, host key) are asynchronous when AskCredentials /
// AskHostKey are set: the step puts the question and the session's packet loop stops
// there, holding what came behind; no packet is handled until the matching Answer...()
// call, with which the step goes on from its question, and then the held packets.
// Several connections can so have their questions open at once, answered in any order.
// A Stop() meanwhile withdraws the question (OnWithdrawQuestion); a late answer is
// ignored. Without them, PromptCredentials / ConfirmHostKey answer at once (a dialog
// that runs a nested event loop): bytes fed meanwhile are queued and handled after the
// current step returns; a Close() meanwhile stops the session, and its object is freed
// only once no step of it is on the stack.
class TSSHClient final : public TSSHSessionHost {
public:
    TSSHClient();
    ~TSSHClient() override;

    // --- set by the owner ---
    // TCP send below the SSH routing; negative on failure.
    std::function<int(const void* data, int len)> SendRaw;
    // Decrypted channel data arrived (read it with Receive).
    std::function<void()> OnDataAvailable;
    // The SSH-1 shell started (the second connected event).
    std::function<void(int error)> OnSessionConnected;
    // Shows the login dialog for Host, filled with user and password; true when the
    // user confirmed (user and password then hold what was typed).
    std::function<bool(const std::string& host, std::string& user, std::string& password,
                       bool focusPassword)> PromptCredentials;
    // Asks whether to trust an unknown host key (fingerprint shown); true accepts it.
    std::function<bool(const std::string& host, int port, const std::string& type,
                       const std::string& fingerprint)> ConfirmHostKey;
    // The asynchronous forms of the two questions (see above); set, they are used
    // instead of PromptCredentials / ConfirmHostKey.
    std::function<void(const std::string& host, const std::string& user,
                       const std::string& password, bool focusPassword)> AskCredentials;
    std::function<void(const std::string& host, int port, const std::string& type,
                       const std::string& fingerprint)> AskHostKey;
    // The open question no longer counts (the session stopped): take it down.
    std::function<void()> OnWithdrawQuestion;
    // A fatal SSH error for the user (one message box), before the link is closed.
    std::function<void(const std::string& message)> OnError;
    // The server's banner before the login, as it sent it (UTF-8 text).
    std::function<void(const std::string& text)> OnBanner;
    // Something the user should know that does not end the connection (a host key that
    // could not be saved).
    std::function<void(const std::string& text)> OnNotice;
    // The link must be closed now (session over, error, not an SSH server).
    std::function<void()> OnCloseRequest;

    // --- set by the owner before Start ---
    // The server as the user named it (shown in the questions, the trust store's key).
    void SetServer(const std::string& host, int port);
    const std::string& Host() const { return host_; }
    int Port() const { return port_; }
    // 1 prefers SSH-1 for a server that offers both, anything else SSH-2.
    void SetVersionPreference(TSSHProtocol value) { versionPreference_ = value; }
    // The stored credentials; the login dialog's answers replace them.
    void SetCredentials(const std::string& user, const std::string& password);
    const std::string& UserName() const { return userName_; }
    void SetTermType(const std::string& value) { termType_ = value; }
    // The trust store; none means no host key is accepted.
    void SetKnownHosts(TKnownHosts* store) { knownHosts_ = store; }

    // --- driven by the socket ---
    // A new TCP connection is up (the proxy done): awaits the server line.
    void Start();
    // Inbound bytes from the link.
    void Feed(const void* data, int len);
    // The link closed: the session ends (freed now, or after the step that runs).
    void Stop();
    // Clear text to the interactive channel: len when queued, -1 when no channel yet.
    int Send(const void* data, int len);
    // Decrypted data for the owner.
    int Receive(void* buffer, int size);
    int Pending() const { return int(decrypted_.size() - readPos_); }
    // Bytes taken by Send that wait in the channel for the host's window.
    int64_t ChannelBacklog() const;
    // Stores the terminal size and tells a running session.
    void SetTermSize(int cols, int rows);
    // The answers to the asynchronous questions; ignored when none of that kind is open.
    void AnswerCredentials(bool ok, const std::string& user, const std::string& password);
    void AnswerHostKey(bool trust);
    // A question is open (asked, not yet answered).
    bool Asking() const { return asked_ != Question::None; }

    bool Running() const { return phase_ != TSSHSocketState::Tcp; }
    TSSHSocketState Phase() const { return phase_; }
    TSSHProtocol Protocol() const { return protocol_; }
    TSSHSession* Session() { return session_.get(); }
    // The stored password is offered once per connection: true until it was.
    bool StoredPasswordUsable() const { return storedPasswordUsable_; }

    // TSSHSessionHost
    std::string TermType() const override { return termType_; }
    int Cols() const override { return cols_; }
    int Rows() const override { return rows_; }
    void ChannelData(const uint8_t* bytes, int len) override;
    void FireSessionConnected(int error) override;
    TSSHAnswer AcceptHostKey(const std::string& type, const std::string& blob,
                             std::string& reason) override;
    void Banner(const std::string& text) override;

private:
    enum class Question : uint8_t { None, Credentials, HostKey };
    void Process();
    void RunPackets(TSSHSession* s);
    // After the packets ran: a session that ended asks for the close.
    void AfterPackets(TSSHSession* s);
    // The answer is in: the session goes on from its question, then with what it held.
    void Resume();
    void Withdraw();
    void Answered();
    void ProcessBytes(std::string bytes);
    void Fail(const std::string& message);
    void RequestClose();
    // Ends a step begun with ++depth_: the outermost one frees a session stopped
    // meanwhile, hands out decrypted data when asked, then passes on a pending close.
    void LeaveStep(bool deliver);
    void FireCloseRequest();
    void DeliverData();
    TSSHAnswer GetUserName(std::string& value);
    TSSHAnswer GetPassword(std::string& value);
    TSSHAnswer Prompt(bool focusPassword);

    std::string host_;
    int port_ = 22;
    TSSHProtocol versionPreference_ = TSSHProtocol::SSH2;
    std::string userName_;
    std::string password_;
    std::string termType_;
    int cols_ = 0;
    int rows_ = 0;
    TKnownHosts* knownHosts_ = nullptr;
    bool storedPasswordUsable_ = true;

    TSSHSocketState phase_ = TSSHSocketState::Tcp;
    TSSHProtocol protocol_ = TSSHProtocol::None;
    int depth_ = 0;
    bool stopped_ = false;
    bool closeRequested_ = false;
    bool delivering_ = false;
    TSSHVersionReader reader_;
    std::unique_ptr<TSSHSession> session_;
    std::unique_ptr<TSSHSession> retired_;
    std::string queued_;
    // The open question, and the answer waiting for the step that asked to take it
    // (credentials in userName_/password_) once the session resumes.
    Question asked_ = Question::None;
    Question answered_ = Question::None;
    bool answerOk_ = false;
    bool resume_ = false;
    std::string decrypted_;
    size_t readPos_ = 0;
};

}  // namespace norva
