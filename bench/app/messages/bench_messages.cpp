// Instant-message, navigation and clipboard figures:
//  - 16 MB of board art in 2 KB chunks, each with a bell and a message left pending,
//    through the screen with the message rules against the screen alone (goal >= 0.95);
//  - one hover over a board list (goal < 20 us a move);
//  - a 1 MB paste and a wrapped paste to the board's last byte against sending the same
//    bytes (goal >= 0.9);
//  - a 10,000-entry message log loaded (goal < 50 ms).
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/model/cliptext.h"
#include "app/model/messages.h"
#include "app/model/mousenav.h"
#include "app/model/msglog.h"
#include "app/session/tnemulvtpanel.h"
#include "app/ui/desktop.h"
#include "platform/clipboard.h"
#include "platform/qcodepage.h"
#include "term/tnemulvt.h"

using namespace norva;

namespace {

// Sorts a copy and returns the element at size/2, so for an even count it is the upper of the two
// middle values; five runs give the third smallest. Every caller passes five or seven values.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Board art: coloured runs of Big5 and ASCII text with cursor moves and a bell a chunk.
std::string Art(size_t bytes) {
    // The fixed seed makes every call of the same size yield the same bytes, so the runs compared
    // in MessageRules parse identical input.
    std::mt19937 rng(7);
    std::string s;
    const std::string big5 = "\xA4\xA4\xA4\xE5\xAA\x4F\xA5\x44";
    while (s.size() < bytes) {
        // Cursor position from the generator: row 1 to 24, column 1 to 60.
        s += "\x1b[" + std::to_string(rng() % 24 + 1) + ";" + std::to_string(rng() % 60 + 1) + "H";
        // Colour sequence: attribute 0 or 1, foreground 30 to 37, background 40 to 47.
        s += "\x1b[" + std::to_string(rng() % 2) + ";3" + std::to_string(rng() % 8) + ";4" + std::to_string(rng() % 8) + "m";
        // Ten pieces a line; on average one piece in three is the Big5 run and the rest are the
        // ASCII word.
        for (int i = 0; i < 10; ++i) s += (rng() % 3 == 0) ? big5 : std::string("board ");
        s += "\r\n";
    }
    // Cutting to exactly `bytes` can split the last escape sequence or Big5 pair; the screen sees
    // that tail unfinished.
    s.resize(bytes);
    return s;
}

// Milliseconds to feed the whole art into a 24-row screen in 2048-byte chunks. With `features` off
// it only parses. With it on, a bell handler feeds `w` and detection runs on the screen text after
// any chunk that finds a message pending.
double FeedMs(const std::string& art, bool features) {
    TScreen screen;
    screen.SetRowCount(24);
    TMsgWatch w;
    if (features) screen.OnBell = [&](TScreen&) { CountBell(w); };
    const size_t chunk = 2048;
    QElapsedTimer t;
    t.start();
    // `substr` clamps the last chunk to what is left; 16 MiB is exactly 8192 chunks of 2048.
    for (size_t i = 0; i < art.size(); i += chunk) {
        screen.FeedString(std::string_view(art).substr(i, chunk));
        // The bell byte goes in after every chunk in both modes, so both runs parse the same bytes
        // and only the handlers differ.
        screen.FeedChar(0x07);
        if (!features) continue;
        ++w.ChunksSinceBell;
        // Once pending, the flag is set back to true and the bell count cleared after each
        // detection, so every later chunk pays for a full detection pass.
        if (w.MsgPending) {
            DetectIncomingMessage(TScreenText(screen), TBoardKind::Maple, w);
            w.MsgPending = true;  // left pending: every chunk looks again
            w.BellCount = 0;
        }
    }
    return t.nsecsElapsed() / 1e6;
}

// Processes events in slices of up to 5 ms until `done()` holds or `limitMs` passes. It returns
// `done()` once more, so the caller can tell success from a timeout.
bool Pump(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limitMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

void Line(const char* what, double value, const char* unit, const char* goal, bool ok) {
    // Fixed-width row: a 58-character label, then the value and unit; "MISSED" is appended when
    // `ok` is false.
    std::printf("%-58s %10.3f %-6s (goal %s)%s\n", what, value, unit, goal, ok ? "" : "   MISSED");
}

// 1. Board art with the message rules.
void MessageRules() {
    // 16u << 20 is 16,777,216 bytes, built once and shared by all ten feeds.
    const std::string art = Art(16u << 20);
    std::vector<double> on, off;
    // The plain and featured runs alternate, so a change in machine load falls on both sets.
    for (int i = 0; i < 5; ++i) {
        off.push_back(FeedMs(art, false));
        on.push_back(FeedMs(art, true));
    }
    // Time alone over time with the rules, so 1.0 means no cost. For example, 400 ms alone and 420
    // ms with the rules gives 0.952, which just meets 0.95.
    const double ratio = Median(off) / Median(on);
    std::printf("16 MB board art: %.1f ms alone, %.1f ms with bells and detection\n", Median(off), Median(on));
    Line("board art: screen alone / with message rules", ratio, "", ">= 0.95", ratio >= 0.95);
}

// 2. Hover over a list (the model and the panel's whole move).
void Hover(TTnEmulVTPanel& panel) {
    TTnEmulVT* term = panel.GetEmulator();
    // Written straight into the emulator's screen with no connection: the title starts at row 1,
    // column 31.
    term->Screen.FeedString("\x1b[1;31H\xAC\xDD\xAA\x4F\xA6\x43\xAA\xED");  // 看板列表
    for (int r = 3; r <= 20; ++r)
        term->Screen.FeedString("\x1b[" + std::to_string(r + 1) + ";1H   " + std::to_string(r) + "   board name here");
    const int moves = 200000;
    QElapsedTimer t;
    t.start();
    int sink = 0;
    // Cycles the row through 3 to 20 (i % 18) and the column through 5 to 74 (i % 70). Summing
    // `Cursor` into `sink` keeps the results in use.
    for (int i = 0; i < moves; ++i) sink += HoverAt(TScreenText(term->Screen), 3 + i % 18, 5 + i % 70).Cursor;
    const double modelUs = t.nsecsElapsed() / 1e3 / moves;
    t.restart();
    const int panelMoves = 20000;
    for (int i = 0; i < panelMoves; ++i) {
        // The same row and column cycle as above, mapped to the cell's pixel rectangle; the
        // 2-pixel offset lands inside the cell.
        const TRect cell = term->Geo().CellRect(3 + i % 18, 5 + i % 70);
        panel.UpdateHoverCursor(cell.Left + 2, cell.Top + 2);
    }
    const double panelUs = t.nsecsElapsed() / 1e3 / panelMoves;
    // `sink % 7` is printed only so the summed results are used.
    std::printf("hover: %.3f us the rules alone (%d)\n", modelUs, sink % 7);
    Line("hover: one move through the panel", panelUs, "us", "< 20", panelUs < 20);
}

// The scripted board, which logs every byte it reads: its port once it listens, and the
// bytes it has read so far.
struct LoggingBoard {
    QProcess proc;
    int port = 0;
    qint64 received = 0;
    // Holds a partial line between reads until its newline arrives.
    QByteArray pending;

    void Start() {
        // The reader is connected before the process starts, so the first output cannot arrive
        // unhandled.
        QObject::connect(&proc, &QProcess::readyReadStandardOutput, [this] { Read(); });
        proc.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral(NORVA_SOURCE_DIR "/tests/peers/fakebbs.py"), QStringLiteral("--scene"),
                    QStringLiteral("quiet")});
        // Waits up to 20 s for the port line or the process to end; `port` stays 0 if it never
        // listened.
        Pump([&] { return port != 0 || proc.state() == QProcess::NotRunning; }, 20000);
    }
    void Read() {
        pending += proc.readAllStandardOutput();
        int nl;
        // Splits complete lines off `pending`. While `port` is 0, each line is taken as the port;
        // `toInt` gives 0 for a non-number, so the next line is tried too.
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(nl);
            pending.remove(0, nl + 1);
            if (port == 0) {
                port = line.toInt();
                continue;
            }
            const QList<QByteArray> f = line.split(' ');
            // Only four-field lines whose third field is RECV count: half the fourth field's
            // length is added as bytes read.
            if (f.size() == 4 && f[2] == "RECV") received += f[3].size() / 2;
        }
    }
    ~LoggingBoard() {
        // Closes the board's input, then waits up to 3 s before killing it.
        proc.closeWriteChannel();
        if (!proc.waitForFinished(3000)) proc.kill();
    }
};

