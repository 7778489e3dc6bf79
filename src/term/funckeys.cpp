// Terminal function keys: the 64-entry key table, its built-in defaults and the key-definition file reader.
#include "term/funckeys.h"
#include "platform/qcodepage.h"

#include "platform/files.h"

namespace norva {
namespace {

// Builds a send entry; the bytes are stored as given, with ValueCodePage left at its Big5 default.
TFuncKey Send(std::uint8_t scan, std::uint8_t shift, bool ext, std::string_view value) {
    TFuncKey k;
    k.ScanCode = scan;
    k.Shift = shift;
    k.Ext = ext;
    k.Action = faSend;
    k.Value = value;
    return k;
}

// Builds a command entry whose name is re-encoded from UTF-8 into GB2312; if that encoding fails,
// value_or leaves Value empty. Recording GB2312 lets FuncKeyCommandName decode it with the right
// page and map it to its traditional name.
TFuncKey Act(std::uint8_t scan, std::uint8_t shift, bool ext, const char* utf8Name) {
    TFuncKey k;
    k.ScanCode = scan;
    k.Shift = shift;
    k.Ext = ext;
    k.Action = faAction;
    // The program's own command names, all in GB2312 (the default table's test reads each back).
    k.Value = FromUnicodeStrict(QString::fromUtf8(utf8Name), CodePage::GB2312).value_or(std::string());
    k.ValueCodePage = CodePage::GB2312;
    return k;
}

// Entries are filled in order through n: 11 fixed keys, 11 plain F-keys, 1 command, 12 shifted, 12
// ctrl and 5 more, which makes 52 (kDefaultFuncKeyCount). The other 12 keep ScanCode 0, so they
// count as free for SetFuncKeyEntry.
TFuncKeyTable BuildDefaults() {
    TFuncKeyTable t{};
    std::size_t n = 0;
    auto add = [&](const TFuncKey& k) { t[n++] = k; };
    add(Send(0x48, 0, true, "\x1bOA"));
    add(Send(0x50, 0, true, "\x1bOB"));
    add(Send(0x4D, 0, true, "\x1bOC"));
    add(Send(0x4B, 0, true, "\x1bOD"));
    add(Send(0x49, 0, true, "\x1b[5~"));
    add(Send(0x51, 0, true, "\x1b[6~"));
    add(Send(0x47, 0, true, "\x1b[1~"));
    add(Send(0x4F, 0, true, "\x1b[4~"));
    add(Send(0x52, 0, true, "\x1b@"));
    add(Send(0x0F, 0, false, "\x09"));
    add(Send(0x53, 0, true, "\x7f"));
    // F1..F11 plain; F11 is scan 0x57.
    const char plainF[] = "PQRStuvlwxy";
    for (int i = 0; i < 11; ++i) {
        // i = 0..9 gives scans 0x3B..0x44 and i = 10 gives 0x57, so the eleventh key is not
        // contiguous with the first ten.
        std::uint8_t scan = i < 10 ? 0x3B + i : 0x57;
        add(Send(scan, 0, false, std::string("\x1bO") + plainF[i]));
    }
    // Scan 0x58, the twelfth key of the shifted and ctrl runs, is a command when pressed without
    // modifiers, not a send.
    add(Act(0x58, 0, false, "地址簿"));
    const char shiftF[] = "VZabcdefghij";
    for (int i = 0; i < 12; ++i) {
        // i = 10 gives 0x57 and i = 11 gives 0x58.
        std::uint8_t scan = i < 10 ? 0x3B + i : 0x57 + (i - 10);
        add(Send(scan, ssShift, false, std::string("\x1b[") + shiftF[i]));
    }
    const char ctrlF[] = "klm??pqrstuv";
    for (int i = 0; i < 12; ++i) {
        std::uint8_t scan = i < 10 ? 0x3B + i : 0x57 + (i - 10);
        // Slots 3 and 4 become commands, so ctrlF[3] and ctrlF[4] are never read.
        if (i == 3) add(Act(scan, ssCtrl, false, "关闭当前页"));
        else if (i == 4) add(Act(scan, ssCtrl, false, "切换辅助输入窗"));
        else add(Send(scan, ssCtrl, false, std::string("\x1b[") + ctrlF[i]));
    }
    add(Act(0x52, ssCtrl, false, "拷贝"));
    add(Act(0x52, ssShift, true, "粘贴"));
    add(Act(0x53, ssCtrl, true, "自动回行粘贴"));
    add(Act(0x0F, ssCtrl, false, "页面切换"));
    add(Send(0x1C, ssCtrl, false, "\r\n"));
    return t;
}

// One comma-delimited field from pos: leading blanks skipped, trailing ones kept. pos
// ends on the delimiter (or the end).
std::string_view NextField(std::string_view line, std::size_t& pos) {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    std::size_t start = pos;
    while (pos < line.size() && line[pos] != ',') ++pos;
    return line.substr(start, pos - start);
}

// Folds ASCII a-z only; all other bytes must match exactly.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x -= 32;
        if (y >= 'a' && y <= 'z') y -= 32;
        if (x != y) return false;
    }
    return true;
}

