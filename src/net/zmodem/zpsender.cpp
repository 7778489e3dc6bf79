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
    if (Receiving) return State >= kRxWaitFile && State < kRxError;
    return State != kTxAborted && State != kTxDone;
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
    Receiving = false;
    Status.Caption = "ZModem Upload";
    InitStatus();
    CancelSent = false;
    for (std::uint8_t b : {std::uint8_t{'r'}, std::uint8_t{'z'}, std::uint8_t{13}, std::uint8_t{0}}) SendRaw(b);
    SetHeaderData(0);
    SendHexHeader(ZRQINIT);
    State = kTxInit;
    ResetHeaderReader();
    Outcome = TZModemOutcome::Running;
    OutcomeText.clear();
    TxPos = 0;
    restarted_ = false;
    acksSeen_ = false;
    windowOff_ = false;
    askedUpTo_ = -1;
    lastHeard_ = Now();
    Flush();
}

void TZModemCore::SendData(const char* chunk, int length) {
    if (length > 0) lastHeard_ = Now();
    InputPos = 0;
    InputLength = length;
    inStep_ = true;
    while (InputPos < InputLength && !Choosing) {
        SendStep(static_cast<std::uint8_t>(chunk[InputPos]));
        ++InputPos;
    }
    // The window opened: the blocks it held back go now rather than at the next tick.
    if (ackMoved_ && State == kTxData && timerRunning_) SendBlocks();
    ackMoved_ = false;
    inStep_ = false;
    Flush();
    UpdateSendStatus();
}

void TZModemCore::FailSend(TZModemOutcome outcome, const std::string& text, bool abort) {
    StopUploadTimer();
    if (abort) {
        SendAbort();
        SetHeaderData(static_cast<std::uint32_t>(TxPos));
        SendBinHeader(ZFIN);
        CancelSent = true;
    }
    CloseFileQuiet(TxFile);
    if (Outcome == TZModemOutcome::Running || outcome != TZModemOutcome::Failed)
        SetOutcome(outcome, text);
    State = kTxAborted;
}

void TZModemCore::EndSend() {
    CloseFileQuiet(TxFile);
    SetHeaderData(static_cast<std::uint32_t>(TxPos));
    SendBinHeader(ZFIN);
    State = kTxFinishing;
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
    return WindowActive() || TxPos - static_cast<std::int64_t>(pos) < restartQuiet_;
}

void TZModemCore::TakeAck(std::uint32_t pos) {
    // Only a position between the last one acknowledged and what has gone out moves the
    // window: an older answer may still arrive after a request to go back.
    acksSeen_ = true;
    windowOff_ = false;
    if (restarted_ && pos >= restartPos_ && static_cast<std::int64_t>(pos) <= TxPos) resumed_ = true;
    if (static_cast<std::int64_t>(pos) <= ackedPos_ || static_cast<std::int64_t>(pos) > TxPos) return;
    ackedPos_ = pos;
    ackMoved_ = true;
}

bool TZModemCore::WindowLets(bool& ask) {
    if (!WindowActive() || TxPos + BlockSize - ackedPos_ <= StreamWindow) {
        windowFullMs_ = -1;
        return true;
    }
    std::int64_t now = Now();
    if (windowFullMs_ < 0) windowFullMs_ = now;
    if (now - windowFullMs_ < (acksSeen_ ? WindowProbeMs : WindowGiveUpMs)) return false;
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
    restartQuiet_ = Backlog ? Backlog() + static_cast<std::int64_t>(out_.size()) + BacklogLimit : 0;
    if (!SeekFileRecord(TxFile, pos)) SendHexHeader(ZFERR);
    SkipRestOfInput();
    WindowLeft = PeerBufferSize;
    TxPos = pos;
    ackedPos_ = pos;
    nextAsk_ = pos + StreamWindow / 4;
    askedUpTo_ = -1;
    windowFullMs_ = -1;
    SetHeaderData(static_cast<std::uint32_t>(TxPos));
    SendBinHeader(ZDATA);
    if (WindowActive()) {
        SendSubpacket(TxBuffer.data(), 0, ZCRCQ);
        askedUpTo_ = pos;
    }
    State = kTxData;
    ResetHeaderReader();
    StartUploadTimer();
}

