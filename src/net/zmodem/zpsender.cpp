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
    // A name that is not valid UTF-8 goes on the wire unchanged. Only a UTF-8 name is converted.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString name = utf8.decode(QByteArray::fromStdString(local));
    if (utf8.hasError()) return local;
    QString refusal;
    std::optional<std::string> big5 =
        FieldBytes(QStringLiteral("檔案「%1」的名稱").arg(name), name, CodePage::Big5, &refusal);
    // The refusal text is handed out only when the conversion fails.
    if (!big5) *why = refusal.toStdString();
    return big5;
}

}  // namespace

// Relies on enum order: the running receive states are those from kRxWaitFile up to, but not
// including, kRxError.
bool TZModemCore::Active() const {
    if (receiving_) return state_ >= kRxWaitFile && state_ < kRxError;
    return state_ != kTxAborted && state_ != kTxDone;
}

void TZModemCore::Finished() {
    if (OnFinished) OnFinished();
}

void TZModemCore::StartUploadTimer() {
    // TimerRunning makes both calls idempotent, so OnUploadTimer hears only of real changes.
    if (tx_.TimerRunning) return;
    tx_.TimerRunning = true;
    if (OnUploadTimer) OnUploadTimer(true);
}

void TZModemCore::StopUploadTimer() {
    if (!tx_.TimerRunning) return;
    tx_.TimerRunning = false;
    if (OnUploadTimer) OnUploadTimer(false);
}

// Starts an upload: sends 'r', 'z', CR and NUL ahead of ZRQINIT, then resets the position, outcome
// and window.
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
    tx_.Pos = 0;
    tx_.Restarted = false;
    tx_.Window.AcksSeen = false;
    tx_.Window.Off = false;
    // Starting at -1 means no acknowledgement counts as the answer to an ask before one has been
    // made.
    tx_.Window.AskedUpTo = -1;
    lastHeard_ = Now();
    Flush();
}

// Feeds a chunk to SendStep. Once a file is to be chosen, the rest of the chunk is not read.
void TZModemCore::SendData(const char* chunk, int length) {
    if (length > 0) lastHeard_ = Now();
    inputPos_ = 0;
    inputLength_ = length;
    inStep_ = true;
    while (inputPos_ < inputLength_ && !tx_.Choosing) {
        SendStep(static_cast<std::uint8_t>(chunk[inputPos_]));
        ++inputPos_;
    }
    // The window opened: the blocks it held back go now rather than at the next tick.
    if (tx_.Window.AckMoved && state_ == kTxData && tx_.TimerRunning) SendBlocks();
    tx_.Window.AckMoved = false;
    inStep_ = false;
    Flush();
    UpdateSendStatus();
}

// With abort, the receiver gets an abort and a ZFIN at the current position, and cancelSent_ keeps
// UpdateSendStatus from aborting again.
void TZModemCore::FailSend(TZModemOutcome outcome, const std::string& text, bool abort) {
    StopUploadTimer();
    if (abort) {
        SendAbort();
        SetHeaderData(static_cast<std::uint32_t>(tx_.Pos));
        SendBinHeader(ZFIN);
        cancelSent_ = true;
    }
    CloseFileQuiet(tx_.File);
    // A later plain failure keeps an outcome already set, while any other outcome replaces it.
    // Example: after Skipped, a Failed leaves Skipped.
    if (outcome_ == TZModemOutcome::Running || outcome != TZModemOutcome::Failed)
        SetOutcome(outcome, text);
    state_ = kTxAborted;
}

// Ends the session with ZFIN and waits in kTxFinishing for the receiver's own ZFIN.
void TZModemCore::EndSend() {
    CloseFileQuiet(tx_.File);
    SetHeaderData(static_cast<std::uint32_t>(tx_.Pos));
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
    if (!tx_.Restarted || pos != tx_.RestartPos || tx_.Window.Resumed || Now() - tx_.RestartMs >= kEchoMs) return false;
    // Example without the window: after a restart at 60000 with RestartQuiet 50000, a repeat for
    // 60000 when Pos is 100000 (40000 sent) is an echo. The same repeat at Pos 120000 is new.
    return WindowActive() || tx_.Pos - static_cast<std::int64_t>(pos) < tx_.RestartQuiet;
}

