// Terminal application: the main window fitted to the terminal, and the terminal's font
// or screen size fitted to the window.
#include <QApplication>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>

#include "app/model/fit.h"
#include "app/session/tnemulvtpanel.h"
#include "app/ui/tnform.h"
#include "platform/qcodepage.h"
#include "platform/fonts/fontalias.h"
#include "shared/screenarea.h"
#include "ui_tnform.h"

namespace norva {

namespace {
// Pending layout requests run now, so widget sizes are the ones about to be shown. A
// layout that runs asks its parent's and children's layouts to run again: a few rounds.
void SettleLayouts() {
    for (int i = 0; i < 4; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}
}  // namespace

void TTelnetForm::FitWindowToTerminal(bool growOnly, bool keepOnScreen) {
    FitWindowOnce(growOnly, keepOnScreen);
    // Widgets not laid out yet (a tab just made, a window being shown) give the sizes of
    // their last layout: once the pending layouts ran, the fit is made again from fresh
    // measurements (it changes nothing when the first one was right).
    QTimer::singleShot(0, this, [this, growOnly, keepOnScreen] { FitWindowOnce(growOnly, keepOnScreen); });
}

void TTelnetForm::FitWindowOnce(bool growOnly, bool keepOnScreen) {
    TTnEmulVTPanel* panel = GetCurrentPanel();
    if (!panel) return;
    CurrentSite = panel->GetSite();
    SettleLayouts();
    const TTnEmulVTPanel::TTermMeasures term = panel->Measures();
    TWindowFitInput in;
    in.CharWidth = term.CharWidth;
    in.CharZoom = term.CharZoom;
    in.LineHeight = term.LineHeight;
    in.LineZoom = term.LineZoom;
    in.Rows = CurrentSite.Rows;
    in.RowPitch = term.RowPitch;
    // The two pixels the screen-size fit keeps free, and the top margin of the text.
    in.PadWidth = 2;
    in.PadHeight = 2 + term.MarginTop;
    // Everything around the terminal as Qt lays it out now: menu bar, bars of the four
    // docks, tab strip, panel frame, status bar; the scroll bar as the site wants it.
    in.ChromeWidth = width() - term.Width;
    in.ChromeHeight = height() - term.Height;
    if (QScrollBar* bar = panel->GetScrollBar()) {
        const bool shown = bar->isVisibleTo(panel);
        const int barWidth = bar->width() > 0 ? bar->width() : bar->sizeHint().width();
        if (shown && term.NoScrollBar) in.ChromeWidth -= barWidth;
        if (!shown && !term.NoScrollBar) in.ChromeWidth += barWidth;
    }
    in.CurrentWidth = width();
    in.CurrentHeight = height();
    in.GrowOnly = growOnly;
    const TWindowFit fit = FitWindowToTerminalSize(in);
    const bool adjust = ui_->acAutoAdjust->isChecked();
    ui_->acAutoAdjust->setChecked(false);
    if (fit.SetWidth || fit.SetHeight) {
        resize(fit.SetWidth ? fit.Width : width(), fit.SetHeight ? fit.Height : height());
        if (keepOnScreen) PlaceWindow(this, {x(), y(), 0, 0}, false);
    }
    panel->ShowScreen();
    ui_->acAutoAdjust->setChecked(adjust);
}

void TTelnetForm::FitFontToWindow() {
    TTnEmulVTPanel* panel = GetCurrentPanel();
    if (!panel || !panel->GetSite().IsBBS) return;
    CurrentSite = panel->GetSite();
    const TTnEmulVTPanel::TTermMeasures term = panel->Measures();
    const int size = FitFontSize(term.Width, term.Height, baseWidth_, baseHeight_, baseFontSize_, term.Rows);
    if (size == CurrentSite.FontSize) return;
    CurrentSite.FontSize = size;
    CurrentSite.FontName = FitFontName(CurrentSite.FontName.view(), size, [](std::string_view gbName) {
        return IsFontAvailable(GB2312ToUnicode(gbName));
    });
    panel->SetSiteFont(CurrentSite.FontName.view(), CurrentSite.FontSize);
}

void TTelnetForm::TermPageResize() {
    if (creatingTab_ || !ui_->acAutoAdjust->isChecked()) return;
    TTnEmulVTPanel* panel = GetCurrentPanel();
    if (!panel) return;
    CurrentSite = panel->GetSite();
    if (CurrentSite.IsBBS && CurrentSite.Rows == 24) {
        FitFontToWindow();
        panel->ApplyFont();
    } else {
        const TTnEmulVTPanel::TTermMeasures term = panel->Measures();
        const int cols = std::min(term.FitCols, 132);
        const int rows = std::min(term.FitRows, 50);
        panel->SetScreenSize(CurrentSite.IsBBS ? CurrentSite.Cols : cols, rows);
    }
    CurrentSite = panel->GetSite();
}

}  // namespace norva
