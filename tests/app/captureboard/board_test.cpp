// The capture against the scripted article board: the page forms of both board families,
// pages drawn in two writes, the ends a capture must reach (silence, a closed link, a key,
// a closed tab), a refused second command, a scrolled-back view, right-clicked rows,
// batches, next and previous, and the hand-over to the real digest viewer.
#include "app/model/capture.h"
#include "app/model/global.h"
#include "app/session/tnemulvtpanel.h"
#include "app/ui/aread.h"
#include "common/paneltest.h"
#include "platform/files.h"
#include "shared/textview.h"
#include "term/tnemulvt.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

using namespace norva;
using paneltest::FakeBoard;
using paneltest::RecordingDesktop;

namespace {

bool HaveBoard() { return QFile::exists("/usr/bin/python3"); }

std::string B5(const QString& s) { return UnicodeToBig5(s); }

// Line n of article a as the board draws it (boardscene.py's line()).
std::string ArticleLine(int a, int n) { return B5(QString("第%1篇 第%2行 ").arg(a).arg(n)) + "text"; }

std::vector<std::string> NonBlank(const TColorStringList& a) {
    std::vector<std::string> out;
    for (int i = 0; i < a.Count(); ++i) {
        std::string t = a.Line(i);
        while (!t.empty() && t.back() == ' ') t.pop_back();
        if (!t.empty()) out.push_back(t);
    }
    return out;
}

std::vector<std::string> Expected(int a, int pages, const std::string& last) {
    int before = pages == 1 ? 0 : 23 + 22 * (pages - 2);
    int n = before + (pages == 1 ? 23 : last == "clear" ? 16 : last == "overlap" ? 15 : 3);
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) out.push_back(ArticleLine(a, i));
    return out;
}

size_t Count(const std::string& hay, const std::string& needle) {
    size_t n = 0;
    for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
    return n;
}

struct Session {
    RecordingDesktop desk;
    std::unique_ptr<FakeBoard> board;
    std::unique_ptr<TAnsiReadForm> reader;
    QPointer<TTnEmulVTPanel> panel;
    int kind;

    Session(int kind, const QString& options) : kind(kind) {
        desk.RealSleep = true;
        QDir(QString::fromStdString(ProgramFolder() + "archive")).removeRecursively();
        QFile::remove(QString::fromStdString(ProgramFolder() + "norva2zendrix.ini"));
        board = std::make_unique<FakeBoard>("articles", "big5", QStringList{"--board", options});
        reader = std::make_unique<TAnsiReadForm>();
        panel = new TTnEmulVTPanel;
        panel->Site = paneltest::BoardSite(board->Port(), uint8_t(kind));
        panel->CaptureIdleLimitMs = 3000;
        panel->BatchStallLimitMs = 3000;
        panel->show();
    }
    ~Session() { delete panel; }
    bool Open() {
        if (board->Port() == 0) return false;
        panel->Connect();
        return board->WaitFor([&] { return IsArticleList(panel->Emulator->Screen, kind); });
    }
    std::string Received() { return board->Received(); }
};

}  // namespace

TEST(CaptureBoard, PageFormsOfBothFamilies) {
    if (!HaveBoard()) GTEST_SKIP() << "no /usr/bin/python3";
    struct Case {
        int kind, pages;
        std::string last;
        int split;
    } cases[] = {
        {0, 3, "scroll", 0}, {0, 3, "clear", 0}, {0, 1, "clear", 0}, {0, 5, "overlap", 0},
        {1, 3, "far", 0},    {1, 3, "overlap", 0}, {1, 1, "clear", 0}, {1, 3, "clear", 60},
    };
    FullReadAutoSave = true;
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.kind) + "/" + std::to_string(c.pages) + "/" + c.last;
        Session s(c.kind, QString("kind=%1,pages=%2,last=%3,split=%4").arg(c.kind).arg(c.pages)
                              .arg(QString::fromStdString(c.last)).arg(c.split));
        ASSERT_TRUE(s.Open()) << name;
        s.panel->StartCapture(s.panel);
        EXPECT_EQ(s.panel->CaptureState, 0) << name;
        EXPECT_EQ(NonBlank(s.reader->Article), Expected(1, c.pages, c.last)) << name;
        s.board->WaitFor([&] { return Count(s.Received(), "\x1bOD") == 1; }, 3000);
        const std::string got = s.Received();
        EXPECT_EQ(got.substr(0, 1), "\r") << name;
        EXPECT_EQ(Count(got, "\x1bOC"), size_t(c.pages - 1)) << name;
        EXPECT_EQ(Count(got, "\x1bOD"), 1u) << name;
        ASSERT_EQ(s.reader->BatchCount(), 1) << name;
        std::string filed;
        ASSERT_TRUE(ReadWholeFile(ProgramFolder() + "archive/" + s.reader->Batch()[0].FileName, filed)) << name;
        std::string expect;
        for (int i = 0; i < s.reader->Article.Count(); ++i) expect += s.reader->TextView1->LineToAnsi(i, 0, 200) + "\r\n";
        EXPECT_EQ(filed, expect) << name;
        // Colours survive: line 3 of the article is bright yellow.
        EXPECT_NE(filed.find("\x1b[1;33m" + ArticleLine(1, 3)), std::string::npos) << name;
        EXPECT_EQ(s.reader->Indicator(), TAnsiReadForm::kGreen) << name;
    }
    FullReadAutoSave = false;
}
