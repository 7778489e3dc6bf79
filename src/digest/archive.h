// Digest viewer: the folder of saved articles and the checks on names taken from files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace norva {

// A FileName from the hand-over file or the tree file names a file in archive/ only when
// it is a plain name: not empty, not "." or "..", and without '/', '\' or NUL.
bool IsPlainFileName(std::string_view name);

// The full path of archive/ + name when name is plain and that path is a regular file
// whose real location lies inside the real archive/ folder; nullopt otherwise (also for
// a file that does not exist). folder is the program folder with a trailing '/'.
std::optional<std::string> ArchiveFile(const std::string& folder, std::string_view name);

// Removes archive/ + name when ArchiveFile accepts it. True when a file was removed.
bool RemoveArchiveFile(const std::string& folder, std::string_view name);

}  // namespace norva
