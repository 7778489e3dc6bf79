// Tab figures: the main window's resident memory over 1,200 random tab actions (a new tab
// connecting, a reconnect, a disconnect, a closed tab) against a loopback board, and a
// tab's memory over 20,000 incoming messages. Goal: after the first 300 actions the
// window grows by less than 8 MB over the next 900 (what a connection keeps is freed when
// its tab closes or reconnects); the message list stays within its bound.
//
// Run in a Release build: bench_tabs (offscreen unless QT_QPA_PLATFORM says otherwise;
// files in a fresh NORVA_HOME). BENCH_TABS_ONLY=new|reconnect|disconnect|close runs
// that action alone (with a close whenever ten tabs are open), to see which one keeps.
#include <malloc.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "app/model/global.h"
#include "app/model/msglog.h"
#include "app/session/tnemulvtpanel.h"
#include "app/ui/desktop.h"
#include "app/ui/tnform.h"
#include "term/tnemulvt.h"

using namespace norva;

namespace {

// A status figure of this process in kB (VmRSS, VmHWM).
long Status(const char* key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
    return 0;
}

void Pump(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

template <class F>
bool PumpUntil(F&& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        Pump(2);
    }
    return true;
}

void Figures(const char* when) {
    malloc_trim(0);
    std::printf("%-28s VmRSS %7ld kB  VmHWM %7ld kB  heap in use %8zu kB\n", when, Status("VmRSS:"),
                Status("VmHWM:"), mallinfo2().uordblks / 1024);
    std::fflush(stdout);
}

// A board screen: a cleared screen of Big5 text with colours, 24 rows.
QByteArray BoardScreen() {
    QByteArray s = "\x1b[2J\x1b[H";
    for (int r = 0; r < 23; ++r)
        s += "\x1b[1;3" + QByteArray::number(r % 8) + "m\xb4\xfa\xb8\xd5\xaf\xb8 row " + QByteArray::number(r) +
             "\x1b[m\r\n";
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    setenv("NORVA_HOME", home.path().toLocal8Bit().constData(), 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QByteArray only = qgetenv("BENCH_TABS_ONLY");

    QTcpServer board;
    board.listen(QHostAddress::LocalHost, 0);
    const QByteArray screen = BoardScreen();
    QObject::connect(&board, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = board.nextPendingConnection()) {
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            QObject::connect(s, &QTcpSocket::readyRead, s, [s] { s->readAll(); });
            s->write(screen);
        }
    });

    auto connected = [&](TTnEmulVTPanel* p) { return p && p->GetSessionState() == wsConnected; };
    Desktop& d = TheDesktop();
    d.MessageBox = [](QWidget*, const QString&, const QString&, int, int, int) { return int(QMessageBox::Yes); };
    d.ShowError = [](QWidget*, const QString&, const QString& text) {
        std::fprintf(stderr, "error box: %s\n", text.toUtf8().constData());
    };
    TTelnetForm form{TheDesktop()};
    form.show();
    Pump(50);
    form.CurrentSite.Host = "127.0.0.1";
    form.CurrentSite.Port = std::to_string(board.serverPort());
    form.CurrentSite.IsBBS = 1;
    form.CurrentSite.AutoLogin = 0;
    form.CurrentSite.UseSSH = 0;
    form.CurrentSite.UseProxy = 0;
    form.KeepAliveTimer()->stop();
    // The window's first tab takes the loopback board too: no tab ever names another host.
    form.ConnectSite();
    auto onBoard = [&](TTnEmulVTPanel* p) { return p && p->GetSite().Host == "127.0.0.1"; };
    if (!onBoard(form.GetCurrentPanel())) {
        std::fprintf(stderr, "the first tab is not on the loopback board\n");
        return 1;
    }
    PumpUntil([&] { return connected(form.GetCurrentPanel()); }, 3000);

    std::mt19937 rng(42);
    enum { New, Reconnect, Disconnect, Close };
    int counts[4] = {};
    Figures("start:");
    for (int i = 1; i <= 1200; ++i) {
        int action = int(rng() % 4);
        if (!only.isEmpty()) {
            action = only == "new" ? New : only == "reconnect" ? Reconnect : only == "disconnect" ? Disconnect : Close;
            if (action != Close && form.TermPage()->count() >= 10) action = Close;
            if (action == New && i % 2 == 0 && only != "new") action = Reconnect;
        } else if (action == New && form.TermPage()->count() >= 10) {
            action = Close;
        }
        ++counts[action];
        TTnEmulVTPanel* panel = form.GetCurrentPanel();
        switch (action) {
            case New:
                form.ConnectSite();
                PumpUntil([&] { return connected(form.GetCurrentPanel()); }, 3000);
                break;
            case Reconnect:
                if (onBoard(panel)) panel->Connect();
                PumpUntil([&] { return connected(form.GetCurrentPanel()); }, 3000);
                break;
            case Disconnect:
                if (panel) panel->Abort();
                PumpUntil([&] { TTnEmulVTPanel* p = form.GetCurrentPanel(); return !p || p->GetSessionState() == wsClosed; }, 3000);
                break;
            case Close:
                form.CloseCurrentTab();
                Pump(1);
                break;
        }
        if (i % 300 == 0) {
            char when[64];
            std::snprintf(when, sizeof when, "after %4d actions, %2d tabs:", i, form.TermPage()->count());
            Figures(when);
        }
    }
    std::printf("actions: %d new, %d reconnect, %d disconnect, %d close\n", counts[New], counts[Reconnect],
                counts[Disconnect], counts[Close]);

    // Messages: the list of one tab through 20,000 entries.
    TTnEmulVTPanel* panel = form.GetCurrentPanel();
    if (panel) {
        Figures("before 20,000 messages:");
        for (int i = 0; i < 20000; ++i)
            panel->AddMessage(true, "sender" + std::to_string(i % 50), std::string(60, 'x') + std::to_string(i));
        std::printf("message list after 20,000: %zu entries (bound %zu and a quarter)\n", panel->GetMsgList().size(),
                    kMsgListKeep);
        Figures("after 20,000 messages:");
    }
    return 0;
}
