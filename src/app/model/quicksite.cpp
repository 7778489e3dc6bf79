// Terminal application model: quick connect's record.
#include "app/model/quicksite.h"

#include "app/model/global.h"
#include "platform/codepage.h"

namespace norva {

namespace {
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
    const bool unix = hostType == qhUnix;
    site.IsBBS = unix ? 0 : 1;
    site.NoScrollBar = unix ? 0 : 1;
    site.BackRows = unix ? 512 : 0;
    site.KeyMode = unix ? 0 : 1;
    site.ColorScheme = unix ? 1 : 0;
    site.Cols = 80;
    site.Rows = unix ? 25 : 24;
    site.AutoWrap = unix ? 1 : 0;
    site.ParseURL = 1;
    site.TermType = "vt100";
    if (hostType == qhMaple || hostType == qhFirebird) {
        const int k = hostType == qhMaple ? 0 : 1;
        site.BBSType = static_cast<uint8_t>(k);
        site.EscKey = k;
        site.ReplyKey = k;
    }
    if (unix) site.RingType = 0;
    return unix ? 1 : 0;
}

void BuildQuickSite(TSiteRecord& site, const QuickFields& f) {
    ApplyQuickPresets(site, f.hostType);
    site.NodeKind = 2;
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
