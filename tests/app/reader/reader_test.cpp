// The article reader: filing the shown article in archive/, the batch and its hand-over
// to the digest viewer, the batch commands' dialog, the batch list, a dropped file, the
// copy commands and the save dialogs.
#include "app/session/tnemulvtpanel.h"
#include "app/ui/aread.h"
#include "app/ui/frmthread.h"
#include "app/ui/shape.h"
#include "common/editsite.h"
#include "common/xdisplay.h"
#include "common/paneltest.h"
#include "common/readfile.h"
#include "common/savedialog.h"
#include "platform/files.h"
#include "platform/qcodepage.h"
#include "shared/textview.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

using namespace norva;

extern bool g_haveX;

namespace {

std::string B5(const char* utf8) { return UnicodeToBig5(QString::fromUtf8(utf8)); }

// A reader on a fresh program folder, its reports and launches recorded.
struct Reader {
    QTemporaryDir dir;
    paneltest::RecordingDesktop desk;
    std::vector<QString> errors, viewMessages;
    std::unique_ptr<TAnsiReadForm> form;

    Reader() {
        TheDesktop().ShowError = [this](QWidget*, const QString&, const QString& text) { errors.push_back(text); };
        form = std::make_unique<TAnsiReadForm>();
        form->AppDir = Folder();
        form->TextView1->MessageSink = [this](const QString& text, const QString&) { viewMessages.push_back(text); };
    }
    std::string Folder() const { return dir.path().toStdString() + "/"; }
    // The article: a head line, the title line (board type 1: the title from byte 9),
    // coloured text.
    void Show() {
        form->ClearArticle();
        form->AddArticleLine(B5("作者: sysop (站長)"));
        form->AddArticleLine(B5("  標題: 測試: 文章?"));
        form->AddArticleLine("\x1b[1;31m" + B5("紅色") + "\x1b[m " + B5("普通") + " \x1b[44m" + B5("藍底") + "\x1b[m");
        form->RefreshView();
    }
    std::string HandOver() {
        std::string s;
        ReadWholeFile(Folder() + "norva2zendrix.ini", s);
        return s;
    }
    QStringList Archive() const {
        return QDir(QString::fromStdString(Folder() + "archive")).entryList(QDir::Files | QDir::NoDotAndDotDot);
    }
};

}  // namespace

TEST(Reader, FilesTheShownArticleWholeOrReportsWhy) {
    enum Setup { kEmpty, kArticle, kFileInFolderPlace };
    for (Setup setup : {kEmpty, kArticle, kFileInFolderPlace}) {
        Reader r;
        if (setup != kEmpty) r.Show();
        if (setup == kFileInFolderPlace) {
            ASSERT_TRUE(WriteFileAtomic(r.Folder() + "archive", "not a folder", 0644));
        }
        const bool ok = r.form->SaveArticleToArchive("");
        EXPECT_EQ(ok, setup != kFileInFolderPlace) << setup;
        if (setup != kArticle) {
            EXPECT_EQ(r.form->BatchCount(), 0) << setup;
            EXPECT_TRUE(r.Archive().isEmpty()) << setup;
            EXPECT_EQ(r.errors.size(), setup == kFileInFolderPlace ? 1u : 0u) << setup;
            if (setup == kFileInFolderPlace) {
                EXPECT_EQ(r.errors[0], QString::fromStdString(r.Folder() + "archive/") + QString::fromUtf8(" 不是資料夾，文章沒有存檔。"))
                    << setup;
            }
            continue;
        }
        ASSERT_EQ(r.form->BatchCount(), 1);
        const TBatchEntry& e = r.form->Batch()[0];
        EXPECT_EQ(e.Title, B5("測試: 文章?"));
        EXPECT_EQ(r.Archive(), QStringList{QString::fromStdString(e.FileName)});
        EXPECT_FALSE(r.form->BatchHandedOver);
        EXPECT_EQ(r.form->BatchList->currentText(), QString::fromUtf8("測試: 文章?"));
        std::string filed;
        ASSERT_TRUE(ReadWholeFile(r.Folder() + "archive/" + e.FileName, filed));
        EXPECT_EQ(filed, B5("作者: sysop (站長)") + "\r\n" + B5("  標題: 測試: 文章?") + "\r\n" + "\x1b[1;31m" +
                             B5("紅色") + "\x1b[0;37m " + B5("普通") + " \x1b[44;37m" + B5("藍底") + "\x1b[m\r\n");
    }
}

