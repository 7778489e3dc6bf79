// Capture figures: the CPU of judging one page and taking its rows while the article
// grows to 1,000 pages (flat is the goal), and a hand-over of 1,000 posts.
#include <chrono>
#include <cstdio>
#include <string>

#include <QDir>
#include <QTemporaryDir>

#include "app/model/archivename.h"
#include "app/model/capture.h"
#include "app/model/cliptext.h"

using namespace norva;
using Clock = std::chrono::steady_clock;

int main() {
    TScreen s;
    s.SetRowCount(24);
    s.SetColCount(80);
    TColorStringList article;
    const std::string prompt = "\x1b[24;1H \xC2\x73\xC4\xFD P.1";  // 瀏覽
    double at10 = 0, at1000 = 0;
    for (int page = 1; page <= 1000; ++page) {
        std::string draw = "\x1b[H\x1b[2J";
        for (int r = 0; r < 23; ++r) draw += "\x1b[" + std::to_string(r + 1) + ";1H\x1b[1;33mline " + std::to_string(page * 100 + r) + "\x1b[m text";
        s.FeedString(draw + prompt);
        auto t0 = Clock::now();
        std::string_view b(draw);
        TPageStep st = JudgePage(0, s, &b, 2, kMorePages, page - 1, article);
        TScreenText live(s, 0);
        for (int r = st.StartRow; r < st.EndRow; ++r) article.AddLine(LineToAnsi(live, r, 0, 131, smBlock));
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (page == 10) at10 = ms;
        if (page == 1000) at1000 = ms;
    }
    std::printf("page judged and taken: %.3f ms at page 10, %.3f ms at page 1000 (%d lines)\n", at10, at1000,
                article.Count());
    QTemporaryDir dir;
    std::vector<TBatchEntry> batch;
    for (int i = 0; i < 1000; ++i) batch.push_back({"BPAM000-L4B6B1" + std::to_string(i) + ".txt", "title " + std::to_string(i)});
    auto t0 = Clock::now();
    WriteDigestSection(dir.path().toStdString() + "/", "2005/1/1 12:34:56", "Continuous: 1000 Posts", batch);
    std::printf("hand-over of 1000 posts: %.2f ms\n", std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    return 0;
}
