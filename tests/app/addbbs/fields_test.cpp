// Site dialog: what its fields take and keep (capacities, emptied spin fields, the options
// dialog's too), OK's refusals, the font dialog's choices and the pages' screenshots.
#include "formprobe.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFontDatabase>
#include <QFontDialog>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include "app/model/options.h"
#include "app/ui/dialogs/optset.h"

using namespace norva;
using namespace norva::test;

// Each row types its text one character at a time and then sets it all at once, and both ways must
// keep the same whole-character prefix. Counted in two-byte Big5 characters, fifteen characters
// fill 30 bytes, so with a leading "a" only fourteen more fit (1 + 28 = 29 bytes). PortEdit keeps
// "12功" (4 bytes) because adding 能 would make 6, yet it keeps all of "1功能" (5 bytes).
TEST_F(SiteDialog, FieldsHoldTheirCapacityInWholeCharacters) {
    struct Row {
        const char* field;
        const char* typed;
        const char* kept;
    };
    const Row rows[] = {
        {"DescEdit", "一二三四五六七八九十一二三四五六七", "一二三四五六七八九十一二三四五"},
        {"DescEdit", "a一二三四五六七八九十一二三四五", "a一二三四五六七八九十一二三四"},
        {"PortEdit", "1234567", "12345"},
        {"PortEdit", "12功能", "12功"},
        {"PortEdit", "1功能", "1功能"},
        {"edTermType", "xterm-256color-extended", "xterm-256color-exten"},
        {"edSSHPass", "密碼密碼密碼密碼密碼密碼密碼密碼x", "密碼密碼密碼密碼密碼密碼密碼密"},
    };
    for (const Row& row : rows) {
        FakeDesktop fake;
        TAddBBSForm form(nullptr, fake.desk);
        TSiteRecord site = BaseSite();
        // The rows include edSSHPass, so the site is set to use SSH before it is shown.
        site.UseSSH = 1;
        form.SetSite(site);
        auto* edit = Child<QLineEdit>(form, row.field);
        // SetSite has filled the field from BaseSite, so it is emptied first and the kept text
        // comes only from the row.
        edit->clear();
        Type(edit, QString::fromUtf8(row.typed));
        EXPECT_EQ(edit->text(), QString::fromUtf8(row.kept)) << row.field << " typed";
        // setText skips the key path, so this checks that the limit also applies when the whole
        // text is assigned at once.
        edit->setText(QString::fromUtf8(row.typed));  // pasted at once
        EXPECT_EQ(edit->text(), QString::fromUtf8(row.kept)) << row.field << " pasted";
    }
    // What the record gets is exactly the kept text.
    FakeDesktop fake;
    // Seventeen characters are given, and GetSite stores only the fifteen the field kept,
    // converted to Big5.
    TAddBBSForm form(nullptr, fake.desk);
    form.SetSite(BaseSite());
    form.DescEdit()->setText(QString::fromUtf8("功能測試站功能測試站功能測試站功能"));
    TSiteRecord got = BaseSite();
    form.GetSite(got);
    EXPECT_EQ(got.Name.str(), Big5("功能測試站功能測試站功能測試站"));
}