void ReadKeyMapLine(TFuncKeyTable& keys, std::string_view line) {
    std::size_t pos = 0;
    std::string_view f1 = NextField(line, pos);
    if (f1.empty() || f1[0] == ';') return;
    std::uint8_t scan = HexByteValue(f1);
    // 0 marks a free entry and is also what HexByteValue returns for unrecognised characters, so
    // "00" or "--" lines are dropped.
    if (scan == 0) return;
    // Steps over the comma NextField stopped on; past the end of the line, the later fields come
    // out empty.
    if (pos < line.size()) ++pos;
    std::string_view f2 = NextField(line, pos);
    if (pos < line.size()) ++pos;
    std::string_view f3 = NextField(line, pos);
    if (pos < line.size()) ++pos;
    std::string_view f4 = NextField(line, pos);

    std::uint8_t shift = 0;
    static constexpr std::pair<std::string_view, std::uint8_t> kNames[] = {
        {"ssShift", ssShift}, {"ssAlt", ssAlt},       {"ssCtrl", ssCtrl},    {"ssLeft", ssLeft},
        {"ssRight", ssRight}, {"ssMiddle", ssMiddle}, {"ssDouble", ssDouble}};
    // Substring matching means order and separators do not matter: "ssShift+ssCtrl" sets both
    // bits.
    for (const auto& [name, bit] : kNames)
        if (f2.find(name) != std::string_view::npos) shift |= bit;
    bool ext = EqualsNoCase(f3, "TRUE");
    // Any text other than FASEND, including an empty field, makes a command entry.
    std::uint8_t action = EqualsNoCase(f4, "FASEND") ? faSend : faAction;

    // The value sits between the next two single quotes; a missing closing quote leaves the
    // rest of the line, a missing opening one an empty value.
    std::string_view value;
    // The search starts after the fourth field, so quotes in earlier fields are not taken.
    std::size_t q1 = line.find('\'', pos);
    if (q1 != std::string_view::npos) {
        std::size_t q2 = line.find('\'', q1 + 1);
        // For 'ab' the value is "ab"; for 'ab with no closing quote it is "ab" plus the rest of
        // the line.
        value = line.substr(q1 + 1, q2 == std::string_view::npos ? std::string_view::npos : q2 - q1 - 1);
    }
    SetFuncKeyEntry(keys, scan, shift, ext, action, UnescapeKeyValue(value), CodePage::Big5);
}

}  // namespace

const TFuncKeyTable& DefaultFuncKeys() {
    // Built once, on the first call; later calls return the same table.
    static const TFuncKeyTable table = BuildDefaults();
    return table;
}

void ResetFuncKeys(TFuncKeyTable& keys) { keys = DefaultFuncKeys(); }

