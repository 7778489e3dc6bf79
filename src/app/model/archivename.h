// Terminal application model: the names and titles of filed articles, and the hand-over
// of a batch to the digest viewer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <QDateTime>

#include "app/model/siterecord.h"

namespace norva {

// Exactly 7 base-32 digits over "0123456789ABCDEFGHIJKLMNOPQRSTUV", least significant
// first (the value modulo 32^7).
std::string EncodeStamp(int64_t value);
// EncodeStamp(days since 1 January of year 1, that day 1) + "-" + EncodeStamp(local
// milliseconds since midnight) + ".txt".
std::string NewArchiveFileName(const QDateTime& local);

// The title of the shown text: empty with fewer than two lines; else the second line from
// its 9th byte (7th on Maple boards), at most 60 bytes, trimmed.
std::string GetArticleTitle(const std::vector<std::string>& lines, TBoardKind kind);

// Reserves a new name in folder (with a trailing '/') by creating the file exclusively:
// the name of moment, or of the next free millisecond after it. Empty when no file could
// be created (error says why).
std::string ReserveArchiveFile(const std::string& folder, const QDateTime& moment, std::string* error = nullptr);

// One article of a batch: its file in archive/ and its title (Big5 bytes).
struct TBatchEntry {
    std::string FileName;
    std::string Title;
};

// Appends the batch as the next section of folder + "norva2zendrix.ini" (SECTIONNAME
// name + ": " + label, POSTNUM, POSTNAME<i>, POSTTITLE<i> from 0, then CURRENT's
// SECTIONNUM), replacing the file once, under the hand-over lock. False (error says why)
// when the file could not be replaced; it then stays as it was.
// A file whose SECTIONNUM cannot count one more batch (negative, the largest number, or
// naming a section that is already there) or that cannot be read is renamed aside
// (MoveAsideBad; *setAside gets the new name) and the batch starts a fresh file as
// SECTION1: the counter never wraps and no two batches share a section.
bool WriteDigestSection(const std::string& folder, const std::string& dateText, std::string_view label,
                        const std::vector<TBatchEntry>& entries, std::string* error = nullptr,
                        std::string* setAside = nullptr);

}  // namespace norva
