// Terminal function keys: the 64-entry key table, its built-in defaults and the key-definition file reader.
//
// An entry matches a key press by scan code, shift state and extended flag, and either
// sends its Value to the host or names a command. Key-definition files (".kbd") add to
// or change the table; they are read line by line:
//
//   48, , TRUE, FASEND, '\x1bOA'
//
// scan code (two "hex" characters, letters counting 10..35), shift names (ssShift ssAlt
// ssCtrl ssLeft ssRight ssMiddle ssDouble, anywhere in the field), extended flag ("TRUE"
// in any case), kind ("FASEND" = send, anything else = command) and the value between
// single quotes, where \x and two characters give one byte. Only the first 64 lines are
// read; a first field that is empty or starts with ';' is a comment; values keep 30 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <QString>

#include "platform/codepage.h"
#include "platform/keys/keymap.h"
#include "platform/shortstring.h"

namespace norva {

enum TFuncKeyAction : std::uint8_t { faSend = 0, faAction = 1 };

struct TFuncKey {
    std::uint8_t ScanCode = 0;  // 0 = free entry
    std::uint8_t Shift = 0;     // ShiftBit mask, matched exactly
    bool Ext = false;
    std::uint8_t Action = faSend;
    ShortString<30> Value;
    // The code page Value's text is in when it names a command: the built-in entries are
    // GB2312, entries from key-definition files Big5.
    CodePage ValueCodePage = CodePage::Big5;
};

constexpr std::size_t kFuncKeyCount = 64;
constexpr std::size_t kDefaultFuncKeyCount = 52;
using TFuncKeyTable = std::array<TFuncKey, kFuncKeyCount>;

// The built-in table: 52 entries, the rest free.
const TFuncKeyTable& DefaultFuncKeys();
void ResetFuncKeys(TFuncKeyTable& keys);

// The entry with the same scan code, shift state and extended flag gets the new kind and
// value; else the first free entry takes the definition; with no free entry it is dropped.
// (Keying on the extended flag too keeps the keypad and the cursor block apart.)
void SetFuncKeyEntry(TFuncKeyTable& keys, std::uint8_t scan, std::uint8_t shift, bool ext,
                     std::uint8_t action, std::string_view value,
                     CodePage valueCodePage = CodePage::Big5);

// The first entry matching exactly, or nullptr. Scan code 0 never matches.
const TFuncKey* FindFuncKey(const TFuncKeyTable& keys, std::uint8_t scan, std::uint8_t shift, bool ext);

// Digit value: '0'-'9' 0-9, letters 10-35 (either case), anything else 0.
int KeyDigitValue(char c);
// (first * 16 + second) mod 256 over the first two characters; a one-character text reads
// as that digit alone.
std::uint8_t HexByteValue(std::string_view s);
// \x and two characters become one byte; a \x with fewer than two characters after it
// stays as it is. Everything else stands for itself.
std::string UnescapeKeyValue(std::string_view s);

// Applies the key-definition text (the whole file) on top of the table.
void ReadKeyMapText(TFuncKeyTable& keys, std::string_view text);
// Reads a key-definition file on top of the table; false (table unchanged) when it cannot
// be read.
bool LoadFuncKeys(TFuncKeyTable& keys, const std::string& fileName);

// The command an action entry names, as text: the value decoded from its own code page.
// The built-in entries' simplified-Chinese names are given as the traditional names the
// terminal program's commands go by ("粘贴" is "貼上", "地址簿" is "站台列表", ...).
QString FuncKeyCommandName(const TFuncKey& key);

}  // namespace norva
