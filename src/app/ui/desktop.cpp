// Terminal application: the real desktop behind the seam.
#include "app/ui/desktop.h"

#include <thread>

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>
#include <QProcess>

namespace norva {

Desktop RealDesktop() {
    Desktop d;
    d.MessageBox = [](QWidget* parent, const QString& title, const QString& text, int buttons,
                      int defaultButton, int icon) {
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
        if (dialog.exec() != QDialog::Accepted) return QString();
        return dialog.selectedFiles().value(0);
    };
    d.ChooseFont = [](QWidget* parent, QFont& font) {
        bool ok = false;
        QFont f = QFontDialog::getFont(&ok, font, parent);
        if (ok) font = f;
        return ok;
    };
    d.ChooseFixedFont = [](QWidget* parent, QFont& font) {
        bool ok = false;
        QFont f = QFontDialog::getFont(&ok, font, parent, QString(),
                                       QFontDialog::MonospacedFonts);
        if (ok) font = f;
        return ok;
    };
    d.ChooseColor = [](QWidget* parent, QColor& color) {
        QColor c = QColorDialog::getColor(color, parent);
        if (!c.isValid()) return false;
        color = c;
        return true;
    };
    d.OpenUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    d.StartProgram = [](const QString& program, const QStringList& args) {
        return QProcess::startDetached(program, args);
    };
    d.Beep = [] { QApplication::beep(); };
    d.Sleep = [](int ms) {
        if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    };
    d.MonotonicMs = [] {
        return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
    };
    d.Now = [] { return QDateTime::currentDateTime(); };
    d.ExecDialog = [](QDialog* dialog) { return dialog->exec(); };
    return d;
}

namespace {

void SayNothingOpened(const Desktop& d, QWidget* parent, const QString& text) {
    if (d.MessageBox)
        d.MessageBox(parent, QStringLiteral("NORVA"), text, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Warning);
}

}  // namespace

bool OpenUrlOrSay(const Desktop& d, QWidget* parent, const QUrl& url) {
    if (d.OpenUrl && d.OpenUrl(url)) return true;
    const QString what = url.isLocalFile() ? url.toLocalFile() : url.toDisplayString();
    SayNothingOpened(d, parent, QStringLiteral("無法開啟 %1：沒有能開啟它的程式。").arg(what));
    return false;
}

bool StartProgramOrSay(const Desktop& d, QWidget* parent, const QString& program, const QStringList& args) {
    if (d.StartProgram && d.StartProgram(program, args)) return true;
    SayNothingOpened(d, parent, QStringLiteral("無法啟動程式 %1。").arg(program));
    return false;
}

Desktop& TheDesktop() {
    static Desktop desktop = RealDesktop();
    return desktop;
}

}  // namespace norva
