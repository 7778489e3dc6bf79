// Terminal application model: archive names and the hand-over writer.
#include "app/model/archivename.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <unistd.h>

#include "platform/files.h"
#include "shared/archive.h"
#include "shared/iniplus.h"
#include "shared/posttext.h"

namespace norva {

namespace {
// Subtracting this from a Julian day number counts 1 January of year 1 as day 1.
constexpr int64_t kJulianDayOfYear1 = 1721425;  // the day before 1 January of year 1
// Seven base-32 digits hold 35 bits, up to 34359738367; a day's milliseconds (at most 86399999)
// fit.
constexpr int kStampDigits = 7;
constexpr int kMaxTries = 100000;               // a folder this full of one second's names refuses
}  // namespace

// Digits are written least significant first; e.g. 33 gives "1100000" (33 % 32 = 1, then 1, then
// zeros).
std::string EncodeStamp(int64_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
    std::string out(kStampDigits, '0');
    uint64_t v = static_cast<uint64_t>(value);
    for (int i = 0; i < kStampDigits; ++i, v /= 32) out[static_cast<size_t>(i)] = kDigits[v % 32];
    return out;
}

// The name has the form seven digits, a dash, seven digits and ".txt": the day number, then the
// milliseconds since midnight.
std::string NewArchiveFileName(const QDateTime& local) {
    return EncodeStamp(local.date().toJulianDay() - kJulianDayOfYear1) + "-" +
           EncodeStamp(local.time().msecsSinceStartOfDay()) + ".txt";
}

std::string GetArticleTitle(const std::vector<std::string>& lines, TBoardKind kind) {
    // With fewer than two lines the title is empty; otherwise it comes from the second line,
    // passing 7 for Maple boards and 9 for others.
    if (lines.size() < 2) return {};
    return TitleFromLine(lines[1], kind == TBoardKind::Maple ? 7 : 9);
}

std::string ReserveArchiveFile(const std::string& folder, const QDateTime& moment, std::string* error) {
    QDateTime t = moment;
    // Each collision moves the name on by one millisecond, so the tries cover 100 seconds of
    // names.
    for (int i = 0; i < kMaxTries; ++i, t = t.addMSecs(1)) {
        std::string name = NewArchiveFileName(t);
        // O_EXCL makes creation fail when the name exists, so two writers never reserve the same
        // name; the empty file is closed at once.
        int fd = ::open((folder + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        // Any error other than an existing name stops at once, with strerror's text.
        if (errno != EEXIST) {
            if (error) *error = std::strerror(errno);
            return {};
        }
    }
    if (error) *error = "沒有可用的檔名";
    return {};
}

bool WriteDigestSection(const std::string& folder, const std::string& dateText, std::string_view label,
                        const std::vector<TBatchEntry>& entries, std::string* error, std::string* setAside) {
    // The lock covers the whole read, change and write, and is released when lock goes out of
    // scope on every return.
    TFileLock lock(folder + kHandoverLockName);
    if (!lock.Held()) {
        if (error) *error = "無法鎖定交接檔";
        return false;
    }
    const std::string path = folder + kHandoverFileName;
    // Held in an optional so a fresh file object can be built in place after the old file is moved
    // aside.
    std::optional<TIniPlus> ini(std::in_place, path);
    // A missing key gives 0, so the first batch becomes SECTION1.
    int32_t last = ini->ReadInteger("CURRENT", "SECTIONNUM", 0);
    // A counter that cannot count one more batch, or that names a batch already there,
    // would wrap or mix two batches: the file is kept aside and a fresh one begins.
    if (ini->Unreadable() || last < 0 || last == std::numeric_limits<int32_t>::max() ||
        ini->SectionExists("SECTION" + std::to_string(last + 1))) {
        const std::optional<std::string> aside = MoveAsideBad(path);
        if (!aside) {
            if (error) *error = "交接檔無法再加入一批文章，也無法改名保存";
            return false;
        }
        if (setAside) *setAside = *aside;
        ini.emplace(path);
        last = 0;
    }
    const int32_t n = last + 1;
    const std::string section = "SECTION" + std::to_string(n);
    // Writes are grouped until EndUpdate, whose result decides success; SECTIONNUM is written last
    // within the group.
    ini->BeginUpdate();
    ini->WriteString(section, "SECTIONNAME", dateText + ": " + std::string(label));
    ini->WriteInteger(section, "POSTNUM", static_cast<int32_t>(entries.size()));
    // Post keys count from 0 while sections count from 1; e.g. two entries with SECTIONNUM 4 give
    // SECTION5 with POSTNUM 2, POSTNAME0, POSTTITLE0, POSTNAME1 and POSTTITLE1, then SECTIONNUM 5.
    for (size_t i = 0; i < entries.size(); ++i) {
        ini->WriteString(section, "POSTNAME" + std::to_string(i), entries[i].FileName);
        ini->WriteString(section, "POSTTITLE" + std::to_string(i), entries[i].Title);
    }
    ini->WriteInteger("CURRENT", "SECTIONNUM", n);
    if (ini->EndUpdate()) return true;
    if (error) *error = ini->LastError();
    return false;
}

}  // namespace norva
