// Shared views: profile-file parsing and writing.
#include "shared/inifile.h"

#include <sys/stat.h>

#include "platform/files.h"
#include "shared/tcolor.h"

namespace norva {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Keys may not start with ';' or '[' because the line would read back as a comment or header, nor
// hold '=' because the first '=' splits the line; section names may hold '='.
bool ValidName(std::string_view name, bool isKey) {
    if (name.empty()) return false;
    if (isKey && (name.front() == ';' || name.front() == '[')) return false;
    for (char c : name)
        if (c == '[' || c == ']' || c == '\r' || c == '\n' || c == '\0' || (isKey && c == '='))
            return false;
    return true;
}

}  // namespace

bool IniHeaderName(std::string_view line, std::string_view& name) {
    line = Trim(line);
    if (line.empty() || line.front() != '[') return false;
    line.remove_prefix(1);
    // "[ Main ] x" gives "Main"; text after the first ']' is ignored.
    const size_t close = line.find(']');
    name = Trim(close == std::string_view::npos ? line : line.substr(0, close));
    return true;
}

bool IniKeyValue(std::string_view line, std::string_view& key, std::string_view& value) {
    const std::string_view t = Trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '[') return false;
    // Split at the first '=', so a value may hold '=' but a key cannot; a = " x " reads key "a",
    // value " x ".
    const size_t eq = t.find('=');
    if (eq == std::string_view::npos) return false;
    key = Trim(t.substr(0, eq));
    value = Trim(t.substr(eq + 1));
    // One pair of surrounding quotes keeps blanks at either end (the writer adds them).
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return true;
}

std::string IniQuotedValue(std::string_view value) {
    // An empty value is written bare; a value already in quotes gets a second pair, so "a" with
    // its quotes is written ""a"" and reads back as "a".
    const bool quote = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) ||
                                          (value.size() >= 2 && value.front() == '"' && value.back() == '"'));
    if (!quote) return std::string(value);
    std::string out(1, '"');
    out.append(value);
    out += '"';
    return out;
}

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}
TIniFile::~TIniFile() = default;

TIniFile::Stamp TIniFile::StampOf() const {
    struct stat st {};
    Stamp s;
    // A file stat cannot see reads as absent: exists false, every field 0.
    if (::stat(fileName_.c_str(), &st) != 0) return s;
    s.exists = true;
    s.size = st.st_size;
    s.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    // Device and inode change when the file is replaced by a rename, even at the same size and
    // time.
    s.inode = st.st_ino;
    s.dev = st.st_dev;
    return s;
}

void TIniFile::Refresh() const {
    // Reloading now would throw away edits of the open batch.
    if (updateDepth_ > 0 && dirty_) return;  // pending writes are the truth until committed
    const Stamp now = StampOf();
    // Reloaded only when the stamp changed; an equal stamp keeps lines_ and its indexes.
    if (loaded_ && now == stamp_) return;
    lines_.clear();
    std::string data;
    unreadable_ = now.exists && !ReadWholeFile(fileName_, data);
    if (now.exists && !unreadable_) {
        size_t pos = 0;
        while (pos < data.size()) {
            const size_t lf = data.find('\n', pos);
            // A last line without '\n' gets End::None and is written back without one; data ending
            // in '\n' adds no empty line, and a '\r' not right before '\n' stays in the text.
            if (lf == std::string::npos) {
                lines_.push_back({data.substr(pos), Line::End::None});
                break;
            }
            const bool crlf = lf > pos && data[lf - 1] == '\r';
            const size_t end = crlf ? lf - 1 : lf;
            lines_.push_back({data.substr(pos, end - pos), crlf ? Line::End::CrLf : Line::End::Lf});
            pos = lf + 1;
        }
    }
    stamp_ = now;
    loaded_ = true;
    indexed_ = false;
}

static std::string LowerName(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = AsciiLower(c);
    return out;
}

static std::string KeyId(int header, std::string_view key) {
    std::string id = std::to_string(header);
    // The NUL keeps ids apart: header 1 with key "2x" gives "1", NUL, "2x", while header 12 with
    // key "x" gives "12", NUL, "x".
    id += '\0';
    id += LowerName(key);
    return id;
}