void TZModemCore::TakeAck(std::uint32_t pos) {
    // Only a position between the last one acknowledged and what has gone out moves the
    // window: an older answer may still arrive after a request to go back.
    tx_.Window.AcksSeen = true;
    tx_.Window.Off = false;
    // An acknowledgement from the restart position up to what has gone out shows the receiver
    // found the answer. After that, EchoOfLastRequest stops treating repeats as echoes.
    if (tx_.Restarted && pos >= tx_.RestartPos && static_cast<std::int64_t>(pos) <= tx_.Pos) tx_.Window.Resumed = true;
    // Example: with AckedPos 8192 and Pos 16384, the positions 4096 and 20000 are ignored, while
    // 12288 moves the window.
    if (static_cast<std::int64_t>(pos) <= tx_.Window.AckedPos || static_cast<std::int64_t>(pos) > tx_.Pos) return;
    tx_.Window.AckedPos = pos;
    tx_.Window.AckMoved = true;
}

// Decides whether another block may go out. A true result with ask set means the block should ask
// for an acknowledgement.
bool TZModemCore::WindowLets(bool& ask) {
    // Example: window 65536, AckedPos 0, Pos 61440, block 8192. The sum is 69632, more than the
    // window, so the block waits.
    if (!WindowActive() || tx_.Pos + tx_.BlockSize - tx_.Window.AckedPos <= settings_.StreamWindow) {
        tx_.Window.FullMs = -1;
        return true;
    }
    std::int64_t now = Now();
    // FullMs is when the window filled. CheckTimeout treats a full window as waiting on the
    // receiver.
    if (tx_.Window.FullMs < 0) tx_.Window.FullMs = now;
    if (now - tx_.Window.FullMs < (tx_.Window.AcksSeen ? settings_.WindowProbeMs : settings_.WindowGiveUpMs)) return false;
    tx_.Window.FullMs = now;
    if (!tx_.Window.AcksSeen) {
        tx_.Window.Off = true;  // nothing ever answered: stream on as if there were no window
        tx_.Window.FullMs = -1;
        return true;
    }
    ask = true;  // the answer may have been lost on the way: one more block asks again
    return true;
}

// Restarts the data at pos: seeks the file, resets the window counters, sends ZDATA and starts the
// upload timer that drives SendBlocks.
void TZModemCore::StartDataPhase(std::uint32_t pos) {
    tx_.Restarted = true;
    tx_.RestartPos = pos;
    tx_.RestartMs = Now();
    tx_.Window.Resumed = false;
    // The bytes already queued plus the backlog limit: how much EchoOfLastRequest lets go out
    // before a repeat counts as new.
    tx_.RestartQuiet = Backlog ? Backlog() + static_cast<std::int64_t>(frame_.Out.size()) + settings_.BacklogLimit : 0;
    // A failed seek sends ZFERR, but the data phase still starts.
    if (!SeekFileRecord(tx_.File, pos)) SendHexHeader(ZFERR);
    SkipRestOfInput();
    tx_.Window.Left = tx_.PeerBufferSize;
    tx_.Pos = pos;
    tx_.Window.AckedPos = pos;
    // The first acknowledgement is asked for a quarter of the window further on.
    tx_.Window.NextAsk = pos + settings_.StreamWindow / 4;
    tx_.Window.AskedUpTo = -1;
    tx_.Window.FullMs = -1;
    SetHeaderData(static_cast<std::uint32_t>(tx_.Pos));
    SendBinHeader(ZDATA);
    if (WindowActive()) {
        // An empty ZCRCQ subpacket asks the receiver to acknowledge pos. Its answer is what
        // TakeAck uses to mark that the receiver found this restart.
        SendSubpacket(tx_.Buffer.data(), 0, ZCRCQ);
        tx_.Window.AskedUpTo = pos;
    }
    state_ = kTxData;
    ResetHeaderReader();
    StartUploadTimer();
}

