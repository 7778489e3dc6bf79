// The connection's view of the ZModem engine: what its inbound filter drives.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace norva {

class TTnCnx;

// The engine's state. Receiver and sender share one numbering.
enum class TZModemEngineState : std::uint8_t {
    kTxInit = 0, kTxHandshake = 1, kTxFileOffered = 4, kTxData = 7, kTxWindowAck = 8,
    kTxLastBlock = 9, kTxEofSent = 11, kTxFinishing = 12, kTxAborted = 14, kTxDone = 16,
    kRxWaitFile = 19, kRxFileInfo = 20, kRxWaitData = 26, kRxData = 27, kRxWaitEof = 29,
    kRxError = 33, kRxCancelling = 34, kRxCleanUp = 35, kRxDone = 36
};

// The sender's states in which the status dialog shows: from the file offer to the end.
constexpr bool SendShowsStatus(TZModemEngineState s) {
    using enum TZModemEngineState;
    return s == kTxFileOffered || s == kTxData || s == kTxWindowAck || s == kTxEofSent || s == kTxFinishing;
}
// The receiver has failed (or was cancelled) and waits to wind down.
constexpr bool ReceiveFailed(TZModemEngineState s) {
    return s == TZModemEngineState::kRxError || s == TZModemEngineState::kRxCancelling;
}

// The transfer engine as the connection's ZModem filter sees it. The engine sends
// through its owning connection; the connection owns the engine from the first
// transfer on and keeps it for later ones.
class TZModemEngine {
public:
    virtual ~TZModemEngine() = default;

    virtual void SetDownloadPath(const std::string& folder) = 0;
    virtual void Reset() = 0;
    virtual void StartReceive() = 0;
    // Starts an upload from a fresh engine (its Reset included).
    virtual void StartSend() = 0;
    virtual void ReceiveData(const char* buf, int len) = 0;
    virtual void SendData(const char* buf, int len) = 0;
    virtual TZModemEngineState State() const = 0;

    // The transfer's status dialog.
    virtual bool StatusVisible() const = 0;
    virtual void ShowStatus() = 0;
    virtual void CloseStatus() = 0;

    // Names the next received file (the capture's archive name); empty clears it. Call
    // after Reset, from OnRZBegin.
    virtual void SetPresetFileName(const std::string& name) { (void)name; }
    // The full path of the file the last download received whole; empty when the
    // download failed or was cancelled (its partial file is set aside as ".part").
    virtual std::string ReceivedPath() const { return {}; }
    // The link under a running transfer closed (or a new one starts): the transfer ends
    // as failed at once, a partial download set aside as ".part".
    virtual void LinkLost() {}
    // Whether the last transfer ended well (not failed, cancelled or refused).
    virtual bool LastTransferOk() const { return true; }

    // Fired when a transfer ends outside ReceiveData/SendData: the user's Cancel, a
    // time-out, a failed file choice. The filter can then leave its transfer state.
    std::function<void()> OnFinished;
};

// Makes the engine for a connection. Null when no engine is built in.
std::unique_ptr<TZModemEngine> CreateZModemEngine(TTnCnx& owner);

}  // namespace norva
