// The capture's one state: what the page routines, the batch and the busy test read from
// it after a run of steps, and the steps that must not cut a capture short.
#include <gtest/gtest.h>

#include <vector>

#include "app/model/capturerun.h"

using namespace norva;

namespace {

enum Step { kOpen, kCancelOpen, kBeginList, kBeginAsShown, kJudgedIdle, kJudgedPaging, kPageOver, kInterrupt,
            kFinish, kStartBatch, kAwaitList, kNextArticle, kStopBatch, kEndBatch };

// Each step makes exactly one call on the run, so a case's vector replays those calls in order;
// the two Begin steps differ only in the bool passed, and the two Judged steps only in the page
// state passed.
void Apply(TCaptureRun& r, Step s) {
    switch (s) {
    case kOpen: r.Open(); break;
    case kCancelOpen: r.CancelOpen(); break;
    case kBeginList: r.Begin(true); break;
    case kBeginAsShown: r.Begin(false); break;
    case kJudgedIdle: r.Judged(TCaptureState::Idle); break;
    case kJudgedPaging: r.Judged(TCaptureState::Paging); break;
    case kPageOver: r.PageOver(); break;
    case kInterrupt: r.Interrupt(); break;
    case kFinish: r.Finish(); break;
    case kStartBatch: r.StartBatch(); break;
    case kAwaitList: r.Step(TCaptureStage::AwaitList); break;
    case kNextArticle: r.Step(TCaptureStage::NextArticle); break;
    case kStopBatch: r.StopBatch(); break;
    case kEndBatch: r.EndBatch(); break;
    }
}

}  // namespace

// The table gives, for each sequence of steps, what should be read from a fresh run afterwards; a
// case's text is printed beside any failed check to tell which sequence broke.
TEST(CaptureRun, StepsAndWhatIsReadFromThem) {
    using enum TCaptureStage;
    // Stage and page are checked separately because they can differ: after the last page is judged
    // idle the stage is Settling while the page state already reads Idle, and during Opening the
    // page state is Idle too.
    struct Case {
        const char* what;
        std::vector<Step> steps;
        TCaptureStage stage;
        TCaptureState page;
        // The two batch flags can part: in "a key during a batch", Interrupt then Finish leaves
        // BatchRunning false while InBatch stays true with stage ArticleTaken, and only EndBatch
        // clears both.
        bool batchRunning, inBatch;
    } cases[] = {
        {"nothing runs", {}, Idle, TCaptureState::Idle, false, false},
        {"on a list the first page is awaited", {kBeginList}, FirstPage, TCaptureState::FirstPage, false, false},
        {"a page with more to follow", {kBeginList, kJudgedPaging}, Paging, TCaptureState::Paging, false, false},
        {"the last page: settling, the page routines idle", {kBeginList, kJudgedPaging, kJudgedIdle}, Settling,
         TCaptureState::Idle, false, false},
        {"a page judged as shown may page on", {kBeginAsShown, kJudgedPaging}, Paging, TCaptureState::Paging, false,
         false},
        {"a key while paging", {kBeginList, kJudgedPaging, kInterrupt}, Settling, TCaptureState::Idle, false, false},
        {"a capture ends", {kBeginList, kPageOver, kFinish}, Idle, TCaptureState::Idle, false, false},
        {"a judgement after the end changes nothing", {kBeginList, kFinish, kJudgedPaging}, Idle, TCaptureState::Idle,
         false, false},
        {"the next article opens from the event loop", {kOpen}, Opening, TCaptureState::Idle, false, false},
        {"no capture or batch begins while it opens", {kOpen, kBeginList, kStartBatch}, Opening, TCaptureState::Idle,
         false, false},
        {"the opening over, the capture begins", {kOpen, kCancelOpen, kBeginList}, FirstPage, TCaptureState::FirstPage,
         false, false},
        {"a batch starts", {kStartBatch}, NextArticle, TCaptureState::Idle, true, true},
        {"a batch's article", {kStartBatch, kBeginList}, FirstPage, TCaptureState::FirstPage, true, true},
        {"a batch step does not cut its article short", {kStartBatch, kBeginList, kAwaitList}, FirstPage,
         TCaptureState::FirstPage, true, true},
        {"a batch's article ends: the list must come back", {kStartBatch, kBeginList, kJudgedIdle, kFinish},
         ArticleTaken, TCaptureState::Idle, true, true},
        {"a key during a batch: it ends after the article", {kStartBatch, kBeginList, kInterrupt, kFinish},
         ArticleTaken, TCaptureState::Idle, false, true},
        {"a stalled article: stopping, its steps go on", {kStartBatch, kBeginList, kFinish, kStopBatch, kAwaitList},
         AwaitList, TCaptureState::Idle, false, true},
        {"the batch over", {kStartBatch, kBeginList, kFinish, kNextArticle, kEndBatch}, Idle, TCaptureState::Idle,
         false, false},
        {"a batch ended while its article runs: the capture goes on alone", {kStartBatch, kBeginList, kEndBatch},
         FirstPage, TCaptureState::FirstPage, false, false},
        {"... and then ends into idle", {kStartBatch, kBeginList, kEndBatch, kFinish}, Idle, TCaptureState::Idle, false,
         false},
        {"no batch step without a batch", {kBeginList, kFinish, kAwaitList}, Idle, TCaptureState::Idle, false, false},
    };
    for (const Case& c : cases) {
        // A new run per case keeps state from leaking between cases; the empty step list thus
        // checks the defaults, stage Idle and both flags false.
        TCaptureRun r;
        for (Step s : c.steps) Apply(r, s);
        EXPECT_EQ(r.Stage(), c.stage) << c.what;
        EXPECT_EQ(r.PageState(), c.page) << c.what;
        EXPECT_EQ(r.BatchRunning(), c.batchRunning) << c.what;
        EXPECT_EQ(r.InBatch(), c.inBatch) << c.what;
        // Busy has no column of its own: it is expected true exactly when the stage is not Idle,
        // so an Opening or ArticleTaken run counts as busy even though its page state reads Idle.
        EXPECT_EQ(r.Busy(), c.stage != Idle) << c.what;
    }
}
