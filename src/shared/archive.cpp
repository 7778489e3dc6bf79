// Shared views: archive folder paths.
#include "shared/archive.h"

#include <filesystem>
#include <system_error>

namespace norva {

namespace fs = std::filesystem;

bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c == '/' || c == 0 || c == '\\') return false;
        // A lead byte 0x81..0xFE skips the byte after it, so a Big5 trail byte 0x5C is not read as
        // a backslash; a following '/' or NUL is not skipped and is still refused on the next
        // pass.
        if (c >= 0x81 && c <= 0xFE && i + 1 < name.size() && name[i + 1] != '/' && name[i + 1] != 0) ++i;
    }
    return true;
}

std::optional<std::string> ArchiveFile(const std::string& folder, std::string_view name) {
    if (!IsPlainFileName(name)) return std::nullopt;
    std::error_code ec;
    // Fails, giving nullopt, when archive/ does not exist.
    fs::path dir = fs::canonical(fs::path(folder) / "archive", ec);
    if (ec) return std::nullopt;
    fs::path file = fs::path(folder) / "archive" / fs::path(std::string(name));
    fs::path real = fs::canonical(file, ec);  // a link out of archive/ resolves outside it
    // The real parent must equal the real archive/ exactly, so a link into a subfolder is refused
    // too.
    if (ec || real.parent_path() != dir || !fs::is_regular_file(real, ec)) return std::nullopt;
    // The unresolved path under folder, not the canonical one.
    return file.string();
}

bool RemoveArchiveFile(const std::string& folder, std::string_view name) {
    auto path = ArchiveFile(folder, name);
    if (!path) return false;
    std::error_code ec;
    return fs::remove(*path, ec) && !ec;
}

}  // namespace norva
