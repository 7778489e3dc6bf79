// Site dialog: a record shown and read back, the writing-system choice, the font choice.
#include "common/hex.h"
#include "formprobe.h"
#include "platform/qcodepage.h"

#include "platform/fonts/fontalias.h"

#include <QLabel>
#include <QTabWidget>

#include <functional>

using namespace norva;
using namespace norva::test;

namespace {


// The first differing offset, with the bytes around it, or "".
std::string FirstDifference(const TSiteRecord& got, const TSiteRecord& want) {
    // Both images are assumed to be TSiteRecord::kSize bytes long. The result shows up to 8 bytes
    // starting up to 4 before the mismatch. A difference at offset 10 shows bytes 6 to 13, and one
    // at offset 2 shows bytes 0 to 7.
    std::string g = got.ToBytes(), w = want.ToBytes();
    for (std::size_t i = 0; i < g.size(); ++i)
        if (g[i] != w[i]) {
            std::size_t from = i < 4 ? 0 : i - 4;
            return "offset " + std::to_string(i) + ": got " + testhex::Hex(g.substr(from, 8), " ") + ", want " +
                   testhex::Hex(w.substr(from, 8), " ");
        }
    // An empty string means every byte matched.
    return "";
}

// site changes BaseSite into the record shown, and stored changes a copy of it into the record
// GetSite must produce.
struct RoundTrip {
    const char* name;
    std::function<void(TSiteRecord&)> site;    // the stored record (from BaseSite)
    std::function<void(TSiteRecord&)> stored;  // what GetSite must change in it
};

// Records shown and read back, and what reading them back must change.
const RoundTrip kRoundTrips[] = {
    {"board site, gaps 0xEE", [](TSiteRecord&) {}, [](TSiteRecord&) {}},
    {"unix ssh site with logins and a proxy",
     [](TSiteRecord& r) {
         // Every field the dialog maps is set away from BaseSite, and the record must come back
         // unchanged.
         r.Host = "bbs.example.org";
         r.Port = "2222";
         r.Name = Big5("功能測試站");
         r.BeforeLoginCmd = "echo hi^M";
         r.AfterLoginCmd = Big5("進站^M");
         r.KeyMode = 2;
         r.Cols = 132;
         r.Rows = 50;
         r.AutoWrap = 1;
         r.BackRows = 3000;
         r.NoScrollBar = 0;
         r.ParseURL = 0;
         r.BBSType = 2;
         r.EscKey = 0;
         r.ReplyKey = 0;
         r.IsBBS = 0;
         r.UseProxy = 1;
         r.ProxySlot = 4;
         r.ColorScheme = 2;
         r.FontSize = 16;
         r.FontName = "DejaVu Sans Mono";
         r.BackColor = 0x00804000;
         r.CaretType = 2;
         r.RingType = 3;
         r.TermType = "xterm-color";
         r.AutoLogin = 1;
         r.LoginUser = "guest";
         r.LoginPassword = Big5("密碼pass");
         r.UseSSH = 1;
         r.SSHVersion = 0;
         r.SSHUser = "root";
         r.SSHPassword = "s3cret";
         r.ZModem = 1;
     },
     [](TSiteRecord&) {}},
    {"legacy, reserved and trailing bytes",
     [](TSiteRecord& r) {
         // These bytes sit outside the dialog's fields and must survive untouched. Only NodeKind
         // is rewritten, to 2.
         const unsigned char legacy[] = {0x02, 0x00, 0x7F, 0x01};
         std::memcpy(r.Legacy184, legacy, 4);
         r.Reserved240 = 0xEE;
         r.Trailing477[0] = 0x01;
         r.NodeKind = 1;  // the dialog always stores a site
     },
     [](TSiteRecord& r) { r.NodeKind = 2; }},
    {"flags other than 1 come back as 1",
     [](TSiteRecord& r) {
         // Any non-zero flag reads back as 1. NoScrollBar is zero here, so it is left out of the
         // expected changes and stays 0.
         r.AutoWrap = 7;
         r.NoScrollBar = 0;
         r.ParseURL = 0x80;
         r.IsBBS = 0xFF;
         r.UseProxy = 2;
         r.AutoLogin = 9;
         r.UseSSH = 0x10;
         r.ZModem = 3;
     },
     [](TSiteRecord& r) {
         r.AutoWrap = r.ParseURL = r.IsBBS = r.UseProxy = r.AutoLogin = r.UseSSH = 1;
         r.ZModem = 1;
     }},
    {"list values out of range read back as -1",
     [](TSiteRecord& r) {
         // A stored value with no list entry leaves its list unselected, and it reads back as -1.
         // ProxySlot 5 is one example, since the five proxies take indices 0 to 4.
         r.KeyMode = 4;
         r.EscKey = 2;
         r.ReplyKey = -7;
         r.ProxySlot = 5;
         r.ColorScheme = 3;
         r.CaretType = 0x10000;
         r.RingType = -1;
         r.SSHVersion = 2;
         r.BBSType = 3;
     },
     [](TSiteRecord& r) {
         r.KeyMode = r.EscKey = r.ReplyKey = r.ProxySlot = r.ColorScheme = -1;
         r.CaretType = r.RingType = r.SSHVersion = -1;
         r.BBSType = 0xFF;  // the low byte of the radio group's -1
     }},
    {"spin values brought into range",
     [](TSiteRecord& r) {
         // The spin boxes clamp the values: 500 columns become 132, 0 rows become 1, and 9000 back
         // rows become 8150.
         r.Cols = 500;
         r.Rows = 0;
         r.BackRows = 9000;
         r.NoScrollBar = 0;
     },
     [](TSiteRecord& r) {
         r.Cols = 132;
         r.Rows = 1;
         r.BackRows = 8150;
     }},
    {"font size, charset and background kept as stored",
     [](TSiteRecord& r) {
         // Values the dialog does not edit are passed through as stored, including a background
         // colour with its top byte set.
         r.FontSize = 0;
         r.Charset = 2;
         r.BackColor = static_cast<TColor>(0xFF00000F);
     },
     [](TSiteRecord&) {}},
    {"an empty name is stored as new site",
     [](TSiteRecord& r) { r.Name = ""; },
     [](TSiteRecord& r) { r.Name = "new site"; }},
};

}  // namespace

