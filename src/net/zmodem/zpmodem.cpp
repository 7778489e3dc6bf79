// Transfer component: TzpModem wiring the core to TTnCnx, QTimer, the status dialog and QFileDialog.
#include "net/zmodem/zpmodem.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QTimer>

#include "net/telnet/tncnx.h"
#include "net/zmodem/zstatdlg.h"

namespace norva {

TzpModem::TzpModem(TTnCnx& owner) : owner_(owner) {
    uploadTimer_ = new QTimer(this);
    uploadTimer_->setTimerType(Qt::PreciseTimer);
    uploadTimer_->setInterval(10);
    connect(uploadTimer_, &QTimer::timeout, this, [this] { core_.SendTimer(); });
    watchTimer_ = new QTimer(this);
    watchTimer_->setInterval(1000);
    connect(watchTimer_, &QTimer::timeout, this, [this] {
        if (!core_.Active()) watchTimer_->stop();
        else core_.CheckTimeout();
    });

    // The core doubles 0xFF on telnet links itself (in the same pass as its escaping), so
    // its bytes go to the connection's socket as they are, as TTnCnx::Send would pass them
    // on after doubling.
    TZModemSettings settings = core_.Settings();
    settings.DoubleIac = true;
    core_.SendBytes = [this](const std::string& data) {
        if (TCustomWSocket* socket = owner_.Socket()) socket->Send(data.data(), static_cast<int>(data.size()));
    };
    core_.IsConnected = [this] { return owner_.IsConnected(); };
    // Each tick sends blocks while the socket's queue is short, and whenever the socket
    // has handed its queue on before the next tick, the next blocks go at once.
    settings.BlocksPerTick = static_cast<int>(settings.BacklogLimit / TZModemCore::kTxBufferSize);
    core_.Configure(settings);
    core_.Backlog = [this]() -> std::int64_t {
        const TCustomWSocket* socket = owner_.Socket();
        return socket ? socket->BytesToWrite() + socket->BytesHeldAbove() : std::int64_t{1} << 40;
    };
    if (TCustomWSocket* socket = owner_.Socket())
        connect(socket, &TCustomWSocket::dataSent, this, [this] { core_.LinkDrained(); });
    core_.IsSSH = [this] { return owner_.GetIsSSH(); };
    core_.OnUploadTimer = [this](bool run) {
        if (run) {
            LimitSystemQueue();
            uploadTimer_->start();
        } else {
            uploadTimer_->stop();  // never freed inside its own tick
        }
    };
    core_.OnChooseFile = [this] {
        if (ChooseFile) ChooseFile();
        else OpenFileDialog();
    };
    core_.OnStatus = [this] { ApplyStatus(false); };
    core_.OnFinished = [this] {
        ApplyStatus(true);
        if (OnFinished) OnFinished();
    };
    core_.Reset();
}

TzpModem::~TzpModem() {
    // Nothing may reach the connection from here on: it may be going away itself.
    core_.SendBytes = nullptr;
    core_.OnFinished = nullptr;
    core_.IsConnected = nullptr;
    core_.IsSSH = nullptr;
    core_.Backlog = nullptr;
    core_.OnStatus = nullptr;
    core_.OnUploadTimer = nullptr;
    if (fileDialog_) fileDialog_->disconnect(this);
    delete fileDialog_.data();
    if (form_) form_->disconnect(this);
    delete form_.data();
}

void TzpModem::Reset() {
    TZModemSettings settings = core_.Settings();
    settings.ServerBinary = owner_.ServerBinary();
    core_.Configure(settings);
    core_.Reset();
    if (form_) form_->Cancelled = false;
    watchTimer_->start();
}

void TzpModem::SendData(const char* buf, int len) {
    // What arrives while we send is the receiver's answers. A host that holds back a
    // small write until its last one is acknowledged (Nagle's rule, as telnetd does)
    // sends its next answer only when our side acknowledges, which the system delays
    // by up to 40 ms unless told not to; while the window waits for that answer, every
    // such delay is a stall. Acknowledge at once for as long as the upload reads.
    const TCustomWSocket* socket = owner_.Socket();
    const qintptr fd = socket ? socket->SocketDescriptor() : -1;
    const int on = 1;
    if (fd >= 0) ::setsockopt(static_cast<int>(fd), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
    core_.SendData(buf, len);
}

void TzpModem::LimitSystemQueue() {
    // What the system queues for the link is data a receiver that asks again from an
    // earlier position has to read over; keep it near the engine's own bound.
    const TCustomWSocket* socket = owner_.Socket();
    qintptr fd = socket ? socket->SocketDescriptor() : -1;
    if (fd < 0) return;
    int bytes = static_cast<int>(SystemQueueBytes);
    ::setsockopt(static_cast<int>(fd), SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
}

std::string TzpModem::ReceivedPath() const {
    return core_.Outcome() == TZModemOutcome::Done || core_.Outcome() == TZModemOutcome::Running ? core_.ReceivedPath()
                                                                                             : std::string();
}

bool TzpModem::LastTransferOk() const { return core_.Outcome() == TZModemOutcome::Done; }

bool TzpModem::StatusVisible() const { return form_ && form_->isVisible() && !lingering_; }

void TzpModem::ShowStatus() {
    if (!form_) {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
        form_ = new Tzstatfrm(QApplication::activeWindow());
        connect(form_, &Tzstatfrm::cancelClicked, this, [this] { core_.UserCancel(); });
    }
    lingering_ = false;
    form_->ResetButton();
    form_->Cancelled = core_.Cancelled();
    ApplyStatus(true);
    if (QWidget* main = form_->parentWidget())
        form_->move(main->geometry().center() - form_->rect().center());
    form_->show();
}

void TzpModem::CloseStatus() {
    if (!form_) return;
    ApplyStatus(true);
    if (core_.Outcome() == TZModemOutcome::Done || core_.Outcome() == TZModemOutcome::Running) {
        form_->hide();
        lingering_ = false;
        return;
    }
    // Say what happened; the user closes it, or it goes by itself after a while.
    form_->ShowResult(QString::fromStdString(core_.OutcomeText()));
    lingering_ = true;
    QPointer<Tzstatfrm> f = form_;
    QTimer::singleShot(8000, this, [this, f] {
        if (f && lingering_) f->hide();
        lingering_ = false;
    });
}

void TzpModem::ApplyStatus(bool force) {
    if (!form_) return;
    std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    if (!force && now - lastApplied_ < 100) return;  // at most ten refreshes a second
    lastApplied_ = now;
    form_->Apply(core_.Status());
}

void TzpModem::LinkLost() {
    CloseFileDialog();
    core_.LinkLost();
}

void TzpModem::CloseFileDialog() {
    QFileDialog* dlg = fileDialog_.data();
    if (!dlg) return;
    fileDialog_ = nullptr;
    dlg->disconnect(this);   // its answer reaches no transfer now
    dlg->hide();
    dlg->deleteLater();
}

void TzpModem::OpenFileDialog() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        core_.FileChoiceCancelled();
        return;
    }
    if (fileDialog_) return;  // one choice at a time
    auto* dlg = new QFileDialog(QApplication::activeWindow());
    dlg->setFileMode(QFileDialog::ExistingFile);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    fileDialog_ = dlg;
    // The dialog is not modal: the protocol keeps its state while it shows.
    connect(dlg, &QFileDialog::fileSelected, this,
            [this](const QString& file) { core_.FileChosen(file.toStdString()); });
    connect(dlg, &QFileDialog::rejected, this, [this] { core_.FileChoiceCancelled(); });
    dlg->open();
}

}  // namespace norva
