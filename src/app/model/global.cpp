// Terminal application model: the process-wide state.
#include "app/model/global.h"

#include <algorithm>

#include <QDir>
#include <QStandardPaths>
#include <QString>

#include "platform/qcodepage.h"
#include "platform/files.h"

namespace norva {

const std::array<TColor, 16> kStandardColors = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
    0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

std::array<TSocksSetting, kProxySlots> SocksSettings;
std::string ProgramFolderPath;
std::string AntiIdleScript = "^M";
int32_t AntiIdleInterval = 3000;
std::string FtpApp;
std::array<TPalette, kPaletteCount> Palettes = [] {
    std::array<TPalette, kPaletteCount> p{};
    for (auto& pal : p)
        for (int i = 0; i < 16; ++i) pal[i] = kStandardColors[i];
    return p;
}();
bool DefaultHighlight = false, DisconnectClear = false, SingleCharPaint = true, HookReply = true,
     SelectMode = true, MiniToTray = false, SingleInstance = true, FullReadAutoSave = false,
     PrivateProfile = false;
int32_t WrapLen = 72, IdleMinutes = 3;
char HotKeyChar = 'F';
// "[自動]: 現在不在，稍後回復您"
const std::string_view kDefaultAutoReplyText =
    "\x5b\xa6\xdb\xb0\xca\x5d\x3a\x20\xb2\x7b\xa6\x62\xa4\xa3\xa6\x62\xa1\x41\xb5\x79"
    "\xab\xe1\xa6\x5e\xb4\x5f\xb1\x7a";
std::string AutoReplyText(kDefaultAutoReplyText);
std::vector<THotkeyEntry> HotkeyList;

void ResetPalettesToStandard() {
    for (auto& pal : Palettes) {
        for (int i = 0; i < 16; ++i) pal[i] = kStandardColors[i];
        pal[16] = 0;
    }
}

void ClearHotkeyList() { HotkeyList.clear(); }

std::string GetDataFolder() {
    if (!PrivateProfile) return ProgramFolder();
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) return ProgramFolder();
    QString dir = base + QStringLiteral("/Norva/");
    if (!QDir().mkpath(dir)) return ProgramFolder();
    return dir.toStdString();
}

namespace {

// The characters of a Big5 text, as byte lengths: a lead byte with the byte after it is
// one character, a lead byte at the very end one of its own.
std::vector<std::size_t> CharStarts(std::string_view s) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < s.size();) {
        starts.push_back(i);
        i += (IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) ? 2 : 1;
    }
    return starts;
}

// Removes marker from the end of name when it ends there on a character boundary
// (ASCII letters compared without regard to case).
void StripMarker(std::string& name, std::string_view marker) {
    if (name.size() < marker.size()) return;
    const std::size_t at = name.size() - marker.size();
    if (!SameText(std::string_view(name).substr(at), marker)) return;
    const std::vector<std::size_t> starts = CharStarts(name);
    if (!std::binary_search(starts.begin(), starts.end(), at)) return;
    name.resize(at);
}

}  // namespace

std::string MessageLogFileName(std::string_view siteName) {
    std::string name(siteName);
    for (int pass = 0; pass < 3; ++pass) {
        StripMarker(name, "\xa1\xef");  // ∴
        StripMarker(name, "SSH");
        StripMarker(name, "Proxy");
    }
    QString file = Big5ToUnicode(name) + QStringLiteral(".txt");
    file.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QChar(0), QLatin1Char('_'));
    if (file.startsWith(QLatin1Char('.'))) file.prepend(QLatin1Char('_'));
    return file.toStdString();
}

int GetWindowsVersion() { return 255; }

}  // namespace norva
