// Terminal application model: URL dialog prefixes and link routing.
#include "app/model/urlrules.h"

#include "term/tncore.h"

namespace norva {

namespace {

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char a = s[i], b = prefix[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a + 32);
        if (a != b) return false;
    }
    return true;
}

}  // namespace

std::string CompleteUrl(std::string_view text, TUrlButton button, bool& openInNewBrowser) {
    std::string prefix;
    switch (button) {
    case TUrlButton::Go:
        // The "mailto:" search is case-sensitive and looks anywhere in the text.
        if (text.find("mailto:") == std::string_view::npos) prefix = "http://";
        break;
    case TUrlButton::Http:
        prefix = "http://";
        openInNewBrowser = false;
        break;
    case TUrlButton::NewIE:
        prefix = "http://";
        openInNewBrowser = true;
        break;
    // Go, Ftp and Telnet leave openInNewBrowser as it was.
    case TUrlButton::Ftp: prefix = "ftp://"; break;
    case TUrlButton::Telnet: prefix = "telnet://"; break;
    case TUrlButton::Cancel: return std::string(text);
    }
    if (text.find("://") != std::string_view::npos) return std::string(text);
    return prefix + std::string(text);
}

std::string_view TrimUrl(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

TUrlLaunch RouteUrl(std::string_view target, std::string_view ftpApp, std::string_view ownExe,
                    bool openInNewBrowser) {
    (void)openInNewBrowser;   // the default browser opens a new window or tab as it likes
    TUrlLaunch r;
    target = TrimUrl(target);
    if (target.empty()) return r;
    bool known = false;
    for (std::string_view scheme : kLinkSchemes)
        if (StartsWithNoCase(target, scheme)) known = true;
    if (!known) {
        r.What = TUrlLaunch::Refused;
        return r;
    }
    // An ftp link with no ftpApp falls through to Address and goes to the desktop's handler.
    if (StartsWithNoCase(target, "ftp://") && !ftpApp.empty()) {
        r.What = TUrlLaunch::Start;
        r.Program = std::string(ftpApp);
        r.Args = {std::string(target)};
    } else if (StartsWithNoCase(target, "telnet://")) {
        r.What = TUrlLaunch::Start;
        r.Program = std::string(ownExe);
        // The "--" puts the target after SplitStartArgs's split, so the new copy's toolkit never
        // reads it as an option.
        r.Args = {"--", std::string(target)};
    } else {
        r.What = TUrlLaunch::Address;
        r.Url = std::string(target);
    }
    return r;
}

}  // namespace norva
