// Telnet client core (RFC 854 and option RFCs): command parser and option answers, bytes in, bytes out.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace norva {

namespace telnet {
constexpr uint8_t IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240,
                  EOR = 239;
constexpr uint8_t OPT_BINARY = 0, OPT_ECHO = 1, OPT_SGA = 3, OPT_SENDLOC = 23, OPT_TTYPE = 24,
                  OPT_EOR = 25, OPT_NAWS = 31;
}  // namespace telnet

// What the client tells the host about itself.
struct TTelnetSettings {
    std::string Location = "TNCNX";   // SEND-LOCATION text
    std::string TermType = "VT100";   // TERMINAL-TYPE text
    bool LocalEcho = false;           // answer WILL ECHO (true) or WONT ECHO
    bool DoNaws = true;               // offer the window size
    int32_t Cols = 80;
    int32_t Rows = 24;
};

// The client side of telnet. Every answer goes out through Send as one call; data
// bytes are appended to the caller's output. A command split across Feed calls is
// handled as if it came whole. Sub-negotiation bytes are collected up to the first SE
// (so they end with the IAC before it); one longer than SubNegLimit is dropped.
//
// Option states: each side of each option remembers what the host last asked of it
// (DO/DONT for ours, WILL/WONT for the host's). A request for the state the option is
// already in gets no answer, so a host that acknowledges every answer cannot keep the
// exchange going; a repeated DO NAWS while the size is offered sends the size again
// without a WILL. The first request of each kind is answered as the table gives it.
class TTelnetParser {
public:
    TTelnetSettings Settings;

    std::function<void(std::string_view bytes)> Send;
    std::function<void()> OnEndOfRecord;
    std::function<void()> OnSendLoc;
    std::function<void()> OnTermType;
    std::function<void()> OnLocalEcho;
    // The host asked DO NAWS and the size is offered: the owner sends WILL NAWS and
    // the size (through its window-size step).
    std::function<void()> OnNawsRequested;

    TTelnetParser() { Reset(); }

    static constexpr size_t SubNegLimit = 1024;

    // Forgets a half-read command and the option state (a new link).
    void Reset();
    // Parses n bytes; the data bytes go to out (room for n; out may be p itself, the
    // data is never longer than its input). Returns the data count.
    size_t Feed(const char* p, size_t n, char* out);
    // Same, appending the data to out.
    void Feed(const char* p, size_t n, std::string& out);

    // Inside a command: an IAC, a verb or a sub-negotiation is waiting for its next byte.
    bool MidCommand() const { return iacSeen_ || pendingVerb_ != 0 || inSubNeg_; }
    // True once the host said WILL BINARY (and not WONT since): its side sends binary.
    bool ServerBinary() const { return serverBinary_; }

    // IAC SB NAWS cols(16 bit) rows(16 bit) IAC SE, sizes big-endian, as they are.
    static std::string NawsSubOption(int32_t cols, int32_t rows);
    static std::string SubOption(uint8_t option, std::string_view data);

private:
    // Handles one byte outside plain data; true when it is a data byte.
    bool ReceiveByte(uint8_t b);
    void AnswerOption(uint8_t verb, uint8_t option);
    void NegotiateSubOption();
    void SendOption(uint8_t verb, uint8_t option);
    void SendBytes(std::string_view s) {
        if (Send) Send(s);
    }

    bool iacSeen_ = false;
    uint8_t pendingVerb_ = 0;
    bool inSubNeg_ = false;
    bool subNegOverflow_ = false;
    std::string subNegBytes_;
    bool serverBinary_ = false;
    // Per option: -1 nothing asked yet, 0 asked off, 1 asked on.
    int8_t ours_[256];
    int8_t his_[256];
};

}  // namespace norva
