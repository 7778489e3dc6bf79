// Terminal application session: one tab's panel — the terminal and its scroll bar, the
// tab's site record, the connect sequence, automatic login, the macro sender, links and
// the wheel.
//
// The rules live in plain models (app/model/siteapply.h, macro.h, loginmatch.h,
// urlrules.h); this class wires them to the terminal and its connection. tnemulvtpanel.cpp
// holds construction, the site record and the connect sequence; tnemulvtpanel_input.cpp
// the macro sender, received data, keys, links and the wheel; tnemulvtpanel_login.cpp the
// automatic login. The operations of the instant messages, mouse navigation, clipboard
// and capture sit in their own files (tnemulvtpanel_msg.cpp, _mouse.cpp, _clip.cpp,
// _capture.cpp, _batch.cpp, _zmodem.cpp); the capture reaches the reader through
// app/session/articlereader.h.
#pragma once

#include <QFrame>
#include <QMenu>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/capturerun.h"
#include "app/model/global.h"
#include "app/model/loginmatch.h"
#include "app/model/mousenav.h"
#include "app/model/msglog.h"
#include "app/model/siterecord.h"
#include "app/session/sendqueue.h"
#include "app/session/tabimage.h"
#include "platform/codepage.h"
#include "platform/wsocket/wsocket.h"
#include "shared/colortext.h"

class QScrollBar;
class QTimer;
class QWheelEvent;

namespace norva {

class TArticleReader;
struct Desktop;
struct TFuncKey;
struct TMsgWatch;
struct TSiteSettings;
class TTnEmulVT;
class TTnCnx;

class TTnEmulVTPanel : public QFrame {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TTnEmulVTPanel* sender)>;
    using TFuncActionEvent = std::function<void(TTnEmulVTPanel* sender, const TFuncKey& key)>;

    // desktop: the seam the panel reaches the desktop through (the main window's); it
    // outlives the panel.
    explicit TTnEmulVTPanel(Desktop& desktop, QWidget* owner = nullptr);   // Create
    ~TTnEmulVTPanel() override;                           // Destroy

    // --- the tab's site record, its terminal and scroll bar ---------------------------
    // The record the session runs with: ApplySiteRecord's adjusted copy, or what the main
    // window stored since.
    const TSiteRecord& GetSite() const { return Site; }
    // Stores rec as the tab's record, as it is; nothing is configured from it (that is
    // ApplySiteRecord's work).
    void SetSite(const TSiteRecord& rec) { Site = rec; }
    // The face (bytes in the site's code page) and point size the user chose or the window
    // fit picked; ApplyFont shows them.
    void SetSiteFont(std::string_view face, int32_t size) {
        Site.FontName.assign(face);
        Site.FontSize = size;
    }
    // The tab's terminal, made with the panel and owned by it (a child widget). The panel
    // alone binds its hooks; the main window drives it through the verbs below.
    TTnEmulVT* GetEmulator() const { return Emulator; }
    QScrollBar* GetScrollBar() const { return ScrollBar; }
    // Told after a bell on a board site was counted (the main window plays the bell or
    // message sound); nullptr: nobody is told.
    void SetMoreBeep(TNotifyEvent onBell) { MoreBeep = std::move(onBell); }
    // Told of a function key whose entry is a command of the program; nullptr: nobody.
    void SetFuncAction(TFuncActionEvent onAction) { FuncAction = std::move(onAction); }

    // --- the terminal as the main window drives it (tnemulvtpanel_term.cpp) ------------
    bool IsConnected() const;
    // The code page the terminal shows text in and encodes typed text with.
    CodePage TextCodePage() const;
    // Sends bytes as typed (no macro escapes), only while connected.
    void SendTyped(std::string_view bytes);
    // Shows colour scheme `scheme` of Palettes (one out of range: the first).
    void ShowColorScheme(int scheme);
    void SetSingleCharPaint(bool on);
    void SetDefaultBold(bool on);
    // Selections as blocks or as lines.
    void SetSelectMode(bool block);
    void ClearSelection();
    void ClearScreen();
    // The screen's cells laid out again and painted; Repaint paints only.
    void ShowScreen();
    void Repaint();
    // The blinking cells' next phase, while connected.
    void BlinkStep();
    // Focus to the terminal when it is enabled and shown within `shownIn` (nullptr: shown
    // on the screen); true when it took it.
    bool FocusTerminal(const QWidget* shownIn);
    // Focus to the terminal unless it takes no focus (a key for the window goes there).
    void TakeKeyFocus();
    void RecreateCaret();
    // The terminal's size and cell measures, as the window's fit reads them.
    struct TTermMeasures {
        int Width = 0, Height = 0;   // the terminal widget, pixels
        int CharWidth = 0, LineHeight = 0, RowPitch = 0, MarginTop = 0;
        float CharZoom = 1, LineZoom = 1;
        int Rows = 0;                // the screen's rows
        int FitCols = 0, FitRows = 0;   // what its area holds, two pixels kept free
        bool NoScrollBar = false;
    };
    TTermMeasures Measures() const;
    // When the session last sent (date-time as days); MarkSent makes that now.
    double LastSendTime() const;
    double MarkSent();