TEST(Reader, DigestButtonHandsTheBatchOverOnceAndKeepsItWhenThatFails) {
    Reader r;
    r.Show();
    ASSERT_TRUE(r.form->SaveArticleToArchive(""));
    const std::string name = r.form->Batch()[0].FileName;
    // The hand-over cannot be made (its lock cannot be taken): the batch stays and the
    // viewer does not start.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(r.Folder() + "norva2zendrix.ini.lock")));
    r.form->SaveZendrixClick(true);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0], QString::fromUtf8("這批文章無法交接到 %1：無法鎖定交接檔")
                              .arg(QString::fromStdString(r.Folder() + "norva2zendrix.ini")));
    EXPECT_EQ(r.form->BatchCount(), 1);
    EXPECT_TRUE(r.desk.started.empty());
    ASSERT_TRUE(QDir().rmdir(QString::fromStdString(r.Folder() + "norva2zendrix.ini.lock")));

    // Pressed twice: one section, the viewer started each time.
    r.form->SaveZendrixClick(true);
    r.form->SaveZendrixClick(true);
    const std::string ini = r.HandOver();
    EXPECT_NE(ini.find("[CURRENT]\r\nSECTIONNUM=1\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("POSTNUM=1\r\nPOSTNAME0=" + name + "\r\n"), std::string::npos) << ini;
    EXPECT_EQ(ini.find("SECTION2"), std::string::npos);
    EXPECT_NE(ini.find("POSTTITLE0=" + B5("測試: 文章?") + "\r\n"), std::string::npos);
    const QString zendrix = QCoreApplication::applicationDirPath() + "/zendrix";
    EXPECT_EQ(r.desk.started, (std::vector<QString>{zendrix, zendrix}));
    EXPECT_EQ(r.form->BatchCount(), 0);
    EXPECT_EQ(r.form->BatchList->count(), 0);

    // A viewer that does not start is reported.
    norva::TheDesktop().StartProgram = [](const QString&, const QStringList&) { return false; };
    r.form->SaveZendrixClick(true);
    ASSERT_EQ(r.errors.size(), 2u);
    EXPECT_EQ(r.errors[1], QString::fromUtf8("無法啟動程式 %1。").arg(zendrix));
}

// The hand-over file's counter is at the largest number (a wrapped one was written as
// -2147483648, which the viewer could not import): the Digest button keeps the old file
// as norva2zendrix.ini.bad, says so, and hands the batch over in a fresh file.
TEST(Reader, DigestButtonStartsAFreshHandOverWhenTheCounterCannotGrow) {
    Reader r;
    r.Show();
    ASSERT_TRUE(r.form->SaveArticleToArchive(""));
    const std::string old = "[CURRENT]\r\nSECTIONNUM=2147483647\r\n";
    ASSERT_TRUE(WriteFileAtomic(r.Folder() + "norva2zendrix.ini", old));
    r.form->SaveZendrixClick(true);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_TRUE(r.errors[0].contains(QString::fromStdString(r.Folder() + "norva2zendrix.ini.bad"))) << r.errors[0].toStdString();
    std::string kept;
    ASSERT_TRUE(ReadWholeFile(r.Folder() + "norva2zendrix.ini.bad", kept));
    EXPECT_EQ(kept, old);
    const std::string ini = r.HandOver();
    EXPECT_EQ(ini.rfind("[SECTION1]\r\n", 0), 0u) << ini;
    EXPECT_NE(ini.find("[CURRENT]\r\nSECTIONNUM=1\r\n"), std::string::npos) << ini;
    EXPECT_EQ(ini.find("-2147483648"), std::string::npos) << ini;
    EXPECT_EQ(r.form->BatchCount(), 0);
    EXPECT_EQ(r.desk.started.size(), 1u);
}

TEST(Reader, BatchCommandsDialogAndIndicator) {
    Reader r;
    // No tab: the indicator turns navy at once, no dialog.
    int dialogs = 0;
    r.desk.Dialog = [&](QDialog* d) {
        ++dialogs;
        auto* dlg = qobject_cast<TThreadOptForm*>(d);
        EXPECT_NE(dlg, nullptr);
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8("連接下載"));
        EXPECT_TRUE(dlg->edKeyStr->isHidden());
        EXPECT_EQ(dlg->edMaxThread->value(), 20);
        dlg->edMaxThread->setValue(0);
        return int(QDialog::Accepted);
    };
    r.form->mnNext20Click();
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(r.form->Indicator(), TAnsiReadForm::kNavy);
    EXPECT_EQ(r.HandOver(), "");

    // A tab (not connected): a batch of none still hands a section over.
    TTnEmulVTPanel panel{TheDesktop()};
    r.form->Panel = &panel;
    r.form->SetIndicator(TAnsiReadForm::kGreen);
    r.form->mnNext20Click();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(r.form->Indicator(), TAnsiReadForm::kNavy);
    const std::string ini = r.HandOver();
    EXPECT_NE(ini.find(": Continuous: 0 Posts\r\nPOSTNUM=0\r\n"), std::string::npos) << ini;

    // On a ZModem site both batch commands only tell the user.
    testsite::EditSite(panel, [](TSiteRecord& r) {
        r.IsBBS = 1;
        r.ZModem = 1;
    });
    panel.BatchCapture(3);
    panel.BatchSave("x", 3);
    EXPECT_EQ(r.desk.boxes, (std::vector<QString>{"NORVA|This function is under construction.",
                                                  "NORVA|This function is under construction."}));
    EXPECT_FALSE(panel.IsBatchRunning());
    EXPECT_EQ(r.form->Indicator(), TAnsiReadForm::kNavy);
    // ... refused there before anything else: no dialog, a pending batch neither handed
    // over nor cleared.
    r.Show();
    ASSERT_TRUE(r.form->SaveArticleToArchive(""));
    r.form->mnNext20Click();
    r.form->mnThreadClick();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(r.desk.boxes.size(), 4u);
    EXPECT_EQ(r.HandOver(), ini);
    EXPECT_EQ(r.form->BatchCount(), 1);
    testsite::EditSite(panel, [](TSiteRecord& r) { r.ZModem = 0; });

    // Cancelled: nothing handed over, navy all the same.
    r.desk.Dialog = [](QDialog*) { return int(QDialog::Rejected); };
    r.form->SetIndicator(TAnsiReadForm::kGreen);
    r.form->mnThreadClick();
    EXPECT_EQ(r.form->Indicator(), TAnsiReadForm::kNavy);
    EXPECT_EQ(r.HandOver(), ini);

    // A subject changed to text Big5 cannot hold is refused, naming the field: nothing is
    // searched for or handed over.
    r.desk.Dialog = [](QDialog* d) {
        qobject_cast<TThreadOptForm*>(d)->edKeyStr->setText(QString::fromUtf8("这篇"));
        return int(QDialog::Accepted);
    };
    r.errors.clear();
    r.form->mnThreadClick();
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_TRUE(r.errors[0].contains(QString::fromUtf8("「主題詞」"))) << r.errors[0].toStdString();
    EXPECT_FALSE(panel.IsBatchRunning());
    EXPECT_EQ(r.HandOver(), ini);
}