void TIniFile::Reindex() const {
    if (indexed_) return;
    sectionIndex_.clear();
    keyIndex_.clear();
    std::string_view name, key, value;
    // Lines before the first header, and those under a later section of a name already seen, are
    // not indexed, so no read finds them.
    int header = -1;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (IniHeaderName(lines_[i].text, name)) {
            const auto [it, fresh] = sectionIndex_.emplace(LowerName(name), int(i));
            header = fresh ? int(i) : -1;  // only the first section of a name is read
        } else if (header >= 0 && IniKeyValue(lines_[i].text, key, value)) {
            // emplace keeps the first line of a repeated key.
            keyIndex_.emplace(KeyId(header, key), int(i));
        }
    }
    indexed_ = true;
}

int TIniFile::FindSection(std::string_view section) const {
    Reindex();
    const auto it = sectionIndex_.find(LowerName(Trim(section)));
    return it == sectionIndex_.end() ? -1 : it->second;
}

int TIniFile::SectionEnd(int header) const {
    std::string_view name;
    size_t i = size_t(header) + 1;
    while (i < lines_.size() && !IniHeaderName(lines_[i].text, name)) ++i;
    return int(i);
}

int TIniFile::FindKey(int header, std::string_view ident) const {
    Reindex();
    const auto it = keyIndex_.find(KeyId(header, Trim(ident)));
    return it == keyIndex_.end() ? -1 : it->second;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view ident,
                                 std::string_view def) const {
    Refresh();
    const int h = FindSection(section);
    if (h < 0) return std::string(def);
    const int k = FindKey(h, ident);
    if (k < 0) return std::string(def);
    std::string_view key, value;
    IniKeyValue(lines_[size_t(k)].text, key, value);
    return std::string(value);
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view ident, int32_t def) const {
    // A missing key reaches ParseInteger as "", and def is returned whenever it yields no value.
    const std::string s = ReadString(section, ident, "");
    if (auto v = ParseInteger(s)) return *v;
    return def;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view ident, bool def) const {
    // def becomes 1 or 0 so a missing or non-numeric value gives def back.
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

bool TIniFile::WriteString(std::string_view section, std::string_view ident, std::string_view value) {
    section = Trim(section);
    ident = Trim(ident);
    // Checked on trimmed names, so " Main " and "Main" name the same section.
    if (!ValidName(section, false) || !ValidName(ident, true)) {
        lastError_ = "invalid section or key name";
        return false;
    }
    std::string v(value);
    for (char& c : v)
        if (c == '\r' || c == '\n' || c == '\0') c = ' ';
    v = IniQuotedValue(v);
    Refresh();
    const int h = FindSection(section);
    if (h < 0) {
        // A last line without a line end gets CR LF, or the new header would be joined to it.
        if (!lines_.empty() && lines_.back().eol == Line::End::None) lines_.back().eol = Line::End::CrLf;
        std::string header(1, '[');
        header.append(section);
        header += ']';
        lines_.push_back({std::move(header), Line::End::CrLf});
        lines_.push_back({std::string(ident) + "=" + v, Line::End::CrLf});
        const int at = int(lines_.size()) - 2;
        // Both new lines are at the end, so no indexed line moves and the index is patched instead
        // of rebuilt.
        sectionIndex_.emplace(LowerName(section), at);
        keyIndex_.emplace(KeyId(at, ident), at + 1);
        return Commit();
    }
    const int k = FindKey(h, ident);
    if (k >= 0) {
        std::string_view key, old;
        IniKeyValue(lines_[size_t(k)].text, key, old);
        // The key keeps the spelling found in the file, so writing it in another case does not
        // rename it; blanks around '=' are not kept.
        lines_[size_t(k)].text = std::string(key) + "=" + v;
        return Commit();
    }
    int last = h;
    const int end = SectionEnd(h);
    std::string_view key, old;
    // The new key goes after the section's last key line, or right after the header, so trailing
    // blanks and comments stay after it: header 3, keys 4 and 5, blank 6, header 7 inserts at 6.
    for (int i = h + 1; i < end; ++i)
        if (IniKeyValue(lines_[size_t(i)].text, key, old)) last = i;
    if (lines_[size_t(last)].eol == Line::End::None) lines_[size_t(last)].eol = Line::End::CrLf;
    const int at = last + 1;
    lines_.insert(lines_.begin() + at, Line{std::string(ident) + "=" + v, Line::End::CrLf});
    // Inserting before the end shifts every later line index, so the index is rebuilt on next use.
    if (at + 1 == int(lines_.size()))
        keyIndex_.emplace(KeyId(h, ident), at);  // nothing after it moved
    else
        Changed();
    return Commit();
}

bool TIniFile::WriteInteger(std::string_view section, std::string_view ident, int32_t value) {
    return WriteString(section, ident, std::to_string(value));
}

bool TIniFile::WriteBool(std::string_view section, std::string_view ident, bool value) {
    return WriteString(section, ident, value ? "1" : "0");
}

bool TIniFile::SectionExists(std::string_view section) const {
    Refresh();
    return FindSection(section) >= 0;
}

bool TIniFile::ValueExists(std::string_view section, std::string_view ident) const {
    Refresh();
    const int h = FindSection(section);
    return h >= 0 && FindKey(h, ident) >= 0;
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
    Refresh();
    std::vector<std::string> keys;
    const int h = FindSection(section);
    if (h < 0) return keys;
    const int end = SectionEnd(h);
    std::string_view key, value;
    for (int i = h + 1; i < end; ++i) {
        if (!IniKeyValue(lines_[size_t(i)].text, key, value)) continue;
        bool seen = false;
        for (const auto& k : keys) seen = seen || SameText(k, key);
        if (!seen) keys.emplace_back(key);
    }
    return keys;
}

std::vector<std::string> TIniFile::ReadSections() const {
    Refresh();
    std::vector<std::string> names;
    std::string_view name;
    for (const Line& l : lines_) {
        if (!IniHeaderName(l.text, name)) continue;
        bool seen = false;
        for (const auto& n : names) seen = seen || SameText(n, name);
        if (!seen) names.emplace_back(name);
    }
    return names;
}

bool TIniFile::EraseSection(std::string_view section) {
    Refresh();
    const int h = FindSection(section);
    // A missing section or key counts as done and the file is not written.
    if (h < 0) return true;
    // Only the first section of that name goes, its header through the line before the next
    // header.
    lines_.erase(lines_.begin() + h, lines_.begin() + SectionEnd(h));
    Changed();
    return Commit();
}

bool TIniFile::DeleteKey(std::string_view section, std::string_view ident) {
    Refresh();
    const int h = FindSection(section);
    if (h < 0) return true;
    const int k = FindKey(h, ident);
    if (k < 0) return true;
    // Only the key's first line is removed; a later duplicate in the section then becomes the one
    // read.
    lines_.erase(lines_.begin() + k);
    Changed();
    return Commit();
}

bool TIniFile::Unreadable() const {
    Refresh();
    return unreadable_;
}

std::optional<std::string> TIniFile::SetAsideUnreadable() {
    if (!Unreadable()) return std::nullopt;
    std::optional<std::string> aside = MoveAsideBad(fileName_);
    // loaded_ false forces the next Refresh to read again even if the stamp matches.
    if (aside) loaded_ = false;  // read again: no file now
    return aside;
}

void TIniFile::BeginUpdate() { ++updateDepth_; }

bool TIniFile::EndUpdate() {
    // An unmatched EndUpdate does nothing; only the outermost one writes, and only when a write
    // came in between.
    if (updateDepth_ == 0 || --updateDepth_ > 0 || !dirty_) return true;
    return Commit();
}

bool TIniFile::Commit() {
    // Inside a batch the edit stays in lines_, and dirty_ keeps Refresh from reloading over it.
    if (updateDepth_ > 0) {
        dirty_ = true;
        return true;
    }
    std::string data;
    for (const Line& l : lines_) {
        data += l.text;
        // Each line keeps the end it was read with; lines added here carry CR LF.
        if (l.eol == Line::End::CrLf) data += "\r\n";
        else if (l.eol == Line::End::Lf) data += '\n';
    }
    if (unreadable_) {
        // The unreadable file is set aside before anything replaces it; when that fails nothing is
        // written and the edits are dropped at the next read.
        if (!MoveAsideBad(fileName_)) {
            lastError_ = "the file could not be read and not be moved aside";
            loaded_ = false;
            return false;
        }
        unreadable_ = false;
    }
    unsigned mode = mode_;
    struct stat st {};
    // The existing file's bits narrow mode_: 0644 over a 0600 file gives 0600, over a 0666 file
    // 0644.
    if (::stat(fileName_.c_str(), &st) == 0) mode &= unsigned(st.st_mode) & 0777u;  // never widened
    std::string err;
    if (!WriteFileAtomic(fileName_, data, mode, &err)) {
        lastError_ = err;
        dirty_ = false;
        loaded_ = false;  // read the file again: it still holds what it held
        return false;
    }
    dirty_ = false;
    // Restamping after the write keeps the next Refresh from reloading the file just written.
    stamp_ = StampOf();
    loaded_ = true;
    return true;
}

}  // namespace norva
