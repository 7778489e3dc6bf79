// Settings files: byte-exact ini reading and writing, colour and font value texts.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <random>
#include <string>

#include "platform/qcodepage.h"
#include "platform/files.h"
#include "shared/iniplus.h"

using norva::FontSpec;
using norva::TColor;
using norva::TIniPlus;

namespace {

// Fixture: each test gets its own temporary directory, removed with the fixture. Files are read
// and written whole through the platform routines, so every expectation compares exact bytes, CR
// LF included.
class IniTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Only builds a path inside the temporary directory; the file is not created here.
    std::string Path(const char* name) const { return dir.filePath(name).toStdString(); }
    // The result of ReadWholeFile is not checked, so a file that cannot be read comes back as
    // whatever the call left in s.
    static std::string Read(const std::string& path) {
        std::string s;
        norva::ReadWholeFile(path, s);
        return s;
    }
    // An ASSERT inside a void helper returns from the helper only; the calling test goes on after
    // a failed write.
    static void Put(const std::string& path, const std::string& data) {
        ASSERT_TRUE(norva::WriteFileAtomic(path, data));
    }
};

// "功" is A5 5C: its trail byte is the backslash.
const std::string kGong = "\xA5\x5C";
const std::string kMingLiU = "\xB2\xD3\xA9\xFA\xC5\xE9";  // 細明體

// Each quirk here is relied on below: CR LF line ends, a comment line, blanks around '=', a blank
// line, an empty value, a quoted value, [Window] repeating [window] in another case, and a last
// line with no line end.
const std::string kFixture =
    "; settings\r\n"
    "[window]\r\n"
    "top = 140\r\n"
    "left=10\r\n"
    "\r\n"
    "[Fonts]\r\n"
    "name=" + kMingLiU + ",12,0000,clWhite\r\n"
    "path=C:" + kGong + "\\x\r\n"
    "empty=\r\n"
    "q=\"Hello\"\r\n"
    "[Window]\r\n"
    "top=999\r\n"
    "[Last]\r\n"
    "k=v";

TEST_F(IniTest, ReadsWindowsStyleFile) {
    const std::string path = Path("a.ini");
    Put(path, kFixture);
    TIniPlus ini(path);
    EXPECT_EQ(ini.ReadInteger("WINDOW", "Top", 0), 140);  // first section wins, blanks trimmed
    // Section and key names match without regard to case, and the value comes back byte for byte:
    // kGong's 0x5C trail byte is not taken as the start of an escape.
    EXPECT_EQ(ini.ReadString("fonts", "PATH", ""), "C:" + kGong + "\\x");
    // An empty value reads as "" for strings, but ReadInteger falls back to its default because ""
    // is no number.
    EXPECT_EQ(ini.ReadString("Fonts", "empty", "def"), "");
    EXPECT_EQ(ini.ReadInteger("Fonts", "empty", 5), 5);
    EXPECT_EQ(ini.ReadString("Fonts", "q", ""), "Hello");  // one pair of quotes comes off
    // The last line is read even though nothing ends it.
    EXPECT_EQ(ini.ReadString("Last", "k", ""), "v");
    EXPECT_EQ(ini.ReadString("Last", "missing", "d"), "d");
    EXPECT_EQ(ini.ReadString("settings", "x", "d"), "d");  // the comment is no section
    // The comment line is no key either.
    EXPECT_FALSE(ini.ValueExists("Fonts", "; settings"));
    // Sections come in file order, spelled as first seen; [Window] matches [window] and is not
    // listed a second time.
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"window", "Fonts", "Last"}));
    EXPECT_EQ(ini.ReadSection("fonts"), (std::vector<std::string>{"name", "path", "empty", "q"}));
    FontSpec f;
    // The value "name,size,style,colour" is split into f; style "0000" leaves all four flags off.
    ini.ReadFont("Fonts", "name", FontSpec{}, f);
    EXPECT_EQ(f.name, kMingLiU);
    EXPECT_EQ(f.size, 12);
    EXPECT_EQ(f.color, norva::cl::White);
    // A file that does not exist reads as empty, so every read returns its default.
    TIniPlus missing(Path("none.ini"));
    EXPECT_EQ(missing.ReadInteger("a", "b", 7), 7);
}