void SetFuncKeyEntry(TFuncKeyTable& keys, std::uint8_t scan, std::uint8_t shift, bool ext,
                     std::uint8_t action, std::string_view value, CodePage cp) {
    TFuncKey* slot = nullptr;
    // Matching an existing entry first means that a key defined twice takes only one slot and the
    // last definition wins.
    for (TFuncKey& k : keys) {
        if (k.ScanCode == scan && k.Shift == shift && k.Ext == ext) {
            slot = &k;
            break;
        }
    }
    if (!slot) {
        for (TFuncKey& k : keys) {
            if (k.ScanCode == 0) {
                slot = &k;
                break;
            }
        }
    }
    if (!slot) return;
    slot->ScanCode = scan;
    slot->Shift = shift;
    slot->Ext = ext;
    slot->Action = action;
    slot->Value = value;
    slot->ValueCodePage = cp;
}

const TFuncKey* FindFuncKey(const TFuncKeyTable& keys, std::uint8_t scan, std::uint8_t shift, bool ext) {
    // Without this guard, a lookup for scan 0 would return the first free entry.
    if (scan == 0) return nullptr;
    for (const TFuncKey& k : keys)
        if (k.ScanCode == scan && k.Shift == shift && k.Ext == ext) return &k;
    return nullptr;
}

int KeyDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    return 0;
}

std::uint8_t HexByteValue(std::string_view s) {
    if (s.empty()) return 0;
    if (s.size() == 1) return static_cast<std::uint8_t>(KeyDigitValue(s[0]));
    // For example, "FF" gives 15*16+15 = 255, and "ZZ" gives 35*16+35 = 595, masked to 83.
    return static_cast<std::uint8_t>((KeyDigitValue(s[0]) * 16 + KeyDigitValue(s[1])) & 0xFF);
}

std::string UnescapeKeyValue(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The size check guarantees two characters after \x. i += 3, together with the loop's ++i,
        // skips all four; "\x1b" yields 1*16+11 = 27.
        if (s[i] == '\\' && s.size() - i >= 4 && s[i + 1] == 'x') {
            out.push_back(static_cast<char>(HexByteValue(s.substr(i + 2, 2))));
            i += 3;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

void ReadKeyMapText(TFuncKeyTable& keys, std::string_view text) {
    std::size_t pos = 0;
    // Every line counts toward the 64, including comments and blank lines.
    for (int lineNo = 0; lineNo < 64 && pos < text.size(); ++lineNo) {
        std::size_t end = text.find_first_of("\r\n", pos);
        std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        ReadKeyMapLine(keys, line);
        if (end == std::string_view::npos) break;
        pos = end + 1;
        // CRLF is consumed as one break, so it does not add an empty line to the 64.
        if (text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
    }
}

bool LoadFuncKeys(TFuncKeyTable& keys, const std::string& fileName) {
    std::string text;
    // ReadKeyMapText only overwrites matching entries or fills free ones; entries the file does
    // not mention stay as they were.
    if (!ReadWholeFile(fileName, text)) return false;
    ReadKeyMapText(keys, text);
    return true;
}

QString FuncKeyCommandName(const TFuncKey& key) {
    QString name = ToUnicode(key.Value.view(), key.ValueCodePage);
    // Only non-Big5 entries, such as the built-in GB2312 ones, are mapped. Names from
    // key-definition files are returned as decoded.
    if (key.ValueCodePage != CodePage::Big5) {
        static const std::pair<const char*, const char*> kTraditional[] = {
            {"粘贴", "貼上"},           {"拷贝", "復制"},
            {"页面切换", "頁面切換"},   {"自动回行粘贴", "回行貼上"},
            {"关闭当前页", "關閉這個連線"}, {"切换辅助输入窗", "顯示輔助輸入窗"},
            {"地址簿", "站台列表"},
        };
        // The whole name must match; any other name is returned unchanged.
        for (const auto& [simplified, traditional] : kTraditional)
            if (name == QString::fromUtf8(simplified)) return QString::fromUtf8(traditional);
    }
    return name;
}

}  // namespace norva
