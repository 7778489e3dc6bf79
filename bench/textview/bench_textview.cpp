// Benchmark: parse a 20,000-line colour article into the store, paint its first page,
// and scroll by pages, printing the figures.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QPainter>
#include <QWindow>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "shared/colortext.h"
#include "shared/iniplus.h"
#include "shared/textview.h"

namespace {

std::vector<std::string> Article(size_t lines) {
    std::mt19937 rng(42);
    const char* big5[] = {"\xA4\xA4", "\xA4\xE5", "\xA6\x72", "\xB4\xFA", "\xB8\xD5", "\xA5\x5C"};
    std::vector<std::string> out;
    out.reserve(lines);
    for (size_t i = 0; i < lines; ++i) {
        std::string s;
        // The loop stops once a line reaches 90 bytes, so a line can pass 90 by up to one piece.
        while (s.size() < 90) {
            switch (rng() % 6) {
            case 0: s += "\x1b[1;3" + std::to_string(rng() % 8) + "m"; break;
            // The foreground here is 1 to 7, while the first case picks 0 to 7.
            case 1: s += "\x1b[4" + std::to_string(rng() % 8) + ";3" + std::to_string(1 + rng() % 7) + "m"; break;
            case 2: s += "\x1b[m"; break;
            default:
                for (int k = 0; k < 4; ++k) s += big5[rng() % 6];
                s += " text ";
            }
        }
        if (i % 50 == 0) s += " http://example.org/" + std::to_string(i);
        out.push_back(std::move(s));
    }
    return out;
}

// Fractional milliseconds since the last start() of t.
double Ms(QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::vector<std::string> lines = Article(20000);
    size_t bytes = 0;
    for (const auto& l : lines) bytes += l.size();

    norva::TColorStringList store;
    QElapsedTimer t;
    double best = 1e9, first = 0;
    // Five parses into the same store: the first one alone includes allocating fresh memory, and
    // the best one is reported as the steady rate.
    for (int round = 0; round < 5; ++round) {
        t.start();
        store.LoadFromStrings(lines);
        const double ms = Ms(t);
        if (round == 0) first = ms;
        best = std::min(best, ms);
    }
    // E.g. 2 MB parsed in 20 ms prints 100.0 MB/s.
    std::printf("parse, first round into fresh memory: %.2f ms = %.1f MB/s\n", first, double(bytes) / 1e6 / (first / 1e3));
    std::printf("parse: %zu lines, %.2f MB in %.2f ms = %.1f MB/s (goal >= 50 MB/s)\n", lines.size(),
                double(bytes) / 1e6, best, double(bytes) / 1e6 / (best / 1e3));

    norva::TTextView view;
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setPixelSize(16);
    view.setFont(f);
    view.resize(1024, 768);
    view.show();
    // Waits up to 100 rounds of at most 10 ms each for the window to be exposed before any paint
    // is timed.
    for (int i = 0; i < 100 && !(view.windowHandle() && view.windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QImage page(view.viewport()->size(), QImage::Format_RGB32);

    // Cold: the process's first paint, fonts and glyph caches loaded on the way.
    t.start();
    view.SetColorList(&store);
    view.viewport()->render(&page);
    const double cold = Ms(t);
    // Warm: a freshly parsed article bound to a running view.
    norva::TColorStringList second;
    // Dropping the first 1,000 lines gives a different 19,000-line article, so the bind is not of
    // text already shown.
    std::vector<std::string> shifted(lines.begin() + 1000, lines.end());
    t.start();
    second.LoadFromStrings(shifted);
    const double warmParse = Ms(t);
    view.SetColorList(&second);
    view.viewport()->render(&page);
    // t has run since the second parse began, so this covers parse, bind and paint; warmParse is
    // subtracted when printing.
    const double warm = Ms(t);
    std::printf("first page of %d x %d cells after the parse: bind + paint %.2f ms (goal < 20 ms); "
                "the process's very first paint %.2f ms; a fresh 19,000-line parse before it %.2f ms\n",
                view.VisibleCols(), view.VisibleRows(), warm - warmParse, cold, warmParse);

    const int rounds = 50;
    t.start();
    // QWidget::repaint paints at once, so each loop turn times one full paint.
    for (int i = 0; i < rounds; ++i) view.viewport()->repaint();
    const double paint = Ms(t) / rounds;
    t.start();
    for (int i = 0; i < rounds; ++i) {
        view.ScrollByCode(Qt::Vertical, norva::TTextView::ScrollCode::PageDown);
        view.viewport()->repaint();
    }
    const double page1 = Ms(t) / rounds;
    t.start();
    // Line scrolls are not followed by repaint; processEvents lets any queued updates paint inside
    // the timing.
    for (int i = 0; i < rounds * 4; ++i) {
        view.ScrollByCode(Qt::Vertical, norva::TTextView::ScrollCode::LineDown);
        QCoreApplication::processEvents();
    }
    const double line1 = Ms(t) / (rounds * 4);
    std::printf("full repaint %.2f ms; page scroll + repaint %.2f ms (goal <= full repaint); line scroll %.2f ms\n",
                paint, page1, line1);

    // A hand-over file of 20,000 keys: written in one batch, then read key by key.
    QTemporaryDir dir;
    const std::string ini = dir.filePath(QStringLiteral("norva2zendrix.ini")).toStdString();
    t.start();
    {
        norva::TIniPlus w(ini);
        w.BeginUpdate();
        // 200 sections of 50 indices with two keys each make 20,000 keys, all written between
        // BeginUpdate and EndUpdate.
        for (int s = 1; s <= 200; ++s)
            for (int i = 0; i < 50; ++i) {
                const std::string sec = "SECTION" + std::to_string(s);
                w.WriteString(sec, "POSTNAME" + std::to_string(i), "M.1234567890.A");
                w.WriteString(sec, "POSTTITLE" + std::to_string(i), "\xA4\xA4\xA4\xE5 title");
            }
        w.EndUpdate();
    }
    const double write = Ms(t);
    t.start();
    norva::TIniPlus r(ini);
    size_t got = 0;
    for (int s = 1; s <= 200; ++s)
        for (int i = 0; i < 50; ++i) {
            const std::string sec = "SECTION" + std::to_string(s);
            // Summing the lengths of the values read keeps the reads from being skipped; a key
            // that is missing adds 0.
            got += r.ReadString(sec, "POSTNAME" + std::to_string(i), "").size();
            got += r.ReadString(sec, "POSTTITLE" + std::to_string(i), "").size();
        }
    std::printf("ini: 20000 keys written in one batch %.2f ms, read back key by key %.2f ms (goal < 1 s; %zu bytes)\n",
                write, Ms(t), got);
    return 0;
}
