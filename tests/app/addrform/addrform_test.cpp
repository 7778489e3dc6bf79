// Address-book window, offscreen: the commands through its widgets.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include "app/model/encryp.h"
#include "app/model/global.h"
#include "app/ui/addbbs.h"
#include "app/ui/addr.h"
#include "common/sitemaker.h"
#include "platform/qcodepage.h"

namespace norva::test {
namespace {

// Every site the fixture and the tests add starts as a BBS site (IsBBS 1). The host-type checks
// therefore start from a BBS record, and only the workstation in the screenshot test is switched
// to 0 by hand.
TSiteRecord Site(std::string_view name) {
    TSiteRecord r = testsite::Site(name);
    r.IsBBS = 1;
    return r;
}

// Types text that has no key of its own (Chinese characters), one character a key press.
void TypeText(QWidget* w, const QString& text) {
    // Each UTF-16 unit goes out as one KeyPress with key code 0 and the character as its text,
    // with no matching release. The widget can only act on the text, just as it would with input
    // from an input method.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

// Runs act on the next modal dialog once it is up (inside its exec()).
void OnNextDialog(std::function<void(QDialog*)> act) {
    // The timer polls every 10 ms because the call that opens the dialog blocks inside exec(), so
    // it has to be armed before that call. It stops before act runs so it cannot fire again while
    // act spins the event loop. deleteLater keeps the timer and this lambda alive until act
    // returns.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(dlg);
        }
    });
    timer->start();
}

// Each test gets its own temporary home and a Desktop whose boxes are recorded instead of shown.
// It also gets a saved book T0 { F { s1 } s2 } for the window to load.
class AddrForm : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // Later tests expect the book file at dir_/norva.str, so the data folder follows this
        // variable.
        setenv("NORVA_HOME", dir_.path().toLocal8Bit().constData(), 1);
        // The flag is a global that outlives one test, so it is set again before every book is
        // built.
        PrivateProfile = false;
        desk_ = RealDesktop();
        // Every question box returns answer_ and records its text in asked_. A test picks the
        // user's answer by setting answer_ before triggering the command.
        desk_.MessageBox = [this](QWidget*, const QString&, const QString& text, int, int, int) {
            asked_ << text;
            return answer_;
        };
        // Error boxes only add their text to errors_, and the tests count and search these texts.
        desk_.ShowError = [this](QWidget*, const QString&, const QString& text) { errors_ << text; };
        // T0 { F { s1 } s2 }
        TAddressBook b;
        b.BookLoaded = true;
        TSiteRecord folder;
        // NodeKind 1 makes the record a folder, so F can hold s1.
        folder.NodeKind = 1;
        TBookNode* f = b.AddTreeNode("F", b.FirstNode(), folder);
        b.AddTreeNode("s1", f, Site("s1"));
        b.AddTreeNode("s2", b.FirstNode(), Site("s2"));
        // The window reads the book from disk, so it has to be saved before Open().
        ASSERT_TRUE(b.SaveBook());
    }
    // It uses EXPECT rather than ASSERT because gtest's ASSERT macros need a function that returns
    // void.
    std::unique_ptr<TAddrForm> Open() {
        auto form = std::make_unique<TAddrForm>(nullptr, desk_);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // Focus moves (leaving a field) need the window active, also on a real display.
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        return form;
    }
    // A missing widget is reported by its object name, and the caller then gets nullptr.
    template <class W> static W* Child(QObject* o, const char* name) {
        W* w = o->findChild<W*>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    static void Select(TAddrForm& f, const char* name) {
        // The walk inside the lambda runs only when the lookup by site name fails, for example for
        // the folder "F". It selects the first node of any kind whose caption matches.
        ASSERT_TRUE(f.Book().SelectSiteByName(name) || [&] {
            TBookNode* hit = nullptr;
            f.Book().ForEach([&](TBookNode* n) { if (!hit && n->Caption == name) hit = n; });
            f.Book().Select(hit);
            return hit != nullptr;
        }());
    }
    // The nodes are listed in ForEach order, each with one dot per ancestor, and the top always
    // prints as "T0". The fixture's book gives "T0 .F ..s1 .s2 ", with a trailing space.
    static std::string Order(TAddressBook& b) {
        std::string s;
        b.ForEach([&](TBookNode* n) {
            int depth = 0;
            for (TBookNode* p = n->Parent; p; p = p->Parent) ++depth;
            s += std::string(depth, '.') + (n->Parent ? n->Caption : "T0") + " ";
        });
        return s;
    }

    // The temporary directory and every file the test makes in it are removed when the fixture is
    // destroyed.
    QTemporaryDir dir_;
    Desktop desk_;
    QStringList asked_, errors_;
    int answer_ = QMessageBox::Ok;
};

