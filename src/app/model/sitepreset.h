// Terminal application model: the presets a board or a Unix host starts from. The address
// book's side panel, quick connect and the site dialog all take their values from here;
// each writes the fields its own choice covers.
#pragma once

#include <cstdint>

#include "app/model/siterecord.h"

namespace norva {

// What a site's host is: one of the boards (their kind in TBoardKind) or a Unix host.
enum class TSiteKind { Board, Unix };

// The scroll-back a site keeps while its scroll bar is on.
constexpr int32_t kScrollBackRows = 512;

// The screen, keys and sounds a kind of host starts with.
struct TSitePreset {
    bool IsBBS;
    bool NoScrollBar;     // boards draw no scroll bar and keep no scroll-back
    int32_t BackRows;
    int32_t Cols;
    int32_t Rows;
    int32_t KeyMode;      // 1 "BBS TERM", 0 "VT100 "
    int32_t ColorScheme;
    bool AutoWrap;
    bool ParseURL;
    int32_t RingType;     // 1 the system beep, 0 none
    const char* TermType;
};

const TSitePreset& SitePreset(TSiteKind kind);

// The fields of a preset, to name which of them a place writes.
enum TPresetField : unsigned {
    pfIsBBS = 1u << 0,
    pfNoScrollBar = 1u << 1,
    pfBackRows = 1u << 2,
    pfCols = 1u << 3,
    pfRows = 1u << 4,
    pfKeyMode = 1u << 5,
    pfColorScheme = 1u << 6,
    pfAutoWrap = 1u << 7,
    pfParseURL = 1u << 8,
    pfRingType = 1u << 9,
    pfTermType = 1u << 10,
    pfAllPresetFields = (1u << 11) - 1,
};

// Writes the named fields of kind's preset into rec; the others keep what rec holds.
void ApplySitePreset(TSiteRecord& rec, TSiteKind kind, unsigned fields);

// The Esc and reply key a board kind starts with: 0 on Maple boards, 1 on all others.
constexpr int32_t BoardKeyPreset(TBoardKind kind) { return kind == TBoardKind::Maple ? 0 : 1; }
// The board kind chosen for rec, with the Esc and reply keys it starts with.
void ApplyBoardKind(TSiteRecord& rec, TBoardKind kind);

}  // namespace norva
