// Terminal application: choosing the file a button names.
#include "app/ui/dialogs/filebutton.h"

#include <QFileInfo>
#include <QPushButton>

#include "app/ui/desktop.h"

namespace norva {

bool ChooseFileForButton(QWidget* parent, QPushButton* button, const QString& filter,
                         Desktop& desktop) {
    // Without an open dialog on the desktop this returns false at once. A caption naming a missing
    // file or a directory is not used as the start path. The chosen path is stored absolute.
    if (!desktop.OpenFileName) return false;
    const QString current = button->text();
    const QString start = (!current.isEmpty() && QFileInfo(current).isFile()) ? current : QString();
    const QString chosen = desktop.OpenFileName(parent, QString(), start, filter);
    if (chosen.isEmpty()) return false;
    button->setText(QFileInfo(chosen).absoluteFilePath());
    return true;
}

}  // namespace norva
