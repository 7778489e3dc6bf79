// Terminal application model: the instant-message log file of a site — one entry a line,
// ended by CR LF, as the comma text of "I"/"O", the time text, the sender and the text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QLocale>

#include "app/model/global.h"

namespace norva {

// Items joined by ","; an item holding a byte at or below the space, '"' or ',' is
// quoted with inner quotes doubled; an empty item is written as nothing.
std::string CommaText(const std::vector<std::string>& items);
// The reverse: leading blanks skipped; a quoted item ends at its closing quote, an
// unquoted one at a comma or a byte at or below the space; the separating comma and the
// blanks around it are skipped (a comma at the very end gives one more, empty item).
std::vector<std::string> SplitCommaText(std::string_view line);

// One entry as its line (without the line end); the time in the locale's text, or in
// the fixed form where Big5 cannot hold that text.
std::string MsgLogLine(const TMsgLog& e, const QLocale& locale = QLocale());

// The entries of a log file, oldest first; empty when it cannot be opened. CR LF or LF
// ends a line, a lone CR is text (a kind-2 message keeps its rows).
std::vector<TMsgLog> LoadMsgLog(const std::string& path, const QLocale& locale = QLocale());

// Appends the entries from savedCount on to the file in one write, making the file
// (mode 0600) only when it is missing; an existing file is never cut. Only a regular
// file of this user's with no other name is written: a symbolic link, a FIFO, a device,
// another user's file or a hard-linked one is refused at once (never followed, never
// waited on). When the file is refused or the write fails or falls short (the file is
// then cut back to its old size), false comes back with savedCount unchanged; else
// savedCount is list.size(). error, when given, says why.
bool AppendMsgLog(const std::string& path, const std::vector<TMsgLog>& list, int32_t& savedCount,
                  const QLocale& locale = QLocale(), std::string* error = nullptr);

// A tab keeps this many of its latest messages in memory (the log window shows them),
// dropping back to it once a quarter more have come; the log file keeps every one.
inline constexpr std::size_t kMsgListKeep = 1000;
// Drops the oldest entries past keep; savedCount (entries already in the file, counted
// from the front) follows. With savedOnly, only entries the file already has go: while the
// log cannot be written, the list keeps what would otherwise be lost. The number dropped.
std::size_t DropOldestMessages(std::vector<TMsgLog>& list, int32_t& savedCount, bool savedOnly,
                               std::size_t keep = kMsgListKeep);

}  // namespace norva
