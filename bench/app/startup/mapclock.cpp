// Benchmark tool: from exec to the first window a program maps on the X display, and its
// resident memory then and once it has settled. The program is started, watched from
// outside (the root window's map notices), then ended.
//
// Run: DISPLAY=:N bench_mapclock [-s SETTLE_MS] -- PROGRAM [ARG ...]
// Prints "exec to map: T ms, VmRSS at map: A KiB, after S ms: B KiB". Use a display no
// other program maps windows on meanwhile (a private Xvfb, with or without a window
// manager: with one, the frame it maps counts). The program and whatever it starts are
// ended together (SIGTERM to its process group).
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <poll.h>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

double NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

long VmRssKiB(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// Waits for a map notice of a top-level window; false when the child ended or the time
// ran out first.
bool WaitForMap(xcb_connection_t* c, pid_t child, double deadline) {
    const int fd = xcb_get_file_descriptor(c);
    while (NowMs() < deadline) {
        while (xcb_generic_event_t* ev = xcb_poll_for_event(c)) {
            const bool mapped = (ev->response_type & 0x7f) == XCB_MAP_NOTIFY;
            std::free(ev);
            if (mapped) return true;
        }
        if (xcb_connection_has_error(c)) return false;
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) return false;
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, 20);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    int settleMs = 1000;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        if (std::strcmp(argv[i], "-s") == 0 && i + 1 < argc) settleMs = std::atoi(argv[++i]);
    if (i + 1 >= argc) {
        std::fprintf(stderr, "usage: bench_mapclock [-s SETTLE_MS] -- PROGRAM [ARG ...]\n");
        return 2;
    }
    char** command = argv + i + 1;

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "bench_mapclock: no X display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // the mask is in force

    const double start = NowMs();
    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);  // a group of its own, so a wrapper (strace, valgrind) ends with it
        execvp(command[0], command);
        std::perror(command[0]);
        _exit(127);
    }
    if (child < 0) return 1;
    setpgid(child, child);  // as the child does, whichever runs first
    const bool mapped = WaitForMap(c, child, start + 30000);
    const double atMap = NowMs();
    const long rssMap = VmRssKiB(child);
    long rssSettled = -1;
    if (mapped) {
        const double until = NowMs() + settleMs;
        while (NowMs() < until) usleep(10000);  // the program's own start goes on meanwhile
        rssSettled = VmRssKiB(child);
    }
    kill(-child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    xcb_disconnect(c);
    if (!mapped) {
        std::fprintf(stderr, "bench_mapclock: no window was mapped\n");
        return 1;
    }
    std::printf("exec to map: %.1f ms, VmRSS at map: %ld KiB, after %d ms: %ld KiB\n", atMap - start, rssMap,
                settleMs, rssSettled);
    return 0;
}
