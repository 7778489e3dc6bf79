// Settings file figures: a full norva.ini (five proxies with passwords, three palettes,
// 500 hotkeys) saved and loaded. Goal: each under 50 ms.
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>
#include <cstdlib>

#include "app/model/global.h"
#include "app/model/settings.h"
#include "platform/files.h"

using namespace norva;

namespace {

// A main window that holds what the settings ask for and does nothing else.
class QuietWindow : public SettingsWindow {
public:
    // Fixed geometry, so every save writes the same window values.
    int WindowTop() const override { return 10; }
    int WindowLeft() const override { return 20; }
    int WindowWidth() const override { return 651; }
    int WindowHeight() const override { return 520; }
    void SetWindowTopLeft(int, int) override {}
    bool IsMaximized() const override { return false; }
    void MaximizeWindow() override {}
    // Action and bar states are held per index in the arrays below, so whatever a load sets can be
    // read back by a save.
    bool ActionChecked(SavedAction a) const override { return checked_[int(a)]; }
    void SetActionChecked(SavedAction a, bool on) override { checked_[int(a)] = on; }
    DockPlace BarDockPlace(SavedBar bar) const override { return places_[int(bar)]; }
    void SetBarDockPlace(SavedBar bar, const DockPlace& p) override { places_[int(bar)] = p; }
    void ShowBarsByActions() override {}
    int CurrentTheme() const override { return 1; }
    void ExecuteThemeAction(int) override {}
    void RegisterActivateHotKey() override {}
    void SetIdleTimerEnabled(bool) override {}
    void StartIdleWatch() override {}
    void StopIdleWatch() override {}
    void ApplyMiniToTray() override {}
    void ShowFileNotice(const std::string&) override {}
    void BuildFirstTab() override {}
    void TermPageResize() override {}
    void SetStatusPanelText(int, std::string_view) override {}

private:
    // All actions start unchecked.
    bool checked_[16] = {};
    DockPlace places_[2];
};

// Milliseconds since `t` started; the timer keeps running.
double Ms(QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

// Upper-middle value of a sorted copy; 19 saves give the tenth smallest.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void Report(const char* what, double ms, double goal) {
    // "OVER" is appended when `ms` reaches or passes the goal.
    std::printf("%-44s %8.2f ms   (goal < %.0f ms)%s\n", what, ms, goal, ms < goal ? "" : "   OVER");
}

}  // namespace

int main() {
    QTemporaryDir dir;
    // Both homes point into the temporary folder before any settings call, so saves and loads
    // touch only files removed at exit.
    setenv("NORVA_HOME", (dir.path() + "/program").toLocal8Bit().constData(), 1);
    setenv("XDG_DATA_HOME", (dir.path() + "/xdg").toLocal8Bit().constData(), 1);

    // Fills every proxy slot with a host, a port and a user and password.
    for (int i = 0; i < kProxySlots; ++i) {
        TSocksSetting& s = SocksSettings[std::size_t(i)];
        s = {"proxy" + std::to_string(i) + ".example.org", "1080", 5, true, "user", "pass\xa5\x5cword"};
    }
    for (auto& pal : Palettes)
        for (int i = 0; i < 16; ++i) pal[std::size_t(i)] = 0x00102030 + i;
    // 500 hotkeys: categories cycle through ten names and CmdType through 0 to 2.
    for (int i = 0; i < 500; ++i) {
        THotkeyEntry e;
        e.Caption = "\xa7\xd6\xb1\xb6\xc1\xe4 " + std::to_string(i);  // 快捷鍵
        e.Object = std::make_unique<TScriptObj>();
        e.Object->Category = "\xa4\xc0\xc3\xfe" + std::to_string(i % 10);  // 分類
        e.Object->Command = "s^M" + std::string(40, 'x') + "^M";
        e.Object->CmdType = i % 3;
        HotkeyList.push_back(std::move(e));
    }
    QuietWindow w;
    std::string why;
    std::vector<double> saves, loads;
    double first = 0;
    constexpr int kRounds = 20;
    // Twenty saves. The first creates the file and is reported alone; the other 19 replace it and
    // give the median.
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer t;
        t.start();
        // On failure the reason filled into `why` is printed and the run stops.
        if (!SaveSettings(w, &why)) {
            std::printf("save failed: %s\n", why.c_str());
            return 1;
        }
        const double ms = Ms(t);
        if (round == 0) first = ms;
        else saves.push_back(ms);
    }
    std::string file;
    // The file is read once, only for its size in the report.
    ReadWholeFile(ProgramSettingsFile(), file);
    for (int round = 0; round < kRounds; ++round) {
        // A fresh window each round, so each load writes into new state.
        QuietWindow fresh;
        QElapsedTimer t;
        t.start();
        // Both calls are timed together: first with no window and `true`, then into the window.
        // The report counts this as the pre-pass plus the full load.
        LoadSettings(nullptr, true);
        LoadSettings(&fresh, false);
        loads.push_back(Ms(t));
        // After every load HotkeyList must hold exactly 500 entries, otherwise the run fails.
        if (HotkeyList.size() != 500) {
            std::printf("load lost hotkeys: %zu\n", HotkeyList.size());
            return 1;
        }
    }
    std::printf("norva.ini: %zu bytes, 5 proxies, 3 palettes, 500 hotkeys\n", file.size());
    Report("save (first, creating the file)", first, 50);
    Report("save (median of 19, replacing it)", Median(saves), 50);
    Report("full load with pre-pass (median of 20)", Median(loads), 50);
    // `saves` has 19 entries and `loads` 20, so neither maximum is taken over an empty range.
    std::printf("  (slowest save %.2f ms, slowest load %.2f ms; a save ends in an fsync)\n",
                *std::max_element(saves.begin(), saves.end()), *std::max_element(loads.begin(), loads.end()));
    return 0;
}
