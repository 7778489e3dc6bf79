// Terminal application model: applying the options.
#include "app/model/options.h"

#include "app/model/global.h"

namespace norva {

OptionValues CurrentOptions() {
    OptionValues v;
    v.AutoReplyText = AutoReplyText;
    v.HookReply = HookReply;
    v.IdleMinutes = IdleMinutes;
    v.AntiIdleScript = AntiIdleScript;
    v.AntiIdleInterval = AntiIdleInterval;
    v.DefaultHighlight = DefaultHighlight;
    v.SingleCharPaint = SingleCharPaint;
    v.DisconnectClear = DisconnectClear;
    v.MiniToTray = MiniToTray;
    v.WrapLen = WrapLen;
    v.HotKeyChar = HotKeyChar;
    v.SingleInstance = SingleInstance;
    v.PrivateProfile = PrivateProfile;
    v.FullReadAutoSave = FullReadAutoSave;
    return v;
}

bool ApplyOptions(const OptionValues& v, const OptionHooks& h) {
    AutoReplyText = v.AutoReplyText;
    HookReply = v.HookReply;
    // The auto-away timer and the idle watch follow HookReply as just stored. A hook left empty is
    // skipped, here and below.
    if (h.SetAutoAwayTimer) h.SetAutoAwayTimer(HookReply);
    if (HookReply) {
        if (h.StartIdleWatch) h.StartIdleWatch();
    } else if (h.StopIdleWatch) {
        h.StopIdleWatch();
    }
    AntiIdleScript = v.AntiIdleScript;
    AntiIdleInterval = v.AntiIdleInterval;
    DefaultHighlight = v.DefaultHighlight;
    SingleCharPaint = v.SingleCharPaint;
    DisconnectClear = v.DisconnectClear;
    WrapLen = v.WrapLen;
    SingleInstance = v.SingleInstance;
    PrivateProfile = v.PrivateProfile;
    IdleMinutes = v.IdleMinutes;
    if (v.HotKeyChar) HotKeyChar = v.HotKeyChar;  // an empty field keeps the letter
    // The hot key is registered after the letter is kept or replaced, so it takes the current
    // letter.
    if (h.RegisterActivateHotKey) h.RegisterActivateHotKey();
    MiniToTray = v.MiniToTray;
    if (h.SetTray) h.SetTray(MiniToTray);
    // The current tab is refreshed after the painting, highlight and wrap globals are set, but
    // before FullReadAutoSave is.
    if (h.ApplyToCurrentTab) h.ApplyToCurrentTab();
    FullReadAutoSave = v.FullReadAutoSave;
    // Saving comes last, once every global holds its new value.
    return h.SaveSettings ? h.SaveSettings() : true;
}

}  // namespace norva