    // --- what the main window sets: the tab, its switches, the automatic answer ----------
    // The tab page that holds the panel (its tray notices name it).
    void SetTabSheet(QWidget* sheet) { TabSheet = sheet; }
    QWidget* GetTabSheet() const { return TabSheet; }
    // A selection is copied when the mouse button is released; with ansi, with its colours.
    void SetCopyOptions(bool autoCopy, bool ansiCopy) {
        AutoCopy = autoCopy;
        AnsiCopy = ansiCopy;
    }
    bool IsAnsiCopy() const { return AnsiCopy; }
    // Mouse navigation of board screens.
    void SetMouseNavigation(bool on) { MouseOpOn = on; }
    bool IsMouseOpOn() const { return MouseOpOn; }
    // Messages are answered automatically with text; whoever was answered last may be
    // answered again at once.
    void SetAutoReply(bool on, const std::string& text) {
        AutoReplyOn = on;
        AutoReplyText = text;
        ForgetReplySender();
    }
    // The answer's text alone (the options dialog changed it).
    void SetAutoReplyText(const std::string& text) { AutoReplyText = text; }
    void ForgetReplySender() { LastReplySender.clear(); }
    bool IsAutoReplyOn() const { return AutoReplyOn; }
    const std::string& GetAutoReplyText() const { return AutoReplyText; }

    // --- what the main window reads --------------------------------------------------
    // The session's instant messages, oldest first.
    const std::vector<TMsgLog>& GetMsgList() const { return MsgList; }
    // An incoming message was recorded since the flag was last taken: read once, it
    // chooses the message sound.
    bool TakeMsgArrived() {
        const bool arrived = MsgArrived;
        MsgArrived = false;
        return arrived;
    }
    bool IsMsgArrived() const { return MsgArrived; }
    // Automatic login or the after-login macro is still to run; the user name went out.
    bool LoginArmed() const { return login_.Armed(); }
    bool UserSent() const { return login_.UserSent(); }
    // Where the right button was last pressed on the terminal (Y -1: nowhere, mouse
    // navigation off, or the press's menu is over); the capture the menu starts opens the
    // entry of that row, and only that capture: it takes the row, and the menu closing
    // forgets it once its command has run.
    int32_t GetRightClickX() const { return RightClickX; }
    int32_t GetRightClickY() const { return RightClickY; }
    // The tool bar's capture command has no right-clicked row.
    void ForgetRightClick() { RightClickY = -1; }
    // When the right-button menu was last shown (0: none).
    uint32_t GetPopupTick() const { return PopupTick; }
    // Data arrived since Connect.
    bool IsDataSeen() const { return DataSeen; }
    // The text still to send once the session connects (empty once sent).
    const std::string& GetConnectText() const { return ConnectText; }
    // A batch capture runs and goes on after its current article; pages the running
    // capture took.
    bool IsBatchRunning() const { return run_.BatchRunning(); }
    // Where the running capture's page routines stand (Idle: none awaits a page).
    TCaptureState GetCaptureState() const { return run_.PageState(); }
    // A bell rang: the next data is looked at for an incoming message.
    bool IsMsgPending() const { return MsgPending; }
    // The host lookup started by Connect runs.
    bool IsResolving() const { return Resolving; }
    int32_t GetCapturePageCount() const { return CapturePageCount; }

    // --- the tab image ---------------------------------------------------------------
    TTabImage TabImage() const { return tabImage_; }
    void SetTabImage(TTabImage image);
    // Told of every change of TabImage.
    std::function<void(TTnEmulVTPanel* sender, TTabImage image)> OnTabImageChanged;

