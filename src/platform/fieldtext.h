// Platform: text the user typed into a field, in the code page it is stored or sent in.
//
// One rule for every field: its text goes out only whole, through the strict encoder. A
// field whose code page lacks one of its characters is refused, with one message that
// names the field; nothing is stored or sent changed. (The lossy encoder, which writes
// "?", is for showing host text only.)
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <QString>

#include "platform/codepage.h"

namespace norva {

// The field's name as a refusal shows it: 「label」 (without the label's colon), or
// group + " 的「label」" where two fields share a label (the site dialog's two user names).
QString FieldName(const QString& label, const QString& group = {});

// How many of the characters a refusal names; it counts the rest.
constexpr std::size_t kLackedCharsShown = 8;

// The code page's bytes of a field's text. When the code page lacks one of its
// characters: nullopt, and *why (when given) is the refusal, naming the field (as
// FieldName gives it) and the characters (each once: the first kLackedCharsShown, and
// how many more), except for a secret field (a password), whose characters are never
// shown. The check is linear in the text.
std::optional<std::string> FieldBytes(const QString& field, const QString& text, CodePage cp,
                                      QString* why, bool secret = false);

// A stored text (Big5 bytes, as the program's files keep it) in the code page it is sent
// in: the bytes as they are for Big5; else its characters in cp, whole, or nullopt with
// *why (when given) the refusal naming the field, as FieldBytes gives it (a secret
// field's characters not shown).
std::optional<std::string> StoredBytesIn(std::string_view big5, CodePage cp, const QString& field, QString* why,
                                         bool secret = false);

// The code page as a refusal names it ("Big5", "GBK", "GB2312").
QString CodePageName(CodePage cp);

}  // namespace norva
