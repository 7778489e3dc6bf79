// Shared views: the profile (ini) file layer, byte for byte, with atomic writes.
//
// Sections "[name]" and "key=value" lines. Names match without regard to ASCII case,
// blanks around names and values are trimmed, the first matching section and key win,
// a value with a blank at either end is written in double quotes and one pair of
// surrounding quotes is taken off when reading (so is a value that itself starts and
// ends with a quote, which keeps it whole too; the desktop's profile functions read
// such files alike),
// a present key with an empty value reads as "". Values are bytes: Big5 text with 0x5C
// trail bytes, quotes and backslashes are kept exactly. Lines starting with ';' are
// comments. CR LF and LF are read; CR LF is written. A write changes only the line it
// concerns (or appends a key after the section's last key, a section at the end) and
// leaves every other line byte for byte.
//
// Reads come from a parsed copy that is read again whenever the file on disk changes
// (size, modification time or inode), so the class behaves as if it read the file at
// every call. Every write replaces the file whole through a temporary file; between
// BeginUpdate and EndUpdate writes are collected and the file is replaced once. A file
// that is there but cannot be read (also one that is not a regular file, or is larger
// than the read bound) reads as empty and is moved aside to name + ".bad" before the
// first write puts a new one in its place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace norva {

// The line rules of the file, for readers of files written the same way. The name of a
// section header line "[name]" (blanks trimmed; an unclosed bracket takes the rest), or
// false.
bool IniHeaderName(std::string_view line, std::string_view& name);
// Key and value of a "key=value" line (blanks trimmed, then one pair of surrounding
// double quotes taken off the value), or false (blank line, comment, section header, no
// '=').
bool IniKeyValue(std::string_view line, std::string_view& key, std::string_view& value);
// A value as the file stores it: in double quotes when it has a blank at either end or
// itself starts and ends with a quote, else as it stands; IniKeyValue gives it back.
std::string IniQuotedValue(std::string_view value);

class TIniFile {
public:
    explicit TIniFile(std::string fileName);
    virtual ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const std::string& FileName() const { return fileName_; }
    // Permission bits of a file this class creates (0600 for files holding passwords).
    // Default 0644. A file replaced keeps its own bits, narrowed to these, never widened.
    void SetFileMode(unsigned mode) { mode_ = mode; }

    std::string ReadString(std::string_view section, std::string_view ident,
                           std::string_view def) const;
    // Decimal with sign, or hexadecimal after "$" or "0x"; the default otherwise.
    int32_t ReadInteger(std::string_view section, std::string_view ident, int32_t def) const;
    // An integer other than 0; the default when missing or not a number.
    bool ReadBool(std::string_view section, std::string_view ident, bool def) const;

    // Writes return false when the file could not be replaced (the reason in
    // LastError()); the file, and what reads give, then stay as they were. A section or key name that
    // holds '[', ']', '=', CR, LF or NUL, or is empty, is refused. CR and LF in a value
    // become blanks, so a value can never start a line of its own.
    bool WriteString(std::string_view section, std::string_view ident, std::string_view value);
    bool WriteInteger(std::string_view section, std::string_view ident, int32_t value);
    bool WriteBool(std::string_view section, std::string_view ident, bool value);

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view ident) const;
    // The key names of a section in file order (first of duplicates only).
    std::vector<std::string> ReadSection(std::string_view section) const;
    std::vector<std::string> ReadSections() const;
    bool EraseSection(std::string_view section);
    bool DeleteKey(std::string_view section, std::string_view ident);

    // Collect writes until the matching EndUpdate, which replaces the file once.
    void BeginUpdate();
    bool EndUpdate();
    const std::string& LastError() const { return lastError_; }

    // The file is there but could not be read whole: reads give the defaults.
    bool Unreadable() const;
    // Moves such a file aside now (see MoveAsideBad) and returns its new name; nullopt
    // when the file reads well or could not be moved. Later reads see no file.
    std::optional<std::string> SetAsideUnreadable();

private:
    struct Line {
        enum class End : uint8_t { None, Lf, CrLf };
        std::string text;  // without its line end
        End eol = End::CrLf;  // None only on a last line without a line end
    };
    struct Stamp {
        bool exists = false;
        int64_t size = 0, mtimeNs = 0;
        uint64_t inode = 0, dev = 0;
        bool operator==(const Stamp&) const = default;
    };

    void Refresh() const;
    Stamp StampOf() const;
    int FindSection(std::string_view section) const;  // index of the header line or -1
    int SectionEnd(int header) const;                  // index past the section's last line
    int FindKey(int header, std::string_view ident) const;
    bool Commit();
    void Reindex() const;
    void Changed() { indexed_ = false; }

    std::string fileName_;
    unsigned mode_ = 0644;
    mutable std::vector<Line> lines_;
    mutable Stamp stamp_;
    mutable bool loaded_ = false;
    mutable bool unreadable_ = false;  // the file is there but could not be read whole
    // Lower-cased section name -> its first header line; "line\0lower-cased key" -> the
    // key's first line in that section. Rebuilt after every change.
    mutable bool indexed_ = false;
    mutable std::unordered_map<std::string, int> sectionIndex_, keyIndex_;
    int updateDepth_ = 0;
    bool dirty_ = false;
    std::string lastError_;
};

}  // namespace norva
