// Program folder and file helpers on POSIX and Qt's path services.
#include "platform/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>  // renameat2
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#ifndef NORVA_DATA_DIR
// Second folder ResourcePath searches, after the executable's own; a build can choose another by
// defining NORVA_DATA_DIR.
#define NORVA_DATA_DIR "/usr/local/share/norva"
#endif

namespace norva {
namespace {

// Appends '/' only when it is missing, so "" becomes "/" and "a/" stays "a/"; callers then join
// names by plain concatenation.
std::string WithSlash(std::string s) {
    if (s.empty() || s.back() != '/') s.push_back('/');
    return s;
}

// The running executable's folder with no trailing slash, or "." when it cannot be found. Qt
// answers once an application exists; before that /proc/self/exe is read, so
// "/opt/norva/bin/norva" gives "/opt/norva/bin".
std::string ExecutableFolder() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath().toStdString();
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string p(buf, static_cast<size_t>(n));
    auto slash = p.rfind('/');
    return slash == std::string::npos ? "." : p.substr(0, slash);
}

}  // namespace

std::string ProgramFolder() {
    // An empty NORVA_HOME counts as unset; a set one is created when missing and used as given.
    if (const char* home = std::getenv("NORVA_HOME"); home && *home) {
        QDir().mkpath(QString::fromLocal8Bit(home));
        return WithSlash(home);
    }
    std::string exe = ExecutableFolder();
    // The executable's folder is used only while this process may write in it.
    if (access(exe.c_str(), W_OK) == 0) return WithSlash(exe);
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) base = QDir::homePath() + "/.local/share";
    QString dir = base + "/Norva/";
    QDir().mkpath(dir);
    return dir.toStdString();
}

std::string ResourcePath(std::string_view name) {
    // The order decides which copy wins: a file beside the executable shadows an installed one of
    // the same name. isFile follows symbolic links, so a link to a regular file counts.
    for (const std::string& dir : {WithSlash(ExecutableFolder()), WithSlash(NORVA_DATA_DIR)}) {
        std::string p = dir + std::string(name);
        if (QFileInfo(QString::fromStdString(p)).isFile()) return p;
    }
    return {};
}

// out is cleared first and again on every failure, so a caller never sees part of a file.
bool ReadWholeFile(const std::string& path, std::string& out, TReadFault* fault, std::size_t maxBytes) {
    out.clear();
    // O_NONBLOCK: opening a FIFO that no one writes to returns at once; the type check
    // below then refuses it. A regular file reads the same either way.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    auto fail = [&](TReadFault why) {
        if (fd >= 0) ::close(fd);
        out.clear();
        out.shrink_to_fit();
        if (fault) *fault = why;
        return false;
    };
    // ENOENT and ENOTDIR both mean there is no file under that name, since a path component may
    // itself be a file. Anything else, such as EACCES, is a read error.
    if (fd < 0) return fail(errno == ENOENT || errno == ENOTDIR ? TReadFault::Missing : TReadFault::ReadError);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(TReadFault::ReadError);
    if (!S_ISREG(st.st_mode)) return fail(TReadFault::NotRegular);
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > maxBytes) return fail(TReadFault::TooLarge);
    out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(TReadFault::ReadError);
        if (n == 0) break;
        // grew past the bound meanwhile
        if (static_cast<std::size_t>(n) > maxBytes - out.size()) return fail(TReadFault::TooLarge);
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (fault) *fault = TReadFault::None;
    return true;
}

namespace {
// Follows path link by link with lstat and readlink and returns the last name reached. That is
// path itself when it is no link or cannot be read, and it may name nothing yet.
std::string LinkTarget(const std::string& path) {
    std::string at = path;
    // As many links as the system itself follows; a loop ends at the last one read.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
        // Room for the size lstat reported plus 256 spare bytes. A link rewritten meanwhile to
        // something longer fills the buffer, and the check below stops the walk at the current
        // name.
        std::string target(std::size_t(st.st_size > 0 ? st.st_size : 0) + 256, '\0');
        const ssize_t n = readlink(at.c_str(), target.data(), target.size());
        if (n <= 0 || std::size_t(n) >= target.size()) return at;
        target.resize(std::size_t(n));
        // A relative target is taken from the link's folder: "cfg/link" pointing at "../x" becomes
        // "cfg/../x".
        if (target.front() != '/') {
            const std::size_t slash = at.rfind('/');
            if (slash != std::string::npos) target = at.substr(0, slash + 1) + target;
        }
        at = std::move(target);
    }
    return at;
}

}  // namespace

