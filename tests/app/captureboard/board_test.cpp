// The capture against the scripted article board: the page forms of both board families,
// pages drawn in two writes, the ends a capture must reach (silence, a closed link, a key,
// a closed tab), a refused second command, a scrolled-back view, right-clicked rows,
// batches (and a tab closed during one), next and previous, and the hand-over to the real
// digest viewer.
#include "boardsession.h"
#include "common/editsite.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace boardtest;
using namespace norva;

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
        ASSERT_TRUE(s.Settle()) << name;
        EXPECT_EQ(s.panel->GetCaptureState(), TCaptureState::Idle) << name;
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

TEST(CaptureBoard, EveryCaptureEnds) {
    if (!HaveBoard()) GTEST_SKIP() << "no /usr/bin/python3";
    // What happens a while after the first page: nothing more (silence), a hang-up, a key
    // in the terminal, a second capture command (refused), the tab closed.
    enum Event { kSilence, kHangUp, kKey, kSecond, kCloseTab };
    struct Case {
        const char* name;
        Event event;
        const char* options;
    } cases[] = {
        {"silence", kSilence, "kind=0,pages=3,stall=1"},
        {"hang-up", kHangUp, "kind=0,pages=3,close=1"},
        {"key", kKey, "kind=1,pages=3,stall=1"},
        {"second command", kSecond, "kind=0,pages=3,stall=1"},
        {"tab closed", kCloseTab, "kind=0,pages=3,stall=1"},
    };
    for (const Case& c : cases) {
        Session s(c.event == kKey ? 1 : 0, c.options);
        ASSERT_TRUE(s.Open()) << c.name;
        // The event comes once the first page was taken (a fixed delay lost the race on a
        // loaded machine).
        QElapsedTimer clock;
        qint64 fired = -1;
        QTimer after;
        after.setInterval(20);
        QObject::connect(&after, &QTimer::timeout, s.reader.get(), [&] {
            if (!s.panel || s.panel->GetCapturePageCount() < 1) return;
            after.stop();
            fired = clock.elapsed();
            if (c.event == kKey) {
                QTest::keyClick(s.panel->GetEmulator(), Qt::Key_A);  // typed in the terminal
            } else if (c.event == kSecond) {
                s.panel->StartCapture(s.panel);  // refused: the article taken so far stays
                s.panel->BatchCapture(3);
            } else if (c.event == kCloseTab) {
                delete s.panel.data();  // as a tab closed while its capture waits
            }
        });
        after.start();
        clock.start();
        const QPointer<TTnEmulVTPanel> panel = s.panel;
        panel->StartCapture(panel);
        Session::Settled(panel);
        const qint64 took = clock.elapsed();
        if (c.event == kCloseTab) {
            testkit::WaitFor([&] { return panel.isNull(); }, 2000);
            EXPECT_TRUE(panel.isNull()) << c.name;
            continue;
        }
        EXPECT_EQ(panel->GetCaptureState(), TCaptureState::Idle) << c.name;
        EXPECT_FALSE(panel->CaptureBusy()) << c.name;
        // The first page stays in the reader (a hang-up drops the page it cut short).
        if (c.event != kHangUp) {
            EXPECT_EQ(NonBlank(s.reader->Article), Expected(1, 1, "clear")) << c.name;
        }
        if (c.event == kKey) {
            EXPECT_LT(took - fired, 1500) << c.name;  // ended by the key, not by the limit
        } else if (c.event == kHangUp) {
            EXPECT_LT(took, 2900) << c.name;  // ended by the close, before the limit could
        } else {
            EXPECT_GE(took, 2900) << c.name;  // the shortened 3 s limit without a page
        }
        EXPECT_EQ(Count(s.Received(), "\r"), 1u) << c.name;
    }
}