TEST_F(IniTest, WritesChangeOnlyTheirLines) {
    const std::string path = Path("a.ini");
    Put(path, kFixture);
    TIniPlus ini(path);
    // The key keeps its stored spelling ("top"), its line loses the blanks around '=', and only
    // the first matching section changes: the later [Window] keeps top=999.
    ASSERT_TRUE(ini.WriteInteger("WINDOW", "Top", 141));
    // A new key goes after the section's last key line, before the blank line that closes it; the
    // expected text has width=5 ahead of the lone "\r\n".
    ASSERT_TRUE(ini.WriteString("window", "width", "5"));
    ASSERT_TRUE(ini.WriteString("Fonts", "path", "D:" + kGong));
    ASSERT_TRUE(ini.WriteString("Fonts", "new", "x"));
    // [Last] ends without a line end, so CR LF is added after k=v before k2=y is appended.
    ASSERT_TRUE(ini.WriteString("Last", "k2", "y"));
    // An unknown section is appended at the end of the file.
    ASSERT_TRUE(ini.WriteString("New", "a", "b"));
    const std::string expect =
        "; settings\r\n"
        "[window]\r\n"
        "top=141\r\n"
        "left=10\r\n"
        "width=5\r\n"
        "\r\n"
        "[Fonts]\r\n"
        "name=" + kMingLiU + ",12,0000,clWhite\r\n"
        "path=D:" + kGong + "\r\n"
        "empty=\r\n"
        "q=\"Hello\"\r\n"
        "new=x\r\n"
        "[Window]\r\n"
        "top=999\r\n"
        "[Last]\r\n"
        "k=v\r\n"
        "k2=y\r\n"
        "[New]\r\n"
        "a=b\r\n";
    EXPECT_EQ(Read(path), expect);

    // Deleting and erasing also match names without regard to case: k goes and all of [New] goes,
    // which leaves the expected text up to "k=v" followed by the k2 line.
    ASSERT_TRUE(ini.DeleteKey("last", "K"));
    ASSERT_TRUE(ini.EraseSection("new"));
    EXPECT_EQ(Read(path), expect.substr(0, expect.find("k=v")) + "k2=y\r\n");
}

