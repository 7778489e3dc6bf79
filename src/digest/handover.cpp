// Digest viewer: hand-over file reader.
#include "digest/handover.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string_view>
#include <unordered_map>

#include "platform/files.h"
#include "shared/archive.h"
#include "shared/inifile.h"
#include "shared/tcolor.h"

namespace norva {

namespace {

enum class NameKind { Other, Numbered, Malformed };

// Whether name (lower-cased) is prefix followed by a number as the terminal writes it
// (decimal, no sign, no leading zero), and that number in n.
NameKind Number(std::string_view name, std::string_view prefix, long long& n) {
    if (name.substr(0, prefix.size()) != prefix) return NameKind::Other;
    const std::string_view d = name.substr(prefix.size());
    if (d.empty() || d.size() > 18 || (d[0] == '0' && d.size() > 1)) return NameKind::Malformed;
    n = 0;
    for (char c : d) {
        if (c < '0' || c > '9') return NameKind::Malformed;
        n = n * 10 + (c - '0');
    }
    return NameKind::Numbered;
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

namespace {

long long IntegerOf(const HandoverIni::KeyMap& keys, const std::string& key) {
    auto it = keys.find(key);
    return it == keys.end() ? 0 : ParseInteger(it->second).value_or(0);
}

// One section's batch: its posts in index order, only those the section holds.
HandoverBatch ReadBatch(const HandoverIni::KeyMap& keys, bool& damaged) {
    HandoverBatch batch;
    if (auto it = keys.find("sectionname"); it != keys.end()) batch.Name = it->second;
    const long long count = IntegerOf(keys, "postnum");
    std::map<long long, HandoverPost> posts;
    for (const auto& [key, value] : keys) {
        long long i = 0;
        const NameKind name = Number(key, "postname", i);
        const NameKind title = name == NameKind::Other ? Number(key, "posttitle", i) : NameKind::Other;
        if (name == NameKind::Other && title == NameKind::Other) continue;
        if (name == NameKind::Malformed || title == NameKind::Malformed || i >= count) {
            damaged = true;
            continue;
        }
        HandoverPost& p = posts[i];
        (name == NameKind::Numbered ? p.FileName : p.Title) = value;
    }
    if (static_cast<long long>(posts.size()) < count) damaged = true;
    batch.Posts.reserve(posts.size());
    for (auto& [i, p] : posts) batch.Posts.push_back(std::move(p));
    return batch;
}

}  // namespace

THandoverRead ReadHandoverFile(const std::string& path) {
    THandoverRead out;
    std::string data;
    TReadFault fault = TReadFault::None;
    if (!ReadWholeFile(path, data, &fault)) {
        out.State = fault == TReadFault::Missing ? THandoverState::Missing : THandoverState::Unreadable;
        return out;
    }
    HandoverIni ini(data);
    bool damaged = false;
    const long long count = ini.Integer("current", "sectionnum");
    std::vector<std::pair<long long, const HandoverIni::KeyMap*>> sections;
    for (const auto& [name, keys] : ini.Sections()) {
        long long s = 0;
        switch (Number(name, "section", s)) {
        case NameKind::Other: break;
        case NameKind::Numbered:
            if (s >= 1 && s <= count)
                sections.emplace_back(s, &keys);
            else
                damaged = true;
            break;
        case NameKind::Malformed: damaged = true; break;
        }
    }
    std::sort(sections.begin(), sections.end());
    if (static_cast<long long>(sections.size()) < count) damaged = true;
    out.Batches.reserve(sections.size());
    for (const auto& [s, keys] : sections) out.Batches.push_back(ReadBatch(*keys, damaged));
    // The terminal writes a file only with a batch in it: one with none is no hand-over
    // file at all (a stray or ruined file), and nothing of it is taken.
    out.State = out.Batches.empty() ? THandoverState::Unreadable
                : damaged           ? THandoverState::Damaged
                                    : THandoverState::Whole;
    return out;
}

std::string TakeHandoverFile(const std::string& folder) {
    namespace fs = std::filesystem;
    const std::string handover = folder + kHandoverFileName;
    TFileLock lock(folder + kHandoverLockName);  // the terminal replaces the file only under it
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(handover, ec))) return {};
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