    // --- operations ------------------------------------------------------------------
    // Configures terminal and connection from rec and stores the adjusted record in Site.
    // The connection's target, proxy and SSH setup change only while its socket is closed.
    void ApplySiteRecord(TSiteRecord rec, TTnEmulVT* term = nullptr);
    void SetScreenSize(int32_t cols, int32_t rows);
    void ApplyFont();
    void Connect();
    void Abort();
    // Connecting while the host lookup runs, else the socket's state.
    TSocketState GetSessionState() const;
    // Sends a stored text (Big5, as the files keep it) with its escapes and pauses, in the
    // tab's code page; one with a character that code page lacks is not sent, and a box
    // names field and characters. False when nothing was sent.
    bool SendMacro(const std::string& text, const QString& field);
    // A link clicked on the terminal goes to open (the main window confirms it in the link
    // dialog and opens it, under parent); nullptr: nothing opens.
    void SetLinkOpener(std::function<void(const std::string& link, QWidget* parent)> open) {
        OpenLink = std::move(open);
    }
    void EraseCellAt(int x, int y);
    static bool IsNormalDpi();

    // The face PickFontName chooses for a requested one; found is false for the fallback.
    // requested is the record's face (bytes in the site's code page); the result is UTF-8.
    // The fallback follows the charset: GB faces for kCharsetGB2312, Big5 faces otherwise.
    static std::string PickFontName(const std::string& requested, uint8_t charset, bool& found);

    // --- handlers bound on the terminal ----------------------------------------------
    void LinkMoveIn(TTnEmulVT* sender);
    void LinkMoveOut(TTnEmulVT* sender);
    void LinkClick(TTnEmulVT* sender, const std::string& link);
    void SessionConnected(TTnEmulVT* sender);
    void SessionClosed(TTnEmulVT* sender);
    void EmuAfterData(TTnEmulVT* sender, char* buffer, int& len);
    void EmuKeyDown(int& virtKey, uint8_t& shift, bool& shiftLock, uint8_t& scanCode, bool& ext);
    void EmuMouseLeave(TTnEmulVT* sender);
    // The wheel on the terminal; false when not handled (not connected).
    bool DoMouseWheel(Qt::KeyboardModifiers shift, int delta, QPoint pos);

    // --- instant messages (tnemulvtpanel_msg.cpp) -------------------------------------
    void BellRung();
    void DetectIncomingMessage();
    void AutoReply();
    void CaptureOutgoingMessage();
    void LoadMessageLog();
    void SaveMessageLog();

    // --- mouse navigation (tnemulvtpanel_mouse.cpp) -----------------------------------
    void EmuMouseDown(TTnEmulVT* sender, Qt::MouseButton button, Qt::KeyboardModifiers mods, int x, int y);
    void EmuMouseUp(TTnEmulVT* sender, Qt::MouseButton button, Qt::KeyboardModifiers mods, int x, int y);
    void EmuMouseMove(TTnEmulVT* sender, Qt::MouseButton button, Qt::KeyboardModifiers mods, int x, int y);

    // --- messages, navigation and clipboard: more operations and the main window's
    //     hooks they reach (tnemulvtpanel_msg.cpp, _mouse.cpp, _clip.cpp) --------------
    void AddMessage(bool incoming, const std::string& sender, const std::string& text);
    TScreenKind RecognizeScreen() const;   // the kind of board screen shown
    int LastListRow() const;
    void UpdateHoverCursor(int x, int y);
    void ClickAt(int x, int y);
    void SendNavKey(TNavAction action, int clickCol, int caretRow, int clickRow);
    void CopySelection(bool ansi);
    void PasteClipboard(bool ansi);
    void WrapPasteClipboard();
    // Colour text of cells startCol..endCol of a view row (TopLine added).
    std::string LineToAnsi(int row, int startCol, int endCol) const;
    // The main window's tray notice (page, title, text); nothing while unbound.
    std::function<void(QWidget* page, const QString& title, const QString& text)> ShowMessageBalloon;
    QPointer<QMenu> PopupMenu1;     // the tab strip's popup menu, set by the main window