TEST(Reader, BatchEntriesDropsCopyCommandsAndSaveDialogs) {
    Reader r;
    r.Show();
    ASSERT_TRUE(r.form->SaveArticleToArchive(""));
    r.form->ClearArticle();
    ASSERT_TRUE(r.form->TextView1->GetLines().empty());

    // Choosing the entry shows its file again; a file gone gets the view's message.
    r.form->BatchListChange(0);
    ASSERT_EQ(r.form->TextView1->GetLines().size(), 3u);
    EXPECT_EQ(r.form->TextView1->GetLines()[1], B5("  標題: 測試: 文章?"));
    QFile::remove(QString::fromStdString(r.Folder() + "archive/" + r.form->Batch()[0].FileName));
    r.form->BatchListChange(0);
    ASSERT_EQ(r.viewMessages.size(), 1u);
    EXPECT_EQ(r.viewMessages[0], "Can`t load document from file !");

    // A dropped file is shown: the first one only.
    const QString dropped = r.dir.filePath("dropped.txt"), other = r.dir.filePath("other.txt");
    ASSERT_TRUE(WriteFileAtomic(QFile::encodeName(dropped).toStdString(), "one\r\ntwo\r\n", 0644));
    ASSERT_TRUE(WriteFileAtomic(QFile::encodeName(other).toStdString(), "other\r\n", 0644));
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(dropped), QUrl::fromLocalFile(other)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(r.form->ColorPanel2, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(r.form->ColorPanel2, &drop);
    EXPECT_EQ(r.form->TextView1->GetLines(), (std::vector<std::string>{"one", "two"}));

    // The copy commands follow the selection.
    r.form->acCopyUpdate();
    EXPECT_FALSE(r.form->acCopy->isEnabled());
    EXPECT_FALSE(r.form->acAnsiCopy->isEnabled());
    r.form->TextView1->SelectAll();
    r.form->acCopyUpdate();
    EXPECT_TRUE(r.form->acCopy->isEnabled());
    EXPECT_TRUE(r.form->acAnsiCopy->isEnabled());

    // Save: the proposed name is the title made valid; the dialog gives a name without an
    // extension ".txt"; the lines are written plain, CR LF after each.
    r.Show();
    QString proposed;
    const QString chosen = r.dir.filePath("saved.txt");
    TheDesktop().SaveFileName = [&](QWidget*, const QString&, const QString& dir, const QString& filter,
                                    const QString& suffix) {
        proposed = dir;
        EXPECT_EQ(filter, "Text File (*.TXT);;All File(*.*)");
        EXPECT_EQ(suffix, "txt");
        return chosen;
    };
    r.form->SaveAsBtnClick();
    EXPECT_EQ(proposed, QString::fromUtf8("測試_ 文章_.txt"));
    std::string saved;
    ASSERT_TRUE(ReadWholeFile(QFile::encodeName(chosen).toStdString(), saved));
    EXPECT_EQ(saved, B5("作者: sysop (站長)") + "\r\n" + B5("  標題: 測試: 文章?") + "\r\n" + B5("紅色") + " " +
                         B5("普通") + " " + B5("藍底") + "\r\n");
    EXPECT_TRUE(r.errors.empty());
}

TEST(Reader, ColourSaveAsksAboutTheFileItWrites) {
    // The real save dialog: "art" typed is art.txt, as the proposed name and the message
    // log have it, also where an art.TXT stands on a case-sensitive disk; the dialog asks
    // about art.txt only when that is there, and Yes writes the colour text there.
    const struct {
        const char* existing;  // the file there before, holding "old"
        bool asked;
    } cases[] = {{"art.txt", true}, {"art.TXT", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.existing);
        Reader r;
        r.Show();
        const QString existing = r.dir.filePath(c.existing);
        ASSERT_TRUE(WriteFileAtomic(QFile::encodeName(existing).toStdString(), "old", 0644));
        testkit::SaveDialogAnswer answer;
        testkit::AnswerNextSaveDialog(r.dir.filePath("art"), true, answer);
        r.form->acAnsiSave->trigger();
        ASSERT_TRUE(testkit::WaitFor([&] { return answer.done; }, 10000));
        ASSERT_EQ(answer.asked.size(), c.asked ? 1 : 0);
        if (c.asked) {
            EXPECT_TRUE(answer.asked[0].contains("art.txt")) << answer.asked[0].toStdString();
        }
        EXPECT_FALSE(QFile::exists(r.dir.filePath("art")));
        QProcess py;
        py.start("/usr/bin/python3", {"-c", "import sys, os; d = sys.argv[1]; data = open(d + '/art.txt', 'rb').read();"
                                            "print(sorted(os.listdir(d)), data.count(b'\\r\\n'), b'\\x1b[' in data, "
                                            "data.split(b'\\r\\n')[0].decode('cp950'))",
                                      r.dir.path()});
        ASSERT_TRUE(py.waitForFinished(20000));
        const QString files = c.asked ? "['art.txt']" : "['art.TXT', 'art.txt']";
        EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput().trimmed()),
                  files + QString::fromUtf8(" 3 True 作者: sysop (站長)"));
        if (!c.asked) {
            EXPECT_EQ(testkit::ReadFile(QFile::encodeName(existing).toStdString()), "old");
        }
        EXPECT_TRUE(r.errors.empty());
    }
}

