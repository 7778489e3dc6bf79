// The program's start as norva's main runs it: the window shows with its first tab, the
// article reader is made at the event loop's first turn after the window is shown, and
// the media library is loaded only when a sound is about to play.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTabWidget>
#include <QTimer>

#include <fstream>
#include <string>
#include <vector>

#include "app/ui/aread.h"
#include "app/ui/programstart.h"
#include "app/ui/tnform.h"
#include "platform/sound/soundsink.h"
#include "platform/startsteps.h"

using namespace norva;

namespace {

// A library counts as loaded once any mapping's path in /proc/self/maps contains the name, which
// ties this check to Linux.
bool Mapped(const char* library) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(library) != std::string::npos) return true;
    return false;
}

TTelnetForm* MainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TTelnetForm*>(w)) return form;
    return nullptr;
}

// OnStep runs inside RunNorva and the test reads its findings only after RunNorva returns, so they
// live in this global.
struct Seen {
    std::vector<std::string> steps;
    // This starts true so that the expectation against it also fails if the "main window shown"
    // step never fires; mediaBeforeSound starts true for the same reason.
    bool readerAtShow = true;
    bool visible = false, reader = false;
    int tabs = 0;
    bool mediaBeforeSound = true, prepared = false, mediaAfterPrepare = false;
    bool quitSent = false;
};
Seen seen;

void OnStep(const char* step) {
    const std::string name(step);
    seen.steps.push_back(name);
    if (name == "main window shown") seen.readerAtShow = AnsiReadForm() != nullptr;
    // Only the first "article reader made" step is examined; quitSent keeps any later one from
    // probing or quitting again.
    if (name != "article reader made" || seen.quitSent) return;
    TTelnetForm* form = MainWindow();
    seen.visible = form && form->isVisible();
    seen.tabs = form ? form->TermPage()->count() : 0;
    seen.reader = AnsiReadForm() != nullptr;
    seen.mediaBeforeSound = Mapped("libQt6Multimedia");
    // Prepare is what loads the media library, so the two Mapped calls around it bracket the load.
    seen.prepared = form && form->MediaPlayer1()->Prepare();
    seen.mediaAfterPrepare = Mapped("libQt6Multimedia");
    seen.quitSent = true;
    // Quitting is queued with a zero timeout, so the event loop ends on its next turn after this
    // callback returns and RunNorva can come back.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

}  // namespace

TEST(ProgramStart, WindowFirstThenReaderAndTheMediaLibraryOnlyForASound) {
    // If the test binary already maps the library, the later before and after checks prove
    // nothing.
    ASSERT_FALSE(Mapped("libQt6Multimedia")) << "the program links the media library";
    SetStartStepSink(OnStep);
    char name[] = "norva";
    char* args[] = {name, nullptr};
    EXPECT_EQ(RunNorva(1, args), 0);
    // The sink is cleared so that steps after this test no longer reach OnStep.
    SetStartStepSink(nullptr);

    ASSERT_TRUE(seen.quitSent) << "the reader was never made";
    // at returns the index of the first matching step or -1, so a missing reader step makes the
    // ordering check fail.
    const auto at = [](const char* step) {
        for (std::size_t i = 0; i < seen.steps.size(); ++i)
            if (seen.steps[i] == step) return static_cast<int>(i);
        return -1;
    };
    EXPECT_GE(at("main window shown"), 0);
    EXPECT_GT(at("article reader made"), at("main window shown"));
    EXPECT_FALSE(seen.readerAtShow) << "the reader is made after the window is shown";
    EXPECT_TRUE(seen.visible);
    EXPECT_EQ(seen.tabs, 1) << "the first tab";
    EXPECT_TRUE(seen.reader);
    EXPECT_FALSE(seen.mediaBeforeSound) << "the media library was loaded by the start";
    EXPECT_TRUE(seen.prepared) << "the sound back end module did not load";
    EXPECT_TRUE(seen.mediaAfterPrepare);
}