TEST_F(AddrForm, TheSidePanelEditsTheSiteAndAddUpdateStoresIt) {
    auto form = Open();
    TAddrForm& f = *form;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("站台列表"));
    // The window offers no close button, so it is left through its own buttons or Escape.
    EXPECT_FALSE(f.windowFlags() & Qt::WindowCloseButtonHint);
    Select(f, "s1");
    auto* desc = Child<QLineEdit>(&f, "DescEdit");
    auto* ip = Child<QLineEdit>(&f, "IPEdit");
    auto* add = Child<QPushButton>(&f, "btnAddSaveHost");
    EXPECT_EQ(desc->text(), "s1");
    // The add button stays disabled until a panel field is changed.
    EXPECT_FALSE(add->isEnabled());

    // A name too long for the record is cut between characters, in the field too.
    desc->clear();
    desc->setFocus();
    // 18 characters are typed, but the record holds 30 bytes: two bytes per character, and the cut
    // never splits a character. The field keeps the 15 characters that fit.
    TypeText(desc, QStringLiteral("地址簿地址簿地址簿地址簿地址簿地址簿"));
    EXPECT_EQ(f.CurrentSite().Name.size(), 30u);
    EXPECT_EQ(desc->text(), QStringLiteral("地址簿地址簿地址簿地址簿地址簿"));
    EXPECT_TRUE(add->isEnabled());

    // Leaving the address with no name gives the name the address.
    desc->clear();
    // Typing a and deleting it leaves the name empty through key edits, as a user would empty it,
    // and not only through clear().
    QTest::keyClick(desc, Qt::Key_A);
    QTest::keyClick(desc, Qt::Key_Backspace);
    ip->setFocus();
    ip->selectAll();
    QTest::keyClicks(ip, "new.example.org");
    // Moving the focus to the port is what counts as leaving the address field, and that is when
    // the name gets filled.
    Child<QLineEdit>(&f, "PortEdit")->setFocus();
    EXPECT_EQ(desc->text(), "new.example.org");
    EXPECT_EQ(f.CurrentSite().Name.view(), "new.example.org");

    auto* ssh = Child<QCheckBox>(&f, "chkSSH");
    // Turning SSH on sets the port to 22, and turning it off again puts back 23.
    ssh->click();
    EXPECT_EQ(f.CurrentSite().UseSSH, 1);
    EXPECT_EQ(Child<QLineEdit>(&f, "PortEdit")->text(), "22");
    ssh->click();
    EXPECT_EQ(f.CurrentSite().Port.view(), "23");

    auto* proxy = Child<QCheckBox>(&f, "chkUseSocksProxy");
    auto* proxyList = Child<QComboBox>(&f, "cbProxyList");
    // isVisible can hold here only because Open() showed the window.
    EXPECT_FALSE(proxyList->isVisible());
    proxy->click();
    EXPECT_TRUE(proxyList->isVisible());
    EXPECT_EQ(f.CurrentSite().UseProxy, 1);

    auto* type = Child<QComboBox>(&f, "HostType");
    // Each entry pairs a combo row with the IsBBS and BBSType it should give. Row 2 gives a
    // non-BBS site, and rows 3, 1 and 0 give BBS types 2, 1 and 0. The list ends on row 2, so the
    // stored site is non-BBS.
    const struct { int item; uint8_t isBBS, bbsType; } kinds[] = {
        {2, 0, 0}, {3, 1, 2}, {1, 1, 1}, {0, 1, 0}, {2, 0, 0}};
    for (const auto& k : kinds) {
        type->setCurrentIndex(k.item);
        // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the
        // signal is emitted here by hand.
        emit type->activated(k.item);
        EXPECT_EQ(f.CurrentSite().IsBBS, k.isBBS) << k.item;
        if (k.isBBS) {
            EXPECT_EQ(f.CurrentSite().BBSType, k.bbsType) << k.item;
        }
    }

    add->click();  // a new name: a new site beside s1
    // The new node goes in as a sibling right after the selected s1, inside F. The button then
    // disables again until the next edit.
    EXPECT_EQ(Order(f.Book()), "T0 .F ..s1 ..new.example.org .s2 ");
    EXPECT_FALSE(add->isEnabled());
    TSiteRecord stored;
    // The record is found in the saved book, so the click both stores the site and writes the
    // file.
    ASSERT_TRUE(FindSiteByName("new.example.org", stored));
    EXPECT_EQ(stored.IsBBS, 0);
    EXPECT_EQ(stored.BackRows, 512);
    EXPECT_EQ(stored.UseProxy, 1);

    // The name of an existing site: that site takes the panel's record.
    Select(f, "s2");
    auto* port = Child<QLineEdit>(&f, "PortEdit");
    port->setFocus();
    port->selectAll();
    QTest::keyClicks(port, "3456");
    desc->setFocus();
    desc->selectAll();
    QTest::keyClicks(desc, "s1");
    add->click();
    EXPECT_EQ(Order(f.Book()), "T0 .F ..s1 ..new.example.org .s2 ");
    ASSERT_TRUE(FindSiteByName("s1", stored));
    EXPECT_EQ(stored.Port.view(), "3456");
    EXPECT_TRUE(errors_.isEmpty());
}

