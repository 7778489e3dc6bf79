// Terminal application: the main window's four timers — the blink phase of the current
// terminal, the keep-alive text of idle board sessions, automatic away mode from the
// user's idle time (the sound after a bell is the tray's, tnform_tray.cpp).
#include <QTabWidget>
#include <QTimer>

#include <exception>

#include "app/model/global.h"
#include "app/session/tnemulvtpanel.h"
#include "app/ui/tnform.h"
#include "platform/fieldtext.h"
#include "platform/idle/idle.h"
#include "ui_tnform.h"

namespace norva {

void TTelnetForm::BindTimers() {
    auto make = [this](const char* name, int interval, void (TTelnetForm::*tick)()) {
        auto* t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(name));
        t->setInterval(interval);
        connect(t, &QTimer::timeout, this, tick);
        return t;
    };
    msgTimer_ = make("MsgTimer", kBlinkInterval, &TTelnetForm::BlinkMsgTimer);
    timer2_ = make("Timer2", kKeepAliveInterval, &TTelnetForm::Timer2Timer);
    autoAwayTimer_ = make("AutoAwayTitmer", kAutoAwayInterval, &TTelnetForm::AutoAwayTitmerTimer);
    msgTimer_->start();
    timer2_->start();

    SetIdleSource([](uint32_t& tick) { return norva::LastInputTick(tick); }, [] { return TickCount(); });
}

void TTelnetForm::SetIdleSource(std::function<bool(uint32_t& tick)> lastUserInput, std::function<uint32_t()> tickNow) {
    lastUserInput_ = std::move(lastUserInput);
    tickNow_ = std::move(tickNow);
}

// --- blink -------------------------------------------------------------------------------

void TTelnetForm::BlinkMsgTimer() {
    // Only the current terminal blinks; the others keep their phase meanwhile.
    TTnEmulVTPanel* panel = GetCurrentPanel();
    if (panel) panel->BlinkStep();
}

// --- keep-alive --------------------------------------------------------------------------

void TTelnetForm::Timer2Timer() {
    const bool on = GetCurrentPanel() && actions_.Checked(Act::acAntiIdle);
    auto mono = [this] { return desktop_.MonotonicMs ? desktop_.MonotonicMs() : 0; };
    // Every tick looks at every connected board tab, so the time since its last send is
    // measured from the send itself, on the monotonic clock, even while the option is off.
    std::vector<std::pair<QPointer<QObject>, TSendWatch>> seen;
    seen.reserve(sendWatches_.size() + 1);
    for (int i = 0; i < ui_->TermPage->count(); ++i) {
        QPointer<TTnEmulVTPanel> panel = PanelOf(ui_->TermPage->widget(i));
        if (!panel || !panel->GetSite().IsBBS || !panel->IsConnected()) continue;
        TSendWatch watch;
        for (auto& [who, w] : sendWatches_)
            if (who == panel) {
                watch = w;
                break;
            }
        if (on && KeepAliveDue(watch, panel->LastSendTime(), mono(), AntiIdleInterval)) {
            try {
                panel->SendMacro(AntiIdleScript, FieldName(QStringLiteral("防閒置字符")));
                if (!panel) continue;
                watch.Sent(panel->MarkSent(), mono());
            } catch (const std::exception&) {
                // This tab is skipped this time.
            }
        } else {
            watch.SecondsSinceSend(panel->LastSendTime(), mono());
        }
        seen.emplace_back(panel, watch);
    }
    sendWatches_ = std::move(seen);
}

// --- automatic away ----------------------------------------------------------------------

void TTelnetForm::SetIdleTimerEnabled(bool on) {
    if (on)
        autoAwayTimer_->start();
    else
        autoAwayTimer_->stop();
}

void TTelnetForm::StartIdleWatch() {
    if (!HookReply) return;
    // Without an idle source the ticks do nothing; the option itself stays as the user
    // set it, so a session without one does not erase it from the settings.
    uint32_t tick = 0;
    idleWatchAvailable_ = lastUserInput_ && lastUserInput_(tick);
    away_.AutoAwayActive = false;
}

void TTelnetForm::StopIdleWatch() { idleWatchAvailable_ = false; }

void TTelnetForm::AutoAwayTitmerTimer() {
    uint32_t last = 0;
    if (!lastUserInput_ || !lastUserInput_(last)) return;
    const uint32_t now = tickNow_ ? tickNow_() : TickCount();
    switch (away_.Tick(now, last, IdleMinutes, actions_.Checked(Act::acAutoReply))) {
    case AwayStep::AllOn: SetAutoReplyAll(true); break;
    case AwayStep::AllOff: SetAutoReplyAll(false); break;
    case AwayStep::None: break;
    }
}

void TTelnetForm::SetAutoReplyAll(bool value) {
    actions_.SetChecked(Act::acAutoReply, value);
    for (int i = 0; i < ui_->TermPage->count(); ++i) {
        TTnEmulVTPanel* panel = PanelOf(ui_->TermPage->widget(i));
        if (!panel) break;
        if (!panel->GetSite().IsBBS) continue;
        panel->SetAutoReply(value, AutoReplyText);
    }
}

}  // namespace norva
