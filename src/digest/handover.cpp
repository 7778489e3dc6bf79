// Digest viewer: hand-over file reader.
#include "digest/handover.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "shared/inifile.h"

namespace norva {

namespace {

// The number after prefix in name (matched without regard to ASCII case), or -1.
long long Suffix(std::string_view name, std::string_view prefix) {
    if (name.size() <= prefix.size()) return -1;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return -1;
    std::string_view digits = name.substr(prefix.size());
    long long v = -1;
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    return (ec == std::errc() && p == digits.data() + digits.size()) ? v : -1;
}

}  // namespace

std::vector<HandoverBatch> ReadHandoverFile(const std::string& path) {
    std::vector<HandoverBatch> out;
    TIniFile ini(path);
    long long maxSection = 0;
    for (const std::string& s : ini.ReadSections()) maxSection = std::max(maxSection, Suffix(s, "SECTION"));
    long long n = std::min<long long>(ini.ReadInteger("CURRENT", "SECTIONNUM", 0), maxSection);
    for (long long s = 1; s <= n; ++s) {
        std::string sec = "SECTION" + std::to_string(s);
        HandoverBatch batch;
        batch.Name = ini.ReadString(sec, "SECTIONNAME", "");
        long long maxPost = -1;
        for (const std::string& k : ini.ReadSection(sec))
            maxPost = std::max({maxPost, Suffix(k, "POSTNAME"), Suffix(k, "POSTTITLE")});
        long long m = std::min<long long>(ini.ReadInteger(sec, "POSTNUM", 0), maxPost + 1);
        for (long long i = 0; i < m; ++i) {
            std::string idx = std::to_string(i);
            batch.Posts.push_back({ini.ReadString(sec, "POSTNAME" + idx, ""), ini.ReadString(sec, "POSTTITLE" + idx, "")});
        }
        out.push_back(std::move(batch));
    }
    return out;
}

}  // namespace norva