std::string ReplacedPath(const std::string& path) {
    std::string target = LinkTarget(path);
    if (target == path) return target;
    struct stat st {};
    // When lstat fails, the target does not exist yet; it is returned so that the write creates
    // it.
    if (::lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return path;  // a loop, a device...
    return target;
}

bool WriteFileAtomic(const std::string& linkPath, std::string_view data, unsigned mode, std::string* error) {
    auto fail = [&](const char* what) {
        if (error) *error = std::string(what) + ": " + std::strerror(errno);
        return false;
    };
    // A file kept as a link (a synced folder) is replaced where it lies: the link stays.
    const std::string path = ReplacedPath(linkPath);
    // The temporary sits beside the file being replaced, on the same file system, so the rename
    // below swaps the name in one step.
    std::string tmpl = path + ".XXXXXX";
    // mkstemp fills in the six X characters and creates the file exclusively; fchmod then sets the
    // requested mode on it.
    int fd = mkstemp(tmpl.data());
    if (fd < 0) return fail("無法建立暫存檔");
    if (fchmod(fd, mode) != 0) {
        // errno is saved around close and unlink so the message reports the failure itself, not
        // the cleanup.
        int e = errno;
        close(fd);
        unlink(tmpl.c_str());
        errno = e;
        return fail("無法設定檔案權限");
    }
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        ssize_t w = write(fd, p, left);
        if (w < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            close(fd);
            unlink(tmpl.c_str());
            errno = e;
            return fail("無法寫入");
        }
        p += w;
        left -= static_cast<size_t>(w);
    }
    // The data reaches the disk before the rename, so the name goes from the old content to the
    // complete new one.
    if (fsync(fd) != 0 || close(fd) != 0) {
        int e = errno;
        unlink(tmpl.c_str());
        errno = e;
        return fail("無法寫入磁碟");
    }
    if (rename(tmpl.c_str(), path.c_str()) != 0) {
        int e = errno;
        unlink(tmpl.c_str());
        errno = e;
        return fail("無法取代原檔");
    }
    return true;
}

std::optional<std::string> MoveAsideBad(const std::string& path) {
    // A link to a regular file is resolved first, so that file is moved aside beside itself and
    // the link stays in place.
    const std::string target = ReplacedPath(path);
    return MoveAsideBad(target, target);
}

std::optional<std::string> MoveAsideBad(const std::string& path, const std::string& asName) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return std::nullopt;
    // Tries ".bad", then ".bad2" and so on up to kMaxBadCopies; when every name is taken the
    // result is nullopt.
    for (int i = 1; i <= kMaxBadCopies; ++i) {
        std::string aside = asName + ".bad" + (i == 1 ? std::string() : std::to_string(i));
        // Never over an older copy: the rename refuses an existing name, atomically
        // where the file system can, else after a look.
        if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
        if (errno == EEXIST) continue;
        // EINVAL or ENOSYS mean the kernel or file system lacks RENAME_NOREPLACE. Only then is the
        // look-then-rename fallback used; any other error ends the attempt.
        if (errno != EINVAL && errno != ENOSYS) return std::nullopt;
        if (lstat(aside.c_str(), &st) == 0) continue;
        if (rename(path.c_str(), aside.c_str()) != 0) return std::nullopt;
        return aside;
    }
    return std::nullopt;
}

namespace {
int OpenLockFile(const std::string& path) { return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644); }
}  // namespace

TFileLock::TFileLock(const std::string& path) : fd_(OpenLockFile(path)) {
    if (fd_ < 0) return;
    while (flock(fd_, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        close(fd_);
        fd_ = -1;
        return;
    }
}

TFileLock::TFileLock(const std::string& path, int timeoutMs) : fd_(OpenLockFile(path)) {
    if (fd_ < 0) return;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    // Back-off between tries is 5, 10, 20 and 40 ms, then 50 ms each, and a sleep never runs past
    // the deadline.
    std::chrono::milliseconds pause(5);
    while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        const Clock::time_point now = Clock::now();
        // Only EWOULDBLOCK, meaning another holder has the lock, is waited out; any other error
        // gives up at once.
        if (errno != EWOULDBLOCK || now >= deadline) {
            close(fd_);
            fd_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

TFileLock::~TFileLock() {
    if (fd_ >= 0) close(fd_);  // closing the descriptor releases the lock
}

}  // namespace norva
