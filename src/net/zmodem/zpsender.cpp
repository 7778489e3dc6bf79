// Transfer core: the ZModem sender (upload) state machine, its tick, cancel and time-out.
#include "net/zmodem/zpcore.h"

#include <QStringDecoder>

#include "platform/fieldtext.h"

namespace norva {
namespace {

// The name as it goes on the wire: a UTF-8 name (the system's) in Big5, whole; a name in
// no UTF-8 at all as its bytes. nullopt, with *why the refusal naming the file, when Big5
// lacks one of the name's characters.
std::optional<std::string> WireName(const std::string& local, std::string* why) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString name = utf8.decode(QByteArray::fromStdString(local));
    if (utf8.hasError()) return local;
    QString refusal;
    std::optional<std::string> big5 =
        FieldBytes(QStringLiteral("檔案「%1」的名稱").arg(name), name, CodePage::Big5, &refusal);
    if (!big5) *why = refusal.toStdString();
    return big5;
}

}  // namespace

bool TZModemCore::Active() const {
    if (receiving_) return state_ >= kRxWaitFile && state_ < kRxError;
    return state_ != kTxAborted && state_ != kTxDone;
}

void TZModemCore::Finished() {
    if (OnFinished) OnFinished();
}

void TZModemCore::StartUploadTimer() {
    if (timerRunning_) return;
    timerRunning_ = true;
    if (OnUploadTimer) OnUploadTimer(true);
}

void TZModemCore::StopUploadTimer() {
    if (!timerRunning_) return;
    timerRunning_ = false;
    if (OnUploadTimer) OnUploadTimer(false);
}

void TZModemCore::StartSend() {
    receiving_ = false;
    status_.Caption = "ZModem Upload";
    InitStatus();
    cancelSent_ = false;
    for (std::uint8_t b : {std::uint8_t{'r'}, std::uint8_t{'z'}, std::uint8_t{13}, std::uint8_t{0}}) SendRaw(b);
    SetHeaderData(0);
    SendHexHeader(ZRQINIT);
    state_ = kTxInit;
    ResetHeaderReader();
    outcome_ = TZModemOutcome::Running;
    outcomeText_.clear();
    txPos_ = 0;
    restarted_ = false;
    acksSeen_ = false;
    windowOff_ = false;
    askedUpTo_ = -1;
    lastHeard_ = Now();
    Flush();
}

void TZModemCore::SendData(const char* chunk, int length) {
    if (length > 0) lastHeard_ = Now();
    inputPos_ = 0;
    inputLength_ = length;
    inStep_ = true;
    while (inputPos_ < inputLength_ && !choosing_) {
        SendStep(static_cast<std::uint8_t>(chunk[inputPos_]));
        ++inputPos_;
    }
    // The window opened: the blocks it held back go now rather than at the next tick.
    if (ackMoved_ && state_ == kTxData && timerRunning_) SendBlocks();
    ackMoved_ = false;
    inStep_ = false;
    Flush();
    UpdateSendStatus();
}

void TZModemCore::FailSend(TZModemOutcome outcome, const std::string& text, bool abort) {
    StopUploadTimer();
    if (abort) {
        SendAbort();
        SetHeaderData(static_cast<std::uint32_t>(txPos_));
        SendBinHeader(ZFIN);
        cancelSent_ = true;
    }
    CloseFileQuiet(txFile_);
    if (outcome_ == TZModemOutcome::Running || outcome != TZModemOutcome::Failed)
        SetOutcome(outcome, text);
    state_ = kTxAborted;
}

void TZModemCore::EndSend() {
    CloseFileQuiet(txFile_);
    SetHeaderData(static_cast<std::uint32_t>(txPos_));
    SendBinHeader(ZFIN);
    state_ = kTxFinishing;
}

bool TZModemCore::EchoOfLastRequest(std::uint32_t pos) const {
    // The receiver repeats its request while the bytes sent before our answer still
    // reach it; restarting again for each repeat would make our answer stale in turn.
    // With the window, the answer begins with an empty subpacket that asks for an
    // acknowledgement, so the receiver says when it has found the answer: a repeat after
    // that is a request of its own. Without the window (nothing answers then) a repeat
    // is new once more bytes have gone out since the answer than were on their way.
    // Either way it is new after a while.
    if (!restarted_ || pos != restartPos_ || resumed_ || Now() - restartMs_ >= kEchoMs) return false;
    return WindowActive() || txPos_ - static_cast<std::int64_t>(pos) < restartQuiet_;
}