void TZModemCore::SendHandshake(std::uint8_t b) {
    SetStatusText("HandShake....");
    if (!HeaderComplete(b)) return;
    ResetHeaderReader();
    switch (HeaderType) {
    case ZRINIT:
        PeerBufferSize = RxHeaderData[0] + 256 * RxHeaderData[1];
        TxCrc32 = (RxHeaderData[3] & 32) != 0;
        EscapeControls = (RxHeaderData[3] & 64) != 0;
        BlockSize = PeerBufferSize > 0 && PeerBufferSize < kTxBufferSize ? PeerBufferSize : kTxBufferSize;
        SkipRestOfInput();
        Choosing = true;
        Flush();
        if (OnChooseFile) OnChooseFile();
        else FileChoiceCancelled();
        break;
    case ZCHALLENGE:
        SetHeaderData(HeaderPos);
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
    switch (HeaderType) {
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
        StartDataPhase(HeaderPos);
        break;
    default:
        break;
    }
}

void TZModemCore::SendDataReply(std::uint8_t b) {
    if (State == kTxWindowAck) SetStatusText("Window Ack....");
    if (!HeaderComplete(b)) return;
    ResetHeaderReader();
    switch (HeaderType) {
    case ZRPOS:  // the receiver asks for data again from its position
        if (!EchoOfLastRequest(HeaderPos)) StartDataPhase(HeaderPos);
        break;
    case ZACK:
        if (State == kTxData) TakeAck(HeaderPos);
        if (State == kTxWindowAck) {
            WindowLeft = PeerBufferSize;
            SetHeaderData(static_cast<std::uint32_t>(TxPos));
            SendBinHeader(ZDATA);
            State = kTxData;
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
    switch (HeaderType) {
    case ZRINIT:
        SkipRestOfInput();
        if (Outcome == TZModemOutcome::Running) SetOutcome(TZModemOutcome::Done, "Done");
        EndSend();
        break;
    case ZRPOS:
        if (!EchoOfLastRequest(HeaderPos)) StartDataPhase(HeaderPos);
        break;
    case ZACK:
        // The answer to a block that asked before the end: not a request for ZEOF.
        if (static_cast<std::int64_t>(HeaderPos) <= askedUpTo_) break;
        [[fallthrough]];
    case ZNAK:
        SetHeaderData(static_cast<std::uint32_t>(TxPos));
        SendBinHeader(ZEOF);
        break;
    case ZCAN:
        break;
    default:
        FailSend(TZModemOutcome::Failed, "The receiver did not confirm the file", false);
        State = kTxDone;
        break;
    }
}

void TZModemCore::SendStep(std::uint8_t b) {
    switch (State) {
    case kTxInit:
        SetStatusText("Initialize....");
        if (!HeaderComplete(b)) return;
        if (HeaderType == ZRINIT || HeaderType == ZACK) {
            SkipRestOfInput();
            SetHeaderData(0);
            SendHexHeader(ZRQINIT);
            State = kTxHandshake;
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
        if (HeaderType == ZFIN) {
            SendRaw('O');
            SendRaw('O');
        } else {
            SendAbort();
        }
        State = kTxDone;
        break;
    case kTxAborted:
        StopUploadTimer();
        SkipRestOfInput();
        State = kTxDone;
        ResetHeaderReader();
        break;
    default:
        break;
    }
}

void TZModemCore::FileChosen(const std::string& path) {
    if (!Choosing) return;
    Choosing = false;
    TxPath = path;
    std::string found;
    std::int64_t size = 0;
    std::int32_t date = 0;
    if (!FindFileInfo(path, found, size, date) || !OpenFileForRead(TxFile, path)) {
        FileName = found.empty() ? path : found;
        FailSend(TZModemOutcome::Failed, "Cannot open " + path, true);
        Flush();
        UpdateSendStatus();
        Finished();
        return;
    }
    FileName = found;
    FileSize = size;
    FileDate = date;
    HeaderPos = 0;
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
    BlockLength = static_cast<int>(info.size());
    TxBuffer.fill(0);
    std::copy(info.begin(), info.end(), TxBuffer.begin());
    TxHeaderData[0] = TxHeaderData[1] = TxHeaderData[2] = 0;
    TxHeaderData[3] = 1;  // binary file
    SendBinHeader(ZFILE);
    SendSubpacket(TxBuffer.data(), BlockLength, ZCRCW);
    State = kTxFileOffered;
    SetStatusText("Check File....");
    ResetHeaderReader();
    lastHeard_ = Now();
    Flush();
    UpdateSendStatus();
}

void TZModemCore::FileChoiceCancelled() {
    if (!Choosing) return;
    Choosing = false;
    FailSend(TZModemOutcome::Cancelled, "Cancelled", true);
    Flush();
    UpdateSendStatus();
    Finished();
}

void TZModemCore::SendTimer() { SendBlocks(); }

void TZModemCore::LinkDrained() {
    if (timerRunning_ && !inStep_ && !Choosing) SendBlocks();
}

void TZModemCore::SendBlocks() {
    if (State != kTxData || !TxFile.IsOpen() || sendingBlocks_) return;
    sendingBlocks_ = true;
    SetStatusText("Sending Data....");
    for (int k = 0; k < BlocksPerTick && State == kTxData; ++k) {
        if (Backlog ? Backlog() + static_cast<std::int64_t>(out_.size()) >= BacklogLimit : k > 0) break;
        bool ask = false;
        if (!WindowLets(ask)) break;
        std::size_t n = 0;
        if (!ReadFileBlock(TxFile, TxBuffer.data(), static_cast<std::size_t>(BlockSize), n)) {
            FailSend(TZModemOutcome::Failed, "Cannot read " + TxPath, true);
            break;
        }
        BlockLength = static_cast<int>(n);
        std::uint8_t end = ZCRCG;
        if (BlockLength < BlockSize) {
            end = ZCRCE;
            State = kTxLastBlock;
        } else if (PeerBufferSize != 0) {
            WindowLeft -= BlockLength;
            if (WindowLeft <= 0) {
                end = ZCRCW;
                State = kTxWindowAck;
            }
        } else if (WindowActive() && (ask || TxPos + BlockLength >= nextAsk_)) {
            end = ZCRCQ;
            askedUpTo_ = TxPos + BlockLength;
            nextAsk_ = askedUpTo_ + StreamWindow / 4;
        }
        SendSubpacket(TxBuffer.data(), BlockLength, end);
        TxPos += BlockLength;
        if (end == ZCRCE) {
            SetHeaderData(static_cast<std::uint32_t>(TxPos));
            SendBinHeader(ZEOF);
            State = kTxEofSent;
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
    Cancelled = true;
    if (!Active()) return;
    if (Receiving) {
        SendAbort();
        FailReceive(TZModemOutcome::Cancelled, "Cancelled");
        Flush();
        UpdateReceiveStatus();
    } else {
        Choosing = false;
        FailSend(TZModemOutcome::Cancelled, "Cancelled", true);
        Flush();
        UpdateSendStatus();
    }
    Finished();
}

bool TZModemCore::CheckTimeout() {
    // While data streams the receiver need not answer, unless the window waits for it.
    if (!Active() || Choosing || (!Receiving && State == kTxData && windowFullMs_ < 0)) return false;
    if (Now() - lastHeard_ < InactivityMs) return false;
    if (Receiving) {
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
    Choosing = false;
    if (!Active()) return false;
    const char* text = "The connection was closed";
    if (Receiving) {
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
    if (Cancelled && !CancelSent && Active()) {
        FailSend(TZModemOutcome::Cancelled, "Cancelled", true);
        Flush();
        Status.Message = "Canceling...";
        if (OnStatus) OnStatus();
        return;
    }
    FillStatus(TxPos);
    if (OnStatus) OnStatus();
}

}  // namespace norva
