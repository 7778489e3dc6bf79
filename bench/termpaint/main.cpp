// Benchmark: terminal paint cost (per-cell plan against whole-line drawText) and board art over loopback telnet.
//
// Run offscreen in a Release build:  QT_QPA_PLATFORM=offscreen bench_termpaint [--save] [face] [points]
// (--save writes the 80x24 frames of both paths as PNG files into the current folder).
#include "art.h"
#include "telnetsender.h"

#include "platform/codepage.h"
#include "platform/fonts/fontalias.h"
#include "term/tnemulvt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QPaintEvent>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using namespace norva;

namespace {

// Exposes the control's painter so frames go into one reused image.
class PaintProbe : public TEmulVT {
public:
    using TEmulVT::TEmulVT;
    // Opens a new QPainter on the image for every call, so each timed frame includes painter
    // setup; the painter ends when it goes out of scope at the end of the call.
    void PaintInto(QImage& img) {
        QPainter p(&img);
        Paint(p, rect());
    }
};

// Both figures are milliseconds per call, as FrameMs fills them.
struct Timing {
    double Median = 0, Best = 0;
};

// Milliseconds per call of f over at least `minFrames` calls and 0.4 s: the median, and
// the best call (the figure least disturbed by other load on the machine).
template <class F>
Timing FrameMs(F&& f, int minFrames = 60) {
    std::vector<double> ms;
    QElapsedTimer total;
    total.start();
    // The loop ends only when both limits are met: with 10 ms calls it stops at 60 calls (600 ms),
    // with 1 ms calls it keeps going to about 400 calls.
    while (static_cast<int>(ms.size()) < minFrames || total.elapsed() < 400) {
        QElapsedTimer t;
        t.start();
        f();
        // Nanoseconds divided by 1e6 give fractional milliseconds, e.g. 1,250,000 ns is 1.25 ms.
        ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    // ms always holds at least one value, because the loop runs until 400 ms have passed. After
    // the sort, the middle element is the median (the upper middle one for an even count, e.g.
    // index 30 of 60) and the first is the fastest call.
    return {ms[ms.size() / 2], ms.front()};
}

// The Unicode form of the line figures the art uses.
QChar FigureChar(std::uint8_t code) {
    // Codes not listed fall back to '#', so any other figure still takes exactly one character in
    // the baseline text.
    switch (code) {
    case 0xB0: return QChar(0x2591);
    case 0xB1: return QChar(0x2592);
    case 0xB2: return QChar(0x2593);
    case 0xB3: return QChar(0x2502);
    case 0xBF: return QChar(0x2510);
    case 0xC0: return QChar(0x2514);
    case 0xC4: return QChar(0x2500);
    case 0xD9: return QChar(0x2518);
    case 0xDA: return QChar(0x250C);
    case 0xDB: return QChar(0x2588);
    case 0xDC: return QChar(0x2584);
    case 0xDF: return QChar(0x2580);
    default: return QChar('#');
    }
}

// The glyph of one cell as the control would pick it, for the whole-line baseline.
QString LineText(const TLine& line, int cols) {
    QString s;
    // c moves on by 2 for a decoded pair and by 1 otherwise, so the string holds one character per
    // pair and per single cell; e.g. cells 0xA4, 0xA4, 'x' give two characters.
    for (int c = 0; c < cols;) {
        const std::uint8_t b = line.Text[c];
        const bool figure = line.Attr[c] & attr::LineDraw;
        // A high byte in the last column has no second byte to pair with, so it takes the
        // single-cell branch and becomes U+FFFD. Figure cells are never paired, even when their
        // byte is 0x80 or above.
        if (b >= 0x80 && !figure && c + 1 < cols) {
            const char32_t u = DecodePair(b, line.Text[c + 1], CodePage::Big5);
            s += QString::fromUcs4(&u, 1);
            c += 2;
        } else {
            s += figure ? FigureChar(b) : b >= 0x80 ? QChar(0xFFFD) : QChar(b);
            ++c;
        }
    }
    return s;
}

// TRgb holds red in bits 16–23, green in 8–15 and blue in 0–7; e.g. 0x336699 gives (0x33, 0x66,
// 0x99).
QColor ToColor(TRgb c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }
// TRect's Right and Bottom are exclusive, while a QRect built from two points includes its
// bottom-right point, hence the −1; e.g. {0, 0, 8, 16} becomes an 8x16 QRect from (0,0) to (7,15).
QRect ToRect(const TRect& r) { return QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1)); }

