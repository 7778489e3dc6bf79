// Figures of the small windows, each against its goal:
//  - a 10,000-message log: ShowLog to the first paint (< 200 ms), the export (< 100 ms),
//    20 openings in a row (memory at the end within 2 MB of the first);
//  - the input window's Wrap of 1 MB of Big5 text: the wrap alone (< 20 ms), to the
//    repainted memo (< 1 s), 2 MB against 1 MB (<= 2.2 x);
//  - quick connect opened the second time (the kept dialog, < 20 ms);
//  - the hotkey editor with 500 hotkeys opened and closed with the settings save (< 100 ms each).
// Run in a Release build: [QT_QPA_PLATFORM=offscreen] bench_dialogs
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/model/cliptext.h"
#include "app/model/global.h"
#include "app/model/settings.h"
#include "app/ui/dialogs/memounit.h"
#include "app/ui/dialogs/msglogform.h"
#include "app/ui/dialogs/qconn.h"
#include "app/ui/dialogs/script.h"
#include "app/ui/dialogs/zovegrid.h"
#include "app/ui/tnform.h"
#include "platform/qcodepage.h"

using namespace norva;

namespace {

// Wall time of one call of f, in milliseconds.
double Ms(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

// Median of the runs: with 5 runs the sorted v[2].
double Median(int runs, const std::function<double()>& f) {
    std::vector<double> v;
    for (int i = 0; i < runs; ++i) v.push_back(f());
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The second field of /proc/self/statm is the number of resident pages, and each is counted here
// as 4 KB.
long RssKb() {
    std::ifstream f("/proc/self/statm");
    long pages = 0, resident = 0;
    f >> pages >> resident;
    return resident * 4;
}

void Line(const char* what, double value, const char* unit, const char* goal, bool met) {
    // Prints the figure aligned in columns, followed by "met" or "MISSED".
    std::printf("%-52s %10.2f %-3s goal %-10s %s\n", what, value, unit, goal, met ? "met" : "MISSED");
}

std::vector<TMsgLog> Messages(int n) {
    std::vector<TMsgLog> v(n);
    const QDateTime t0(QDate(2026, 12, 16), QTime(9, 0));
    for (int i = 0; i < n; ++i) {
        // Every third message (i % 3 == 0) is outgoing and the rest are incoming. Senders cycle
        // through 50 names, and each message is one second after the last.
        v[i].Incoming = i % 3 != 0;
        v[i].Sender = "user" + std::to_string(i % 50);
        v[i].Text = "\xA7\x41\xA6\x6E message " + std::to_string(i) + " \xB4\xFA\xB8\xD5";  // 你好 .. 測試
        v[i].Time = t0.addSecs(i);
    }
    return v;
}

// Big5 prose with words, blanks and line ends, about bytes long.
std::string Big5Text(size_t bytes) {
    std::string s;
    const std::string words[] = {"\xA4\xA4\xA4\xE5", "board ", "\xB4\xFA\xB8\xD5\xA4\xE5\xA6\x72", "reading, ",
                                 "\xAA\x4F\xA5\x44 ", "x"};
    size_t i = 0;
    while (s.size() < bytes) {
        s += words[i % 6];
        // A CRLF follows every 40th piece, so the text has line ends to wrap around. resize then
        // cuts it to exactly the requested size.
        if (++i % 40 == 0) s += "\r\n";
    }
    s.resize(bytes);
    return s;
}

void LogFigures(const QString& dir) {
    const auto msgs = Messages(10000);
    // Each run builds a new form, so ShowLog always starts from an empty window.
    const double show = Median(5, [&] {
        TMsgLogForm form(nullptr, TheDesktop());
        form.resize(640, 400);
        return Ms([&] {
            form.ShowLog(msgs);
            form.show();
            // grab renders the widget, so the time runs up to the first paint.
            form.grab();
        });
    });
    Line("message log 10,000: ShowLog to first paint", show, "ms", "< 200", show < 200);

    // The export is timed on a form that is filled but never shown.
    TMsgLogForm form(nullptr, TheDesktop());
    form.ShowLog(msgs);
    const std::string path = (dir + "/log.txt").toStdString();
    const double save = Median(5, [&] { return Ms([&] { form.MsgGrid()->SaveToTextFile(path); }); });
    Line("message log 10,000: export", save, "ms", "< 100", save < 100);

    long first = 0;
    // Each form is destroyed at the end of its block, and pending deleteLater objects are then
    // deleted. The baseline is the memory after the first opening, so first-time costs are left
    // out.
    for (int i = 0; i < 20; ++i) {
        {
            TMsgLogForm f(nullptr, TheDesktop());
            f.ShowLog(msgs);
            f.show();
            f.grab();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (i == 0) first = RssKb();
    }
    // The statm figures are in KB; dividing by 1024 gives MB for the 2 MB goal.
    const double grown = double(RssKb() - first) / 1024.0;
    Line("message log: 20 openings, growth after the first", grown, "MB", "<= 2", grown <= 2);
}

void WrapFigures() {
    // WrapLen is saved here and restored at the end, since WrapFigures sets it to 78.
    const int oldWrap = WrapLen;
    WrapLen = 78;
    // The texts are 1,048,576 and 2,097,152 bytes, so linear work would give a ratio of 2.0; the
    // goal allows up to 2.2.
    const std::string one = Big5Text(1 << 20), two = Big5Text(2 << 20);
    const double w1 = Median(5, [&] { return Ms([&] { WrapText(one, WrapLen, "\r\n"); }); });
    const double w2 = Median(5, [&] { return Ms([&] { WrapText(two, WrapLen, "\r\n"); }); });
    Line("input window: wrap of 1 MB Big5 (the wrap alone)", w1, "ms", "< 20", w1 < 20);
    Line("input window: wrap of 2 MB against 1 MB", w2 / w1, "x", "<= 2.2", w2 / w1 <= 2.2);

    auto memoMs = [&](const std::string& text) {
        return Median(3, [&] {
            TMemoForm memo(TheDesktop());
            // WA_DeleteOnClose is switched off because the memo lives on the stack.
            memo.setAttribute(Qt::WA_DeleteOnClose, false);
            memo.resize(640, 480);
            memo.Memo1()->setPlainText(Big5ToUnicode(text));
            memo.show();
            memo.grab();
            // Filling and first painting the memo happen before the timer starts, so only
            // btnWrapClick and the repaint are timed.
            return Ms([&] {
                memo.btnWrapClick();
                memo.grab();
            });
        });
    };
    const double m1 = memoMs(one), m2 = memoMs(two);
    Line("input window: Wrap of 1 MB to the repainted memo", m1, "ms", "< 1000", m1 < 1000);
    Line("input window: Wrap to the memo, 2 MB against 1 MB", m2 / m1, "x", "<= 2.2", m2 / m1 <= 2.2);
    WrapLen = oldWrap;
}

void QuickConnectFigure() {
    TQuickConnectForm* qc = nullptr;
    // The first opening includes building the dialog. The same object is then shown and hidden
    // five more times.
    const double first = Ms([&] {
        qc = new TQuickConnectForm(nullptr, TheDesktop());
        qc->show();
        qc->grab();
        qc->hide();
    });
    const double again = Median(5, [&] {
        return Ms([&] {
            qc->show();
            qc->grab();
            qc->hide();
        });
    });
    std::printf("%-52s %10.2f ms\n", "quick connect: first opening (made)", first);
    Line("quick connect: second opening (kept)", again, "ms", "< 20", again < 20);
    delete qc;
}

void EditorFigure() {
    TTelnetForm window{TheDesktop()};
    ClearHotkeyList();
    for (int i = 0; i < 500; ++i) {
        auto obj = std::make_unique<TScriptObj>();
        // Command types cycle through 0, 1 and 2, and categories through 20 names.
        obj->CmdType = i % 3;
        obj->Category = "cat" + std::to_string(i % 20);
        obj->Command = "macro " + std::to_string(i) + "^M";
        HotkeyList.push_back({"hotkey " + std::to_string(i), std::move(obj)});
    }
    std::vector<double> opens, closes;
    for (int i = 0; i < 5; ++i) {
        TScriptForm* form = nullptr;
        opens.push_back(Ms([&] {
            form = new TScriptForm(&window, TheDesktop());
            form->show();
            form->grab();
        }));
        // The save hook is attached after the timed opening, so the timed close includes saving
        // the window's settings.
        form->SaveSettings = [&] { return SaveSettings(window); };
        closes.push_back(Ms([&] { form->done(QDialog::Accepted); }));
        delete form;
    }
    std::sort(opens.begin(), opens.end());
    std::sort(closes.begin(), closes.end());
    // With five sorted timings, index 2 is the median.
    Line("hotkey editor, 500 hotkeys: open", opens[2], "ms", "< 100", opens[2] < 100);
    Line("hotkey editor, 500 hotkeys: close with the save", closes[2], "ms", "< 100", closes[2] < 100);
    // Shows how many hotkeys the list holds after five accepted closes.
    std::printf("%-52s %10zu\n", "  hotkeys after the closes", HotkeyList.size());
    ClearHotkeyList();
}

// The offscreen platform says at every fixed-size dialog that it has no size hints.
void QuietOffscreen(QtMsgType type, const QMessageLogContext& ctx, const QString& text) {
    // Messages that contain propagateSizeHints are dropped; every other message goes to stderr in
    // the usual format.
    if (text.contains(QLatin1String("propagateSizeHints"))) return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, ctx, text)));
}

}  // namespace

int main(int argc, char** argv) {
    // The handler is installed before QApplication, so messages from starting the platform also
    // pass through it.
    qInstallMessageHandler(QuietOffscreen);
    // The offscreen platform is used only when the caller has not chosen one.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("NORVA_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    ResetPalettesToStandard();
    LogFigures(home.path());
    WrapFigures();
    QuickConnectFigure();
    EditorFigure();
    return 0;
}
