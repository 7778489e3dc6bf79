// Terminal application session: the panel's copy and paste.
#include "app/session/tnemulvtpanel.h"

#include "app/model/cliptext.h"
#include "platform/clipboard.h"
#include "term/tnemulvt.h"

namespace norva {

std::string TTnEmulVTPanel::LineToAnsi(int row, int startCol, int endCol) const {
    return norva::LineToAnsi(TScreenText(Emulator->Screen, Emulator->TopLine()), row, startCol, endCol,
                             Emulator->SelectMode());
}

void TTnEmulVTPanel::CopySelection(bool ansi) {
    if (!Emulator->IsConnected()) return;
    TRect r = Emulator->Selection().Top > 0 ? Emulator->Selection() : Emulator->LinkRect();
    if (r.Top <= 0) return;  // neither a selection nor a link: the clipboard keeps what it has
    const TSelectMode mode = Emulator->SelectionMode();
    const TCopyRange range = CopyRangeOf(r, Emulator->Geo(), mode);
    const std::string text =
        CopyText(TScreenText(Emulator->Screen, Emulator->TopLine()), range, mode, Emulator->Cols(), ansi);
    PutClipboardBytes(text, CodePageForCharset(Site.Charset), ClipboardTarget::ClipboardAndPrimary);
}

std::optional<std::string> TTnEmulVTPanel::ClipboardText() {
    QString why;
    std::optional<std::string> text = ClipboardBytes(CodePageForCharset(Site.Charset), &why);
    if (!text) SayNotSent(why);
    return text;
}

// The text is built whole before anything is sent: no events are served on the way, so
// nothing can close the tab or start another paste meanwhile. Text the tab's code page
// cannot hold whole is not sent at all: a box names what it lacks.
void TTnEmulVTPanel::PasteClipboard(bool ansi) {
    if (!Emulator->IsConnected()) return;
    const std::optional<std::string> text = ClipboardText();
    if (!text) return;
    const std::string out = PasteText(*text, ansi, Site.EscKey);
    if (!out.empty()) Emulator->SendTyped(out);
}

void TTnEmulVTPanel::WrapPasteClipboard() {
    if (!Emulator->IsConnected()) return;
    const std::optional<std::string> text = ClipboardText();
    if (!text) return;
    const std::string out = WrapText(*text, WrapLen);
    if (!out.empty()) Emulator->SendTyped(out);
}

}  // namespace norva
