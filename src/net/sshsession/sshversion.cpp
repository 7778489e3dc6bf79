// SSH transport, identification exchange: line collection and version choice.
#include "net/sshsession/sshversion.h"

namespace norva {

TSSHVersionReader::Result TSSHVersionReader::Feed(std::string_view bytes) {
    if (state_ != Result::NeedMore) return state_;
    pending_.append(bytes);
    for (;;) {
        const auto lf = pending_.find('\n');
        // Also true while pending_ is still a prefix of "SSH-" (for example "SS"), so an
        // identification line split across reads is not counted as skipped text.
        const bool isId = pending_.size() >= 4 ? pending_.compare(0, 4, "SSH-") == 0
                                               : std::string_view("SSH-").starts_with(pending_);
        if (lf == std::string::npos) {
            // An identification line may not exceed its limit; other lines only count
            // against the skipped-bytes budget.
            if (isId && pending_.size() >= kMaxLine) return state_ = Result::NotSSH;
            if (!isId && skippedBytes_ + pending_.size() > kMaxSkippedBytes)
                return state_ = Result::NotSSH;
            return state_;
        }
        if (pending_.compare(0, 4, "SSH-") == 0) {
            // lf + 1 counts the LF: a 254-character line with LF is 255 bytes and passes; 255
            // characters fail.
            if (lf + 1 > kMaxLine) return state_ = Result::NotSSH;
            std::size_t end = lf;
            if (end > 0 && pending_[end - 1] == '\r') --end;
            line_.assign(pending_, 0, end);
            // Bytes after the LF stay in pending_ for TakeRest; Feed never reads them again, since
            // state_ is no longer NeedMore.
            pending_.erase(0, lf + 1);
            return state_ = Result::Done;
        }
        skippedBytes_ += lf + 1;
        // The line is counted before the check, so the 51st skipped line fails.
        if (++skippedLines_ > kMaxSkippedLines || skippedBytes_ > kMaxSkippedBytes)
            return state_ = Result::NotSSH;
        pending_.erase(0, lf + 1);
    }
}

std::string TSSHVersionReader::TakeRest() {
    std::string rest;
    rest.swap(pending_);
    return rest;
}

void TSSHVersionReader::Reset() { *this = TSSHVersionReader(); }

TSSHProtocol ParseServerVersion(std::string_view line, TSSHProtocol preference) {
    if (!line.starts_with("SSH-")) return TSSHProtocol::None;
    std::string_view rest = line.substr(4);
    const auto dash = rest.find('-');
    if (dash == std::string_view::npos) return TSSHProtocol::None;
    const std::string_view proto = rest.substr(0, dash);
    if (proto.starts_with("2.")) return TSSHProtocol::SSH2;
    // A "1.99" server speaks both, so the preference decides; anything but SSH1 gives SSH-2.
    if (proto == "1.99") return preference == TSSHProtocol::SSH1 ? TSSHProtocol::SSH1 : TSSHProtocol::SSH2;
    if (proto.starts_with("1.")) return TSSHProtocol::SSH1;
    return TSSHProtocol::None;
}

}  // namespace norva
