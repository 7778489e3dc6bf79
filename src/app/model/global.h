// Terminal application model: the process-wide options, proxy slots, colour schemes and
// user hotkeys, and the routines several parts of the program share.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QDateTime>

#include "platform/shortstring.h"
#include "shared/tcolor.h"

namespace norva {

// One proxy slot. Port is decimal text and Level an integer, as the proxy socket's
// setters take them: 3 HTTP CONNECT, 4 SOCKS4, 5 SOCKS5. Password is plain in memory.
struct TSocksSetting {
    std::string Host;
    std::string Port = "1080";
    int32_t Level = 5;
    bool HasAuth = false;
    std::string User;
    std::string Password;
};

// One entry of a tab's instant-message log.
struct TMsgLog {
    bool Incoming = false;  // "I" received, "O" sent
    QDateTime Time;
    ShortString<20> Sender;
    std::string Text;
    bool Saved = false;     // already in the log file
};

// One user hotkey; its caption is the entry's Caption in HotkeyList.
struct TScriptObj {
    int32_t CmdType = 0;        // 0 send as macro, 1 run as a program, 2 open
    ShortString<20> Category;   // submenu of the user key bar; empty: top level
    std::string Command;
};

struct THotkeyEntry {
    std::string Caption;                  // Big5 bytes
    std::unique_ptr<TScriptObj> Object;   // owned; may be empty
};

constexpr int kProxySlots = 5;
constexpr int kPaletteCount = 3;
constexpr int kPaletteEntries = 17;  // 0..15 used, 16 carries nothing
using TPalette = std::array<TColor, kPaletteEntries>;

// The standard colours every scheme holds at start (0x00BBGGRR); entry 7 is the normal
// foreground.
extern const std::array<TColor, 16> kStandardColors;

// Process-wide state, named as the rest of the program uses it.
extern std::array<TSocksSetting, kProxySlots> SocksSettings;
extern std::string ProgramFolderPath;  // the program folder with a trailing '/'
extern std::string AntiIdleScript;
extern int32_t AntiIdleInterval;       // seconds
extern std::string FtpApp;
extern std::array<TPalette, kPaletteCount> Palettes;
extern bool DefaultHighlight, DisconnectClear, SingleCharPaint, HookReply, SelectMode,
    MiniToTray, SingleInstance, FullReadAutoSave, PrivateProfile;
extern int32_t WrapLen, IdleMinutes;
extern char HotKeyChar;                // 0: no hot key
extern std::string AutoReplyText;      // Big5 bytes
extern const std::string_view kDefaultAutoReplyText;  // "[自動]: 現在不在，稍後回復您"
extern std::vector<THotkeyEntry> HotkeyList;
// The most hotkeys the settings file keeps: the load reads no more ("TotalNumber" is
// taken within 0..this) and the hotkey editor adds no more.
constexpr int kMaxHotkeys = 1000;

// Every palette back to the standard colours (entry 16 zero).
void ResetPalettesToStandard();
void ClearHotkeyList();

// The data folder with a trailing '/': the program folder, or with PrivateProfile on the
// user's data folder + "Norva/" (made when missing; the program folder when that fails).
std::string GetDataFolder();

// The file name (no folder) of a site's instant-message log: trailing "∴", "SSH" and
// "Proxy" markers stripped at character boundaries in three passes, then ".txt"; the
// result is one safe UTF-8 file name.
std::string MessageLogFileName(std::string_view siteName);

// 255: not a Windows system, so the idle watch takes the last-input source.
int GetWindowsVersion();

}  // namespace norva
