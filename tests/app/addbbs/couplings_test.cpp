// Site dialog: presets and couplings on the user's actions, the record shown and read
// back, the sample's colours and the shared palette.
#include "formprobe.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <functional>

using namespace norva;
using namespace norva::test;

namespace {

// One coupling case: a name for failure messages, the record shown through SetSite, the user's
// action, and the space-separated name=value entries ExpectState checks afterwards; a ".enabled"
// or ".visible" suffix checks that widget property instead of the value.
struct Coupling {
    const char* name;
    std::function<TSiteRecord()> site;
    std::function<void(TAddBBSForm&)> act;
    const char* expected;
};

// The user's actions on a shown record, and the controls they couple.
const Coupling kCouplings[] = {
    {"SSH ticked replaces a typed port", BaseSite,
     [](TAddBBSForm& f) {
         // A port is typed first, so the case shows that ticking SSH overwrites it with 22 and
         // turns off auto login and its fields.
         f.PortEdit()->setText("2323");
         Click(f, "chkSSH");
     },
     "PortEdit=22 chkAutoLogin=0 edUsername.enabled=0 edPassword.enabled=0 "
     "edSSHUser.enabled=1 edSSHPass.enabled=1"},
    {"SSH cleared again",
     [] {
         // Starts with SSH on and port 2323; clearing SSH gives 23, not the stored 2323.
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
         // A typed terminal type of vt220 is replaced by vt100 when the BBS box is cleared, along
         // with the other unix defaults.
         f.findChild<QLineEdit*>("edTermType")->setText("vt220");
         Click(f, "chkISBBS");
     },
     "chkScrollBar=1 chkScrollBar.enabled=1 edBackRow=512 edBackRow.enabled=1 chkAutoWrap=1 "
     "cbRingScheme=0 cbFunKey=0 cbColorScheme=1 edTermType=vt100"},
    {"scroll bar cleared", UnixSite, [](TAddBBSForm& f) { Click(f, "chkScrollBar"); },
     "chkScrollBar=0 edBackRow=0 edBackRow.enabled=0"},
    {"scroll bar ticked",
     [] {
         // NoScrollBar starts at 1 so the click ticks the box, and back rows become 512 even
         // though UnixSite shows 1000 when the record is set.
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
         // Both keys start at 0, so the case shows the Firebird click setting each of them to 1.
         TSiteRecord r = BaseSite();
         r.EscKey = r.ReplyKey = 0;
         return r;
     },
     [](TAddBBSForm& f) { Click(f, "rbFirebird"); }, "cbReplyKey=1 cbESCKey=1"},
    {"SMTH chosen",
     [] {
         // Same starting state as the Firebird case; SMTH sets both keys the same way.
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
         // The proxy slot, 3, stays selected in the hidden list after the box is cleared.
         TSiteRecord r = BaseSite();
         r.UseProxy = 1;
         r.ProxySlot = 3;
         return r;
     },
     [](TAddBBSForm& f) { Click(f, "chkUseSocksProxy"); }, "cbProxyList.visible=0 cbProxyList=3"},
    {"leaving an empty name's address copies it",
     [] {
         // The name is emptied, so leaving the address copies BaseSite's address, ptt.cc, into the
         // name.
         TSiteRecord r = BaseSite();
         r.Name = "";
         return r;
     },
     [](TAddBBSForm& f) { f.IPEditExit(); }, "DescEdit=ptt.cc"},
    {"leaving the address keeps a typed name", BaseSite,
     [](TAddBBSForm& f) {
         // A typed name is kept: leaving the address fills only an empty one.
         f.DescEdit()->setText("mine");
         f.IPEditExit();
     },
     "DescEdit=mine"},
    {"zmodem toggles itself", BaseSite, [](TAddBBSForm& f) { Click(f, "chkZModem"); },
     "chkZModem=1"},
};

}  // namespace

// Each row gets a fresh desktop and form, so no row's state leaks into the next.
TEST_F(SiteDialog, CouplingsOnTheUsersActions) {
    for (const Coupling& row : kCouplings) {
        FakeDesktop fake;
        TAddBBSForm form(nullptr, fake.desk);
        form.SetSite(row.site());
        row.act(form);
        ExpectState(form, row.expected, row.name);
    }
}

// Only SetSite runs here: the checks show that the presets fire as the record is loaded, while the
// record's own values win where it sets them.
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
             // A board with the scroll bar on: the box is ticked but disabled, and back rows 700,
             // colour scheme 2, vt220 and ring type 3 come through unchanged.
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

// Showing the form corrects the scroll-back and terminal type. With the scroll bar on, 5 rows show
// as 512 while 10 stay 10; with it off, rows show 0 and disabled, and an empty terminal type
// becomes vt100.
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
        // The address edit is expected to get the focus only when the first page is current.
        if (!form.PageControl1()->currentIndex()) {
            QApplication::setActiveWindow(&form);
            EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
            EXPECT_EQ(QApplication::focusWidget(), form.IPEdit()) << row.name;
        }
    }
}

// Leaving the address by Tab fills an empty name.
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

// The colour dialog opens with entry 7 of scheme 2 (0xC0C0C0). The chosen 0x123456 is stored
// byte-swapped as 0x563412, with blue in the high byte. Cancelling the site form keeps it, and
// other schemes and entries stay standard.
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
    // Stored colours put red in the low byte, so 0x0000FF is red.
    Palettes[0][7] = 0x0000FF;  // red, in the stored order
    TSiteRecord site = BaseSite();
    // 0x00804000 shows as RGB 00 40 80, blue 0x80 and green 0x40.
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
    // Counts strongly red and strongly blue pixels. The caption must show the red foreground, and
    // no blue may appear, which would mean the stored order was read as RGB.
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

// Button3 calls only OnSetupAnsiColor and Button4 only OnSetupRing, each once. The sample is
// recoloured from the palette the command changed, 0x00FF00 showing as green.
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