void TZModemCore::TakeAck(std::uint32_t pos) {
    // Only a position between the last one acknowledged and what has gone out moves the
    // window: an older answer may still arrive after a request to go back.
    acksSeen_ = true;
    windowOff_ = false;
    if (restarted_ && pos >= restartPos_ && static_cast<std::int64_t>(pos) <= txPos_) resumed_ = true;
    if (static_cast<std::int64_t>(pos) <= ackedPos_ || static_cast<std::int64_t>(pos) > txPos_) return;
    ackedPos_ = pos;
    ackMoved_ = true;
}

bool TZModemCore::WindowLets(bool& ask) {
    if (!WindowActive() || txPos_ + blockSize_ - ackedPos_ <= settings_.StreamWindow) {
        windowFullMs_ = -1;
        return true;
    }
    std::int64_t now = Now();
    if (windowFullMs_ < 0) windowFullMs_ = now;
    if (now - windowFullMs_ < (acksSeen_ ? settings_.WindowProbeMs : settings_.WindowGiveUpMs)) return false;
    windowFullMs_ = now;
    if (!acksSeen_) {
        windowOff_ = true;  // nothing ever answered: stream on as if there were no window
        windowFullMs_ = -1;
        return true;
    }
    ask = true;  // the answer may have been lost on the way: one more block asks again
    return true;
}

void TZModemCore::StartDataPhase(std::uint32_t pos) {
    restarted_ = true;
    restartPos_ = pos;
    restartMs_ = Now();
    resumed_ = false;
    restartQuiet_ = Backlog ? Backlog() + static_cast<std::int64_t>(out_.size()) + settings_.BacklogLimit : 0;
    if (!SeekFileRecord(txFile_, pos)) SendHexHeader(ZFERR);
    SkipRestOfInput();
    windowLeft_ = peerBufferSize_;
    txPos_ = pos;
    ackedPos_ = pos;
    nextAsk_ = pos + settings_.StreamWindow / 4;
    askedUpTo_ = -1;
    windowFullMs_ = -1;
    SetHeaderData(static_cast<std::uint32_t>(txPos_));
    SendBinHeader(ZDATA);
    if (WindowActive()) {
        SendSubpacket(txBuffer_.data(), 0, ZCRCQ);
        askedUpTo_ = pos;
    }
    state_ = kTxData;
    ResetHeaderReader();
    StartUploadTimer();
}

void TZModemCore::TakeReceiverParameters(std::uint32_t data) {
    const auto flags = static_cast<std::uint8_t>(data >> 24);
    peerBufferSize_ = static_cast<int>(data & 0xFFFF);
    txCrc32_ = (flags & CANFC32) != 0;
    escapeControls_ = (flags & ESCCTL) != 0;
    blockSize_ = peerBufferSize_ > 0 && peerBufferSize_ < kTxBufferSize ? peerBufferSize_ : kTxBufferSize;
}

void TZModemCore::SendHandshake(std::uint8_t b) {
    SetStatusText("HandShake....");
    if (!HeaderComplete(b)) return;
    ResetHeaderReader();
    switch (headerType_) {
    case ZRINIT:
        TakeReceiverParameters(headerPos_);
        SkipRestOfInput();
        choosing_ = true;
        Flush();
        if (OnChooseFile) OnChooseFile();
        else FileChoiceCancelled();
        break;
    case ZCHALLENGE:
        SetHeaderData(headerPos_);
        SendHexHeader(ZACK);
        break;
    case ZCOMMAND:
        SetHeaderData(0);
        SendHexHeader(ZRQINIT);
        break;
    default:
        SendHexHeader(ZNAK);
        break;
    }
}

void TZModemCore::SendCheckFile(std::uint8_t b) {
    SetStatusText("Check File....");
    if (!HeaderComplete(b)) return;
    ResetHeaderReader();
    switch (headerType_) {
    case ZNAK:
    case ZABORT:
    case ZFIN:
    case ZCAN:
        FailSend(TZModemOutcome::Failed, "The receiver refused the file", false);
        break;
    case ZCRC:
        SetHeaderData(FileCrc());
        SendHexHeader(ZCRC);
        break;
    case ZSKIP:
        SetOutcome(TZModemOutcome::Skipped, "Skipped by the receiver");
        EndSend();
        break;
    case ZRPOS:
        StartDataPhase(headerPos_);
        break;
    default:
        break;
    }
}

