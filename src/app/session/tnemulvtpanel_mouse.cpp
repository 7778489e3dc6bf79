// Terminal application session: the panel's mouse navigation of board screens.
#include "app/session/tnemulvtpanel.h"

namespace norva {

void TTnEmulVTPanel::EmuMouseDown(TTnEmulVT*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {}
void TTnEmulVTPanel::EmuMouseUp(TTnEmulVT*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {}
void TTnEmulVTPanel::EmuMouseMove(TTnEmulVT*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {}

}  // namespace norva
