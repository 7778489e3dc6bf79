// Terminal application model: site record application.
#include "app/model/siteapply.h"

namespace norva {

// At other than normal dpi, size 12 gives 15 and size 13 gives 16.25, truncated to 16.
int LineHeightFor(int fontSize, bool normalDpi) {
    if (normalDpi) return fontSize;
    return static_cast<int>(static_cast<double>(fontSize) * 1.25);
}

// Any key mode outside 0..3, negative ones included, gets files[1], "ansibbs.kbd".
const char* KeyFileFor(int keyMode) {
    static const char* const files[] = {"vt100.kbd", "ansibbs.kbd", "xterm.kbd", "vt220.kbd"};
    return keyMode >= 0 && keyMode <= 3 ? files[keyMode] : files[1];
}

// An out-of-range value resets to the default, not to the nearest bound: 9 gives 80, 132 stays
// 132, 200 gives 80.
int ClampCols(int cols) { return cols < 10 || cols > 132 ? 80 : cols; }
// ClampRows(8, 10) gives 24, and ClampRows(51, 10) also gives 24.
int ClampRows(int rows, int minRows) { return rows < minRows || rows > 50 ? 24 : rows; }

void ApplyFontRules(TSiteRecord& rec, const TSiteApplyEnv& env, bool clamp, TSiteSettings& out) {
    bool found = true;
    std::string requested = rec.FontName.str();
    // Without PickFont the requested face is used as it is; found is filled in but not read
    // afterward.
    out.FontFace = env.PickFont ? env.PickFont(requested, rec.Charset, found) : requested;
    // A missing face does not change the charset: the fallback face follows it.
    if (clamp) {
        if (rec.FontSize < 5 || rec.FontSize > 30) rec.FontSize = 12;
        if (rec.Charset == 0) rec.Charset = 1;
    }
    out.FontSize = rec.FontSize;
    out.Charset = rec.Charset;
    // Clears the top five bits, both in the record and in the settings.
    rec.BackColor &= 0x07FFFFFF;
    out.BackColor = rec.BackColor;
    out.LineHeight = LineHeightFor(rec.FontSize, env.NormalDpi);
}

TSiteSettings ApplySiteRules(TSiteRecord& rec, const TSiteApplyEnv& env) {
    TSiteSettings s;
    // A stored version other than SSH-1 (0) or SSH-2 (1) is SSH-2, as the dialog shows it.
    if (rec.SSHVersion != 0) rec.SSHVersion = 1;
    // Target, proxy and SSH choice are filled only with the socket closed; otherwise those fields
    // keep their false defaults.
    if (env.SocketClosed) {
        s.Target = true;
        if (rec.Name.empty()) rec.Name.assign(env.DefaultName);
        s.Port = rec.Port.empty() ? std::string("23") : rec.Port.str();
        s.HostName = rec.Host.empty() ? env.DefaultHost : rec.Host.str();
        // The unsigned cast turns a negative slot into a huge value, so a single compare rejects
        // both negative slots and slots past kProxySlots; -1 becomes 4294967295.
        auto slot = static_cast<uint32_t>(rec.ProxySlot);
        if (rec.UseProxy && slot < static_cast<uint32_t>(kProxySlots) && env.Slots) {
            TSocksSetting& g = (*env.Slots)[slot];
            // A level outside 3..5 is forced to 4 and written back into the shared slot, not just
            // into these settings.
            if (g.Level < 3 || g.Level > 5) g.Level = 4;
            s.Proxy = true;
            s.SocksServer = g.Host;
            s.SocksPort = g.Port;
            s.SocksLevel = std::to_string(g.Level);
            s.SocksAuth = g.HasAuth;
            // User and password are copied only when the slot has HasAuth set.
            if (g.HasAuth) {
                s.SocksUser = g.User;
                s.SocksPassword = g.Password;
            }
        }
        s.SSHSetup = true;
        s.UseSSH = rec.UseSSH != 0;
        s.VersionPreference = rec.SSHVersion == 0 ? TSSHProtocol::SSH1 : TSSHProtocol::SSH2;
    }
    // SSH always clears AutoLogin, even with the socket open, but the SSH account is passed on
    // only when SSHSetup was set, that is, with the socket closed.
    if (rec.UseSSH) {
        rec.AutoLogin = 0;
        if (s.SSHSetup) {
            s.Credentials = true;
            s.SSHUser = rec.SSHUser.str();
            s.SSHPassword = rec.SSHPassword.str();
        }
    }
    s.DownloadPath = env.ProgramFolder + "zdownload/";
    if (rec.KeyMode < 0 || rec.KeyMode > 3) rec.KeyMode = 1;
    s.KeyMode = rec.KeyMode;
    s.KeyFile = KeyFileFor(rec.KeyMode);
    s.ParseURL = rec.ParseURL != 0;
    rec.Cols = ClampCols(rec.Cols);
    rec.Rows = ClampRows(rec.Rows, 10);
    s.Cols = rec.Cols;
    s.Rows = rec.Rows;
    s.ZModem = rec.ZModem != 0;
    bool bbs = rec.IsBBS != 0;
    // A board site gets no auto-wrap, no graphic drawing, Xlat on and a centred screen.
    s.AutoWrap = bbs ? false : rec.AutoWrap != 0;
    s.DoNaws = true;
    s.GraphicDraw = !bbs;
    s.Xlat = bbs;
    s.TermType = rec.TermType.str();
    ApplyFontRules(rec, env, true, s);
    s.NoScrollBar = rec.NoScrollBar != 0;
    // With the scroll bar off, no scroll-back is kept, whatever BackRows the record holds.
    s.BackRows = s.NoScrollBar ? 0 : rec.BackRows;
    // A caret type outside 0..2 becomes -1, which leaves the caret unchanged.
    s.CaretType = rec.CaretType >= 0 && rec.CaretType <= 2 ? rec.CaretType : -1;
    s.BlockSelect = env.BlockSelect;
    s.Center = bbs;
    return s;
}

}  // namespace norva
