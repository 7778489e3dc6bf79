// Text the user types goes out in Big5 whole or not at all: every field that stores or
// sends it refuses text Big5 cannot hold, in a message naming the field, and the files
// keep what they held (read back by Python: norva.ini in code page 950, norva.str by
// olefile). The address book's notices reach the user as they were written.
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTreeView>

#include <functional>

#include "app/model/book.h"
#include "app/model/global.h"
#include "app/ui/dialogs/memounit.h"
#include "app/ui/dialogs/script.h"
#include "app/wincommands/fixture.h"
#include "common/readfile.h"

using namespace norva;

namespace {

// The file as Python reads it (JSON), without the window's place (no typed text, and the
// window's frame may move it); empty when the reader or olefile is missing.
QByteArray Stored(const std::string& path) {
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral(NORVA_TEST_DATA "/storedtext.py"), QString::fromStdString(path)});
    if (!py.waitForFinished(60000) || py.exitCode() != 0) return {};
    QJsonObject read = QJsonDocument::fromJson(py.readAllStandardOutput()).object();
    read.remove(QStringLiteral("Window"));
    return QJsonDocument(read).toJson(QJsonDocument::Compact);
}

// Where two readings differ: "section/key: before -> after" (a stream's path for a book).
std::string Difference(const QByteArray& before, const QByteArray& after) {
    const QJsonObject a = QJsonDocument::fromJson(before).object();
    const QJsonObject b = QJsonDocument::fromJson(after).object();
    QStringList out;
    QStringList keys = a.keys() + b.keys();
    keys.removeDuplicates();
    for (const QString& k : keys) {
        const QJsonObject x = a.value(k).toObject(), y = b.value(k).toObject();
        QStringList inner = x.keys() + y.keys();
        inner.removeDuplicates();
        for (const QString& i : inner)
            if (x.value(i) != y.value(i))
                out << k + u'/' + i + QStringLiteral(": ") + x.value(i).toVariant().toString() +
                           QStringLiteral(" -> ") + y.value(i).toVariant().toString();
    }
    return out.join(QStringLiteral("; ")).toStdString();
}

bool HaveReaders() {
    return QProcess::execute(QStringLiteral("/usr/bin/python3"),
                             {QStringLiteral("-c"), QStringLiteral("import olefile, configparser")}) == 0;
}

// Replaces a field's text as the user enters it: an input method's commit, or key
// presses in a password field (input methods stay out of those).
void Type(QWidget* field, const QString& text) {
    ASSERT_NE(field, nullptr);
    if (auto* combo = qobject_cast<QComboBox*>(field)) field = combo->lineEdit();
    auto* edit = qobject_cast<QLineEdit*>(field);
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->isEnabled()) << edit->objectName().toStdString();
    edit->setFocus();
    edit->selectAll();
    if (edit->echoMode() == QLineEdit::Normal) {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(edit, &commit);
        return;
    }
    for (char32_t c : text.toUcs4()) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUcs4(&c, 1));
        QCoreApplication::sendEvent(edit, &press);
    }
}

template <typename T = QWidget>
T* Child(QObject* in, const char* name) {
    T* w = in->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// A click where the user clicks: a check box or radio button on its mark.
void Click(QObject* in, const char* name) {
    auto* button = Child<QAbstractButton>(in, name);
    if (!button) return;
    const bool mark = qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button);
    QTest::mouseClick(button, Qt::LeftButton, {}, mark ? QPoint(6, button->height() / 2) : button->rect().center());
}

// The book the address-book rows edit: a folder holding the window's current site.
void SeedBook(const TSiteRecord& current) {
    TAddressBook book;
    book.BookLoaded = true;
    TSiteRecord folder;
    folder.NodeKind = 1;
    TBookNode* boards = book.AddTreeNode("boards", book.FirstNode(), folder);
    TSiteRecord site = current;
    site.NodeKind = 2;
    book.AddTreeNode(site.Name.view(), boards, site);
    ASSERT_TRUE(book.SaveBook());
}

// A message as the program's box shows it, saved as a picture beside the build.
void ShotOfBox(const QString& text, const char* name) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("NORVA"), text);
    box.show();
    const QString dir = QStringLiteral(NORVA_BIN_DIR "/../dialog-shots");
    QDir().mkpath(dir);
    EXPECT_TRUE(box.grab().save(dir + u'/' + QLatin1String(name) + QStringLiteral(".png")));
}

// A row's steps inside its dialog: enter the text into the field, store it as the
// dialog stores, close the dialog.
using Steps = std::function<void(QDialog* dialog, const QString& text)>;

Steps SidePanel(const char* field) {
    return [=](QDialog* d, const QString& text) {
        Type(Child(d, field), text);
        Click(d, "btnAddSaveHost");
        Click(d, "btnCancel");  // saves the book
    };
}

Steps FolderName() {
    return [](QDialog* d, const QString& text) {
        auto* tree = Child<QTreeView>(d, "addrtree");
        tree->setCurrentIndex(tree->currentIndex().parent());  // the site's folder
        Type(Child(d, "edFolder"), text);
        Click(d, "btnCancel");  // saves the book
    };
}

