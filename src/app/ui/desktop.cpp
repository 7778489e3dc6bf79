// Terminal application: the real desktop behind the seam.
#include "app/ui/desktop.h"

#include <algorithm>
#include <chrono>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QListView>
#include <QMessageBox>
#include <QProcess>

#include "app/ui/navcursors.h"
#include "shared/opentexts.h"
#include "shared/iniplus.h"

namespace norva {

namespace {

// Returns true only when the list is non-empty and every item parses as an integer. An empty list
// is false, so it is never taken for the size list.
bool AllNumbers(const QStringList& items) {
    for (const QString& s : items) {
        bool ok = false;
        s.toInt(&ok);
        if (!ok) return false;
    }
    return !items.isEmpty();
}

// Reads column 0 of each row; the result is empty when the view has no model.
QStringList Items(const QListView* list) {
    QStringList out;
    if (const QAbstractItemModel* m = list->model())
        for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, 0).data().toString();
    return out;
}

// Qt's font dialog offers styles and effects (bold, italic, underline...) that a site
// never stores: a site keeps its face and its size. The dialog shows its three lists in
// columns of its grid; the style list is the one holding neither faces nor sizes, and
// its whole column (caption, field, list) is hidden with the box of effects.
void HideStyleChoice(QFontDialog& dlg) {
    // When the dialog's layout is not a grid, nothing is hidden.
    auto* grid = qobject_cast<QGridLayout*>(dlg.layout());
    if (!grid) return;
    const QStringList families = QFontDatabase::families();
    for (QListView* list : dlg.findChildren<QListView*>(QString(), Qt::FindDirectChildrenOnly)) {
        const QStringList items = Items(list);
        const bool faces = !items.isEmpty() && std::all_of(items.begin(), items.end(),
                                                           [&](const QString& s) { return families.contains(s); });
        // A list that is neither faces nor sizes is taken for the style list, and so is an empty
        // list.
        if (faces || AllNumbers(items)) continue;
        const int at = grid->indexOf(list);
        int row = 0, column = -1, rows = 0, columns = 0;
        // column stays -1 when the list is not in the grid, which skips the hiding loop.
        if (at >= 0) grid->getItemPosition(at, &row, &column, &rows, &columns);
        for (int i = 0; column >= 0 && i < grid->count(); ++i) {
            int r = 0, c = 0, rs = 0, cs = 0;
            grid->getItemPosition(i, &r, &c, &rs, &cs);
            // Only widgets one column wide are hidden, so items spanning several columns stay
            // visible.
            if (QWidget* w = grid->itemAt(i)->widget(); w && c == column && cs == 1) w->hide();
        }
        if (column >= 0) grid->setColumnStretch(column, 0);  // the empty column takes no room
    }
    // Any direct group box holding a check box is taken for the effects box.
    for (QGroupBox* box : dlg.findChildren<QGroupBox*>(QString(), Qt::FindDirectChildrenOnly))
        if (!box->findChildren<QCheckBox*>().isEmpty()) box->hide();
}

}  // namespace

bool ChooseFaceAndSize(QWidget* parent, QFont& font) {
    QFontDialog dlg(font, parent);
    // The native dialog is ruled out because hiding its parts only works on Qt's own widgets.
    dlg.setOption(QFontDialog::DontUseNativeDialog);
    HideStyleChoice(dlg);
    if (dlg.exec() != QDialog::Accepted) return false;
    const QFont chosen = dlg.selectedFont();
    // Starting from the given font keeps its weight, style and other settings; only the family and
    // size change.
    QFont f = font;
    f.setFamily(chosen.family());
    // A size typed past the dialog's list is kept within it, as stored sizes are read.
    if (chosen.pointSize() > 0) f.setPointSize(ClampFontSize(chosen.pointSize()));
    font = f;
    return true;
}

