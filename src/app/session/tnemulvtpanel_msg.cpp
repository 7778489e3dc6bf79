// Terminal application session: the panel's instant messages — bell, detection, automatic
// answer, outgoing capture and the message log.
#include "app/session/tnemulvtpanel.h"

#include <QApplication>
#include <QTimer>

#include "app/model/boardtext.h"
#include "app/model/messages.h"
#include "app/model/msglog.h"
#include "app/session/desktopseam.h"
#include "platform/fieldtext.h"
#include "platform/owntexts.h"
#include "platform/qcodepage.h"
#include "term/tnemulvt.h"

namespace norva {
namespace {

int64_t MonotonicNow(const Desktop& d) {
    return d.MonotonicMs ? d.MonotonicMs() : 0;
}

QDateTime WallNow(const Desktop& d) {
    return d.Now ? d.Now() : QDateTime::currentDateTime();
}

}  // namespace

TMsgWatch TTnEmulVTPanel::Watch() const { return {BellCount, ChunksSinceBell, MsgPending, MsgArrived}; }

void TTnEmulVTPanel::Store(const TMsgWatch& w) {
    BellCount = w.BellCount;
    ChunksSinceBell = w.ChunksSinceBell;
    MsgPending = w.MsgPending;
    MsgArrived = w.MsgArrived;
}

void TTnEmulVTPanel::BellRung() {
    if (!Site.IsBBS) return;
    TMsgWatch w = Watch();
    CountBell(w);
    Store(w);
    SetTabImage(TTabImage::Message);
    Emulator->UpdateScreen();
    Emulator->update();
    if (MoreBeep) MoreBeep(this);
}

void TTnEmulVTPanel::DetectIncomingMessage() {
    TMsgWatch w = Watch();
    const std::optional<TFoundMessage> m = norva::DetectIncomingMessage(TScreenText(Emulator->Screen), BoardKind(Site), w);
    Store(w);
    if (m) AddMessage(true, m->Sender, m->Text);
}

void TTnEmulVTPanel::AutoReply() {
    TMsgWatch w = Watch();
    TReplyMemo memo{LastReplySender, LastReplyTick};
    const std::vector<TSendStep> steps = norva::AutoReply(TScreenText(Emulator->Screen), BoardKind(Site), Site.ReplyKey,
                                                          AutoReplyText, w, memo, MonotonicNow(desktop_));
    Store(w);
    if (memo.LastMs != LastReplyTick || memo.LastSender != LastReplySender) {
        LastReplyTime = static_cast<double>(WallNow(desktop_).toMSecsSinceEpoch()) / 86400000.0;
        LastReplySender = memo.LastSender;
        LastReplyTick = memo.LastMs;
    }
    // The answer is stored in Big5: on a tab of another code page it goes in that one,
    // and when that lacks one of its characters nothing of this answer goes.
    std::vector<std::string> sends;
    for (const TSendStep& step : steps) {
        std::optional<std::string> bytes = TabText(step.Bytes, FieldName(QStringLiteral("自動回復訊息")));
        if (!bytes) return;
        sends.push_back(std::move(*bytes));
    }
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].WaitMs > 0) Pause(steps[i].WaitMs);
        SendBytes(sends[i]);
    }
}

void TTnEmulVTPanel::CaptureOutgoingMessage() {
    // The cursor's row on the live screen: while the view shows the scroll-back the caret
    // is drawn off it.
    const int cursorRow = Emulator->Screen.Row();
    if (auto m = norva::CaptureOutgoingMessage(TScreenText(Emulator->Screen), BoardKind(Site), cursorRow))
        AddMessage(false, m->Sender, m->Text);
}

void TTnEmulVTPanel::AddMessage(bool incoming, const std::string& sender, const std::string& text) {
    MsgList.push_back(MakeMsgEntry(incoming, sender, text, WallNow(desktop_)));
    if (MsgList.size() > MsgTrimAt) {
        // The oldest go from memory only once the log file has them; while it cannot be
        // written (a failed write says so) the list keeps them. Without a log the list is
        // all there is, and only the latest are kept.
        if (PrivateProfile && SavedCount < static_cast<int32_t>(MsgList.size())) SaveMessageLog();
        DropOldestMessages(MsgList, SavedCount, PrivateProfile);
        MsgTrimAt = std::max(kMsgListKeep + kMsgListKeep / 4, MsgList.size() + kMsgListKeep / 4);
    }
    if (!incoming || !ShowMessageBalloon) return;
    const CodePage cp = CodePageForCharset(Site.Charset);
    const std::string cut = MsgList.back().Sender.str();
    ShowMessageBalloon(TabSheet, ToUnicode(cut, cp) + Big5ToUnicode(board::kSentYou),
                       ToUnicode(MessageNoticeText(text), cp));
}

void TTnEmulVTPanel::LoadMessageLog() {
    // What an earlier write could not put into this same log stays behind the file's entries.
    const std::string path = GetDataFolder() + MessageLogFileName(Site.Name.view());
    std::vector<TMsgLog> unsaved;
    if (PrivateProfile && path == MsgLogPath && SavedCount < static_cast<int32_t>(MsgList.size()))
        unsaved.assign(MsgList.begin() + std::max<int32_t>(0, SavedCount), MsgList.end());
    MsgLogPath = path;
    MsgList = LoadMsgLog(path);
    SavedCount = static_cast<int32_t>(MsgList.size());
    MsgList.insert(MsgList.end(), unsaved.begin(), unsaved.end());
    DropOldestMessages(MsgList, SavedCount, true);
    MsgTrimAt = kMsgListKeep + kMsgListKeep / 4;
}

void TTnEmulVTPanel::SaveMessageLog() {
    if (!PrivateProfile) return;
    const std::string path = GetDataFolder() + MessageLogFileName(Site.Name.view());
    std::string why;
    if (AppendMsgLog(path, MsgList, SavedCount, QLocale(), &why)) return;
    // A failure keeps the entries unsaved; a later close writes them. The box comes from
    // the event loop, never from inside the link's close or the tab's end; over the main
    // window, which outlives a closing tab.
    const QString text = QString::fromUtf8(owntext::MsgLogNotWritten)
                             .arg(QString::fromStdString(path), QString::fromStdString(why));
    QPointer<QWidget> top = window() != this ? window() : nullptr;
    QTimer::singleShot(0, qApp, [top, text, d = &desktop_] {
        if (d->ShowError) d->ShowError(top, QStringLiteral("NORVA"), text);
    });
}

}  // namespace norva
