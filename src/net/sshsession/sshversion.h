// SSH transport, identification exchange: reading the server's line and choosing 1.5 or 2.0.
#pragma once

#include <string>
#include <string_view>

namespace norva {

// Client identification lines (sent followed by a line end; without it they enter the
// SSH-2 exchange hash).
inline constexpr std::string_view kSSH1ClientLine = "SSH-1.5-NorvaSSH";
inline constexpr std::string_view kSSH2ClientLine = "SSH-2.0-NorvaSSH";

// Collects the server's identification line from the byte stream, across reads.
// Lines before it that do not begin "SSH-" are skipped (a bounded number); the bytes
// that follow its LF are kept for the packet layer.
class TSSHVersionReader {
public:
    enum class Result { NeedMore, Done, NotSSH };

    static constexpr std::size_t kMaxLine = 255;        // with its line end
    static constexpr int kMaxSkippedLines = 50;
    static constexpr std::size_t kMaxSkippedBytes = 8192;

    // Feeds inbound bytes. Done: Line() holds the identification line without its
    // CR LF, TakeRest() the bytes after it. NotSSH: no identification line came within
    // the limits. Feeding after Done or NotSSH changes nothing.
    Result Feed(std::string_view bytes);

    const std::string& Line() const { return line_; }
    std::string TakeRest();
    void Reset();

private:
    Result state_ = Result::NeedMore;
    std::string pending_;
    std::string line_;
    int skippedLines_ = 0;
    std::size_t skippedBytes_ = 0;
};

// An SSH protocol: the one a link speaks (None before the server's line, or when that
// names none we speak), or the one preferred with a server that speaks both.
enum class TSSHProtocol { None, SSH1, SSH2 };

// The protocol to speak with a server whose identification line is `line`; None when it
// is no SSH line or names no protocol we speak. "2.x" gives SSH-2, "1.99" (a server that
// speaks both) the preference, other "1.x" SSH-1.
TSSHProtocol ParseServerVersion(std::string_view line, TSSHProtocol preference);

}  // namespace norva