TEST_F(AddrForm, DeleteAsksOnlyForFoldersAndNeverTakesTheTop) {
    auto form = Open();
    TAddrForm& f = *form;
    // The action is looked up by its object name.
    QAction* del = f.action("acDelete");
    Select(f, "s2");
    del->trigger();
    // Deleting a site asks nothing, and s2 goes at once.
    EXPECT_TRUE(asked_.isEmpty());
    EXPECT_EQ(Order(f.Book()), "T0 .F ..s1 ");

    Select(f, "F");
    answer_ = QMessageBox::Cancel;
    del->trigger();
    // Deleting a folder asks exactly once, and Cancel leaves F and s1 in place.
    EXPECT_EQ(asked_, QStringList{QStringLiteral("確認要刪除整個目錄")});
    EXPECT_EQ(Order(f.Book()), "T0 .F ..s1 ");
    answer_ = QMessageBox::Ok;
    del->trigger();
    EXPECT_EQ(Order(f.Book()), "T0 ");

    f.Book().Select(f.Book().FirstNode());
    EXPECT_FALSE(del->isEnabled());
    // The slot is called directly because the action is disabled. The top stays even then, so the
    // guard is inside the slot and not only in the action's enabled state.
    f.acDeleteExecute();
    EXPECT_EQ(Order(f.Book()), "T0 ");
}

