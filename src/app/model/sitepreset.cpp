// Terminal application model: the board and Unix presets.
#include "app/model/sitepreset.h"

namespace norva {

namespace {
// Boards start with no scroll bar or scroll-back, key mode 1, colour scheme 0, no auto-wrap and
// the system beep.
constexpr TSitePreset kBoardPreset{
    .IsBBS = true, .NoScrollBar = true, .BackRows = 0, .Cols = 80, .Rows = 24, .KeyMode = 1,
    .ColorScheme = 0, .AutoWrap = false, .ParseURL = true, .RingType = 1, .TermType = "vt100"};
// Unix hosts keep kScrollBackRows of scroll-back, use key mode 0 and colour scheme 1, auto-wrap,
// and ring nothing.
constexpr TSitePreset kUnixPreset{
    .IsBBS = false, .NoScrollBar = false, .BackRows = kScrollBackRows, .Cols = 80, .Rows = 24,
    .KeyMode = 0, .ColorScheme = 1, .AutoWrap = true, .ParseURL = true, .RingType = 0,
    .TermType = "vt100"};
}  // namespace

const TSitePreset& SitePreset(TSiteKind kind) {
    // Any kind other than Unix gets the board preset.
    return kind == TSiteKind::Unix ? kUnixPreset : kBoardPreset;
}

// Example: fields pfCols | pfRows writes only Cols and Rows (80 and 24) and leaves every other
// field of rec as it was.
void ApplySitePreset(TSiteRecord& rec, TSiteKind kind, unsigned fields) {
    const TSitePreset& p = SitePreset(kind);
    // Flags are stored in the record as 1 or 0.
    if (fields & pfIsBBS) rec.IsBBS = p.IsBBS ? 1 : 0;
    if (fields & pfNoScrollBar) rec.NoScrollBar = p.NoScrollBar ? 1 : 0;
    if (fields & pfBackRows) rec.BackRows = p.BackRows;
    if (fields & pfCols) rec.Cols = p.Cols;
    if (fields & pfRows) rec.Rows = p.Rows;
    if (fields & pfKeyMode) rec.KeyMode = p.KeyMode;
    if (fields & pfColorScheme) rec.ColorScheme = p.ColorScheme;
    if (fields & pfAutoWrap) rec.AutoWrap = p.AutoWrap ? 1 : 0;
    if (fields & pfParseURL) rec.ParseURL = p.ParseURL ? 1 : 0;
    if (fields & pfRingType) rec.RingType = p.RingType;
    if (fields & pfTermType) rec.TermType = p.TermType;
}

// The Esc key and the reply key both get the same preset value: 0 for Maple boards, 1 for every
// other kind.
void ApplyBoardKind(TSiteRecord& rec, TBoardKind kind) {
    SetBoardKind(rec, kind);
    rec.EscKey = BoardKeyPreset(kind);
    rec.ReplyKey = BoardKeyPreset(kind);
}

}  // namespace norva
