// Both programs come back as the user left them. zendrix, maximised (or maximised and then
// minimised by the window manager) when norva hands it a batch, shows the batch in its
// maximised window; a normal window comes back at its normal size. norva, when the folder
// its hand-over socket would live in belongs to another user: the window says so once,
// naming the folder and its owner, a second start opens a window of its own, and the
// other user's folder is left as it was. norva maximised and hidden into the tray, quit
// from the tray menu, ends as its window's close ends it, and the next start comes up as
// the user left it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRect>

#include <map>

#include "app/model/global.h"
#include "app/ui/instance.h"
#include "app/ui/tnform.h"
#include "common/configparser.h"
#include "desktopkit.h"
#include "platform/owntexts.h"
#include "platform/singleinstance/singleinstance.h"
#include "programsetup.h"

#include <X11/Xlib.h>

using namespace norva;
using desktopkit::Shot;
using desktopkit::Xdotool;

extern desktopkit::Desktop* g_desktop;

namespace {

constexpr uid_t kNobody = 65534;

class ComeBackOnDesktop : public desktopkit::ProgramsOnDesktop {
protected:
    QProcess* StartProgram(const QString& program, const QProcessEnvironment& e) {
        procs.push_back(std::make_unique<QProcess>());
        QProcess* p = procs.back().get();
        p->setProcessEnvironment(e);
        p->start(QStringLiteral(NORVA_BIN_DIR "/") + program);
        p->waitForStarted(10000);
        return p;
    }
    // The shown windows of a process whose title ends so.
    static QStringList WindowsOf(QProcess* p, const QString& titleEnd) {
        QStringList out;
        for (const QString& id : Xdotool({"search", "--onlyvisible", "--pid", QString::number(p->processId()), "--name", "."})
                                     .split('\n', Qt::SkipEmptyParts))
            if (Xdotool({"getwindowname", id}).endsWith(titleEnd)) out << id;
        return out;
    }
    static QString WaitWindow(QProcess* p, const QString& titleEnd) {
        QString id;
        testkit::WaitFor([&] {
            const QStringList ids = WindowsOf(p, titleEnd);
            id = ids.value(0);
            return !id.isEmpty();
        }, 60000);
        return id;
    }
    static QRect Geometry(const QString& id) {
        std::map<QString, int> v;
        for (const QString& line : Xdotool({"getwindowgeometry", "--shell", id}).split('\n'))
            v[line.section('=', 0, 0)] = line.section('=', 1).toInt();
        return QRect(v["X"], v["Y"], v["WIDTH"], v["HEIGHT"]);
    }
    static QString Xprop(const QString& id, const char* property) {
        QProcess p;
        p.start("/usr/bin/xprop", {"-id", id, property});
        p.waitForFinished(5000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    // _NET_WM_STATE says maximised both ways.
    static bool Maximised(const QString& id) {
        const QString s = Xprop(id, "_NET_WM_STATE");
        return s.contains("_NET_WM_STATE_MAXIMIZED_VERT") && s.contains("_NET_WM_STATE_MAXIMIZED_HORZ");
    }
    // WM_STATE: Normal (on the screen) or Iconic.
    static bool Iconic(const QString& id) { return Xprop(id, "WM_STATE").contains("Iconic"); }
    static bool OnScreen(const QString& id) {
        const QString s = Xprop(id, "WM_STATE");
        return s.contains("Normal") && !Xprop(id, "_NET_WM_STATE").contains("HIDDEN");
    }
    // Maximised as a user does it: a double click on the title bar.
    static void DoubleClickTitle(const QString& id) {
        const QRect at(ClientCorner(id), Geometry(id).size());
        // _NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom
        const QStringList ext = Xprop(id, "_NET_FRAME_EXTENTS").section('=', 1).split(',');
        const int top = ext.size() == 4 ? ext[2].trimmed().toInt() : 20;
        Xdotool({"mousemove", "--sync", QString::number(at.center().x()), QString::number(at.y() - top / 2)});
        Xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
    }
    // The client area's corner on the screen, as the X server has it.
    static QPoint ClientCorner(const QString& id) {
        Display* d = XOpenDisplay(nullptr);
        if (!d) return {};
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(d, id.toULong(), DefaultRootWindow(d), 0, 0, &x, &y, &child);
        XCloseDisplay(d);
        return QPoint(x, y);
    }
    // The deepest window under the pointer, as the X server has it.
    static unsigned long WindowUnderPointer() {
        Display* d = XOpenDisplay(nullptr);
        if (!d) return 0;
        Window w = DefaultRootWindow(d), root = 0, child = 0;
        int rx = 0, ry = 0, x = 0, y = 0;
        unsigned mask = 0;
        while (XQueryPointer(d, w, &root, &child, &rx, &ry, &x, &y, &mask) && child) w = child;
        XCloseDisplay(d);
        return w;
    }
    void WriteBatch(const QString& name) {
        QFile f(home.filePath("norva2zendrix.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[SECTION1]\r\nSECTIONNAME=" + name.toLatin1() + "\r\nPOSTNUM=0\r\n[CURRENT]\r\nSECTIONNUM=1\r\n");
    }
};

}  // namespace

TEST_F(ComeBackOnDesktop, ZendrixShowsAHandedBatchInTheStateTheUserLeftItIn) {
    if (!QFileInfo(QStringLiteral(NORVA_BIN_DIR "/zendrix")).isExecutable()) GTEST_SKIP() << "zendrix is not built";
    QProcess* viewer = StartProgram("zendrix", env);
    const QString id = WaitWindow(viewer, "Zendrix");
    ASSERT_FALSE(id.isEmpty());
    ASSERT_TRUE(testkit::WaitFor([&] { return OnScreen(id); }, 30000));
    Xdotool({"windowactivate", "--sync", id});
    const QRect normal = Geometry(id);
    DoubleClickTitle(id);
    ASSERT_TRUE(testkit::WaitFor([&] { return Maximised(id) && Geometry(id).width() > 900; }, 30000))
        << "maximised by the title bar: " << Xprop(id, "_NET_WM_STATE").toStdString() << "; "
        << Xprop(id, "_NET_FRAME_EXTENTS").toStdString() << "; " << Geometry(id).x() << "," << Geometry(id).y() << " "
        << Geometry(id).width() << "x" << Geometry(id).height();
    const QRect maximised = Geometry(id);

    const struct {
        const char* what;
        bool maximise, minimise;
    } cases[] = {
        {"maximised", true, false},
        {"maximised, then minimised", true, true},
        {"at its normal size, then minimised", false, true},
    };
    int batch = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.maximise && Maximised(id)) {
            DoubleClickTitle(id);
            ASSERT_TRUE(testkit::WaitFor([&] { return !Maximised(id) && Geometry(id).size() == normal.size(); }, 30000));
        }
        if (c.minimise) {
            Xdotool({"windowminimize", id});
            ASSERT_TRUE(testkit::WaitFor([&] { return Iconic(id); }, 30000));
        }
        // What norva does after a capture: the batch into the hand-over file, then zendrix
        // started; the running viewer takes it.
        const QString name = QStringLiteral("batch%1").arg(++batch);
        WriteBatch(name);
        QProcess* second = StartProgram("zendrix", env);
        EXPECT_EQ(Finish(second, 60000), 0) << "the second start handed over";
        EXPECT_TRUE(testkit::WaitFor([&] { return !QFile::exists(home.filePath("norva2zendrix.ini")); }, 30000))
            << "the batch was imported";
        ASSERT_TRUE(testkit::WaitFor([&] { return OnScreen(id); }, 30000)) << "on the screen";
        const QRect want = c.maximise ? maximised : normal;
        EXPECT_TRUE(testkit::WaitFor([&] { return Maximised(id) == c.maximise && Geometry(id).size() == want.size(); },
                                     30000))
            << "maximised " << Maximised(id) << ", " << Geometry(id).width() << "x" << Geometry(id).height();
        QTest::qWait(500);  // the window manager's un-minimise drawn to its end, for the picture
        EXPECT_TRUE(desktopkit::Desktop::Picture(Shot(QStringLiteral("zendrix-batch%1.png").arg(batch))));
    }
    Xdotool({"windowactivate", "--sync", id});
    Xdotool({"key", "alt+F4"});
    EXPECT_EQ(Finish(viewer, 60000), 0);
}

// 結束NORVA in the tray menu of a window hidden there: the program ends (the window was
// no longer shown, so closing it alone left the program running in the tray, and a
// second start was handed to it), and the settings keep the window maximised at its
// normal bounds.
TEST_F(ComeBackOnDesktop, QuittingFromTheTrayMenuEndsTheProgramAsTheUserLeftIt) {
    {
        QFile ini(home.filePath("norva.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[Application]\r\nSingleInstance=1\r\n[View]\r\nMiniToTray=1\r\n");
    }
    QProcess* norva = StartProgram("norva", env);
    const QString id = WaitWindow(norva, "NORVA");
    ASSERT_FALSE(id.isEmpty());
    ASSERT_TRUE(testkit::WaitFor([&] { return OnScreen(id); }, 30000));
    const QSize normal = Geometry(id).size();
    Xdotool({"windowactivate", "--sync", id});
    DoubleClickTitle(id);
    ASSERT_TRUE(testkit::WaitFor([&] { return Maximised(id) && Geometry(id).width() > 900; }, 30000));

    // Into the tray by the window manager's minimise; the icon is the one shown window left.
    Xdotool({"windowminimize", id});
    QString icon;
    ASSERT_TRUE(testkit::WaitFor([&] {
        const QStringList shown = WindowsOf(norva, "NORVA");
        icon = shown.size() == 1 && shown.front() != id ? shown.front() : QString();
        return !icon.isEmpty() && !OnScreen(id);
    }, 30000)) << "hidden into the tray";
    // The notification area may still be placing the icon: the click waits until the X
    // server has the pointer over the icon's window.
    ASSERT_TRUE(testkit::WaitFor([&] {
        const QPoint at = Geometry(icon).center();
        Xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
        return WindowUnderPointer() == icon.toULong();
    }, 30000)) << "the pointer over the icon";
    Xdotool({"click", "3"});
    ASSERT_TRUE(testkit::WaitFor([&] { return WindowsOf(norva, "NORVA").size() == 2; }, 30000)) << "the tray menu";
    EXPECT_TRUE(desktopkit::Desktop::Picture(Shot("tray-menu-quit.png")));
    Xdotool({"key", "Up", "Return"});  // its last item, 結束NORVA
    EXPECT_EQ(Finish(norva, 60000), 0) << "the program ended";

    const QString stored = testini::ReadWithConfigParser(home.filePath("norva.ini").toStdString());
    EXPECT_TRUE(stored.contains("View Maximized=1")) << stored.toStdString();
    EXPECT_TRUE(stored.contains(QStringLiteral("Window Width=%1").arg(normal.width()))) << stored.toStdString();
    EXPECT_TRUE(stored.contains(QStringLiteral("Window Height=%1").arg(normal.height()))) << stored.toStdString();

    // The next start is a program of its own, maximised.
    QProcess* next = StartProgram("norva", env);
    const QString again = WaitWindow(next, "NORVA");
    ASSERT_FALSE(again.isEmpty()) << "a window of its own, not a hand-over to the program quit";
    EXPECT_TRUE(testkit::WaitFor([&] { return Maximised(again); }, 30000));
    Xdotool({"windowactivate", "--sync", again});
    Xdotool({"key", "alt+F4"});
    EXPECT_EQ(Finish(next, 60000), 0);
}

TEST_F(ComeBackOnDesktop, AnotherUsersSocketFolderTurnsTheHandOverOffAndSaysSo) {
    if (getuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs root and setpriv";
    // No runtime folder: the socket would go into <temp>/norva-<uid>, which another user
    // made first.
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    chmod(QFile::encodeName(tmp.path()).constData(), 01777);
    const QString planted = tmp.path() + "/norva-" + QString::number(getuid());
    QProcess mk;
    mk.start("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "/bin/mkdir", "-m", "0777", planted});
    ASSERT_TRUE(mk.waitForFinished(10000));
    ASSERT_EQ(mk.exitCode(), 0) << mk.readAllStandardError().toStdString();
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(planted).constData(), &st), 0);
    ASSERT_EQ(st.st_uid, kNobody);

    QProcessEnvironment e = env;
    e.remove("XDG_RUNTIME_DIR");
    e.insert("TMPDIR", tmp.path());
    QProcess* first = StartProgram("norva", e);
    const QString window = WaitWindow(first, "NORVA");
    ASSERT_FALSE(window.isEmpty());
    QProcess* second = StartProgram("norva", e);
    EXPECT_FALSE(WaitWindow(second, "NORVA").isEmpty()) << "a second start opens a window of its own";
    EXPECT_EQ(second->state(), QProcess::Running);
    EXPECT_EQ(first->state(), QProcess::Running);
    Xdotool({"windowactivate", "--sync", window});
    EXPECT_TRUE(desktopkit::Desktop::Picture(Shot("handover-off.png")));

    // The other user's folder stays as it was: theirs, open, and empty.
    ASSERT_EQ(stat(QFile::encodeName(planted).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(st.st_mode & 07777, 0777u);
    EXPECT_TRUE(QDir(planted).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden).isEmpty());
    for (QProcess* p : {first, second}) {
        p->terminate();
        Finish(p, 30000);
    }

    // The words, in the window of a start on that folder.
    const QByteArray savedTmp = qgetenv("TMPDIR"), savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    qunsetenv("XDG_RUNTIME_DIR");
    {
        TSingleInstance channel(home.path(), nullptr, "norva");
        ASSERT_EQ(ActivateOtherInstance(channel, true, QString()), THandOver::Start);
        EXPECT_FALSE(channel.Listening());
        TTelnetForm form{TheDesktop()};
        ServeInstance(channel, form);
        form.show();
        const auto refused = TSingleInstance::RefusedSocketFolder();
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->Path, planted);
        EXPECT_EQ(refused->Owner, kNobody);
        const QString words = QString::fromUtf8(owntext::HandOverOffForeignFolder)
                                  .arg(planted, QStringLiteral("nobody"));
        EXPECT_EQ(HandOverOffText(*refused), words);
        EXPECT_TRUE(testkit::WaitFor([&] { return form.StatusPanel(2)->text() == words; }, 20000))
            << form.StatusPanel(2)->text().toStdString();
        EXPECT_TRUE(testkit::WaitFor([&] { return form.windowHandle() && form.windowHandle()->isExposed(); }, 20000));
        Xdotool({"mousemove", "--sync", "10", "740"});  // no bar's hint over the status bar
        QTest::qWait(300);  // painted, for the picture
        EXPECT_TRUE(desktopkit::Desktop::Picture(Shot("handover-off-words.png")));
    }
    qputenv("TMPDIR", savedTmp);
    if (savedRuntime.isEmpty()) qunsetenv("XDG_RUNTIME_DIR");
    else qputenv("XDG_RUNTIME_DIR", savedRuntime);
    QDir(planted).removeRecursively();
}
