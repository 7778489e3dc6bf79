// Terminal application: a button whose caption is a file path, chosen with the open dialog.
#pragma once

#include <QString>

class QPushButton;
class QWidget;

namespace norva {

struct Desktop;

// Opens the file dialog (at the caption's file only when that file exists); a chosen file
// becomes the caption. False when nothing was chosen.
bool ChooseFileForButton(QWidget* parent, QPushButton* button, const QString& filter,
                         Desktop& desktop);

}  // namespace norva
