// Benchmark: the tab panel — board art and plain Big5 text through a connected panel beside
// the bare telnet terminal and the bare screen parser, the memory of one panel, and fifty
// panels opened and closed.
//
// Run in a Release build:  QT_QPA_PLATFORM=offscreen bench_panel
// (BENCH_PANEL_MB sets the stream size; BENCH_PANEL_PROFILE=1 runs the art through the
// panel once and nothing else, for a profiler; BENCH_PANEL_HOLD_MS keeps each run's last
// frame up that long, for a screenshot.)
#include "art.h"
#include "telnetsender.h"

#include "app/session/tnemulvtpanel.h"
#include "app/ui/desktop.h"
#include "common/sitemaker.h"
#include "platform/fonts/fontalias.h"
#include "term/screen/screen.h"
#include "term/tnemulvt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace norva;

namespace {

// Notes when the terminal starts a paint, and counts them.
class PaintWatch : public QObject {
public:
    QElapsedTimer* Clock = nullptr;
    qint64 LastPaint = -1;
    int Paints = 0;
    std::function<void()> OnPaint;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            LastPaint = Clock->nsecsElapsed();
            ++Paints;
            if (OnPaint) QTimer::singleShot(0, OnPaint);
        }
        return false;
    }
};

// The tests' board record (80 x 24 Big5, board keys, 12 points, vt100) without a scroll
// bar, in the board face, with an automatic login.
TSiteRecord BoardSite(int port) {
    TSiteRecord r = testsite::Board("bench", "127.0.0.1", std::to_string(port));
    r.NoScrollBar = 1;
    r.FontName = "\xB2\xD3\xA9\xFA\xC5\xE9";   // 細明體
    r.AutoLogin = 1;              // the login search runs on every chunk until the prompt
    r.LoginUser = "nobody";
    r.LoginPassword = "none";
    return r;
}

struct Run {
    double Seconds = 0;   // first data byte to the first paint after the last one; 0 on failure
    int Paints = 0;
};

