// Terminal application: start targets (a telnet:// address or a site name) and the
// single-instance hand-over between a second start and the running window.
#include <unistd.h>

#include <algorithm>

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include "app/model/global.h"
#include "app/model/targets.h"
#include "app/ui/instance.h"
#include "app/ui/tnform.h"
#include "app/ui/traynotice.h"
#include "platform/owntexts.h"
#include "platform/singleinstance/singleinstance.h"

namespace norva {

namespace {
constexpr char kQuery[] = "QUERY";
constexpr char kCmdLine[] = "CMDLINE";
constexpr int kModalPollMs = 100;
// The running copy keeps a caller no longer than this: an asker has given up by then.
static_assert(kHandOverTimeoutMs <= TSingleInstance::kCallerLimitMs);

QByteArray ReplyBytes(uint32_t v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return b;
}
}  // namespace

// --- the second start ------------------------------------------------------------------

bool FindOtherInstance(const TSingleInstance& channel) {
    const std::optional<QByteArray> answer = channel.Ask(kQuery, {}, kQueryTimeoutMs);
    return answer && *answer == ReplyBytes(kInstanceReply);
}

bool SendCommandLine(const TSingleInstance& channel, const QString& text) {
    QByteArray payload = text.toUtf8();
    if (payload.size() > kMaxHandOverBytes) payload.clear();
    return channel.Ask(kCmdLine, payload, kHandOverTimeoutMs).has_value();
}

THandOver ActivateOtherInstance(TSingleInstance& channel, bool singleInstance, const QString& text) {
    // Two starts at once: the one that waits asks the other once that one serves.
    channel.LockStart(kStartLockWaitMs);
    if (singleInstance && FindOtherInstance(channel)) {
        channel.UnlockStart();
        return SendCommandLine(channel, text) ? THandOver::Taken : THandOver::NotTaken;
    }
    channel.Listen();
    return THandOver::Start;
}

QString HandOverOffText(const TSingleInstance::TRefusedFolder& refused) {
    if (refused.Owner == getuid())
        return QString::fromUtf8(owntext::HandOverOffOpenFolder).arg(refused.Path);
    const QString owner = refused.OwnerName.isEmpty() ? QStringLiteral("UID %1").arg(refused.Owner) : refused.OwnerName;
    return QString::fromUtf8(owntext::HandOverOffForeignFolder).arg(refused.Path, owner);
}

void ServeInstance(TSingleInstance& channel, TTelnetForm& form) {
    // The start lock goes once the event loop runs and questions are answered.
    QTimer::singleShot(0, &channel, [&channel] { channel.UnlockStart(); });
    QPointer<TTelnetForm> window(&form);
    // Without a safe folder for the socket no later start can find this one: said once,
    // when the window is up. The refused folder is left as it is.
    if (!channel.Listening())
        if (const auto refused = TSingleInstance::RefusedSocketFolder())
            QTimer::singleShot(0, &form, [window, why = HandOverOffText(*refused)] {
                if (window) window->SayHandOverOff(why);
            });
    channel.OnAsk = [window](const QByteArray& word, const QByteArray& payload) -> std::optional<QByteArray> {
        if (!window) return std::nullopt;
        if (word == kQuery) return ReplyBytes(window->QueryInstance());
        if (word == kCmdLine) {
            window->PassCommandLine(payload.size() > kMaxHandOverBytes ? QString() : QString::fromUtf8(payload));
            return QByteArray("OK");
        }
        return std::nullopt;
    };
}

// --- the running window ------------------------------------------------------------------

uint32_t TTelnetForm::QueryInstance() const { return SingleInstance ? kInstanceReply : 0; }

void TTelnetForm::SayHandOverOff(const QString& why) {
    QLabel* panel = statusPanels_[2];
    panel->setText(why);
    panel->setToolTip(why);  // the whole text, where the bar is narrower
    panel->setMinimumWidth(std::max(panel->minimumWidth(), panel->fontMetrics().horizontalAdvance(why) + 8));
}

void TTelnetForm::PassCommandLine(const QString& text) {
    pendingTargets_ << text;
    // Not inside the handler: the text opens from the event loop, after the first show and
    // outside any modal dialog.
    QTimer::singleShot(0, this, [this] { OpenPendingTargets(); });
}

void TTelnetForm::OpenPendingTargets() {
    if (pendingTargets_.isEmpty()) return;
    if (!targetOpened_ || QApplication::activeModalWidget()) {
        if (!pendingTimer_) {
            pendingTimer_ = new QTimer(this);
            pendingTimer_->setInterval(kModalPollMs);
            connect(pendingTimer_, &QTimer::timeout, this, [this] { OpenPendingTargets(); });
        }
        pendingTimer_->start();
        return;
    }
    if (pendingTimer_) pendingTimer_->stop();
    while (!pendingTargets_.isEmpty()) {
        const QString text = pendingTargets_.takeFirst();
        OpenTargetText(text);
        // From the tray by its restore, else restored, raised and focused.
        tray_->Activate();
        if (QApplication::activeModalWidget()) break;  // opening asked something: the rest waits
    }
    if (!pendingTargets_.isEmpty()) OpenPendingTargets();
}

void TTelnetForm::OpenTargetText(const QString& text) {
    if (std::optional<std::string> bytes = TargetBytes(text)) OpenTarget(*bytes);
    else InitSiteRecord(CurrentSite);
}

void TTelnetForm::OpenTarget(const std::string& text) {
    if (text.empty()) return;
    std::string host, port;
    if (ParseTelnetUrl(text, host, port)) {
        ApplyTelnetTarget(CurrentSite, host, port);
        ConnectSite();
    } else if (FindSiteByName(text)) {
        ConnectSite();
    } else {
        InitSiteRecord(CurrentSite);
    }
}

}  // namespace norva