void TZModemCore::SendDataReply(std::uint8_t b) {
    if (state_ == kTxWindowAck) SetStatusText("Window Ack....");
    if (!HeaderComplete(b)) return;
    ResetHeaderReader();
    switch (headerType_) {
    case ZRPOS:  // the receiver asks for data again from its position
        if (!EchoOfLastRequest(headerPos_)) StartDataPhase(headerPos_);
        break;
    case ZACK:
        if (state_ == kTxData) TakeAck(headerPos_);
        if (state_ == kTxWindowAck) {
            windowLeft_ = peerBufferSize_;
            SetHeaderData(static_cast<std::uint32_t>(txPos_));
            SendBinHeader(ZDATA);
            state_ = kTxData;
            StartUploadTimer();
        }
        break;
    case ZCAN:
    case ZABORT:
        FailSend(TZModemOutcome::PeerCancelled, "Cancelled by the receiver", false);
        break;
    case ZSKIP:
        StopUploadTimer();
        SetOutcome(TZModemOutcome::Skipped, "Skipped by the receiver");
        EndSend();
        break;
    default:
        break;
    }
}

void TZModemCore::SendCheckEof(std::uint8_t b) {
    SetStatusText("Check EOF....");
    if (!HeaderComplete(b)) return;
    ResetHeaderReader();
    switch (headerType_) {
    case ZRINIT:
        SkipRestOfInput();
        if (outcome_ == TZModemOutcome::Running) SetOutcome(TZModemOutcome::Done, "Done");
        EndSend();
        break;
    case ZRPOS:
        if (!EchoOfLastRequest(headerPos_)) StartDataPhase(headerPos_);
        break;
    case ZACK:
        // The answer to a block that asked before the end: not a request for ZEOF.
        if (static_cast<std::int64_t>(headerPos_) <= askedUpTo_) break;
        [[fallthrough]];
    case ZNAK:
        SetHeaderData(static_cast<std::uint32_t>(txPos_));
        SendBinHeader(ZEOF);
        break;
    case ZCAN:
        break;
    default:
        FailSend(TZModemOutcome::Failed, "The receiver did not confirm the file", false);
        state_ = kTxDone;
        break;
    }
}

void TZModemCore::SendStep(std::uint8_t b) {
    switch (state_) {
    case kTxInit:
        SetStatusText("Initialize....");
        if (!HeaderComplete(b)) return;
        if (headerType_ == ZRINIT || headerType_ == ZACK) {
            SkipRestOfInput();
            SetHeaderData(0);
            SendHexHeader(ZRQINIT);
            state_ = kTxHandshake;
        }
        ResetHeaderReader();
        break;
    case kTxHandshake:
        SendHandshake(b);
        break;
    case kTxFileOffered:
        SendCheckFile(b);
        break;
    case kTxData:
    case kTxWindowAck:
        SendDataReply(b);
        break;
    case kTxEofSent:
        SendCheckEof(b);
        break;
    case kTxFinishing:
        if (!HeaderComplete(b)) return;
        ResetHeaderReader();
        if (headerType_ == ZFIN) {
            SendRaw('O');
            SendRaw('O');
        } else {
            SendAbort();
        }
        state_ = kTxDone;
        break;
    case kTxAborted:
        StopUploadTimer();
        SkipRestOfInput();
        state_ = kTxDone;
        ResetHeaderReader();
        break;
    default:
        break;
    }
}

void TZModemCore::FileChosen(const std::string& path) {
    if (!choosing_) return;
    choosing_ = false;
    txPath_ = path;
    std::string found;
    std::int64_t size = 0;
    std::int32_t date = 0;
    if (!FindFileInfo(path, found, size, date) || !OpenFileForRead(txFile_, path)) {
        fileName_ = found.empty() ? path : found;
        FailSend(TZModemOutcome::Failed, "Cannot open " + path, true);
        Flush();
        UpdateSendStatus();
        Finished();
        return;
    }
    fileName_ = found;
    fileSize_ = size;
    fileDate_ = date;
    headerPos_ = 0;
    std::string refusal;
    const std::optional<std::string> wire = WireName(found, &refusal);
    if (!wire) {  // offered under another name, the file would arrive as another file
        FailSend(TZModemOutcome::Failed, refusal, true);
        Flush();
        UpdateSendStatus();
        Finished();
        return;
    }
    std::string info = *wire;
    if (info.size() > 255) info.resize(255);
    info.push_back('\0');
    info += std::to_string(size) + " " + FileDateToOctal(date);
    info.push_back('\0');
    blockLength_ = static_cast<int>(info.size());
    txBuffer_.fill(0);
    std::copy(info.begin(), info.end(), txBuffer_.begin());
    txHeaderData_[0] = txHeaderData_[1] = txHeaderData_[2] = 0;
    txHeaderData_[3] = 1;  // binary file
    SendBinHeader(ZFILE);
    SendSubpacket(txBuffer_.data(), blockLength_, ZCRCW);
    state_ = kTxFileOffered;
    SetStatusText("Check File....");
    ResetHeaderReader();
    lastHeard_ = Now();
    Flush();
    UpdateSendStatus();
}

