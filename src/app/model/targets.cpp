// Terminal application model: start targets.
#include "app/model/targets.h"

#include <cstring>

#include <QFileInfo>

#include "platform/qcodepage.h"

namespace norva {

namespace {

bool IsAlnum(unsigned char c) {
    // This is an ASCII-only test that ignores the locale, so any byte above 127, such as a Big5
    // lead byte, fails.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

bool ParseTelnetUrl(std::string_view text, std::string& host, std::string& port) {
    host.clear();
    port.clear();
    int dots = 0;
    constexpr std::string_view kScheme = "telnet://";
    if (auto at = text.find(kScheme); at != std::string_view::npos)
        text.remove_prefix(at + kScheme.size());
    // Start needs a letter or digit. Label takes letters, digits, '-' and '_'. Dot needs a letter
    // or digit after each '.'. Port collects letters and digits. Path ignores the rest. Fail stops
    // the loop.
    enum { Start, Label, Dot, Port, Path, Fail } state = Start;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (state) {
        case Start:
            if (IsAlnum(c)) {
                host += ch;
                state = Label;
            } else {
                state = Fail;
            }
            break;
        case Label:
            if (IsAlnum(c) || c == '-' || c == '_') {
                host += ch;
            } else if (c == '.') {
                host += ch;
                state = Dot;
            } else if (c == ':') {
                state = Port;
            } else if (c == '/') {
                state = Path;
            } else {
                state = Fail;
            }
            break;
        case Dot:
            if (IsAlnum(c)) {
                host += ch;
                // A dot counts only once a label follows it, so "a.b." ends in Dot and fails.
                ++dots;
                state = Label;
            } else {
                state = Fail;
            }
            break;
        case Port:
            if (IsAlnum(c))
                port += ch;
            else if (c == '/')
                state = Path;
            else
                state = Fail;
            break;
        case Path: break;
        case Fail: break;
        }
        if (state == Fail) break;
    }
    // "bbs.x.org:2323/p" gives host "bbs.x.org", port "2323", two dots and state Path, so true.
    // "a.b" has one dot, so false. Empty text stays in Start, so false. "a.b.c:" ends in Port with
    // an empty port.
    return (state == Label || state == Port || state == Path) && dots >= 2;
}

void ApplyTelnetTarget(TSiteRecord& site, const std::string& host, const std::string& port) {
    // The defaults go in first and host, port and name overwrite them. ClearCredentials runs after
    // InitSiteRecord, whose AutoLogin write it repeats, so no account of the earlier site
    // survives.
    InitSiteRecord(site);
    site.Host = host;
    site.Port = port.empty() ? std::string("23") : port;
    site.Name = host;
    ClearCredentials(site);
    site.BeforeLoginCmd = "";
    site.AfterLoginCmd = "";
}

TStartArgs SplitStartArgs(int argc, char** argv) {
    TStartArgs out;
    int i = 0;
    for (; i < argc; ++i) {
        // The i > 0 guard keeps argv[0] even if it is "--". Only the first "--" splits, so a later
        // "--" lands in AfterDashes.
        if (i > 0 && std::strcmp(argv[i], "--") == 0) break;
        out.ToolkitArgv.push_back(argv[i]);
    }
    // After the first loop, i indexes the "--" or equals argc; ++i skips the "--".
    for (++i; i < argc; ++i) out.AfterDashes << QString::fromLocal8Bit(argv[i]);
    // The vector holds argv's own pointers, followed by the null that argv-style readers expect.
    out.ToolkitArgv.push_back(nullptr);
    return out;
}

QStringList StartTargets(const QStringList& toolkitLeft, const QStringList& afterDashes) {
    // mid(1) drops the program name; an empty list stays empty.
    QStringList targets = toolkitLeft.mid(1);
    targets += afterDashes;
    return targets;
}

QString HandOverText(const QStringList& targets, const QString& ownExecutable) {
    QStringList args = targets;
    if (!args.isEmpty() && !ownExecutable.isEmpty()) {
        const QFileInfo first(args.first());
        const QFileInfo own(ownExecutable);
        const QString a = first.canonicalFilePath(), b = own.canonicalFilePath();
        // canonicalFilePath is empty for a path that does not exist, so a first target naming no
        // existing file is never dropped.
        if (!a.isEmpty() && a == b) args.removeFirst();
    }
    QString text;
    // Every argument, the last included, is followed by a blank, e.g. "a b ". TargetBytes strips
    // that trailing blank.
    for (const QString& arg : args) text += arg + QLatin1Char(' ');
    // The limit counts UTF-8 bytes, not characters.
    if (text.toUtf8().size() > kMaxHandOverBytes) return {};
    return text;
}

std::optional<std::string> TargetBytes(const QString& text) {
    std::optional<std::string> bytes = FromUnicodeStrict(text, CodePage::Big5);
    while (bytes && !bytes->empty() && bytes->back() == ' ') bytes->pop_back();
    return bytes;
}

}  // namespace norva
