// Program folder, resource lookup and whole-or-nothing file writing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace norva {

// The folder both programs keep their files in, with a trailing '/': $NORVA_HOME when
// set; else the executable's folder when it is writable; else ~/.local/share/Norva/.
// Created when missing.
std::string ProgramFolder();

// The path of a read-only resource (key-definition file, sound, help page): beside the
// executable first, then in the installed data folder. Empty when neither has it.
std::string ResourcePath(std::string_view name);

// Where a write replaces the file at path: for a symbolic link (followed link by link, a
// relative one from its own folder) the regular file it names, or the name it points to
// when there is no file yet; the path itself for no link, or for a link to something that
// is no regular file (a device, a FIFO, a folder).
std::string ReplacedPath(const std::string& path);

// Why ReadWholeFile gave nothing.
enum class TReadFault {
    None,        // read whole
    Missing,     // no file of that name
    NotRegular,  // a FIFO, a device, a folder, a socket: never opened for reading
    TooLarge,    // more than the bound
    ReadError,   // no permission, an I/O error
};

// No file either program owns comes near this; a larger one is refused rather than
// allocated.
inline constexpr std::size_t kMaxReadFileSize = std::size_t(64) << 20;

// Reads a whole regular file (a symbolic link is followed to one) of at most maxBytes.
// Anything else is refused without waiting (a FIFO with no writer does not block) and
// without reading more than maxBytes + 1 bytes (a file still growing). False, out empty,
// and *fault (when given) saying why, when the file was not read whole.
bool ReadWholeFile(const std::string& path, std::string& out, TReadFault* fault = nullptr,
                   std::size_t maxBytes = kMaxReadFileSize);

// Writes data to a temporary file in the same folder, flushes it and renames it over
// path, so the file holds either the old or the new content, never a part. mode is the
// new file's permission bits (0600 for files that hold passwords). On failure the old
// file is untouched, the temporary removed, and error (when given) says why. A path that
// is a symbolic link is written through to the regular file it names (the temporary
// beside that file), so the link stays a link; a link to no file yet makes that file; a
// link to anything else (a device, a FIFO) is replaced as before.
bool WriteFileAtomic(const std::string& path, std::string_view data, unsigned mode = 0644,
                     std::string* error = nullptr);

// Renames a file that could not be read whole aside, so nothing new is written over it:
// to path + ".bad", or, when that is taken, path + ".bad2", ".bad3", ... (an older copy
// is never replaced), up to kMaxBadCopies names. The name the file now has; nullopt when
// there was nothing to move or it failed. A link to a regular file is left in place: that
// file is moved aside beside itself, and the next write makes it again; a link to anything
// else is itself moved aside.
inline constexpr int kMaxBadCopies = 99;
std::optional<std::string> MoveAsideBad(const std::string& path);
// The same under another file's name: path becomes asName + ".bad" (".bad2", ...), for
// a private copy whose damaged content belongs to asName.
std::optional<std::string> MoveAsideBad(const std::string& path, const std::string& asName);

// An exclusive advisory lock (flock) on the file at path, created (0644) when missing;
// held until the object is destroyed. Both programs take it on the same lock file
// around every replacement or removal of a file they share.
class TFileLock {
public:
    // Blocks until the lock is held; Held() is false when the file cannot be opened.
    explicit TFileLock(const std::string& path);
    // Waits at most timeoutMs for the lock (0: one try); Held() is false when another
    // holder kept it that long or the file cannot be opened. Taking it writes nothing, and
    // a holder that ends, however it ends, lets it go.
    TFileLock(const std::string& path, int timeoutMs);
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace norva