void TZModemCore::FileChoiceCancelled() {
    if (!choosing_) return;
    choosing_ = false;
    FailSend(TZModemOutcome::Cancelled, "Cancelled", true);
    Flush();
    UpdateSendStatus();
    Finished();
}

void TZModemCore::SendTimer() { SendBlocks(); }

void TZModemCore::LinkDrained() {
    if (timerRunning_ && !inStep_ && !choosing_) SendBlocks();
}

void TZModemCore::SendBlocks() {
    if (state_ != kTxData || !txFile_.IsOpen() || sendingBlocks_) return;
    sendingBlocks_ = true;
    SetStatusText("Sending Data....");
    for (int k = 0; k < settings_.BlocksPerTick && state_ == kTxData; ++k) {
        if (Backlog ? Backlog() + static_cast<std::int64_t>(out_.size()) >= settings_.BacklogLimit : k > 0) break;
        bool ask = false;
        if (!WindowLets(ask)) break;
        std::size_t n = 0;
        if (!ReadFileBlock(txFile_, txBuffer_.data(), static_cast<std::size_t>(blockSize_), n)) {
            FailSend(TZModemOutcome::Failed, "Cannot read " + txPath_, true);
            break;
        }
        blockLength_ = static_cast<int>(n);
        std::uint8_t end = ZCRCG;
        if (blockLength_ < blockSize_) {
            end = ZCRCE;
            state_ = kTxLastBlock;
        } else if (peerBufferSize_ != 0) {
            windowLeft_ -= blockLength_;
            if (windowLeft_ <= 0) {
                end = ZCRCW;
                state_ = kTxWindowAck;
            }
        } else if (WindowActive() && (ask || txPos_ + blockLength_ >= nextAsk_)) {
            end = ZCRCQ;
            askedUpTo_ = txPos_ + blockLength_;
            nextAsk_ = askedUpTo_ + settings_.StreamWindow / 4;
        }
        SendSubpacket(txBuffer_.data(), blockLength_, end);
        txPos_ += blockLength_;
        if (end == ZCRCE) {
            SetHeaderData(static_cast<std::uint32_t>(txPos_));
            SendBinHeader(ZEOF);
            state_ = kTxEofSent;
            ResetHeaderReader();
            SetStatusText("Check EOF....");
            StopUploadTimer();
            lastHeard_ = Now();
        } else if (end == ZCRCW) {
            StopUploadTimer();  // the next block waits for the receiver's ZACK
            lastHeard_ = Now();
        }
    }
    Flush();
    sendingBlocks_ = false;
    UpdateSendStatus();
    if (!Active() && !inStep_) Finished();
}

void TZModemCore::UserCancel() {
    cancelled_ = true;
    if (!Active()) return;
    if (receiving_) {
        SendAbort();
        FailReceive(TZModemOutcome::Cancelled, "Cancelled");
        Flush();
        UpdateReceiveStatus();
    } else {
        choosing_ = false;
        FailSend(TZModemOutcome::Cancelled, "Cancelled", true);
        Flush();
        UpdateSendStatus();
    }
    Finished();
}

bool TZModemCore::CheckTimeout() {
    // While data streams the receiver need not answer, unless the window waits for it.
    if (!Active() || choosing_ || (!receiving_ && state_ == kTxData && windowFullMs_ < 0)) return false;
    if (Now() - lastHeard_ < settings_.InactivityMs) return false;
    if (receiving_) {
        SendAbort();
        FailReceive(TZModemOutcome::Failed, "No answer from the sender");
        Flush();
        UpdateReceiveStatus();
    } else {
        FailSend(TZModemOutcome::Failed, "No answer from the receiver", true);
        Flush();
        UpdateSendStatus();
    }
    Finished();
    return true;
}

bool TZModemCore::LinkLost() {
    // A file chosen from here on belongs to no link: the choice is withdrawn.
    choosing_ = false;
    if (!Active()) return false;
    const char* text = "The connection was closed";
    if (receiving_) {
        FailReceive(TZModemOutcome::Failed, text);
        UpdateReceiveStatus();
    } else {
        FailSend(TZModemOutcome::Failed, text, false);
        UpdateSendStatus();
    }
    out_.clear();   // nowhere to send it
    Finished();
    return true;
}

void TZModemCore::UpdateSendStatus() {
    if (cancelled_ && !cancelSent_ && Active()) {
        FailSend(TZModemOutcome::Cancelled, "Cancelled", true);
        Flush();
        status_.Message = "Canceling...";
        if (OnStatus) OnStatus();
        return;
    }
    FillStatus(txPos_);
    if (OnStatus) OnStatus();
}

}  // namespace norva
