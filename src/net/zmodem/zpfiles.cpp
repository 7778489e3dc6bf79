// Transfer core: byte files on POSIX descriptors and packed file dates.
#include "net/zmodem/zpfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace norva {

// fd_ becomes -1 even when close fails, so a later Close, Adopt or the destructor never closes the
// same number again, and the failure is reported once.
bool TZFile::Close() {
    if (fd_ < 0) return true;
    int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0;
}

// The type check runs on the opened descriptor, not the name, so it sees the same file that is
// kept; a directory or device is closed again and f is left as it was.
bool OpenFileForRead(TZFile& f, const std::string& name) {
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    f.Adopt(fd);
    return true;
}

// O_TRUNC empties an existing file; O_NOFOLLOW makes the open fail when the last part of name is a
// symbolic link; 0644 is reduced by the process umask.
bool CreateFileForWrite(TZFile& f, const std::string& name) {
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    f.Adopt(fd);
    return true;
}

// O_EXCL makes the open fail when anything already exists at name, so an existing file is never
// touched.
bool CreateNewFileForWrite(TZFile& f, const std::string& name) {
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    f.Adopt(fd);
    return true;
}

void CloseFileQuiet(TZFile& f) { f.Close(); }

bool SeekFileRecord(TZFile& f, std::int64_t pos) {
    // Negative positions are refused before lseek, which returns the new offset, so equality with
    // pos means the seek succeeded.
    return f.IsOpen() && pos >= 0 && ::lseek(f.Fd(), pos, SEEK_SET) == pos;
}

bool WriteFileBlock(TZFile& f, const void* buf, std::size_t count) {
    if (!f.IsOpen()) return false;
    auto* p = static_cast<const char*>(buf);
    // A write may take fewer bytes than asked, so the loop goes on from where it stopped; EINTR is
    // retried, and a zero result counts as failure so the loop cannot spin.
    while (count > 0) {
        ssize_t n = ::write(f.Fd(), p, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadFileBlock(TZFile& f, void* buf, std::size_t count, std::size_t& read) {
    // read is reset first and keeps the bytes already read even when false is returned.
    read = 0;
    if (!f.IsOpen()) return false;
    auto* p = static_cast<char*>(buf);
    while (read < count) {
        ssize_t n = ::read(f.Fd(), p + read, count - read);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        // A zero result is end of file, a short but successful read.
        if (n == 0) break;
        read += static_cast<std::size_t>(n);
    }
    return true;
}

bool FindFileInfo(const std::string& name, std::string& found, std::int64_t& size,
                  std::int32_t& date) {
    struct stat st{};
    // stat follows symbolic links; only the part after the last '/' is kept as the name.
    if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    auto slash = name.find_last_of('/');
    found = slash == std::string::npos ? name : name.substr(slash + 1);
    size = st.st_size;
    date = PackFileDate(st.st_mtime);
    return true;
}

std::int32_t PackFileDate(std::int64_t unixTime) {
    std::time_t t = static_cast<std::time_t>(unixTime);
    std::tm tm{};
    if (!::localtime_r(&t, &tm)) return 0;
    int year = tm.tm_year + 1900;
    if (year < 1980 || year > 2107) return 0;
    // Seven year bits give 1980 to 2107. Seconds are halved, so an odd second is lost: hour 14,
    // minute 30, second 7 packs to (14<<11)|(30<<5)|3 = 29635.
    std::uint32_t d = static_cast<std::uint32_t>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    std::uint32_t tt = static_cast<std::uint32_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    return static_cast<std::int32_t>((d << 16) | tt);
}

std::int64_t FileDateToUnix(std::int32_t packed) {
    auto u = static_cast<std::uint32_t>(packed);
    // The masks match the widths PackFileDate uses, so a year above 2107 cannot come back out.
    int day = static_cast<int>((u >> 16) & 31), month = static_cast<int>((u >> 21) & 15);
    int year = static_cast<int>((u >> 25) & 127) + 1980;
    int sec = static_cast<int>(u & 31) * 2, min = static_cast<int>((u >> 5) & 63);
    int hour = static_cast<int>((u >> 11) & 31);
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // Day 0, month 0 or 13 to 15, and times such as hour 24 are rejected rather than normalized by
    // timegm.
    if (month < 1 || month > 12 || day < 1 || hour > 23 || min > 59 || sec > 59) return 0;
    // February gets its 29th day only in leap years, by the full Gregorian rule.
    if (day > kDays[month - 1] + (month == 2 && leap ? 1 : 0)) return 0;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = min;
    tm.tm_sec = sec;
    // timegm reads the fields as UTC, so no local offset is applied on the way back.
    return static_cast<std::int64_t>(::timegm(&tm));
}

std::string OctalString(std::uint32_t value) {
    std::string s(12, '0');
    // Digits are filled from the right, three bits at a time, and the rest stay '0'. Thirty-two
    // bits need at most eleven digits, so s[0] is always '0'; for example, 8 gives "000000000010".
    for (int i = 11; i >= 0 && value != 0; --i, value >>= 3) s[i] = static_cast<char>('0' + (value & 7));
    return s;
}

std::string FileDateToOctal(std::int32_t packed) {
    // An invalid packed date gives 0 and so twelve zeros.
    return OctalString(static_cast<std::uint32_t>(FileDateToUnix(packed)));
}

}  // namespace norva
