// Site dialog: presets and couplings on the user's actions, OK's refusals, the sample's
// colours and the shared palette, emptied spin fields (the options dialog's too) and the
// font dialog's choices.
#include "formprobe.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFontDatabase>
#include <QFontDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QListView>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include "app/model/options.h"
#include "app/ui/dialogs/optset.h"

using namespace norva;
using namespace norva::test;

namespace {

class SiteDialog : public ::testing::Test {
protected:
    void SetUp() override { ResetPalettesToStandard(); }
    void TearDown() override { ResetPalettesToStandard(); }
};

TSiteRecord UnixSite() {
    TSiteRecord r = BaseSite();
    r.IsBBS = 0;
    r.NoScrollBar = 0;
    r.BackRows = 1000;
    r.AutoWrap = 1;
    r.KeyMode = 0;
    r.ColorScheme = 1;
    r.RingType = 0;
    r.TermType = "xterm";
    return r;
}

// Types text one character at a time, as a keyboard or input method delivers it.
void Type(QWidget* w, const QString& text) {
    for (char32_t c : text.toUcs4()) {
        QString one = QString::fromUcs4(&c, 1);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, one);
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, one);
        QApplication::sendEvent(w, &release);
    }
}

void Click(TAddBBSForm& form, const char* name) { Child<QAbstractButton>(form, name)->click(); }

struct Coupling {
    const char* name;
    std::function<TSiteRecord()> site;
    std::function<void(TAddBBSForm&)> act;
    const char* expected;
};

}  // namespace

