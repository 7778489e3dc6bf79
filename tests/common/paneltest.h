// Test support for the session panel: a recording desktop seam, a site record maker and
// the scripted board peer (tests/peers/fakebbs.py) with its timed event log.
#pragma once

#include "app/model/siterecord.h"
#include "app/ui/desktop.h"
#include "common/qtwait.h"
#include "common/sitemaker.h"

#include <QDialog>
#include <QProcess>

#include <string>
#include <vector>

namespace paneltest {

// Replaces the desktop seam while it lives: boxes and launches are recorded; the clock is
// the real one plus Offset.
struct RecordingDesktop {
    norva::Desktop saved;
    std::vector<QString> boxes;       // "title|text"
    std::vector<QString> started;     // "program|arg|arg"
    std::vector<QString> opened;      // addresses
    int64_t Offset = 0;
    std::function<int(QDialog*)> Dialog;   // answers modal dialogs; none: cancelled

    RecordingDesktop() {
        saved = norva::TheDesktop();
        norva::Desktop& d = norva::TheDesktop();
        d.MonotonicMs = [this] { return saved.MonotonicMs() + Offset; };
        d.MessageBox = [this](QWidget*, const QString& title, const QString& text, int, int def, int) {
            boxes.push_back(title + "|" + text);
            return def;
        };
        d.StartProgram = [this](const QString& program, const QStringList& args) {
            started.push_back(args.isEmpty() ? program : program + "|" + args.join("|"));
            return true;
        };
        d.OpenUrl = [this](const QUrl& url) {
            opened.push_back(url.toString());
            return true;
        };
        d.ExecDialog = [this](QDialog* dlg) { return Dialog ? Dialog(dlg) : int(QDialog::Rejected); };
    }
    ~RecordingDesktop() { norva::TheDesktop() = saved; }
};

// A board site at 127.0.0.1:port.
inline norva::TSiteRecord BoardSite(int port, uint8_t bbsType = 0) {
    norva::TSiteRecord r = testsite::Board("Test board", "127.0.0.1", std::to_string(port));
    r.BBSType = bbsType;
    r.NoScrollBar = 1;
    return r;
}

// One event of the board's log: connection number, milliseconds since its accept, the
// event word and the rest (hex for RECV, LINE and SEND).
struct BoardEvent {
    int conn = 0;
    int ms = 0;
    std::string what, arg;
    // The bytes of a hex argument.
    std::string Bytes() const { return QByteArray::fromHex(QByteArray::fromStdString(arg)).toStdString(); }
};

// tests/peers/fakebbs.py under Debian's python3, on a port it chose.
class FakeBoard {
public:
    // extra: more arguments, such as the article board's "--board" options.
    FakeBoard(const QString& scene, const QString& charset = "big5", const QStringList& extra = {}) {
        proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc_.start("/usr/bin/python3", QStringList{QStringLiteral(NORVA_SOURCE_DIR "/tests/peers/fakebbs.py"),
                                                    "--scene", scene, "--charset", charset} + extra);
        testkit::WaitFor([&] {
            Pump();
            return port_ != 0 || proc_.state() == QProcess::NotRunning;
        }, 20000);
    }
    ~FakeBoard() {
        proc_.closeWriteChannel();
        if (!proc_.waitForFinished(2000)) {
            proc_.kill();
            proc_.waitForFinished(2000);
        }
    }
    int Port() const { return port_; }
    // One command line for the board's open connections (fakebbs.py: ring, silent, close...).
    void Command(const std::string& line) {
        proc_.write(QByteArray::fromStdString(line + "\n"));
        proc_.waitForBytesWritten(2000);
    }
    std::vector<BoardEvent> Events() {
        Pump();
        return events_;
    }
    // The events of a kind, in order.
    std::vector<BoardEvent> Of(const std::string& what, int conn = 1) {
        std::vector<BoardEvent> out;
        for (const auto& e : Events())
            if (e.what == what && e.conn == conn) out.push_back(e);
        return out;
    }
    // Every data byte the board received on a connection.
    std::string Received(int conn = 1) {
        std::string s;
        for (const auto& e : Of("RECV", conn)) s += e.Bytes();
        return s;
    }
    bool WaitFor(const std::function<bool()>& done, int limitMs = 15000) {
        return testkit::WaitFor([&] {
            Pump();
            return done();
        }, limitMs);
    }
    bool WaitEvent(const std::string& what, int conn = 1, int limitMs = 15000) {
        return WaitFor([&] { return !Of(what, conn).empty(); }, limitMs);
    }

private:
    void Pump() {
        buf_ += proc_.readAllStandardOutput().toStdString();
        size_t nl;
        while ((nl = buf_.find('\n')) != std::string::npos) {
            std::string line = buf_.substr(0, nl);
            buf_.erase(0, nl + 1);
            if (port_ == 0) {
                port_ = std::atoi(line.c_str());
                continue;
            }
            BoardEvent e;
            size_t a = line.find(' '), b = line.find(' ', a + 1), c = line.find(' ', b + 1);
            if (a == std::string::npos || b == std::string::npos) continue;
            e.conn = std::atoi(line.substr(0, a).c_str());
            e.ms = std::atoi(line.substr(a + 1, b - a - 1).c_str());
            e.what = line.substr(b + 1, c == std::string::npos ? std::string::npos : c - b - 1);
            if (c != std::string::npos) e.arg = line.substr(c + 1);
            events_.push_back(e);
        }
    }
    QProcess proc_;
    std::string buf_;
    int port_ = 0;
    std::vector<BoardEvent> events_;
};

}  // namespace paneltest
