// Test peer: fcitx5 with its chewing input method on a private session bus, for the
// display the test runs on. Started before the application, so Qt's fcitx input context
// finds it; nothing starts when fcitx5, its chewing engine or Qt's fcitx plugin is missing.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace testkit {

class FcitxPeer {
public:
    // home: a fresh folder for the session's configuration and runtime files.
    explicit FcitxPeer(const std::string& home) {
        for (const char* f : {"/usr/bin/fcitx5", "/usr/bin/fcitx5-remote", "/usr/bin/dbus-daemon",
                              "/usr/lib/x86_64-linux-gnu/fcitx5/libchewing.so",
                              "/usr/lib/x86_64-linux-gnu/qt6/plugins/platforminputcontexts/"
                              "libfcitx5platforminputcontextplugin.so"})
            if (access(f, R_OK) != 0) return;
        const std::string config = home + "/config", runtime = home + "/run";
        for (const std::string& d : {home, config, config + "/fcitx5", runtime}) mkdir(d.c_str(), 0700);
        // The keyboard first, chewing beside it: fcitx5-remote -o switches to chewing.
        std::ofstream(config + "/fcitx5/profile") << "[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=chewing\n\n"
                                                     "[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n"
                                                     "[Groups/0/Items/1]\nName=chewing\nLayout=\n\n"
                                                     "[GroupOrder]\n0=Default\n";
        // A bus of its own without service activation: a call made before fcitx5 owns its
        // name would otherwise start a second fcitx5 with the user's configuration.
        std::ofstream(home + "/bus.conf") << "<busconfig><type>session</type><listen>unix:tmpdir=" << home
                                           << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                                              "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                              "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
        int fds[2];
        if (pipe(fds) != 0) return;
        bus_ = Spawn({"/usr/bin/dbus-daemon", "--config-file=" + home + "/bus.conf", "--nofork", "--nopidfile",
                      "--print-address=" + std::to_string(fds[1])}, {});
        close(fds[1]);
        std::string address;
        char ch;
        while (read(fds[0], &ch, 1) == 1 && ch != '\n') address += ch;
        close(fds[0]);
        if (address.empty()) return;
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        fcitx_ = Spawn({"/usr/bin/fcitx5", "--disable=wayland,waylandim,notificationitem"},
                       {"XDG_CONFIG_HOME=" + config, "XDG_DATA_HOME=" + home + "/data", "XDG_RUNTIME_DIR=" + runtime});
        // Up once it answers on the bus (a ceiling, not a wait of its own).
        for (int i = 0; i < 200 && !up_; ++i) {
            up_ = Run({"/usr/bin/fcitx5-remote"}) == 0;
            if (!up_) usleep(50000);
        }
        if (up_) setenv("QT_IM_MODULE", "fcitx", 1);
    }
    ~FcitxPeer() {
        Stop(fcitx_);
        Stop(bus_);
    }
    FcitxPeer(const FcitxPeer&) = delete;
    FcitxPeer& operator=(const FcitxPeer&) = delete;

    bool Ok() const { return up_; }
    // A program run to its end; its exit status.
    static int Run(const std::vector<std::string>& argv) {
        const pid_t pid = Spawn(argv, {});
        int status = 0;
        if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    // argv with more environment, its output to /dev/null (descriptors not marked to
    // close, such as the bus's address pipe, stay open in it).
    static pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
        const pid_t pid = fork();
        if (pid != 0) return pid;
        const int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, 0);
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    static void Stop(pid_t pid) {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    pid_t bus_ = -1, fcitx_ = -1;
    bool up_ = false;
};

}  // namespace testkit
