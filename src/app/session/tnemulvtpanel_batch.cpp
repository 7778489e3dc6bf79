// Terminal application session: the panel's batch captures and the subject of a list
// row, as steps on timers — the continuous batch takes the entries below the cursor, the
// same-subject batch follows the board's title search; each article must bring the list
// back within 20 s. A key, a closed link or the program's end stops them; a closed tab
// takes its timers with it.
#include "app/session/tnemulvtpanel.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QTimer>

#include "app/model/capture.h"
#include "app/session/articlereader.h"
#include "app/session/desktopseam.h"
#include "term/tnemulvt.h"

namespace norva {

namespace {

}  // namespace

bool TTnEmulVTPanel::BatchOffered() {
    if (Site.IsBBS && Site.ZModem) {
        desktop_.MessageBox(this, "NORVA", "This function is under construction.", QMessageBox::Ok,
                                QMessageBox::Ok, QMessageBox::Information);
        return false;
    }
    return true;
}

void TTnEmulVTPanel::BatchCapture(int count, std::function<void()> done) { StartBatch(count, nullptr, std::move(done)); }

void TTnEmulVTPanel::BatchSave(const std::string& keyword, int count, std::function<void()> done) {
    StartBatch(count, &keyword, std::move(done));
}

void TTnEmulVTPanel::StartBatch(int count, const std::string* keyword, std::function<void()> done) {
    TArticleReader* reader = ReaderNow();
    if (!BatchOffered() || CaptureBusy() || !reader) {
        if (done) done();
        return;
    }
    MakeCaptureTimers();
    batchDone_ = std::move(done);
    batchCount_ = count;
    batchTried_ = 0;
    batchSubject_ = keyword != nullptr;
    batchKeyword_ = keyword ? *keyword : std::string();
    batchGoOn_ = true;
    run_.StartBatch();
    reader->SetIndicator(TArticleReader::kMaroon);
    batchStarting_ = true;  // an end before this returns tells the caller at once
    NextBatchArticle();
    batchStarting_ = false;
}

void TTnEmulVTPanel::NextBatchArticle() {
    if (!run_.BatchRunning() || !batchGoOn_ || batchTried_ >= batchCount_ || !Emulator->IsConnected()) return EndBatch();
    ++batchTried_;
    articleSinceMs_ = Now();
    ArticleDone = false;
    if (!batchSubject_) SendBytes("\x1bOB");  // the entry below; the same subject starts at the cursor
    run_.Step(TCaptureStage::NextArticle);
    BeginCapture(true);
    // Nothing to capture there: the wait for the list starts all the same.
    if (run_.Stage() == TCaptureStage::NextArticle) BatchAfter(100, TCaptureStage::ArticleTaken);
}

void TTnEmulVTPanel::BatchAfter(int ms, TCaptureStage step) {
    run_.Step(step);
    batchTimer_->start(ms);
}

bool TTnEmulVTPanel::SearchOver() const {
    return Now() - searchSinceMs_ > SearchLimitMs || Emulator->Screen.Row() <= 22 || !Emulator->IsConnected() ||
           !run_.BatchRunning();
}

void TTnEmulVTPanel::BatchStep() {
    TScreen& s = Emulator->Screen;
    switch (run_.Stage()) {
    case TCaptureStage::Idle:
    case TCaptureStage::Opening:
    case TCaptureStage::FirstPage:
    case TCaptureStage::Paging:
    case TCaptureStage::Settling: return;  // no step of a batch between its articles
    case TCaptureStage::AwaitList:
        if (IsArticleList(s, BoardKind(Site)) && run_.PageState() == TCaptureState::Idle) ArticleDone = true;
        [[fallthrough]];
    case TCaptureStage::ArticleTaken:
        if (!ArticleDone) {
            if (Now() - articleSinceMs_ <= BatchStallLimitMs && run_.BatchRunning() && Emulator->IsConnected())
                return BatchAfter(100, TCaptureStage::AwaitList);
            run_.StopBatch();  // the article stalled: the batch ends after it
        }
        if (!batchSubject_) return NextBatchArticle();
        return BatchAfter(200, ArticleDone ? TCaptureStage::SearchType : TCaptureStage::NextArticle);
    case TCaptureStage::SearchType:
        // The board's title search, its input line cleared first.
        searchRow_ = std::string(RowBytes(s, s.Row()));
        SendBytes("/\x01" + batchKeyword_ + "\x0b");
        return BatchAfter(100, TCaptureStage::SearchEnter);
    case TCaptureStage::SearchEnter:
        searchSinceMs_ = Now();
        return BatchAfter(200, TCaptureStage::SearchSettle);
    case TCaptureStage::SearchSettle:
        SendBytes("\r");
        return BatchAfter(300, TCaptureStage::SearchMove);
    case TCaptureStage::SearchMove:
        SendBytes("\x1bOA\x1bOB");  // off the entry and back, so the cursor row is drawn
        [[fallthrough]];
    case TCaptureStage::SearchWait:
        return SearchOver() ? BatchAfter(100, TCaptureStage::SearchCompare) : BatchAfter(200, TCaptureStage::SearchWait);
    case TCaptureStage::SearchCompare:
        if (RowBytes(s, s.Row()) == searchRow_) batchGoOn_ = false;  // the search found no further article
        return BatchAfter(200, TCaptureStage::NextArticle);
    case TCaptureStage::NextArticle: return NextBatchArticle();
    }
}

void TTnEmulVTPanel::EndBatch() {
    run_.EndBatch();
    if (batchTimer_) batchTimer_->stop();
    if (TArticleReader* reader = ReaderNow()) reader->SetIndicator(TArticleReader::kGreen);
    TellBatchDone();
}

void TTnEmulVTPanel::TellBatchDone() {
    std::function<void()> done;
    done.swap(batchDone_);
    if (!done) return;
    // From a step on a timer the caller hears of it from the event loop, outside this
    // tab's own handlers (the hand-over may ask the user, the tab may be closed meanwhile).
    if (batchStarting_) done();
    else QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(done), Qt::QueuedConnection);
}

void TTnEmulVTPanel::StopBatchForClose() {
    if (!run_.InBatch()) return;
    run_.EndBatch();
    TellBatchDone();
}

// --- the subject of the list row -------------------------------------------------------

void TTnEmulVTPanel::GetThreadKeyword(std::function<void(const std::string&)> done) {
    if (CaptureBusy()) return;
    TScreen& s = Emulator->Screen;
    if (s.Row() != 23) {
        done(ThreadKeyword(s));
        return;
    }
    // The bottom row holds no entry: the cursor steps up and back to one.
    MakeCaptureTimers();
    SendBytes("\x1bOA\x1bOB");
    keywordDone_ = std::move(done);
    keywordSinceMs_ = Now();
    KeywordStep();
}

void TTnEmulVTPanel::KeywordStep() {
    TScreen& s = Emulator->Screen;
    if (s.Row() == 23 && Now() - keywordSinceMs_ < KeywordLimitMs && Emulator->IsConnected()) {
        keywordTimer_->start(100);
        return;
    }
    std::function<void(const std::string&)> done;
    done.swap(keywordDone_);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [done = std::move(done), keyword = ThreadKeyword(s)] { done(keyword); },
        Qt::QueuedConnection);
}

}  // namespace norva