// 3. Paste to the board's last byte, against sending the same bytes.
void Paste(TTnEmulVTPanel& panel) {
    TTnEmulVT* term = panel.GetEmulator();
    LoggingBoard board;
    board.Start();
    TSiteRecord site = panel.GetSite();
    site.Host = "127.0.0.1";
    site.Port = std::to_string(board.port);
    site.IsBBS = 1;
    site.Cols = 80;
    site.Rows = 24;
    site.Charset = 136;
    panel.SetSite(site);
    // Connects only when the board reported a port; the check below then waits up to 10 s for the
    // connection.
    if (board.port != 0) panel.Connect();
    if (board.port == 0 || !Pump([&] { return term->IsConnected(); }, 10000)) {
        std::printf("paste: no board (/usr/bin/python3 and tests/peers/fakebbs.py)\n");
        return;
    }
    // The condition never holds, so this always runs the full 500 ms.
    Pump([] { return false; }, 500);  // the greeting and the negotiation settle
    std::string text;
    std::mt19937 rng(3);
    // At least 1 MiB of text, built in pieces of the two-byte run or "word "; after about one
    // piece in sixteen a newline follows.
    while (text.size() < (1u << 20)) {
        text += (rng() % 4 == 0) ? "\xA4\xA4" : "word ";
        if (rng() % 16 == 0) text += "\n";
    }
    // The clipboard holds Unicode, so the paste path must read it and convert it back to Big5.
    QGuiApplication::clipboard()->setText(Big5ToUnicode(text));  // another program's text
    // Clears the count, runs `send` and waits up to 60 s for `bytes` to reach the board. The
    // milliseconds are returned either way.
    auto timed = [&](const std::function<void()>& send, size_t bytes) {
        board.received = 0;
        QElapsedTimer clock;
        clock.start();
        send();
        Pump([&] { return board.received >= static_cast<qint64>(bytes); }, 60000);
        return clock.nsecsElapsed() / 1e6;
    };
    // The benchmark's own clipboard text is Big5 throughout, so it is always taken.
    const std::string clip = ClipboardBytes(CodePage::Big5).value_or(std::string());
    // The bytes each paste path should deliver: the byte targets for `timed` and the text for the
    // reference sends.
    const std::string plain = PasteText(clip, false, 1), wrapped = WrapText(clip, WrapLen);
    QElapsedTimer build;
    build.start();
    // The average of five clipboard reads plus text builds, printed beside the paste times.
    for (int i = 0; i < 5; ++i) (void)PasteText(ClipboardBytes(CodePage::Big5).value_or(std::string()), false, 1);
    const double buildMs = build.nsecsElapsed() / 1e6 / 5;
    std::vector<double> p, ps, w, ws;
    // Each round times a reference send, then the paste of the same bytes, then the same pair for
    // the wrapped text.
    for (int i = 0; i < 5; ++i) {
        ps.push_back(timed([&] { term->SendStr(plain); }, plain.size()));
        p.push_back(timed([&] { panel.PasteClipboard(false); }, plain.size()));
        ws.push_back(timed([&] { term->SendStr(wrapped); }, wrapped.size()));
        w.push_back(timed([&] { panel.WrapPasteClipboard(); }, wrapped.size()));
    }
    std::printf("1 MB paste to the board's last byte: %.1f ms (the same bytes sent: %.1f ms); wrapped %.1f ms "
                "(sent: %.1f ms); reading the clipboard and building the text: %.1f ms\n",
                Median(p), Median(ps), Median(w), Median(ws), buildMs);
    // Sent time over paste time; 1.0 means pasting adds nothing to sending.
    Line("paste: bytes sent / paste", Median(ps) / Median(p), "", ">= 0.9", Median(ps) / Median(p) >= 0.9);
    Line("wrapped paste: bytes sent / wrapped paste", Median(ws) / Median(w), "", ">= 0.9",
         Median(ws) / Median(w) >= 0.9);
    // Drops the connection before `board` is destroyed and stops the script.
    panel.Abort();
}

