// Shared views: the folder of saved articles and the checks on the names of its files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace norva {

// The hand-over file of batches from the terminal to the digest viewer, and the lock file
// both take (TFileLock) around replacing, renaming or removing it.
inline constexpr char kHandoverFileName[] = "norva2zendrix.ini";
inline constexpr char kHandoverLockName[] = "norva2zendrix.ini.lock";

// A name (from the hand-over file, the tree file, a ZModem transfer, the batch) names a
// file in archive/ only when it is a plain name: not empty, not "." or "..", without
// '/' or NUL, and without a '\' of its own (the second byte of a Big5 pair, as in
// 許 B3 5C, is no backslash).
bool IsPlainFileName(std::string_view name);

// The full path of archive/ + name when name is plain and that path is a regular file
// whose real location lies inside the real archive/ folder; nullopt otherwise (also for
// a file that does not exist). folder is the program folder with a trailing '/'.
std::optional<std::string> ArchiveFile(const std::string& folder, std::string_view name);

// Removes archive/ + name when ArchiveFile accepts it. True when a file was removed.
bool RemoveArchiveFile(const std::string& folder, std::string_view name);

}  // namespace norva
