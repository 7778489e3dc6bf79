// Terminal application model: where the article capture and a batch of captures stand —
// one stage for both, moved by named steps, with the page routines' state and the
// batch's run read from it. The session panel runs the timers, reads the screen and sends
// the keys; this says what runs.
#pragma once

#include <cstdint>

#include "app/model/capture.h"

namespace norva {

enum class TCaptureStage : uint8_t {
    Idle,           // nothing runs
    // One capture, alone or a batch's article.
    Opening,        // the entry below opens once the events waiting now are served
    FirstPage,      // the first page is awaited (the page routines' FirstPage)
    Paging,         // a page with more to follow was taken (Paging)
    Settling,       // the page routines are idle: the capture ends once no page judged
                    // with no buffer is still due
    // A batch between its articles: the timer's next step runs it.
    ArticleTaken,   // the capture ended: the list must come back
    AwaitList,      // ... looked for every 100 ms, for the stall limit
    SearchType,     // same subject: the title search is typed,
    SearchEnter,    // ... its time noted,
    SearchSettle,   // ... entered,
    SearchMove,     // ... the cursor steps off the entry and back,
    SearchWait,     // ... until it leaves the bottom rows
    SearchCompare,  // ... and did it move?
    NextArticle,    // the next article, if the batch goes on
};

// The capture's one state. A step that does not apply to the stage it finds changes
// nothing.
class TCaptureRun {
public:
    TCaptureStage Stage() const { return stage_; }
    // The page routines' state: FirstPage or Paging while a capture takes pages, else Idle.
    TCaptureState PageState() const;
    // A capture or a batch runs.
    bool Busy() const { return stage_ != TCaptureStage::Idle; }
    // A capture runs (Opening to Settling).
    bool Capturing() const;
    bool InBatch() const { return batch_ != TBatch::None; }
    // A batch runs and goes on after its current article.
    bool BatchRunning() const { return batch_ == TBatch::GoingOn; }

    // --- one capture ---------------------------------------------------------------
    // Idle → Opening: the next article of the list opens from the event loop.
    void Open();
    // Opening → Idle: the opening is over (the capture it leads to begins afresh, or the
    // program ends).
    void CancelOpen();
    // Idle or a batch's NextArticle → FirstPage (a list or a more prompt is shown) or
    // Settling (a page is judged as it stands).
    void Begin(bool firstPage);
    // A page judgement's new page state, while a capture takes pages.
    void Judged(TCaptureState page);
    // FirstPage or Paging → Settling: no page is awaited any more (a limit, no reader).
    void PageOver();
    // A key, a closed link or the program's end: no page is awaited and a batch ends
    // after its current article.
    void Interrupt();
    // A capture ends: a batch's article → ArticleTaken, else Idle.
    void Finish();

    // --- a batch -------------------------------------------------------------------
    // Idle → NextArticle, the batch going on.
    void StartBatch();
    // A batch between its articles (the capture of one is over) moves to step, one of
    // the batch's stages.
    void Step(TCaptureStage step);
    // The batch ends after its current article.
    void StopBatch();
    // The batch is over: Idle, or a capture it was running goes on alone.
    void EndBatch();

private:
    enum class TBatch : uint8_t { None, GoingOn, Stopping };
    static bool IsBatchStep(TCaptureStage s) { return s >= TCaptureStage::ArticleTaken; }
    TCaptureStage stage_ = TCaptureStage::Idle;
    TBatch batch_ = TBatch::None;
};

}  // namespace norva
