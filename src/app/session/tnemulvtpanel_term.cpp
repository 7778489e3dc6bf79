// Terminal application session: the verbs the main window drives the tab's terminal with
// (colours, paint mode, selection, clearing, focus, the fit's measures, the send clock).
#include "app/model/global.h"
#include "app/session/tnemulvtpanel.h"
#include "shared/qtbinding.h"
#include "term/tnemulvt.h"

namespace norva {

bool TTnEmulVTPanel::IsConnected() const { return Emulator->IsConnected(); }

CodePage TTnEmulVTPanel::TextCodePage() const { return Emulator->TextCodePage(); }

void TTnEmulVTPanel::SendTyped(std::string_view bytes) {
    // Typed bytes are dropped while there is no connection.
    if (Emulator->IsConnected()) Emulator->SendTyped(bytes);
}

void TTnEmulVTPanel::ShowColorScheme(int scheme) {
    // A scheme outside 0..kPaletteCount-1 falls back to 0. All 16 palette entries are replaced,
    // then the terminal repaints.
    if (scheme < 0 || scheme >= kPaletteCount) scheme = 0;
    for (int i = 0; i < 16; ++i) Emulator->SetPaletteColor(i, ToQColor(Palettes[scheme][i]));
    Emulator->update();
}

void TTnEmulVTPanel::SetSingleCharPaint(bool on) { Emulator->SetSingleCharPaint(on); }

void TTnEmulVTPanel::SetDefaultBold(bool on) { Emulator->SetDefaultBold(on); }

void TTnEmulVTPanel::SetSelectMode(bool block) { Emulator->SetSelectMode(block ? smBlock : smLine); }

void TTnEmulVTPanel::ClearSelection() { Emulator->ClearSelection(); }

void TTnEmulVTPanel::ClearScreen() { Emulator->ClearScreen(); }

void TTnEmulVTPanel::ShowScreen() {
    // The screen model is updated first; update() then queues the repaint that shows it.
    Emulator->UpdateScreen();
    Emulator->update();
}

void TTnEmulVTPanel::Repaint() { Emulator->update(); }

void TTnEmulVTPanel::BlinkStep() {
    // Blinking is toggled only while connected, so a closed tab's text stops changing.
    if (Emulator->IsConnected()) Emulator->Blink(TCustomEmulVT::TBlink::Toggle);
}

bool TTnEmulVTPanel::FocusTerminal(const QWidget* shownIn) {
    // With shownIn, visibility is judged relative to that widget, so a terminal on a tab not yet
    // shown can still count. The call returns false without focusing when the terminal is disabled
    // or hidden.
    if (!Emulator->isEnabled() || !(shownIn ? Emulator->isVisibleTo(shownIn) : Emulator->isVisible())) return false;
    Emulator->setFocus();
    return true;
}

void TTnEmulVTPanel::TakeKeyFocus() {
    // A terminal set to NoFocus never takes focus here.
    if (Emulator->focusPolicy() != Qt::NoFocus) Emulator->setFocus();
}

void TTnEmulVTPanel::RecreateCaret() { Emulator->RecreateCaret(); }

TTnEmulVTPanel::TTermMeasures TTnEmulVTPanel::Measures() const {
    const TTnEmulVT& t = *Emulator;
    TTermMeasures m;
    m.Width = t.width();
    m.Height = t.height();
    m.CharWidth = t.CharWidth();
    m.LineHeight = t.LineHeight();
    m.RowPitch = t.Geo().RowPitch();
    m.MarginTop = t.Geo().MarginTop;
    m.CharZoom = t.Geo().CharZoom();
    m.LineZoom = t.Geo().LineZoom();
    m.Rows = t.Rows();
    // FitCols and FitRows are the column and row under the pixel two in from the right and bottom
    // edges.
    m.FitCols = t.PixelToCol(t.width() - 2);
    m.FitRows = t.PixelToRow(t.height() - 2);
    m.NoScrollBar = t.NoScrollBar();
    return m;
}

double TTnEmulVTPanel::LastSendTime() const { return Emulator->LastSendTime(); }

double TTnEmulVTPanel::MarkSent() {
    // The send is stamped first, so the returned time is this stamp.
    Emulator->StampSend();
    return Emulator->LastSendTime();
}

}  // namespace norva
