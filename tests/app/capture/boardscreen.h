// Board screens for the capture tests, drawn through the real parser.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "common/hex.h"
#include "term/screen/screen.h"

namespace norva::test {

using testhex::FromHex;   // bytes from hex digits, blanks passed over

// ESC "[row;colH" (0-based arguments).
inline std::string At(int row, int col = 0) {
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
}

// A 24 x 80 screen cleared and drawn with the given rows, the cursor left at cursor.
inline void Draw(TScreen& s, const std::map<int, std::string>& rows, int cursor = 0) {
    s.SetRowCount(24);
    s.SetColCount(80);
    std::string bytes = "\x1b[H\x1b[2J";
    for (const auto& [r, text] : rows) bytes += At(r) + text;
    bytes += At(cursor);
    s.FeedString(bytes);
}

// Board texts (Big5 unless noted).
inline const std::string kReadArticle = FromHex("BE 5C C5 AA A4 E5 B3 B9");   // 閱讀文章
inline const std::string kBrowse = FromHex("C2 73 C4 FD");                   // 瀏覽
inline const std::string kGbBrowse = FromHex("E4 AF C0 C0");                 // 浏览 (GB2312)
inline const std::string kMoreBelow = FromHex("A4 55 AD B1 C1 D9 A6 B3");    // 下面還有
inline const std::string kListBoardMaster = FromHex("A1 69 AA 4F A5 44");    // 【板主
inline const std::string kNumber = FromHex("BD 73 B8 B9");                   // 編號
inline const std::string kGbNumber = FromHex("B1 E0 BA C5");                 // 编号 (GB2312)
inline const std::string kAnyKey = FromHex("AB F6 A5 F4 B7 4E C1 E4");       // 按任意鍵
inline const std::string kGbReadArticle = FromHex("D4 C4 B6 C1 CE C4 D5 C2"); // 阅读文章 (GB2312)

}  // namespace norva::test
