// Connection layer: watches raw inbound chunks for a ZModem start and hands the stream to the engine.
#pragma once

#include "net/zmodem/zmodemengine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace norva {

enum TZModemFilterState : uint8_t {
    fsIdle = 0,
    fsReceiving = 1,
    fsAfterReceive = 2,
    fsWaitCancel = 3,
    fsSending = 4,
    fsAfterSend = 5,
};

// The filter of one connection. It owns the engine from the first start on.
class TZModemFilter {
public:
    // Makes the engine at the first start; a null engine means no transfer starts.
    std::function<std::unique_ptr<TZModemEngine>()> CreateEngine;
    std::function<void()> OnRZBegin, OnRZEnd, OnSZBegin, OnSZEnd;
    // Entered (true) or left (false) the wait for the sender's cancel bytes; the owner
    // arms a time-out that calls Stop, so the link is never left deaf.
    std::function<void(bool waiting)> OnCancelWait;

    // Looks at a raw chunk of n bytes. True when the chunk was taken; otherwise the
    // caller parses chunk[0..n) (the filter may have removed a leading byte).
    // orphanDm: a telnet link whose parser is between commands, so that a leading 242
    // after a transfer is the DM of an IAC DM whose IAC went to the engine.
    bool Filter(char* chunk, int& n, const std::string& downloadPath, bool orphanDm = true);
    // After a transfer, on the data the telnet parser made of an untaken chunk (its
    // commands gone, however the host split them): removes what is left of the protocol
    // (the sender's closing "OO" after a download; after an upload the receiver's cancel
    // bytes and their backspaces, which may follow a line of its own). The first data
    // byte beyond them ends the transfer: the dialog closes and its end event waits for
    // FireEnd.
    void TrimAfter(char* data, int& n);
    // Fires the end event of a transfer that TrimAfter ended; the caller calls it once
    // the chunk is delivered, so every byte is on the screen before a handler (which may
    // open a box) runs.
    void FireEnd();
    // Back to idle without a transfer (time-out, close, new connect): closes the
    // status dialog when it shows.
    void Stop();

    TZModemFilterState State() const { return state_; }
    TZModemEngine* Engine() const { return engine_.get(); }

    // A start header: n > 18, the first CAN at index 2 or later, and text found from
    // two bytes before it on (the search stops at a 0 byte).
    static bool StartTest(const char* chunk, int n, std::string_view text);
    // Five CANs from the first CAN on, before any 0 byte.
    static bool CancelTest(const char* chunk, int n);

private:
    bool EnsureEngine();
    // The engine ended a transfer on its own (the user's Cancel, a time-out, a failed
    // file choice): leave the transfer state as its outcome says.
    void EngineFinished();
    // One step per state of Filter.
    bool StartIfAsked(char* chunk, int& n, const std::string& downloadPath);
    bool Receiving(const char* chunk, int n);
    bool AfterReceive(char* chunk, int& n, bool orphanDm);
    bool WaitCancel(char* chunk, int& n);
    bool Sending(char* chunk, int& n);
    bool AfterSend(char* chunk, int& n, bool orphanDm);
    void SetState(TZModemFilterState s);
    void SweepCancel(char* data, int& n);
    static void DropLeading(char* chunk, int& n, int count);

    std::unique_ptr<TZModemEngine> engine_;
    TZModemFilterState state_ = fsIdle;
    int closingSeen_ = 0;   // 'O' bytes of the sender's "OO" already removed
    std::function<void()>* pendingEnd_ = nullptr;   // OnRZEnd or OnSZEnd, for FireEnd
    // The sweep for the receiver's cancel after an upload: host bytes it still looks at,
    // whether a backspace here is the cancel's.
    static constexpr int kSweepBytes = 2048;
    int sweepLeft_ = 0;
    bool sweepBs_ = false;
};

}  // namespace norva
