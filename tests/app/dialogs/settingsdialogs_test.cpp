// The dialogs that edit the shared settings: proxy slots, colour schemes, sound files, the
// tools path, the options and the about box.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include "app/model/global.h"
#include "app/model/options.h"
#include "app/ui/dialogs/about.h"
#include "app/ui/dialogs/ansischeme.h"
#include "app/ui/dialogs/colorgrid.h"
#include "app/ui/dialogs/optset.h"
#include "app/ui/dialogs/ringscheme.h"
#include "app/ui/dialogs/uproxy.h"
#include "platform/files.h"

using namespace norva;

namespace {

// Puts every proxy slot back to its default, so edits made by one test cannot be seen by another.
void ResetSlots() {
    for (auto& s : SocksSettings) s = TSocksSetting{};
}

TEST(ProxyForm, SavedEditsStayAndUnsavedOnesAreLost) {
    ResetSlots();
    SocksSettings[1].Host = "p2.example";
    SocksSettings[1].Port = "3128";
    SocksSettings[1].Level = 3;
    TProxyForm form(1, nullptr, TheDesktop());
    EXPECT_EQ(form.cbProxyList()->currentIndex(), 1);
    EXPECT_EQ(form.cbProxyType()->currentIndex(), 0);  // level 3: HTTP Connect
    EXPECT_FALSE(form.btnSave()->isEnabled());
    form.edPort()->setText(QStringLiteral("8080"));
    EXPECT_TRUE(form.btnSave()->isEnabled());
    // Switching slots discards the unsaved port: the global slot still holds 3128, and returning
    // to slot 1 shows 3128 again.
    form.cbProxyList()->setCurrentIndex(2);  // switching drops the unsaved port
    EXPECT_EQ(SocksSettings[1].Port, "3128");
    form.cbProxyList()->setCurrentIndex(1);
    EXPECT_EQ(form.edPort()->text(), QStringLiteral("3128"));
    form.edPort()->setText(QStringLiteral("8080"));
    form.cbProxyType()->setCurrentIndex(1);
    form.ProxyAuthcheck()->click();
    // Ticking authentication enables the user field.
    EXPECT_TRUE(form.edProxyUid()->isEnabled());
    form.edProxyUid()->setText(QStringLiteral("u"));
    form.edProxyPwd()->setText(QStringLiteral("pw"));
    form.btnSave()->click();
    // After a save the button is disabled until the next edit.
    EXPECT_FALSE(form.btnSave()->isEnabled());
    EXPECT_EQ(SocksSettings[1].Port, "8080");
    EXPECT_EQ(SocksSettings[1].Level, 4);
    EXPECT_TRUE(SocksSettings[1].HasAuth);
    EXPECT_EQ(SocksSettings[1].User, "u");
    EXPECT_EQ(SocksSettings[1].Password, "pw");
    ResetSlots();
}

TEST(ProxyForm, ALevelOutsideTheListKeepsTheTypeAndASlotOutsideOpensTheFirst) {
    ResetSlots();
    SocksSettings[0].Level = 7;
    // Slots -1 and 5 open slot 0 just as 0 does. Level 7 matches no type, so the type list stays
    // at index 2.
    for (int slot : {-1, 5, 0}) {
        SCOPED_TRACE(slot);
        TProxyForm form(slot, nullptr, TheDesktop());
        EXPECT_EQ(form.cbProxyList()->currentIndex(), 0);
        EXPECT_EQ(form.cbProxyType()->currentIndex(), 2);  // as the form starts
    }
    ResetSlots();
}

// Stands in for the colour chooser, always returning the colour in next.
struct ColourSeam {
    Desktop desktop;
    QColor next = QColor(0xFF, 0x10, 0x20);
    ColourSeam() {
        desktop.ChooseColor = [this](QWidget*, QColor& c) { c = next; return true; };
    }
};

TEST(AnsiSchemeForm, EditsACopyThatOkCopiesIntoThePalettes) {
    ResetPalettesToStandard();
    ColourSeam seam;
    Tansischemeform form(nullptr, seam.desktop);
    // The form opens on the first scheme when asked for a scheme outside the three.
    form.LoadSchemes(7);  // outside the three: the first
    EXPECT_EQ(form.cbColorScheme()->currentRow(), 0);
    form.cbColorScheme()->setCurrentRow(2);
    form.ColorGrid1()->SetForegroundIndex(5);
    form.ColorGrid1Change();
    // The form edits its own copy of the schemes: QColor(0xFF, 0x10, 0x20) is stored as 0x2010FF
    // there, and Palettes is untouched until ApplyToPalettes.
    EXPECT_EQ(form.Schemes[2][5], 0x2010FF);
    EXPECT_EQ(form.ColorGrid1()->CellColor(5), QColor(0xFF, 0x10, 0x20));
    EXPECT_EQ(Palettes[2][5], kStandardColors[5]);  // nothing until OK
    form.ApplyToPalettes();
    EXPECT_EQ(Palettes[2][5], 0x2010FF);
    // Default restores only the form's copy. Palettes keeps 0x2010FF until the reset below.
    form.btnDefault()->click();
    EXPECT_EQ(form.Schemes[2][5], kStandardColors[5]);
    EXPECT_EQ(form.ColorGrid1()->CellColor(5), QColor(0x80, 0x00, 0x80));
    ResetPalettesToStandard();
}

TEST(FileButtons, TheDialogStartsAtTheNamedFileOnlyWhenItExists) {
    const QString existing = QString::fromStdString(ProgramFolder() + "ring_test.wav");
    // An empty file is enough, since the form only checks that the path exists.
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    QStringList starts;
    Desktop d;
    d.OpenFileName = [&](QWidget*, const QString&, const QString& dir, const QString&) {
        starts << dir;
        return QStringLiteral("/tmp/chosen.wav");
    };
    TRingForm ring(nullptr, d);
    ring.btnSelFile1()->setText(existing);
    ring.btnSelFile2()->setText(QStringLiteral("/no/such/file.wav"));
    ring.btnSelFile1()->click();
    ring.btnSelFile2()->click();
    ASSERT_EQ(starts.size(), 2);
    EXPECT_EQ(starts[0], existing);
    // A button whose file does not exist opens the dialog with an empty start, and the chosen path
    // replaces its text.
    EXPECT_EQ(starts[1], QString());
    EXPECT_EQ(ring.btnSelFile2()->text(), QStringLiteral("/tmp/chosen.wav"));
    TToolsPathForm tools(nullptr, d);
    tools.btnSelFile()->setText(QString());
    tools.btnSelFile()->click();
    EXPECT_EQ(tools.btnSelFile()->text(), QStringLiteral("/tmp/chosen.wav"));
}

TEST(Options, OkAppliesInOrderAndAnEmptyLetterKeepsTheHotKey) {
    std::vector<std::string> trace;
    OptionHooks h;
    // Each hook records its call, so the whole order ApplyOptions uses can be compared at once.
    h.SetAutoAwayTimer = [&](bool on) { trace.push_back(on ? "timer on" : "timer off"); };
    h.StartIdleWatch = [&] { trace.push_back("start watch"); };
    h.StopIdleWatch = [&] { trace.push_back("stop watch"); };
    h.RegisterActivateHotKey = [&] { trace.push_back(std::string("hot key ") + HotKeyChar); };
    h.SetTray = [&](bool on) { trace.push_back(on ? "tray" : "no tray"); };
    h.ApplyToCurrentTab = [&] { trace.push_back("tab"); };
    h.SaveSettings = [&] {
        // This reads the global FullReadAutoSave, so the "on" entry shows the globals are set
        // before the save runs.
        trace.push_back(FullReadAutoSave ? "save (auto-save on)" : "save");
        return false;
    };
    HotKeyChar = 'F';
    OptionValues v = CurrentOptions();
    v.HookReply = false;
    // Zero leaves the hot key as it was, so the register hook reports F.
    v.HotKeyChar = 0;
    v.MiniToTray = true;
    v.FullReadAutoSave = true;
    EXPECT_FALSE(ApplyOptions(v, h));  // the failed save is reported
    const std::vector<std::string> want = {"timer off", "stop watch", "hot key F", "tray", "tab",
                                           "save (auto-save on)"};
    EXPECT_EQ(trace, want);
    EXPECT_FALSE(HookReply);
    v.HookReply = true;
    v.HotKeyChar = 'K';
    trace.clear();
    ApplyOptions(v, h);
    // With HookReply on, the idle watch starts instead of stopping.
    EXPECT_EQ(trace[1], "start watch");
    EXPECT_EQ(HotKeyChar, 'K');
    // Restores the globals this test changed.
    HotKeyChar = 'F';
    HookReply = true;
    MiniToTray = false;
    FullReadAutoSave = false;
}

TEST(OptionsForm, ValuesRoundTripAndOutOfRangeOnesAreClamped) {
    OptionValues v;
    v.AutoReplyText = "\xA6\xDB\xB0\xCA";  // 自動
    v.IdleMinutes = 500;
    v.AntiIdleInterval = 3000;
    v.WrapLen = 5;
    v.HotKeyChar = 'q';
    v.PrivateProfile = true;
    TOptSetForm form(nullptr, TheDesktop());
    form.SetOptions(v);
    EXPECT_EQ(form.edHotKey()->text(), QStringLiteral("Q"));
    const OptionValues back = form.GetOptions();
    EXPECT_EQ(back.AutoReplyText, v.AutoReplyText);
    // Out-of-range values come back clamped: idle minutes 500 becomes 132 and wrap length 5
    // becomes 10, while an anti-idle interval of 3000 is kept.
    EXPECT_EQ(back.IdleMinutes, 132);
    EXPECT_EQ(back.AntiIdleInterval, 3000);
    EXPECT_EQ(back.WrapLen, 10);
    EXPECT_EQ(back.HotKeyChar, 'Q');
    EXPECT_TRUE(back.PrivateProfile);
    form.edHotKey()->clear();
    EXPECT_EQ(form.GetOptions().HotKeyChar, 0);
    form.autotext()->setText(QStringLiteral("😀"));
    // The emoji in the auto-reply text makes CheckFields return a non-empty message.
    EXPECT_FALSE(form.CheckFields().isEmpty());
}

TEST(AboutForm, ShowsTheBuildsVersion) {
    TAboutForm about;
    EXPECT_EQ(about.LblVersion()->text(), QStringLiteral("Version: " NORVA_VERSION));
    EXPECT_FALSE(about.Image1()->pixmap().isNull());
}

}  // namespace
