// Test support: a child process forked at once that waits for the word to go, then runs
// a body and ends with its result. It starts before the parent takes a lock, so it holds
// no copy of the lock's descriptor.
#pragma once

#include <functional>

#include <sys/wait.h>
#include <unistd.h>

namespace testkit {

class HeldChild {
public:
    explicit HeldChild(const std::function<int()>& body) {
        if (pipe(go_) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            char c;
            close(go_[1]);
            if (read(go_[0], &c, 1) != 1) _exit(2);
            _exit(body());
        }
        close(go_[0]);
        if (pid_ < 0) close(go_[1]);
    }
    HeldChild(const HeldChild&) = delete;
    HeldChild& operator=(const HeldChild&) = delete;
    ~HeldChild() {
        if (pid_ > 0) Wait();
    }

    bool Started() const { return pid_ > 0; }
    // Lets the child run its body.
    bool Go() {
        if (pid_ <= 0 || told_) return false;
        told_ = true;
        const bool ok = write(go_[1], "g", 1) == 1;
        close(go_[1]);
        return ok;
    }
    // The body's result once the child has ended; -1 when it did not end normally.
    int Wait() {
        if (pid_ <= 0) return -1;
        if (!told_) {
            told_ = true;
            close(go_[1]);  // the child ends without running its body
        }
        int status = 0;
        const pid_t got = waitpid(pid_, &status, 0);
        pid_ = -1;
        return got > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    int go_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool told_ = false;
};

}  // namespace testkit