// A control of rows x cols showing one page of art.
void ShowPage(PaintProbe& vt, const QFont& font, int rows, int cols, bool shading) {
    // Font, rows and columns are set before the resize, so the size taken from sizeHint, and every
    // image sized from vt.size(), follows the final grid.
    vt.SetFont(font);
    vt.SetRows(rows);
    vt.SetCols(cols);
    vt.resize(vt.sizeHint());
    // The seed depends on the column count, so the 80- and 132-column pages get different art;
    // e.g. 80 columns give seed 87.
    vt.Screen.FeedString(bench::ArtPage(rows, cols, 7u + static_cast<std::uint32_t>(cols), shading));
    vt.Screen.ResetDirty();
}

void PaintBench(const QFont& font, int rows, int cols, bool save) {
    PaintProbe vt;
    ShowPage(vt, font, rows, cols, true);
    QImage img(vt.size(), QImage::Format_RGB32);
    QElapsedTimer cold;
    cold.start();
    vt.PaintInto(img);  // fills the glyph cache
    // The first frame is reported on its own and kept out of the timed frames, because it also
    // fills the glyph cache.
    const double coldMs = static_cast<double>(cold.nsecsElapsed()) / 1e6;
    const Timing cell = FrameMs([&] { vt.PaintInto(img); });
    // The returned image is discarded; only the time to produce it counts.
    const Timing image = FrameMs([&] { (void)vt.RenderToImage(); });

    // Where the frame goes: the plan, and the figures replayed as the control draws them.
    std::vector<TPaintOp> ops;
    const TPaintParams params = vt.PaintParams();
    // The plan covers the whole control area in pixels, the same rectangle a full repaint covers.
    const TRect all{0, 0, vt.width(), vt.height()};
    const Timing plan = FrameMs([&] {
        ops.clear();
        // Clearing before each build lets the vector reuse its capacity, and after the last timed
        // call ops holds exactly one frame's plan for the counts below.
        BuildPaintPlan(params, all, ops);
    });
    std::size_t glyphOps = 0, figureOps = 0, fillOps = 0, spanCount = 0, ditherOps = 0, ditherSpans = 0;
    std::vector<TGlyphSpan> spans;
    for (const TPaintOp& op : ops) {
        // Each comparison adds 1 when true and 0 when false.
        glyphOps += op.Kind == TPaintOpKind::Glyph;
        fillOps += op.Kind == TPaintOpKind::Fill;
        if (op.Kind != TPaintOpKind::LineGlyph) continue;
        ++figureOps;
        spans.clear();
        // This counting pass runs once, outside any timing, so the counts describe a single frame.
        LineGlyphSpans(op.Code, op.Rect, spans);
        spanCount += spans.size();
        // Codes 176 to 178 are 0xB0 to 0xB2, the codes FigureChar maps to the three shade
        // characters; they are counted apart so the report shows how many of the rectangles they
        // make.
        if (op.Code >= 176 && op.Code <= 178) {
            ++ditherOps;
            ditherSpans += spans.size();
        }
    }
    // Only the figure ops are replayed here: the cell's background fill, then each span, without
    // the glyph and fill ops, so this figure isolates the cost of drawing line figures.
    const Timing figures = FrameMs([&] {
        QPainter p(&img);
        for (const TPaintOp& op : ops) {
            if (op.Kind != TPaintOpKind::LineGlyph) continue;
            p.fillRect(ToRect(op.Rect), ToColor(op.Bg));
            spans.clear();
            LineGlyphSpans(op.Code, op.Rect, spans);
            const QColor pen = ToColor(op.Pen), brush = ToColor(op.Brush);
            // A span marked Pen takes the op's pen colour; any other span takes its brush colour.
            for (const TGlyphSpan& sp : spans) p.fillRect(ToRect(sp.Rect), sp.Pen ? pen : brush);
        }
    });

    // The same text, one fill and one drawText per line, same font and image.
    std::vector<QString> lines;
    std::vector<QColor> fg, bg;
    // Text and colours are worked out once, outside the timing, so the baseline times only the
    // fills and drawText calls.
    for (int r = 0; r < rows; ++r) {
        const TLine& l = vt.Screen.LineAt(r);
        lines.push_back(LineText(l, cols));
        // Each row takes a single foreground and background from the attribute of its second cell:
        // the low four bits index the foreground and bits 4 to 6 the background; e.g. attribute
        // 0x1E gives foreground 14 and background 1.
        fg.push_back(vt.GetPaletteColor(l.Attr[1] & 15));
        bg.push_back(vt.GetPaletteColor((l.Attr[1] >> 4) & 7));
    }
    const TTermGeometry& g = vt.Geo();
    const int ascent = QFontMetrics(vt.Font()).ascent();
    QImage lineImg(vt.size(), QImage::Format_RGB32);
    auto wholeLines = [&] {
        QPainter p(&lineImg);
        p.setFont(vt.Font());
        for (int r = 0; r < rows; ++r) {
            const int y = g.RowY[r] + g.MarginTop;
            // The fill starts InternalLeading pixels below the row's top, is ColX[cols] wide (the
            // position just past the last column) and one row pitch high.
            p.fillRect(QRect(g.MarginLeft, y + vt.InternalLeading(), g.ColX[cols], g.RowPitch()), bg[r]);
            p.setPen(fg[r]);
            // The baseline sits at the row's top plus the font ascent.
            p.drawText(QPointF(g.MarginLeft, y + ascent), lines[r]);
        }
    };
    // One untimed call warms the glyph cache for this font, so the baseline is timed warm like the
    // per-cell frames.
    wholeLines();
    const Timing line = FrameMs(wholeLines);

    // The ratio is per-cell time over whole-line time; e.g. 1.5 ms against 0.6 ms prints 2.50x.
    std::printf("%3dx%-3d per-cell paint %6.3f ms/frame (best %6.3f, first frame %6.2f)  whole-line drawText %6.3f"
                " (best %6.3f)  ratio %4.2fx (best %4.2fx)\n",
                cols, rows, cell.Median, cell.Best, coldMs, line.Median, line.Best, cell.Median / line.Median,
                cell.Best / line.Best);
    std::printf("        paint plan %6.3f ms; %zu glyph ops, %zu fills; %zu figures as %zu rectangles %6.3f ms"
                " (%zu shading cells make %zu of them); RenderToImage %6.3f ms/frame\n",
                plan.Median, glyphOps, fillOps, figureOps, spanCount, figures.Median, ditherOps, ditherSpans,
                image.Median);
    {
        // A second control with dotted shading turned off shows what the shading figures cost; its
        // first, untimed paint warms the caches first.
        PaintProbe plain;
        ShowPage(plain, font, rows, cols, false);
        QImage plainImg(plain.size(), QImage::Format_RGB32);
        plain.PaintInto(plainImg);
        const Timing t = FrameMs([&] { plain.PaintInto(plainImg); });
        std::printf("        the same art with solid blocks in place of dotted shading: %6.3f ms/frame (best %6.3f)\n",
                    t.Median, t.Best);
    }
    // Only the 24-row frame is judged against the goal.
    if (rows == 24) {
        // Both limits must hold; e.g. 1.8 ms per cell against 0.5 ms whole-line is under 2 ms but
        // over 1.5 ms, so it prints MISSED.
        auto verdict = [](double cellMs, double lineMs) { return cellMs <= 2.0 && cellMs <= 3 * lineMs ? "met" : "MISSED"; };
        std::printf("        goal 80x24 <= 2 ms and <= 3x whole-line: %s on the median, %s on the best frame\n",
                    verdict(cell.Median, line.Median), verdict(cell.Best, line.Best));
    }
    if (save && rows == 24) {
        // %1 takes the column count and %2 the row count, e.g. termpaint-80x24.png.
        img.save(QStringLiteral("termpaint-%1x%2.png").arg(cols).arg(rows));
        lineImg.save(QStringLiteral("termpaint-%1x%2-lines.png").arg(cols).arg(rows));
    }
}

