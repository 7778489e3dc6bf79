// Terminal application model: quick connect's record.
#include "app/model/quicksite.h"

#include "app/model/global.h"
#include "app/model/sitepreset.h"
#include "platform/codepage.h"

namespace norva {

namespace {
// Quick connect opens a Unix host one row taller than the preset's screen.
constexpr int32_t kQuickUnixRows = 25;

std::string Cut(std::string_view s, std::size_t n) { return std::string(s.substr(0, PairSafeLength(s, n))); }
}  // namespace

void InitQuickSite(TSiteRecord& site, int hostType) {
    site.FontName = "Fixedsys";
    site.FontSize = 12;
    site.ColorScheme = 1;
    site.Charset = kCharsetBig5;  // Big5 boards; the writing-system choice may make it GB2312
    site.BackColor = 0;
    site.Port = "23";
    ApplyQuickPresets(site, hostType);
}

int ApplyQuickPresets(TSiteRecord& site, int hostType) {
    if (hostType == qhUnix) {
        ApplySitePreset(site, TSiteKind::Unix, pfAllPresetFields);
        site.Rows = kQuickUnixRows;
        return 1;
    }
    // A board keeps its ring.
    ApplySitePreset(site, TSiteKind::Board, pfAllPresetFields & ~pfRingType);
    if (hostType == qhMaple || hostType == qhFirebird) {
        ApplyBoardKind(site, hostType == qhMaple ? TBoardKind::Maple : TBoardKind::Firebird);
    }
    return 0;
}

void BuildQuickSite(TSiteRecord& site, const QuickFields& f) {
    ApplyQuickPresets(site, f.hostType);
    site.SetKind(TNodeKind::Site);
    site.Host = Cut(f.host, 40);
    site.Port = Cut(f.port, 5);
    site.Name = Cut(f.host + ":" + f.port, 30);
    site.UseProxy = f.useProxy ? 1 : 0;
    site.ProxySlot = f.proxySlot;
    site.FontName = Cut(f.fontName, 20);
    site.FontSize = f.fontSize;
    site.Charset = static_cast<uint8_t>(f.charset);
    site.BackColor = f.backColor;
    const int scheme = site.ColorScheme;
    if (scheme >= 0 && scheme < kPaletteCount) Palettes[scheme][7] = f.foreColor;
}

}  // namespace norva