    // --- article capture (tnemulvtpanel_capture.cpp, _batch.cpp, _zmodem.cpp) -----------
    // Each runs on its own, on timers: a call starts it and returns. A closed tab stops
    // it; a second start while one runs is refused.
    // The reader the capture fills, asked each time it is needed (none: nothing is
    // captured); set by the main window.
    std::function<TArticleReader*()> Reader;
    // A chunk (after the terminal took it in) joins the page being judged; judged after
    // its pause (type 0: 200 ms, else 100 ms) from the first chunk. No buffer: judged
    // after that pause, chunks meanwhile making a page of their own afterwards.
    void CaptureMaplePage(char* buffer, int len);
    void CaptureArticlePage(char* buffer, int len);
    // Starts capturing the article at the cursor (or the one being read). It ends on the
    // article's last page, a key in the terminal, a closed link, the program's end or
    // CaptureIdleLimitMs without a page; sender null: the article is then filed.
    void StartCapture(QObject* sender);
    void NextArticle();
    void PrevArticle();
    // False on a ZModem site, where the batches are not offered (its notice is shown).
    bool BatchOffered();
    // Starts a batch; done runs once when it ends: at once when it is refused or ends
    // before the call returns, else from the event loop (also when the tab is closed).
    void BatchCapture(int count, std::function<void()> done = {});
    void BatchSave(const std::string& keyword, int count, std::function<void()> done = {});
    // Reads the subject of the list row at the cursor for done: at once, or, with the
    // cursor on the bottom row, from the event loop once it left it (at most
    // KeywordLimitMs). Never runs when the tab is closed first; refused while busy.
    void GetThreadKeyword(std::function<void(const std::string&)> done);
    void ArchiveArticle();
    void ArchiveReceiveBegin();
    void ArchiveReceived();
    // A capture, batch or subject read runs.
    bool CaptureBusy() const { return run_.Busy() || bool(keywordDone_); }
    // The ZModem capture's handlers are bound for one transfer.
    bool ArchiveBound() const { return zBound_; }
    // Limits in milliseconds (tests shorten them).
    int CaptureIdleLimitMs = 20000;   // a capture without a page ends
    int BatchStallLimitMs = 20000;    // an article of a batch that does not bring the list back
    int KeywordLimitMs = 3000;        // GetThreadKeyword's wait for the cursor to leave row 23
    int SearchLimitMs = 10000;        // the same-subject search's wait
    int ArchiveStartLimitMs = 30000;  // a ZModem capture whose transfer never starts

    // --- seams for tests ---------------------------------------------------------------
    // The screen's logical DPI; IsNormalDpi() unless set.
    std::function<bool()> NormalDpiProbe;
    // The login matcher of the running session (its clock is the seam's MonotonicMs).
    const TLoginMatcher& Login() const { return login_; }
    // The queue between the terminal and the link: its Write hands bytes to the socket.
    TSendQueue& SendQueue() { return outbox_; }

protected:
    void wheelEvent(QWheelEvent* e) override;

private:
    // The parts of ApplySiteRecord: the link's target, proxy and SSH setup; the terminal.
    void ApplyLinkSettings(const TSiteSettings& s, TTnEmulVT& term);
    void ApplyTermSettings(const TSiteSettings& s, TTnEmulVT& term);
    void DnsLookupDone(uint16_t error);
    void OpenSession();
    void UpdateAndCenter();
    void RunLogin(const char* buffer, int len);
    void SendBytes(std::string_view bytes);
    // A stored (Big5) text in the tab's code page; nullopt, said, when it lacks a character.
    std::optional<std::string> TabText(std::string_view big5, const QString& field, bool secret = false);
    // The clipboard's text as a paste sends it; nullopt, said, when the code page lacks one
    // of its characters.
    std::optional<std::string> ClipboardText();
    // Says why a text was not sent: a box from the event loop, one at a time (a refusal
    // while one is up beeps).
    void SayNotSent(const QString& why);
    // Nothing sent after this leaves before ms have passed; what was sent leaves first.
    // The window and the host's data go on meanwhile.
    void Pause(int ms);
    bool NormalDpi() const;
    // The message counters as the message rules keep them, and back.
    TMsgWatch Watch() const;
    void Store(const TMsgWatch& w);

    // Monotonic milliseconds from the seam, for the capture's limits.
    int64_t Now() const;

    // --- the desktop seam, the record, the terminal, the window's callbacks ----------
    Desktop& desktop_;
    TSiteRecord Site;                 // see GetSite
    TTnEmulVT* Emulator = nullptr;    // owned (a child widget)
    TNotifyEvent MoreBeep;            // see SetMoreBeep
    TFuncActionEvent FuncAction;      // see SetFuncAction
    std::function<void(const std::string& link, QWidget* parent)> OpenLink;   // see SetLinkOpener

