// Terminal application UI: the mouse cursors of board navigation — 1 back, 2 page down,
// 3 page up, 4 home, 5 end, 6 up, 7 down — and the platform's hand and I-beam.
#pragma once

#include <QCursor>

namespace norva {

// The cursor for a navigation cursor value (app/model/mousenav.h navcursor); 0 and
// unknown values give the arrow.
QCursor NavCursor(int kind);
// Replaces the image of cursor 1..7 (the main window registers its own).
void RegisterNavCursor(int kind, const QCursor& cursor);

}  // namespace norva