TEST_F(SiteDialog, CouplingsOnTheUsersActions) {
    const Coupling rows[] = {
        {"SSH ticked replaces a typed port", BaseSite,
         [](TAddBBSForm& f) {
             f.PortEdit()->setText("2323");
             Click(f, "chkSSH");
         },
         "PortEdit=22 chkAutoLogin=0 edUsername.enabled=0 edPassword.enabled=0 "
         "edSSHUser.enabled=1 edSSHPass.enabled=1"},
        {"SSH cleared again",
         [] {
             TSiteRecord r = BaseSite();
             r.UseSSH = 1;
             r.Port = "2323";
             return r;
         },
         [](TAddBBSForm& f) { Click(f, "chkSSH"); },
         "PortEdit=23 chkAutoLogin=1 edUsername.enabled=1 edPassword.enabled=1 "
         "edSSHUser.enabled=0 edSSHPass.enabled=0"},
        {"BBS ticked", UnixSite, [](TAddBBSForm& f) { Click(f, "chkISBBS"); },
         "chkScrollBar=0 chkScrollBar.enabled=0 edBackRow=0 edBackRow.enabled=0 chkAutoWrap=0 "
         "chkParseURL=1 edRows=24 edCols=80 cbRingScheme=1 cbFunKey=1 cbColorScheme=0 "
         "edTermType=vt100"},
        {"BBS cleared", BaseSite,
         [](TAddBBSForm& f) {
             f.findChild<QLineEdit*>("edTermType")->setText("vt220");
             Click(f, "chkISBBS");
         },
         "chkScrollBar=1 chkScrollBar.enabled=1 edBackRow=512 edBackRow.enabled=1 chkAutoWrap=1 "
         "cbRingScheme=0 cbFunKey=0 cbColorScheme=1 edTermType=vt100"},
        {"scroll bar cleared", UnixSite, [](TAddBBSForm& f) { Click(f, "chkScrollBar"); },
         "chkScrollBar=0 edBackRow=0 edBackRow.enabled=0"},
        {"scroll bar ticked",
         [] {
             TSiteRecord r = UnixSite();
             r.NoScrollBar = 1;
             return r;
         },
         [](TAddBBSForm& f) { Click(f, "chkScrollBar"); },
         "chkScrollBar=1 edBackRow=512 edBackRow.enabled=1"},
        {"Maple chosen", UnixSite, [](TAddBBSForm& f) { Click(f, "rbMaple"); },
         "cbReplyKey=0 cbESCKey=0"},
        {"Firebird chosen",
         [] {
             TSiteRecord r = BaseSite();
             r.EscKey = r.ReplyKey = 0;
             return r;
         },
         [](TAddBBSForm& f) { Click(f, "rbFirebird"); }, "cbReplyKey=1 cbESCKey=1"},
        {"SMTH chosen",
         [] {
             TSiteRecord r = BaseSite();
             r.EscKey = r.ReplyKey = 0;
             return r;
         },
         [](TAddBBSForm& f) { Click(f, "rbSMTH"); }, "cbReplyKey=1 cbESCKey=1"},
        {"VT100 keys", UnixSite,
         [](TAddBBSForm& f) { Choose(f.findChild<QComboBox*>("cbFunKey"), 0); },
         "edTermType=vt100"},
        {"BBS keys", UnixSite,
         [](TAddBBSForm& f) { Choose(f.findChild<QComboBox*>("cbFunKey"), 1); },
         "edTermType=vt100"},
        {"XTERM keys", BaseSite,
         [](TAddBBSForm& f) { Choose(f.findChild<QComboBox*>("cbFunKey"), 2); },
         "edTermType=xterm-color"},
        {"VT220 keys", BaseSite,
         [](TAddBBSForm& f) { Choose(f.findChild<QComboBox*>("cbFunKey"), 3); },
         "edTermType=vt220"},
        {"auto login ticked", BaseSite, [](TAddBBSForm& f) { Click(f, "chkAutoLogin"); },
         "chkAutoLogin=1 edUsername.enabled=1 edPassword.enabled=1"},
        {"proxy ticked", BaseSite, [](TAddBBSForm& f) { Click(f, "chkUseSocksProxy"); },
         "cbProxyList.visible=1"},
        {"proxy cleared",
         [] {
             TSiteRecord r = BaseSite();
             r.UseProxy = 1;
             r.ProxySlot = 3;
             return r;
         },
         [](TAddBBSForm& f) { Click(f, "chkUseSocksProxy"); }, "cbProxyList.visible=0 cbProxyList=3"},
        {"leaving an empty name's address copies it",
         [] {
             TSiteRecord r = BaseSite();
             r.Name = "";
             return r;
         },
         [](TAddBBSForm& f) { f.IPEditExit(); }, "DescEdit=ptt.cc"},
        {"leaving the address keeps a typed name", BaseSite,
         [](TAddBBSForm& f) {
             f.DescEdit()->setText("mine");
             f.IPEditExit();
         },
         "DescEdit=mine"},
        {"zmodem toggles itself", BaseSite, [](TAddBBSForm& f) { Click(f, "chkZModem"); },
         "chkZModem=1"},
    };
    for (const Coupling& row : rows) {
        FakeDesktop fake;
        TAddBBSForm form(nullptr, fake.desk);
        form.SetSite(row.site());
        row.act(form);
        ExpectState(form, row.expected, row.name);
    }
}

TEST_F(SiteDialog, SetSiteFillsAndCouplesOnce) {
    struct Row {
        const char* name;
        std::function<TSiteRecord()> site;
        const char* expected;
    };
    const Row rows[] = {
        // The BBS preset runs as the box ticks; what remains is the disabled scroll bar.
        {"board", BaseSite,
         "chkISBBS=1 chkScrollBar=0 chkScrollBar.enabled=0 edBackRow=0 edBackRow.enabled=0 "
         "edRows=24 cbColorScheme=0 cbFunKey=1 edTermType=vt100 chkParseURL=1 chkAutoWrap=0"},
        {"board with a scroll bar",
         [] {
             TSiteRecord r = BaseSite();
             r.NoScrollBar = 0;
             r.BackRows = 700;
             r.ColorScheme = 2;
             r.TermType = "vt220";
             r.RingType = 3;
             return r;
         },
         "chkScrollBar=1 chkScrollBar.enabled=0 edBackRow=700 edBackRow.enabled=1 "
         "cbColorScheme=2 edTermType=vt220 cbRingScheme=3"},
        {"unix", UnixSite,
         "chkISBBS=0 chkScrollBar=1 chkScrollBar.enabled=1 edBackRow=1000 edBackRow.enabled=1 "
         "cbFunKey=0 cbColorScheme=1 cbRingScheme=0 edTermType=xterm"},
        {"unix without a scroll bar",
         [] {
             TSiteRecord r = UnixSite();
             r.NoScrollBar = 1;
             return r;
         },
         "chkScrollBar=0 edBackRow=1000 edBackRow.enabled=0"},
        {"ssh with login",
         [] {
             TSiteRecord r = UnixSite();
             r.UseSSH = 1;
             r.Port = "2222";
             r.AutoLogin = 1;
             r.UseProxy = 1;
             r.ProxySlot = 2;
             return r;
         },
         "chkSSH=1 PortEdit=2222 chkAutoLogin=1 edUsername.enabled=1 edSSHUser.enabled=1 "
         "cbProxyList.visible=1 cbProxyList=2"},
        {"telnet without login", BaseSite,
         "chkSSH=0 chkAutoLogin=0 edUsername.enabled=0 edPassword.enabled=0 "
         "edSSHUser.enabled=0 edSSHPass.enabled=0 cbProxyList.visible=0"},
    };
    for (const Row& row : rows) {
        FakeDesktop fake;
        TAddBBSForm form(nullptr, fake.desk);
        form.SetSite(row.site());
        ExpectState(form, row.expected, row.name);
    }
}

