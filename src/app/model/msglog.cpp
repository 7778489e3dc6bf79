// Terminal application model: the message-log file's comma text, reading and appending.
#include "app/model/msglog.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/model/timetext.h"
#include "platform/qcodepage.h"
#include "platform/files.h"
#include "platform/owntexts.h"

namespace norva {
namespace {

// NUL is not a blank, so skipping blanks stops on it. SplitCommaText ends the whole line at a NUL
// where an item would begin.
bool Blank(char ch) { return static_cast<uint8_t>(ch) <= 0x20 && ch != 0; }

// An empty item gives false, so CommaText writes it as nothing between its commas.
bool NeedsQuotes(std::string_view s) {
    for (char ch : s)
        if (static_cast<uint8_t>(ch) <= 0x20 || ch == '"' || ch == ',') return true;
    return false;
}

// The system's reason for errno, told in the program's own language.
std::string Reason(int err) {
    using namespace owntext;
    // Several errno values share one text. Any value not listed gets the fallback text with its
    // number filled in.
    switch (err) {
    case EACCES:
    case EPERM: return ErrNoPermission;
    case ENOENT: return ErrNoSuchFile;
    case ENOTDIR: return ErrNotAFolder;
    case EISDIR: return ErrIsAFolder;
    case EROFS: return ErrReadOnly;
    case ENOSPC: return ErrDiskFull;
    case EDQUOT: return ErrQuota;
    case EIO: return ErrIo;
    case EMFILE:
    case ENFILE: return ErrTooManyFiles;
    case ENAMETOOLONG: return ErrNameTooLong;
    case EFBIG: return ErrFileTooLarge;
    default: return FillOwnText(ErrOther, {std::to_string(err)});
    }
}

// This reads errno when called, so it must come straight after the failing call, before anything
// else can change errno.
std::string Failure(const char* step) { return std::string(step) + "：" + Reason(errno); }

// The log file for appending, made (0600) when missing: only a regular file of this
// user's that has no other name. A link is not followed, so no other file gets the lines,
// and nothing is waited on (a FIFO opens at once or not at all, and is then refused). -1
// and *error when it cannot be had; else the descriptor, blocking, and its status in st.
int OpenOwnFile(const std::string& path, struct stat& st, std::string* error) {
    // O_NOFOLLOW makes a symbolic link at the path fail with ELOOP. O_NONBLOCK makes a FIFO with
    // no reader fail with ENXIO at once instead of waiting. Both cases are told apart below.
    constexpr int kFlags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    int fd = ::open(path.c_str(), kFlags);
    if (fd < 0 && errno == ENOENT) {
        // O_EXCL creates the file only if it is still absent. When another process made it between
        // the two opens, EEXIST leads back to the plain open, and that file's checks then decide.
        fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0600);
        if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), kFlags);
    }
    if (fd < 0) {
        if (error) *error = errno == ELOOP   ? owntext::LogIsLink
                            : errno == ENXIO ? owntext::LogIsFifoOrDevice
                                             : Failure(owntext::StepOpen);
        return -1;
    }
    // The checks run in order and the first failure is kept in why. The descriptor is closed on
    // every refusal, and *error is set only after closing.
    std::string why;
    int flags = 0;
    if (::fstat(fd, &st) != 0)
        why = Failure(owntext::StepStat);
    else if (!S_ISREG(st.st_mode))
        why = owntext::LogNotRegular;
    else if (st.st_uid != ::geteuid())
        why = owntext::LogOfAnotherUser;
    else if (st.st_nlink != 1)
        why = owntext::LogHasOtherNames;
    else if ((flags = ::fcntl(fd, F_GETFL)) < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        why = Failure(owntext::StepMode);
    else
        return fd;
    ::close(fd);
    if (error) *error = why;
    return -1;
}

}  // namespace

// Example: {"I", "a b", ""} becomes I,"a b", — the space forces quotes, and the empty last item
// leaves only its comma, which SplitCommaText turns back into an empty item.
std::string CommaText(const std::vector<std::string>& items) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += ',';
        const std::string& s = items[i];
        if (!NeedsQuotes(s)) {
            out += s;
            continue;
        }
        out += '"';
        for (char ch : s) {
            // Each inner quote is doubled, so x"y is written as "x""y".
            if (ch == '"') out += '"';
            out += ch;
        }
        out += '"';
    }
    return out;
}

