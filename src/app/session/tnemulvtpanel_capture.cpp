// Terminal application session: the panel's article capture — pages taken as they are
// judged whole, the waits that serve events (ending on a limit, a closed link or a freed
// panel), the batches and the ZModem capture.
#include "app/session/tnemulvtpanel.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QMessageBox>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include "app/model/capture.h"
#include "app/model/cliptext.h"
#include "app/model/mousenav.h"
#include "app/ui/aread.h"
#include "app/ui/desktop.h"
#include "net/telnet/tncnx.h"
#include "net/zmodem/zmodemengine.h"
#include "platform/files.h"
#include "shared/archive.h"
#include "shared/qtbinding.h"
#include "shared/textview.h"
#include "term/tnemulvt.h"

namespace norva {

namespace {

constexpr int kMapleWaitMs = 200, kArticleWaitMs = 100;
constexpr int kServeStepMs = 10;

int64_t Now() { return TheDesktop().MonotonicMs(); }

// How a wait that serves events ended.
enum class TServed { Waited, Freed, Ending };

// Serves events for about ms milliseconds (0: the events waiting now). Freed: the panel
// went meanwhile. Ending: the program's loop was told to end, so every loop started from
// now on returns at once; the panel's capture and batch then end as they do on a key.
TServed Serve(const QPointer<TTnEmulVTPanel>& self, int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    const int rc = loop.exec();
    if (self.isNull()) return TServed::Freed;
    if (rc >= 0) return TServed::Waited;
    self->CaptureState = 0;
    self->BatchRunning = false;
    return TServed::Ending;
}

// Serves the events waiting now; false when the panel was freed.
bool Pump(const QPointer<TTnEmulVTPanel>& self) { return Serve(self, 0) != TServed::Freed; }

}  // namespace

// --- pages -------------------------------------------------------------------------------

void TTnEmulVTPanel::CaptureMaplePage(char* buffer, int len) { CaptureChunk(buffer, len, kMapleWaitMs); }
void TTnEmulVTPanel::CaptureArticlePage(char* buffer, int len) { CaptureChunk(buffer, len, kArticleWaitMs); }

void TTnEmulVTPanel::CaptureChunk(const char* buffer, int len, int waitMs) {
    if (!buffer) {
        Pause(waitMs);
        JudgeCapturePage(nullptr);
        return;
    }
    if (!pageTimer_) {
        pageTimer_ = new QTimer(this);
        pageTimer_->setSingleShot(true);
        // Never early (a page judged before its wait is out may be half drawn), and not
        // 5 % late per page as a coarse timer may be.
        pageTimer_->setTimerType(Qt::PreciseTimer);
        connect(pageTimer_, &QTimer::timeout, this, [this] {
            std::string page;
            page.swap(pageBuffer_);
            if (CaptureState != 0) JudgeCapturePage(&page);
        });
    }
    if (!pageTimer_->isActive()) {
        pageBuffer_.assign(buffer, static_cast<size_t>(std::max(len, 0)));
        pageTimer_->start(waitMs);
    } else {
        pageBuffer_.append(buffer, static_cast<size_t>(std::max(len, 0)));
    }
}

void TTnEmulVTPanel::JudgeCapturePage(const std::string* buffer) {
    TAnsiReadForm* reader = AnsiReadForm();
    if (!reader) {
        CaptureState = 0;
        return;
    }
    std::string_view b = buffer ? std::string_view(*buffer) : std::string_view();
    TPageStep st = JudgePage(Site.BBSType, Emulator->Screen, buffer ? &b : nullptr, CaptureState, CaptureFirstRow,
                             CapturePageCount, reader->Article);
    if (!st.Judged) return;
    CaptureState = st.State;
    CaptureFirstRow = st.FirstRow;
    CapturePageCount = st.PageCount;
    if (st.ListBack) {
        reader->RefreshView();
        reader->TextView1->viewport()->update();
        return;
    }
    if (!st.Take) return;
    // Live rows, whatever the view shows of the scroll-back.
    const TScreenText live(Emulator->Screen, 0);
    for (int row = st.StartRow; row < st.EndRow; ++row)
        reader->AddArticleLine(norva::LineToAnsi(live, row, 0, 131, Emulator->SelectMode()));
    reader->RefreshView();
    lastPageMs_ = Now();
    SendBytes(st.Key);
}

void TTnEmulVTPanel::EndCapture() {
    CaptureState = 0;
    BatchRunning = false;
    if (pageTimer_) pageTimer_->stop();
    pageBuffer_.clear();
    UnbindArchive();
}

// --- the capture -------------------------------------------------------------------------

void TTnEmulVTPanel::StartCapture(QObject* sender) {
    if (!Emulator->IsConnected()) return;
    if (Site.IsBBS && Site.ZModem) {
        ArchiveArticle();
        return;
    }
    // A capture during one would clear its article and nest its wait.
    if (capturing_) return;
    QPointer<TAnsiReadForm> reader = AnsiReadForm();
    if (!reader) return;
    const QPointer<TTnEmulVTPanel> self(this);
    capturing_ = true;
    reader->SetIndicator(TAnsiReadForm::kMaroon);
    TScreen& s = Emulator->Screen;
    const bool list = IsArticleList(s, Site.BBSType);
    const bool more = IsMorePrompt(s);
    lastPageMs_ = Now();
    auto runPage = [this] {
        if (Site.BBSType == 0) CaptureMaplePage(nullptr, 0);
        else if (Site.BBSType == 1 || Site.BBSType == 2) CaptureArticlePage(nullptr, 0);
    };
    if ((list || more) && CaptureState == 0) {
        CaptureState = 1;
        reader->ClearArticle();
        CapturePageCount = 0;
        if (more) {
            runPage();
        } else {
            const int clickRow = RightClickY > 0 ? Emulator->PixelToRow(RightClickY) : -1;
            for (const std::string& k : OpenArticleKeys(s.Row, clickRow, norva::LastListRow(TScreenText(s, 0)))) SendBytes(k);
        }
    } else {
        reader->ClearArticle();
        runPage();
    }
    reader->Panel = this;
    reader->TextView1->setFont(Emulator->font());
    reader->TextView1->SetFontColor(FromQColor(Emulator->GetPaletteColor(7)));
    reader->TextView1->SetColor(FromQColor(Emulator->BackColor()));
    reader->show();
    while (CaptureState != 0) {
        // The tab was closed: nothing of it is left to touch.
        if (Serve(self, kServeStepMs) == TServed::Freed) return;
        if (!reader) break;
        if (!Emulator->IsConnected() || Now() - lastPageMs_ > CaptureIdleLimitMs) {
            CaptureState = 0;  // what was taken stays
            if (pageTimer_) pageTimer_->stop();
        }
    }
    capturing_ = false;
    if (!reader) return;
    if (FullReadAutoSave || !sender) {
        reader->BatchTitle.clear();
        if (!reader->SaveArticleToArchive("")) BatchRunning = false;  // reported; a batch ends
    }
    reader->SetIndicator(TAnsiReadForm::kGreen);
}

void TTnEmulVTPanel::NextArticle() {
    if (!Emulator->IsConnected() || CaptureBusy()) return;
    const QPointer<TTnEmulVTPanel> self(this);
    if (IsArticleList(Emulator->Screen, Site.BBSType) && CaptureState == 0) {
        SendBytes("\x1bOB");
        if (!Pump(self)) return;
        StartCapture(this);
        return;
    }
    std::string keys = LeaveArticleKeys(Emulator->Screen, false);
    if (!keys.empty()) SendBytes(keys);
}

void TTnEmulVTPanel::PrevArticle() {
    if (!Emulator->IsConnected() || CaptureBusy()) return;
    if (IsListHeader(Emulator->Screen)) {
        SendBytes("\x1bOA");
        StartCapture(this);
        return;
    }
    std::string keys = LeaveArticleKeys(Emulator->Screen, true);
    if (!keys.empty()) SendBytes(keys);
}

// --- batches -----------------------------------------------------------------------------

bool TTnEmulVTPanel::WaitArticleDone(int64_t since) {
    const QPointer<TTnEmulVTPanel> self(this);
    Pause(100);
    while (!ArticleDone) {
        if (Now() - since > BatchStallLimitMs || !BatchRunning || !Emulator->IsConnected()) {
            BatchRunning = false;
            break;
        }
        Pause(100);
        if (!Pump(self)) return false;
        if (IsArticleList(Emulator->Screen, Site.BBSType) && CaptureState == 0) ArticleDone = true;
    }
    return true;
}

bool TTnEmulVTPanel::BatchOffered() {
    if (Site.IsBBS && Site.ZModem) {
        TheDesktop().MessageBox(this, "NORVA", "This function is under construction.", QMessageBox::Ok,
                                QMessageBox::Ok, QMessageBox::Information);
        return false;
    }
    return true;
}

bool TTnEmulVTPanel::BeginBatch() {
    if (!BatchOffered()) return false;
    TAnsiReadForm* reader = AnsiReadForm();
    if (CaptureBusy() || !reader) return false;
    batching_ = true;
    BatchRunning = true;
    reader->SetIndicator(TAnsiReadForm::kMaroon);
    return true;
}

void TTnEmulVTPanel::EndBatch() {
    BatchRunning = false;
    batching_ = false;
    if (TAnsiReadForm* reader = AnsiReadForm()) reader->SetIndicator(TAnsiReadForm::kGreen);
}

void TTnEmulVTPanel::BatchCapture(int count) {
    if (!BeginBatch()) return;
    const QPointer<TTnEmulVTPanel> self(this);
    for (int tried = 0; BatchRunning && tried < count && Emulator->IsConnected(); ++tried) {
        const int64_t since = Now();
        ArticleDone = false;
        SendBytes("\x1bOB");
        StartCapture(nullptr);
        if (!self || !WaitArticleDone(since)) return;
    }
    EndBatch();
}

void TTnEmulVTPanel::BatchSave(const std::string& keyword, int count) {
    if (!BeginBatch()) return;
    const QPointer<TTnEmulVTPanel> self(this);
    TScreen& s = Emulator->Screen;
    bool goOn = true;
    for (int tried = 0; BatchRunning && goOn && tried < count && Emulator->IsConnected(); ++tried) {
        const int64_t since = Now();
        ArticleDone = false;
        StartCapture(nullptr);
        if (!self || !WaitArticleDone(since)) return;
        if (ArticleDone) {
            Pause(200);
            if (!Pump(self)) return;
            const std::string before(RowBytes(s, s.Row));
            SendBytes("/\x01" + keyword + "\x0b");
            Pause(100);
            if (!Pump(self)) return;
            const int64_t searched = Now();
            bool first = true;
            do {
                Pause(200);
                if (!Pump(self)) return;
                if (first) {
                    SendBytes("\r");
                    Pause(300);
                    if (!Pump(self)) return;
                    SendBytes("\x1bOA\x1bOB");
                    first = false;
                }
            } while (!(Now() - searched > SearchLimitMs || s.Row <= 22 || !Emulator->IsConnected() || !BatchRunning));
            Pause(100);
            if (!Pump(self)) return;
            if (RowBytes(s, s.Row) == before) goOn = false;  // the search did not move
        }
        Pause(200);
    }
    EndBatch();
}

std::string TTnEmulVTPanel::GetThreadKeyword() {
    const QPointer<TTnEmulVTPanel> self(this);
    TScreen& s = Emulator->Screen;
    if (s.Row == 23) {
        SendBytes("\x1bOA\x1bOB");
        const int64_t since = Now();
        for (TServed served = TServed::Waited;
             served == TServed::Waited && s.Row == 23 && Now() - since < KeywordLimitMs && Emulator->IsConnected();)
            if ((served = Serve(self, 100)) == TServed::Freed) return {};
    }
    return ThreadKeyword(s);
}

// --- ZModem capture ---------------------------------------------------------------------

void TTnEmulVTPanel::ArchiveArticle() {
    TScreen& s = Emulator->Screen;
    const bool list = IsArticleList(s, Site.BBSType);
    if (!list && !IsMorePrompt(s) && !IsReadPrompt(s)) return;
    if (zBound_) return;  // one transfer at a time
    if (list && RightClickY > 0)
        for (const std::string& k : MoveToRowKeys(s.Row, Emulator->PixelToRow(RightClickY))) SendBytes(k);
    const std::string folder = ProgramFolder() + "archive/";
    struct stat st;
    if ((::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) || ::stat(folder.c_str(), &st) != 0 ||
        !S_ISDIR(st.st_mode)) {
        TheDesktop().ShowError(this, "NORVA", QString("\"%1\" is not a folder; the article cannot be received.")
                                                  .arg(QFile::decodeName(folder.c_str())));
        return;
    }
    // Bound for this one transfer: later downloads of the tab are downloads again.
    TTnCnx* cnx = Emulator->TelnetCnx;
    zSavedBegin_ = cnx->OnRZBegin;
    zSavedEnd_ = cnx->OnRZEnd;
    zSavedPath_ = cnx->DownloadPath;
    cnx->OnRZBegin = [this](TTnCnx*) { ArchiveReceiveBegin(); };
    cnx->OnRZEnd = [this](TTnCnx*) { ArchiveReceived(); };
    cnx->DownloadPath = folder;
    zBound_ = true;
    zStarted_ = false;
    zSinceMs_ = Now();
    WatchArchive();
    SendBytes("\x19y\r\r");
}

void TTnEmulVTPanel::WatchArchive() {
    if (!zWatch_) {
        zWatch_ = new QTimer(this);
        zWatch_->setInterval(100);
        connect(zWatch_, &QTimer::timeout, this, [this] {
            if (!zBound_) return zWatch_->stop();
            TTnCnx* cnx = Emulator->TelnetCnx;
            const bool inTransfer = cnx->FilterState() != fsIdle;
            if (inTransfer) zStarted_ = true;
            // A cancelled transfer fires no end; one that never starts is given up.
            const bool cancelled = zStarted_ && !inTransfer;
            const bool neverStarted = !zStarted_ && Now() - zSinceMs_ > ArchiveStartLimitMs;
            if (cancelled || neverStarted || !Emulator->IsConnected()) {
                UnbindArchive();
                if (cancelled) {
                    TheDesktop().ShowError(this, "NORVA", "The article did not arrive whole; nothing is filed.");
                }
            }
        });
    }
    zWatch_->start();
}

void TTnEmulVTPanel::UnbindArchive() {
    if (!zBound_) return;
    zBound_ = false;
    if (zWatch_) zWatch_->stop();
    TTnCnx* cnx = Emulator->TelnetCnx;
    cnx->OnRZBegin = zSavedBegin_;
    cnx->OnRZEnd = zSavedEnd_;
    cnx->DownloadPath = zSavedPath_;
    // A reserved name the transfer never filled goes.
    if (!zPreset_.empty()) {
        const std::string path = ProgramFolder() + "archive/" + zPreset_;
        struct stat st;
        if (::stat(path.c_str(), &st) == 0 && st.st_size == 0) ::unlink(path.c_str());
        zPreset_.clear();
    }
}

void TTnEmulVTPanel::ArchiveReceiveBegin() {
    if (!Site.IsBBS) return;
    zStarted_ = true;
    std::string error;
    zPreset_ = ReserveArchiveFile(ProgramFolder() + "archive/", TheDesktop().Now(), &error);
    if (TZModemEngine* e = Emulator->TelnetCnx->Engine(); e && !zPreset_.empty()) e->SetPresetFileName(zPreset_);
}

void TTnEmulVTPanel::ArchiveReceived() {
    if (!Site.IsBBS) return;
    TZModemEngine* e = Emulator->TelnetCnx->Engine();
    const std::string received = e ? e->ReceivedPath() : std::string();
    const bool whole = e && e->LastTransferOk();
    const std::string folder = ProgramFolder();
    const std::string name = received.substr(received.rfind('/') + 1);
    const bool inArchive = received == folder + "archive/" + name;
    if (whole && inArchive && name == zPreset_) zPreset_.clear();  // filled: kept
    UnbindArchive();
    auto path = whole && inArchive ? ArchiveFile(folder, name) : std::nullopt;
    if (!path) {
        TheDesktop().ShowError(this, "NORVA", "The article did not arrive whole; nothing is filed.");
        return;
    }
    TAnsiReadForm* reader = AnsiReadForm();
    if (!reader) return;
    reader->Panel = this;
    reader->show();
    reader->TextView1->LoadFromPath(*path);
    reader->BatchTitle.clear();
    reader->AddBatchItem(name);
    reader->SetIndicator(TAnsiReadForm::kGreen);
}

}  // namespace norva