TEST_F(SiteDialog, ShowingTheFormMendsScrollBackAndTermType) {
    struct Row {
        const char* name;
        bool noScrollBar;
        int backRows;
        const char* termType;
        const char* expected;
    };
    const Row rows[] = {
        {"scroll bar with 5 rows", false, 5, "vt100", "edBackRow=512 edBackRow.enabled=1"},
        {"no scroll bar", true, 0, "", "edBackRow=0 edBackRow.enabled=0 edTermType=vt100"},
        {"scroll bar with 10 rows", false, 10, "ansi", "edBackRow=10 edTermType=ansi"},
    };
    for (const Row& row : rows) {
        TSiteRecord site = UnixSite();
        site.NoScrollBar = row.noScrollBar;
        site.BackRows = row.backRows;
        site.TermType = row.termType;
        FakeDesktop fake;
        TAddBBSForm form(nullptr, fake.desk);
        form.SetSite(site);
        form.show();
        ExpectState(form, row.expected, row.name);
        if (!form.PageControl1()->currentIndex()) {
            QApplication::setActiveWindow(&form);
            EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
            EXPECT_EQ(QApplication::focusWidget(), form.IPEdit()) << row.name;
        }
    }
}

TEST_F(SiteDialog, LeavingTheAddressFillsAnEmptyName) {
    FakeDesktop fake;
    TAddBBSForm form(nullptr, fake.desk);
    TSiteRecord site = BaseSite();
    site.Name = "";
    form.SetSite(site);
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    ASSERT_EQ(QApplication::focusWidget(), form.IPEdit());
    form.IPEdit()->setText("bbs.example.org");
    QTest::keyClick(form.IPEdit(), Qt::Key_Tab);  // on to the port
    EXPECT_EQ(QApplication::focusWidget(), form.PortEdit());
    EXPECT_EQ(form.DescEdit()->text(), "bbs.example.org");
    // OK straight from the address: the name is filled before the record is read.
    form.DescEdit()->clear();
    form.IPEdit()->setFocus(Qt::OtherFocusReason);
    QTest::mouseClick(form.findChild<QPushButton*>("Button1"), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    TSiteRecord got = site;
    form.GetSite(got);
    EXPECT_EQ(got.Name.str(), "bbs.example.org");
}

TEST_F(SiteDialog, ForegroundChangeSurvivesCancel) {
    FakeDesktop fake;
    fake.color = QColor(0x12, 0x34, 0x56);
    TAddBBSForm form(nullptr, fake.desk);
    TSiteRecord site = BaseSite();
    site.ColorScheme = 2;
    form.SetSite(site);
    Click(form, "btnForeColor");
    EXPECT_EQ(fake.colorShown, QColor(0xC0, 0xC0, 0xC0));  // opened with entry 7
    form.reject();
    EXPECT_EQ(Palettes[2][7], 0x563412);
    EXPECT_EQ(Palettes[0][7], kStandardColors[7]);
    EXPECT_EQ(Palettes[1][7], kStandardColors[7]);
    EXPECT_EQ(Palettes[2][6], kStandardColors[6]);
    // A cancelled colour dialog changes nothing.
    fake.colorOk = false;
    fake.color = Qt::red;
    Click(form, "btnForeColor");
    EXPECT_EQ(Palettes[2][7], 0x563412);
}

TEST_F(SiteDialog, SampleShowsTheSitesColours) {
    Palettes[0][7] = 0x0000FF;  // red, in the stored order
    TSiteRecord site = BaseSite();
    site.BackColor = 0x00804000;  // blue 0x80, green 0x40
    FakeDesktop fake;
    TAddBBSForm form(nullptr, fake.desk);
    form.SetSite(site);
    form.PageControl1()->setCurrentIndex(TAddBBSForm::PageFont);
    form.show();
    auto* sample = Child<QLabel>(form, "lblFont");
    QImage img = sample->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_GT(img.width(), 20);
    // Inside the frame, below the two lines of text: the background.
    EXPECT_EQ(QColor(img.pixel(img.width() - 6, img.height() - 6)), QColor(0x00, 0x40, 0x80));
    int reddish = 0, bluish = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            QColor c(img.pixel(x, y));
            if (c.red() >= 0xD0 && c.blue() <= 0x40) ++reddish;
            if (c.blue() >= 0xD0 && c.red() <= 0x40) ++bluish;
        }
    EXPECT_GT(reddish, 10);  // the scheme's foreground draws the caption
    EXPECT_EQ(bluish, 0);

    // The background button: the chosen colour, shown and stored, opened with the old one.
    fake.color = QColor(0x01, 0x02, 0x03);
    Click(form, "btnBackColor");
    EXPECT_EQ(fake.colorShown, QColor(0x00, 0x40, 0x80));
    img = sample->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(QColor(img.pixel(img.width() - 6, img.height() - 6)), QColor(0x01, 0x02, 0x03));
    TSiteRecord got = site;
    form.GetSite(got);
    EXPECT_EQ(got.BackColor, 0x030201);
}

