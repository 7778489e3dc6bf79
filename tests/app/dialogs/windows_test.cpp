// The hotkey editor, the input window and the message-log window with its grid.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/model/global.h"
#include "app/ui/dialogs/memounit.h"
#include "app/ui/dialogs/msglogform.h"
#include "app/ui/dialogs/script.h"
#include "app/ui/dialogs/zovegrid.h"
#include "common/oddfiles.h"
#include "common/qtwait.h"
#include "common/readfile.h"
#include "common/savedialog.h"
#include "platform/owntexts.h"
#include "platform/files.h"

using namespace norva;

namespace {

struct Errors {
    Desktop desktop;
    QStringList shown;
    Errors() {
        desktop.ShowError = [this](QWidget*, const QString&, const QString& text) { shown << text; };
    }
};

void AddHotkey(const std::string& caption, int type, const std::string& cat, const std::string& cmd) {
    auto obj = std::make_unique<TScriptObj>();
    obj->CmdType = type;
    obj->Category = cat;
    obj->Command = cmd;
    HotkeyList.push_back({caption, std::move(obj)});
}

TEST(ScriptForm, AddsEditsDeletesAndStoresEverythingWhenClosed) {
    ClearHotkeyList();
    AddHotkey("Mail", 0, "", "m^M");
    AddHotkey("web", 2, "Links", "https://example.org");
    Errors err;
    int saves = 0;
    std::vector<std::string> sent;
    TScriptForm form(nullptr, err.desktop);
    form.SaveSettings = [&] { ++saves; return true; };
    form.SendMacro = [&](const std::string& m) { sent.push_back(m); };
    ASSERT_EQ(form.ScriptList()->count(), 2);
    form.ScriptList()->setCurrentRow(1);
    form.ScriptListClick();
    EXPECT_TRUE(form.grURL()->isChecked());
    EXPECT_EQ(form.edURL()->text(), QStringLiteral("https://example.org"));
    EXPECT_EQ(form.btnSelFile()->text(), QString());

    // An empty name becomes "[noname]"; a 22-byte category is cut to 20 at a character.
    form.ScriptName()->clear();
    form.grString()->setChecked(true);
    form.ScriptTxt()->setText(QStringLiteral("a^~b"));
    form.ScriptCat()->setText(QStringLiteral("abcdefghijklmnopqrs") + QStringLiteral("測"));  // 19 + 2
    ASSERT_TRUE(form.AddBtnClick());
    EXPECT_EQ(form.ScriptName()->text(), QStringLiteral("[noname]"));
    ASSERT_EQ(form.Entries().size(), 3u);
    EXPECT_EQ(form.Entries()[2].Caption, "[noname]");
    EXPECT_EQ(form.Entries()[2].Obj.Category.str(), "abcdefghijklmnopqrs");

    // A name Big5 cannot hold is refused, naming the field, and nothing changes.
    form.ScriptName()->setText(QStringLiteral("😀"));
    EXPECT_FALSE(form.AddBtnClick());
    ASSERT_EQ(err.shown.size(), 1);
    EXPECT_TRUE(err.shown[0].contains(QStringLiteral("名稱")));
    EXPECT_EQ(form.Entries().size(), 3u);

    form.ExecBtnClick();
    EXPECT_EQ(sent, std::vector<std::string>{"a^~b"});
    form.AppendKey("^M");
    EXPECT_EQ(form.ScriptTxt()->text(), QStringLiteral("a^~b^M"));

    form.ScriptList()->setCurrentRow(0);
    form.DelBtnClick();
    EXPECT_EQ(HotkeyList.size(), 2u);  // nothing stored before the close
    form.reject();                     // Escape or the close box: stored all the same
    EXPECT_EQ(saves, 1);
    ASSERT_EQ(HotkeyList.size(), 2u);
    EXPECT_EQ(HotkeyList[0].Caption, "web");
    EXPECT_EQ(HotkeyList[1].Caption, "[noname]");
    EXPECT_EQ(HotkeyList[1].Object->Command, "a^~b");
    ClearHotkeyList();
}

TEST(MemoForm, WrapsWithCrLfAndSendsTheTabsBytes) {
    Errors err;
    auto* memo = new TMemoForm(err.desktop);
    std::vector<std::string> sent;
    memo->SendText = [&](const std::string& b) { sent.push_back(b); };
    memo->TabCodePage = [] { return CodePage::Big5; };
    const int oldWrap = WrapLen;
    WrapLen = 10;
    memo->Memo1()->setPlainText(QStringLiteral("abcd efghijkl mn"));
    memo->btnWrapClick();
    EXPECT_EQ(memo->Memo1()->toPlainText(), QStringLiteral("abcd efghijkl\n mn"));
    WrapLen = oldWrap;

    memo->Memo1()->setPlainText(QStringLiteral("測試\nok"));
    memo->btnSendClick();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], "\xB4\xFA\xB8\xD5\r\nok");

    memo->Memo1()->setPlainText(QStringLiteral("xőy"));
    memo->btnSendClick();
    EXPECT_EQ(sent.size(), 1u);  // refused: nothing sent
    ASSERT_EQ(err.shown.size(), 1);
    EXPECT_TRUE(err.shown[0].contains(QStringLiteral("ő")));
    EXPECT_EQ(memo->Memo1()->toPlainText(), QStringLiteral("xőy"));  // the memo keeps it

    // A Big5 file with CR LF, LF and CR line ends goes back out byte for byte as CR LF.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.txt"));
    ASSERT_TRUE(WriteFileAtomic(path.toStdString(), "\xB4\xFA\r\nb\nc\rd"));
    ASSERT_TRUE(memo->LoadFile(path));
    memo->btnSendClick();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], "\xB4\xFA\r\nb\r\nc\r\nd");
    EXPECT_FALSE(memo->LoadFile(dir.filePath(QStringLiteral("missing.txt"))));
    ASSERT_EQ(err.shown.size(), 2);
    EXPECT_EQ(err.shown[1], QString::fromUtf8(owntext::FileNotOpened)
                                .arg(dir.filePath(QStringLiteral("missing.txt")), QString::fromUtf8(owntext::FileMissing)));
    EXPECT_EQ(memo->Memo1()->toPlainText(), QStringLiteral("測\nb\nc\nd"));  // kept
    memo->close();  // frees itself
    QApplication::processEvents();
}

