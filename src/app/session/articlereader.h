// Terminal application session: the article reader as a tab's capture sees it — the
// article being built, the reader shown for the tab, filing and listing what arrived,
// and the indicator. The reader window implements it; the tab reaches it only here.
#pragma once

#include <string>
#include <string_view>

#include "platform/codepage.h"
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

    // Every capture builds its article in a store of its own; the reader shows it and
    // files it, and nothing the reader is asked to show changes it.
    // Shows the reader with the tab's article, in the terminal's font, text and background
    // colours and the tab's code page.
    virtual void ShowCapture(TTnEmulVTPanel* tab, const TColorStringList& article, const QFont& font, TColor text,
                             TColor back, CodePage page) = 0;
    // The tab's article grew (or the list came back): shown when the view shows it.
    virtual void CaptureGrew(TTnEmulVTPanel* tab, const TColorStringList& article) = 0;
    // Files the tab's article in archive/ as a batch entry titled from the article; false
    // when it could not be (reported to the user), true also when there was nothing to file.
    virtual bool FileArticle(TTnEmulVTPanel* tab, const TColorStringList& article) = 0;
    // Shows a file received for the tab (path) and lists it in the batch (its name in
    // archive/), titled from the text.
    virtual void ShowReceived(TTnEmulVTPanel* tab, const std::string& path, const std::string& name) = 0;
    virtual void SetIndicator(TColor c) = 0;
};

}  // namespace norva
