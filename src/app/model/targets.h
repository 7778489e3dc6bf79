// Terminal application model: start targets (a telnet:// address or a site name), and the
// command-line texts a start opens or hands over to the running copy.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>
#include <QStringList>

#include "app/model/siterecord.h"

namespace norva {

// Host and port of "telnet://host[:port][/path]" (the scheme, exact case, and whatever
// precedes it may be left out): ASCII letters and digits, labels joined by '.', at least
// three labels. False for anything else (host and port then mean nothing).
bool ParseTelnetUrl(std::string_view text, std::string& host, std::string& port);

// A parsed address becomes the current site: the defaults applied in place, host, port
// ("23" when empty) and name set. The previous site's login and shell texts are cleared
// (an address from a link must not carry them to its host); the proxy, colour, ring,
// transfer and shell-version fields stay.
void ApplyTelnetTarget(TSiteRecord& site, const std::string& host, const std::string& port);

// What OpenTarget does with a text.
enum class TargetKind { Nothing, Address, SiteName };

// The most a hand-over carries; a longer text arrives as the empty text.
constexpr int kMaxHandOverBytes = 4096;

// The program's own arguments split at the first "--": what the toolkit may read
// (program name and options) and the targets after it, which it never sees.
struct TStartArgs {
    std::vector<char*> ToolkitArgv;  // argv up to "--" (with a null after the last)
    QStringList AfterDashes;         // the arguments after "--", from the locale
};
TStartArgs SplitStartArgs(int argc, char** argv);

// The start targets: the arguments the toolkit left (after the program's name) followed
// by those after "--".
QStringList StartTargets(const QStringList& toolkitLeft, const QStringList& afterDashes);

// The text a second start hands over: every target followed by one blank, a leading one
// that names this program's own executable dropped; empty when nothing is left or the
// text is longer than kMaxHandOverBytes.
QString HandOverText(const QStringList& targets, const QString& ownExecutable);

// A command-line text as the site texts are held (Big5), trailing blanks removed; nullopt
// when Big5 cannot hold it all (such a text names no address and no site of the book).
std::optional<std::string> TargetBytes(const QString& text);

}  // namespace norva