// The input window's Open on what is no file a user meant to read: a FIFO (which would
// wait for ever for a writer), a link to an endless device, a file past the read bound.
// Each is refused at once with one message naming it, and the memo keeps its text.
TEST(MemoForm, OpenRefusesWhatIsNoRegularFileAtOnce) {
    QTemporaryDir dir;
    for (const testkit::OddFile& k : testkit::kOddFiles) {
        SCOPED_TRACE(k.name);
        const QString path = dir.filePath(QStringLiteral("odd.txt"));
        QFile::remove(path);
        ASSERT_TRUE(k.make(path.toStdString()));
        Errors err;
        err.desktop.OpenFileName = [&](QWidget*, const QString&, const QString&, const QString&) { return path; };
        TMemoForm memo(err.desktop);
        memo.Memo1()->setPlainText(QStringLiteral("kept"));
        QTest::mouseClick(memo.findChild<QPushButton*>(QStringLiteral("btnOpen")), Qt::LeftButton);
        ASSERT_EQ(err.shown.size(), 1);
        EXPECT_TRUE(err.shown[0].contains(path)) << err.shown[0].toStdString();
        // In the program's own words, with the reason.
        bool known = false;
        for (const QString& why : {QString::fromUtf8(owntext::FileNotRegular),
                                   QString::fromUtf8(owntext::FileTooLarge).arg(kMaxReadFileSize >> 20),
                                   QString::fromUtf8(owntext::FileUnreadable)})
            known = known || err.shown[0] == QString::fromUtf8(owntext::FileNotOpened).arg(path, why);
        EXPECT_TRUE(known) << err.shown[0].toStdString();
        EXPECT_EQ(memo.Memo1()->toPlainText(), QStringLiteral("kept"));
    }
}

std::vector<TMsgLog> ThreeMessages() {
    std::vector<TMsgLog> msgs(3);
    const char* senders[] = {"alice", "bob", "carol"};
    for (int i = 0; i < 3; ++i) {
        msgs[i].Incoming = i != 1;
        msgs[i].Sender = senders[i];
        msgs[i].Text = std::string("text ") + char('a' + i);
        msgs[i].Time = QDateTime(QDate(2026, 12, 16), QTime(9, 30, i));
    }
    return msgs;
}

TEST(MsgLogForm, ShowsDeletesColoursAndSavesRows) {
    Errors err;
    TMsgLogForm form(nullptr, err.desktop);
    form.ShowLog(ThreeMessages());
    TZovEGrid* g = form.MsgGrid();
    ASSERT_EQ(g->RowCount(), 4);
    EXPECT_EQ(g->Header(), (QStringList{QStringLiteral("方向"), QStringLiteral("發訊人"),
                                        QStringLiteral("時間"), QStringLiteral("訊息內容")}));
    EXPECT_EQ(g->Cell(0, 1), "\xA6\xAC\xA8\xEC");  // 收到
    EXPECT_EQ(g->Cell(0, 2), "\xB5\x6F\xA5\x58");  // 發出
    EXPECT_EQ(g->Cell(1, 3), "carol");
    EXPECT_NE(g->Cell(2, 1).find("30"), std::string::npos);  // the time of day

    QFont font;
    Qt::Alignment align;
    QColor bg;
    form.MsgGridGetDrawValues(0, 1, font, align, bg);
    EXPECT_EQ(bg, QColor(0xD3, 0xD5, 0xC8));
    form.MsgGridGetDrawValues(3, 2, font, align, bg);
    EXPECT_EQ(bg, QColor(0xCE, 0xD9, 0xE3));

    ASSERT_TRUE(g->GotoCell(0, 2));
    form.mnDeleteClick();
    EXPECT_EQ(g->RowCount(), 3);
    EXPECT_EQ(g->Cell(1, 2), "carol");
    form.mnDeleteClick();
    EXPECT_EQ(g->RowCount(), 2);
    form.mnDeleteClick();  // only the header and one row left: nothing
    EXPECT_EQ(g->RowCount(), 2);

    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("log.txt")).toStdString();
    form.ShowLog(ThreeMessages());
    ASSERT_TRUE(g->SaveToTextFile(path));
    const std::string saved = testkit::ReadFile(path);
    EXPECT_EQ(saved.substr(0, saved.find("\r\n") + 2),
              "\xA6\xAC\xA8\xEC\x07" "alice\x07" + g->Cell(2, 1) + "\x07text a\x07\r\n");
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 3);

    // An unwritable place: the box says why, the grid keeps its rows.
    err.desktop.SaveFileName = [](QWidget*, const QString&, const QString&, const QString&, const QString&) {
        return QStringLiteral("/proc/no/such/dir/log.txt");
    };
    TMsgLogForm form2(nullptr, err.desktop);
    form2.ShowLog(ThreeMessages());
    form2.mnSaveClick();
    EXPECT_EQ(err.shown.size(), 1);
    EXPECT_EQ(form2.MsgGrid()->RowCount(), 4);
}

