// Terminal application: the main window's own pictures — tab images, window icons and
// the screen cursors of board navigation — drawn for this program (res/icons).
#pragma once

#include <QCursor>
#include <QIcon>

#include "app/session/tabimage.h"

namespace norva {

// Makes the pictures reachable (the form's actions name them); safe to call often.
void InitFormResources();

// The tab pictures (24 x 17); a value with no picture gives a null icon.
QIcon TabImage(TTabImage image);
constexpr int kTabImageWidth = 24, kTabImageHeight = 17;

// AppIcons: 0 normal, 1 new message.
QIcon AppIcon(int index);

// Screen cursors 1 to 7: "CRBACK", "CRPGDN", "CRPGUP", "CRHOME", "CREND", "CRUP",
// "CRDOWN"; any other number gives the arrow.
void LoadScreenCursors();
QCursor ScreenCursor(int number);

}  // namespace norva