// The telnet terminal with its paints timed.
class TimedVT : public TTnEmulVT {
public:
    using TTnEmulVT::TTnEmulVT;
    // Number of paint events handled so far.
    int Paints = 0;
    // Total nanoseconds spent inside the base paintEvent, summed over all paints.
    qint64 PaintNs = 0;
    // Clock time at the end of the most recent paint.
    qint64 LastPaintEnd = 0;
    // Runs after each paint once the counters are updated, so a callback that ends the loop sees
    // the final figures.
    std::function<void()> AfterPaint;
    // Must be set before the first paint, since paintEvent reads it without a check.
    QElapsedTimer* Clock = nullptr;

protected:
    // Wraps the base paint between two readings of the shared clock, so paint times line up with
    // the byte times RunStream takes from the same clock.
    void paintEvent(QPaintEvent* e) override {
        const qint64 t0 = Clock->nsecsElapsed();
        TTnEmulVT::paintEvent(e);
        LastPaintEnd = Clock->nsecsElapsed();
        PaintNs += LastPaintEnd - t0;
        ++Paints;
        if (AfterPaint) AfterPaint();
    }
};

// Ok needs the whole stream received, the marker shown on the cursor row and a paint ending after
// the last byte. Seconds runs from the first byte to the last paint, PaintSeconds sums the paint
// time, and TailMs runs from the last byte to the last paint.
struct StreamRun {
    bool Ok = false, Shown = false;
    std::size_t Received = 0;
    int Chunks = 0, Paints = 0;
    double Seconds = 0, PaintSeconds = 0, TailMs = 0;
};

