// What the window opens for the user: a hotkey's document is a local file when one is
// there (from the key bar and from the hotkey editor's open button alike), else an
// address; a hotkey's program runs whatever its path holds; and when nothing opens it
// (the offscreen platform opens nothing, a program that is not there does not start), a
// box says so.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

#include "app/model/global.h"
#include "app/session/tnemulvtpanel.h"
#include "app/ui/dialogs/script.h"
#include "app/ui/urlform.h"
#include "common/qtwait.h"
#include "fixture.h"

using namespace norva;
using wintest::Window;

namespace {

void SetHotkey(int type, const std::string& command) {
    ClearHotkeyList();
    THotkeyEntry e;
    e.Caption = "key";
    e.Object = std::make_unique<TScriptObj>();
    e.Object->CmdType = type;
    e.Object->Command = command;
    HotkeyList.push_back(std::move(e));
}

QAction* KeyBarItem(TTelnetForm& form) {
    for (QAction* a : form.UserDefineKeyBar()->actions())
        if (a->text() == "key") return a;
    return nullptr;
}

// Restores the working folder when it goes.
struct InFolder {
    QString saved = QDir::currentPath();
    explicit InFolder(const QString& dir) { QDir::setCurrent(dir); }
    ~InFolder() { QDir::setCurrent(saved); }
};

}  // namespace

TEST_F(Window, HotkeyDocumentsOpenAnExistingLocalFileAsThatFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir("docs"));
    for (const char* f : {"notes.txt", "docs/plan.txt"}) wintest::WriteFile(dir.filePath(f).toStdString(), "x");
    const InFolder cwd(dir.path());
    const struct {
        std::string command;
        QUrl opened;
    } cases[] = {
        {"notes.txt", QUrl::fromLocalFile(dir.filePath("notes.txt"))},
        {"docs/plan.txt", QUrl::fromLocalFile(dir.filePath("docs/plan.txt"))},
        {dir.filePath("notes.txt").toStdString(), QUrl::fromLocalFile(dir.filePath("notes.txt"))},
        {" notes.txt ", QUrl::fromLocalFile(dir.filePath("notes.txt"))},
        {"missing.txt", QUrl("http://missing.txt")},  // no such file: an address
        {"example.org/page", QUrl("http://example.org/page")},
        {"https://example.org/", QUrl("https://example.org/")},
    };
    Show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        SetHotkey(2, c.command);
        form->BuildUserKeyBar();
        QAction* item = KeyBarItem(*form);
        ASSERT_TRUE(item);
        opened.clear();
        item->trigger();
        TScriptForm editor(form.get(), TheDesktop());
        editor.ScriptList()->setCurrentRow(0);
        editor.ScriptListClick();
        editor.ShellBtnClick();
        QStringList urls;
        for (const QUrl& u : opened) urls << u.toString();
        EXPECT_EQ(urls, QStringList({c.opened.toString(), c.opened.toString()}));
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Window, WhenNothingOpensABoxSaysSo) {
    // The real launcher: the offscreen platform has no handler for any address.
    TheDesktop().OpenUrl = saved_.OpenUrl;
    TheDesktop().StartProgram = saved_.StartProgram;
    const QString missing = QDir::tempPath() + "/no-such-program-here";
    const struct {
        const char* what;
        std::function<void(TTelnetForm&)> run;
        QString named;  // what the box names
    } cases[] = {
        {"help", [](TTelnetForm& f) { f.RunAction(Act::acHelp); }, "HELP.html"},
        {"hotkey document", [](TTelnetForm& f) {
             SetHotkey(2, "https://example.org/");
             f.BuildUserKeyBar();
             KeyBarItem(f)->trigger();
         }, "https://example.org/"},
        {"hotkey program", [&](TTelnetForm& f) {
             SetHotkey(1, missing.toStdString());
             f.BuildUserKeyBar();
             KeyBarItem(f)->trigger();
         }, missing},
        {"link", [](TTelnetForm& f) {
             TheDesktop().ExecDialog = [](QDialog*) { return TUrlForm::kGo; };
             ConfirmAndOpenLink(TheDesktop(), "http://example.org/a", &f);
         }, "http://example.org/a"},
    };
    Show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        c.run(*form);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].contains(c.named)) << boxes[0].toStdString();
    }
}

// A program chosen with the editor's file button in a folder with blanks starts from the
// key bar with no arguments; a command line written into the settings keeps its own;
// a program that does not start is named whole in the box.
TEST_F(Window, HotkeyProgramsRunWhatTheirPathHolds) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath("my tools"));
    const QString prog = dir.filePath("my tools/run it");
    const QString plain = dir.filePath("my tools/not a program");
    const QString log = dir.filePath("log");
    // The program writes each of its arguments on a line of its own, then "end".
    wintest::WriteFile(prog.toStdString(), "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > '" +
                                               log.toStdString() + ".part'\necho end >> '" + log.toStdString() +
                                               ".part'\nmv '" + log.toStdString() + ".part' '" + log.toStdString() +
                                               "'\n");
    QFile::setPermissions(prog, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    wintest::WriteFile(plain.toStdString(), "just text\n");
    TheDesktop().StartProgram = saved_.StartProgram;  // the real launcher, no shell between

    const struct {
        const char* what;
        QString chosen;    // picked with the file button
        QString written;   // or the command as the settings hold it
        QString ran;       // the program's lines; empty: it does not start
        QString named;     // the box's program
    } cases[] = {
        {"chosen with the button", prog, {}, "end\n", {}},
        {"a written command line", {}, prog + " -x \"a b\" c", "[-x]\n[a b]\n[c]\nend\n", {}},
        {"a quoted program", {}, "\"" + prog + "\" y", "[y]\nend\n", {}},
        {"a file that is no program", plain, {}, {}, plain},
    };
    Show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(log);
        boxes.clear();
        ClearHotkeyList();
        if (!c.chosen.isEmpty()) {
            // Through the editor, as the user makes it.
            TheDesktop().OpenFileName = [&](QWidget*, const QString&, const QString&, const QString&) {
                return c.chosen;
            };
            TheDesktop().ExecDialog = [](QDialog* d) {
                auto* editor = qobject_cast<TScriptForm*>(d);
                if (!editor) return int(QDialog::Rejected);
                editor->ScriptName()->setText("key");
                editor->grExec()->setChecked(true);
                editor->btnSelFile()->click();
                editor->AddBtnClick();
                editor->done(QDialog::Accepted);
                return int(QDialog::Accepted);
            };
            form->RunAction(Act::acScript);
            ASSERT_EQ(HotkeyList.size(), 1u);
            EXPECT_EQ(HotkeyList[0].Object->Command, c.chosen.toStdString()) << "stored as chosen";
        } else {
            SetHotkey(1, c.written.toStdString());
            form->BuildUserKeyBar();
        }
        QAction* item = KeyBarItem(*form);
        ASSERT_TRUE(item);
        item->trigger();
        if (c.ran.isEmpty()) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_TRUE(boxes[0].contains(c.named + "。")) << boxes[0].toStdString();
            continue;
        }
        EXPECT_TRUE(boxes.empty()) << boxes[0].toStdString();
        QString text;
        EXPECT_TRUE(testkit::WaitFor([&] {
            QFile f(log);
            if (f.open(QIODevice::ReadOnly)) text = QString::fromUtf8(f.readAll());
            return !text.isEmpty();
        }, 30000)) << "the program did not start";
        EXPECT_EQ(text, c.ran);
    }
}
