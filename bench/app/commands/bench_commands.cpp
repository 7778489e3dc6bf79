// Command figures. Goals: an update pass over the 42 actions and a keep-alive tick over
// 20 tabs under 0.1 ms each; the key bar of 500 hotkeys built under 20 ms, and 100
// rebuilds within 1 MB of the memory after the first.
#include <malloc.h>

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/model/actions.h"
#include "app/model/notices.h"
#include "app/model/userkeys.h"

using namespace norva;

namespace {

// The median of `runs` timings of `reps` calls of f, in microseconds per call.
template <class F>
double MedianMicros(int runs, int reps, F&& f) {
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

size_t HeapInUse() { return mallinfo2().uordblks; }

}  // namespace

int main() {
    TActionRegistry reg;
    bool board = true;
    reg.CurrentTab = [&] { return TTabState{true, board}; };
    int tabs = 3;
    reg.SetUpdate(Act::acCloseCurTab, [&] { reg.SetEnabled(Act::acCloseCurTab, tabs > 1); });
    const double update = MedianMicros(21, 1000, [&] {
        board = !board;
        reg.UpdateAll();
    });
    std::printf("update pass, 42 actions:      %8.3f us (goal < 100 us)\n", update);

    std::vector<TSendWatch> watches(20);
    std::int64_t mono = 0;
    int due = 0;
    const double tick = MedianMicros(21, 1000, [&] {
        mono += 1000;
        for (auto& w : watches)
            if (KeepAliveDue(w, 46000.0, mono, 600)) ++due;
    });
    std::printf("keep-alive tick, 20 tabs:     %8.3f us (goal < 100 us)\n", tick);

    std::vector<THotkeyEntry> list;
    for (int i = 0; i < 500; ++i) {
        THotkeyEntry e;
        e.Caption = "key " + std::to_string(i);
        e.Object = std::make_unique<TScriptObj>();
        e.Object->Category = i % 3 ? "group " + std::to_string(i % 40) : std::string();
        e.Object->Command = "text " + std::to_string(i) + "^M";
        list.push_back(std::move(e));
    }
    std::vector<TKeyBarItem> bar = BuildUserKeyBarItems(list);
    const size_t first = HeapInUse();
    const double build = MedianMicros(11, 10, [&] { bar = BuildUserKeyBarItems(list); });
    for (int i = 0; i < 100; ++i) bar = BuildUserKeyBarItems(list);
    const long grown = static_cast<long>(HeapInUse()) - static_cast<long>(first);
    std::printf("key bar, 500 hotkeys:         %8.3f ms (goal < 20 ms)\n", build / 1000.0);
    std::printf("heap after 100 rebuilds:      %+8ld bytes against the first (goal within 1 MB)\n", grown);
    return due < 0;
}
