// Terminal application: the main window's own pictures — tab images, window icons and
// the screen cursors of board navigation — drawn for this program (res/icons).
#pragma once

#include <QCursor>
#include <QIcon>

namespace norva {

// Makes the pictures reachable (the form's actions name them); safe to call often.
void InitFormResources();

// ImagePages: 0 connected board site, 1 connected other site, 3 new tab or opening or
// connecting, 4 closed, 5 message waiting, 6 board over SSH, 7 other over SSH (24 x 17);
// any other index gives a null icon.
QIcon TabImage(int index);
constexpr int kTabImageWidth = 24, kTabImageHeight = 17;

// AppIcons: 0 normal, 1 new message.
QIcon AppIcon(int index);

// Screen cursors 1 to 7: "CRBACK", "CRPGDN", "CRPGUP", "CRHOME", "CREND", "CRUP",
// "CRDOWN"; any other number gives the arrow.
void LoadScreenCursors();
QCursor ScreenCursor(int number);

}  // namespace norva