    // --- session state: the messages, the automatic answer, the copy and navigation
    //     switches, the right button --------------------------------------------------
    QScrollBar* ScrollBar = nullptr;  // owned (a child widget)
    bool Resolving = false;         // the host lookup started by Connect runs
    bool MsgPending = false;
    int32_t BellCount = 0;
    int32_t ChunksSinceBell = 0;
    QPointer<QWidget> TabSheet;     // the tab page holding the panel
    std::vector<TMsgLog> MsgList;   // oldest first
    int32_t SavedCount = 0;
    // The list's length that makes the oldest go (tried again a quarter later when the
    // log could not take them).
    std::size_t MsgTrimAt = kMsgListKeep + kMsgListKeep / 4;
    std::string MsgLogPath;  // the log the list was last read from
    std::string LastReplySender;
    double LastReplyTime = 0;       // date-time as days
    int64_t LastReplyTick = 0;      // LastReplyTime on the monotonic clock (the 10 s rule)
    bool AutoReplyOn = false;
    bool MouseOpOn = false;
    bool AutoCopy = false;
    bool AnsiCopy = false;
    std::string AutoReplyText;
    bool MsgArrived = false;
    int32_t RightClickX = 0;
    int32_t RightClickY = -1;
    uint32_t PopupTick = 0;
    // --- the connection, links and the capture's counters -----------------------------
    bool DataSeen = false;          // data arrived since Connect
    std::string ConnectText;        // sent once the session connects
    bool notSentShown_ = false;     // a box saying why a text was not sent is up or on its way
    bool OverLink = false;
    int32_t CaptureFirstRow = 0;
    int32_t CapturePageCount = 0;
    bool ArticleDone = false;

    // --- article capture state ---------------------------------------------------------
    QTimer* OneShot(Qt::TimerType type);
    void MakeCaptureTimers();
    TArticleReader* ReaderNow() const;
    void CaptureChunk(const char* buffer, int len, int waitMs);
    void JudgeCapturePage(const std::string* buffer);
    void EndCapture();
    // The capture itself (a batch's too, which has its own refusal); fileIt: file the
    // article when it ends.
    void BeginCapture(bool fileIt);
    // The right-clicked row for the capture starting now, on the screen's rows (-1: none);
    // a capture takes it once.
    int TakeRightClickRow();
    void CaptureWatchStep();
    void CaptureMayBeOver();
    void FinishCapture(bool file);
    // The reader's next or previous on an article's prompt: the keys that leave it.
    void LeaveArticle(bool previous);
    // A running capture takes no more pages and ends with what it has.
    void StopTakingPages();
    void ProgramEnding();
    // The batch: refused on a ZModem site (with its notice) and while one runs.
    void StartBatch(int count, const std::string* keyword, std::function<void()> done);
    void NextBatchArticle();
    void BatchAfter(int ms, TCaptureStage step);
    void BatchStep();
    bool SearchOver() const;
    void EndBatch();
    void TellBatchDone();
    void StopBatchForClose();
    void KeywordStep();
    void UnbindArchive();
    void WatchArchive();
    TCaptureRun run_;                 // where the capture and a batch stand
    bool captureFiles_ = false;       // the capture files its article when it ends
    TColorStringList article_;        // the article this tab's capture builds
    int64_t lastPageMs_ = 0;          // when the capture last took a page (or started)
    std::string pageBuffer_;          // the chunks since the page's first, judged together
    std::string heldChunks_;          // chunks during a page judged with no buffer
    int pageWaitMs_ = 0;
    QTimer *pageTimer_ = nullptr, *barePageTimer_ = nullptr, *captureWatch_ = nullptr, *openTimer_ = nullptr;
    QTimer* batchTimer_ = nullptr;
    std::function<void()> batchDone_;
    bool batchStarting_ = false;      // StartBatch is on the stack
    int batchCount_ = 0, batchTried_ = 0;
    bool batchSubject_ = false, batchGoOn_ = false;
    std::string batchKeyword_, searchRow_;
    int64_t articleSinceMs_ = 0, searchSinceMs_ = 0;
    QTimer* keywordTimer_ = nullptr;
    std::function<void(const std::string&)> keywordDone_;
    int64_t keywordSinceMs_ = 0;
    bool zBound_ = false, zStarted_ = false;
    int64_t zSinceMs_ = 0;
    std::string zPreset_;             // the archive name reserved for the transfer
    std::function<void(TTnCnx*)> zSavedBegin_, zSavedEnd_;
    std::string zSavedPath_;
    QTimer* zWatch_ = nullptr;

    TSendQueue outbox_;               // everything the terminal sends, behind the pauses

    TTabImage tabImage_ = TTabImage::Closed;
    int wheelRest_ = 0;             // wheel delta not yet a whole notch
    TLoginMatcher login_;
};

}  // namespace norva
