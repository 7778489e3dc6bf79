// Terminal application UI: the mouse cursors of board navigation — 1 back, 2 page down,
// 3 page up, 4 home, 5 end, 6 up, 7 down — and the platform's hand and I-beam.
#pragma once

#include <QCursor>

namespace norva {

// The cursor for a navigation cursor value (app/model/mousenav.h navcursor): 1..7 the
// program's screen cursors; 0 and unknown values give the arrow.
QCursor NavCursor(int kind);

}  // namespace norva
