// Benchmark: a paste the tab's code page cannot hold — the clipboard's text read and
// checked, and the refusal built that names what it lacks — against the text's length.
//
// Run in a Release build:  QT_QPA_PLATFORM=offscreen bench_paste
// The check is linear in the text: the time per character stays flat as the text grows
// (the list of what is lacked once took a search of the list per character: 400,000
// CJK Extension B characters, 40,000 of them different, took 27.7 s).
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/clipboard.h"

using namespace norva;

namespace {

// n characters cycling through `distinct` different ones from `first`.
QString Cycle(char32_t first, int distinct, int n) {
    std::u32string text;
    text.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) text.push_back(first + static_cast<char32_t>(i % distinct));
    return QString::fromStdU32String(text);
}

// Milliseconds for the paste's read and check of text, best of three; the refusal's length.
double Refuse(const QString& text, CodePage cp, qsizetype* whyLength) {
    QGuiApplication::clipboard()->setText(text);
    double best = 1e18;
    for (int run = 0; run < 3; ++run) {
        QString why;
        QElapsedTimer clock;
        clock.start();
        const auto bytes = ClipboardBytes(cp, &why);
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (bytes) std::fprintf(stderr, "unexpected: the text was taken\n");
        *whyLength = why.size();
        if (ms < best) best = ms;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::printf("%-34s %9s %9s %10s %12s\n", "text", "chars", "ms", "ns/char", "message");
    struct Row {
        const char* name;
        char32_t first;
        int distinctPerTen;  // different characters per ten of the text
        CodePage cp;
    } rows[] = {
        {"CJK Ext-B, 1 in 10 different", 0x20000, 1, CodePage::Big5},
        {"Hangul, up to 11,172 different", 0xAC00, 10, CodePage::Big5},
    };
    for (const Row& r : rows) {
        for (const int n : {25000, 50000, 100000, 200000, 400000}) {
            const int distinct = std::max(1, n / 10 * r.distinctPerTen);
            // Hangul syllables run to U+D7A3 (11,172 of them).
            const int cap = r.first == 0xAC00 ? 11172 : distinct;
            qsizetype whyLength = 0;
            const double ms = Refuse(Cycle(r.first, std::min(distinct, cap), n), r.cp, &whyLength);
            std::printf("%-34s %9d %9.1f %10.1f %9lld ch\n", r.name, n, ms, ms * 1e6 / n,
                        static_cast<long long>(whyLength));
        }
    }
    return 0;
}
