// Terminal application model: the record quick connect builds from its few fields.
#pragma once

#include <string>

#include "app/model/siterecord.h"
#include "platform/codepage.h"
#include "shared/tcolor.h"

namespace norva {

// The dialog's host choices, in their order: two board kinds and a Unix host.
enum QuickHostType { qhMaple = 0, qhFirebird = 1, qhUnix = 2 };

// The record as the dialog starts: "Fixedsys" 12, scheme 1, Big5, black background,
// port "23"; then the presets of hostType.
void InitQuickSite(TSiteRecord& site, int hostType);

// The host-type presets; fields a type leaves alone keep what the record holds. Returns the
// scheme whose normal foreground the sample shows (0 for boards, 1 for Unix hosts).
int ApplyQuickPresets(TSiteRecord& site, int hostType);

struct QuickFields {
    int hostType = qhMaple;
    std::string host, port;  // Big5 bytes as typed
    bool useProxy = false;
    int proxySlot = -1;      // -1: none chosen (connects directly)
    std::string fontName;    // the sample's face
    int fontSize = 12;
    int charset = kCharsetBig5;  // or kCharsetGB2312; other stored values kept
    TColor backColor = 0;
    TColor foreColor = 0;    // the sample's text colour
};

// Presets, then the fields: host cut to 40 bytes, port to 5, name host ":" port cut to 30,
// font name to 20 (all at whole characters), NodeKind 2. Entry 7 of the site's scheme in
// Palettes becomes the sample's text colour.
void BuildQuickSite(TSiteRecord& site, const QuickFields& f);

}  // namespace norva
