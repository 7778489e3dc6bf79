// Terminal application session: the one seam through which the program reaches the
// desktop (message boxes, file, font and colour dialogs, the launcher and the clocks), so
// the sessions, models and forms run under tests with recording stand-ins.
// The main window hands its seam to each tab's panel; the real one and the program's
// default are in app/ui/desktop.h.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QUrl>

class QCursor;
class QDialog;
class QWidget;

namespace norva {

struct Desktop {
    // Buttons of a question box, as QMessageBox::StandardButton values.
    // Returns the button pressed.
    std::function<int(QWidget* parent, const QString& title, const QString& text, int buttons,
                      int defaultButton, int icon)> MessageBox;
    std::function<void(QWidget* parent, const QString& title, const QString& text)> ShowError;
    std::function<QString(QWidget* parent, const QString& caption, const QString& dir,
                          const QString& filter)> OpenFileName;   // empty: cancelled
    // The dialog adds defaultSuffix (no dot) to a name typed without one before it asks
    // about replacing a file, so the question names the file that will be written.
    std::function<QString(QWidget* parent, const QString& caption, const QString& dir,
                          const QString& filter, const QString& defaultSuffix)> SaveFileName;  // empty: cancelled
    // The font dialog offering a face and a size (what a site stores; no styles).
    std::function<bool(QWidget* parent, QFont& font)> ChooseFont;
    // The font dialog offering fixed-pitch faces only.
    std::function<bool(QWidget* parent, QFont& font)> ChooseFixedFont;
    std::function<bool(QWidget* parent, QColor& color)> ChooseColor;
    // Opens an address with the desktop's handler; false when it could not.
    std::function<bool(const QUrl& url)> OpenUrl;
    // Starts a program with an argument list, no shell between; false when it failed.
    std::function<bool(const QString& program, const QStringList& args)> StartProgram;
    std::function<void()> Beep;
    // Monotonic milliseconds, for the program's time limits.
    std::function<int64_t()> MonotonicMs;
    // Wall-clock time, for logs and names.
    std::function<QDateTime()> Now;
    // Runs a modal dialog and returns its result code (QDialog::exec).
    std::function<int(QDialog* dialog)> ExecDialog;
    // The mouse cursor of a board navigation kind (app/model/mousenav.h navcursor): the
    // program's pictures; none: the terminal keeps the arrow.
    std::function<QCursor(int kind)> NavCursor;
};

// OpenUrl and StartProgram for the user's commands: when nothing opens (no handler, no
// program), a box under parent says so. The result of the call.
bool OpenUrlOrSay(const Desktop& d, QWidget* parent, const QUrl& url);
bool StartProgramOrSay(const Desktop& d, QWidget* parent, const QString& program, const QStringList& args);

// Runs dialog modally through desktop's ExecDialog (its own exec() when the seam has none),
// so tests can answer it; returns the result code.
int RunDialog(Desktop& desktop, QDialog& dialog);

}  // namespace norva
