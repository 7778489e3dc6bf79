// Terminal application model: the user key bar built from the hotkey list, and what a
// click on one of its items does.
#pragma once

#include <string>
#include <vector>

#include <QString>
#include <QStringList>
#include <QUrl>

#include "app/model/global.h"

namespace norva {

// An item of the key bar: a submenu (Entry -1, with Children) or a hotkey bound to its
// entry of the list (so two captions differing only in case run their own commands).
struct TKeyBarItem {
    std::string Caption;  // Big5: the hotkey's caption or the category
    std::string Hint;     // Big5: the hotkey's command
    int Entry = -1;
    std::vector<TKeyBarItem> Children;
    bool IsSubmenu() const { return Entry < 0; }
};

// The items after the bar's first (the hotkey-editor button), in order: a hotkey with a
// category goes into the first submenu of exactly that caption (made at its first use),
// one without goes onto the bar itself.
std::vector<TKeyBarItem> BuildUserKeyBarItems(const std::vector<THotkeyEntry>& list);

// What a click on a hotkey does.
struct TUserKeyStep {
    enum Kind { Nothing, SendMacro, RunProgram, OpenDocument } K = Nothing;
    std::string Macro;    // SendMacro: the command's Big5 bytes
    QString Program;      // RunProgram: the program and its arguments (no shell between)
    QStringList Args;
    QString Document;     // OpenDocument: the text to open, as the user wrote it
};

// The step for entry `entry` of the list: kind 0 sends while connected, 1 starts the
// command's program, 2 opens the command; anything else, an empty caption, an entry
// outside the list or one without its object does nothing.
TUserKeyStep UserKeyStep(const std::vector<THotkeyEntry>& list, int entry, bool connected);

// The program and arguments of a run-kind command: a file path (holding a slash) made
// of the text up to a blank, or of the whole text, is the program, the longest such
// first (a path chosen with the file button keeps its blanks); else the first word of the
// command line, quotes honoured. False for a blank command.
bool ProgramLine(const QString& command, QString& program, QStringList& args);

// What an open-kind command opens: a path to an existing file or folder (absolute, or
// relative to workingDir) as that file; anything else as an address ("example.org"
// becomes http://example.org). Empty for a blank command.
QUrl DocumentUrl(const QString& command, const QString& workingDir);

}  // namespace norva
