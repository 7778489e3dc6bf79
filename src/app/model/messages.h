// Terminal application model: instant messages on board screens — the bell count, the
// per-kind rules that find a received message, answer it and find one the user sends,
// and the entry and notice texts. Plain rules; the tab's panel wires them to its terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QDateTime>

#include "app/model/global.h"
#include "app/model/screentext.h"
#include "app/model/siterecord.h"

namespace norva {

// The attribute words that mark messages.
namespace msgattr {
constexpr uint16_t YellowOnCyan = 0x6B;
constexpr uint16_t WhiteOnMagenta = 0x5F;
constexpr uint16_t BrightCyanOnBlue = 0x4E;
constexpr uint16_t BrightWhiteOnBlue = 0x4F;
constexpr uint16_t CyanOnBlue = 0x46;
constexpr uint16_t WhiteOnBlue = 0x47;
constexpr uint16_t YellowOnBlue = 0x4B;
constexpr uint16_t BrightWhiteOnBlack = 0x0F;
constexpr uint16_t ReverseWhite = 0x1007;
constexpr uint16_t Plain = 7;
}  // namespace msgattr

inline constexpr std::string_view kChatRequestText = "CHAT REQUEST";

// The tab's message counters (the panel's fields of the same names).
struct TMsgWatch {
    int32_t BellCount = 0;
    int32_t ChunksSinceBell = 0;
    bool MsgPending = false;
    bool MsgArrived = false;
    // Reset: the message is handled or given up.
    void Reset() { BellCount = 0; MsgPending = false; }
    // After every path of detection and answer: the third unexplained bell gives up.
    void CommonEnding() { if (BellCount > 2) Reset(); }
};

// A bell on a board site: counts it when data came since the previous one, and marks
// the message pending.
void CountBell(TMsgWatch& w);

// A message found on the screen.
struct TFoundMessage {
    std::string Sender;
    std::string Text;
};

// Records what the screen shows for the board kind (Other matches nothing) and updates
// the counters, the common ending included (except the Maple rule's early exit).
std::optional<TFoundMessage> DetectIncomingMessage(const TScreenText& s, TBoardKind kind, TMsgWatch& w);

// One send of the answer, after a plain pause.
struct TSendStep {
    int WaitMs = 0;
    std::string Bytes;
    bool operator==(const TSendStep&) const = default;
};

// The throttle of the automatic answer: who was answered last, and when (monotonic ms).
struct TReplyMemo {
    std::string LastSender;
    int64_t LastMs = 0;
};

// ReplyKeyTable: 0 Ctrl-R, 1 Ctrl-Z, 2 nothing; other values act as 1.
std::string_view ReplyKeyText(int replyKey);

// The automatic answer for what the screen shows: the sends in order. An empty
// replyText becomes the default answer first (and keeps it). Updates the counters
// (the common ending included) and the throttle.
std::vector<TSendStep> AutoReply(const TScreenText& s, TBoardKind kind, int replyKey, std::string& replyText,
                                 TMsgWatch& w, TReplyMemo& memo, int64_t nowMs);

// A message the user sends from the board's prompt when Enter is pressed with the caret
// on caretRow; nothing when the prompt is not there or the text is empty.
std::optional<TFoundMessage> CaptureOutgoingMessage(const TScreenText& s, TBoardKind kind, int caretRow);

// A new entry (sender cut to 20 bytes, not saved).
TMsgLog MakeMsgEntry(bool incoming, std::string_view sender, std::string_view text, const QDateTime& now);
// The notice of an incoming message: sender + " 發來消息:", and the text, or its first
// 240 bytes and "......" when it is longer.
std::string MessageNoticeTitle(std::string_view sender);
std::string MessageNoticeText(std::string_view text);

}  // namespace norva
