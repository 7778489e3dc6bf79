// Quick connect: the record it builds, its presets and its controls.
#include <gtest/gtest.h>

#include <QTest>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

#include "app/model/book.h"
#include "app/model/global.h"
#include "app/model/quicksite.h"
#include "app/ui/dialogs/qconn.h"
#include "platform/files.h"
#include "shared/iniplus.h"

using namespace norva;

namespace {

// Each row holds the inputs given to BuildQuickSite, then the fields the record must end up with.
// For example, the firebird row expects isBBS 1, bbsType 1, escKey 1, keyMode 1, rows 24, backRows
// 0 and scheme 0, and the unix row expects 0, 0, 0, 0, 25, 512 and 1.
struct QuickCase {
    const char* label;
    int hostType;
    std::string host, port;
    bool useProxy;
    int slot;
    // expected
    std::string name;
    uint8_t isBBS, bbsType;
    int escKey, keyMode, rows, backRows, scheme;
};

TEST(QuickSite, BuildsTheRecordOfEachHostType) {
    const std::string host40(40, 'h');
    const QuickCase cases[] = {
        {"firebird", qhFirebird, "h.x.y", "2323", false, -1, "h.x.y:2323", 1, 1, 1, 1, 24, 0, 0},
        {"maple", qhMaple, "bbs.example.org", "23", false, -1, "bbs.example.org:23", 1, 0, 0, 1, 24, 0, 0},
        {"unix keeps the board fields", qhUnix, "u.example", "22", true, -1, "u.example:22", 0, 0, 0, 0, 25, 512, 1},
        {"long host: name cut to 30", qhMaple, host40, "65535", false, 2, host40.substr(0, 30), 1, 0, 0, 1, 24, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // BuildQuickSite writes the sample's colour into the chosen scheme, and the cases use
        // different schemes, so each case starts from the standard palettes.
        ResetPalettesToStandard();
        TSiteRecord site;
        // Every case starts from Maple presets whatever its own type, so BuildQuickSite itself
        // must lay the chosen type's presets over them.
        InitQuickSite(site, qhMaple);
        QuickFields f;
        f.hostType = c.hostType;
        f.host = c.host;
        f.port = c.port;
        f.useProxy = c.useProxy;
        f.proxySlot = c.slot;
        f.fontName = "Fixedsys";
        f.foreColor = 0x123456;
        BuildQuickSite(site, f);
        // None of the cases sets a node kind or a charset, yet every record must come out with
        // NodeKind 2 and Charset 136.
        EXPECT_EQ(site.NodeKind, 2);
        EXPECT_EQ(site.Name.str(), c.name);
        EXPECT_EQ(site.Host.str(), c.host.substr(0, 40));
        EXPECT_EQ(site.IsBBS, c.isBBS);
        EXPECT_EQ(site.BBSType, c.bbsType);
        EXPECT_EQ(site.EscKey, c.escKey);
        EXPECT_EQ(site.KeyMode, c.keyMode);
        EXPECT_EQ(site.Rows, c.rows);
        EXPECT_EQ(site.BackRows, c.backRows);
        EXPECT_EQ(site.ColorScheme, c.scheme);
        EXPECT_EQ(site.ProxySlot, c.slot);
        EXPECT_EQ(site.UseProxy, c.useProxy ? 1 : 0);
        EXPECT_EQ(site.Charset, 136);
        // The sample's text colour becomes the scheme's normal foreground.
        EXPECT_EQ(Palettes[c.scheme][7], 0x123456);
    }
    // Leaves the palettes standard for later tests, whatever scheme the last case wrote into.
    ResetPalettesToStandard();
}

TEST(QuickSite, SwitchingTypesKeepsWhatATypeLeavesAlone) {
    TSiteRecord site;
    InitQuickSite(site, qhFirebird);
    EXPECT_EQ(site.BBSType, 1);
    // Going from Firebird to Unix leaves BBSType, EscKey and ReplyKey at their Firebird values of
    // 1.
    ApplyQuickPresets(site, qhUnix);
    EXPECT_EQ(site.BBSType, 1);
    EXPECT_EQ(site.EscKey, 1);
    EXPECT_EQ(site.ReplyKey, 1);
    EXPECT_EQ(site.RingType, 0);
    // A value no preset gives, so the next check can tell whether the Maple presets overwrite the
    // ring.
    site.RingType = 3;
    ApplyQuickPresets(site, qhMaple);
    EXPECT_EQ(site.BBSType, 0);
    EXPECT_EQ(site.EscKey, 0);
    EXPECT_EQ(site.ReplyKey, 0);
    EXPECT_EQ(site.RingType, 3);  // boards leave the ring alone
}

// Worked cut: the 15 ASCII bytes fill offsets 0 to 14, and the pairs start at offsets 15, 17, and
// so on up to 33. A 30-byte cut ends at offset 29, the first byte of a pair, so that byte is
// dropped and the name is 29 bytes. The 35-byte host fits within 40 and is kept whole.
TEST(QuickSite, NamesAreCutAtWholeCharacters) {
    TSiteRecord site;
    QuickFields f;
    // 14 ASCII bytes then Big5 pairs: the 30-byte cut falls inside a pair.
    std::string big5;
    for (int i = 0; i < 10; ++i) big5 += "\xA4\x40";
    f.host = "abcdefghijklmno" + big5;  // 15 + 20 bytes
    f.port = "23";
    BuildQuickSite(site, f);
    EXPECT_EQ(site.Name.size(), 29u);
    EXPECT_EQ(site.Host.size(), 35u);
}

// A desktop whose font and colour choosers answer at once with fixed values and count their calls,
// so the form's dialogs run without a user. Its errors are dropped unless a test replaces
// ShowError.
struct Recorder {
    Desktop desktop;
    int fontAsked = 0, colorAsked = 0;
    QFont font = QFont(QStringLiteral("DejaVu Sans Mono"), 14);
    QColor color = QColor(0x11, 0x22, 0x33);
    Recorder() {
        desktop.ChooseFixedFont = [this](QWidget*, QFont& f) { ++fontAsked; f = font; return true; };
        desktop.ChooseColor = [this](QWidget*, QColor& c) { ++colorAsked; c = color; return true; };
        desktop.ShowError = [](QWidget*, const QString&, const QString&) {};
    }
};

// The port starts out filled, since typing only the host enables Connect. Clearing the port
// disables both Connect and the add-to-book action.
TEST(QuickConnectForm, ButtonsNeedHostAndPortAndTheHostJoinsTheHistory) {
    Recorder rec;
    TQuickConnectForm form(nullptr, rec.desktop);
    EXPECT_TRUE(form.cmbProxy()->isVisibleTo(&form));  // shown at creation, box unchecked
    EXPECT_FALSE(form.CheckBox1()->isChecked());
    EXPECT_FALSE(form.btnConn()->isEnabled());
    form.IPEdit()->setEditText(QStringLiteral("h.x.y"));
    EXPECT_TRUE(form.btnConn()->isEnabled());
    form.PortEdit()->clear();
    EXPECT_FALSE(form.btnConn()->isEnabled());
    EXPECT_FALSE(form.acAddQHost()->isEnabled());
    form.PortEdit()->setText(QStringLiteral("2323"));
    form.SetHostTypeIndex(qhFirebird);
    // Each click on the proxy box shows or hides the slot list, and the third click leaves it
    // checked for the build.
    form.CheckBox1()->click();
    EXPECT_FALSE(form.cmbProxy()->isHidden());
    form.CheckBox1()->click();
    EXPECT_TRUE(form.cmbProxy()->isHidden());
    form.CheckBox1()->click();
    form.btnConn()->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The connected host is put first in the history list.
    EXPECT_EQ(form.IPEdit()->itemText(0), QStringLiteral("h.x.y"));
    EXPECT_EQ(form.Site.Name.str(), "h.x.y:2323");
    EXPECT_EQ(form.Site.UseProxy, 1);
    EXPECT_EQ(form.Site.ProxySlot, -1);  // no slot chosen: direct
    EXPECT_EQ(form.Site.BBSType, 1);
    EXPECT_EQ(form.Site.Charset, 136);
    EXPECT_EQ(form.Site.FontName.str(), "\xB2\xD3\xA9\xFA\xC5\xE9");  // the sample's 細明體
}

// Worked colour: the chooser returns QColor(0x11, 0x22, 0x33) and the palette stores 0x332211, red
// in the low byte. The blue swatch gives 0x804000 in the same way. Unix picks scheme 1, so that is
// where the colour lands.
TEST(QuickConnectForm, SimplifiedChineseAndTheSampleFontAndColour) {
    ResetPalettesToStandard();
    Recorder rec;
    TQuickConnectForm form(nullptr, rec.desktop);
    form.IPEdit()->setEditText(QStringLiteral("gb.example"));
    form.cbCharset()->setCurrentIndex(form.cbCharset()->findData(134));
    form.SetHostTypeIndex(qhUnix);
    form.pnlFontClick();
    EXPECT_EQ(rec.fontAsked, 1);
    EXPECT_EQ(rec.colorAsked, 1);
    // The sample's caption ends in two spaces and the point size.
    EXPECT_TRUE(form.pnlFont()->text().endsWith(QStringLiteral("  14")));
    EXPECT_EQ(Palettes[1][7], 0x332211);
    form.pnlBackBlueClick();
    // Builds the record directly, without clicking Connect, and the palette entry still holds the
    // chosen colour afterwards.
    form.BuildSite();
    EXPECT_EQ(form.Site.Charset, 134);
    EXPECT_EQ(form.Site.FontSize, 14);
    EXPECT_EQ(form.Site.BackColor, 0x804000);
    EXPECT_EQ(form.Site.ColorScheme, 1);
    EXPECT_EQ(Palettes[1][7], 0x332211);
    ResetPalettesToStandard();
}

// A face the site record cannot name in Big5 is refused with the message naming it; the
// sample keeps the face it had.
TEST(QuickConnectForm, ASampleFaceBig5CannotNameIsRefused) {
    Recorder rec;
    QStringList errors;
    // Collects each error text so the test can check that exactly one refusal was shown.
    rec.desktop.ShowError = [&errors](QWidget*, const QString&, const QString& text) { errors << text; };
    rec.font = QFont(QString::fromUtf8("나눔고딕코딩"), 14);
    TQuickConnectForm form(nullptr, rec.desktop);
    form.IPEdit()->setEditText(QStringLiteral("k.example"));
    form.show();
    const QString sample = form.pnlFont()->text();
    QTest::mouseClick(form.pnlFont(), Qt::LeftButton);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QString::fromUtf8("字型「나눔고딕코딩」的名稱含有 Big5 無法表示的字元「나、눔、고、딕、코、딩」")))
        << errors[0].toStdString();
    EXPECT_EQ(form.pnlFont()->text(), sample);
    // The record falls back to the form's starting face and size 12, because the refused font
    // never reached the sample.
    form.btnConn()->click();
    EXPECT_EQ(form.Site.FontName.str(), "\xB2\xD3\xA9\xFA\xC5\xE9");  // still 細明體
    EXPECT_EQ(form.Site.FontSize, 12);
}