Run RunStream(const std::string& stream, bool panel) {
    TelnetSender host(stream);
    if (host.Port() == 0) return {};
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<TTnEmulVTPanel> p;
    std::unique_ptr<TTnEmulVT> bare;
    TTnEmulVT* vt = nullptr;
    if (panel) {
        p = std::make_unique<TTnEmulVTPanel>(TheDesktop());
        p->SetSite(BoardSite(host.Port()));
        p->resize(700, 420);
        p->show();
        vt = p->GetEmulator();
    } else {
        // The bare terminal takes the settings a board site gives the panel's terminal.
        TTnEmulVTPanel ref{TheDesktop()};
        TTnEmulVT* refVt = ref.GetEmulator();
        ref.ApplySiteRecord(BoardSite(host.Port()), refVt);
        bare = std::make_unique<TTnEmulVT>();
        vt = bare.get();
        vt->SetFont(refVt->Font());
        vt->SetRows(24);
        vt->SetGraphicDraw(refVt->GraphicDraw());
        vt->SetXlat(refVt->Xlat());
        vt->SetLineHeight(refVt->LineHeight());
        vt->Screen.SetAutoWrap(refVt->Screen.AutoWrap());
        vt->resize(684, 420);
        vt->show();
    }
    PaintWatch watch;
    watch.Clock = &clock;
    vt->installEventFilter(&watch);
    qint64 firstByte = -1, lastByte = -1;
    std::size_t received = 0;
    QEventLoop loop;
    auto inner = vt->AfterDataAvailable;
    vt->AfterDataAvailable = [&](TTnEmulVT* s, char* b, int& len) {
        if (firstByte < 0) firstByte = clock.nsecsElapsed();
        received += static_cast<std::size_t>(len);
        if (inner) inner(s, b, len);
        // the telnet layer may keep a final CR back, waiting for what follows it
        if (received + 8 >= stream.size() && lastByte < 0) lastByte = clock.nsecsElapsed();
    };
    watch.OnPaint = [&] {
        if (lastByte >= 0 && watch.LastPaint >= lastByte) loop.quit();
    };
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    if (panel) {
        p->Connect();
    } else {
        vt->SetAddress("127.0.0.1", std::to_string(host.Port()));
        vt->Connect();
    }
    loop.exec();
    if (const int hold = qEnvironmentVariableIntValue("BENCH_PANEL_HOLD_MS"); hold > 0) {
        // The last frame stays up this long, for a screenshot.
        watch.OnPaint = nullptr;
        QTimer::singleShot(hold, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const bool ok = lastByte >= 0 && watch.LastPaint >= lastByte;
    if (!ok)
        std::printf("        (%s run: %zu of %zu bytes, last paint %s)\n", panel ? "panel" : "bare", received,
                    stream.size(), watch.LastPaint >= lastByte ? "after" : "before the last byte");
    vt->removeEventFilter(&watch);
    vt->AfterDataAvailable = inner;
    vt->Disconnect();
    return {ok ? static_cast<double>(watch.LastPaint - firstByte) / 1e9 : 0, watch.Paints};
}

// The bare parser on the same bytes, set as a board site sets the panel's screen, in the
// connection's 2048-byte chunks, taken in bulk (as the terminal feeds a chunk) or a byte at
// a time: MB/s, best of 3.
double ParserMBs(const std::string& stream, bool byteAtATime) {
    TTnEmulVTPanel site{TheDesktop()};
    TTnEmulVT* siteVt = site.GetEmulator();
    site.ApplySiteRecord(BoardSite(23), siteVt);
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        TScreen screen;
        screen.SetRowCount(24);
        screen.SetColCount(80);
        screen.SetAutoWrap(siteVt->Screen.AutoWrap());
        screen.SetXlatDefault(siteVt->Screen.XlatDefault());
        QElapsedTimer t;
        t.start();
        const std::string_view all(stream);
        for (std::size_t at = 0; at < all.size(); at += TTnCnx::ChunkSize) {
            const std::string_view chunk = all.substr(at, TTnCnx::ChunkSize);
            if (byteAtATime) {
                for (char c : chunk) screen.FeedChar(static_cast<std::uint8_t>(c));
            } else {
                screen.FeedString(chunk);
            }
            screen.ResetDirty();
        }
        best = std::min(best, static_cast<double>(t.nsecsElapsed()) / 1e9);
    }
    return static_cast<double>(stream.size()) / 1e6 / best;
}

struct StreamFigures {
    double Panel = 0, Bare = 0;   // MB/s
};

// One stream through the parser, the bare terminal and the panel, with its lines printed.
StreamFigures MeasureStream(const char* name, const std::string& stream) {
    std::vector<Run> bare, panel;
    for (int round = 0; round < 3; ++round) {
        bare.push_back(RunStream(stream, false));
        panel.push_back(RunStream(stream, true));
    }
    auto best = [](std::vector<Run> v) {
        std::sort(v.begin(), v.end(), [](const Run& a, const Run& b) {
            return (a.Seconds > 0 ? a.Seconds : 1e9) < (b.Seconds > 0 ? b.Seconds : 1e9);
        });
        return v.front();
    };
    const double mb = static_cast<double>(stream.size()) / 1e6;
    const Run b = best(bare), p = best(panel);
    if (b.Seconds <= 0 || p.Seconds <= 0) {
        std::printf("stream  %s FAILED: the bytes did not arrive whole\n", name);
        return {};
    }
    std::printf("stream  %zu MiB %s over loopback telnet into 80x24, first byte to last paint (best of 3):\n",
                stream.size() >> 20, name);
    std::printf("        parser alone %6.1f MB/s in chunks, %6.1f MB/s a byte at a time\n", ParserMBs(stream, false),
                ParserMBs(stream, true));
    std::printf("        bare TTnEmulVT %6.1f MB/s (%.3f s, %d paints), panel %6.1f MB/s (%.3f s, %d paints)\n",
                mb / b.Seconds, b.Seconds, b.Paints, mb / p.Seconds, p.Seconds, p.Paints);
    std::printf("        panel %s (goal >= 100 MB/s), panel/bare %.2f (goal >= 0.90) %s\n",
                mb / p.Seconds >= 100 ? "ok" : "MISSED", b.Seconds / p.Seconds,
                b.Seconds / p.Seconds >= 0.9 ? "ok" : "MISSED");
    return {mb / p.Seconds, mb / b.Seconds};
}

long RssKb() {
    std::ifstream f("/proc/self/statm");
    long size = 0, rss = 0;
    f >> size >> rss;
    return rss * (sysconf(_SC_PAGESIZE) / 1024);
}

void Settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    malloc_trim(0);
}

