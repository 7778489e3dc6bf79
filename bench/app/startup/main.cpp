// Benchmark: the main window's first paint on a fresh start, a new tab's time and memory,
// and the memory left after 50 tabs opened and closed.
//
// Run in a Release build: [QT_QPA_PLATFORM=offscreen] bench_startup
// Files go to a fresh temporary folder (NORVA_HOME); the figures are printed.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/model/settings.h"
#include "app/session/tnemulvtpanel.h"
#include "app/ui/tnform.h"
#include "term/tnemulvt.h"

using namespace norva;

namespace {

// Resident memory in KiB.
long RssKiB() {
    std::ifstream f("/proc/self/statm");
    long pages = 0, resident = 0;
    f >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Notes the first paint of a widget.
class FirstPaint : public QObject {
public:
    QElapsedTimer* clock;
    qint64 at = -1;
    explicit FirstPaint(QElapsedTimer* c) : clock(c) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && at < 0 && qobject_cast<TTnEmulVT*>(o)) at = clock->elapsed();
        return QObject::eventFilter(o, e);
    }
};

void Pump(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    setenv("NORVA_HOME", home.path().toLocal8Bit().constData(), 1);
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    FirstPaint probe(&clock);
    app.installEventFilter(&probe);

    LoadSettings(nullptr, true);
    auto* form = new TTelnetForm;
    form->show();
    while (probe.at < 0 && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    std::printf("first paint of a fresh start: %lld ms (goal < 1000 ms, from before the application object)\n",
                static_cast<long long>(probe.at));
    Pump(200);

    // A new tab: made, bound to the current site, shown.
    const long before = RssKiB();
    QElapsedTimer t;
    t.start();
    form->StartSession(form->NewSessionTab(form->CurrentSite.Name.str()), form->CurrentSite);
    Pump(0);
    const qint64 tabMs = t.elapsed();
    Pump(100);
    std::printf("a new tab: %lld ms, %ld KiB (goal <= 10240 KiB)\n", static_cast<long long>(tabMs), RssKiB() - before);

    // 50 tabs opened and closed: what stays.
    const long base = RssKiB();
    for (int round = 0; round < 50; ++round) {
        form->StartSession(form->NewSessionTab(form->CurrentSite.Name.str()), form->CurrentSite);
        Pump(0);
        form->CloseCurrentTab();
        Pump(0);
    }
    Pump(200);
    std::printf("50 tabs opened and closed: %ld KiB kept (goal <= 2048 KiB), %d tabs left\n", RssKiB() - base,
                form->TermPage()->count());
    delete form;
    return 0;
}