TEST(Reader, AnOpenReaderNeverKeepsTheProgramRunning) {
    // The main window closes while the reader shows: the program ends all the same.
    Reader r;
    QWidget main;
    main.show();
    r.form->show();
    QTimer::singleShot(0, &main, [&] { main.close(); });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });  // the reader kept it running
    EXPECT_EQ(QCoreApplication::exec(), 0);
    // Closing the reader only hides it.
    EXPECT_FALSE(r.form->close());
    EXPECT_TRUE(r.form->isHidden());
}

TEST(Reader, CopyCommandsFollowTheSelectionHoweverItIsMade) {
    // Each way of selecting, as the user takes it on the shown reader: the tool bar's 全選,
    // 全選 from the view's menu, Ctrl+A in the view, a drag over the text. The copy
    // commands come alive with it, copy what is selected, and grey again when a click
    // in the view or a new text drops the selection.
    if (!g_haveX) GTEST_SKIP() << "no Xvfb";
    enum Way { kToolBar, kViewMenu, kCtrlA, kDrag };
    for (Way way : {kToolBar, kViewMenu, kCtrlA, kDrag}) {
        Reader r;
        TAnsiReadForm& f = *r.form;
        f.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f, testkit::kWindowShownMs)) << way;
        r.Show();
        QWidget* copyButton = f.ToolBar1->widgetForAction(f.acCopy);
        QWidget* ansiButton = f.ToolBar1->widgetForAction(f.acAnsiCopy);
        ASSERT_TRUE(copyButton && ansiButton) << way;
        auto alive = [&] {
            return f.acCopy->isEnabled() && f.acAnsiCopy->isEnabled() && copyButton->isEnabled() && ansiButton->isEnabled();
        };
        EXPECT_FALSE(f.acCopy->isEnabled() || f.acAnsiCopy->isEnabled()) << way;
        QWidget* view = f.TextView1->viewport();
        const int h = f.TextView1->LineHeight(), w = f.TextView1->CharWidth();
        switch (way) {
        case kToolBar: QTest::mouseClick(f.ToolBar1->widgetForAction(f.acSelectAll), Qt::LeftButton); break;
        case kViewMenu: {
            QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(w, h / 2), view->mapToGlobal(QPoint(w, h / 2)));
            QCoreApplication::sendEvent(view, &menu);
            ASSERT_TRUE(testkit::WaitFor([&] { return f.PopupMenu2->isVisible(); }, 5000)) << way;
            QTest::mouseClick(f.PopupMenu2, Qt::LeftButton, {}, f.PopupMenu2->actionGeometry(f.acSelectAll).center());
            break;
        }
        case kCtrlA: QTest::keyClick(f.TextView1, Qt::Key_A, Qt::ControlModifier); break;
        case kDrag:
            QTest::mousePress(view, Qt::LeftButton, {}, QPoint(w / 2, h / 2));
            QTest::mouseMove(view, QPoint(w * 9 / 2, h * 5 / 2));
            QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(w * 9 / 2, h * 5 / 2));
            break;
        }
        EXPECT_TRUE(alive()) << way;
        if (const QString shots = qEnvironmentVariable("NORVA_SHOT_DIR"); !shots.isEmpty() && way == kCtrlA)
            f.grab().save(QDir(shots).filePath("reader-select-all.png"));
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(copyButton, Qt::LeftButton);
        const QString copied = QGuiApplication::clipboard()->text();
        EXPECT_TRUE(copied.startsWith(QString::fromUtf8("作者"))) << way << " " << copied.toStdString();
        EXPECT_EQ(copied.contains(QString::fromUtf8("普通")), way != kDrag) << way << " " << copied.toStdString();

        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(w / 2, h / 2));  // a click drops it
        EXPECT_FALSE(f.acCopy->isEnabled() || f.acAnsiCopy->isEnabled() || copyButton->isEnabled()) << way;
        f.TextView1->SelectAll();
        ASSERT_TRUE(alive()) << way;
        r.Show();  // so does a new text
        EXPECT_FALSE(f.acCopy->isEnabled() || f.acAnsiCopy->isEnabled()) << way;
    }
}
