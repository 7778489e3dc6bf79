// The capture's waits that must end on their own: the list-row subject's wait for the
// cursor to leave the bottom row (3 s), and a ZModem capture whose transfer never starts
// (30 s) or whose link closes. The clock is the desktop seam's, run fast.
#include "boardsession.h"
#include "common/editsite.h"

#include "net/telnet/tncnx.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

using namespace boardtest;
using namespace norva;

namespace {

// Moves the seam's clock on by step ms every 5 ms of real time while it lives.
struct FastClock {
    QTimer timer;
    explicit FastClock(RecordingDesktop& desk, int step) {
        QObject::connect(&timer, &QTimer::timeout, [&desk, step] { desk.Offset += step; });
        timer.start(5);
    }
};

}  // namespace

TEST(CaptureLimits, SubjectWaitEndsAfterThreeSeconds) {
    if (!HaveBoard()) GTEST_SKIP() << "no /usr/bin/python3";
    Session s(0, "", "quiet");  // a board that answers no key
    ASSERT_TRUE(s.Connected());
    s.board->WaitFor([] { return false; }, 200);
    TScreen& screen = s.panel->GetEmulator()->Screen;
    screen.FeedString("\x1b[24;1H\x1b[K    9 + 12/16 author       " + B5("討論 主題") + " same\x1b[24;1H");
    ASSERT_EQ(screen.Row(), 23);
    const std::string before = s.Received();
    FastClock fast(s.desk, 200);
    const int64_t start = TheDesktop().MonotonicMs();
    QElapsedTimer real;
    real.start();
    std::string keyword;
    bool read = false;
    s.panel->GetThreadKeyword([&](const std::string& k) {
        keyword = k;
        read = true;
    });
    ASSERT_TRUE(testkit::WaitFor([&] { return read; }, 10000));
    const int64_t waited = TheDesktop().MonotonicMs() - start;
    EXPECT_GE(waited, 3000);
    EXPECT_LT(real.elapsed(), 2500);  // ended by the seam's clock, not by waiting it out
    EXPECT_EQ(keyword, B5("討論 主題") + " same");
    s.board->WaitFor([&] { return s.Received().size() > before.size(); }, 2000);
    EXPECT_EQ(s.Received().substr(before.size()), "\x1bOA\x1bOB");
}

TEST(CaptureLimits, ZModemBindingEndsWithoutATransfer) {
    if (!HaveBoard()) GTEST_SKIP() << "no /usr/bin/python3";
    enum End { kNoTransfer, kHangUp };
    for (End end : {kNoTransfer, kHangUp}) {
        const char* label = end == kNoTransfer ? "no transfer" : "hang-up";
        Session s(0, "kind=0");  // the board has no article to send by ZModem
        testsite::EditSite(s.panel, [](TSiteRecord& r) { r.ZModem = 1; });
        ASSERT_TRUE(s.Open()) << label;
        TTnCnx* cnx = s.panel->GetEmulator()->TelnetCnx();
        const std::string downloads = cnx->DownloadPath();
        s.panel->StartCapture(s.panel);
        ASSERT_TRUE(s.panel->ArchiveBound()) << label;
        EXPECT_EQ(cnx->DownloadPath(), ProgramFolder() + "archive/") << label;
        if (end == kNoTransfer) {
            s.desk.Offset += 29000;
            s.board->WaitFor([] { return false; }, 400);
            EXPECT_TRUE(s.panel->ArchiveBound()) << label;  // still within its 30 s
            s.desk.Offset += 1500;
        } else {
            s.board->Command("close");
        }
        EXPECT_TRUE(s.board->WaitFor([&] { return !s.panel->ArchiveBound(); }, 3000)) << label;
        EXPECT_EQ(cnx->DownloadPath(), downloads) << label;
        EXPECT_EQ(s.reader->BatchCount(), 0) << label;
    }
}
