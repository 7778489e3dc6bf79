// Terminal application model: the process-wide state.
#include "app/model/global.h"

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
std::string AutoReplyText;
std::vector<THotkeyEntry> HotkeyList;

void ResetPalettesToStandard() {
    for (auto& pal : Palettes) {
        for (int i = 0; i < 16; ++i) pal[i] = kStandardColors[i];
        pal[16] = 0;
    }
}

void ClearHotkeyList() { HotkeyList.clear(); }

}  // namespace norva