// 4. A 10,000-entry log.
void MessageLog() {
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("Board.txt")).toStdString();
    std::vector<TMsgLog> list;
    // Entries are 37 s apart from 08:00, so 10,000 entries span 370,000 s, about 4.3 days.
    const QDateTime start(QDate(2026, 1, 1), QTime(8, 0));
    for (int i = 0; i < 10000; ++i)
        list.push_back(MakeMsgEntry(i % 2 == 0, "user" + std::to_string(i % 50),
                                    "message text, with \"quotes\" and " + std::to_string(i), start.addSecs(i * 37)));
    int32_t saved = 0;
    AppendMsgLog(path, list, saved);
    std::vector<double> loads;
    size_t count = 0;
    // Seven loads; the median is the fourth smallest.
    for (int i = 0; i < 7; ++i) {
        QElapsedTimer clock;
        clock.start();
        count = LoadMsgLog(path).size();
        loads.push_back(clock.nsecsElapsed() / 1e6);
    }
    // The count comes from the last load, so a short read shows up here.
    std::printf("log: %zu entries read back\n", count);
    Line("message log: 10,000 entries loaded", Median(loads), "ms", "< 50", Median(loads) < 50);
}

}  // namespace

int main(int argc, char** argv) {
    // Keeps a platform set by the caller, otherwise "offscreen"; this must happen before
    // `QApplication` is built.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    MessageRules();
    // One panel serves both Hover and Paste. It is shown at 900 x 500 so its geometry exists
    // before cells are mapped to pixels.
    TTnEmulVTPanel panel{TheDesktop()};
    panel.resize(900, 500);
    panel.show();
    Hover(panel);
    Paste(panel);
    MessageLog();
    return 0;
}
