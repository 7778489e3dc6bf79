// Command figures. Goals: an update pass over the 42 actions and a keep-alive tick over
// 20 tabs under 0.1 ms each; the key bar of 500 hotkeys built under 20 ms, and 100
// rebuilds within 1 MB of the memory after the first. Each is taken on the rules alone
// and on the main window (offscreen unless QT_QPA_PLATFORM says otherwise; 20 tabs
// connected to a loopback listener; files in a fresh NORVA_HOME).
//
// Run in a Release build: bench_commands
#include <malloc.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/model/actions.h"
#include "app/model/notices.h"
#include "app/model/userkeys.h"
#include "app/model/global.h"
#include "app/session/tnemulvtpanel.h"
#include "app/ui/tnform.h"
#include "term/tnemulvt.h"

using namespace norva;

namespace {

// The median of `runs` timings of `reps` calls of f, in microseconds per call.
template <class F>
double MedianMicros(int runs, int reps, F&& f) {
    // With 21 runs the sorted list gives index 10, the middle run; dividing by reps turns each
    // run's total into microseconds per call.
    std::vector<double> t;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < reps; ++i) f();
        t.push_back(timer.nsecsElapsed() / 1000.0 / reps);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// uordblks is the number of bytes malloc has handed out and not yet freed.
size_t HeapInUse() { return mallinfo2().uordblks; }

// Runs the event loop for ms milliseconds, then delivers pending deleteLater deletions, so objects
// dropped by the code under test are freed before heap readings.
void Pump(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::vector<THotkeyEntry> Hotkeys(int n) {
    std::vector<THotkeyEntry> list;
    for (int i = 0; i < n; ++i) {
        THotkeyEntry e;
        e.Caption = "key " + std::to_string(i);
        e.Object = std::make_unique<TScriptObj>();
        // Every third hotkey (i % 3 == 0) has no category; the others fall into one of 40 groups.
        // For example, 4 and 44 both go to group 4.
        e.Object->Category.assign(i % 3 ? "group " + std::to_string(i % 40) : std::string());
        e.Object->Command = "text " + std::to_string(i) + "^M";
        list.push_back(std::move(e));
    }
    return list;
}

// The same figures on the main window itself.
int WindowFigures() {
    QTcpServer listener;
    std::vector<QTcpSocket*> callers;
    // Port 0 lets the system choose a free port, and serverPort() then gives it to each tab.
    // Accepted sockets are kept in callers so the connections stay open.
    listener.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&listener, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = listener.nextPendingConnection()) callers.push_back(s);
    });
    TTelnetForm form{TheDesktop()};
    form.show();
    Pump(50);
    form.CurrentSite.Host = "127.0.0.1";
    form.CurrentSite.Port = std::to_string(listener.serverPort());
    form.CurrentSite.IsBBS = 1;
    form.CurrentSite.AutoLogin = 0;
    form.CurrentSite.UseSSH = 0;
    form.CurrentSite.UseProxy = 0;
    for (int i = 0; i < 20; ++i) {
        form.ConnectSite();
        // Polls every 10 ms, at most 200 times (about 2 s per tab), until the current panel's
        // session state reads 4.
        for (int w = 0; w < 200 && form.GetCurrentPanel()->GetSessionState() != 4; ++w) Pump(10);
    }
    int connected = 0;
    for (int i = 0; i < form.TermPage()->count(); ++i)
        if (TTnEmulVTPanel* p = TTelnetForm::PanelOf(form.TermPage()->widget(i)); p && p->GetEmulator()->IsConnected())
            ++connected;
    // Both timers are stopped so their callbacks cannot run during the timed loops. Timer2Timer
    // then runs only when the benchmark calls it.
    form.KeepAliveTimer()->stop();
    form.MsgTimer()->stop();

    const double update = MedianMicros(21, 200, [&] { form.Actions().UpdateAll(); });
    std::printf("window update pass, 42:       %8.3f us (goal < 100 us)\n", update);
    AntiIdleInterval = 1000000;
    // The timed tick runs with the anti-idle action checked and AntiIdleInterval at 1000000.
    form.Actions().SetChecked(Act::acAntiIdle, true);
    const double tick = MedianMicros(21, 200, [&] { form.Timer2Timer(); });
    std::printf("window keep-alive tick, %2d/%2d tabs connected: %8.3f us (goal < 100 us)\n", connected,
                form.TermPage()->count(), tick);

    HotkeyList = Hotkeys(500);
    // One build before timing, so the first-time costs are not counted in the median.
    form.BuildUserKeyBar();
    Pump(10);
    QElapsedTimer t;
    std::vector<double> builds;
    for (int i = 0; i < 11; ++i) {
        t.start();
        form.BuildUserKeyBar();
        builds.push_back(t.nsecsElapsed() / 1e6);
        Pump(1);
    }
    // Eleven sorted builds; builds[5] is the median printed below.
    std::sort(builds.begin(), builds.end());
    Pump(10);
    // malloc_trim(0) returns free heap before each reading, so the baseline and the final figure
    // are taken on the same footing.
    malloc_trim(0);
    const size_t first = HeapInUse();
    for (int i = 0; i < 100; ++i) {
        form.BuildUserKeyBar();
        Pump(1);
    }
    Pump(10);
    malloc_trim(0);
    // Both values are cast to long so that a shrinking heap shows as a negative number.
    const long grown = static_cast<long>(HeapInUse()) - static_cast<long>(first);
    std::printf("window key bar, 500 hotkeys:  %8.3f ms (goal < 20 ms)\n", builds[builds.size() / 2]);
    std::printf("window heap after 100 rebuilds: %+8ld bytes against the first (goal within 1 MB)\n", grown);
    ClearHotkeyList();
    // The process fails unless all 20 tabs connected.
    return connected == 20 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    // NORVA_HOME is set before QApplication is built, so the whole run works in the temporary
    // folder.
    setenv("NORVA_HOME", home.path().toLocal8Bit().constData(), 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TActionRegistry reg;
    bool board = true;
    // CurrentTab reports `board`, which the timed loop flips on every pass, so successive update
    // passes see a different tab state.
    reg.CurrentTab = [&] { return TTabState{true, board}; };
    int tabs = 3;
    // With tabs at 3, acCloseCurTab is always enabled.
    reg.SetUpdate(Act::acCloseCurTab, [&] { reg.SetEnabled(Act::acCloseCurTab, tabs > 1); });
    const double update = MedianMicros(21, 1000, [&] {
        board = !board;
        reg.UpdateAll();
    });
    std::printf("update pass, 42 actions:      %8.3f us (goal < 100 us)\n", update);

    std::vector<TSendWatch> watches(20);
    std::int64_t mono = 0;
    int due = 0;
    // Each call moves the clock 1000 forward and asks all 20 watches whether a keep-alive is due,
    // counting the ones that are.
    const double tick = MedianMicros(21, 1000, [&] {
        mono += 1000;
        for (auto& w : watches)
            if (KeepAliveDue(w, 46000.0, mono, 600)) ++due;
    });
    std::printf("keep-alive tick, 20 tabs:     %8.3f us (goal < 100 us)\n", tick);

    std::vector<THotkeyEntry> list = Hotkeys(500);
    std::vector<TKeyBarItem> bar = BuildUserKeyBarItems(list);
    // The baseline is taken after one build, so growth counts only what the later rebuilds leave
    // behind.
    const size_t first = HeapInUse();
    const double build = MedianMicros(11, 10, [&] { bar = BuildUserKeyBarItems(list); });
    for (int i = 0; i < 100; ++i) bar = BuildUserKeyBarItems(list);
    const long grown = static_cast<long>(HeapInUse()) - static_cast<long>(first);
    std::printf("key bar, 500 hotkeys:         %8.3f ms (goal < 20 ms)\n", build / 1000.0);
    std::printf("heap after 100 rebuilds:      %+8ld bytes against the first (goal within 1 MB)\n", grown);
    // Exits nonzero when the window figures fail.
    return WindowFigures() != 0 || due < 0;
}
