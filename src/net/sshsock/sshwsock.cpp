// Socket layer: SSH over the (proxied) TCP link; the session itself lives in net/sshsession.
#include "net/sshsock/sshwsock.h"

#include "net/sshsession/knownhosts.h"
#include "net/sshsession/sshauthfrm.h"
#include "net/sshsession/sshclient.h"
#include "platform/qcodepage.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>

namespace norva {

namespace {

// The client's byte strings are shown as Big5 text.
QString Text(const std::string& s) { return ToUnicode(s, CodePage::Big5); }

// Rich text so that the fingerprint stays on one line: the box wraps its text, and a
// SHA256 fingerprint broken at a "/" or "+" no longer reads as ssh-keygen shows it.
QString HostKeyText(const std::string& host, int port, const std::string& type, const std::string& fingerprint) {
    return QString::fromUtf8("<p>主機 %1（連接埠 %2）還沒有記錄。</p><p>它的 %3 金鑰指紋是</p>"
                             "<p style=\"white-space:pre\">%4</p>"
                             "<p>要信任這把金鑰並連線嗎？以後的連線會記得它。</p>")
        .arg(Text(host).toHtmlEscaped())
        .arg(port)
        .arg(QString::fromStdString(type).toHtmlEscaped(), QString::fromStdString(fingerprint).toHtmlEscaped());
}

// The window a connection's question is modal to: the main window under whatever dialog
// is active, so that questions of several tabs can be open and answered in any order.
QWidget* QuestionParent() {
    // Climbs from the active window past every dialog to the first window that is not one; null
    // when no window is active.
    QWidget* w = QApplication::activeWindow();
    while (w && qobject_cast<QDialog*>(w)) w = w->parentWidget() ? w->parentWidget()->window() : nullptr;
    return w;
}

}  // namespace

TSSHWSocket::TSSHWSocket(QObject* parent)
    : TCustomSocksWSocket(parent), client_(std::make_unique<TSSHClient>()) {
    // Error and notice boxes are opened with open() and freed on close, so these calls return at
    // once without a nested event loop.
    OnSSHError = [](const std::string& message) {
        auto* box = new QMessageBox(QMessageBox::Warning, "SSH", Text(message), QMessageBox::Ok, QuestionParent());
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    };
    OnSSHNotice = [](const std::string& message) {
        auto* box = new QMessageBox(QMessageBox::Information, "SSH", Text(message), QMessageBox::Ok,
                                    QuestionParent());
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    };

    // AskCredentials and AskHostKey are set, so the client asks asynchronously; PromptCredentials
    // and ConfirmHostKey stay unset.
    TSSHClient& c = *client_;
    c.SendRaw = [this](const void* d, int n) { return RawSend(d, n); };
    c.OnDataAvailable = [this] { TCustomWSocket::TriggerDataAvailable(0); };
    c.OnSessionConnected = [this](int e) { FireSessionConnected(uint16_t(e)); };
    c.AskCredentials = [this](const std::string& host, const std::string& user, const std::string& pass,
                              bool focus) { AskCredentials(host, user, pass, focus); };
    c.AskHostKey = [this](const std::string& host, int port, const std::string& type, const std::string& fp) {
        AskHostKey(host, port, type, fp);
    };
    c.OnWithdrawQuestion = [this] { TakeQuestionDown(); };
    c.OnError = [this](const std::string& m) {
        if (OnSSHError) OnSSHError(m);
    };
    c.OnBanner = [this](const std::string& m) {
        if (OnSSHBanner) OnSSHBanner(m);
    };
    c.OnNotice = [this](const std::string& m) {
        if (OnSSHNotice) OnSSHNotice(m);
    };
    // Closed from the event loop, outside the session's own call (the owner may free
    // this socket when it hears of the close); the close still writes DISCONNECT.
    c.OnCloseRequest = [this] {
        // The queued call runs after the client's step returns; the QPointer covers a socket freed
        // meanwhile, and the state check a socket already closed.
        QPointer<TSSHWSocket> self(this);
        QMetaObject::invokeMethod(this, [self] {
            if (self && self->State() != wsClosed) self->Close();
        }, Qt::QueuedConnection);
    };
}

TSSHWSocket::~TSSHWSocket() {
    // The question goes first, so its finished handler can no longer reach client_; the client is
    // freed before the stored password is wiped.
    TakeQuestionDown();
    client_.reset();
    WipeString(Password);
}

void TSSHWSocket::SetSSH(bool value) { sshEnabled_ = value; }

void TSSHWSocket::SetCredentials(const std::string& user, const std::string& password) {
    UserName = user;
    Password = password;
}

void TSSHWSocket::SetTermSize(int cols, int rows) {
    Cols = cols;
    Rows = rows;
    client_->SetTermSize(cols, rows);
}

TSSHSocketState TSSHWSocket::Phase() const { return client_->Phase(); }

QWidget* TSSHWSocket::OpenQuestion() const { return question_.data(); }

void TSSHWSocket::TakeQuestionDown() {
    // question_ is cleared and the dialog disconnected from this socket before hiding, so a
    // finished signal from the hide no longer answers the client; deleteLater since this may run
    // inside the dialog's own signal.
    if (QWidget* q = question_.data()) {
        question_ = nullptr;
        q->disconnect(this);
        q->hide();
        q->deleteLater();
    }
}

void TSSHWSocket::AskCredentials(const std::string& host, const std::string& user, const std::string& pass,
                                 bool focus) {
    // A handler set by the owner answers at once; the socket keeps the typed values only when
    // confirmed, and its local copy of the password is wiped after the client took it.
    if (OnCredentials) {
        std::string u = user, p = pass;
        const bool ok = OnCredentials(host, u, p, focus);
        if (ok) {
            UserName = u;  // typed values stay for later connections
            Password = p;
        }
        client_->AnswerCredentials(ok, u, p);
        WipeString(p);
        return;
    }
    // A new question replaces any dialog still open for this socket.
    TakeQuestionDown();
    auto* form = new TSSHAuthForm(QuestionParent());
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->lblsite()->setText(Text(host));
    form->edUser()->setText(Text(user));
    form->edPass()->setText(Text(pass));
    form->SetFocusPassword(focus);
    question_ = form;
    connect(form, &QDialog::finished, this, [this, form](int result) {
        // A dialog replaced or taken down meanwhile is ignored, so its late answer never reaches
        // the client.
        if (question_ != form) return;
        question_ = nullptr;
        // Result 1 is the accepted dialog; any other close counts as a refusal with empty user and
        // password.
        const bool ok = result == 1;
        std::string u, p;
        if (ok) {
            u = form->UserBytes();
            p = form->PasswordBytes();
            UserName = u;
            Password = p;
        }
        form->WipePassword();
        // AnswerCredentials runs the packets the session held, whose callbacks may free this
        // socket; self is checked before touching it again.
        QPointer<TSSHWSocket> self(this);
        client_->AnswerCredentials(ok, u, p);
        WipeString(p);
        if (self) ReadHoldChanged();
    });
    form->open();
    // The socket layer rechecks ReadHeld, which is true while the client has a question open.
    ReadHoldChanged();
}

void TSSHWSocket::AskHostKey(const std::string& host, int port, const std::string& type, const std::string& fp) {
    if (OnHostKeyQuestion) {
        client_->AnswerHostKey(OnHostKeyQuestion(host, port, type, fp));
        return;
    }
    TakeQuestionDown();
    auto* box = new QMessageBox(QMessageBox::Question, QString::fromUtf8("SSH 主機金鑰"), HostKeyText(host, port, type, fp),
                                QMessageBox::Yes | QMessageBox::No, QuestionParent());
    box->setTextFormat(Qt::RichText);
    box->setDefaultButton(QMessageBox::No);
    box->setEscapeButton(QMessageBox::No);
    box->setAttribute(Qt::WA_DeleteOnClose);
    question_ = box;
    // Only a click on Yes trusts the key: No, Escape or a box closed without a button all answer
    // false.
    connect(box, &QDialog::finished, this, [this, box](int) {
        if (question_ != box) return;
        question_ = nullptr;
        QPointer<TSSHWSocket> self(this);
        client_->AnswerHostKey(box->standardButton(box->clickedButton()) == QMessageBox::Yes);
        if (self) ReadHoldChanged();
    });
    box->open();
    ReadHoldChanged();
}

bool TSSHWSocket::SSHActive() const { return sshEnabled_ && started_; }

// Inbound data is held while the client waits on the user's answer.
bool TSSHWSocket::ReadHeld() const { return SSHActive() && client_->Asking(); }

void TSSHWSocket::StartSession() {
    TSSHClient& c = *client_;
    // Each session gets a fresh trust store, read from the default path when KnownHostsPath is
    // empty.
    known_ = std::make_unique<TKnownHosts>(KnownHostsPath.empty() ? TKnownHosts::DefaultPath()
                                                                  : KnownHostsPath);
    c.SetKnownHosts(known_.get());
    uint16_t port = 22;
    // port starts at 22; ResolvePort may replace it from Port and Proto.
    ResolvePort(Port, Proto, port);
    c.SetServer(Addr, port);
    c.SetVersionPreference(VersionPreference);
    c.SetCredentials(UserName, Password);
    c.SetTermType(TermType);
    c.SetTermSize(Cols, Rows);
    c.Start();
    // Keystrokes go out as single small packets: do not hold them back for the
    // acknowledgement of the previous one.
    SetNoDelay(true);
    // The values mirrored from the client are reset for the new connection; TriggerDataAvailable
    // refreshes them after each Feed.
    StoredPasswordUsable = true;
    Protocol = TSSHProtocol::None;
    started_ = true;
}

bool TSSHWSocket::TriggerDataAvailable(uint16_t error) {
    // Without SSH, or until the proxy negotiation reached its data phase, inbound bytes take the
    // plain socket path.
    if (!sshEnabled_ || NegotiationState() != socksData)
        return TCustomSocksWSocket::TriggerDataAvailable(error);
    // The first data after the proxy is done starts the session, so the client awaits the server
    // line from then on.
    if (!started_) StartSession();
    char buf[5000];
    // Through the proxy layer, which serves bytes that came with its reply first.
    const int n = TCustomSocksWSocket::Receive(buf, sizeof buf);
    if (n <= 0) return n == 0 ? false : true;
    QPointer<TSSHWSocket> self(this);
    // Feed may reach callbacks that free this socket; the mirrored values are copied only when it
    // still exists.
    client_->Feed(buf, n);
    if (!self) return true;
    Protocol = client_->Protocol();
    StoredPasswordUsable = client_->StoredPasswordUsable();
    return true;
}

int TSSHWSocket::Send(const void* data, int len) {
    if (!sshEnabled_) return TCustomSocksWSocket::Send(data, len);
    // Nothing of the owner's may reach the server outside the channel.
    if (!started_ || State() != wsConnected) return -1;
    return client_->Send(data, len);
}

int64_t TSSHWSocket::BytesHeldAbove() const {
    return SSHActive() ? client_->ChannelBacklog() : 0;
}

int TSSHWSocket::Receive(void* buffer, int size) {
    // With SSH active the owner reads the client's decrypted channel data, not the link's bytes.
    if (!SSHActive()) return TCustomSocksWSocket::Receive(buffer, size);
    return client_->Receive(buffer, size);
}

void TSSHWSocket::FireSessionConnected(uint16_t error) {
    if (OnSessionConnected) OnSessionConnected(this, error);
}

void TSSHWSocket::TriggerSessionConnected(uint16_t error) {
    QPointer<TSSHWSocket> self(this);
    TCustomSocksWSocket::TriggerSessionConnected(error);
    // Reset after the base call, and only when the owner's handling left this socket alive.
    if (self) StoredPasswordUsable = true;
}

void TSSHWSocket::TriggerSessionClosed(uint16_t error) {
    // The client stops before the base class reports the close, so the session is over when the
    // owner hears of it.
    client_->Stop();
    started_ = false;
    TCustomSocksWSocket::TriggerSessionClosed(error);
}

void TSSHWSocket::LinkClosed() {
    TCustomSocksWSocket::LinkClosed();
    client_->Stop();
    started_ = false;
}

void TSSHWSocket::SetDefaults() {
    TCustomSocksWSocket::SetDefaults();
    // Restoring defaults also ends any running session and marks it not started, so the next data
    // begins a new one.
    if (client_) client_->Stop();
    started_ = false;
}

}  // namespace norva