std::vector<std::string> SplitCommaText(std::string_view line) {
    std::vector<std::string> items;
    size_t p = 0;
    const size_t n = line.size();
    while (p < n && Blank(line[p])) ++p;
    // Each pass takes one item, so a,,b gives "a", "" and "b": the middle unquoted item stops at
    // once on the comma.
    while (p < n && line[p] != 0) {
        std::string item;
        // A quoted item with no closing quote takes the rest of the line.
        if (line[p] == '"') {
            ++p;
            while (p < n) {
                if (line[p] == '"') {
                    if (p + 1 < n && line[p + 1] == '"') {
                        item += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += line[p++];
            }
        } else {
            const size_t start = p;
            while (p < n && static_cast<uint8_t>(line[p]) > 0x20 && line[p] != ',') ++p;
            item.assign(line.substr(start, p - start));
        }
        items.push_back(std::move(item));
        while (p < n && Blank(line[p])) ++p;
        if (p < n && line[p] == ',') {
            // A trailing comma would end the loop with no item after it, so the empty last item
            // that CommaText wrote is added here.
            if (p + 1 >= n) items.emplace_back();
            do ++p;
            while (p < n && Blank(line[p]));
        }
    }
    return items;
}

std::string MsgLogLine(const TMsgLog& e, const QLocale& locale) {
    // The order (flag, time, sender, text) and the count of exactly four items are what ReadLine
    // expects.
    return CommaText({e.Incoming ? "I" : "O", Big5DateTimeText(e.Time, locale), e.Sender.str(), e.Text});
}

namespace {

// Only when some byte is 0x80 or above is the text decoded as Big5. An all-ASCII text reads the
// same as Latin-1.
QString TimeTextOf(const std::string& bytes) {
    for (char ch : bytes)
        if (static_cast<uint8_t>(ch) >= 0x80) return Big5ToUnicode(bytes);
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::optional<TMsgLog> ReadLine(std::string_view line, const TDateTimeReader& reader) {
    const std::vector<std::string> items = SplitCommaText(line);
    // A line with another item count, or with a time the reader rejects, is dropped without a
    // report. Any first item but "I" counts as outgoing.
    if (items.size() != 4) return std::nullopt;
    const QDateTime t = reader.Read(TimeTextOf(items[1]));
    if (!t.isValid()) return std::nullopt;
    TMsgLog e;
    e.Incoming = items[0] == "I";
    e.Time = t;
    e.Sender = items[2];
    e.Text = items[3];
    // An entry read back is already in the file.
    e.Saved = true;
    return e;
}

}  // namespace

std::vector<TMsgLog> LoadMsgLog(const std::string& path, const QLocale& locale) {
    std::vector<TMsgLog> out;
    std::string data;
    // An unreadable file and an empty one both give an empty list.
    if (!ReadWholeFile(path, data)) return out;
    const TDateTimeReader reader(locale);
    size_t start = 0;
    while (start < data.size()) {
        size_t lf = data.find('\n', start);
        const size_t next = lf == std::string::npos ? data.size() : lf + 1;
        size_t end = lf == std::string::npos ? data.size() : lf;
        // A CR is dropped only before an LF: "a\r\nb\r" gives the lines "a" and "b\r", since the
        // last line has no LF.
        if (end > start && data[end - 1] == '\r' && lf != std::string::npos) --end;
        if (auto e = ReadLine(std::string_view(data).substr(start, end - start), reader))
            out.push_back(std::move(*e));
        start = next;
    }
    return out;
}

bool AppendMsgLog(const std::string& path, const std::vector<TMsgLog>& list, int32_t& savedCount,
                  const QLocale& locale, std::string* error) {
    // A negative count is treated as nothing saved yet.
    if (savedCount < 0) savedCount = 0;
    // With nothing new the file is not opened, so it is not created either.
    if (static_cast<size_t>(savedCount) >= list.size()) return true;
    std::string text;
    // All lines are built before opening, so the file is held open only for the write loop.
    for (size_t i = static_cast<size_t>(savedCount); i < list.size(); ++i) text += MsgLogLine(list[i], locale) + "\r\n";

    struct stat st{};
    const int fd = OpenOwnFile(path, st, error);
    if (fd < 0) return false;
    // The size at open is the cut-back point if a later write fails partway.
    const off_t oldSize = st.st_size;
    size_t done = 0;
    bool ok = true;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // A write cut off by a signal is retried. A return of 0 counts as failure, which also
        // keeps the loop from spinning.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (error) *error = n < 0 ? Failure(owntext::StepWrite) : owntext::LogNothingWritten;
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // The cut runs only when some bytes went out. Its own failure is added to the write's message
    // after the separator.
    if (!ok && done > 0 && ::ftruncate(fd, oldSize) != 0 && error) *error += "；" + Failure(owntext::StepTruncate);
    ::close(fd);
    // Only a complete write advances savedCount, so the same entries are tried again on the next
    // call.
    if (ok) savedCount = static_cast<int32_t>(list.size());
    return ok;
}

std::size_t DropOldestMessages(std::vector<TMsgLog>& list, int32_t& savedCount, bool savedOnly,
                               std::size_t keep) {
    if (list.size() <= keep) return 0;
    // Example: 1250 entries, keep 1000, savedCount 1100 drops 250 and leaves savedCount 850. With
    // savedOnly and savedCount 100, only 100 go.
    std::size_t drop = list.size() - keep;
    if (savedOnly) drop = std::min(drop, static_cast<std::size_t>(std::max<int32_t>(0, savedCount)));
    if (drop == 0) return 0;
    list.erase(list.begin(), list.begin() + std::ptrdiff_t(drop));
    // The subtraction runs in 64 bits and clamps at 0 instead of wrapping: without savedOnly,
    // savedCount 100 and a drop of 250 give 0.
    savedCount = static_cast<int32_t>(std::max<std::int64_t>(0, std::int64_t(savedCount) - std::int64_t(drop)));
    return drop;
}

}  // namespace norva