// A size typed into the font dialog past its list is kept within it: the book written by
// 加入地址簿 holds the size the sample shows, and reads it back the same.
TEST(QuickConnectForm, AFontSizePastTheDialogsListIsStoredAsTheBookReadsIt) {
    const std::string folder = ProgramFolder();
    // Starts from no saved book, so FindSite can only find the site added here.
    QFile::remove(QString::fromStdString(folder + "norva.str"));
    Recorder rec;
    // A size well past what the sample accepts: the caption must show kMaxFontSize instead.
    rec.font = QFont(QStringLiteral("DejaVu Sans Mono"), 500);
    TQuickConnectForm form(nullptr, rec.desktop);
    form.IPEdit()->setEditText(QStringLiteral("big.example"));
    form.show();
    QTest::mouseClick(form.pnlFont(), Qt::LeftButton);
    ASSERT_EQ(rec.fontAsked, 1);
    EXPECT_TRUE(form.pnlFont()->text().endsWith(QStringLiteral("  %1").arg(kMaxFontSize))) << form.pnlFont()->text().toStdString();
    form.acAddQHostExecute();
    TAddressBook back;
    back.LoadBook();
    // No port was typed, so the name carries the form's default port, 23.
    const TBookNode* n = back.FindSite("big.example:23");
    ASSERT_TRUE(n);
    EXPECT_EQ(n->Block.FontSize, kMaxFontSize);
    if (!QFile::exists(QStringLiteral("/usr/bin/python3"))) GTEST_SKIP() << "no python3";
    QProcess py;
    // Walks the compound file for DATA streams at least three levels deep. It skips a 4-byte
    // little-endian length and that many bytes, then 4 more bytes, keeps only 480-byte records and
    // prints the signed 32-bit value at bytes 204 to 207.
    const QString script = QStringLiteral(R"(
import sys, olefile
f = olefile.OleFileIO(sys.argv[1])
for entry in f.listdir(streams=True, storages=False):
    if entry[-1] != 'DATA' or len(entry) < 3: continue
    data = f.openstream(entry).read()
    n = int.from_bytes(data[0:4], 'little')
    rec = data[4 + n + 4:]
    if len(rec) == 480: print(int.from_bytes(rec[204:208], 'little', signed=True))
)");
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), script, QString::fromStdString(folder + "norva.str")});
    ASSERT_TRUE(py.waitForFinished(20000));
    // Skips only when Python failed and named olefile; any other failure goes on to the output
    // check and fails there.
    if (py.exitCode() != 0 && QString::fromUtf8(py.readAllStandardError()).contains("olefile"))
        GTEST_SKIP() << "python3-olefile missing";
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed(), QString::number(kMaxFontSize));
}

