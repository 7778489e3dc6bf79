// The frame pacer of the terminal's repaints: the first change after a quiet frame is drawn
// at once, later ones in the same frame wait for its end, and a wait always ends in a draw.
#include "term/framepace.h"

#include <gtest/gtest.h>

using namespace norva;

namespace {

constexpr int F = TFramePacer::FrameMs;

TEST(FramePacer, StepsThroughAFlood) {
    // Each row: a change at `at` ms, or (due) the end of the running wait at `at` ms.
    struct Step { const char* name; std::int64_t at; bool due; TPaceStep step; int waitMs; } steps[] = {
        {"first_change_ever", 1000, false, TPaceStep::DrawNow, 0},
        {"same_frame", 1003, false, TPaceStep::StartWait, F - 3},
        {"held_with_it", 1010, false, TPaceStep::Hold, 0},
        {"held_late_in_the_frame", 1000 + F + 5, false, TPaceStep::Hold, 0},   // the wait has not run yet
        {"wait_ends", 1000 + F + 6, true, TPaceStep::DrawNow, 0},
        {"change_just_after", 1000 + F + 7, false, TPaceStep::StartWait, F - 1},
        {"wait_ends_again", 1000 + 2 * F + 6, true, TPaceStep::DrawNow, 0},
        {"quiet_for_a_frame", 1000 + 3 * F + 6, false, TPaceStep::DrawNow, 0},
        {"quiet_much_longer", 90000, false, TPaceStep::DrawNow, 0},
        {"next_in_frame", 90000 + F - 1, false, TPaceStep::StartWait, 1},
    };
    TFramePacer pacer;
    for (const Step& s : steps) {
        if (s.due) {
            ASSERT_TRUE(pacer.Waiting()) << s.name;
            pacer.Due(s.at);
            EXPECT_FALSE(pacer.Waiting()) << s.name;
            continue;
        }
        EXPECT_EQ(pacer.Change(s.at), s.step) << s.name;
        if (s.step == TPaceStep::StartWait) {
            EXPECT_EQ(pacer.WaitMs(), s.waitMs) << s.name;
        }
        EXPECT_EQ(pacer.Waiting(), s.step != TPaceStep::DrawNow) << s.name;
    }
}

TEST(FramePacer, AFloodDrawsOncePerFrame) {
    // A change every millisecond for one second: about one draw a frame, never one a change.
    TFramePacer pacer;
    int draws = 0;
    std::int64_t dueAt = -1;
    for (std::int64_t t = 0; t < 1000; ++t) {
        if (t == dueAt) {
            pacer.Due(t);
            ++draws;
            dueAt = -1;
        }
        switch (pacer.Change(t)) {
        case TPaceStep::DrawNow: ++draws; break;
        case TPaceStep::StartWait: dueAt = t + pacer.WaitMs(); break;
        case TPaceStep::Hold: break;
        }
    }
    EXPECT_GE(draws, 1000 / F - 1);
    EXPECT_LE(draws, 1000 / F + 2);
}

}  // namespace
