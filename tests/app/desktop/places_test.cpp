// Both programs on the desktop with settings that place their windows past any screen:
// norva.ini with the window's top and left at the largest integer and the bars' rows and
// positions at the ends of the integers, zendrix.ini with its place and size so. Each
// window comes up on the screen and no larger than it (norva's after its fit to the
// terminal), the program stays small, and the window manager's close ends it normally
// and writes places on the screen back.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRect>

#include <fstream>
#include <map>

#include "app/instance/instancekit.h"
#include "common/configparser.h"
#include "desktopkit.h"
#include "programsetup.h"

using desktopkit::Shot;
using desktopkit::Xdotool;

extern desktopkit::Desktop* g_desktop;

namespace {

class PlacesOnDesktop : public desktopkit::ProgramsOnDesktop {
protected:
    // The shown window of a process whose title ends so.
    static QString WindowOf(QProcess* p, const QString& titleEnd) {
        for (const QString& id : Xdotool({"search", "--onlyvisible", "--pid", QString::number(p->processId()), "--name", "."})
                                     .split('\n', Qt::SkipEmptyParts))
            if (Xdotool({"getwindowname", id}).endsWith(titleEnd)) return id;
        return {};
    }
    // Where the X server has a window: its place and size.
    static QRect Geometry(const QString& id) {
        std::map<QString, int> v;
        for (const QString& line : Xdotool({"getwindowgeometry", "--shell", id}).split('\n'))
            v[line.section('=', 0, 0)] = line.section('=', 1).toInt();
        return QRect(v["X"], v["Y"], v["WIDTH"], v["HEIGHT"]);
    }
    // The peak resident memory of a process so far, in bytes.
    static std::size_t PeakResident(qint64 pid) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
        return 0;
    }
};

}  // namespace

TEST_F(PlacesOnDesktop, StoredPlacesPastTheScreenBringTheWindowsOntoIt) {
    const QRect screen(0, 0, 1024, 768);
    struct Case {
        const char* name;
        QString program, file, titleEnd;
        std::string ini;
    } cases[] = {
        {"norva", "norva", "norva.ini", "NORVA",
         "[Application]\r\nSingleInstance=1\r\n[Window]\r\nTop=2147483647\r\nLeft=2147483647\r\n"
         "[View]\r\nScriptWin=1\r\n[Dock]\r\nToolbar=2\r\nToolbarDockRow=-2147483648\r\n"
         "ToolbarDockPos=2147483647\r\nUserDefineKeyBar=3\r\nUserDefineKeyBarDockRow=2147483647\r\n"
         "UserDefineKeyBarDockPos=-2147483648\r\n"},
        {"zendrix, the largest integers", "zendrix", "zendrix.ini", "Zendrix",
         "[Window]\r\nTop=2147483647\r\nLeft=2147483647\r\nWidth=2147483647\r\nHeight=2147483647\r\n"},
        {"zendrix, 100000", "zendrix", "zendrix.ini", "Zendrix",
         "[Window]\r\nTop=-100000\r\nLeft=100000\r\nWidth=100000\r\nHeight=100000\r\n"},
    };
    for (const Case& c : cases) {
        const QString exe = QStringLiteral(NORVA_BIN_DIR "/") + c.program;
        QFile ini(home.filePath(c.file));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(c.ini.data(), qint64(c.ini.size()));
        ini.close();
        procs.push_back(std::make_unique<QProcess>());
        QProcess* p = procs.back().get();
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(exe);
        QString id;
        ASSERT_TRUE(testkit::WaitFor([&] { return !(id = WindowOf(p, c.titleEnd)).isEmpty(); }, 60000)) << c.name;
        Xdotool({"windowactivate", "--sync", id});
        // The client area no larger than the screen, its corner on it (the frame around it
        // is the window manager's to place).
        const QRect at = Geometry(id);
        EXPECT_TRUE(at.width() <= screen.width() && at.height() <= screen.height() && screen.contains(at.topLeft()))
            << c.name << ": " << at.x() << "," << at.y() << " " << at.width() << "x" << at.height();
        const std::size_t peak = PeakResident(p->processId());
        std::printf("%s: window %d,%d %dx%d, peak resident %.1f MB\n", c.name, at.x(), at.y(), at.width(), at.height(),
                    peak / 1e6);
        EXPECT_LT(peak, std::size_t(1) << 30) << c.name;
        EXPECT_TRUE(desktopkit::Desktop::Picture(Shot(QStringLiteral("places-%1.png").arg(c.program))));

        Xdotool({"key", "alt+F4"});
        EXPECT_EQ(Finish(p, 60000), 0) << c.name << ": ended normally";
        std::map<QString, int> saved;
        for (const QString& line : testini::ReadWithConfigParser(home.filePath(c.file).toStdString()).split('\n')) {
            const QString section = line.section(' ', 0, 0), entry = line.section(' ', 1);
            if (section == "Window" || section == "Dock") saved[entry.section('=', 0, 0)] = entry.section('=', 1).toInt();
        }
        // The frame's corner and the client size, as the file keeps them, within the screen.
        const QRect written(saved["Left"], saved["Top"], saved["Width"], saved["Height"]);
        EXPECT_TRUE(screen.contains(written)) << c.name << ": " << written.x() << "," << written.y() << " "
                                              << written.width() << "x" << written.height();
        if (c.program == "norva") {
            for (const char* k : {"ToolbarDockRow", "UserDefineKeyBarDockRow"}) {
                EXPECT_GE(saved[k], 0) << k;
                EXPECT_LE(saved[k], 100) << k;
            }
        }
    }
}