Steps QuickConnect(const char* field) {
    return [=](QDialog* d, const QString& text) {
        Type(Child(d, "IPEdit"), QStringLiteral("q.example"));
        Type(Child(d, "PortEdit"), QStringLiteral("23"));
        Type(Child(d, field), text);
        Click(d, "btnAddCurHost");
        Click(d, "btnCancel");
    };
}

Steps Proxy(const char* field) {
    return [=](QDialog* d, const QString& text) {
        Click(d, "ProxyAuthcheck");  // the user name and password open
        Type(Child(d, field), text);
        Click(d, "btnSave");
        Click(d, "btnClose");
    };
}

Steps Options(const char* field) {
    return [=](QDialog* d, const QString& text) {
        Type(Child(d, field), text);
        Click(d, "btnOK");
        if (d->isVisible()) Click(d, "btnCancel");
    };
}

Steps Hotkey(const char* field) {
    return [=](QDialog* d, const QString& text) {
        Type(Child(d, "ScriptName"), QStringLiteral("key"));
        Click(d, "grString");
        Type(Child(d, "ScriptTxt"), QStringLiteral("x^M"));
        Type(Child(d, field), text);
        Child<QAction>(d, "acAdd")->trigger();
        Child<QAction>(d, "ToolButton2")->trigger();  // Close: stores the hotkeys
    };
}

class TypedText : public wintest::Window {
protected:
    // The window's own ini, as it writes it when nothing was changed.
    std::string PlainIni() {
        Show();
        form->close();
        return testkit::ReadFile(ProgramFolder() + "norva.ini");
    }
};

TEST_F(TypedText, AFieldRefusesWhatBig5CannotHoldAndTheFilesKeepTheirText) {
    if (!HaveReaders()) GTEST_SKIP() << "/usr/bin/python3 with olefile is needed";
    struct Row {
        const char* what;
        Act open;           // the command that opens the dialog
        const char* file;   // where the text is kept
        const char* field;  // the field's name in the refusal
        const char* bad;    // text Big5 cannot hold
        const char* good;   // text it can, stored by the same steps
        Steps steps;
        bool secret = false;  // a password: neither the message nor the file shows it
    };
    const Row rows[] = {
        {"book's address", Act::acAddrBook, "norva.str", "地址", "这站.example", "這站.example", SidePanel("IPEdit")},
        {"book's port", Act::acAddrBook, "norva.str", "埠", "23😀", "2323", SidePanel("PortEdit")},
        {"book's name", Act::acAddrBook, "norva.str", "站名", "这站", "這站", SidePanel("DescEdit")},
        {"book's folder", Act::acAddrBook, "norva.str", "分類名稱", "个人 naïve", "個人 naive", FolderName()},
        {"quick connect's address", Act::acQuickConnect, "norva.str", "地址", "这站.example", "good.example",
         QuickConnect("IPEdit")},
        {"quick connect's port", Act::acQuickConnect, "norva.str", "連接埠", "2😀", "2323", QuickConnect("PortEdit")},
        {"proxy server", Act::acSocskProxy, "norva.ini", "Proxy Server", "这.example", "proxy.example",
         Proxy("EdProxy")},
        {"proxy port", Act::acSocskProxy, "norva.ini", "Port", "80😀", "3128", Proxy("edPort")},
        {"proxy user", Act::acSocskProxy, "norva.ini", "Username", "naïve", "naive", Proxy("edProxyUid")},
        {"proxy password", Act::acSocskProxy, "norva.ini", "Password", "pässwörd", "password", Proxy("edProxyPwd"),
         true},
        {"auto reply", Act::acOptSet, "norva.ini", "自動回復訊息", "个人 naïve 😀", "個人 naive", Options("autotext")},
        {"anti-idle text", Act::acOptSet, "norva.ini", "防閒置字符", "😀", "^[[A", Options("edIdleScript")},
        {"hotkey name", Act::acScript, "norva.ini", "名稱", "这站", "這站", Hotkey("ScriptName")},
        {"hotkey category", Act::acScript, "norva.ini", "分類", "个人", "個人", Hotkey("ScriptCat")},
        {"hotkey text", Act::acScript, "norva.ini", "鍵值", "naïve^M", "naive^M", Hotkey("ScriptTxt")},
    };
    const std::string plainIni = PlainIni();
    for (const Row& row : rows) {
        for (const bool refused : {true, false}) {
            const QString text = QString::fromUtf8(refused ? row.bad : row.good);
            SCOPED_TRACE(std::string(row.what) + (refused ? " refuses " : " stores ") + text.toStdString());
            Show(plainIni);
            SeedBook(form->CurrentSite);
            const std::string path = ProgramFolder() + row.file;
            const QByteArray before = Stored(path);
            ASSERT_FALSE(before.isEmpty());
            errors.clear();
            TheDesktop().ExecDialog = [&](QDialog* d) {
                d->show();
                row.steps(d, text);
                return d->result();
            };
            form->ActionOf(row.open)->trigger();
            form->close();  // the settings are saved
            const QByteArray after = Stored(path);
            if (!refused) {
                EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
                EXPECT_NE(after, before);
                EXPECT_EQ(after.contains(text.toUtf8()), !row.secret);
                continue;
            }
            EXPECT_TRUE(after == before) << Difference(before, after);
            ASSERT_EQ(errors.size(), 1u);
            const QString& why = errors.front();
            EXPECT_TRUE(why.contains(QStringLiteral("「%1」").arg(QString::fromUtf8(row.field))))
                << why.toStdString();
            EXPECT_TRUE(why.contains(QStringLiteral("Big5"))) << why.toStdString();
            if (row.secret) {
                EXPECT_FALSE(why.contains(QStringLiteral("ä"))) << why.toStdString();
            }
            if (row.open == Act::acAddrBook) ShotOfBox(why, "refusal-book");
        }
    }
}

