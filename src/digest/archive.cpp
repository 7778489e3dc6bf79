// Digest viewer: archive folder paths.
#include "digest/archive.h"

#include <filesystem>
#include <system_error>

namespace norva {

namespace fs = std::filesystem;

bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The length 3 keeps the NUL in the set; a view built from the literal alone would end before
    // it.
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::optional<std::string> ArchiveFile(const std::string& folder, std::string_view name) {
    if (!IsPlainFileName(name)) return std::nullopt;
    std::error_code ec;
    // canonical fails when archive/ does not exist, so a missing folder gives nullopt for every
    // name.
    fs::path dir = fs::canonical(fs::path(folder) / "archive", ec);
    if (ec) return std::nullopt;
    fs::path file = fs::path(folder) / "archive" / fs::path(std::string(name));
    fs::path real = fs::canonical(file, ec);  // a link out of archive/ resolves outside it
    // The resolved file must sit directly in the resolved archive/. The path returned is the
    // unresolved one, folder + "archive/" + name.
    if (ec || real.parent_path() != dir || !fs::is_regular_file(real, ec)) return std::nullopt;
    return file.string();
}

bool RemoveArchiveFile(const std::string& folder, std::string_view name) {
    auto path = ArchiveFile(folder, name);
    if (!path) return false;
    std::error_code ec;
    // remove returns false when nothing was removed, and any error also gives false.
    return fs::remove(*path, ec) && !ec;
}

}  // namespace norva