TEST(SiteDialogRecord, ShownThenReadBackKeepsEveryByte) {
    for (const RoundTrip& row : kRoundTrips) {
        TSiteRecord site = BaseSite();
        row.site(site);
        FakeDesktop fake;
        TAddBBSForm form(nullptr, fake.desk);
        form.SetSite(site);
        // got starts as a copy of the shown record, so the bytes GetSite leaves alone already
        // match want.
        TSiteRecord got = site;
        form.GetSite(got);
        TSiteRecord want = site;
        row.stored(want);
        EXPECT_EQ(FirstDifference(got, want), "") << row.name;
    }
}

TEST(SiteDialogRecord, GetSiteWritesTheFieldsIntoAnyRecord) {
    // The caller's record may hold anything: the dialog's fields replace it all, the rest
    // of the bytes stay.
    TSiteRecord site = BaseSite();
    site.Name = Big5("功能測試站");
    FakeDesktop fake;
    TAddBBSForm form(nullptr, fake.desk);
    form.SetSite(site);
    TSiteRecord other;
    // The target is filled with 0x5A, so any byte GetSite leaves alone is easy to spot.
    other.FromBytes(std::string(TSiteRecord::kSize, '\x5A'));
    form.GetSite(other);
    TSiteRecord want = site;
    // Bytes outside the mapping are the target's.
    const std::pair<std::size_t, std::size_t> kept[] = {
        {173, 3}, {182, 1}, {184, 4}, {198, 2}, {229, 3}, {240, 1}, {241, 3}, {419, 1}, {477, 3}};
    std::string w = want.ToBytes();
    // Each pair is an offset and a length. For example, {184, 4} sets bytes 184 to 187 of the
    // expected image to 0x5A.
    for (auto [at, n] : kept) w.replace(at, n, std::string(n, '\x5A'));
    want.FromBytes(w);
    EXPECT_EQ(FirstDifference(other, want), "");
}

// The list offers 136 and 134. Any other stored value is added as a third entry showing its
// number, and it is kept unless the user chooses. Choosing index 0 gives 136 and index 1 gives
// 134, so stored 222 followed by choosing 0 stores 136.
TEST(SiteDialogRecord, WritingSystemChoice) {
    struct Row {
        int stored;
        int choose;  // index chosen by the user, -1: none
        int want;
    };
    const Row rows[] = {{136, -1, 136}, {134, -1, 134}, {136, 1, 134}, {134, 0, 136},
                        {0, -1, 0},     {2, -1, 2},     {2, 1, 134},   {222, 0, 136}};
    for (const Row& row : rows) {
        TSiteRecord site = BaseSite();
        site.Charset = static_cast<uint8_t>(row.stored);
        FakeDesktop fake;
        TAddBBSForm form(nullptr, fake.desk);
        form.SetSite(site);
        auto* box = Child<QComboBox>(form, "cbCharset");
        if (row.stored != 136 && row.stored != 134) {
            ASSERT_EQ(box->count(), 3);  // the stored value is offered as it is
            EXPECT_TRUE(box->currentText().contains(QString::number(row.stored)));
        }
        // Choose also emits activated, so the dialog reacts as it would to a user's pick.
        if (row.choose >= 0) Choose(box, row.choose);
        TSiteRecord got = site;
        form.GetSite(got);
        EXPECT_EQ(got.Charset, row.want) << row.stored << " then " << row.choose;
    }
}

