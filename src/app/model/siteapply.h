// Terminal application model: what a site record makes of a tab's terminal and link.
//
// ApplySiteRules takes the record (adjusted in place: every default and clamp is kept)
// and returns the settings in the order the tab applies them. The link's target, proxy
// and SSH setup are part of it only while its socket is closed.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "app/model/global.h"
#include "app/model/siterecord.h"
#include "net/sshsession/sshversion.h"

namespace norva {

struct TSiteApplyEnv {
    bool SocketClosed = true;          // the tab's socket is closed and no lookup runs
    std::array<TSocksSetting, kProxySlots>* Slots = nullptr;   // written: a level forced to 4
    std::string DefaultName, DefaultHost;
    std::string ProgramFolder;         // with a trailing '/'
    // The face for a requested one and the record's charset; found false for a fallback.
    std::function<std::string(const std::string& face, uint8_t charset, bool& found)> PickFont;
    bool NormalDpi = true;
    bool BlockSelect = true;           // the SelectMode option
};

struct TSiteSettings {
    // Where to connect and through which proxy (only with the socket closed).
    bool Target = false;
    std::string HostName, Port;
    bool Proxy = false;                // false: direct (server and port emptied)
    std::string SocksServer, SocksPort, SocksLevel;
    bool SocksAuth = false;
    std::string SocksUser, SocksPassword;
    // Telnet or SSH and the SSH account (only with the socket closed).
    bool SSHSetup = false;
    bool UseSSH = false;
    TSSHProtocol VersionPreference = TSSHProtocol::SSH1;
    bool Credentials = false;
    std::string SSHUser, SSHPassword;
    // The terminal: downloads, keys, links, size, options, font, scroll-back, caret.
    std::string DownloadPath;
    int KeyMode = 1;
    std::string KeyFile;               // file name only
    bool ParseURL = false;
    int Cols = 80, Rows = 24;
    bool ZModem = false;
    bool AutoWrap = false, DoNaws = true, GraphicDraw = false, Xlat = true;
    std::string TermType;
    std::string FontFace;
    int FontSize = 12;
    uint8_t Charset = 1;
    int32_t BackColor = 0;
    int LineHeight = 12;
    bool NoScrollBar = false;
    int BackRows = 0;
    int CaretType = -1;                // 0 line, 1 block, 2 beam; -1 unchanged
    bool BlockSelect = true;
    bool Center = false;               // board sites
};

TSiteSettings ApplySiteRules(TSiteRecord& rec, const TSiteApplyEnv& env);

// The font part alone (face, size, charset, colour, line height). clamp: the record's
// size 5..30 (else 12) and charset 0 -> 1, as a site is applied; without it as it stands.
void ApplyFontRules(TSiteRecord& rec, const TSiteApplyEnv& env, bool clamp, TSiteSettings& out);

// Line height for a font size: the size at 96 dpi, else size * 1.25 truncated.
int LineHeightFor(int fontSize, bool normalDpi);

// The function-key file of a key mode (0..3).
const char* KeyFileFor(int keyMode);

// Screen-size clamps: columns 10..132 (else 80), rows minRows..50 (else 24).
int ClampCols(int cols);
int ClampRows(int rows, int minRows);

}  // namespace norva