// The export through the real save dialog: a name typed without an extension is the
// .txt file, and the dialog asks before replacing that file, by its name.
TEST(MsgLogForm, SaveDialogAsksAboutTheFileItWrites) {
    const struct {
        const char* typed;
        bool existing, replace;
        const char* written;  // the file that holds the rows afterwards, or none
    } cases[] = {
        {"log", true, false, nullptr},      // asked, not replaced: log.txt keeps its bytes
        {"log", true, true, "log.txt"},     // asked, replaced
        {"fresh", false, false, "fresh.txt"},  // nothing to replace: nothing asked
        {"notes.text", false, false, "notes.text"},  // an extension of the user's own stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        QTemporaryDir dir;
        const QString old = dir.filePath("log.txt");
        if (c.existing) {
            ASSERT_TRUE(WriteFileAtomic(old.toStdString(), "old\r\n", 0644));
        }
        Desktop desk = RealDesktop();
        QStringList errors;
        desk.ShowError = [&](QWidget*, const QString&, const QString& text) { errors << text; };
        TMsgLogForm form(nullptr, desk);
        form.ShowLog(ThreeMessages());
        testkit::SaveDialogAnswer answer;
        testkit::AnswerNextSaveDialog(dir.filePath(c.typed), c.replace, answer);
        form.mnSaveClick();
        ASSERT_TRUE(testkit::WaitFor([&] { return answer.done; }, 10000));
        EXPECT_EQ(answer.asked.size(), c.existing ? 1 : 0);
        for (const QString& q : answer.asked) {
            EXPECT_TRUE(q.contains("log.txt")) << q.toStdString();
        }
        EXPECT_TRUE(errors.isEmpty());
        if (QString(c.typed) != c.written) {
            EXPECT_FALSE(QFile::exists(dir.filePath(c.typed)));
        }
        if (c.existing && !c.replace) {
            EXPECT_EQ(testkit::ReadFile(old.toStdString()), "old\r\n");
        }
        if (!c.written) continue;
        QProcess py;
        py.start("/usr/bin/python3", {"-c", "import sys; rows = open(sys.argv[1], 'rb').read().split(b'\\r\\n');"
                                            "print([r.split(b'\\x07')[1].decode() for r in rows if r])",
                                      dir.filePath(c.written)});
        ASSERT_TRUE(py.waitForFinished(20000));
        EXPECT_EQ(py.readAllStandardOutput().trimmed(), "['alice', 'bob', 'carol']");
    }
}

TEST(ZovEGrid, ArrowsWrapBetweenRowsAndGotoCellStaysInside) {
    TZovEGrid g;
    g.SetColCount(4);
    g.SetRowCount(3);
    struct { int col, row; bool ok; } cases[] = {
        {0, 1, true}, {3, 2, true}, {4, 1, false}, {0, 3, false}, {-1, 1, false}, {0, 0, false},
    };
    for (auto c : cases) EXPECT_EQ(g.GotoCell(c.col, c.row), c.ok) << c.col << "," << c.row;
    ASSERT_TRUE(g.GotoCell(3, 1));
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(&g, &right);
    EXPECT_EQ(g.Row(), 2);
    EXPECT_EQ(g.Col(), 0);
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(&g, &left);
    EXPECT_EQ(g.Row(), 1);
    EXPECT_EQ(g.Col(), 3);
    ASSERT_TRUE(g.GotoCell(3, 2));  // the last row: nothing special
    QApplication::sendEvent(&g, &right);
    EXPECT_EQ(g.Row(), 2);
    g.DeleteRows(2, 2);  // past the end: nothing
    EXPECT_EQ(g.RowCount(), 3);
}

}  // namespace
