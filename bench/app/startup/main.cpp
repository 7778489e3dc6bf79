// Benchmark: the program's own start, step by step (the same RunNorva that norva's main
// calls), the main window's first paint, a new tab's time and memory, and the memory left
// after 50 tabs opened and closed.
//
// Run in a Release build: [QT_QPA_PLATFORM=offscreen] bench_startup
// Files go to a fresh temporary folder (NORVA_HOME); the figures are printed. Each step's
// process CPU time counts every thread and, from the first step on, the dynamic loader's
// work before main too: on a busy machine it says more than the wall-clock time.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/session/tnemulvtpanel.h"
#include "app/ui/programstart.h"
#include "app/ui/tnform.h"
#include "platform/startsteps.h"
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

double CpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct Step {
    std::string Name;
    double WallMs, CpuMs;
    long RssKiB;
};

QElapsedTimer theClock;
std::vector<Step> theSteps;

void Note(const char* name) { theSteps.push_back({name, theClock.nsecsElapsed() / 1e6, CpuMs(), RssKiB()}); }

TTelnetForm* MainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TTelnetForm*>(w)) return form;
    return nullptr;
}

void Pump(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// After the first paint: a new tab, then 50 tabs opened and closed; then the run ends.
void MeasureTabs(TTelnetForm* form) {
    const long before = RssKiB();
    QElapsedTimer t;
    t.start();
    form->StartSession(form->NewSessionTab(form->CurrentSite.Name.str()), form->CurrentSite);
    Pump(0);
    const qint64 tabMs = t.elapsed();
    Pump(100);
    std::printf("a new tab: %lld ms, %ld KiB (goal <= 10240 KiB)\n", static_cast<long long>(tabMs), RssKiB() - before);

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
}

// Notes the main window's first exposure and the terminal's first paint; then, once the
// start has settled, the tab figures.
class StartWatch : public QObject {
public:
    bool exposed = false, painted = false;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (!exposed && e->type() == QEvent::Expose) {
            auto* w = qobject_cast<QWindow*>(o);
            if (w && w->isExposed() && MainWindow() && MainWindow()->windowHandle() == w) {
                exposed = true;
                Note("main window exposed");
            }
        }
        if (!painted && e->type() == QEvent::Paint && qobject_cast<TTnEmulVT*>(o)) {
            painted = true;
            Note("terminal painted");
            QTimer::singleShot(1000, qApp, [] {
                Note("settled (1 s later)");
                if (TTelnetForm* form = MainWindow()) MeasureTabs(form);
                QApplication::quit();
            });
        }
        return QObject::eventFilter(o, e);
    }
};
StartWatch* theWatch = nullptr;

void OnStep(const char* name) {
    Note(name);

    if (qApp && !theWatch) {
        theWatch = new StartWatch;
        qApp->installEventFilter(theWatch);
    }
}

void PrintSteps() {
    std::printf("start, step by step (from main; process CPU includes the loader's work before main):\n");
    std::printf("  %-28s %9s %9s %9s %9s %10s\n", "step", "wall ms", "+wall", "cpu ms", "+cpu", "VmRSS KiB");
    double lastWall = 0, lastCpu = theSteps.empty() ? 0 : theSteps.front().CpuMs;
    for (const Step& s : theSteps) {
        std::printf("  %-28s %9.1f %9.1f %9.1f %9.1f %10ld\n", s.Name.c_str(), s.WallMs, s.WallMs - lastWall, s.CpuMs,
                    s.CpuMs - lastCpu, s.RssKiB);
        lastWall = s.WallMs;
        lastCpu = s.CpuMs;
    }
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    setenv("NORVA_HOME", home.path().toLocal8Bit().constData(), 1);
    theClock.start();
    Note("main");
    SetStartStepSink(OnStep);
    char* args[] = {argc > 0 ? argv[0] : const_cast<char*>("bench_startup"), nullptr};
    const int code = RunNorva(1, args);
    SetStartStepSink(nullptr);
    PrintSteps();
    for (const Step& s : theSteps)
        if (s.Name == "terminal painted")
            std::printf("first paint of a fresh start: %.0f ms (goal < 1000 ms, from before the application object)\n",
                        s.WallMs);
    for (const Step& s : theSteps)
        if (s.Name == "settled (1 s later)")
            std::printf("resident memory after start: %ld KiB (goal <= 40960 KiB)\n", s.RssKiB);
    return code;
}
