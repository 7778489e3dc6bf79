// Connection layer: the ZModem start detector and the hand-off of raw chunks to the engine.
#include "net/telnet/zmodemfilter.h"

#include <cstring>
#include <utility>

namespace norva {

namespace {

constexpr char CAN = 24;

// The text of chunk from pos on, up to its first 0 byte.
std::string_view CText(const char* chunk, int n, int pos) {
    std::string_view s(chunk + pos, n - pos);
    return s.substr(0, s.find('\0'));
}

// Text a host writes to a terminal: no control byte beyond the line's own (CR, LF,
// backspace, tab, bell), and no escape.
bool PlainText(const char* p, int n) {
    for (int i = 0; i < n; ++i) {
        const auto b = static_cast<uint8_t>(p[i]);
        if ((b < 0x20 && b != '\r' && b != '\n' && b != '\b' && b != '\t' && b != '\a') || b == 0x7f) return false;
    }
    return true;
}

int FirstCan(const char* chunk, int n) {
    const void* p = std::memchr(chunk, CAN, n);
    return p ? static_cast<int>(static_cast<const char*>(p) - chunk) : -1;
}

}  // namespace

bool TZModemFilter::StartTest(const char* chunk, int n, std::string_view text) {
    if (n <= 18) return false;
    int can = FirstCan(chunk, n);
    if (can < 2) return false;
    return CText(chunk, n, can - 2).find(text) != std::string_view::npos;
}

bool TZModemFilter::CancelTest(const char* chunk, int n) {
    if (n <= 0) return false;
    int can = FirstCan(chunk, n);
    if (can < 0) return false;
    return CText(chunk, n, can).find("\x18\x18\x18\x18\x18") != std::string_view::npos;
}

void TZModemFilter::DropLeading(char* chunk, int& n, int count) {
    std::memmove(chunk, chunk + count, n - count);
    n -= count;
}

bool TZModemFilter::EnsureEngine() {
    if (!engine_ && CreateEngine) {
        engine_ = CreateEngine();
        if (engine_) engine_->OnFinished = [this] { EngineFinished(); };
    }
    return engine_ != nullptr;
}

void TZModemFilter::EngineFinished() {
    if (state_ == fsReceiving) {
        // The engine has ended the download (the user's Cancel, a time-out) and sent the
        // abort. What the sender still has in flight is swallowed until it has stopped.
        SetState(fsWaitCancel);
    } else if (state_ == fsSending) {
        if (engine_->State() == TZModemEngineState::kTxDone) engine_->CloseStatus();
        SetState(fsAfterSend);
    }
}

void TZModemFilter::SetState(TZModemFilterState s) {
    TZModemFilterState old = state_;
    state_ = s;
    if (s == fsAfterReceive) closingSeen_ = 0;
    if (s != fsIdle) pendingEnd_ = nullptr;
    if (s == fsAfterSend) {
        sweepLeft_ = kSweepBytes;
        sweepBs_ = true;
    } else if (s != fsIdle) {
        sweepLeft_ = 0;
    }
    if (s == fsWaitCancel && old != fsWaitCancel) {
        if (OnCancelWait) OnCancelWait(true);
    } else if (old == fsWaitCancel && s != fsWaitCancel && OnCancelWait) {
        OnCancelWait(false);
    }
}

void TZModemFilter::Stop() {
    sweepLeft_ = 0;
    if (state_ == fsIdle) return;
    if (engine_ && engine_->StatusVisible()) engine_->CloseStatus();
    SetState(fsIdle);
}

bool TZModemFilter::Receiving(const char* chunk, int n) {
    if (!engine_->StatusVisible()) engine_->ShowStatus();
    engine_->ReceiveData(chunk, n);
    if (state_ != fsReceiving) return true;   // stopped from inside the engine
    TZModemEngineState s = engine_->State();
    if (s == TZModemEngineState::kRxDone) {
        engine_->CloseStatus();
        SetState(fsAfterReceive);
    } else if (ReceiveFailed(s)) {
        SetState(fsWaitCancel);
    }
    return true;
}

bool TZModemFilter::StartIfAsked(char* chunk, int& n, const std::string& downloadPath) {
    if (StartTest(chunk, n, "**\x18" "B00")) {
        if (!EnsureEngine()) return false;
        SetState(fsReceiving);
        // This order lets an OnRZBegin handler preset the file name.
        engine_->SetDownloadPath(downloadPath);
        engine_->Reset();
        if (OnRZBegin) OnRZBegin();
        engine_->StartReceive();
        return Receiving(chunk, n);
    }
    if (StartTest(chunk, n, "**\x18" "B01")) {
        if (!EnsureEngine()) return false;
        SetState(fsSending);
        engine_->StartSend();
        if (OnSZBegin) OnSZBegin();
        return true;
    }
    return false;
}

bool TZModemFilter::AfterReceive(char* chunk, int& n, bool orphanDm) {
    // The rest of what the protocol left is removed from the data (TrimAfter), once the
    // telnet parser has taken the host's commands out of it, however they were split.
    if (orphanDm && n > 0 && uint8_t(chunk[0]) == 242) DropLeading(chunk, n, 1);
    return n == 0;
}

void TZModemFilter::TrimAfter(char* data, int& n) {
    if (state_ == fsAfterReceive) {
        // The sender's closing "OO", however it came.
        int k = 0;
        while (closingSeen_ < 2 && k < n && data[k] == 'O') {
            ++k;
            ++closingSeen_;
        }
        if (k) DropLeading(data, n, k);
        if (n == 0) return;   // nothing of the host's own yet
        SetState(fsIdle);
        if (engine_ && engine_->StatusVisible()) engine_->CloseStatus();
        pendingEnd_ = &OnRZEnd;
        return;
    }
    if (sweepLeft_ > 0) SweepCancel(data, n);
    if (state_ == fsAfterSend && n > 0) {
        SetState(fsIdle);
        if (engine_ && engine_->StatusVisible()) engine_->CloseStatus();
        pendingEnd_ = &OnSZEnd;
    }
}

void TZModemFilter::SweepCancel(char* data, int& n) {
    // After an upload the receiver may answer a cancel with its own: CANs, then as many
    // backspaces to wipe them, before and again after a line of its own (rz does both).
    // Neither is the host's text: CANs go, and backspaces right after them (or before any
    // text), until the host has said kSweepBytes of its own.
    int w = 0;
    for (int i = 0; i < n; ++i) {
        const char c = data[i];
        if (sweepLeft_ > 0) {
            if (c == CAN) {
                sweepBs_ = true;
                continue;
            }
            if (c == '\b' && sweepBs_) continue;
            sweepBs_ = false;
            --sweepLeft_;
        }
        data[w++] = c;
    }
    n = w;
}

void TZModemFilter::FireEnd() {
    std::function<void()>* e = std::exchange(pendingEnd_, nullptr);
    if (e && *e) (*e)();
}

bool TZModemFilter::WaitCancel(char* chunk, int& n) {
    // Swallowed until the sender's cancel bytes, or until it has been quiet a while
    // (the owner's timer calls Stop).
    if (!CancelTest(chunk, n)) return true;
    // What follows the sender's cancel bytes (and the backspaces that wipe them)
    // is the host talking again, often its prompt: that goes to the terminal. A
    // sender may still let out the rest of a buffered block after them: a rest with
    // control bytes in it is that, and the wait goes on until the quiet moment.
    int k = FirstCan(chunk, n);
    while (k < n && (chunk[k] == CAN || chunk[k] == '\b')) ++k;
    if (!PlainText(chunk + k, n - k)) return true;
    DropLeading(chunk, n, k);
    Stop();
    return n == 0;
}

bool TZModemFilter::Sending(char* chunk, int& n) {
    if (!engine_->StatusVisible() && SendShowsStatus(engine_->State())) engine_->ShowStatus();
    engine_->SendData(chunk, n);
    if (state_ != fsSending) return true;
    TZModemEngineState s = engine_->State();
    if (s == TZModemEngineState::kTxDone) {
        engine_->CloseStatus();
        SetState(fsAfterSend);
    } else if (s == TZModemEngineState::kTxAborted) {
        SetState(fsAfterSend);
    }
    return true;
}

bool TZModemFilter::AfterSend(char* chunk, int& n, bool orphanDm) {
    if (StartTest(chunk, n, "**\x18" "B0")) {
        // The receiver repeating its header: swallowed.
        if (engine_->StatusVisible()) engine_->CloseStatus();
        if (OnSZEnd) OnSZEnd();
        return true;
    }
    if (orphanDm && n > 0 && uint8_t(chunk[0]) == 242) DropLeading(chunk, n, 1);
    return n == 0;
}

bool TZModemFilter::Filter(char* chunk, int& n, const std::string& downloadPath, bool orphanDm) {
    if (n < 0) return false;
    switch (state_) {
    case fsIdle: return StartIfAsked(chunk, n, downloadPath);
    case fsReceiving: return Receiving(chunk, n);
    case fsAfterReceive: return AfterReceive(chunk, n, orphanDm);
    case fsWaitCancel: return WaitCancel(chunk, n);
    case fsSending: return Sending(chunk, n);
    case fsAfterSend: return AfterSend(chunk, n, orphanDm);
    }
    return false;
}

}  // namespace norva