TEST_F(AddrForm, ConnectTakesTheChosenSiteAndCancelSaves) {
    // The stale host shows that the window opens on the book's own s2, found by name, and that
    // Connect copies the book's record back into current.
    TSiteRecord current = Site("s2");
    current.Host = "stale";
    // It is armed first because ExecuteAddrBook blocks until the dialog closes.
    OnNextDialog([](QDialog* d) {
        auto* f = static_cast<TAddrForm*>(d);
        EXPECT_EQ(f->CurrentSite().Host.view(), "bbs.example.org");  // opened on s2
        EXPECT_EQ(f->addrtree()->currentIndex().data().toString(), "s2");
        Child<QPushButton>(d, "btnConnect")->click();
    });
    // Connect makes ExecuteAddrBook return true.
    ASSERT_TRUE(ExecuteAddrBook(nullptr, current, desk_));
    EXPECT_EQ(current.Host.view(), "bbs.example.org");

    // Double click on a site is "連線"; on a folder it is not.
    auto form = Open();
    Select(*form, "F");
    QTreeView* tree = form->addrtree();
    const QModelIndex folder = tree->currentIndex();
    // A double click on a folder neither accepts the dialog nor enables Connect.
    emit tree->doubleClicked(folder);
    EXPECT_EQ(form->result(), 0);
    EXPECT_FALSE(Child<QPushButton>(form.get(), "btnConnect")->isEnabled());
    Select(*form, "s1");
    emit tree->doubleClicked(tree->currentIndex());
    EXPECT_EQ(form->result(), QDialog::Accepted);

    // Escape saves the book, even the changes nobody stored with "加入/更新".
    std::filesystem::remove(dir_.path().toStdString() + "/norva.str");
    OnNextDialog([](QDialog* d) {
        static_cast<TAddrForm*>(d)->acNewFolderExecute();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    // Escape rejects the dialog, so the call returns false.
    EXPECT_FALSE(ExecuteAddrBook(nullptr, current, desk_));
    TAddressBook back;
    back.LoadBook();
    EXPECT_EQ(Order(back), "T0 .New Folder ");  // the original file was gone: a new book
}

// A book that cannot be read is set aside before the window's save replaces it, beside
// the copies set aside before, and the notice names the file it became.
TEST_F(AddrForm, TheSetAsideNoticeNamesTheFileMade) {
    const std::string book = dir_.path().toStdString() + "/norva.str";
    // The book is plain text and cannot be read as a compound file, and the name .bad is already
    // taken by an older copy.
    for (const auto& [path, bytes] : {std::pair{book, "plain text"}, {book + ".bad", "older"}})
        std::ofstream(path, std::ios::binary) << bytes;
    TSiteRecord current = Site("s2");
    OnNextDialog([](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });  // Escape saves
    EXPECT_FALSE(ExecuteAddrBook(nullptr, current, desk_));
    ASSERT_EQ(errors_.size(), 1);
    // With .bad taken, the set-aside copy becomes .bad2, the next free name, and the single notice
    // names that file.
    EXPECT_TRUE(errors_[0].contains(QString::fromStdString(book + ".bad2"))) << errors_[0].toStdString();
    QProcess py;
    // This checks that the new book is a compound file, that .bad still holds "older", and that
    // .bad2 holds the old text.
    py.start("/usr/bin/python3", {"-c", "import olefile, sys; b = sys.argv[1];"
                                        "print(olefile.isOleFile(b), open(b + '.bad').read(), open(b + '.bad2').read())",
                                  QString::fromStdString(book)});
    ASSERT_TRUE(py.waitForFinished(20000));
    EXPECT_EQ(py.readAllStandardOutput().trimmed(), "True older plain text") << py.readAllStandardError().toStdString();
}

// The window's save over a book that could not be read, when the new file cannot be put
// in place: the old file is still norva.str, byte for byte, with nothing set aside and no
// temporary left, and the box says so. Once the save can be made, the old file is set aside.
TEST_F(AddrForm, ABookSetAsideOnlyOnceTheNewOneIsInPlace) {
    const std::string folder = dir_.path().toStdString() + "/";
    const std::string book = folder + "norva.str";
    // obstruct runs inside the dialog, after the window has read the book, so only the save meets
    // the obstacle. clear undoes it.
    struct Case {
        const char* what;
        const char* said;          // in the box of the failed save
        std::function<void()> obstruct, clear;
    } cases[] = {
        {"the new file cannot be written", "原檔未變",
         [] {
             // Files may grow no larger than the old book.
             rlimit small{};
             getrlimit(RLIMIT_FSIZE, &small);
             small.rlim_cur = 64;
             setrlimit(RLIMIT_FSIZE, &small);
         },
         [] {
             rlimit all{};
             getrlimit(RLIMIT_FSIZE, &all);
             // The soft limit goes back up to the hard maximum, which this process may always do.
             all.rlim_cur = all.rlim_max;
             setrlimit(RLIMIT_FSIZE, &all);
         }},
        {"every name to set it aside under is taken", "損壞的舊檔無法改名保存",
         [&] {
             // .bad and .bad2 through .bad99 make 99 names, all taken (i of 1 stands for the bare
             // ".bad"). The save then has nowhere to set the old file aside.
             for (int i = 1; i <= 99; ++i)
                 std::ofstream(book + ".bad" + (i == 1 ? std::string() : std::to_string(i))) << "older";
         },
         [&] {
             for (int i = 1; i <= 99; ++i)
                 std::filesystem::remove(book + ".bad" + (i == 1 ? std::string() : std::to_string(i)));
         }},
    };
    // SIGXFSZ is ignored so that a write over the size limit fails with an error instead of ending
    // the test process. It is restored after the loop.
    auto prev = std::signal(SIGXFSZ, SIG_IGN);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts again from an unreadable plain-text book.
        std::ofstream(book, std::ios::binary) << "plain text";
        errors_.clear();
        TSiteRecord current = Site("s2");
        OnNextDialog([&](QDialog* d) {
            c.obstruct();
            QTest::keyClick(d, Qt::Key_Escape);  // Escape saves
            // Escape saves during keyClick itself, so the obstacle can be removed right after it.
            // clear may run twice, because removing missing files and raising the limit again
            // change nothing.
            c.clear();
        });
        EXPECT_FALSE(ExecuteAddrBook(nullptr, current, desk_));
        ASSERT_EQ(errors_.size(), 1);
        EXPECT_TRUE(errors_[0].contains(QString::fromUtf8(c.said))) << errors_[0].toStdString();
        // In the first case said is this same text, so the check matches it twice.
        EXPECT_TRUE(errors_[0].contains(QString::fromUtf8("原檔未變"))) << errors_[0].toStdString();
        c.clear();
        // Hidden files are listed too, because a temporary may start with a dot. filter matches
        // any name that contains "norva.str".
        const QStringList left = QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(left.filter("norva.str"), QStringList{"norva.str"});  // nothing aside, no temporary
        std::ifstream in(book, std::ios::binary);
        // The old book has to be unchanged byte for byte.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "plain text");

        // Nothing in the way: saved, and the old file is beside it.
        errors_.clear();
        // With nothing in the way, the same save works, and its one notice names .bad, since clear
        // removed every earlier copy.
        OnNextDialog([](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
        EXPECT_FALSE(ExecuteAddrBook(nullptr, current, desk_));
        ASSERT_EQ(errors_.size(), 1);
        EXPECT_TRUE(errors_[0].contains(QString::fromStdString(book + ".bad"))) << errors_[0].toStdString();
        QProcess py;
        // The listing shows only the book and the set-aside copy, with no temporary left.
        py.start("/usr/bin/python3", {"-c", "import olefile, os, sys; b = sys.argv[1];"
                                            "print(olefile.isOleFile(b), open(b + '.bad').read(),"
                                            " sorted(f for f in os.listdir(os.path.dirname(b)) if f.startswith('norva.str')))",
                                      QString::fromStdString(book)});
        ASSERT_TRUE(py.waitForFinished(20000));
        EXPECT_EQ(py.readAllStandardOutput().trimmed(), "True plain text ['norva.str', 'norva.str.bad']")
            << py.readAllStandardError().toStdString();
        // .bad is removed so that the next case can set the book aside under the same name.
        std::filesystem::remove(book + ".bad");
    }
    std::signal(SIGXFSZ, prev);
}

TEST_F(AddrForm, DropsFollowTheZonesOfTheRow) {
    auto form = Open();
    TAddrForm& f = *form;
    // The fixed size and the expanded tree give every row a visible rectangle once processEvents
    // has laid the view out.
    f.resize(700, 400);
    QTreeView* tree = f.addrtree();
    tree->expandAll();
    QApplication::processEvents();
    auto node = [&](const char* name) {
        TBookNode* hit = nullptr;
        // This keeps the last match. Captions are unique in this book.
        f.Book().ForEach([&](TBookNode* n) { if (n->Caption == name) hit = n; });
        return hit;
    };
    auto rect = [&](const char* name) {
        QModelIndex i;
        // The walk runs down the visible rows from the first top row. The rectangle is in viewport
        // coordinates, as DropZoneAt expects.
        for (QModelIndex p = tree->model()->index(0, 0); p.isValid(); p = tree->indexBelow(p))
            if (p.data().toString() == name) i = p;
        return tree->visualRect(i);
    };
    const QRect s1 = rect("s1");
    TBookNode* target = nullptr;
    // Six pixels into the row, on the icon, is OnNode, and the target receives s1. Four pixels
    // left of the row is Indent. Near the right edge is Elsewhere. A null target pointer is
    // accepted when the node is not wanted.
    EXPECT_EQ(f.DropZoneAt(QPoint(s1.left() + 6, s1.center().y()), &target), TDropZone::OnNode);
    EXPECT_EQ(target, node("s1"));
    EXPECT_EQ(f.DropZoneAt(QPoint(s1.left() - 4, s1.center().y()), nullptr), TDropZone::Indent);
    EXPECT_EQ(f.DropZoneAt(QPoint(tree->viewport()->width() - 3, s1.center().y()), nullptr),
              TDropZone::Elsewhere);

    // s2 on the indent of s1: before it; F on s1's text: never below itself.
    EXPECT_TRUE(f.addrtreeDragDrop(node("s2"), QPoint(s1.left() - 4, s1.center().y())));
    EXPECT_EQ(Order(f.Book()), "T0 .F ..s2 ..s1 ");
    // s1 has moved down a row, so its rectangle is taken again.
    const QRect s1b = rect("s1");
    // F may not go onto its own child s1, and a drop Elsewhere is refused as well.
    EXPECT_FALSE(f.addrtreeDragDrop(node("F"), QPoint(s1b.left() + 20, s1b.center().y())));
    EXPECT_FALSE(f.addrtreeDragDrop(node("s2"), QPoint(tree->viewport()->width() - 3, s1b.center().y())));
    // s2 onto F's icon: its last child.
    const QRect fr = rect("F");
    // A drop on a folder's icon makes s2 the folder's last child, and the selection follows the
    // moved node.
    EXPECT_TRUE(f.addrtreeDragDrop(node("s2"), QPoint(fr.left() + 6, fr.center().y())));
    EXPECT_EQ(Order(f.Book()), "T0 .F ..s1 ..s2 ");
    EXPECT_EQ(tree->currentIndex().data().toString(), "s2");
}

TEST_F(AddrForm, TheSiteDialogOpensOnItsPagesAndNewSitesStartClean) {
    auto form = Open();
    TAddrForm& f = *form;
    Select(f, "s1");
    // These SSH values sit only in s1's panel record. The new-site dialog below has to show none
    // of them.
    f.CurrentSite().SSHUser = "someone";
    f.CurrentSite().SSHPassword = "secret";
    // Each control maps to the dialog page it should open. The font label is a QLabel, so it is
    // clicked with the mouse.
    const struct { const char* button; int page; } pages[] = {
        {"btnAutoLoginSet", TAddBBSForm::PageAutoLogin}, {"btnSSHset", TAddBBSForm::PageSSH},
        {"lblFont", TAddBBSForm::PageFont}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.button);
        int seen = -1;
        OnNextDialog([&](QDialog* d) {
            seen = static_cast<TAddBBSForm*>(d)->PageControl1()->currentIndex();
            static_cast<TAddBBSForm*>(d)->DescEdit()->setText("edited");
            // The dialog is accepted with a new name. The panel record, its modified flag and the
            // name field all take that name.
            d->accept();
        });
        if (std::string(p.button) == "lblFont") {
            QLabel* l = Child<QLabel>(&f, "lblFont");
            QTest::mouseClick(l, Qt::LeftButton);
        } else {
            Child<QToolButton>(&f, p.button)->click();
        }
        EXPECT_EQ(seen, p.page);
        EXPECT_EQ(f.CurrentSite().Name.view(), "edited");
        EXPECT_TRUE(f.Book().PanelModified);
        EXPECT_EQ(Child<QLineEdit>(&f, "DescEdit")->text(), "edited");
    }

    // "unset" stays if no dialog ever opens, so that case fails the empty check too.
    std::string sshUser = "unset";
    OnNextDialog([&](QDialog* d) {
        auto* dlg = static_cast<TAddBBSForm*>(d);
        EXPECT_EQ(dlg->PageControl1()->currentIndex(), TAddBBSForm::PageHost);
        TSiteRecord shown;
        // GetSite copies the dialog's fields into shown. The SSH user is empty although s1's panel
        // holds "someone".
        dlg->GetSite(shown);
        sshUser = shown.SSHUser.str();
        dlg->IPEdit()->setText("fresh.example.org");
        dlg->DescEdit()->setText("fresh");
        d->accept();
    });
    f.action("acNewHost")->trigger();
    EXPECT_EQ(sshUser, "");
    // With s1 still selected, the new site goes in right after it, inside F.
    EXPECT_EQ(Order(f.Book()), "T0 .F ..s1 ..fresh .s2 ");
    TSiteRecord stored;
    ASSERT_TRUE(FindSiteByName("fresh", stored));  // saved at once
    EXPECT_EQ(stored.SSHPassword.view(), "");

    Select(f, "s2");
    OnNextDialog([](QDialog* d) {
        static_cast<TAddBBSForm*>(d)->DescEdit()->setText("renamed");
        d->accept();
    });
    // The rename made in the property dialog is written at once, caption and all, as the reloaded
    // book shows.
    f.action("acProperty")->trigger();
    TAddressBook back;
    back.LoadBook();
    EXPECT_EQ(Order(back), "T0 .F ..s1 ..fresh .renamed ");  // caption and name, stored
}

// A new user's first site: a fresh book, 新建分類, then 新建站台 from the tool bar. No site
// was shown before it, so the dialog starts from a new site's defaults (24 × 80, Big5,
// 細明體 12), and so does the stored record (the file read back by olefile).
TEST_F(AddrForm, AFirstSiteInAFreshBookStartsFromTheNewSiteDefaults) {
    // The stored record can only be checked with python3-olefile, so without it the test is
    // skipped.
    if (QProcess::execute("/usr/bin/python3", {"-c", "import olefile"}) != 0) GTEST_SKIP() << "no python3-olefile";
    const std::string file = GetDataFolder() + TAddressBook::kFileName;
    // Removing the fixture's saved book makes the window start a fresh one.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(file)));
    auto form = Open();
    TAddrForm& f = *form;
    // Each command is pressed through the button the tool bar made for the action, as a user would
    // press it. ASSERT works in this lambda because it returns void.
    auto press = [&](const char* name) {
        QToolBar* bar = Child<QToolBar>(&f, "ToolBar1");
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(f.action(name)));
        ASSERT_TRUE(button) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    };
    auto* tree = Child<QTreeView>(&f, "addrtree");
    tree->setCurrentIndex(tree->model()->index(0, 0));  // the book's own folder
    press("acNewFolder");
    // The new folder becomes the selection, so the new site goes into it.
    ASSERT_TRUE(f.Book().Selected() && f.Book().Selected()->IsFolder());
    struct Shown {
        int rows = 0, cols = 0;
        QString charset, sample;
    } shown;
    OnNextDialog([&](QDialog* d) {
        shown.rows = Child<QSpinBox>(d, "edRows")->value();
        shown.cols = Child<QSpinBox>(d, "edCols")->value();
        shown.charset = Child<QComboBox>(d, "cbCharset")->currentText();
        // Only the first line of the font label is compared.
        shown.sample = Child<QLabel>(d, "lblFont")->text().section(QLatin1Char('\n'), 0, 0);
        // A picture of the font page is kept only when the environment variable names a folder.
        if (const QString shots = qEnvironmentVariable("NORVA_SHOT_DIR"); !shots.isEmpty()) {
            static_cast<TAddBBSForm*>(d)->PageControl1()->setCurrentIndex(TAddBBSForm::PageFont);
            d->grab().save(QDir(shots).filePath("new-site-font-page.png"));
        }
        static_cast<TAddBBSForm*>(d)->IPEdit()->setText("first.example.org");
        static_cast<TAddBBSForm*>(d)->DescEdit()->setText("first");
        d->accept();
    });
    press("acNewHost");
    EXPECT_EQ(shown.rows, 24);
    EXPECT_EQ(shown.cols, 80);
    EXPECT_EQ(shown.charset, QStringLiteral("繁體中文 (Big5)"));
    EXPECT_EQ(shown.sample, QStringLiteral("細明體  12"));

    QProcess py;
    // olebook.py gets the file and the password key and prints JSON with nodes keyed by path. Text
    // fields come out hex-encoded, which is why names are compared as hex.
    py.start("/usr/bin/python3", {NORVA_SOURCE_DIR "/tests/app/book/olebook.py", QString::fromStdString(file),
                                  QString::fromStdString(SitePasswordKey())});
    ASSERT_TRUE(py.waitForFinished(30000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    const QJsonObject nodes = QJsonDocument::fromJson(py.readAllStandardOutput()).object()["nodes"].toObject();
    QJsonObject site;
    for (const QString& path : nodes.keys())
        if (nodes[path].toObject()["name"].toString() == QString::fromLatin1(QByteArray("first").toHex()))
            site = nodes[path].toObject();
    ASSERT_FALSE(site.isEmpty()) << QJsonDocument(nodes).toJson().toStdString();
    EXPECT_EQ(site["kind"].toInt(), 2);
    EXPECT_EQ(site["rows"].toInt(), 24);
    EXPECT_EQ(site["cols"].toInt(), 80);
    EXPECT_EQ(site["charset"].toInt(), kCharsetBig5);
    EXPECT_EQ(site["fontsize"].toInt(), 12);
    // The font name is stored as Big5 bytes, compared here in hex.
    EXPECT_EQ(site["fontname"].toString(), QString::fromLatin1(QByteArray(UnicodeToBig5(QStringLiteral("細明體")).c_str()).toHex()));
    EXPECT_EQ(site["host"].toString(), QString::fromLatin1(QByteArray("first.example.org").toHex()));
}

// The book takes no node below the 64th level, the deepest its reader reads: a new folder,
// a new site and a drop that would go there are refused with a message, and the file (as
// olefile reads it) never holds a deeper level.
TEST_F(AddrForm, NothingGoesBelowTheSixtyFourthLevel) {
    // Whether olefile is present is checked first. The in-book checks run either way, and only the
    // file check is skipped.
    const bool olefile = QProcess::execute("/usr/bin/python3", {"-c", "import olefile"}) == 0;
    {
        // T0 { L1 { L2 { ... L64 } } Deep2 { D1 } } with D1 a site: a branch two levels deep.
        TAddressBook b;
        b.BookLoaded = true;
        TSiteRecord folder;
        folder.NodeKind = 1;
        TBookNode* at = b.FirstNode();
        // Each Ln is a child of the one before, so L64 sits at depth kMaxDepth below T0. Deep2
        // holds the site D1, a branch two levels deep.
        for (int level = 1; level <= TAddressBook::kMaxDepth; ++level)
            at = b.AddTreeNode("L" + std::to_string(level), at, folder);
        TBookNode* deep2 = b.AddTreeNode("Deep2", b.FirstNode(), folder);
        b.AddTreeNode("D1", deep2, Site("D1"));
        ASSERT_TRUE(b.SaveBook());
    }
    auto form = Open();
    TAddrForm& f = *form;
    auto node = [&](const std::string& caption) {
        TBookNode* hit = nullptr;
        // This keeps the first node whose caption matches.
        f.Book().ForEach([&](TBookNode* n) { if (!hit && n->Caption == caption) hit = n; });
        return hit;
    };
    ASSERT_TRUE(node("L64"));
    const int before = f.Book().NodeCount();
    const QString said = QStringLiteral("分類最多 64 層，無法再往下一層加入");
    // The refused cases must leave the node count as it was and show exactly one box with the
    // message. The one allowed case adds one node with no box.
    struct Case {
        const char* what;
        const char* selected;
        std::function<void()> act;
        bool refused;
    } cases[] = {
        {"a new folder in the 64th level's folder", "L64", [&] { f.acNewFolderExecute(); }, true},
        {"a new site there",
         "L64",
         [&] {
             OnNextDialog([](QDialog* d) {
                 static_cast<TAddBBSForm*>(d)->IPEdit()->setText("deep.example.org");
                 static_cast<TAddBBSForm*>(d)->DescEdit()->setText("deep");
                 d->accept();
             });
             f.acNewHostExecute();
         },
         true},
        {"a branch two deep dropped on the 63rd level's folder", "L63",
         [&] { EXPECT_FALSE(f.Book().Drop(node("Deep2"), node("L63"), TDropZone::OnNode)); }, true},
        {"a new folder in the 63rd level's folder", "L63", [&] { f.acNewFolderExecute(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        errors_.clear();
        f.Book().Select(node(c.selected));
        const int count = f.Book().NodeCount();
        c.act();
        if (c.refused) {
            EXPECT_EQ(f.Book().NodeCount(), count);
            ASSERT_EQ(errors_.size(), 1) << errors_.join("|").toStdString();
            EXPECT_EQ(errors_[0], said);
        } else {
            EXPECT_EQ(f.Book().NodeCount(), count + 1);
            EXPECT_TRUE(errors_.isEmpty()) << errors_.join("|").toStdString();
        }
    }
    // Only the folder added in L63 remains as a change.
    EXPECT_EQ(f.Book().NodeCount(), before + 1);
    ASSERT_TRUE(f.Book().SaveBook());
    if (!olefile) GTEST_SKIP() << "no python3-olefile";
    QProcess py;
    py.start("/usr/bin/python3", {NORVA_SOURCE_DIR "/tests/app/book/olebook.py",
                                  QString::fromStdString(GetDataFolder() + TAddressBook::kFileName),
                                  QString::fromStdString(SitePasswordKey())});
    ASSERT_TRUE(py.waitForFinished(60000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    int deepest = 0;
    for (const QJsonValue v : QJsonDocument::fromJson(py.readAllStandardOutput()).object()["streams"].toArray())
        deepest = std::max<int>(deepest, int(v.toString().count(QStringLiteral("NODE"))));
    EXPECT_EQ(deepest, TAddressBook::kMaxDepth);
    // And the next start reads the whole book back.
    TAddressBook back;
    // LoadIncomplete stays false and the count matches, so the reader took in every level that was
    // written.
    back.LoadBook();
    EXPECT_FALSE(back.LoadIncomplete());
    EXPECT_EQ(back.NodeCount(), before + 1);
}

}  // namespace
}  // namespace norva::test

namespace norva::test {
namespace {

// The book as a user sees it, kept as a picture beside the test programs; the tree draws
// its own pictures (the site's blue screen sits where the view places the icon).
TEST_F(AddrForm, Screenshot) {
    {
        TAddressBook b;
        // The fixture's book is loaded and extended. Its names are Big5 bytes, so every caption
        // here goes through UnicodeToBig5.
        b.LoadBook();
        TSiteRecord folder;
        folder.NodeKind = 1;
        TBookNode* boards = b.AddTreeNode(UnicodeToBig5(QStringLiteral("台灣站台")), b.FirstNode(), folder);
        TSiteRecord ptt = Site(UnicodeToBig5(QStringLiteral("批踢踢實業坊")));
        ptt.FontName = UnicodeToBig5(QStringLiteral("細明體"));
        ptt.FontSize = 12;
        ptt.AutoLogin = 1;
        b.AddTreeNode(ptt.Name.view(), boards, ptt);
        TSiteRecord unix = Site(UnicodeToBig5(QStringLiteral("工作站 Unix")));
        // The workstation is switched back from the BBS default and uses SSH.
        unix.IsBBS = 0;
        unix.UseSSH = 1;
        b.AddTreeNode(unix.Name.view(), b.FirstNode(), unix);
        ASSERT_TRUE(b.SaveBook());
    }
    auto form = Open();
    form->resize(640, 420);
    form->addrtree()->expandAll();
    Select(*form, UnicodeToBig5(QStringLiteral("批踢踢實業坊")).c_str());
    QApplication::processEvents();
    const QImage shot = form->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // The picture is written under the build's binary folder, in screenshots.
    std::filesystem::create_directories(std::string(NORVA_BIN_DIR) + "/screenshots");
    shot.save(QString(NORVA_BIN_DIR) + "/screenshots/addrbook.png");

    QTreeView* tree = form->addrtree();
    const QModelIndex site = tree->currentIndex();
    const QRect r = tree->visualRect(site);
    const QImage view = tree->viewport()->grab().toImage();
    // The icon's screen: 16 x 16 at the row's left, vertically centred.
    const QPoint probe(r.left() + 3 + 8, r.center().y() - 2);
    bool blue = false;
    // Nine pixels across the probe are tried. Any one with strong blue and weak red and green
    // counts as the site icon's screen.
    for (int dx = -4; dx <= 4 && !blue; ++dx) {
        const QColor c = view.pixelColor(probe + QPoint(dx, 0));
        blue = c.blue() > 120 && c.red() < 80 && c.green() < 110;
    }
    EXPECT_TRUE(blue) << "no site icon at the site's row";
}

}  // namespace
}  // namespace norva::test
