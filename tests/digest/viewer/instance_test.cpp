// One viewer per folder: a second zendrix hands its start to the running one; post texts.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>

#include "digest/handover.h"
#include "shared/posttext.h"
#include "platform/singleinstance/singleinstance.h"
#include "fixture.h"

using namespace norva;
using namespace norva::test;

TEST_F(ViewerTest, SecondViewerAsksTheRunningOneToImport) {
    const QString exe = NORVA_BIN_DIR "/zendrix";
    if (!QFileInfo(exe).isExecutable()) GTEST_SKIP() << "the zendrix program is not built";
    // Two lock objects on the same folder: the first takes it, and the second is refused, which is
    // the same refusal the started zendrix meets while this process holds the lock.
    TSingleInstance running(QString::fromStdString(folder));
    ASSERT_TRUE(running.Acquire());
    TSingleInstance again(QString::fromStdString(folder));
    EXPECT_FALSE(again.Acquire());

    auto form = Open();
    int requests = 0;
    // Counts each request and runs the import, so the test checks both that exactly one request
    // arrived and that it imported the file.
    running.OnRequest = [&] {
        ++requests;
        form->ImportHandover();
    };
    // Written after Open, so the form's own start does not import it. [SECTION1] comes before
    // [CURRENT], and the test expects the one empty batch "late" to be read all the same.
    Write("norva2zendrix.ini", "[SECTION1]\r\nSECTIONNAME=late\r\nPOSTNUM=0\r\n[CURRENT]\r\nSECTIONNUM=1\r\n");
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child gets the same NORVA_HOME, so it resolves to this test's folder and finds the lock
    // taken. The offscreen platform lets it run without a display.
    env.insert("NORVA_HOME", dir.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    second.setProcessEnvironment(env);
    second.start(exe);
    QElapsedTimer t;
    t.start();
    // Events keep being processed while the child runs, so its request can reach OnRequest here.
    // The loop gives up after 60 s, and the state check below then fails.
    while (second.state() != QProcess::NotRunning && t.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        second.waitForFinished(20);
    }
    ASSERT_EQ(second.state(), QProcess::NotRunning);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_EQ(requests, 1);
    ASSERT_EQ(form->Model()->Root().Children.size(), 1u);
    EXPECT_EQ(form->Model()->Root().Children[0]->Data.Title, "late");
    // A successful import leaves no hand-over file behind.
    EXPECT_FALSE(Exists("norva2zendrix.ini"));
}

TEST(PostText, TitleAndFileName) {
    struct Case {
        std::vector<std::string> lines;
        const char* title;
    } cases[] = {
        {{}, "empty"},
        {{"only"}, "empty"},
        {{"a", "\xBC\xD0\xC3\x44: \t title \x01"}, "title"},  // from the 7th byte, trimmed
        {{"a", "short"}, ""},
        {{"a", "123456" + std::string(70, 'x')}, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
    };
    // Fewer than two lines, or none at all, give "empty". Otherwise the title is taken from the
    // second line's seventh byte on and trimmed of blanks and control bytes. A second line too
    // short for that gives "", and a long one is cut.
    for (const Case& c : cases) EXPECT_EQ(GetPostTitle(&c.lines), c.title);
    EXPECT_EQ(GetPostTitle(nullptr), "empty");
    EXPECT_EQ(MakeValidFileNameBytewise("a\"b*c/d:e<f>g?h\\i|j"), "a_b_c_d_e_f_g_h_i_j");
    // The replacement goes byte by byte, so 0x5C and 0x7C are replaced even where they are the
    // trail bytes of Big5 characters.
    EXPECT_EQ(MakeValidFileNameBytewise("\xA5\x5C\xA6\x7C"), "\xA5_\xA6_");  // trail bytes too
}

TEST_F(ViewerTest, HandoverFileReadsLikeTheSettingsFile) {
    // Lower-case names, blanks, LF-only lines, a comment, a repeated section and key
    // (the first wins), a hexadecimal count, and Big5 with 0x5C trail bytes kept.
    Write("h.ini", "; written by hand\n[current]\n sectionnum = $2 \n[Section1]\nSectionName =  first \n"
                   "postnum=1\npostname0=a.txt\npostname0=b.txt\nposttitle0=\xA5\x5C\xB0\x5C\n[SECTION1]\nPOSTNUM=5\n"
                   "[section2]\n");
    const THandoverRead read = ReadHandoverFile(Path("h.ini"));
    // The loose form still reads as Whole. The repeated [SECTION1] and its POSTNUM=5 are ignored
    // because the first section wins, and [section2] gives a batch with no posts.
    EXPECT_EQ(read.State, THandoverState::Whole);
    const std::vector<HandoverBatch>& batches = read.Batches;
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].Name, "first");
    ASSERT_EQ(batches[0].Posts.size(), 1u);
    EXPECT_EQ(batches[0].Posts[0].FileName, "a.txt");
    EXPECT_EQ(batches[0].Posts[0].Title, "\xA5\x5C\xB0\x5C");
    EXPECT_TRUE(batches[1].Posts.empty());
    // A missing file reports Missing and yields no batches, rather than failing.
    EXPECT_EQ(ReadHandoverFile(Path("missing.ini")).State, THandoverState::Missing);
    EXPECT_TRUE(ReadHandoverFile(Path("missing.ini")).Batches.empty());
}
