// Capture figures: a 50-page article captured from the scripted board (types 0 and 1)
// beside its floor of one page wait per page; the CPU of judging one page, taking its
// rows into the reader and refreshing the view while the article grows to 1,000 pages
// (flat is the goal), and the heap the article costs beside its own bytes; filing an
// article of 2,000 lines; a hand-over of 1,000 posts.
//
// Run in a Release build:  QT_QPA_PLATFORM=offscreen bench_capture
#include <chrono>
#include <cstdio>
#include <string>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <malloc.h>

#include "app/model/archivename.h"
#include "app/model/capture.h"
#include "app/model/cliptext.h"
#include "app/session/tnemulvtpanel.h"
#include "app/ui/aread.h"
#include "common/paneltest.h"
#include "shared/textview.h"
#include "term/tnemulvt.h"

using namespace norva;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

size_t HeapInUse() { return mallinfo2().uordblks; }

// The whole capture of one article of `pages` pages from the board, in seconds, and the
// round trip of one key there and back, in ms.
void BoardArticle(int kind, int pages) {
    paneltest::FakeBoard board("articles", "big5",
                               {"--board", QString("kind=%1,pages=%2,last=clear,articles=2").arg(kind).arg(pages)});
    if (board.Port() == 0) {
        std::printf("type %d: the scripted board did not start (python3 missing?)\n", kind);
        return;
    }
    TTnEmulVTPanel panel{TheDesktop()};
    panel.Reader = [] { return static_cast<TArticleReader*>(AnsiReadForm()); };
    panel.SetSite(paneltest::BoardSite(board.Port(), uint8_t(kind)));
    panel.show();
    panel.Connect();
    if (!board.WaitFor([&] { return IsArticleList(panel.GetEmulator()->Screen, BoardKind(panel.GetSite())); }, 20000)) {
        std::printf("type %d: no list from the board\n", kind);
        return;
    }
    QElapsedTimer t;
    t.start();
    panel.StartCapture(&panel);
    testkit::WaitFor([&] { return !panel.CaptureBusy(); }, 600000);
    const double took = t.nsecsElapsed() / 1e9;
    const int waitMs = kind == 0 ? 200 : 100;
    const double floor = pages * waitMs / 1000.0;
    // One round trip: a key the board answers with the cursor's move.
    board.WaitFor([&] { return IsArticleList(panel.GetEmulator()->Screen, BoardKind(panel.GetSite())); }, 5000);
    const int row = panel.GetEmulator()->Screen.Row();
    t.restart();
    panel.GetEmulator()->SendStr("\x1bOB");
    board.WaitFor([&] { return panel.GetEmulator()->Screen.Row() != row; }, 2000);
    const double rttMs = t.nsecsElapsed() / 1e6;
    AnsiReadForm()->ClearArticle();
    std::printf("type %d: %d pages in %.2f s; floor %d x %d ms = %.2f s; over it by %.1f %% (one round trip ~%.1f ms)\n",
                kind, pages, took, pages, waitMs, floor, 100.0 * (took - floor) / floor, rttMs);
    panel.Abort();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TAnsiReadForm reader;

    // --- a 50-page article from the board ------------------------------------------------
    BoardArticle(0, 50);
    BoardArticle(1, 50);

    // --- page by page to 1,000 pages --------------------------------------------------------
    TScreen s;
    s.SetRowCount(24);
    s.SetColCount(80);
    reader.ClearArticle();
    const std::string prompt = "\x1b[24;1H \xC2\x73\xC4\xFD P.1";  // 瀏覽
    double at10 = 0, at1000 = 0;
    const size_t heap0 = HeapInUse();
    for (int page = 1; page <= 1000; ++page) {
        std::string draw = "\x1b[H\x1b[2J";
        for (int r = 0; r < 23; ++r)
            draw += "\x1b[" + std::to_string(r + 1) + ";1H\x1b[1;33mline " + std::to_string(page * 100 + r) +
                    "\x1b[m text \xB4\xFA\xB8\xD5 and more text to fill the row";
        s.FeedString(draw + prompt);
        auto t0 = Clock::now();
        std::string_view b(draw);
        TPageStep st = JudgePage(TBoardKind::Maple, s, &b, TCaptureState::Paging, kMorePages, page - 1, reader.Article);
        TScreenText live(s, 0);
        for (int r = st.StartRow; r < st.EndRow; ++r) reader.AddArticleLine(LineToAnsi(live, r, 0, 131, smBlock));
        reader.RefreshView();
        const double ms = Ms(t0);
        if (page == 10) at10 = ms;
        if (page == 1000) at1000 = ms;
    }
    const size_t heap = HeapInUse() - heap0;
    size_t text = 0;
    for (const std::string& line : reader.Article.Lines()) text += line.size();
    std::printf("page judged, taken and shown: %.3f ms at page 10, %.3f ms at page 1000 (%d lines)\n", at10, at1000,
                reader.Article.Count());
    std::printf("article heap: %.2f MB for %.2f MB of text (%.0f bytes a line, text and colours; the view holds no copy)\n",
                heap / 1e6, text / 1e6, double(heap) / reader.Article.Count());

    // --- filing 2,000 lines --------------------------------------------------------------
    QTemporaryDir dir;
    reader.AppDir = dir.path().toStdString() + "/";
    reader.ClearArticle();
    for (int i = 0; i < 2000; ++i)
        reader.AddArticleLine("\x1b[1;3" + std::to_string(i % 8) + "m" + std::to_string(i) +
                              "\x1b[m \xB4\xFA\xB8\xD5 a line of an article of two thousand lines, with colours");
    reader.RefreshView();
    auto t0 = Clock::now();
    const bool filed = reader.SaveArticleToArchive("bench");
    std::printf("filing 2000 lines: %.2f ms%s\n", Ms(t0), filed ? "" : " (failed)");

    // --- the hand-over of 1,000 posts ----------------------------------------------------
    std::vector<TBatchEntry> batch;
    for (int i = 0; i < 1000; ++i) batch.push_back({"BPAM000-L4B6B1" + std::to_string(i) + ".txt", "title " + std::to_string(i)});
    t0 = Clock::now();
    WriteDigestSection(dir.path().toStdString() + "/", "2005/1/1 12:34:56", "Continuous: 1000 Posts", batch);
    std::printf("hand-over of 1000 posts: %.2f ms\n", Ms(t0));
    return 0;
}