TEST(CaptureBoard, LiveRowsWithTheViewScrolledBackAndRightClickedRows) {
    if (!HaveBoard()) GTEST_SKIP() << "no /usr/bin/python3";
    struct Case {
        int clickRow, clickCol;  // -1: no point
        bool scrolled;
        std::string keys;        // the keys before the article opened
        int article;
    } cases[] = {
        {6, 5, false, "\x1b[B\x1b[B\x1b[B\r", 4},
        {5, 70, false, "\x1b[B\x1b[B\r", 3},
        {1, 5, false, "\r", 1},   // a header row: the entry at the caret
        {-1, 0, true, "\r", 1},   // the view scrolled back over older rows
    };
    for (const Case& c : cases) {
        Session s(0, "kind=0,pages=2,last=scroll");
        if (c.scrolled) {
            testsite::EditSite(s.panel, [](TSiteRecord& r) {
                r.NoScrollBar = 0;
                r.BackRows = 100;
            });
            s.panel->ApplySiteRecord(s.panel->GetSite(), s.panel->GetEmulator());
            for (int i = 0; i < 30; ++i) s.panel->GetEmulator()->Screen.FeedString("older row " + std::to_string(i) + "\r\n");
        }
        ASSERT_TRUE(s.Open());
        if (c.scrolled) {
            s.panel->GetEmulator()->SetTopLine(-5);
            ASSERT_EQ(s.panel->GetEmulator()->TopLine(), -5);
        }
        if (c.clickRow >= 0) {
            // The right button pressed on the row, mouse navigation on (the tab has no menu).
            TTnEmulVT* term = s.panel->GetEmulator();
            const TTermGeometry& g = term->Geo();
            const QPoint at(g.ColX[c.clickCol] + g.MarginLeft + 1, g.RowYAt(c.clickRow) + g.MarginTop + 1);
            s.panel->SetMouseNavigation(true);
            QTest::mousePress(term, Qt::RightButton, Qt::NoModifier, at);
            QTest::mouseRelease(term, Qt::RightButton, Qt::NoModifier, at);
            ASSERT_EQ(s.panel->GetRightClickY(), at.y()) << c.clickRow;
        } else {
            s.panel->ForgetRightClick();
        }
        s.panel->StartCapture(s.panel);
        ASSERT_TRUE(s.Settle());
        const std::string got = s.Received();
        EXPECT_EQ(got.substr(0, c.keys.size()), c.keys) << c.clickRow;
        std::vector<std::string> expect = Expected(c.article, 2, "scroll");
        EXPECT_EQ(NonBlank(s.reader->Article), expect) << c.clickRow;
        if (c.scrolled) {
            EXPECT_EQ(s.panel->GetEmulator()->TopLine(), -5);  // the view stayed where the user put it
        }
    }
}

TEST(CaptureBoard, ContinuousBatchHandedOverToTheRealViewer) {
    if (!HaveBoard()) GTEST_SKIP() << "no /usr/bin/python3";
    const QString zendrix = QString(NORVA_BIN_DIR) + "/zendrix";
    if (!QFile::exists(zendrix)) GTEST_SKIP() << "no zendrix beside the tests";
    Session s(0, "kind=0,pages=1,articles=5");
    ASSERT_TRUE(s.Open());
    s.reader->Panel = s.panel;
    s.desk.Dialog = [](QDialog* d) {
        if (auto* spin = d->findChild<QSpinBox*>("edMaxThread")) spin->setValue(3);
        return int(QDialog::Accepted);
    };
    s.reader->mnNext20Click();
    ASSERT_TRUE(testkit::WaitFor([&] { return !s.reader->BatchBusy(); }, 60000));
    ASSERT_EQ(s.reader->BatchCount(), 3);
    // Articles 2 to 4, each titled from its second line's 7th byte on.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.reader->Batch()[size_t(i)].Title, ArticleLine(i + 2, 2).substr(6));
    EXPECT_EQ(Count(s.Received(), "\x1bOB"), 3u);
    EXPECT_EQ(s.reader->Indicator(), TAnsiReadForm::kNavy);
    std::string handover;
    ASSERT_TRUE(ReadWholeFile(ProgramFolder() + "norva2zendrix.ini", handover));
    EXPECT_NE(handover.find(": Continuous: 3 Posts\r\n"), std::string::npos);
    EXPECT_NE(handover.find("POSTNUM=3\r\n"), std::string::npos);

    // The button starts the viewer, which imports the batch and removes the file.
    QProcess viewer;
    s.desk.saved.StartProgram = nullptr;
    norva::TheDesktop().StartProgram = [&](const QString& program, const QStringList& args) {
        s.desk.started.push_back(program);
        viewer.start(program, args);
        return viewer.waitForStarted(5000);
    };
    s.reader->SaveZendrixClick(true);
    ASSERT_EQ(s.desk.started.size(), 1u);
    EXPECT_EQ(s.desk.started[0], zendrix);
    EXPECT_TRUE(testkit::WaitFor([] { return !QFile::exists(QString::fromStdString(ProgramFolder() + "norva2zendrix.ini")); }, 10000));
    QProcess tool;
    tool.start("/usr/bin/python3", {NORVA_SOURCE_DIR "/tests/digest/treefile/vsttool.py", "parse",
                                    QString::fromStdString(ProgramFolder() + "zendrix.vst")});
    tool.waitForFinished(10000);
    const QString tree = QString::fromLatin1(tool.readAllStandardOutput());
    for (const TBatchEntry& e : s.reader->Batch())
        EXPECT_TRUE(tree.contains(QString::fromLatin1(QByteArray::fromStdString(e.FileName).toHex()))) << e.FileName;
    viewer.kill();
    viewer.waitForFinished(3000);
    EXPECT_EQ(s.reader->BatchCount(), 0);
}

