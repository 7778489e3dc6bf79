// Terminal application model: the capture's one state and its steps.
#include "app/model/capturerun.h"

namespace norva {

using enum TCaptureStage;

// Opening, Settling and every batch stage read as Idle to the page routines.
TCaptureState TCaptureRun::PageState() const {
    if (stage_ == FirstPage) return TCaptureState::FirstPage;
    if (stage_ == Paging) return TCaptureState::Paging;
    return TCaptureState::Idle;
}

// Relies on the enumerators' order: only Opening, FirstPage, Paging and Settling lie between the
// two bounds.
bool TCaptureRun::Capturing() const { return stage_ >= Opening && stage_ <= Settling; }

void TCaptureRun::Open() {
    if (stage_ == Idle) stage_ = Opening;
}

void TCaptureRun::CancelOpen() {
    if (stage_ == Opening) stage_ = Idle;
}

void TCaptureRun::Begin(bool firstPage) {
    // Any other stage, a capture already running or a batch on another step, is left as it is.
    if (stage_ == Idle || stage_ == NextArticle) stage_ = firstPage ? FirstPage : Settling;
}

void TCaptureRun::Judged(TCaptureState page) {
    // Judgements that arrive while opening, idle or between a batch's articles are ignored.
    if (stage_ != FirstPage && stage_ != Paging && stage_ != Settling) return;
    switch (page) {
    // An idle page state means no more pages, so the capture settles rather than going Idle;
    // Finish ends it.
    case TCaptureState::Idle: stage_ = Settling; break;
    case TCaptureState::FirstPage: stage_ = FirstPage; break;
    case TCaptureState::Paging: stage_ = Paging; break;
    }
}

void TCaptureRun::PageOver() {
    if (stage_ == FirstPage || stage_ == Paging) stage_ = Settling;
}

void TCaptureRun::Interrupt() {
    PageOver();
    StopBatch();
}

void TCaptureRun::Finish() {
    if (!Capturing()) return;
    // A stopping batch still counts as in a batch, so its article also ends at ArticleTaken.
    stage_ = InBatch() ? ArticleTaken : Idle;
}

void TCaptureRun::StartBatch() {
    if (stage_ != Idle) return;
    stage_ = NextArticle;
    batch_ = TBatch::GoingOn;
}

void TCaptureRun::Step(TCaptureStage step) {
    // Moves only from one batch stage to another, so a running capture is never jumped into a
    // batch step.
    if (IsBatchStep(stage_) && IsBatchStep(step)) stage_ = step;
}

void TCaptureRun::StopBatch() {
    if (batch_ == TBatch::GoingOn) batch_ = TBatch::Stopping;
}

void TCaptureRun::EndBatch() {
    if (!InBatch()) return;
    batch_ = TBatch::None;
    // A capture stage is kept, so that capture goes on alone.
    if (IsBatchStep(stage_)) stage_ = Idle;
}

}  // namespace norva