TEST(QuickConnectForm, AddToBookWritesANamedSiteThatPythonReads) {
    const std::string folder = ProgramFolder();
    QFile::remove(QString::fromStdString(folder + "norva.str"));
    Recorder rec;
    TQuickConnectForm form(nullptr, rec.desktop);
    form.IPEdit()->setEditText(QStringLiteral("q.example"));
    form.PortEdit()->setText(QStringLiteral("2323"));
    form.acAddQHostExecute();
    // The port is set again before the second add so the name matches the first add's
    // q.example:2323, which makes the second add an update.
    form.PortEdit()->setText(QStringLiteral("2323"));
    form.SetHostTypeIndex(qhFirebird);
    form.acAddQHostExecute();  // same name: updates, no second site
    if (!QFile::exists(QStringLiteral("/usr/bin/python3"))) GTEST_SKIP() << "no python3";
    QProcess py;
    // Each text field in the record is a length byte followed by its bytes: the host at 1 and 2,
    // the port at 42 and 43, the name at 48 and 49, decoded as cp950. One printed line per record
    // shows the update added no second site.
    const QString script = QStringLiteral(R"(
import sys, olefile
f = olefile.OleFileIO(sys.argv[1])
sites = []
for entry in f.listdir(streams=True, storages=False):
    if entry[-1] != 'DATA' or len(entry) < 3: continue
    data = f.openstream(entry).read()
    n = int.from_bytes(data[0:4], 'little')
    rec = data[4 + n + 4:]
    if len(rec) != 480: continue
    host = rec[2:2 + rec[1]].decode('cp950')
    port = rec[43:43 + rec[42]].decode('cp950')
    name = rec[49:49 + rec[48]].decode('cp950')
    sites.append('%d %s %s %s %d %d' % (rec[0], host, port, name, rec[336], rec[183]))
print('\n'.join(sites))
)");
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), script, QString::fromStdString(folder + "norva.str")});
    ASSERT_TRUE(py.waitForFinished(20000));
    // Read before the exit check so the output is taken while the process data is still at hand.
    const QString out = QString::fromUtf8(py.readAllStandardOutput()).trimmed();
    if (py.exitCode() != 0 && QString::fromUtf8(py.readAllStandardError()).contains("olefile"))
        GTEST_SKIP() << "python3-olefile missing";
    EXPECT_EQ(out, QStringLiteral("2 q.example 2323 q.example:2323 136 1"));
}

}  // namespace
