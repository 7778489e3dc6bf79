// Transfer core: byte-file helpers and file-date helpers the ZModem engine uses.
#pragma once

#include <cstdint>
#include <string>

namespace norva {

// A byte file on a POSIX descriptor. I/O errors come back as results, never as
// exceptions. Closed on destruction.
class TZFile {
public:
    TZFile() = default;
    ~TZFile() { Close(); }
    TZFile(const TZFile&) = delete;
    TZFile& operator=(const TZFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    void Adopt(int fd) { Close(); fd_ = fd; }
    bool Close();  // true when there was nothing to close or the close succeeded

private:
    int fd_ = -1;
};

// Opens an existing regular file for reading.
bool OpenFileForRead(TZFile& f, const std::string& name);
// Creates or replaces a file for writing. Never follows a symbolic link at name.
bool CreateFileForWrite(TZFile& f, const std::string& name);
// Creates a file that must not exist yet (no link followed, nothing replaced).
bool CreateNewFileForWrite(TZFile& f, const std::string& name);
void CloseFileQuiet(TZFile& f);
bool SeekFileRecord(TZFile& f, std::int64_t pos);
// Writes all count bytes; false on any error.
bool WriteFileBlock(TZFile& f, const void* buf, std::size_t count);
// Reads up to count bytes (fewer only at end of file or on an error); false on an error.
bool ReadFileBlock(TZFile& f, void* buf, std::size_t count, std::size_t& read);
// Looks a regular file up: its name without folder, size and packed file date.
bool FindFileInfo(const std::string& name, std::string& found, std::int64_t& size,
                  std::int32_t& date);

// Packed file date (date in the high 16 bits: years since 1980 << 9 | month << 5 | day;
// time in the low 16 bits: hour << 11 | minute << 5 | seconds / 2) of a local time.
// 0 for times before 1980 or after 2107.
std::int32_t PackFileDate(std::int64_t unixTime);
// Seconds since 1970 of the packed local date and time taken as if it were UTC;
// 0 when the packed value is no valid date.
std::int64_t FileDateToUnix(std::int32_t packed);
// Exactly 12 octal digits of the value taken as unsigned 32-bit.
std::string OctalString(std::uint32_t value);
std::string FileDateToOctal(std::int32_t packed);

}  // namespace norva