TEST(CaptureBoard, StalledBatchEndsAndNextPrevKeys) {
    if (!HaveBoard()) GTEST_SKIP() << "no /usr/bin/python3";
    Session s(0, "kind=0,pages=1,articles=5,stall=3");
    ASSERT_TRUE(s.Open());
    QElapsedTimer clock;
    clock.start();
    s.panel->BatchCapture(4);
    ASSERT_TRUE(s.Settle());
    // Articles 2 and 3 were taken; the list never came back after the third: the batch
    // ends there, after its limit, without a fourth key.
    ASSERT_EQ(s.reader->BatchCount(), 2);
    for (int i = 0; i < 2; ++i) {
        std::string filed;
        ASSERT_TRUE(ReadWholeFile(ProgramFolder() + "archive/" + s.reader->Batch()[size_t(i)].FileName, filed));
        EXPECT_EQ(filed.substr(0, ArticleLine(i + 2, 1).size()), ArticleLine(i + 2, 1)) << i;
    }
    EXPECT_EQ(Count(s.Received(), "\x1bOB"), 2u);
    EXPECT_EQ(Count(s.Received(), "\r"), 2u);
    EXPECT_FALSE(s.panel->IsBatchRunning());
    EXPECT_GE(clock.elapsed(), 3000);
    EXPECT_LT(clock.elapsed(), 12000);

    Session n(0, "kind=0,pages=2,last=scroll");
    ASSERT_TRUE(n.Open());
    n.panel->NextArticle();  // from the list: down one entry, then the capture
    ASSERT_TRUE(n.Settle());
    EXPECT_EQ(NonBlank(n.reader->Article), Expected(2, 2, "scroll"));
    n.board->WaitFor([&] { return IsArticleList(n.panel->GetEmulator()->Screen, TBoardKind::Maple); }, 3000);
    n.panel->PrevArticle();  // a list header: up one entry, then the capture
    ASSERT_TRUE(n.Settle());
    EXPECT_EQ(NonBlank(n.reader->Article), Expected(1, 2, "scroll"));
    EXPECT_EQ(n.Received().substr(0, 4), "\x1bOB\r");
}

TEST(CaptureBoard, TheProgramEndingEndsACaptureAndABatch) {
    if (!HaveBoard()) GTEST_SKIP() << "no /usr/bin/python3";
    // The board goes quiet after the second article's first page; the program is told to
    // end while the capture waits for the next one, its limits still far off.
    for (bool batch : {false, true}) {
        Session s(0, "kind=0,pages=3,stall=2");
        s.panel->CaptureIdleLimitMs = 60000;
        s.panel->BatchStallLimitMs = 60000;
        ASSERT_TRUE(s.Open()) << batch;
        if (!batch) s.panel->GetEmulator()->SendStr("\x1bOB");
        bool returned = false;
        QTimer::singleShot(0, s.reader.get(), [&] {
            if (batch) s.panel->BatchCapture(3);
            else s.panel->StartCapture(s.panel);
            returned = true;
        });
        QTimer::singleShot(1000, [] { QCoreApplication::exit(0); });
        QElapsedTimer clock;
        clock.start();
        QCoreApplication::exec();
        EXPECT_TRUE(returned) << batch;
        EXPECT_LT(clock.elapsed(), 10000) << batch;
        EXPECT_EQ(s.panel->GetCaptureState(), TCaptureState::Idle) << batch;
        EXPECT_FALSE(s.panel->IsBatchRunning()) << batch;
        EXPECT_FALSE(s.panel->CaptureBusy()) << batch;
        EXPECT_EQ(NonBlank(s.reader->Article), Expected(2, 1, "clear")) << batch;  // what was taken stays
    }
}

TEST(CaptureBoard, ATabClosedDuringABatchStopsItAndWhatWasTakenIsHandedOver) {
    if (!HaveBoard()) GTEST_SKIP() << "no /usr/bin/python3";
    Session s(0, "kind=0,pages=1,articles=6");
    ASSERT_TRUE(s.Open());
    s.reader->Panel = s.panel;
    s.desk.Dialog = [](QDialog* d) {
        if (auto* spin = d->findChild<QSpinBox*>("edMaxThread")) spin->setValue(4);
        return int(QDialog::Accepted);
    };
    s.reader->mnNext20Click();
    ASSERT_TRUE(s.reader->BatchBusy());
    ASSERT_TRUE(s.board->WaitFor([&] { return s.reader->BatchCount() == 1; }));
    delete s.panel.data();  // the tab closes while its batch waits for the list
    ASSERT_TRUE(testkit::WaitFor([&] { return !s.reader->BatchBusy(); }, 10000));
    const size_t keys = Count(s.Received(), "\x1bOB");
    s.board->WaitFor([] { return false; }, 600);  // nothing more goes out
    EXPECT_EQ(Count(s.Received(), "\x1bOB"), keys);
    EXPECT_LE(keys, 2u);
    ASSERT_EQ(s.reader->BatchCount(), 1);
    std::string handover;
    ASSERT_TRUE(ReadWholeFile(ProgramFolder() + "norva2zendrix.ini", handover));
    EXPECT_NE(handover.find(": Continuous: 4 Posts\r\nPOSTNUM=1\r\nPOSTNAME0=" + s.reader->Batch()[0].FileName + "\r\n"),
              std::string::npos)
        << handover;
    EXPECT_EQ(s.reader->Indicator(), TAnsiReadForm::kNavy);
}