TEST(SiteDialogRecord, FontChoiceKeepsTheStoredFaceForItsStandIn) {
    // standIn is the family the platform resolves the stored face to. Choosing it, in any letter
    // case, keeps the stored Big5 name and takes only the new size.
    const QString standIn = ResolveFontFamily(QStringLiteral("細明體"));
    struct Row {
        const char* name;
        bool ok;
        QString family;
        int size;
        std::string wantFace;
        int wantSize;
    };
    const Row rows[] = {
        {"stand-in chosen", true, standIn, 16, Big5("細明體"), 16},
        {"stand-in in other case", true, standIn.toUpper(), 14, Big5("細明體"), 14},
        {"another face", true, QStringLiteral("Liberation Mono"), 10, "Liberation Mono", 10},
        {"cancelled", false, QStringLiteral("Liberation Mono"), 10, Big5("細明體"), 12},
    };
    ASSERT_TRUE(FontAliases(QStringLiteral("細明體")).contains(standIn) ||
                standIn == QLatin1String("Monospace"));
    for (const Row& row : rows) {
        FakeDesktop fake;
        fake.fontOk = row.ok;
        // The fake desktop's font dialog returns this font only when ok is true. A cancelled
        // choice keeps the face and its size of 12.
        fake.font = QFont(row.family);
        fake.font.setPointSize(row.size);
        TAddBBSForm form(nullptr, fake.desk);
        form.SetSite(BaseSite());
        auto* sample = Child<QLabel>(form, "lblFont");
        EXPECT_EQ(sample->text(), QStringLiteral("細明體  12\n細明體  12")) << row.name;
        Child<QAbstractButton>(form, "btnSetFont")->click();
        EXPECT_EQ(fake.fontShown.pointSize(), 12) << row.name;  // opened with the sample's
        TSiteRecord got = BaseSite();
        form.GetSite(got);
        EXPECT_EQ(got.FontName.str(), row.wantFace) << row.name;
        EXPECT_EQ(got.FontSize, row.wantSize) << row.name;
        QString line = Big5ToUnicode(row.wantFace) + QStringLiteral("  ") +
                       QString::number(row.wantSize);
        EXPECT_EQ(sample->text(), line + "\n" + line) << row.name;
        if (row.ok) {
            // The sample's font size follows the choice only when the dialog was accepted.
            EXPECT_EQ(sample->font().pointSize(), row.size) << row.name;
        }
    }
}

// The checks cover page order, names and titles, the tabs along the bottom, the list entries, and
// the form's values before any record is set, including the hidden proxy list.
TEST(SiteDialogRecord, PagesAndListsInOrder) {
    FakeDesktop fake;
    TAddBBSForm form(nullptr, fake.desk);
    QTabWidget* pages = form.PageControl1();
    ASSERT_EQ(pages->count(), 6);
    EXPECT_EQ(pages->tabPosition(), QTabWidget::South);
    const char* names[] = {"tbHost", "tbBBS", "tbAutoLogin", "tbSSH", "tbTerm", "tbFont"};
    const char* titles[] = {"主机地址", "BBS設置", "自動登錄", "SSH1/2", "終端設置", "字體鈴聲"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(pages->widget(i)->objectName(), names[i]);
        EXPECT_EQ(pages->tabText(i), QString::fromUtf8(titles[i]));
    }
    EXPECT_EQ(form.windowTitle(), QStringLiteral("站台設定"));
    struct List {
        const char* name;
        QStringList items;
    };
    const List lists[] = {
        {"cbProxyList", {"Proxy 1", "Proxy 2", "Proxy 3", "Proxy 4", "Proxy 5"}},
        {"cbReplyKey", {"Ctrl-R", "Ctrl-Z"}},
        {"cbESCKey", {"Ctrl-U", "ESC ESC"}},
        {"cbFunKey", {"VT100 ", "BBS TERM", "XTERM", "VT220"}},
        {"cbCaretType", {"下劃線光標", "塊狀光標", "I形光標"}},
        {"cbColorScheme", {"配色方案一", "配色方案二", "配色方案三"}},
        {"cbRingScheme", {"無聲", "系統BEEP", "鈴聲1", "鈴聲2"}},
    };
    for (const List& l : lists) {
        auto* box = Child<QComboBox>(form, l.name);
        QStringList got;
        for (int i = 0; i < box->count(); ++i) got << box->itemText(i);
        EXPECT_EQ(got, l.items) << l.name;
    }
    // Form defaults before any record.
    ExpectState(form,
                "cbReplyKey=1 cbESCKey=1 rbFirebird=1 rbSSH1=1 cbFunKey=1 chkAutoWrap=1 "
                "cbCaretType=0 edBackRow=256 edCols=80 edRows=24 edTermType=vt100 "
                "cbColorScheme=0 cbRingScheme=1 PortEdit=23 cbProxyList.visible=0",
                "defaults");
    // Both password fields mask what is typed.
    for (const char* n : {"edPassword", "edSSHPass"})
        EXPECT_EQ(Child<QLineEdit>(form, n)->echoMode(), QLineEdit::Password) << n;
}
