// What the terminal stores comes back at the next start as it was made: values with blanks
// at either end through the options and hotkey dialogs, the hotkey editor's bound (the
// loader's), and the settings file and address book kept as symbolic links, written
// through the links by the window's own saves. Files are read back by Python.
#include <QAction>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include "app/model/encryp.h"
#include "app/model/global.h"
#include "app/ui/addr.h"
#include "app/ui/dialogs/optset.h"
#include "app/ui/dialogs/script.h"
#include "app/wincommands/fixture.h"
#include "common/configparser.h"

using namespace norva;
using wintest::Window;

namespace {

// The window started again on the files the last one left (its settings read at show).
std::unique_ptr<TTelnetForm> Restart(std::unique_ptr<TTelnetForm>& form) {
    form.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AutoReplyText.clear();
    AntiIdleScript.clear();
    ClearHotkeyList();
    auto next = std::make_unique<TTelnetForm>(TheDesktop());
    next->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(next.get()));
    return next;
}

bool IsLink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

QStringList Names(const QString& dir) { return QDir(dir).entryList(QDir::Files | QDir::System, QDir::Name); }

}  // namespace

// A value with a blank at either end is stored in double quotes (as Python's reader shows
// it), so is one that itself starts and ends with a quote; every other value as it is.
TEST_F(Window, BlanksAtEitherEndOfAValueSurviveARestart) {
    const struct {
        std::string typed, stored;
    } cases[] = {
        {" ", "\" \""},         {"away ", "\"away \""},         {" y", "\" y\""},
        {" lead", "\" lead\""}, {"\"said\"", "\"\"said\"\""},   {"plain", "plain"},
        {"a \"b\" c", "a \"b\" c"}, {"^M", "^M"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("[" + c.typed + "]");
        Show();
        const QString typed = QString::fromStdString(c.typed);
        TheDesktop().ExecDialog = [&](QDialog* d) {
            if (auto* opt = qobject_cast<TOptSetForm*>(d)) {
                opt->autotext()->setText(typed);
                opt->edIdleScript()->setText(typed);
                return int(QDialog::Accepted);
            }
            auto* editor = qobject_cast<TScriptForm*>(d);
            if (!editor) return int(QDialog::Rejected);
            editor->ScriptName()->setText(typed);
            editor->grString()->setChecked(true);
            editor->ScriptTxt()->setText(typed);
            editor->findChild<QAction*>("acAdd")->trigger();
            editor->done(QDialog::Accepted);
            return int(QDialog::Accepted);
        };
        ClearHotkeyList();
        form->RunAction(Act::acOptSet);
        form->RunAction(Act::acScript);
        TheDesktop().ExecDialog = nullptr;
        ASSERT_TRUE(errors.empty()) << errors[0].toStdString();
        const QString file = testini::ReadWithConfigParser(ProgramFolder() + "norva.ini");
        const QString stored = QString::fromStdString(c.stored);
        for (const QString& key : {QStringLiteral("AutoReply Text="), QStringLiteral("Auto ANTIIDLESCRIPT="),
                                   QStringLiteral("SCRIPT0 DESC="), QStringLiteral("SCRIPT0 COMMAND=")})
            EXPECT_TRUE(file.contains(key + stored + "\n")) << key.toStdString() << "\n" << file.toStdString();
        form = Restart(form);
        EXPECT_EQ(AutoReplyText, c.typed);
        EXPECT_EQ(AntiIdleScript, c.typed);
        ASSERT_EQ(HotkeyList.size(), 1u);
        EXPECT_EQ(HotkeyList[0].Caption, c.typed);
        ASSERT_TRUE(HotkeyList[0].Object);
        EXPECT_EQ(HotkeyList[0].Object->Command, c.typed);
        form.reset();
    }
    ClearHotkeyList();
}

// The editor takes as many hotkeys as the next start reads, and says so at the next one.
TEST_F(Window, TheHotkeyEditorStopsWhereTheLoaderStops) {
    Show();
    ClearHotkeyList();
    for (int i = 0; i < kMaxHotkeys - 1; ++i)
        HotkeyList.push_back({"k" + std::to_string(i), std::make_unique<TScriptObj>()});
    TheDesktop().ExecDialog = [&](QDialog* d) {
        auto* editor = qobject_cast<TScriptForm*>(d);
        if (!editor) return int(QDialog::Rejected);
        for (const char* name : {"last", "one more"}) {
            editor->ScriptName()->setText(QString::fromLatin1(name));
            editor->grString()->setChecked(true);
            editor->ScriptTxt()->setText(QString::fromLatin1(name));
            editor->findChild<QAction*>("acAdd")->trigger();
        }
        editor->done(QDialog::Accepted);
        return int(QDialog::Accepted);
    };
    form->RunAction(Act::acScript);
    TheDesktop().ExecDialog = nullptr;
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], QStringLiteral("快捷鍵最多 1000 個，已達上限，無法再新增。"));
    EXPECT_EQ(HotkeyList.size(), std::size_t(kMaxHotkeys));
    const QString file = testini::ReadWithConfigParser(ProgramFolder() + "norva.ini");
    EXPECT_TRUE(file.contains("Script TotalNumber=1000\n"));
    EXPECT_TRUE(file.contains("SCRIPT999 DESC=last\n"));
    EXPECT_FALSE(file.contains("one more"));
    form = Restart(form);
    ASSERT_EQ(HotkeyList.size(), std::size_t(kMaxHotkeys));
    EXPECT_EQ(HotkeyList.back().Caption, "last");
    form.reset();
    ClearHotkeyList();
}