// Each row makes one change and clicks OK. A row with page -1 must be accepted with no error. Any
// other row must leave the dialog open with exactly one error whose text contains the row's
// message, and with the page holding the offending field made current (0 host, 2 login, 3 SSH, 4
// terminal, 5 font).
TEST_F(SiteDialog, OkRefusesWhatCannotBeStored) {
    struct Row {
        const char* name;
        std::function<void(TAddBBSForm&, FakeDesktop&)> edit;
        int page;             // -1: accepted
        const char* message;  // part of the message naming the field
    };
    // The field and text are string literals, so the returned closure can hold the pointers after
    // this lambda returns.
    auto setText = [](const char* field, const char* text) {
        return [=](TAddBBSForm& f, FakeDesktop&) {
            f.findChild<QLineEdit*>(field)->setText(QString::fromUtf8(text));
        };
    };
    // The fake desktop's font dialog answers with this face, so clicking btnSetFont acts as if the
    // user chose it.
    auto setFace = [](const char* face) {
        return [=](TAddBBSForm& f, FakeDesktop& d) {
            d.font = QFont(QString::fromUtf8(face));
            Click(f, "btnSetFont");
        };
    };
    const Row rows[] = {
        {"plain site", [](TAddBBSForm&, FakeDesktop&) {}, -1, ""},
        {"emoji in the name", setText("DescEdit", "站\xF0\x9F\x98\x80"), 0, "站名"},
        {"simplified-only character", setText("ScriptEdit", "这"), 2, "登入前命令"},
        {"user outside Big5", setText("edUsername", "Ǆ"), 2, "帳號"},
        {"ssh user outside Big5", setText("edSSHUser", "ŋ"), 3, "SSH 的「帳號」"},
        {"terminal type outside Big5", setText("edTermType", "vt们"), 4, "TERMTYPE"},
        {"login password of 19 bytes", setText("edPassword", "1234567890123456789"), -1, ""},
        {"login password of 20 bytes", setText("edPassword", "12345678901234567890"), 2,
         "19"},
        {"login password of ten Big5 characters", setText("edPassword", "一二三四五六七八九十"),
         2, "19"},
        {"ssh password of 14 bytes", setText("edSSHPass", "12345678901234"), -1, ""},
        {"ssh password of 15 bytes", setText("edSSHPass", "123456789012345"), 3, "14"},
        {"empty ssh password", setText("edSSHPass", ""), -1, ""},
        {"face of 20 bytes", setFace("ABCDEFGHIJKLMNOPQRST"), -1, ""},
        {"face of 21 bytes", setFace("DejaVu Sans Mono Bold1"), 5, "DejaVu Sans Mono Bold1"},
        {"stand-in of 21 bytes keeps the stored face", setFace("Noto Sans Mono CJK TC"), -1, ""},
        {"face outside Big5", setFace("Mono\xF0\x9F\x98\x80"), 5, "字型"},
    };
    for (const Row& row : rows) {
        FakeDesktop fake;
        TAddBBSForm form(nullptr, fake.desk);
        TSiteRecord site = BaseSite();
        // Auto-login and SSH are both turned on so the login and SSH fields take part in the
        // check.
        site.UseSSH = 1;
        site.AutoLogin = 1;
        form.SetSite(site);
        // The dialog is shown so that isVisible can tell a refusal, which keeps it open, from an
        // acceptance.
        form.show();
        row.edit(form, fake);
        // Button1 submits the dialog.
        Click(form, "Button1");
        if (row.page < 0) {
            EXPECT_EQ(form.result(), QDialog::Accepted) << row.name;
            EXPECT_TRUE(fake.errors.isEmpty()) << row.name << fake.errors.join("|").toStdString();
            continue;
        }
        // A refusal reports through the desktop's ShowError, which the fake collects in errors.
        EXPECT_TRUE(form.isVisible()) << row.name;
        EXPECT_NE(form.result(), QDialog::Accepted) << row.name;
        ASSERT_EQ(fake.errors.size(), 1) << row.name;
        EXPECT_TRUE(fake.errors[0].contains(QString::fromUtf8(row.message)))
            << row.name << ": " << fake.errors[0].toStdString();
        EXPECT_EQ(form.PageControl1()->currentIndex(), row.page) << row.name;
    }
}

// The six pages as a user sees them, for a look (written beside the test programs).
TEST_F(SiteDialog, PagesScreenshots) {
    // Proxy, auto-login and a background colour are set, so the controls that depend on them show
    // up in the pictures.
    FakeDesktop fake;
    TAddBBSForm form(nullptr, fake.desk);
    TSiteRecord site = BaseSite();
    site.UseProxy = 1;
    site.ProxySlot = 1;
    site.AutoLogin = 1;
    site.LoginUser = "guest";
    site.LoginPassword = "secret";
    site.BackColor = 0x00400000;
    form.SetSite(site);
    form.show();
    QString dir = QString::fromUtf8(NORVA_BIN_DIR "/../addbbs-shots");
    // The directory sits beside the test binaries and is created if it is missing. Files are
    // numbered from 1 (page1.png for index 0).
    QDir().mkpath(dir);
    for (int i = 0; i < form.PageControl1()->count(); ++i) {
        form.PageControl1()->setCurrentIndex(i);
        QImage shot = form.grab().toImage();
        EXPECT_FALSE(shot.isNull());
        EXPECT_TRUE(shot.save(QStringLiteral("%1/page%2.png").arg(dir).arg(i + 1)));
    }
}

