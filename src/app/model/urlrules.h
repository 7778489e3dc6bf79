// Terminal application model: the URL dialog's prefixes and where a confirmed link goes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace norva {

enum class TUrlButton { Go, Cancel, NewIE, Http, Ftp, Telnet };

// The text a button closes the dialog with: a text without "://" gets the button's
// prefix ("http://" for Go unless it holds "mailto:", "http://" for http and new IE,
// "ftp://", "telnet://"). openInNewBrowser: new IE sets it, http clears it.
std::string CompleteUrl(std::string_view text, TUrlButton button, bool& openInNewBrowser);

// How a confirmed target is opened. Only link schemes the terminal finds are opened;
// every program gets the target as one argument, never through a shell.
struct TUrlLaunch {
    enum Kind { Nothing, Refused, Start, Address } What = Nothing;
    std::string Program;             // Start: the program to start
    std::vector<std::string> Args;   // Start: its arguments
    std::string Url;                 // Address: for the desktop's handler
    bool operator==(const TUrlLaunch&) const = default;
};

// target is trimmed here. ftp:// with ftpApp set -> ftpApp {target}; telnet:// ->
// ownExe {"--", target}; any other link scheme -> the address itself (a new browser
// window is the desktop's default browser as well). An empty target -> Nothing; a
// scheme the terminal does not link -> Refused.
TUrlLaunch RouteUrl(std::string_view target, std::string_view ftpApp, std::string_view ownExe,
                    bool openInNewBrowser);

// ASCII white space off both ends.
std::string_view TrimUrl(std::string_view s);

}  // namespace norva