TEST_F(SiteDialog, SchemeButtonsCallTheCallersCommandsOnce) {
    FakeDesktop fake;
    TAddBBSForm form(nullptr, fake.desk);
    form.SetSite(BaseSite());
    int ansi = 0, ring = 0;
    form.OnSetupAnsiColor = [&] {
        ++ansi;
        Palettes[0][7] = 0x00FF00;  // the scheme dialog changed the shown scheme
    };
    form.OnSetupRing = [&] { ++ring; };
    Click(form, "Button3");
    EXPECT_EQ(ansi, 1);
    EXPECT_EQ(ring, 0);
    EXPECT_EQ(Child<QLabel>(form, "lblFont")->palette().color(QPalette::WindowText),
              QColor(0x00, 0xFF, 0x00));
    Click(form, "Button4");
    EXPECT_EQ(ansi, 1);
    EXPECT_EQ(ring, 1);
    // Unset commands: nothing happens.
    form.OnSetupAnsiColor = nullptr;
    form.OnSetupRing = nullptr;
    Click(form, "Button3");
    Click(form, "Button4");
}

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
        site.UseSSH = 1;
        form.SetSite(site);
        auto* edit = Child<QLineEdit>(form, row.field);
        edit->clear();
        Type(edit, QString::fromUtf8(row.typed));
        EXPECT_EQ(edit->text(), QString::fromUtf8(row.kept)) << row.field << " typed";
        edit->setText(QString::fromUtf8(row.typed));  // pasted at once
        EXPECT_EQ(edit->text(), QString::fromUtf8(row.kept)) << row.field << " pasted";
    }
    // What the record gets is exactly the kept text.
    FakeDesktop fake;
    TAddBBSForm form(nullptr, fake.desk);
    form.SetSite(BaseSite());
    form.DescEdit()->setText(QString::fromUtf8("功能測試站功能測試站功能測試站功能"));
    TSiteRecord got = BaseSite();
    form.GetSite(got);
    EXPECT_EQ(got.Name.str(), Big5("功能測試站功能測試站功能測試站"));
}

