// The transfer tests' telnet host (inetutils telnetd running a shell in a folder, lrzsz
// on its path) and the terminal's rows as text.
#pragma once

#include <QProcess>
#include <QStringList>

#include <string>

#include "term/screen/screen.h"

namespace norva::e2e {

// The telnet host: inetutils telnetd behind a one-connection launcher, shell in a folder.
class TelnetHost {
public:
    ~TelnetHost() {
        if (proc_.state() != QProcess::NotRunning) {
            proc_.kill();
            proc_.waitForFinished(3000);
        }
    }
    // once: it serves one connection; otherwise any number, one after another.
    int Start(const QString& folder, bool once = true) {
        QStringList args{NORVA_SOURCE_DIR "/tests/peers/telnet_host.py", "--folder", folder, "--prompt", "host$ ",
                         "--interactive"};
        if (once) args << "--once";
        proc_.start("/usr/bin/python3", args);
        if (!proc_.waitForStarted(5000) || !proc_.waitForReadyRead(5000)) return 0;
        return proc_.readLine().trimmed().toInt();
    }

private:
    QProcess proc_;
};

// A row of the terminal's screen, cell by cell.
inline std::string RowText(const TScreen& s, int row) {
    const TLine& l = s.LineAt(row);
    return std::string(reinterpret_cast<const char*>(l.Text), static_cast<std::size_t>(s.ColCount()));
}

}  // namespace norva::e2e