Desktop RealDesktop() {
    Desktop d;
    d.MessageBox = [](QWidget* parent, const QString& title, const QString& text, int buttons,
                      int defaultButton, int icon) {
        // The integers are cast to Qt's enums, and exec returns the button pressed.
        QMessageBox box(static_cast<QMessageBox::Icon>(icon), title, text,
                        static_cast<QMessageBox::StandardButtons>(buttons), parent);
        box.setDefaultButton(static_cast<QMessageBox::StandardButton>(defaultButton));
        return box.exec();
    };
    d.ShowError = [](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox::warning(parent, title, text);
    };
    d.OpenFileName = [](QWidget* parent, const QString& caption, const QString& dir,
                        const QString& filter) {
        return QFileDialog::getOpenFileName(parent, caption, dir, filter);
    };
    d.SaveFileName = [](QWidget* parent, const QString& caption, const QString& dir,
                        const QString& filter, const QString& defaultSuffix) {
        QFileDialog dialog(parent, caption, dir, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(defaultSuffix);
        // Cancelling yields an empty string; value(0) does too when nothing was selected.
        if (dialog.exec() != QDialog::Accepted) return QString();
        return dialog.selectedFiles().value(0);
    };
    d.ChooseFont = ChooseFaceAndSize;
    // This chooser uses Qt's plain dialog filtered to monospaced faces, without hiding the style
    // choice.
    d.ChooseFixedFont = [](QWidget* parent, QFont& font) {
        bool ok = false;
        QFont f = QFontDialog::getFont(&ok, font, parent, QString(),
                                       QFontDialog::MonospacedFonts);
        if (ok) font = f;
        return ok;
    };
    d.ChooseColor = [](QWidget* parent, QColor& color) {
        QColor c = QColorDialog::getColor(color, parent);
        // An invalid colour means the dialog was cancelled; color is then left unchanged.
        if (!c.isValid()) return false;
        color = c;
        return true;
    };
    d.OpenUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    d.StartProgram = [](const QString& program, const QStringList& args) {
        return QProcess::startDetached(program, args);
    };
    d.Beep = [] { QApplication::beep(); };
    // The steady clock is not moved by wall-clock changes. Its epoch is arbitrary, so only
    // differences between two readings are meaningful.
    d.MonotonicMs = [] {
        return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
    };
    d.Now = [] { return QDateTime::currentDateTime(); };
    d.ExecDialog = [](QDialog* dialog) { return dialog->exec(); };
    d.NavCursor = NavCursor;
    return d;
}

namespace {

// Says nothing when no MessageBox is set.
void SayNothingOpened(const Desktop& d, QWidget* parent, const QString& text) {
    if (d.MessageBox)
        d.MessageBox(parent, QStringLiteral("NORVA"), text, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Warning);
}

}  // namespace

// A failed or missing opener leads to a warning. A local file is named by its path, and any other
// URL by its display form.
bool OpenUrlOrSay(const Desktop& d, QWidget* parent, const QUrl& url) {
    if (d.OpenUrl && d.OpenUrl(url)) return true;
    const QString what = url.isLocalFile() ? url.toLocalFile() : url.toDisplayString();
    SayNothingOpened(d, parent, NothingOpensText(what));
    return false;
}

bool StartProgramOrSay(const Desktop& d, QWidget* parent, const QString& program, const QStringList& args) {
    if (d.StartProgram && d.StartProgram(program, args)) return true;
    SayNothingOpened(d, parent, QStringLiteral("無法啟動程式 %1。").arg(program));
    return false;
}

// The ExecDialog hook is used when set; otherwise the dialog runs its own modal loop.
int RunDialog(Desktop& desktop, QDialog& dialog) {
    return desktop.ExecDialog ? desktop.ExecDialog(&dialog) : dialog.exec();
}

// Built on first call and shared afterwards. The non-const reference lets callers replace its
// members.
Desktop& TheDesktop() {
    static Desktop desktop = RealDesktop();
    return desktop;
}

}  // namespace norva
