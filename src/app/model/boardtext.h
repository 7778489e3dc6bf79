// Terminal application model: the Big5 texts the board rules look for, as bytes.
//
// Written as hex byte strings with the text in a comment: several Big5 trail bytes are
// 0x5C, the backslash, so the texts are never source literals.
#pragma once

#include <string_view>

namespace norva::board {

// --- instant messages -------------------------------------------------------------------
constexpr std::string_view kChatQuestion = "\xB2\xE1\xA4\xD1\xB6\xDC\xA1\x48";  // 聊天嗎？
constexpr std::string_view kBookTwoBlanks = "\xA5\x55\x20\x20";                 // 冊 + two blanks
constexpr std::string_view kChat = "\xB2\xE1\xA4\xD1\xB6\xDC";                  // 聊天嗎
constexpr std::string_view kYouWantTo = "\xA7\x41\xB7\x51\xB8\xF2";             // 你想跟
constexpr std::string_view kSentYou = "\x20\xB5\x6F\xA8\xD3\xAE\xF8\xAE\xA7\x3A";  // " 發來消息:"
// [自動回復]現在不在，稍后回復您
constexpr std::string_view kDefaultReply =
    "\x5B\xA6\xDB\xB0\xCA\xA6\x5E\xB4\x5F\x5D\xB2\x7B\xA6\x62\xA4\xA3\xA6\x62\xA1\x41\xB5\x79"
    "\xA6\x5A\xA6\x5E\xB4\x5F\xB1\x7A";
constexpr std::string_view kSendMessageTo = "\xB0\x65\xAD\xB5\xAB\x48\xB5\xB9";       // 送音信給
constexpr std::string_view kReplyMessageTo = "\xA6\x5E\xB0\x54\xAE\xA7\xB5\xB9";      // 回訊息給
constexpr std::string_view kSendMessageToColon = "\xB0\x65\xAD\xB5\xAB\x48\xB5\xB9\x3A";  // 送音信給:
// 確定要送出嗎(Y)是的 (N)不要 (E)再編輯? [Y]:
constexpr std::string_view kConfirmSend =
    "\xBD\x54\xA9\x77\xAD\x6E\xB0\x65\xA5\x58\xB6\xDC\x28\x59\x29\xAC\x4F\xAA\xBA\x20\x28\x4E"
    "\x29\xA4\xA3\xAD\x6E\x20\x28\x45\x29\xA6\x41\xBD\x73\xBF\xE8\x3F\x20\x5B\x59\x5D\x3A";
constexpr std::string_view kReplyWord = "\xA6\x5E\xB4\x5F";       // 回復
constexpr std::string_view kNumberPrefix = "\x20\xB2\xC4\x20";    // " 第 "

}  // namespace norva::board