// norva.ini and norva.str linked from a synced folder: the window's saves (the options'
// OK, the address book's Cancel) write the files the links name, made beside them; the
// links stay links and no stray file is left in either folder.
TEST_F(Window, FilesKeptAsLinksStayLinksAfterASave) {
    const bool olefile = QProcess::execute("/usr/bin/python3", {"-c", "import olefile"}) == 0;
    QTemporaryDir synced;
    ASSERT_TRUE(synced.isValid());
    const std::string here = ProgramFolder(), there = synced.path().toStdString() + "/";
    const struct {
        const char* file;
        std::function<void(TTelnetForm&)> save;
        std::function<bool(const std::string& path)> holds;  // the saved file as Python reads it
    } cases[] = {
        {"norva.ini",
         [](TTelnetForm& f) {
             TheDesktop().ExecDialog = [](QDialog* d) {
                 if (auto* opt = qobject_cast<TOptSetForm*>(d)) opt->autotext()->setText("synced");
                 return int(QDialog::Accepted);
             };
             f.RunAction(Act::acOptSet);
         },
         [](const std::string& path) {
             return testini::ReadWithConfigParser(path).contains("AutoReply Text=synced\n");
         }},
        {"norva.str",
         [](TTelnetForm& f) {
             TheDesktop().ExecDialog = [](QDialog* d) {
                 auto* book = qobject_cast<TAddrForm*>(d);
                 if (!book) return int(QDialog::Rejected);
                 book->show();  // reads the book
                 book->Book().Select(book->Book().FirstNode());
                 book->acNewFolderExecute();
                 book->findChild<QPushButton*>("btnCancel")->click();  // saves
                 return int(QDialog::Rejected);
             };
             f.RunAction(Act::acAddrBook);
         },
         [olefile](const std::string& path) {
             if (!olefile) return true;
             QProcess py;
             py.start("/usr/bin/python3", {NORVA_SOURCE_DIR "/tests/app/book/olebook.py", QString::fromStdString(path),
                                           QString::fromStdString(SitePasswordKey())});
             py.waitForFinished(30000);
             const QJsonObject nodes = QJsonDocument::fromJson(py.readAllStandardOutput()).object()["nodes"].toObject();
             for (const QString& k : nodes.keys())
                 if (nodes[k].toObject()["caption"].toString() == QString::fromLatin1(QByteArray("New Folder").toHex()))
                     return true;
             return false;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The file as the program made it, moved to the synced folder and linked back.
        Show();
        {
            TAddressBook b;
            b.BookLoaded = true;
            ASSERT_TRUE(b.SaveBook());
        }
        form.reset();
        ASSERT_EQ(::rename((here + c.file).c_str(), (there + c.file).c_str()), 0);
        ASSERT_EQ(::symlink((there + c.file).c_str(), (here + c.file).c_str()), 0);
        const QStringList namesHere = Names(QString::fromStdString(here)), namesThere = Names(synced.path());
        form = std::make_unique<TTelnetForm>(TheDesktop());
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        c.save(*form);
        TheDesktop().ExecDialog = nullptr;
        EXPECT_TRUE(errors.empty()) << errors[0].toStdString();
        EXPECT_TRUE(IsLink(here + c.file));
        EXPECT_TRUE(c.holds(there + c.file));
        form.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(IsLink(here + c.file)) << "after the window closed";
        EXPECT_EQ(Names(QString::fromStdString(here)), namesHere);
        EXPECT_EQ(Names(synced.path()), namesThere);
        ::unlink((here + c.file).c_str());
        ::unlink((there + c.file).c_str());
    }
}
