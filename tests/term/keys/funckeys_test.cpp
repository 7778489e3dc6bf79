// Function-key table, key-definition reader and the shipped key files.
#include "term/funckeys.h"
#include "platform/qcodepage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

using namespace norva;

namespace {

// Narrows the int scan code and shift to bytes for FindFuncKey, so the test tables can be written
// with plain ints; returns null when no slot has that scan, shift and extended flag.
const TFuncKey* Find(const TFuncKeyTable& t, int scan, int shift, bool ext) {
    return FindFuncKey(t, static_cast<std::uint8_t>(scan), static_cast<std::uint8_t>(shift), ext);
}

TEST(DefaultFuncKeys, LayoutAndValues) {
    const TFuncKeyTable& t = DefaultFuncKeys();
    // Slots below kDefaultFuncKeyCount must all be filled and every later slot must be empty (scan
    // 0), so the free slots form one block at the end.
    for (std::size_t i = 0; i < kFuncKeyCount; ++i)
        EXPECT_EQ(t[i].ScanCode == 0, i >= kDefaultFuncKeyCount) << "slot " << i;
    // The extended flag separates the cursor block from the keypad, so 0x48 extended is Up while
    // 0x48 not extended is keypad 8.
    struct Case { int scan, shift; bool ext; std::string value; } cases[] = {
        {0x48, 0, true, "\x1bOA"},        {0x4B, 0, true, "\x1bOD"},   {0x47, 0, true, "\x1b[1~"},
        {0x52, 0, true, "\x1b@"},         {0x53, 0, true, "\x7f"},     {0x3F, 0, false, "\x1bOt"},
        {0x57, 0, false, "\x1bOy"},       {0x3B, ssShift, false, "\x1b[V"},
        {0x58, ssShift, false, "\x1b[j"}, {0x3B, ssCtrl, false, "\x1b[k"},
        {0x58, ssCtrl, false, "\x1b[v"},  {0x1C, ssCtrl, false, "\r\n"},
    };
    for (const auto& c : cases) {
        const TFuncKey* k = Find(t, c.scan, c.shift, c.ext);
        ASSERT_NE(k, nullptr) << std::hex << c.scan;
        EXPECT_EQ(k->Action, faSend);
        EXPECT_EQ(k->Value.str(), c.value) << std::hex << c.scan;
    }
    // The keypad's 8 (not extended) has no entry of its own.
    EXPECT_EQ(Find(t, 0x48, 0, false), nullptr);
    // Slot 51 is the last default, which is why the line cases below expect the first new key in
    // slot 52.
    EXPECT_EQ(t[51].ScanCode, 0x1C);
    EXPECT_EQ(t[22].ScanCode, 0x58);  // F12 after F1..F11
}

// faAction entries keep their command name as GB2312 bytes, and FuncKeyCommandName turns those
// bytes into the program's own command name, which differs in wording from the stored one.
TEST(DefaultFuncKeys, ActionsNameTheProgramsCommands) {
    const TFuncKeyTable& t = DefaultFuncKeys();
    struct Case { int scan, shift; bool ext; const char* gb; const char* command; } cases[] = {
        {0x58, 0, false, "地址簿", "站台列表"},
        {0x52, ssShift, true, "粘贴", "貼上"},
        {0x52, ssCtrl, false, "拷贝", "復制"},
        {0x53, ssCtrl, true, "自动回行粘贴", "回行貼上"},
        {0x0F, ssCtrl, false, "页面切换", "頁面切換"},
        {0x3E, ssCtrl, false, "关闭当前页", "關閉這個連線"},
        {0x3F, ssCtrl, false, "切换辅助输入窗", "顯示輔助輸入窗"},
    };
    for (const auto& c : cases) {
        const TFuncKey* k = Find(t, c.scan, c.shift, c.ext);
        ASSERT_NE(k, nullptr) << c.command;
        EXPECT_EQ(k->Action, faAction);
        EXPECT_EQ(k->Value.str(), UnicodeToGB2312(QString::fromUtf8(c.gb)));  // stored as GB2312
        EXPECT_EQ(FuncKeyCommandName(*k), QString::fromUtf8(c.command));
    }
    // A Big5 name from a file is read as Big5.
    TFuncKey fromFile;
    fromFile.Action = faAction;
    fromFile.Value = UnicodeToBig5(QString::fromUtf8("許可"));  // trail byte 0x5C
    EXPECT_EQ(FuncKeyCommandName(fromFile), QString::fromUtf8("許可"));
}

// Each character counts as a base-16 digit, letters past F go on counting, and the result is cut
// to a byte: "ZZ" gives 35*16+35 = 595, which masks to 0x53, and "G1" gives 257, which masks to
// 0x01.
TEST(KeyMapText, Digits) {
    struct Case { const char* text; int expect; } cases[] = {
        {"48", 0x48}, {"3b", 0x3B}, {"0F", 0x0F}, {"ZZ", (35 * 16 + 35) & 0xFF}, {"G1", (16 * 16 + 1) & 0xFF},
        {"9", 9},     {"-1", 1},    {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(HexByteValue(c.text), c.expect) << c.text;
}

// Only a lower-case \x followed by two characters becomes a byte, read with the same digit rule as
// HexByteValue; shorter tails are copied unchanged.
TEST(KeyMapText, Unescape) {
    struct Case { std::string in, out; } cases[] = {
        {"\\x1bOA", "\x1bOA"},
        {"a\\x0d\\x0a", "a\r\n"},
        {"\\X1b", "\\X1b"},   // only a lower-case x escapes
        {"\\x1", "\\x1"},     // too short at the end: kept, nothing read past the value
        {"\\x", "\\x"},
        {"\\", "\\"},
        {"\\xzz", std::string(1, char((35 * 16 + 35) & 0xFF))},
    };
    for (const auto& c : cases) EXPECT_EQ(UnescapeKeyValue(c.in), c.out) << c.in;
}

// One line applied on top of the defaults: which slot changes and how.
struct LineCase {
    const char* name;
    std::string line;
    // A slot of -1 means the whole table must stay equal to the defaults.
    int slot;  // -1: nothing changes
    int scan, shift;
    bool ext;
    // The cases give 0 for FASEND and 1 for any other kind.
    int action;
    std::string value;
};

class KeyMapLine : public ::testing::TestWithParam<LineCase> {};

// Applies one line to a copy of the defaults and checks that no slot other than the expected one
// differs in scan, value, extended flag or action.
TEST_P(KeyMapLine, Applies) {
    const LineCase& c = GetParam();
    TFuncKeyTable t = DefaultFuncKeys();
    ReadKeyMapText(t, c.line);
    for (std::size_t i = 0; i < kFuncKeyCount; ++i) {
        const TFuncKey& d = DefaultFuncKeys()[i];
        if (static_cast<int>(i) != c.slot) {
            EXPECT_TRUE(t[i].ScanCode == d.ScanCode && t[i].Value.view() == d.Value.view() &&
                        t[i].Ext == d.Ext && t[i].Action == d.Action)
                << "slot " << i << " changed";
            continue;
        }
        EXPECT_EQ(t[i].ScanCode, c.scan);
        EXPECT_EQ(t[i].Shift, c.shift);
        EXPECT_EQ(t[i].Ext, c.ext);
        EXPECT_EQ(t[i].Action, c.action);
        EXPECT_EQ(t[i].Value.str(), c.value);
    }
}

// A line for a key that already exists (same scan, shift and extended flag) rewrites that slot, as
// Ctrl+F1 does slot 35, while any other key takes the first free slot. Comments, a zero or empty
// scan field and blank lines change nothing. The value is cut to 30 bytes after unescaping, so
// thirty \x1b escapes fill it and the trailing ZZ is dropped.
INSTANTIATE_TEST_SUITE_P(
    Lines, KeyMapLine,
    ::testing::Values(
        LineCase{"comment", "; 48, , TRUE, FASEND, 'x'", -1, 0, 0, false, 0, ""},
        LineCase{"scan_zero", "00, , TRUE, FASEND, 'x'", -1, 0, 0, false, 0, ""},
        LineCase{"empty_first", ", , TRUE, FASEND, 'x'", -1, 0, 0, false, 0, ""},
        LineCase{"blank_line", "   ", -1, 0, 0, false, 0, ""},
        LineCase{"replaces_ctrl_f1", "3B,ssCtrl,FALSE,FASEND,'\\x1b[11~'", 35, 0x3B, ssCtrl, false, 0, "\x1b[11~"},
        LineCase{"first_free_slot", "59,,FALSE,FASEND,'x'", 52, 0x59, 0, false, 0, "x"},
        LineCase{"cut_to_30", "59,,FALSE,FASEND,'0123456789012345678901234567890'", 52, 0x59, 0, false, 0,
                 "012345678901234567890123456789"},
        LineCase{"cut_after_unescape", "59,,FALSE,FASEND,'\\x1b\\x1b\\x1b\\x1b\\x1b\\x1b\\x1b\\x1b\\x1b\\x1b"
                 "\\x1b\\x1b\\x1b\\x1b\\x1b\\x1b\\x1b\\x1b\\x1b\\x1b\\x1b\\x1b\\x1b\\x1b\\x1b\\x1b\\x1b\\x1b"
                 "\\x1b\\x1bZZ'", 52, 0x59, 0, false, 0, std::string(30, '\x1b')},
        LineCase{"true_with_blank_is_not_ext", "59,,TRUE ,FASEND,'x'", 52, 0x59, 0, false, 0, "x"},
        LineCase{"true_any_case", "59,, tRuE,fasend,'x'", 52, 0x59, 0, true, 0, "x"},
        LineCase{"kind_other_is_action", "59,,FALSE,FARUN,'x'", 52, 0x59, 0, false, 1, "x"},
        LineCase{"shift_names_case_sensitive", "59,ssShift ssctrl ssAlt,FALSE,FASEND,'x'", 52, 0x59,
                 ssShift | ssAlt, false, 0, "x"},
        LineCase{"letters_as_digits", "G1,,FALSE,FASEND,'x'", 52, 0x01, 0, false, 0, "x"},
        LineCase{"missing_closing_quote", "59,,FALSE,FASEND,'abc", 52, 0x59, 0, false, 0, "abc"},
        LineCase{"missing_quotes", "59,,FALSE,FASEND", 52, 0x59, 0, false, 0, ""},
        LineCase{"comma_in_value", "59,,FALSE,FASEND,'a,b'", 52, 0x59, 0, false, 0, "a,b"},
        // The keypad's 8 gets its own entry instead of rewriting the cursor block's Up.
        LineCase{"keypad_does_not_overwrite_cursor", "48,,FALSE,FASEND,'8'", 52, 0x48, 0, false, 0, "8"},
        LineCase{"same_key_same_ext_replaces", "48,,TRUE,FASEND,'\\x1b[A'", 0, 0x48, 0, true, 0, "\x1b[A"}),
    [](const auto& info) { return std::string(info.param.name); });

// The reader stops after 64 lines and accepts CRLF endings: 63 comment lines put the 0x59 entry
// 64th, so it is applied, while the 65th line is ignored.
TEST(KeyMapText, OnlyFirst64LinesAndCrlf) {
    std::string text;
    for (int i = 0; i < 63; ++i) text += "; filler\r\n";
    text += "59,,FALSE,FASEND,'64th'\r\n";
    text += "5A,,FALSE,FASEND,'65th'\r\n";
    TFuncKeyTable t = DefaultFuncKeys();
    ReadKeyMapText(t, text);
    ASSERT_NE(Find(t, 0x59, 0, false), nullptr);
    EXPECT_EQ(Find(t, 0x59, 0, false)->Value.str(), "64th");
    EXPECT_EQ(Find(t, 0x5A, 0, false), nullptr);
}

// The defaults fill slots 0 to 51, leaving 12 free; the 13 new scan codes 0x09, 0x19 … 0xC9 fill
// them through 0xB9, and the 13th is dropped.
TEST(KeyMapText, FullTableDropsTheRest) {
    TFuncKeyTable t = DefaultFuncKeys();
    std::string text;
    for (int i = 0; i < 13; ++i) text += std::string(1, "0123456789ABC"[i]) + "9,,FALSE,FASEND,'v'\n";
    ReadKeyMapText(t, text);
    EXPECT_NE(Find(t, 0xB9, 0, false), nullptr);  // the 12th new one fills slot 63
    EXPECT_EQ(Find(t, 0xC9, 0, false), nullptr);  // the 13th finds no room
    EXPECT_EQ(t[63].ScanCode, 0xB9);
}

TEST(KeyMapText, FilesAccumulateAndMissingFileChangesNothing) {
    TFuncKeyTable t = DefaultFuncKeys();
    // A file that cannot be opened returns false and leaves the table as it was.
    EXPECT_FALSE(LoadFuncKeys(t, "/nonexistent/none.kbd"));
    ReadKeyMapText(t, "59,,FALSE,FASEND,'a'\n");
    // Reads build on one another, and a later line for 0x59 replaces the earlier one.
    ReadKeyMapText(t, "5A,,FALSE,FASEND,'b'\n59,,FALSE,FASEND,'c'\n");
    EXPECT_EQ(Find(t, 0x59, 0, false)->Value.str(), "c");
    EXPECT_EQ(Find(t, 0x5A, 0, false)->Value.str(), "b");
}

// --- the shipped key-definition files ----------------------------------------------

std::string KbdPath(const char* name) { return std::string(NORVA_SOURCE_DIR) + "/res/kbd/" + name; }

// A terminfo string capability in its escaped form: \E, ^X, \r and friends.
std::string UnescapeTerminfo(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A lone backslash at the end of the string falls through to the literal branch; unknown
        // escapes keep just the character after the backslash.
        if (s[i] == '\\' && i + 1 < s.size()) {
            char c = s[++i];
            switch (c) {
            case 'E': case 'e': out += '\x1b'; break;
            case 'r': out += '\r'; break;
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case '\\': out += '\\'; break;
            case '^': out += '^'; break;
            case ',': out += ','; break;
            default: out += c; break;
            }
        } else if (s[i] == '^' && i + 1 < s.size()) {
            char c = s[++i];
            // Caret notation keeps the low five bits, so ^H (0x48) gives 0x08, and ^? gives DEL.
            out += c == '?' ? '\x7f' : static_cast<char>(c & 0x1F);
        } else {
            out += s[i];
        }
    }
    return out;
}

std::map<std::string, std::string> Infocmp(const std::string& term) {
    std::map<std::string, std::string> caps;
    // With -1, infocmp prints one capability per line as name=value followed by a comma; stderr is
    // discarded, so a missing program or terminal yields an empty map.
    std::string cmd = "infocmp -1 " + term + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return caps;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) {
        std::string l(buf);
        std::size_t a = l.find_first_not_of(" \t");
        std::size_t eq = l.find('=');
        // Boolean and numeric capabilities have no '=' and are skipped, as are comment lines; the
        // key runs from the first non-blank character to '=' and the value from '=' to the last
        // comma.
        if (a == std::string::npos || eq == std::string::npos || l[0] == '#') continue;
        std::size_t end = l.rfind(',');
        caps[l.substr(a, eq - a)] = UnescapeTerminfo(l.substr(eq + 1, end - eq - 1));
    }
    pclose(p);
    return caps;
}

// Maps each terminfo key capability to the scan code, shift and extended flag the table uses for
// that key, for example kcbt (back tab) to Shift+Tab.
struct CapKey { const char* cap; int scan, shift; bool ext; };
const CapKey kCapKeys[] = {
    {"kcuu1", 0x48, 0, true}, {"kcud1", 0x50, 0, true}, {"kcuf1", 0x4D, 0, true}, {"kcub1", 0x4B, 0, true},
    {"khome", 0x47, 0, true}, {"kend", 0x4F, 0, true},  {"kich1", 0x52, 0, true}, {"kdch1", 0x53, 0, true},
    {"kpp", 0x49, 0, true},   {"knp", 0x51, 0, true},   {"kbs", 0x0E, 0, false},  {"kcbt", 0x0F, ssShift, false},
    {"kf1", 0x3B, 0, false},  {"kf2", 0x3C, 0, false},  {"kf3", 0x3D, 0, false},  {"kf4", 0x3E, 0, false},
    {"kf5", 0x3F, 0, false},  {"kf6", 0x40, 0, false},  {"kf7", 0x41, 0, false},  {"kf8", 0x42, 0, false},
    {"kf9", 0x43, 0, false},  {"kf10", 0x44, 0, false}, {"kf11", 0x57, 0, false}, {"kf12", 0x58, 0, false},
};

class ShippedKbd : public ::testing::TestWithParam<const char*> {};

// Loads the named terminal's .kbd file over the defaults and checks that each listed capability
// infocmp reports is sent exactly; the test is skipped when infocmp yields nothing, and at least
// 12 capabilities must match.
TEST_P(ShippedKbd, SendsWhatTerminfoSays) {
    const std::string term = GetParam();
    auto caps = Infocmp(term);
    if (caps.empty()) GTEST_SKIP() << "infocmp (ncurses-bin) is not installed";
    TFuncKeyTable t = DefaultFuncKeys();
    ASSERT_TRUE(LoadFuncKeys(t, KbdPath((term + ".kbd").c_str())));
    int checked = 0;
    for (const CapKey& ck : kCapKeys) {
        auto it = caps.find(ck.cap);
        if (it == caps.end()) continue;
        const TFuncKey* k = Find(t, ck.scan, ck.shift, ck.ext);
        ASSERT_NE(k, nullptr) << term << " " << ck.cap;
        EXPECT_EQ(k->Action, faSend) << term << " " << ck.cap;
        EXPECT_EQ(k->Value.str(), it->second) << term << " " << ck.cap;
        ++checked;
    }
    EXPECT_GE(checked, 12);
    if (term == "xterm") {  // kf13..kf24 are Shift+F1..F12, kf25..kf36 Ctrl+F1..F12 (but Ctrl+F4/F5)
        const int scans[] = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x57, 0x58};
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(Find(t, scans[i], ssShift, false)->Value.str(), caps["kf" + std::to_string(13 + i)]);
            // Ctrl+F4 and Ctrl+F5 hold the close-page and input-window commands in the defaults,
            // so the xterm file leaves them as they are.
            if (i == 3 || i == 4) continue;
            EXPECT_EQ(Find(t, scans[i], ssCtrl, false)->Value.str(), caps["kf" + std::to_string(25 + i)]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Terms, ShippedKbd, ::testing::Values("vt100", "xterm", "vt220"));

// The board file must keep every default key with the same action: send keys keep their bytes, and
// command keys, stored as Big5, must name the same command as the GB2312 defaults.
TEST(ShippedKbdFiles, BoardFileKeepsTheDefaultsAndNamesCommandsInBig5) {
    TFuncKeyTable t = DefaultFuncKeys();
    ASSERT_TRUE(LoadFuncKeys(t, KbdPath("ansibbs.kbd")));
    for (std::size_t i = 0; i < kDefaultFuncKeyCount; ++i) {
        const TFuncKey& d = DefaultFuncKeys()[i];
        const TFuncKey* k = Find(t, d.ScanCode, d.Shift, d.Ext);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->Action, d.Action) << i;
        if (d.Action == faSend) {
            EXPECT_EQ(k->Value.str(), d.Value.str()) << i;
        } else {
            EXPECT_EQ(k->ValueCodePage, CodePage::Big5);
            EXPECT_EQ(FuncKeyCommandName(*k), FuncKeyCommandName(d)) << i;
        }
    }
}

TEST(ShippedKbdFiles, EveryFileFitsAndSwitchingBackRestoresTheKeys) {
    for (const char* f : {"vt100.kbd", "ansibbs.kbd", "xterm.kbd", "vt220.kbd"}) {
        std::FILE* fp = std::fopen(KbdPath(f).c_str(), "rb");
        ASSERT_NE(fp, nullptr) << f;
        int lines = 0, c;
        // Only printable ASCII and newline are accepted, so tabs and carriage returns fail, and at
        // most 64 lines keep every line within the reader's limit.
        while ((c = std::fgetc(fp)) != EOF) {
            if (c == '\n') ++lines;
            EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << f << " is not plain ASCII";
        }
        std::fclose(fp);
        EXPECT_LE(lines, 64) << f;
    }
    // Loading xterm, then vt220, then the board file into one table must give the same value for
    // each key that the board file alone defines, so switching back fully overrides what the
    // earlier files changed.
    TFuncKeyTable t = DefaultFuncKeys();
    ASSERT_TRUE(LoadFuncKeys(t, KbdPath("xterm.kbd")));
    ASSERT_TRUE(LoadFuncKeys(t, KbdPath("vt220.kbd")));
    ASSERT_TRUE(LoadFuncKeys(t, KbdPath("ansibbs.kbd")));
    TFuncKeyTable board = DefaultFuncKeys();
    ASSERT_TRUE(LoadFuncKeys(board, KbdPath("ansibbs.kbd")));
    for (std::size_t i = 0; i < kFuncKeyCount; ++i) {
        // Empty slots of the board table have scan 0 and nothing to compare.
        if (!board[i].ScanCode) continue;
        const TFuncKey* k = Find(t, board[i].ScanCode, board[i].Shift, board[i].Ext);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->Value.str(), board[i].Value.str()) << "slot " << i;
    }
}

}  // namespace
