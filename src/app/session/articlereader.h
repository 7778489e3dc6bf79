// Terminal application session: the article reader as a tab's capture sees it — the
// article being built, the reader shown for the tab, filing and listing what arrived,
// and the indicator. The reader window implements it; the tab reaches it only here.
#pragma once

#include <string>
#include <string_view>

#include "shared/colortext.h"
#include "shared/tcolor.h"

class QFont;

namespace norva {

class TTnEmulVTPanel;

class TArticleReader {
public:
    // Indicator colours (TColor, 0x00BBGGRR).
    static constexpr TColor kTeal = 0x808000, kMaroon = 0x000080, kGreen = 0x008000, kNavy = 0x800000;

    virtual ~TArticleReader() = default;

    // The article being captured: emptied, lines added (colour text), shown as it grows.
    virtual void ClearArticle() = 0;
    virtual void AddArticleLine(std::string_view line) = 0;
    virtual void RefreshView() = 0;
    virtual const TColorStringList& CapturedArticle() const = 0;
    // Shows the reader for the tab, in the terminal's font, text and background colours.
    virtual void ShowCapture(TTnEmulVTPanel* tab, const QFont& font, TColor text, TColor back) = 0;
    // Files the shown text in archive/ as a batch entry titled from the text; false when
    // it could not be (reported to the user), true also when there was nothing to file.
    virtual bool FileArticle() = 0;
    // Shows a file received for the tab (path) and lists it in the batch (its name in
    // archive/), titled from the text.
    virtual void ShowReceived(TTnEmulVTPanel* tab, const std::string& path, const std::string& name) = 0;
    virtual void SetIndicator(TColor c) = 0;
};

}  // namespace norva
