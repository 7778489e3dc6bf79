// SSH client driver: phases, session lifetime, re-entrancy guard, credentials and trust.
#include "net/sshsession/sshclient.h"

#include "net/ssh/sshmsg.h"
#include "net/ssh/sshpacket.h"
#include "net/sshsession/knownhosts.h"
#include "net/sshsession/ssh1session.h"
#include "net/sshsession/ssh2session.h"

#include <cstring>

namespace norva {

TSSHClient::TSSHClient() = default;

// The session is freed before retired_, and the stored password is wiped last.
TSSHClient::~TSSHClient() {
    session_.reset();
    retired_.reset();
    WipeString(password_);
}

void TSSHClient::SetServer(const std::string& host, int port) {
    host_ = host;
    port_ = port;
}

void TSSHClient::SetCredentials(const std::string& user, const std::string& password) {
    userName_ = user;
    // The old password is wiped before it is replaced.
    WipeString(password_);
    password_ = password;
}

// Stop ends any earlier session first. The reset then makes the next bytes be read as the server's
// version line. storedPasswordUsable_ lets GetPassword offer the stored password once again.
void TSSHClient::Start() {
    Stop();
    phase_ = TSSHSocketState::AwaitServerLine;
    protocol_ = TSSHProtocol::None;
    stopped_ = false;
    closeRequested_ = false;
    storedPasswordUsable_ = true;
    reader_.Reset();
    queued_.clear();
    decrypted_.clear();
    readPos_ = 0;
}

// Withdraw tells the owner that a pending question no longer counts. While a step of the session
// is on the stack (depth_ > 0), the session is not freed at once but moved to retired_, which
// LeaveStep frees when the outermost step returns.
void TSSHClient::Stop() {
    Withdraw();
    phase_ = TSSHSocketState::Tcp;
    stopped_ = true;
    queued_.clear();
    if (session_) {
        session_->Closing = true;
        if (depth_ > 0) {
            // A step of this session is still on the stack: free it when that returns.
            if (retired_) retired_.reset();
            retired_ = std::move(session_);
        } else {
            session_.reset();
        }
    }
}

void TSSHClient::Feed(const void* data, int len) {
    if (phase_ == TSSHSocketState::Tcp || stopped_ || len <= 0) return;
    queued_.append(static_cast<const char*>(data), size_t(len));
    // During a step, bytes are only queued. Process's loop picks them up, so ProcessBytes never
    // runs inside itself.
    if (depth_ > 0) return;  // the running step picks them up when it returns
    Process();
}

void TSSHClient::Process() {
    ++depth_;
    // The loop runs while bytes or a resume wait, and stops on Stop, on a close request or on an
    // open question. The queue is swapped out whole, so bytes that arrive meanwhile collect in a
    // fresh queue. An exception becomes Fail, which requests close and so ends the loop.
    while (!stopped_ && !closeRequested_ && asked_ == Question::None && (resume_ || !queued_.empty())) {
        try {
            if (resume_) {
                resume_ = false;
                Resume();
            } else {
                std::string bytes;
                bytes.swap(queued_);
                ProcessBytes(std::move(bytes));
            }
        } catch (const std::exception& e) {
            Fail(e.what());
        } catch (...) {
            Fail("SSH \xB3s\xBDu\xB5o\xA5\xCD\xA5\xBC\xB9w\xB4\xC1\xAA\xBA\xBF\xF9\xBB~");  // SSH 連線發生未預期的錯誤
        }
    }
    LeaveStep(true);
}

// Only the outermost step frees a retired session, delivers data and fires the close request. The
// owner's handlers therefore run with no session code on the stack.
void TSSHClient::LeaveStep(bool deliver) {
    if (--depth_ > 0) return;
    retired_.reset();
    if (deliver) DeliverData();
    FireCloseRequest();
}

void TSSHClient::FireCloseRequest() {
    // The close request fires at most once per request, and never after Stop.
    if (!closeRequested_ || stopped_) return;
    closeRequested_ = false;
    if (OnCloseRequest) OnCloseRequest();
}

void TSSHClient::ProcessBytes(std::string bytes) {
    if (phase_ == TSSHSocketState::AwaitServerLine) {
        switch (reader_.Feed(bytes)) {
        case TSSHVersionReader::Result::NeedMore:
            return;
        case TSSHVersionReader::Result::NotSSH:
            RequestClose();
            return;
        case TSSHVersionReader::Result::Done:
            break;
        }
        // Once the whole server line is read, a session of the chosen protocol is created, its
        // callbacks are wired and the client line is sent. The SSH-2 line ends in CR LF and the
        // SSH-1 line in LF. Bytes after the server's line then go on as packet data.
        protocol_ = ParseServerVersion(reader_.Line(), versionPreference_);
        if (protocol_ == TSSHProtocol::None) {
            RequestClose();
            return;
        }
        std::string clientLine;
        if (protocol_ == TSSHProtocol::SSH2) {
            auto s = std::make_unique<TSSH2Session>(*this);
            s->Kex.SetServerVersion(reader_.Line());
            s->Kex.SetClientVersion(std::string(kSSH2ClientLine));
            clientLine = std::string(kSSH2ClientLine) + "\r\n";
            session_ = std::move(s);
        } else {
            session_ = std::make_unique<TSSH1Session>(*this);
            clientLine = std::string(kSSH1ClientLine) + "\n";
        }
        session_->OnUserName = [this](TSSHSession&, std::string& v) { return GetUserName(v); };
        session_->OnPassword = [this](TSSHSession&, std::string& v) { return GetPassword(v); };
        session_->RawSender = [this](const void* d, int n) { return SendRaw ? SendRaw(d, n) : -1; };
        phase_ = TSSHSocketState::Running;
        if (session_->SendRaw(clientLine.data(), int(clientLine.size())) < 0) {
            RequestClose();
            return;
        }
        bytes = reader_.TakeRest();
        if (bytes.empty()) return;
    }
    if (phase_ != TSSHSocketState::Running || !session_) return;
    session_->InBuffer.Append(bytes);
    RunPackets(session_.get());
}

void TSSHClient::RunPackets(TSSHSession* s) {
    s->PacketReceiver()->ConsumeInput(s->InBuffer);
    AfterPackets(s);
}

void TSSHClient::AfterPackets(TSSHSession* s) {
    // s is compared with session_ because a callback during the packets may have stopped or
    // replaced the session. The server's text is shown only for a reason other than 0 or
    // BY_APPLICATION, and only when the text is not empty.
    if (stopped_ || s != session_.get()) return;
    if (s->Closing) {
        if (auto* s2 = dynamic_cast<TSSH2Session*>(s);
            s2 && s2->PeerReason != 0 && s2->PeerReason != int(SSH2_DISCONNECT_BY_APPLICATION) &&
            !s2->PeerText.empty() && OnError) {
            OnError(std::string("\xA6\xF8\xAA" "A\xBE\xB9\xC3\xF6\xB3\xAC\xA4" "F\xB3s\xBDu\xA1G") + s2->PeerText);  // 伺服器關閉了連線：
        }
        RequestClose();
    }
}

void TSSHClient::Resume() {
    TSSHSession* s = session_.get();
    if (phase_ != TSSHSocketState::Running || !s || s->Closing) return;
    // When the step asks again, no further packets are read. Otherwise the input buffered behind
    // the asking packet runs now.
    if (s->Resume() == TSSHPacketResult::AwaitingAnswer) {
        AfterPackets(s);
        return;
    }
    RunPackets(s);   // what came behind the packet that asked
}

void TSSHClient::Withdraw() {
    // The stored answer and the resume flag are always cleared; OnWithdrawQuestion is called only
    // when a question was actually out.
    answered_ = Question::None;
    resume_ = false;
    if (asked_ == Question::None) return;
    asked_ = Question::None;
    if (OnWithdrawQuestion) OnWithdrawQuestion();
}

void TSSHClient::Answered() {
    resume_ = true;
    // Outside a step Process runs at once. Inside one, the running loop sees resume_ and calls
    // Resume.
    if (depth_ == 0) Process();
}

void TSSHClient::AnswerCredentials(bool ok, const std::string& user, const std::string& password) {
    // An answer counts only while that exact question is out. On cancel the stored user and
    // password stay unchanged. The answer waits in answered_ until Prompt or AcceptHostKey reads
    // it on the session's Resume.
    if (asked_ != Question::Credentials || stopped_) return;
    asked_ = Question::None;
    if (ok) {
        userName_ = user;
        password_ = password;
    }
    answerOk_ = ok;
    answered_ = Question::Credentials;
    Answered();
}

void TSSHClient::AnswerHostKey(bool trust) {
    if (asked_ != Question::HostKey || stopped_) return;
    asked_ = Question::None;
    answerOk_ = trust;
    answered_ = Question::HostKey;
    Answered();
}

void TSSHClient::Fail(const std::string& message) {
    if (stopped_) return;  // the link is gone already; nothing to tell
    if (session_) session_->Closing = true;
    if (OnError) OnError(message);
    RequestClose();
}

// Closing stops the session from sending more. Inside a step, the owner's OnCloseRequest waits for
// LeaveStep.
void TSSHClient::RequestClose() {
    if (session_) session_->Closing = true;
    closeRequested_ = true;
    if (depth_ == 0) FireCloseRequest();
}

void TSSHClient::DeliverData() {
    // delivering_ stops a handler that calls back in from starting a second loop. With 100 bytes
    // pending, a handler that reads 40 leaves 60 and the loop goes on; one that reads nothing ends
    // it.
    if (delivering_) return;
    delivering_ = true;
    while (Pending() > 0 && OnDataAvailable) {
        const int before = Pending();
        OnDataAvailable();
        if (Pending() >= before) break;  // a handler that reads nothing would spin
    }
    delivering_ = false;
}

int TSSHClient::Send(const void* data, int len) {
    if (phase_ != TSSHSocketState::Running || !session_ || !session_->MainChannel || session_->Closing) return -1;
    if (len <= 0) return 0;
    // depth_ is raised so that a Stop or Fail inside Write retires the session instead of freeing
    // it. LeaveStep(false) hands out no data from inside Send.
    ++depth_;
    int result = len;
    try {
        session_->MainChannel->Write(data, len);
    } catch (const std::exception& e) {
        Fail(e.what());
        result = -1;
    }
    LeaveStep(false);
    return result;
}

int64_t TSSHClient::ChannelBacklog() const {
    if (phase_ != TSSHSocketState::Running || !session_ || !session_->MainChannel) return 0;
    return session_->MainChannel->OutBuffer.Length();
}

// Up to size bytes are copied from readPos_. The buffer is emptied once all of it is read. It is
// compacted when more than 64 KiB and more than half of it has been read. For example, with 200000
// bytes and readPos_ 120000, both tests hold and the read part is erased.
int TSSHClient::Receive(void* buffer, int size) {
    const int n = std::min(size, Pending());
    if (n <= 0) return 0;
    std::memcpy(buffer, decrypted_.data() + readPos_, size_t(n));
    readPos_ += size_t(n);
    if (readPos_ == decrypted_.size()) {
        decrypted_.clear();
        readPos_ = 0;
    } else if (readPos_ > 65536 && readPos_ * 2 > decrypted_.size()) {
        decrypted_.erase(0, readPos_);
        readPos_ = 0;
    }
    return n;
}

void TSSHClient::SetTermSize(int cols, int rows) {
    cols_ = cols;
    rows_ = rows;
    // The size is stored even without a running session. It is sent only to a running session that
    // is not closing.
    if (!session_ || phase_ != TSSHSocketState::Running || session_->Closing) return;
    ++depth_;
    try {
        session_->ChangeWindowSize(cols, rows);
    } catch (const std::exception& e) {
        Fail(e.what());
    }
    LeaveStep(false);
}

void TSSHClient::ChannelData(const uint8_t* bytes, int len) {
    if (len <= 0) return;
    // An owner that does not read must not make the buffer grow without end.
    if (Pending() + int64_t(len) > TSSHBuffer::kMaxContent) throw ESSHError("Buffer too large");
    decrypted_.append(reinterpret_cast<const char*>(bytes), size_t(len));
}

void TSSHClient::FireSessionConnected(int error) {
    if (OnSessionConnected) OnSessionConnected(error);
}

TSSHAnswer TSSHClient::AcceptHostKey(const std::string& type, const std::string& blob,
                                     std::string& reason) {
    const std::string fp = TKnownHosts::Fingerprint(blob);
    // Without a known-hosts store no key can be checked, so the host key is refused.
    if (!knownHosts_) {
        // 沒有已知主機檔案，無法檢查 <host> 的主機金鑰
        reason = std::string("\xA8S\xA6\xB3\xA4w\xAA\xBE\xA5" "D\xBE\xF7\xC0\xC9\xAE\xD7\xA1" "A\xB5L\xAAk\xC0\xCB\xAC" "d ") + host_ + " \xAA\xBA\xA5" "D\xBE\xF7\xAA\xF7\xC6_";
        return TSSHAnswer::No;
    }
    // A known key is accepted. A changed key is refused, and the reason shows the new type and
    // fingerprint. Only an unknown key goes on to a question.
    switch (knownHosts_->Check(host_, port_, type, blob)) {
    case TKnownHosts::Match::Known:
        return TSSHAnswer::Yes;
    case TKnownHosts::Match::Changed:
        // 警告：<host> 的主機金鑰已變更（現在是 <type> <fingerprint>）。可能有人攔截這個連線，
        // 或伺服器換了金鑰。連線已拒絕；如果這是預期的變更，請從 <file> 刪除舊的記錄。
        reason = std::string("\xC4\xB5\xA7i\xA1G") + host_ + " \xAA\xBA\xA5" "D\xBE\xF7\xAA\xF7\xC6_\xA4w\xC5\xDC\xA7\xF3\xA1]\xB2{\xA6" "b\xACO " + type + " " + fp +
                 "\xA1^\xA1" "C\xA5i\xAF\xE0\xA6\xB3\xA4H\xC4" "d\xBAI\xB3o\xAD\xD3\xB3s\xBDu\xA1" "A\xA9\xCE\xA6\xF8\xAA" "A\xBE\xB9\xB4\xAB\xA4" "F\xAA\xF7\xC6_\xA1" "C\xB3s\xBDu\xA4w\xA9\xDA\xB5\xB4\xA1" "F\xA6p\xAAG\xB3o\xACO\xB9w\xB4\xC1\xAA\xBA\xC5\xDC\xA7\xF3\xA1" "A\xBD\xD0\xB1q " +
                 knownHosts_->Path() + " \xA7R\xB0\xA3\xC2\xC2\xAA\xBA\xB0O\xBF\xFD\xA1" "C";
        return TSSHAnswer::No;
    case TKnownHosts::Match::Unknown:
        break;
    }
    bool ok;
    // An answer stored by AnswerHostKey is used first. With AskHostKey the question goes out and
    // Pending is returned; otherwise ConfirmHostKey answers at once. Without either, the key is
    // refused.
    if (answered_ == Question::HostKey) {
        answered_ = Question::None;
        ok = answerOk_;
    } else if (AskHostKey) {
        asked_ = Question::HostKey;
        AskHostKey(host_, port_, type, fp);
        return TSSHAnswer::Pending;   // asked again on the session's Resume()
    } else {
        ok = ConfirmHostKey && ConfirmHostKey(host_, port_, type, fp);
    }
    // The owner's callback may have stopped the client, so stopped_ is checked after it.
    if (stopped_) {
        reason = "connection closed";
        return TSSHAnswer::No;
    }
    if (!ok) {
        reason = std::string("\xA5\xBC\xB1\xB5\xA8\xFC ") + host_ + " \xAA\xBA\xA5" "D\xBE\xF7\xAA\xF7\xC6_";  // 未接受 <host> 的主機金鑰
        return TSSHAnswer::No;
    }
    std::string err;
    // A key that could not be saved is still accepted for this connection; the failure is only
    // reported through OnNotice.
    if (!knownHosts_->Add(host_, port_, type, blob, &err) && OnNotice)
        OnNotice(std::string("\xA5" "D\xBE\xF7\xAA\xF7\xC6_\xB5L\xAAk\xA6s\xA4J ") + knownHosts_->Path() + "\xA1G" + err);  // 主機金鑰無法存入 <file>：<why>
    return TSSHAnswer::Yes;
}

void TSSHClient::Banner(const std::string& text) {
    if (OnBanner) OnBanner(text);
}

// Prompt follows the same three paths as the host-key question: an answer already given, an
// asynchronous question that returns Pending, or a synchronous prompt. The synchronous prompt
// works on copies and stores them only on OK while the client still runs.
TSSHAnswer TSSHClient::Prompt(bool focusPassword) {
    const auto yes = [this](bool ok) { return ok && !stopped_ ? TSSHAnswer::Yes : TSSHAnswer::No; };
    if (answered_ == Question::Credentials) {   // userName_ and password_ hold what was typed
        answered_ = Question::None;
        return yes(answerOk_);
    }
    if (AskCredentials) {
        asked_ = Question::Credentials;
        AskCredentials(host_, userName_, password_, focusPassword);
        return TSSHAnswer::Pending;   // asked again on the session's Resume()
    }
    if (!PromptCredentials) return TSSHAnswer::No;
    std::string user = userName_, pass = password_;
    const bool ok = PromptCredentials(host_, user, pass, focusPassword);
    if (ok && !stopped_) {
        userName_ = user;
        password_ = pass;
    }
    WipeString(pass);
    return yes(ok);
}

TSSHAnswer TSSHClient::GetUserName(std::string& value) {
    // The stored name is used unless a fresh credentials answer is waiting; Prompt then consumes
    // that answer.
    if (!userName_.empty() && answered_ != Question::Credentials) {
        value = userName_;
        return TSSHAnswer::Yes;
    }
    const TSSHAnswer answer = Prompt(false);
    if (answer == TSSHAnswer::Yes) value = userName_;
    return answer;
}

TSSHAnswer TSSHClient::GetPassword(std::string& value) {
    // The stored password is offered only once per Start. After it has been used, or after any
    // prompt, each later request prompts again. For example, when the stored password is refused,
    // the second call asks the user.
    if (storedPasswordUsable_ && !password_.empty() && answered_ != Question::Credentials) {
        value = password_;
        storedPasswordUsable_ = false;
        return TSSHAnswer::Yes;
    }
    const TSSHAnswer answer = Prompt(true);
    if (answer == TSSHAnswer::Pending) return answer;
    if (answer == TSSHAnswer::Yes) value = password_;
    storedPasswordUsable_ = false;
    return answer;
}

}  // namespace norva