// Blanks at either end of a value survive: such a value (and one that starts and ends
// with a quote itself) is stored in double quotes, which reading takes off again; every
// other value is stored as it is. Reads of files from elsewhere take one pair off too.
TEST_F(IniTest, ValuesKeepTheirBlanksAndQuotes) {
    const std::string path = Path("q.ini");
    // Each case pairs a value with the exact line that must be written for it.
    const struct {
        std::string value, line;
    } cases[] = {
        {" ", "v=\" \""},          {"away ", "v=\"away \""},   {" y", "v=\" y\""},
        {"\t", "v=\"\t\""},       {"\"x\"", "v=\"\"x\"\""},  {"\"", "v=\""},
        {"a \"b\" c", "v=a \"b\" c"}, {"\"a", "v=\"a"},       {"", "v="},
        {"plain", "v=plain"},      {" " + kGong + " ", "v=\" " + kGong + " \""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("[" + c.value + "]");
        // Each round starts without a file, so the file holds only "[s]" and the one line being
        // checked.
        std::remove(path.c_str());
        TIniPlus ini(path);
        ASSERT_TRUE(ini.WriteString("s", "v", c.value));
        EXPECT_EQ(Read(path), "[s]\r\n" + c.line + "\r\n");
        // A second object parses the file anew, so the value is checked as read from disk, not
        // from the writer's own tables.
        EXPECT_EQ(TIniPlus(path).ReadString("s", "v", "d"), c.value);
    }
    // In a file written by hand, blanks outside the quotes are trimmed before one pair of quotes
    // comes off: a keeps its inner blanks, b is empty and c is the single quote left inside.
    Put(path, "[s]\r\na = \" x \" \r\nb=\"\"\r\nc=\"\"\"\r\n");
    TIniPlus ini(path);
    EXPECT_EQ(ini.ReadString("s", "a", ""), " x ");
    EXPECT_EQ(ini.ReadString("s", "b", "d"), "");
    EXPECT_EQ(ini.ReadString("s", "c", ""), "\"");
}

TEST_F(IniTest, KeepsLfLinesAndCreatesMissingFile) {
    const std::string lf = Path("lf.ini");
    Put(lf, "[a]\nx=1\n");
    TIniPlus ini(lf);
    ASSERT_TRUE(ini.WriteInteger("a", "x", 2));
    ASSERT_TRUE(ini.WriteInteger("a", "y", 3));
    // Existing lines keep their LF endings; only the appended line gets CR LF.
    EXPECT_EQ(Read(lf), "[a]\nx=2\ny=3\r\n");

    const std::string fresh = Path("fresh.ini");
    // The file and its section are created by the first write; WriteBool stores true as 1.
    TIniPlus created(fresh);
    ASSERT_TRUE(created.WriteBool("S", "on", true));
    EXPECT_EQ(Read(fresh), "[S]\r\non=1\r\n");
    EXPECT_TRUE(created.ReadBool("S", "on", false));
}

TEST_F(IniTest, IntegerForms) {
    const std::string path = Path("n.ini");
    // The value forms are: '$' and "0x" hex prefixes, a leading plus, trailing junk, a number too
    // big for 32 bits, a hex value above INT32_MAX, and blanks around digits.
    Put(path, "[n]\na=-12\nb=$FF\nc=0x10\nd=+7\ne=12x\nf=99999999999\ng=$FFFFFFFF\nh= 42 \n");
    TIniPlus ini(path);
    // The default is -1, so an entry of -1 means the text was not taken as a number: "12x" and
    // "99999999999" both fall back.
    const std::pair<const char*, int32_t> cases[] = {{"a", -12}, {"b", 255}, {"c", 16}, {"d", 7},
                                                     {"e", -1},  {"f", -1},  {"g", -1}, {"h", 42}};
    for (const auto& [key, value] : cases) EXPECT_EQ(ini.ReadInteger("n", key, -1), value) << key;
}

TEST_F(IniTest, SeesChangesOnDiskAndBatchesWrites) {
    const std::string path = Path("c.ini");
    Put(path, "[s]\nk=1\n");
    TIniPlus ini(path);
    EXPECT_EQ(ini.ReadInteger("s", "k", 0), 1);
    // The rewrite keeps the file size the same, so noticing it needs more than a size comparison.
    Put(path, "[s]\nk=2\n");  // another writer, same size
    EXPECT_EQ(ini.ReadInteger("s", "k", 0), 2);
    Put(path, "[s]\nk=33\n");
    EXPECT_EQ(ini.ReadInteger("s", "k", 0), 33);

    // Between BeginUpdate and EndUpdate, writes stay in memory: the file is unchanged, yet reads
    // on this object already see the pending values (postname499 with the key in another case).
    ini.BeginUpdate();
    for (int i = 0; i < 500; ++i) ASSERT_TRUE(ini.WriteInteger("batch", "POSTNAME" + std::to_string(i), i));
    EXPECT_EQ(Read(path), "[s]\nk=33\n");  // nothing written yet
    EXPECT_EQ(ini.ReadInteger("batch", "postname499", 0), 499);
    ASSERT_TRUE(ini.EndUpdate());
    // A separate object confirms that EndUpdate wrote the whole batch to disk.
    TIniPlus other(path);
    EXPECT_EQ(other.ReadInteger("batch", "POSTNAME250", 0), 250);
}

// The live object keeps its lookup tables up to date through every kind of change: it
// must read exactly what a fresh object parsing the file from disk reads.
TEST_F(IniTest, LiveReadsMatchAFreshParseAfterRandomChanges) {
    const std::string path = Path("r.ini");
    // The start file already holds the same section twice in different cases, each with its own
    // key, so the live tables must follow the same duplicate rule as a fresh parse.
    Put(path, "[a]\r\nk0=x\r\n[B]\r\nk1=y\r\n[A]\r\nk2=dup\r\n");
    TIniPlus live(path);
    // A fixed seed makes all 400 steps the same on every run.
    std::mt19937 rng(99);
    const char* sections[] = {"a", "A", "b", "c", "D"};
    const char* keys[] = {"k0", "K1", "k2", "k3"};
    for (int step = 0; step < 400; ++step) {
        const char* sec = sections[rng() % 5];
        const char* key = keys[rng() % 4];
        // Of eight outcomes, one deletes a key, one erases a section and six write a value.
        switch (rng() % 8) {
        case 0: ASSERT_TRUE(live.DeleteKey(sec, key)); break;
        case 1: ASSERT_TRUE(live.EraseSection(sec)); break;
        default: ASSERT_TRUE(live.WriteString(sec, key, std::to_string(step))); break;
        }
        // After every step, all 20 section and key pairs are compared against a fresh parse, with
        // "-" standing for a missing key.
        TIniPlus fresh(path);
        for (const char* s2 : sections)
            for (const char* k2 : keys)
                ASSERT_EQ(live.ReadString(s2, k2, "-"), fresh.ReadString(s2, k2, "-")) << step << " " << s2 << k2;
    }
}

TEST_F(IniTest, RefusesWhatWouldBreakTheFile) {
    const std::string path = Path("i.ini");
    TIniPlus ini(path);
    // CR and LF are each turned into a blank, so the value stays on one line and cannot start an
    // [Evil] section: "\r\n" becomes two blanks.
    ASSERT_TRUE(ini.WriteString("S", "title", "a\r\n[Evil]\r\nx=1"));
    EXPECT_EQ(ini.ReadString("S", "title", ""), "a  [Evil]  x=1");
    EXPECT_FALSE(ini.SectionExists("Evil"));
    EXPECT_FALSE(ini.WriteString("S", "a=b", "1"));
    EXPECT_FALSE(ini.WriteString("x]y", "a", "1"));
    EXPECT_FALSE(ini.WriteString("S", "", "1"));
    EXPECT_EQ(ini.ReadSection("S"), (std::vector<std::string>{"title"}));

    // Something there that cannot be read is moved aside, not replaced.
    const std::string odd = Path("odd.ini");
    // A directory stands where the file should be, so it can be neither read nor overwritten.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(odd + "/inside")));
    TIniPlus unreadable(odd);
    EXPECT_EQ(unreadable.ReadString("S", "k", "d"), "d");
    // The write moves the directory aside under the name plus ".bad" and then creates the file in
    // its place.
    ASSERT_TRUE(unreadable.WriteString("S", "k", "v"));
    EXPECT_TRUE(QDir(QString::fromStdString(odd + ".bad/inside")).exists());
    EXPECT_EQ(Read(odd), "[S]\r\nk=v\r\n");

    // The parent directory does not exist: the write fails, LastError explains why, and reads
    // still return defaults.
    TIniPlus nowhere(Path("no/such/dir.ini"));
    EXPECT_FALSE(nowhere.WriteString("S", "k", "v"));
    EXPECT_FALSE(nowhere.LastError().empty());
    EXPECT_EQ(nowhere.ReadString("S", "k", "d"), "d");
}

// Python's configparser with the cp950 codec is an independent reader of what we write.
TEST_F(IniTest, PythonReadsWhatWeWrite) {
    if (!QFile::exists("/usr/bin/python3")) GTEST_SKIP() << "/usr/bin/python3 is not installed";
    const std::string path = Path("py.ini");
    TIniPlus ini(path);
    FontSpec f;
    // The face name is stored as Big5 bytes, the same bytes the cp950 reader decodes.
    f.name = norva::UnicodeToBig5(QStringLiteral("細明體"));
    f.size = 12;
    f.color = norva::cl::White;
    ASSERT_TRUE(ini.WriteFont("View", "Font", f));
    // A colour with no name is written as '$' plus eight hex digits; a system colour is written as
    // its identifier.
    ASSERT_TRUE(ini.WriteColor("View", "Back", 0x804000));
    ASSERT_TRUE(ini.WriteColor("View", "Text", norva::cl::WindowText));
    // In C++ the value ends in a backslash and the letter n; the script expects the same two
    // characters, so neither side processes escapes.
    ASSERT_TRUE(ini.WriteString("SECTION1", "POSTTITLE0", kGong + "\\n"));
    const std::string script =
        "import configparser,sys\n"
        "c=configparser.RawConfigParser()\n"
        "c.read(sys.argv[1],encoding='cp950')\n"
        "assert c['View']['Font']=='細明體,12,0000,clWhite', c['View']['Font']\n"
        "assert c['View']['Back']=='$00804000'\n"
        "assert c['View']['Text']=='clWindowText'\n"
        "assert c['SECTION1']['POSTTITLE0']=='功\\\\n', c['SECTION1']['POSTTITLE0']\n"
        "assert open(sys.argv[1],'rb').read().find(bytes.fromhex("
        "'B2D3A9FAC5E92C31322C303030302C636C5768697465')) > 0\n"
        "print('ok')\n";
    const std::string scriptPath = Path("check.py");
    Put(scriptPath, script);
    // stderr is merged into the pipe so that a failing assert's message ends up in out.
    const std::string cmd = "/usr/bin/python3 " + scriptPath + " " + path + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    // pclose gives the script's exit status, which is non-zero when an assert fails.
    EXPECT_EQ(pclose(p), 0) << out;
    EXPECT_EQ(out, "ok\n");
}

TEST(ColorTextTest, EveryIdentifierBothWays) {
    // Every named colour with its value. System colours are 0xFF000000 plus an index; clNone and
    // clDefault lie outside both ranges.
    const std::pair<const char*, uint32_t> table[] = {
        {"clBlack", 0x000000}, {"clMaroon", 0x000080}, {"clGreen", 0x008000}, {"clOlive", 0x008080},
        {"clNavy", 0x800000}, {"clPurple", 0x800080}, {"clTeal", 0x808000}, {"clGray", 0x808080},
        {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF}, {"clLime", 0x00FF00}, {"clYellow", 0x00FFFF},
        {"clBlue", 0xFF0000}, {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00}, {"clWhite", 0xFFFFFF},
        {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
        {"clNone", 0x1FFFFFFF}, {"clDefault", 0x20000000},
        {"clScrollBar", 0xFF000000}, {"clBackground", 0xFF000001}, {"clActiveCaption", 0xFF000002},
        {"clInactiveCaption", 0xFF000003}, {"clMenu", 0xFF000004}, {"clWindow", 0xFF000005},
        {"clWindowFrame", 0xFF000006}, {"clMenuText", 0xFF000007}, {"clWindowText", 0xFF000008},
        {"clCaptionText", 0xFF000009}, {"clActiveBorder", 0xFF00000A}, {"clInactiveBorder", 0xFF00000B},
        {"clAppWorkSpace", 0xFF00000C}, {"clHighlight", 0xFF00000D}, {"clHighlightText", 0xFF00000E},
        {"clBtnFace", 0xFF00000F}, {"clBtnShadow", 0xFF000010}, {"clGrayText", 0xFF000011},
        {"clBtnText", 0xFF000012}, {"clInactiveCaptionText", 0xFF000013}, {"clBtnHighlight", 0xFF000014},
        {"cl3DDkShadow", 0xFF000015}, {"cl3DLight", 0xFF000016}, {"clInfoText", 0xFF000017},
        {"clInfoBk", 0xFF000018}, {"clHotLight", 0xFF00001A}, {"clGradientActiveCaption", 0xFF00001B},
        {"clGradientInactiveCaption", 0xFF00001C}, {"clMenuHighlight", 0xFF00001D}, {"clMenuBar", 0xFF00001E},
    };
    for (const auto& [name, value] : table) {
        EXPECT_EQ(norva::ColorToString(static_cast<TColor>(value)), name);
        EXPECT_EQ(static_cast<uint32_t>(norva::StringToColor(name)), value) << name;
    }
    EXPECT_EQ(norva::ColorToString(static_cast<TColor>(0xFF000019)), "$FF000019");  // there is no 25
}

TEST(ColorTextTest, ReadAndWriteForms) {
    // Names match without regard to case, '$' takes hex, and decimal text is read as 32 bits:
    // -16777211 is 2^32 - 16777211 = 0xFF000005.
    const std::pair<const char*, uint32_t> good[] = {
        {"clwhite", 0xFFFFFF}, {"CLRED", 0xFF}, {"$FF", 0xFF}, {"$00804000", 0x804000},
        {"255", 255}, {"-16777211", 0xFF000005}, {"$FF000005", 0xFF000005}, {"$ffffffff", 0xFFFFFFFF}};
    for (const auto& [text, value] : good)
        EXPECT_EQ(static_cast<uint32_t>(norva::StringToColor(text)), value) << text;
    // Each of these throws EConvertError: empty text, blanks only, an unknown word, a bare '$', a
    // bad hex digit and trailing junk.
    for (const char* bad : {"", "   ", "foo", "$", "$1G", "12a"})
        EXPECT_THROW(norva::StringToColor(bad), norva::EConvertError) << bad;
    // A colour with no name is written with its hex digits zero-padded to eight, in upper case.
    EXPECT_EQ(norva::ColorToString(0x804000), "$00804000");
    EXPECT_EQ(norva::ColorToString(0xABCDEF), "$00ABCDEF");
}

TEST_F(IniTest, ColoursRoundTripThroughTheFile) {
    const std::string path = Path("col.ini");
    Put(path, "[c]\nempty=\nblank=   \nword=foo\nlow=clwhite\n");
    TIniPlus ini(path);
    // Empty, blank, unknown and missing values all give the default; ReadColor lets no
    // EConvertError out.
    for (const char* key : {"empty", "blank", "word", "missing"})
        EXPECT_EQ(ini.ReadColor("c", key, 0x123456), 0x123456) << key;
    EXPECT_EQ(ini.ReadColor("c", "low", 0), norva::cl::White);
    std::mt19937 rng(7);
    ini.BeginUpdate();
    // 0xFF000019 has no name and must go through the '$' form; the random 32-bit values cover the
    // rest of the range.
    std::vector<TColor> values = {norva::cl::Black, norva::cl::None, static_cast<TColor>(0xFF000019)};
    for (int i = 0; i < 200; ++i) values.push_back(static_cast<TColor>(rng()));
    for (size_t i = 0; i < values.size(); ++i) ini.WriteColor("r", "k" + std::to_string(i), values[i]);
    ASSERT_TRUE(ini.EndUpdate());
    TIniPlus again(path);
    for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(again.ReadColor("r", "k" + std::to_string(i), 1), values[i]);
    // A colour with a name is stored by that name.
    EXPECT_EQ(again.ReadString("r", "k0", ""), "clBlack");
}

TEST(FontTextTest, StringToFontSteps) {
    FontSpec base;
    base.name = "Base";
    base.size = 9;
    base.italic = true;
    base.color = norva::cl::Red;
    // expect is the font as it stands after the call, even when the call throws, so each case
    // shows which fields were set before the failure.
    struct Case {
        const char* text;
        bool throws;
        FontSpec expect;  // the font after the call
    };
    auto with = [&](const char* name, int size, bool b, bool i, bool u, bool s, TColor c) {
        FontSpec f;
        f.name = name;
        f.size = size;
        f.bold = b;
        f.italic = i;
        f.underline = u;
        f.strikeOut = s;
        f.color = c;
        return f;
    };
    // Fields are applied from left to right and a failure leaves the earlier ones set. Only '1'
    // turns a flag on ("2000" sets none), and 255 is red. When the text stops after the size, only
    // the name is taken.
    const Case cases[] = {
        {"Arial,12,1010,clBlue", false, with("Arial", 12, true, false, true, false, norva::cl::Blue)},
        {"Arial,-11,2000,$00804000", false, with("Arial", -11, false, false, false, false, 0x804000)},
        {"Arial,12,0101,255", false, with("Arial", 12, false, true, false, true, norva::cl::Red)},
        {"nocomma", true, base},
        {"Arial,x,0000,clRed", true, with("Arial", 9, false, true, false, false, norva::cl::Red)},
        {"Arial,12,000,clRed", true, with("Arial", 12, false, true, false, false, norva::cl::Red)},
        {"Arial,12,00000,clRed", true, with("Arial", 12, false, true, false, false, norva::cl::Red)},
        {"Arial,12,1111,bogus", true, with("Arial", 12, true, true, true, true, norva::cl::Red)},
        {"A,B,12,0000,clRed", true, with("A", 9, false, true, false, false, norva::cl::Red)},
        {"Arial,12", true, with("Arial", 9, false, true, false, false, norva::cl::Red)},
    };
    for (const Case& c : cases) {
        FontSpec f = base;
        if (c.throws)
            EXPECT_THROW(TIniPlus::StringToFont(c.text, f), norva::EConvertError) << c.text;
        else
            EXPECT_NO_THROW(TIniPlus::StringToFont(c.text, f)) << c.text;
        EXPECT_EQ(f, c.expect) << c.text;
    }
    try {
        FontSpec f;
        TIniPlus::StringToFont("nocomma", f);
    } catch (const norva::EConvertError& e) {
        // The exception carries this fixed message.
        EXPECT_STREQ(e.what(), "Invalid string to font conversion");
    }
    // The flag digits are in the order bold, italic, underline, strikeout, so bold plus strikeout
    // is written as "1001".
    EXPECT_EQ(TIniPlus::FontToString(with("Fixedsys", 12, true, false, false, true, norva::cl::White)),
              "Fixedsys,12,1001,clWhite");
}

TEST_F(IniTest, ReadFontFallsBackToTheWholeDefault) {
    const std::string path = Path("f.ini");
    Put(path, "[f]\nbad1=Arial,x,0000,clRed\nbad2=Arial,12,0000,foo\ngood=Arial,10,0100,clLime\n");
    TIniPlus ini(path);
    FontSpec def;
    def.name = "Def";
    def.size = 16;
    // A bad size, a bad colour or a missing key gives the whole default font, not a partly changed
    // one and not f's earlier name.
    for (const char* key : {"bad1", "bad2", "missing"}) {
        FontSpec f;
        f.name = "Other";
        ini.ReadFont("f", key, def, f);
        EXPECT_EQ(f, def) << key;
    }
    FontSpec f;
    ini.ReadFont("f", "good", def, f);
    EXPECT_EQ(f.name, "Arial");
    EXPECT_TRUE(f.italic);
    EXPECT_EQ(f.color, norva::cl::Lime);
}

}  // namespace
