// Terminal application session: the panel's article capture — the pages, each judged
// once its pause is over, and the run of one capture on timers: it ends on the article's
// last page, a key, a closed link, the program's end or 20 s without a page, and nothing
// of it waits inside a nested event loop. A closed tab takes its timers with it.
#include "app/session/tnemulvtpanel.h"

#include <QCoreApplication>
#include <QTimer>

#include "app/model/capture.h"
#include "app/model/cliptext.h"
#include "app/model/mousenav.h"
#include "app/session/articlereader.h"
#include "app/session/desktopseam.h"
#include "shared/qtbinding.h"
#include "term/tnemulvt.h"

namespace norva {

namespace {

constexpr int kMapleWaitMs = 200, kArticleWaitMs = 100;
constexpr int kWatchStepMs = 10;   // how often a running capture looks at its limits

}  // namespace

TArticleReader* TTnEmulVTPanel::ReaderNow() const { return Reader ? Reader() : nullptr; }

QTimer* TTnEmulVTPanel::OneShot(Qt::TimerType type) {
    auto* t = new QTimer(this);
    t->setSingleShot(true);
    // Never early (a page judged before its pause is out may be half drawn), and not 5 %
    // late a step as a coarse timer may be.
    t->setTimerType(type);
    return t;
}

void TTnEmulVTPanel::MakeCaptureTimers() {
    if (pageTimer_) return;
    pageTimer_ = OneShot(Qt::PreciseTimer);
    connect(pageTimer_, &QTimer::timeout, this, [this] {
        std::string page;
        page.swap(pageBuffer_);
        if (run_.PageState() != TCaptureState::Idle) JudgeCapturePage(&page);
        CaptureMayBeOver();
    });
    barePageTimer_ = OneShot(Qt::PreciseTimer);
    connect(barePageTimer_, &QTimer::timeout, this, [this] {
        JudgeCapturePage(nullptr);
        // What arrived during the pause is a page of its own, as if it came now.
        std::string held;
        held.swap(heldChunks_);
        if (!held.empty() && run_.PageState() != TCaptureState::Idle) CaptureChunk(held.data(), int(held.size()), pageWaitMs_);
        CaptureMayBeOver();
    });
    captureWatch_ = new QTimer(this);
    captureWatch_->setInterval(kWatchStepMs);
    connect(captureWatch_, &QTimer::timeout, this, &TTnEmulVTPanel::CaptureWatchStep);
    openTimer_ = OneShot(Qt::CoarseTimer);
    connect(openTimer_, &QTimer::timeout, this, [this] {
        run_.CancelOpen();
        StartCapture(this);
    });
    batchTimer_ = OneShot(Qt::PreciseTimer);
    connect(batchTimer_, &QTimer::timeout, this, &TTnEmulVTPanel::BatchStep);
    keywordTimer_ = OneShot(Qt::CoarseTimer);
    connect(keywordTimer_, &QTimer::timeout, this, &TTnEmulVTPanel::KeywordStep);
    // The program ending ends a capture and a batch as a key does.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &TTnEmulVTPanel::ProgramEnding);
}

// --- pages -------------------------------------------------------------------------------

void TTnEmulVTPanel::CaptureMaplePage(char* buffer, int len) { CaptureChunk(buffer, len, kMapleWaitMs); }
void TTnEmulVTPanel::CaptureArticlePage(char* buffer, int len) { CaptureChunk(buffer, len, kArticleWaitMs); }

void TTnEmulVTPanel::CaptureChunk(const char* buffer, int len, int waitMs) {
    MakeCaptureTimers();
    const size_t n = buffer ? static_cast<size_t>(std::max(len, 0)) : 0;
    if (!buffer) {
        // Judged with no buffer once its pause is over; chunks meanwhile wait for it.
        pageWaitMs_ = waitMs;
        barePageTimer_->start(waitMs);
    } else if (barePageTimer_->isActive()) {
        heldChunks_.append(buffer, n);
    } else if (!pageTimer_->isActive()) {
        pageBuffer_.assign(buffer, n);
        pageTimer_->start(waitMs);
    } else {
        pageBuffer_.append(buffer, n);
    }
}

void TTnEmulVTPanel::JudgeCapturePage(const std::string* buffer) {
    TArticleReader* reader = ReaderNow();
    if (!reader) {
        run_.PageOver();
        return;
    }
    std::string_view b = buffer ? std::string_view(*buffer) : std::string_view();
    TPageStep st = JudgePage(BoardKind(Site), Emulator->Screen, buffer ? &b : nullptr, run_.PageState(),
                             CaptureFirstRow, CapturePageCount, article_);
    if (!st.Judged) return;
    run_.Judged(st.State);
    CaptureFirstRow = st.FirstRow;
    CapturePageCount = st.PageCount;
    if (st.ListBack) {
        reader->CaptureGrew(this, article_);
        return;
    }
    if (!st.Take) return;
    // Live rows, whatever the view shows of the scroll-back.
    const TScreenText live(Emulator->Screen, 0);
    for (int row = st.StartRow; row < st.EndRow; ++row)
        article_.AddLine(norva::LineToAnsi(live, row, 0, 131, Emulator->SelectMode()));
    reader->CaptureGrew(this, article_);
    lastPageMs_ = Now();
    SendBytes(st.Key);
}

void TTnEmulVTPanel::EndCapture() {
    run_.Interrupt();
    if (pageTimer_) pageTimer_->stop();
    if (barePageTimer_) barePageTimer_->stop();
    pageBuffer_.clear();
    heldChunks_.clear();
    UnbindArchive();
}

// --- one capture -------------------------------------------------------------------------

void TTnEmulVTPanel::StartCapture(QObject* sender) {
    // A capture during one would clear its article; a batch takes its own articles.
    if (CaptureBusy()) return;
    BeginCapture(sender == nullptr);
}

void TTnEmulVTPanel::BeginCapture(bool fileIt) {
    if (!Emulator->IsConnected()) return;
    if (Site.IsBBS && Site.ZModem) {
        ArchiveArticle();
        return;
    }
    TArticleReader* reader = ReaderNow();
    if (!reader) {
        ForgetRightClick();
        return;
    }
    MakeCaptureTimers();
    captureFiles_ = fileIt || FullReadAutoSave;
    reader->SetIndicator(TArticleReader::kMaroon);
    TScreen& s = Emulator->Screen;
    const bool list = IsArticleList(s, BoardKind(Site));
    const bool more = IsMorePrompt(s);
    lastPageMs_ = Now();
    auto runPage = [this] {
        if (BoardKind(Site) == TBoardKind::Maple) CaptureMaplePage(nullptr, 0);
        else if (BoardKind(Site) != TBoardKind::Other) CaptureArticlePage(nullptr, 0);
    };
    // On a list or a more prompt the first page is awaited; elsewhere the page shown is
    // judged as it stands.
    run_.Begin(list || more);
    article_.Clear();
    if (list || more) CapturePageCount = 0;
    if (list && !more) {
        const int clickRow = TakeRightClickRow();
        for (const std::string& k : OpenArticleKeys(s.Row(), clickRow, norva::LastListRow(TScreenText(s, 0)))) SendBytes(k);
    } else {
        runPage();
    }
    ForgetRightClick();  // taken by this capture, or of no use to it
    reader->ShowCapture(this, article_, Emulator->font(), FromQColor(Emulator->GetPaletteColor(7)),
                        FromQColor(Emulator->BackColor()), CodePageForCharset(Site.Charset));
    captureWatch_->start();
    CaptureMayBeOver();
}

int TTnEmulVTPanel::TakeRightClickRow() {
    const int row = RightClickY > 0 ? Emulator->PixelToRow(RightClickY) : -1;
    ForgetRightClick();
    return row;
}

void TTnEmulVTPanel::CaptureWatchStep() {
    if (!ReaderNow()) return FinishCapture(false);  // nothing left to file in
    if (run_.PageState() != TCaptureState::Idle && (!Emulator->IsConnected() || Now() - lastPageMs_ > CaptureIdleLimitMs)) {
        run_.PageOver();  // what was taken stays
        if (pageTimer_) pageTimer_->stop();
    }
    CaptureMayBeOver();
}

void TTnEmulVTPanel::CaptureMayBeOver() {
    // A page judged with no buffer is still part of the capture that began it.
    if (run_.Stage() == TCaptureStage::Settling && !barePageTimer_->isActive()) FinishCapture(true);
}

void TTnEmulVTPanel::FinishCapture(bool file) {
    const bool batchArticle = run_.Capturing() && run_.InBatch();
    run_.Finish();
    captureWatch_->stop();
    TArticleReader* reader = ReaderNow();
    if (file && reader) {
        if (captureFiles_ && !reader->FileArticle(this, article_)) run_.StopBatch();  // reported; a batch ends
        reader->SetIndicator(TArticleReader::kGreen);
    }
    if (batchArticle) BatchAfter(100, TCaptureStage::ArticleTaken);
}

void TTnEmulVTPanel::ProgramEnding() {
    run_.Interrupt();
    openTimer_->stop();
    keywordTimer_->stop();
    keywordDone_ = nullptr;
    barePageTimer_->stop();
    heldChunks_.clear();
    run_.CancelOpen();
    CaptureMayBeOver();
    if (run_.InBatch()) EndBatch();
}

// --- next and previous -----------------------------------------------------------------

void TTnEmulVTPanel::NextArticle() {
    if (!Emulator->IsConnected()) return;
    if (IsArticleList(Emulator->Screen, BoardKind(Site)) && !CaptureBusy()) {
        SendBytes("\x1bOB");
        // The events waiting now are served before the capture opens the entry.
        MakeCaptureTimers();
        run_.Open();
        openTimer_->start(0);
        return;
    }
    LeaveArticle(false);
}

void TTnEmulVTPanel::PrevArticle() {
    if (!Emulator->IsConnected()) return;
    // On a list, whatever the capture does: the entry above is taken. A batch or the
    // subject's read moves the cursor itself, so it is left alone.
    if (IsListHeader(Emulator->Screen) && !run_.InBatch() && !keywordDone_) {
        if (openTimer_) openTimer_->stop();
        run_.CancelOpen();
        StopTakingPages();  // the running capture ends with the article it has
        SendBytes("\x1bOA");
        StartCapture(this);
        return;
    }
    LeaveArticle(true);
}

void TTnEmulVTPanel::LeaveArticle(bool previous) {
    const std::string keys = LeaveArticleKeys(Emulator->Screen, previous);
    if (keys.empty()) return;
    // The article is left: a capture that runs takes no page after the ones it has (it
    // would page on in the list), and is filed as it stands when filing is due.
    StopTakingPages();
    SendBytes(keys);
}

void TTnEmulVTPanel::StopTakingPages() {
    if (!run_.Capturing()) return;
    run_.PageOver();
    pageTimer_->stop();
    barePageTimer_->stop();
    pageBuffer_.clear();
    heldChunks_.clear();
    CaptureMayBeOver();
}

}  // namespace norva
