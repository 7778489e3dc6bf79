// Digest viewer: hand-over file reader.
#include "digest/handover.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <charconv>
#include <map>
#include <string_view>
#include <unordered_map>

#include "platform/files.h"
#include "shared/archive.h"
#include "shared/inifile.h"
#include "shared/tcolor.h"

namespace norva {

namespace {

// The number after prefix in name (matched without regard to ASCII case), or -1.
long long Suffix(std::string_view name, std::string_view prefix) {
    if (name.size() <= prefix.size() || !SameText(name.substr(0, prefix.size()), prefix)) return -1;
    std::string_view digits = name.substr(prefix.size());
    long long v = -1;
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    return (ec == std::errc() && p == digits.data() + digits.size()) ? v : -1;
}

// The whole file parsed once, with the rules of the settings-file class: names match
// without regard to ASCII case, blanks around names and values are trimmed, the first
// section and key of a name win, ';' starts a comment line, CR LF or LF end lines.
class HandoverIni {
public:
    using KeyMap = std::unordered_map<std::string, std::string>;

    explicit HandoverIni(std::string_view data) {
        KeyMap* current = nullptr;
        while (!data.empty()) {
            std::size_t eol = data.find('\n');
            std::string_view line = data.substr(0, eol);
            data.remove_prefix(eol == std::string_view::npos ? data.size() : eol + 1);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            std::string_view name, value;
            if (IniHeaderName(line, name)) {
                auto [it, fresh] = sections_.try_emplace(Lower(name));
                current = fresh ? &it->second : nullptr;  // a repeated section adds nothing
            } else if (current && IniKeyValue(line, name, value)) {
                current->try_emplace(Lower(name), std::string(value));
            }
        }
    }

    const std::map<std::string, KeyMap>& Sections() const { return sections_; }
    const KeyMap* Keys(const std::string& section) const {
        auto it = sections_.find(section);
        return it == sections_.end() ? nullptr : &it->second;
    }
    std::string Text(const std::string& section, const std::string& key) const {
        const KeyMap* k = Keys(section);
        if (!k) return {};
        auto it = k->find(key);
        return it == k->end() ? std::string() : it->second;
    }
    long long Integer(const std::string& section, const std::string& key) const {
        return ParseInteger(Text(section, key)).value_or(0);
    }

private:
    static std::string Lower(std::string_view s) {
        std::string out(s);
        for (char& c : out) c = AsciiLower(c);
        return out;
    }
    std::map<std::string, KeyMap> sections_;
};

}  // namespace

std::vector<HandoverBatch> ReadHandoverFile(const std::string& path) {
    std::vector<HandoverBatch> out;
    std::string data;
    if (!ReadWholeFile(path, data)) return out;
    HandoverIni ini(data);
    long long maxSection = 0;
    for (const auto& [name, keys] : ini.Sections()) maxSection = std::max(maxSection, Suffix(name, "section"));
    long long n = std::min<long long>(ini.Integer("current", "sectionnum"), maxSection);
    for (long long s = 1; s <= n; ++s) {
        std::string sec = "section" + std::to_string(s);
        HandoverBatch batch;
        batch.Name = ini.Text(sec, "sectionname");
        long long maxPost = -1;
        if (const auto* keys = ini.Keys(sec))
            for (const auto& [k, v] : *keys) maxPost = std::max({maxPost, Suffix(k, "postname"), Suffix(k, "posttitle")});
        long long m = std::min<long long>(ini.Integer(sec, "postnum"), maxPost + 1);
        batch.Posts.reserve(static_cast<std::size_t>(std::max(m, 0LL)));
        for (long long i = 0; i < m; ++i) {
            std::string idx = std::to_string(i);
            batch.Posts.push_back({ini.Text(sec, "postname" + idx), ini.Text(sec, "posttitle" + idx)});
        }
        out.push_back(std::move(batch));
    }
    return out;
}

std::string TakeHandoverFile(const std::string& folder) {
    namespace fs = std::filesystem;
    const std::string handover = folder + kHandoverFileName;
    TFileLock lock(folder + kHandoverLockName);  // the terminal replaces the file only under it
    std::error_code ec;
    if (!fs::is_regular_file(handover, ec)) return {};
    const std::string prefix = folder + kHandoverFileName + ".import-" +
                               std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  std::chrono::system_clock::now().time_since_epoch())
                                                  .count());
    std::string taken = prefix;
    for (int i = 1; fs::exists(taken, ec); ++i) taken = prefix + "-" + std::to_string(i);
    fs::rename(handover, taken, ec);
    return ec ? handover : taken;  // when it cannot be renamed, it is imported where it is
}

}  // namespace norva