TEST_F(TypedText, SendAndWrapRefuseWhatTheTabsCodePageCannotHold) {
    enum class Button { HotkeySend, InputSend, InputWrap };
    struct Row {
        const char* what;
        Button button;
        const char* field;  // named in the refusal
        const char* bad;
        const char* good;
    };
    const Row rows[] = {
        {"hotkey editor's Send", Button::HotkeySend, "鍵值", "个人 naïve 😀", "個人 naive^M"},
        {"input window's Send", Button::InputSend, "輔助輸入窗", "个人 naïve 😀", "個人 naive"},
        {"input window's Wrap", Button::InputWrap, "輔助輸入窗", "个人 naïve 😀 abcdefghij", "個人 naive abcdefghij"},
    };
    const int wrapLen = WrapLen;
    WrapLen = 10;
    for (const Row& row : rows) {
        for (const bool refused : {true, false}) {
            const QString text = QString::fromUtf8(refused ? row.bad : row.good);
            SCOPED_TRACE(std::string(row.what) + " " + text.toStdString());
            errors.clear();
            std::vector<std::string> sent;
            QString shown;  // what the window holds afterwards
            if (row.button == Button::HotkeySend) {
                TScriptForm form(nullptr, TheDesktop());
                form.SendMacro = [&](const std::string& m) { sent.push_back(m); };
                form.show();
                Type(form.ScriptTxt(), text);
                Click(&form, "ExecBtn");
                shown = form.ScriptTxt()->text();
            } else {
                TMemoForm memo(TheDesktop());
                memo.SendText = [&](const std::string& b) { sent.push_back(b); };
                memo.show();
                memo.Memo1()->setFocus();
                QInputMethodEvent commit;
                commit.setCommitString(text);
                QCoreApplication::sendEvent(memo.Memo1(), &commit);
                Click(&memo, row.button == Button::InputSend ? "btnSend" : "btnWrap");
                shown = memo.Memo1()->toPlainText();
            }
            const bool wraps = row.button == Button::InputWrap;
            if (!refused) {
                EXPECT_TRUE(errors.empty());
                EXPECT_EQ(sent.size(), wraps ? 0u : 1u);
                EXPECT_EQ(shown != text, wraps) << shown.toStdString();
                continue;
            }
            EXPECT_TRUE(sent.empty());
            EXPECT_EQ(shown, text);  // the text stays as typed
            ASSERT_EQ(errors.size(), 1u);
            const QString& why = errors.front();
            EXPECT_TRUE(why.contains(QStringLiteral("「%1」").arg(QString::fromUtf8(row.field))))
                << why.toStdString();
            for (const char* c : {"个", "ï", "😀"}) EXPECT_TRUE(why.contains(QString::fromUtf8(c))) << c;
        }
    }
    WrapLen = wrapLen;
}

// The address book's notices are text as written, whoever shows them: quick connect's
// "加入地址簿" on a damaged book tells of the file set aside, in readable Chinese.
TEST_F(TypedText, QuickConnectShowsTheBooksNoticeAsWritten) {
    Show();
    const std::string book = ProgramFolder() + "norva.str";
    wintest::WriteFile(book, "not a compound file");
    TheDesktop().ExecDialog = [&](QDialog* d) {
        d->show();
        QuickConnect("IPEdit")(d, QStringLiteral("q.example"));
        return d->result();
    };
    form->ActionOf(Act::acQuickConnect)->trigger();
    ASSERT_EQ(errors.size(), 1u);
    const QString& notice = errors.front();
    EXPECT_TRUE(notice.startsWith(QStringLiteral("地址簿 ") + QString::fromStdString(book)))
        << notice.toStdString();
    EXPECT_TRUE(notice.contains(QStringLiteral("未能完整讀出，原檔已改名為"))) << notice.toStdString();
    EXPECT_FALSE(notice.contains(QChar(0xFFFD)));
    ShotOfBox(notice, "book-notice");
}

}  // namespace