TEST_F(SiteDialog, OkRefusesWhatCannotBeStored) {
    struct Row {
        const char* name;
        std::function<void(TAddBBSForm&, FakeDesktop&)> edit;
        int page;             // -1: accepted
        const char* message;  // part of the message naming the field
    };
    auto setText = [](const char* field, const char* text) {
        return [=](TAddBBSForm& f, FakeDesktop&) {
            f.findChild<QLineEdit*>(field)->setText(QString::fromUtf8(text));
        };
    };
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
        site.UseSSH = 1;
        site.AutoLogin = 1;
        form.SetSite(site);
        form.show();
        row.edit(form, fake);
        Click(form, "Button1");
        if (row.page < 0) {
            EXPECT_EQ(form.result(), QDialog::Accepted) << row.name;
            EXPECT_TRUE(fake.errors.isEmpty()) << row.name << fake.errors.join("|").toStdString();
            continue;
        }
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
    QDir().mkpath(dir);
    for (int i = 0; i < form.PageControl1()->count(); ++i) {
        form.PageControl1()->setCurrentIndex(i);
        QImage shot = form.grab().toImage();
        EXPECT_FALSE(shot.isNull());
        EXPECT_TRUE(shot.save(QStringLiteral("%1/page%2.png").arg(dir).arg(i + 1)));
    }
}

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
            std::unique_ptr<QDialog> dlg;
            std::function<int()> read;
            if (!row.options) {
                auto* site = new TAddBBSForm(nullptr, fake.desk);
                TSiteRecord r = UnixSite();
                r.Rows = 30;
                r.Cols = 100;
                r.BackRows = 700;
                site->SetSite(r);
                site->PageControl1()->setCurrentIndex(TAddBBSForm::PageTerm);
                read = [site, name = std::string(row.field)] {
                    TSiteRecord got = UnixSite();
                    site->GetSite(got);
                    return name == "edRows" ? got.Rows : name == "edCols" ? got.Cols : got.BackRows;
                };
                dlg.reset(site);
            } else {
                auto* options = new TOptSetForm;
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
            QApplication::setActiveWindow(dlg.get());
            auto* spin = dlg->findChild<QSpinBox*>(QString::fromLatin1(row.field));
            ASSERT_NE(spin, nullptr);
            spin->setFocus();
            ASSERT_TRUE(spin->hasFocus());
            ASSERT_NE(spin->value(), row.lowest);
            QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(spin, Qt::Key_Backspace);
            ASSERT_TRUE(spin->text().isEmpty());
            if (leave) {
                QTest::keyClick(spin, Qt::Key_Tab);
                EXPECT_FALSE(spin->hasFocus());
                EXPECT_EQ(spin->text(), QString::number(row.lowest)) << "shown as it will be stored";
            }
            EXPECT_EQ(read(), row.lowest);
        }
    }
}

TEST_F(SiteDialog, TheFontDialogOffersTheFaceAndSizeASiteStores) {
    const QString face = QStringLiteral("DejaVu Sans Mono");
    if (!QFontDatabase::families().contains(face)) GTEST_SKIP() << "needs fonts-dejavu-core";
    Desktop real = RealDesktop();
    TAddBBSForm form(nullptr, real);
    form.SetSite(BaseSite());
    form.PageControl1()->setCurrentIndex(TAddBBSForm::PageFont);
    form.show();
    int lists = -1, styleLists = -1, boxes = -1;
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* fd = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
        if (!fd) return;
        user.stop();
        QApplication::processEvents();
        const QStringList styles = QFontDatabase::styles(fd->currentFont().family());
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
    EXPECT_EQ(sample->text(), QStringLiteral("DejaVu Sans Mono  16\nDejaVu Sans Mono  16"));
    EXPECT_FALSE(sample->font().bold()) << "the sample shows what is stored";
    EXPECT_FALSE(sample->font().italic());
    EXPECT_EQ(sample->font().pointSize(), 16);
    TSiteRecord got = BaseSite();
    form.GetSite(got);
    EXPECT_EQ(got.FontName.str(), "DejaVu Sans Mono");
    EXPECT_EQ(got.FontSize, 16);
}