// One connection: the host sends the whole stream; timed from the first data byte the
// terminal receives to the end of the first paint after the last one.
StreamRun RunStream(const QFont& font, const std::string& stream) {
    StreamRun out;
    TelnetSender host(stream);
    // Port 0 means the host could not bind or listen; the run returns with Ok false.
    if (host.Port() == 0) return out;
    QElapsedTimer clock;
    clock.start();
    TimedVT vt;
    vt.Clock = &clock;
    vt.SetFont(font);
    vt.SetRows(24);
    vt.SetGraphicDraw(true);
    vt.resize(vt.sizeHint());
    vt.show();

    qint64 firstByte = -1, lastByte = -1;
    QEventLoop loop;
    // Called for each received chunk. lastByte is set only once, when the running count first
    // reaches the stream size.
    vt.AfterDataAvailable = [&](TTnEmulVT*, char*, int& len) {
        if (firstByte < 0) firstByte = clock.nsecsElapsed();
        out.Received += static_cast<std::size_t>(len);
        ++out.Chunks;
        if (out.Received >= stream.size() && lastByte < 0) lastByte = clock.nsecsElapsed();
    };
    // The loop ends at the first paint after the last byte arrived, so the measured time includes
    // drawing the final screen.
    vt.AfterPaint = [&] {
        if (lastByte >= 0) loop.quit();
    };
    // A closed session or a failed connect also ends the loop; Ok then stays false unless the last
    // byte had already arrived and been painted.
    vt.OnSessionClosed = [&](TTnEmulVT*) { loop.quit(); };
    vt.OnSessionConnected = [&](TTnEmulVT* t) {
        if (t->Error() != 0) loop.quit();
    };
    // A 120-second cap keeps a stalled stream from hanging the benchmark; the run then reports
    // failure through Ok.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    vt.SetAddress("127.0.0.1", std::to_string(host.Port()));
    vt.Connect();
    loop.exec();

    // The stream ends on a line holding the marker at column 0, and its escape part only sets
    // attributes, so the first 16 text bytes of the cursor row should be exactly the 16 marker
    // characters.
    const TLine& last = vt.Screen.LineAt(vt.Screen.Row());
    out.Shown = std::string_view(reinterpret_cast<const char*>(last.Text), 16) == "END OF BOARD ART";
    // LastPaintEnd >= lastByte makes sure the paint counted came after the last byte.
    out.Ok = lastByte >= 0 && out.Shown && vt.LastPaintEnd >= lastByte;
    out.Seconds = static_cast<double>(vt.LastPaintEnd - firstByte) / 1e9;
    out.PaintSeconds = static_cast<double>(vt.PaintNs) / 1e9;
    out.Paints = vt.Paints;
    // E.g. last byte at 2.000 s and last paint ending at 2.004 s give 4.00 ms.
    out.TailMs = static_cast<double>(vt.LastPaintEnd - lastByte) / 1e6;
    vt.Disconnect();
    return out;
}

