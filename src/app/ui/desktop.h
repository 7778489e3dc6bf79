// Terminal application: the real desktop behind the seam (app/session/desktopseam.h), and
// the program's own, which its start hands to the main window.
#pragma once

#include "app/session/desktopseam.h"

class QFont;
class QWidget;

namespace norva {

// The real desktop: Qt's boxes and dialogs, QDesktopServices, QProcess::startDetached,
// QApplication::beep, the steady clock.
Desktop RealDesktop();

// The real desktop's font dialog: face and size, the font's other attributes kept.
bool ChooseFaceAndSize(QWidget* parent, QFont& font);

// The program's desktop (RealDesktop() at start; tests replace it with recording
// stand-ins).
Desktop& TheDesktop();

}  // namespace norva
