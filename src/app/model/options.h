// Terminal application model: the options dialog's values and the order OK applies them in.
#pragma once

#include <functional>
#include <string>

namespace norva {

struct OptionValues {
    std::string AutoReplyText;  // Big5 bytes
    bool HookReply = true;
    int IdleMinutes = 3;        // 0..132
    std::string AntiIdleScript;
    int AntiIdleInterval = 3000;  // 10..3600 in the dialog
    bool DefaultHighlight = false, SingleCharPaint = true, DisconnectClear = false,
         MiniToTray = false;
    int WrapLen = 72;           // 10..132
    char HotKeyChar = 'F';      // 0: the field was left empty
    bool SingleInstance = true, PrivateProfile = false, FullReadAutoSave = false;
};

// The option globals as they stand.
OptionValues CurrentOptions();

// What applying the options does beyond the globals, in the order it happens.
struct OptionHooks {
    std::function<void(bool on)> SetAutoAwayTimer;     // enabled := HookReply
    std::function<void()> StartIdleWatch, StopIdleWatch;
    std::function<void()> RegisterActivateHotKey;
    std::function<void(bool on)> SetTray;              // follows MiniToTray
    std::function<void()> ApplyToCurrentTab;           // painting, reply text, default bold
    std::function<bool()> SaveSettings;                // false: the save failed
};

// Sets the globals in the dialog's order, running the hooks where they belong. An empty
// hot-key letter keeps the previous one. Returns what SaveSettings returned (true without
// one).
bool ApplyOptions(const OptionValues& v, const OptionHooks& hooks);

}  // namespace norva