// Opens a panel on a local host, as a tab does: created, shown, site applied, connected.
TTnEmulVTPanel* OpenPanel(QTcpServer& server) {
    auto* p = new TTnEmulVTPanel(TheDesktop());
    p->SetSite(BoardSite(server.serverPort()));
    p->resize(700, 420);
    p->show();
    p->Connect();
    QElapsedTimer t;
    t.start();
    while (!p->GetEmulator()->IsConnected() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    while (QTcpSocket* c = server.nextPendingConnection()) c->write("\x1b[2J\xc5\x77\xaa\xef\r\n");
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) > 0) std::printf("load average %.1f on %u threads\n", load[0], std::thread::hardware_concurrency());

    const std::size_t bytes = qEnvironmentVariableIsSet("BENCH_PANEL_MB")
                                  ? std::size_t(qEnvironmentVariableIntValue("BENCH_PANEL_MB")) << 20
                                  : 16u << 20;
    if (qEnvironmentVariableIsSet("BENCH_PANEL_PROFILE")) {
        // One pass of the art through the panel alone, for a profiler (callgrind, perf).
        const Run r = RunStream(bench::ArtStream(bytes, 80, "\x1b[0;1;33mEND OF BOARD ART"), true);
        std::printf("profile run: board art through the panel in %.3f s, %d paints\n", r.Seconds, r.Paints);
        return r.Seconds > 0 ? 0 : 1;
    }
    const StreamFigures art = MeasureStream("board art", bench::ArtStream(bytes, 80, "\x1b[0;1;33mEND OF BOARD ART"));
    const StreamFigures text = MeasureStream("plain Big5 text", bench::PlainBig5Stream(bytes, 80, "END OF TEXT"));
    if (art.Panel <= 0 || text.Panel <= 0) return 1;
    std::printf("stream  plain Big5 text through the panel at %.2f of board art's rate (goal >= 1.00) %s\n",
                text.Panel / art.Panel, text.Panel >= art.Panel ? "ok" : "MISSED");
    if (getloadavg(load, 3) > 0) std::printf("load average %.1f after the streams\n", load[0]);

    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    std::vector<TTnEmulVTPanel*> warm;
    for (int i = 0; i < 5; ++i) warm.push_back(OpenPanel(server));
    for (auto* w : warm) {
        w->Abort();
        w->deleteLater();
    }
    Settle();
    const long before = RssKb();
    TTnEmulVTPanel* one = OpenPanel(server);
    Settle();
    const long withOne = RssKb();
    one->Abort();
    one->deleteLater();
    Settle();
    std::printf("memory  one connected panel: %.2f MB (goal <= 10 MB) %s\n", (withOne - before) / 1024.0,
                withOne - before <= 10 * 1024 ? "ok" : "MISSED");
    const long start = RssKb();
    std::vector<TTnEmulVTPanel*> tabs;
    for (int i = 0; i < 50; ++i) tabs.push_back(OpenPanel(server));
    Settle();
    const long open50 = RssKb();
    for (auto* t : tabs) {
        t->Abort();
        t->deleteLater();
    }
    Settle();
    const long after = RssKb();
    std::printf("memory  50 panels open: %.1f MB more; after closing them: %.2f MB more than before (goal <= 2 MB) %s\n",
                (open50 - start) / 1024.0, (after - start) / 1024.0, after - start <= 2 * 1024 ? "ok" : "MISSED");
    return 0;
}