// ZRINIT carries the flags in its top byte and the receiver's buffer size in the low 16 bits.
// Example: a buffer of 1024, below kTxBufferSize, gives blocks of 1024, while 0 leaves them at
// kTxBufferSize.
void TZModemCore::TakeReceiverParameters(std::uint32_t data) {
    const auto flags = static_cast<std::uint8_t>(data >> 24);
    tx_.PeerBufferSize = static_cast<int>(data & 0xFFFF);
    frame_.TxCrc32 = (flags & CANFC32) != 0;
    frame_.EscapeControls = (flags & ESCCTL) != 0;
    tx_.BlockSize = tx_.PeerBufferSize > 0 && tx_.PeerBufferSize < kTxBufferSize ? tx_.PeerBufferSize : kTxBufferSize;
}

void TZModemCore::SendHandshake(std::uint8_t b) {
    SetStatusText("HandShake....");
    if (!HeaderComplete(b)) return;
    ResetHeaderReader();
    switch (frame_.HeaderType) {
    case ZRINIT:
        TakeReceiverParameters(frame_.HeaderPos);
        SkipRestOfInput();
        // Input is held while Choosing is set, until FileChosen or FileChoiceCancelled ends the
        // choice. Output is flushed before the chooser opens.
        tx_.Choosing = true;
        Flush();
        if (OnChooseFile) OnChooseFile();
        else FileChoiceCancelled();
        break;
    case ZCHALLENGE:
        // The value in ZCHALLENGE is echoed back in a ZACK.
        SetHeaderData(frame_.HeaderPos);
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

// Handles the receiver's answer to ZFILE. ZRPOS starts the data at the offset it names, ZCRC gets
// the file's CRC, and refusals end the upload.
void TZModemCore::SendCheckFile(std::uint8_t b) {
    SetStatusText("Check File....");
    if (!HeaderComplete(b)) return;
    ResetHeaderReader();
    switch (frame_.HeaderType) {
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
        StartDataPhase(frame_.HeaderPos);
        break;
    default:
        break;
    }
}

void TZModemCore::SendDataReply(std::uint8_t b) {
    if (state_ == kTxWindowAck) SetStatusText("Window Ack....");
    if (!HeaderComplete(b)) return;
    ResetHeaderReader();
    switch (frame_.HeaderType) {
    case ZRPOS:  // the receiver asks for data again from its position
        if (!EchoOfLastRequest(frame_.HeaderPos)) StartDataPhase(frame_.HeaderPos);
        break;
    case ZACK:
        if (state_ == kTxData) TakeAck(frame_.HeaderPos);
        // After ZCRCW the sender stopped. This ZACK refills the count of bytes before the next
        // ZCRCW, and data resumes under a new ZDATA header.
        if (state_ == kTxWindowAck) {
            tx_.Window.Left = tx_.PeerBufferSize;
            SetHeaderData(static_cast<std::uint32_t>(tx_.Pos));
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

// After ZEOF, ZRINIT confirms the file. Other headers restart the data, repeat ZEOF or end the
// upload.
void TZModemCore::SendCheckEof(std::uint8_t b) {
    SetStatusText("Check EOF....");
    if (!HeaderComplete(b)) return;
    ResetHeaderReader();
    switch (frame_.HeaderType) {
    case ZRINIT:
        SkipRestOfInput();
        if (outcome_ == TZModemOutcome::Running) SetOutcome(TZModemOutcome::Done, "Done");
        EndSend();
        break;
    case ZRPOS:
        if (!EchoOfLastRequest(frame_.HeaderPos)) StartDataPhase(frame_.HeaderPos);
        break;
    case ZACK:
        // The answer to a block that asked before the end: not a request for ZEOF.
        if (static_cast<std::int64_t>(frame_.HeaderPos) <= tx_.Window.AskedUpTo) break;
        [[fallthrough]];
    case ZNAK:
        // ZNAK, or a ZACK past the last ask, gets ZEOF again.
        SetHeaderData(static_cast<std::uint32_t>(tx_.Pos));
        SendBinHeader(ZEOF);
        break;
    case ZCAN:
        break;
    default:
        FailSend(TZModemOutcome::Failed, "The receiver did not confirm the file", false);
        // The state goes straight to kTxDone, skipping the kTxAborted step.
        state_ = kTxDone;
        break;
    }
}

void TZModemCore::SendStep(std::uint8_t b) {
    switch (state_) {
    case kTxInit:
        SetStatusText("Initialize....");
        if (!HeaderComplete(b)) return;
        // The first ZRINIT or ZACK is answered with another ZRQINIT. The next ZRINIT, handled in
        // kTxHandshake, starts the file choice.
        if (frame_.HeaderType == ZRINIT || frame_.HeaderType == ZACK) {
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
        // The receiver's ZFIN is answered with "OO", and any other header with an abort.
        if (frame_.HeaderType == ZFIN) {
            SendRaw('O');
            SendRaw('O');
        } else {
            SendAbort();
        }
        state_ = kTxDone;
        break;
    case kTxAborted:
        // The first byte after a failure stops the timer and drops the rest of the input.
        StopUploadTimer();
        SkipRestOfInput();
        state_ = kTxDone;
        ResetHeaderReader();
        break;
    default:
        break;
    }
}

// Does nothing unless a choice is pending, so a choice that arrives after LinkLost, after a
// cancel, or a second time has no effect.
void TZModemCore::FileChosen(const std::string& path) {
    if (!tx_.Choosing) return;
    tx_.Choosing = false;
    tx_.Path = path;
    std::string found;
    std::int64_t size = 0;
    std::int32_t date = 0;
    if (!FindFileInfo(path, found, size, date) || !OpenFileForRead(tx_.File, path)) {
        // The status can still show a file name when the file could not be opened.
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
    frame_.HeaderPos = 0;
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
    // The name is capped at 255 bytes, the same cap OpenReceivedFile applies.
    if (info.size() > 255) info.resize(255);
    info.push_back('\0');
    // The info subpacket holds the name, a NUL, the size in decimal, a space, the date in octal
    // and a final NUL.
    info += std::to_string(size) + " " + FileDateToOctal(date);
    info.push_back('\0');
    tx_.BlockLength = static_cast<int>(info.size());
    tx_.Buffer.fill(0);
    std::copy(info.begin(), info.end(), tx_.Buffer.begin());
    frame_.TxHeaderData[0] = frame_.TxHeaderData[1] = frame_.TxHeaderData[2] = 0;
    frame_.TxHeaderData[3] = 1;  // binary file
    SendBinHeader(ZFILE);
    // ZCRCW makes the receiver answer before any data is sent.
    SendSubpacket(tx_.Buffer.data(), tx_.BlockLength, ZCRCW);
    state_ = kTxFileOffered;
    SetStatusText("Check File....");
    ResetHeaderReader();
    lastHeard_ = Now();
    Flush();
    UpdateSendStatus();
}

void TZModemCore::FileChoiceCancelled() {
    if (!tx_.Choosing) return;
    tx_.Choosing = false;
    FailSend(TZModemOutcome::Cancelled, "Cancelled", true);
    Flush();
    UpdateSendStatus();
    Finished();
}

void TZModemCore::SendTimer() { SendBlocks(); }

void TZModemCore::LinkDrained() {
    // More is sent once the link has drained, but not from inside a step or while a file is being
    // chosen.
    if (tx_.TimerRunning && !inStep_ && !tx_.Choosing) SendBlocks();
}

// Sends up to BlocksPerTick blocks of the file. Each goes as a subpacket whose end code follows
// the buffer and window rules, and the last, short block is followed by ZEOF.
void TZModemCore::SendBlocks() {
    if (state_ != kTxData || !tx_.File.IsOpen() || tx_.SendingBlocks) return;
    // Keeps a nested call from sending while blocks are already going out.
    tx_.SendingBlocks = true;
    SetStatusText("Sending Data....");
    for (int k = 0; k < settings_.BlocksPerTick && state_ == kTxData; ++k) {
        // With a Backlog callback, sending stops once the queued bytes reach BacklogLimit. Without
        // one, each call sends a single block.
        if (Backlog ? Backlog() + static_cast<std::int64_t>(frame_.Out.size()) >= settings_.BacklogLimit : k > 0) break;
        bool ask = false;
        if (!WindowLets(ask)) break;
        std::size_t n = 0;
        if (!ReadFileBlock(tx_.File, tx_.Buffer.data(), static_cast<std::size_t>(tx_.BlockSize), n)) {
            FailSend(TZModemOutcome::Failed, "Cannot read " + tx_.Path, true);
            break;
        }
        tx_.BlockLength = static_cast<int>(n);
        std::uint8_t end = ZCRCG;
        // A short read marks the last block. Example: a file of exactly two blocks sends both with
        // ZCRCG, then reads 0 bytes and ends with an empty ZCRCE subpacket.
        if (tx_.BlockLength < tx_.BlockSize) {
            end = ZCRCE;
            state_ = kTxLastBlock;
        } else if (tx_.PeerBufferSize != 0) {
            tx_.Window.Left -= tx_.BlockLength;
            if (tx_.Window.Left <= 0) {
                end = ZCRCW;
                state_ = kTxWindowAck;
            }
        } else if (WindowActive() && (ask || tx_.Pos + tx_.BlockLength >= tx_.Window.NextAsk)) {
            end = ZCRCQ;
            tx_.Window.AskedUpTo = tx_.Pos + tx_.BlockLength;
            tx_.Window.NextAsk = tx_.Window.AskedUpTo + settings_.StreamWindow / 4;
        }
        SendSubpacket(tx_.Buffer.data(), tx_.BlockLength, end);
        tx_.Pos += tx_.BlockLength;
        if (end == ZCRCE) {
            SetHeaderData(static_cast<std::uint32_t>(tx_.Pos));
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
    tx_.SendingBlocks = false;
    UpdateSendStatus();
    // When the transfer ended during this call and not inside a step, the owner is told here.
    if (!Active() && !inStep_) Finished();
}

void TZModemCore::UserCancel() {
    // The flag is set even when no transfer runs, and Reset clears it.
    cancelled_ = true;
    if (!Active()) return;
    // A running transfer is aborted at once, then reported and handed to Finished.
    if (receiving_) {
        SendAbort();
        FailReceive(TZModemOutcome::Cancelled, "Cancelled");
        Flush();
        UpdateReceiveStatus();
    } else {
        tx_.Choosing = false;
        FailSend(TZModemOutcome::Cancelled, "Cancelled", true);
        Flush();
        UpdateSendStatus();
    }
    Finished();
}

bool TZModemCore::CheckTimeout() {
    // While data streams the receiver need not answer, unless the window waits for it.
    if (!Active() || tx_.Choosing || (!receiving_ && state_ == kTxData && tx_.Window.FullMs < 0)) return false;
    // Counts from lastHeard_, which incoming bytes refresh, as do the waits after ZEOF and ZCRCW.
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
    tx_.Choosing = false;
    // Returns whether a running transfer was ended.
    if (!Active()) return false;
    const char* text = "The connection was closed";
    if (receiving_) {
        FailReceive(TZModemOutcome::Failed, text);
        UpdateReceiveStatus();
    } else {
        FailSend(TZModemOutcome::Failed, text, false);
        UpdateSendStatus();
    }
    frame_.Out.clear();   // nowhere to send it
    Finished();
    return true;
}

void TZModemCore::UpdateSendStatus() {
    // A cancel not yet acted on (cancelSent_ false) aborts the upload here and shows
    // "Canceling..." instead of the usual status.
    if (cancelled_ && !cancelSent_ && Active()) {
        FailSend(TZModemOutcome::Cancelled, "Cancelled", true);
        Flush();
        status_.Message = "Canceling...";
        if (OnStatus) OnStatus();
        return;
    }
    FillStatus(tx_.Pos);
    if (OnStatus) OnStatus();
}

}  // namespace norva
