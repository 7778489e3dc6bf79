// Terminal application model: the user key bar.
#include "app/model/userkeys.h"

#include <QFileInfo>
#include <QProcess>

#include "platform/qcodepage.h"

namespace norva {

std::vector<TKeyBarItem> BuildUserKeyBarItems(const std::vector<THotkeyEntry>& list) {
    std::vector<TKeyBarItem> bar;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const THotkeyEntry& e = list[i];
        TKeyBarItem item;
        item.Caption = e.Caption;
        item.Entry = static_cast<int>(i);
        if (e.Object) item.Hint = e.Object->Command;
        const std::string category = e.Object ? e.Object->Category.str() : std::string();
        if (category.empty()) {
            bar.push_back(std::move(item));
            continue;
        }
        TKeyBarItem* sub = nullptr;
        for (TKeyBarItem& b : bar)
            if (b.IsSubmenu() && b.Caption == category) {
                sub = &b;
                break;
            }
        if (!sub) {
            TKeyBarItem s;
            s.Caption = category;
            bar.push_back(std::move(s));
            sub = &bar.back();
        }
        sub->Children.push_back(std::move(item));
    }
    return bar;
}

bool ProgramLine(const QString& command, QString& program, QStringList& args) {
    const QString text = command.trimmed();
    program.clear();
    args.clear();
    if (text.isEmpty()) return false;
    // A path the file button chose is stored as it is, blanks and all: when the text up
    // to some blank (or the whole text) is a file, that is the program and the rest its
    // arguments. The longest such file wins, so "/opt/my tools/run" is not "/opt/my". A
    // bare name is a command for the search path, whatever lies in the working folder.
    if (!text.startsWith(QLatin1Char('"'))) {
        for (qsizetype end = text.size(); end > 0; end = text.lastIndexOf(QLatin1Char(' '), end - 1)) {
            const QString head = text.left(end).trimmed();
            if (!head.contains(QLatin1Char('/')) || !QFileInfo(head).isFile()) continue;
            program = head;
            args = QProcess::splitCommand(text.mid(end));
            return true;
        }
    }
    // Otherwise a command line: words split at blanks, a double-quoted part kept whole.
    QStringList words = QProcess::splitCommand(text);
    if (words.isEmpty()) return false;
    program = words.takeFirst();
    args = words;
    return true;
}

TUserKeyStep UserKeyStep(const std::vector<THotkeyEntry>& list, int entry, bool connected) {
    TUserKeyStep step;
    if (entry < 0 || static_cast<std::size_t>(entry) >= list.size()) return step;
    const THotkeyEntry& e = list[entry];
    if (e.Caption.empty() || !e.Object) return step;
    const TScriptObj& obj = *e.Object;
    switch (obj.CmdType) {
    case 0:
        if (connected) {
            step.K = TUserKeyStep::SendMacro;
            step.Macro = obj.Command;
        }
        break;
    case 1: {
        if (!ProgramLine(Big5ToUnicode(obj.Command), step.Program, step.Args)) break;
        step.K = TUserKeyStep::RunProgram;
        break;
    }
    case 2:
        if (obj.Command.empty()) break;
        step.K = TUserKeyStep::OpenDocument;
        step.Document = Big5ToUnicode(obj.Command);
        break;
    default: break;
    }
    return step;
}

QUrl DocumentUrl(const QString& command, const QString& workingDir) {
    const QString text = command.trimmed();
    if (text.isEmpty()) return {};
    // Given a folder, Qt looks for the text there first: "notes.txt" beside us is that
    // file, not http://notes.txt.
    return QUrl::fromUserInput(text, workingDir.isEmpty() ? QStringLiteral(".") : workingDir);
}

}  // namespace norva