void StreamBench(const QFont& font) {
    // 16 << 20 is 16,777,216 bytes.
    constexpr std::size_t kBytes = 16u << 20;
    const std::string marker = "\x1b[0;1;33mEND OF BOARD ART";
    const std::string stream = bench::ArtStream(kBytes, 80, marker);

    // The screen and the terminal's byte feed alone, in the connection's 2048-byte chunks.
    {
        TScreen screen;
        screen.SetRowCount(24);
        QElapsedTimer t;
        t.start();
        // substr clamps the final chunk to whatever remains.
        for (std::size_t at = 0; at < stream.size(); at += 2048)
            screen.FeedString(std::string_view(stream).substr(at, 2048));
        std::printf("stream  screen parse alone            %7.1f MB/s\n",
                    static_cast<double>(stream.size()) / (static_cast<double>(t.nsecsElapsed()) / 1e9) / 1e6);
    }
    {
        TTnEmulVT vt;
        vt.SetFont(font);
        vt.SetRows(24);
        vt.SetGraphicDraw(true);
        // CnxDataAvailable takes a mutable char pointer, so a copy is fed and stream stays as it
        // was for the connection runs.
        std::string work = stream;
        QElapsedTimer t;
        t.start();
        for (std::size_t at = 0; at < work.size(); at += 2048)
            vt.CnxDataAvailable(work.data() + at, static_cast<int>(std::min<std::size_t>(2048, work.size() - at)));
        std::printf("stream  terminal feed, no socket/paint %7.1f MB/s\n",
                    static_cast<double>(stream.size()) / (static_cast<double>(t.nsecsElapsed()) / 1e9) / 1e6);
    }

    std::vector<StreamRun> runs;
    // Three full runs; the first failure prints what was received and stops the stream benchmark
    // without a rate.
    for (int round = 0; round < 3; ++round) {
        StreamRun r = RunStream(font, stream);
        if (!r.Ok) {
            std::printf("stream  FAILED: %zu of %zu bytes received, end of the art %s\n", r.Received, stream.size(),
                        r.Shown ? "shown" : "not shown");
            return;
        }
        runs.push_back(r);
    }
    // After sorting by Seconds, the front is the fastest run and index 1 of the three is the
    // median.
    std::sort(runs.begin(), runs.end(), [](const StreamRun& a, const StreamRun& b) { return a.Seconds < b.Seconds; });
    const StreamRun& best = runs.front();
    const StreamRun& median = runs[runs.size() / 2];
    // MB here is 1e6 bytes; e.g. 16,777,216 bytes in 2 s is 8.4 MB/s.
    auto rate = [&](const StreamRun& r) { return static_cast<double>(r.Received) / r.Seconds / 1e6; };
    std::printf("stream  16 MB board art over loopback telnet to TTnEmulVT 80x24, bytes received to last paint:"
                " %6.1f MB/s (best of %zu %6.1f MB/s, %.2f s)\n",
                rate(median), runs.size(), rate(best), best.Seconds);
    std::printf("        %d chunks, %d paints taking %.3f s (%.2f ms each), last byte to last paint %.2f ms\n",
                best.Chunks, best.Paints, best.PaintSeconds,
                best.Paints ? best.PaintSeconds * 1e3 / best.Paints : 0.0, best.TailMs);
}

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform is set only when none was chosen, so a platform given in the
    // environment is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // removeAll strips --save wherever it appears, so the remaining arguments are read by position
    // as face, then points.
    const bool save = args.removeAll(QStringLiteral("--save")) > 0;
    const QString face = !args.isEmpty() ? args[0] : QStringLiteral("細明體");
    // Sizes below 6 points are raised to 6; a value that is not a number makes toInt return 0 and
    // so also gives 6.
    const int points = args.size() > 1 ? std::max(6, args[1].toInt()) : 12;
    const QFont font = MakeTerminalFont(face, points);
    std::printf("font %s %d pt -> %s, platform %s\n", face.toUtf8().constData(), points,
                QFontInfo(font).family().toUtf8().constData(), QGuiApplication::platformName().toUtf8().constData());
    double load[3] = {0, 0, 0};
    // getloadavg returns the number of samples it got, or −1 on failure, in which case the line is
    // skipped.
    if (getloadavg(load, 3) > 0) std::printf("load average %.1f on %u threads\n", load[0], std::thread::hardware_concurrency());
    // Only this 24-row run checks the goal and saves images; the 132x50 run prints figures only.
    PaintBench(font, 24, 80, save);
    PaintBench(font, 50, 132, save);
    StreamBench(font);
    return 0;
}