// Each spin field is emptied with Ctrl+A and Backspace, once keeping the focus and once tabbing
// away. Either way the value read back must be the field's lowest value. For example, edInterval
// starts at 300, is emptied, and reads as 10.
TEST_F(SiteDialog, EmptiedSpinFieldsReadAsTheirLowestValue) {
    struct Row {
        bool options;  // the options dialog's field, else the site dialog's terminal page's
        const char* field;
        int lowest;
    };
    const Row rows[] = {{false, "edRows", 1},   {false, "edCols", 1},    {false, "edBackRow", 0},
                        {true, "edIdleMin", 0}, {true, "edInterval", 10}, {true, "edWrapLen", 10}};
    for (const Row& row : rows) {
        for (bool leave : {false, true}) {
            SCOPED_TRACE(std::string(row.field) + (leave ? ", then the focus leaves" : ", focus kept"));
            FakeDesktop fake;
            // dlg owns whichever dialog is built. The read closures hold raw pointers to it, so
            // they may only be called while dlg lives.
            std::unique_ptr<QDialog> dlg;
            std::function<int()> read;
            if (!row.options) {
                auto* site = new TAddBBSForm(nullptr, fake.desk);
                TSiteRecord r = UnixSite();
                r.Rows = 30;
                r.Cols = 100;
                r.BackRows = 700;
                site->SetSite(r);
                // Widgets on a page that is not current are hidden and cannot take focus, so the
                // terminal page is brought forward.
                site->PageControl1()->setCurrentIndex(TAddBBSForm::PageTerm);
                read = [site, name = std::string(row.field)] {
                    TSiteRecord got = UnixSite();
                    site->GetSite(got);
                    return name == "edRows" ? got.Rows : name == "edCols" ? got.Cols : got.BackRows;
                };
                dlg.reset(site);
            } else {
                auto* options = new TOptSetForm(nullptr, TheDesktop());
                OptionValues v;
                v.IdleMinutes = 30;
                v.AntiIdleInterval = 300;
                v.WrapLen = 72;
                options->SetOptions(v);
                read = [options, name = std::string(row.field)] {
                    const OptionValues got = options->GetOptions();
                    return name == "edIdleMin" ? got.IdleMinutes : name == "edInterval" ? got.AntiIdleInterval : got.WrapLen;
                };
                dlg.reset(options);
            }
            dlg->show();
            // Focus and key clicks only reach the spin box once its window is active.
            QApplication::setActiveWindow(dlg.get());
            auto* spin = dlg->findChild<QSpinBox*>(QString::fromLatin1(row.field));
            ASSERT_NE(spin, nullptr);
            spin->setFocus();
            ASSERT_TRUE(spin->hasFocus());
            // The starting value must differ from the lowest, or the test could not tell that
            // emptying had any effect.
            ASSERT_NE(spin->value(), row.lowest);
            QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(spin, Qt::Key_Backspace);
            ASSERT_TRUE(spin->text().isEmpty());
            // On leaving, the empty text must be replaced by the lowest value, so what the user
            // sees matches what is stored.
            if (leave) {
                QTest::keyClick(spin, Qt::Key_Tab);
                EXPECT_FALSE(spin->hasFocus());
                EXPECT_EQ(spin->text(), QString::number(row.lowest)) << "shown as it will be stored";
            }
            EXPECT_EQ(read(), row.lowest);
        }
    }
}

// This runs against the real desktop's font dialog. The test skips when the DejaVu face is not
// installed.
TEST_F(SiteDialog, TheFontDialogOffersTheFaceAndSizeASiteStores) {
    const QString face = QStringLiteral("DejaVu Sans Mono");
    if (!QFontDatabase::families().contains(face)) GTEST_SKIP() << "needs fonts-dejavu-core";
    Desktop real = RealDesktop();
    TAddBBSForm form(nullptr, real);
    form.SetSite(BaseSite());
    form.PageControl1()->setCurrentIndex(TAddBBSForm::PageFont);
    form.show();
    int lists = -1, styleLists = -1, boxes = -1;
    // The click on btnSetFont runs the font dialog's own event loop and does not return until it
    // closes. This timer, polling every 20 ms, plays the user inside that loop.
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* fd = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
        if (!fd) return;
        user.stop();
        QApplication::processEvents();
        // Any visible list that shows one of the current family's style names counts as a style
        // list.
        const QStringList styles = QFontDatabase::styles(fd->currentFont().family());
        // The counters start at -1, so if the dialog is never found all three checks fail.
        lists = styleLists = boxes = 0;
        for (QListView* l : fd->findChildren<QListView*>()) {
            if (!l->isVisible()) continue;
            ++lists;
            for (int r = 0; l->model() && r < l->model()->rowCount(); ++r)
                if (styles.contains(l->model()->index(r, 0).data().toString())) {
                    ++styleLists;
                    break;
                }
        }
        for (QCheckBox* b : fd->findChildren<QCheckBox*>()) boxes += b->isVisible() ? 1 : 0;
        QDir().mkpath(QStringLiteral(NORVA_BIN_DIR "/../addbbs-shots"));
        fd->grab().save(QStringLiteral(NORVA_BIN_DIR "/../addbbs-shots/fontdialog.png"));
        // A bold italic face reached all the same (say, typed): only face and size count.
        QFont bold(face, 16, QFont::Bold, true);
        fd->setCurrentFont(bold);
        fd->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    user.start();
    Child<QAbstractButton>(form, "btnSetFont")->click();
    EXPECT_EQ(lists, 2) << "faces and sizes";
    EXPECT_EQ(styleLists, 0) << "no list of styles";
    EXPECT_EQ(boxes, 0) << "no effects";
    auto* sample = Child<QLabel>(form, "lblFont");
    // The sample shows the face, two spaces and the size, on two identical lines.
    EXPECT_EQ(sample->text(), QStringLiteral("DejaVu Sans Mono  16\nDejaVu Sans Mono  16"));
    EXPECT_FALSE(sample->font().bold()) << "the sample shows what is stored";
    EXPECT_FALSE(sample->font().italic());
    EXPECT_EQ(sample->font().pointSize(), 16);
    TSiteRecord got = BaseSite();
    form.GetSite(got);
    EXPECT_EQ(got.FontName.str(), "DejaVu Sans Mono");
    EXPECT_EQ(got.FontSize, 16);
}
