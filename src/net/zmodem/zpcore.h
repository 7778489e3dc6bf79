// Transfer core: ZModem framing, receiver and sender state machines (bytes in, bytes out).
//
// The core never touches a socket, a timer or a widget. Its owner feeds it the raw
// inbound chunks of the link (ReceiveData while downloading, SendData while uploading),
// ticks it every 10 ms while the upload timer runs (SendTimer), and answers its file
// choice. Everything the core writes during one call goes out through one SendBytes
// call (split only after a binary header other than ZDATA, which leaves at once). It
// never pauses: every step waits for the peer's next header, not for time to pass.
// Files are read and written directly.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "net/zmodem/zmodemengine.h"
#include "net/zmodem/zpfiles.h"

namespace norva {

// Frame types.
enum : std::uint8_t {
    ZRQINIT = 0, ZRINIT, ZSINIT, ZACK, ZFILE, ZSKIP, ZNAK, ZABORT, ZFIN, ZRPOS, ZDATA, ZEOF,
    ZFERR, ZCRC, ZCHALLENGE, ZCOMPL, ZCAN, ZFREECNT, ZCOMMAND
};
// Framing bytes.
constexpr std::uint8_t ZPAD = '*', ZDLE = 24, ZBIN = 'A', ZHEX = 'B', ZBIN32 = 'C';
constexpr std::uint8_t ZCRCE = 'h', ZCRCG = 'i', ZCRCQ = 'j', ZCRCW = 'k';

using enum TZModemEngineState;

// The header reader: hunting the pad, after the pad, after ZDLE, reading the frame,
// complete (held until the engine resets the reader).
enum class TZModemHeaderState : std::uint8_t { Hunt = 0, Pad = 1, Zdle = 2, Frame = 3, Complete = 4 };

// The subpacket reader: idle (a new subpacket), collecting data, collecting the
// checksum, complete (held until the engine resets the reader).
enum class TZModemSubpacketState : std::uint8_t { Idle = 0, Data = 1, Checksum = 2, Complete = 3 };

// What the ZDLE decoder made of the byte just decoded: an ordinary byte or one of the
// four frame ends.
enum class TZModemFrameEnd : std::uint8_t { None = 0, ZCRCE = 2, ZCRCG = 3, ZCRCQ = 4, ZCRCW = 5 };

// How the last transfer ended. Only Done is a success.
enum class TZModemOutcome { Running, Done, Skipped, Cancelled, PeerCancelled, Failed };

// The texts the status dialog shows.
struct TZModemStatus {
    std::string Caption = "ZModem Download Statics";
    std::string FileName = "NoName";
    std::string Bytes;        // "X of Y Bytes transferred (P%) "
    std::string Throughput;   // "N Bytes/second"
    std::string Message = "OK";
    int Progress = 0;         // 0..100
};

// ZRINIT flags (ZF0, the fourth header data byte).
constexpr std::uint8_t CANFDX = 1, CANOVIO = 2, CANBRK = 4, CANFC32 = 32, ESCCTL = 64;

// How the core is tuned to its link; the owner sets them with Configure.
struct TZModemSettings {
    bool DoubleIac = true;      // SendRaw doubles 255 on telnet (off when the link's send does)
    bool ServerBinary = false;  // the host sends in telnet BINARY: CR NUL is data
    int InactivityMs = 30000;   // a transfer that hears nothing this long fails
    int BlocksPerTick = 1;      // most data blocks sent per tick of the upload timer or drain
    // With the core's Backlog link set, a tick (and LinkDrained) sends blocks only while
    // the bytes the link has not sent yet stay under this, so a slow link never queues
    // the file; unset, each tick sends one block.
    std::int64_t BacklogLimit = 256 * 1024;
    // While streaming to a receiver without a buffer limit of its own, at most this many
    // bytes go ahead of the position it last acknowledged, and a subpacket every quarter
    // of it asks for that acknowledgement (ZCRCQ). It bounds what a receiver that asks
    // again from an earlier position has to read over before it finds our answer,
    // whatever the buffers of the link and the host between us hold. 0: no window.
    std::int64_t StreamWindow = 384 * 1024;
    int WindowProbeMs = 500;     // the window full this long: one more block asks again
    // No acknowledgement at all this long with the window full: the receiver does not
    // answer ZCRCQ, and the upload streams on without the window (an answer that comes
    // later brings it back).
    int WindowGiveUpMs = 3000;
};

class TZModemCore {
public:
    static constexpr int kMaxSubpacket = 8192;  // longer subpackets are bad
    static constexpr int kTxBufferSize = 4096;

    TZModemCore();
    ~TZModemCore();
    TZModemCore(const TZModemCore&) = delete;
    TZModemCore& operator=(const TZModemCore&) = delete;

    // ---- Links to the owner (all optional) ----
    std::function<void(const std::string&)> SendBytes;  // one call per step, tick or pause
    std::function<bool()> IsConnected;                  // unset: connected
    std::function<bool()> IsSSH;                        // read by Reset; unset: false
    std::function<std::int64_t()> NowMs;                // unset: a steady clock
    std::function<void(bool)> OnUploadTimer;            // run (true) or stop the 10 ms tick
    // Asks for the file to upload; answer later (or at once) with FileChosen or
    // FileChoiceCancelled. Input that arrives meanwhile is dropped.
    std::function<void()> OnChooseFile;
    std::function<void()> OnStatus;                     // Status changed
    // The transfer ended outside ReceiveData/SendData (tick, file choice, cancel, time-out).
    std::function<void()> OnFinished;
    // Bytes the link has not sent yet (see TZModemSettings::BacklogLimit).
    std::function<std::int64_t()> Backlog;

    // ---- Settings ----
    void Configure(const TZModemSettings& settings) { settings_ = settings; }
    const TZModemSettings& Settings() const { return settings_; }

    // ---- The engine ----
    void Reset();
    TZModemEngineState State() const { return state_; }
    bool Receiving() const { return receiving_; }  // receiving, not sending
    bool Active() const;  // a transfer is under way (not in a final state)
    // Ends a transfer that has heard nothing for InactivityMs. True when it did.
    bool CheckTimeout();
    // The link went: a running transfer fails now (nothing more is sent). True when one ran.
    bool LinkLost();
    // The dialog's Cancel: the abort sequence goes out at once and the transfer ends.
    void UserCancel();
    TZModemOutcome Outcome() const { return outcome_; }
    const std::string& OutcomeText() const { return outcomeText_; }
    const TZModemStatus& Status() const { return status_; }
    bool Cancelled() const { return cancelled_; }  // the dialog's cancel flag

    // ---- The receiver ----
    void SetDownloadFolder(const std::string& folder) { rx_.DownloadFolder = folder; }
    void SetPresetFileName(const std::string& name);
    void StartReceive();
    void ReceiveData(const char* chunk, int length);
    std::int64_t RxPos() const { return rx_.Pos; }
    // The preset name, then the full path of the file received last.
    const std::string& ReceivedPath() const { return rx_.ReceivedPath; }
    int BadHeaders() const { return rx_.BadHeaders; }        // headers dropped for a bad checksum
    int BadSubpackets() const { return rx_.BadSubpackets; }  // subpackets refused (checksum or length)
    // The receiver's on-disk name for a name from the file information (folders
    // stripped, Big5 decoded, never empty, "." or "..").
    static std::string SafeFileName(const std::string& wireName);

    // ---- The sender ----
    void StartSend();
    void SendData(const char* chunk, int length);
    void SendTimer();
    // The link has handed its queued bytes on: while the data phase runs, the blocks
    // the next tick would send go now (the tick stays; this only fills its gaps).
    void LinkDrained();
    bool Choosing() const { return tx_.Choosing; }  // waiting for the file choice
    void FileChosen(const std::string& path);
    void FileChoiceCancelled();
    // What the receiver's ZRINIT says (its four data bytes, ZP0 lowest): its buffer size,
    // CRC-32 (CANFC32) and escaped controls (ESCCTL); the block size follows.
    void TakeReceiverParameters(std::uint32_t data);
    std::int64_t TxPos() const { return tx_.Pos; }
    int BlockSize() const { return tx_.BlockSize; }
    int BlockLength() const { return tx_.BlockLength; }
    const std::array<std::uint8_t, kTxBufferSize>& TxBuffer() const { return tx_.Buffer; }

    // ---- Framing (both directions) ----
    void SendRaw(std::uint8_t b);
    void SetHeaderData(std::uint32_t v);
    void SendHexHeader(std::uint8_t type);
    void SendBinHeader(std::uint8_t type);
    void SendEscaped(std::uint8_t b);
    void AppendEscaped(const std::uint8_t* data, int length);  // SendEscaped of each byte
    std::uint8_t LastSentByte() const { return frame_.LastSentByte; }
    void SendSubpacket(const std::uint8_t* data, int length, std::uint8_t end);
    void SendAbort();
    void Flush();  // sends what the current step wrote
    bool ReadZdleByte(std::uint8_t b, std::uint8_t& out);
    TZModemHeaderState ReadHeader(std::uint8_t b);
    // True when the byte completed a header (or one is held).
    bool HeaderComplete(std::uint8_t b) { return ReadHeader(b) == TZModemHeaderState::Complete; }
    void ResetHeaderReader() { frame_.HeaderState = TZModemHeaderState::Hunt; }
    // The last complete header: its type, format ("A", "B" or "C") and data as a position.
    std::uint8_t HeaderType() const { return frame_.HeaderType; }
    std::uint8_t HeaderFormat() const { return frame_.HeaderFormat; }
    std::uint32_t HeaderPos() const { return frame_.HeaderPos; }
    TZModemSubpacketState ReadSubpacket(std::uint8_t b);
    // True when the byte completed a subpacket (or one is held).
    bool SubpacketComplete(std::uint8_t b) { return ReadSubpacket(b) == TZModemSubpacketState::Complete; }
    void ResetSubpacketReader();
    void SkipRestOfInput() { if (inputPos_ < inputLength_) inputPos_ = inputLength_; }
    void InitStatus();

private:
    // False for the byte telnet added to the line (the second FF of FF FF, the NUL
    // of CR NUL outside BINARY): it is dropped. Remembers the byte otherwise.
    bool TakeLineByte(std::uint8_t b);
    bool ReadHeaderByte(std::uint8_t b);
    bool CountCancel();
    bool SubpacketGood() const;
    std::uint32_t FileCrc();
    void ReceiveStep(std::uint8_t b);
    // The receiver's steps, one per state.
    void ReceiveWaitFile(std::uint8_t b);
    void ReceiveFileInfo(std::uint8_t b);
    void ReceiveWaitData(std::uint8_t b);
    void ReceiveDataByte(std::uint8_t b);
    void ReceiveWaitEof(std::uint8_t b);
    int TakeDataRun(const std::uint8_t* p, int n);  // plain data bytes taken at once
    void SendStep(std::uint8_t b);
    // The sender's steps, one per state (data and window acknowledgement share one).
    void SendHandshake(std::uint8_t b);
    void SendCheckFile(std::uint8_t b);
    void SendDataReply(std::uint8_t b);
    void SendCheckEof(std::uint8_t b);
    bool DecodeHeader();
    bool OpenReceivedFile();
    bool WriteSubpacket();
    void SendFin();
    // Closes the file being received; an incomplete one is renamed to ".part". Empty, or
    // what the user must be told when that rename failed.
    std::string CloseReceivedFile(bool complete);
    void FailReceive(TZModemOutcome outcome, const std::string& text);
    void FailSend(TZModemOutcome outcome, const std::string& text, bool abort);
    void StartDataPhase(std::uint32_t pos);
    bool EchoOfLastRequest(std::uint32_t pos) const;  // a ZRPOS repeated before our answer arrived
    bool WindowActive() const { return settings_.StreamWindow > 0 && tx_.PeerBufferSize == 0 && !tx_.Window.Off; }
    bool WindowLets(bool& ask);  // whether the window lets the next block go now
    void TakeAck(std::uint32_t pos);
    static constexpr int kEchoMs = 3000;
    void EndSend();  // closes the file being sent, sends ZFIN, waits for the receiver's ZFIN
    void SendBlocks();  // the data blocks of one tick or drain
    void StartUploadTimer();
    void StopUploadTimer();
    void UpdateReceiveStatus();
    void UpdateSendStatus();
    void FillStatus(std::int64_t pos);
    void SetOutcome(TZModemOutcome outcome, const std::string& text);
    void Finished();
    std::int64_t Now() const;
    // Per byte on the hot path: assigns only when the text changes.
    void SetStatusText(const char* text) {
        if (statusTextKey_ != text) {
            statusTextKey_ = text;
            statusText_ = text;
        }
    }

    // The framing of both directions: the header and subpacket readers, the escaping,
    // what the current step wrote.
    struct TFraming {
        TZModemHeaderState HeaderState = TZModemHeaderState::Hunt;
        std::uint8_t HeaderFrame[15] = {};
        int FrameIndex = 0;
        std::uint8_t HeaderType = 0;
        std::uint8_t HeaderFormat = 0;
        std::uint32_t HeaderPos = 0;
        std::uint8_t RxHeaderData[4] = {};
        std::uint8_t TxHeaderData[4] = {};
        TZModemSubpacketState SubpacketState = TZModemSubpacketState::Idle;
        std::vector<std::uint8_t> Subpacket = std::vector<std::uint8_t>(kMaxSubpacket);
        int SubpacketLength = 0;
        bool SubpacketOverlong = false;
        TZModemFrameEnd SubpacketEnd = TZModemFrameEnd::None;
        TZModemFrameEnd EndKind = TZModemFrameEnd::None;
        int CrcBytesLeft = 0;
        std::uint32_t Crc = 0;
        bool RxCrc32 = false;
        bool TxCrc32 = false;
        int CanCount = 0;
        bool ZdlePending = false;
        std::uint8_t LastRawByte = 0;
        bool TelnetEscaping = false;
        bool EscapeControls = false;
        std::uint8_t EscapeKey = 0;  // the settings EscapeClass was built for (0: none yet)
        std::array<std::uint8_t, 256> EscapeClass{};
        std::uint8_t LastSentByte = 0;
        std::string Out;
    };
    // The receiver: the file being written and where it goes.
    struct TReceiving {
        std::int64_t Pos = 0;
        TZFile File;
        bool FileOpen = false;
        std::string DownloadFolder;
        std::string ReceivedPath;
        bool UsePreset = false;
        int BadHeaders = 0;
        int BadSubpackets = 0;
    };
    // How far a streaming upload may run ahead of the receiver's acknowledgements.
    struct TStreamWindow {
        std::int64_t Left = 0;
        std::int64_t AckedPos = 0;      // the receiver's last acknowledged position
        std::int64_t NextAsk = 0;       // the block that reaches this position asks for an acknowledgement
        std::int64_t AskedUpTo = -1;    // the end of the last block that asked
        std::int64_t FullMs = -1;       // since when the window holds the next block back
        bool Resumed = false;           // the receiver has acknowledged since our last answer to ZRPOS
        bool AcksSeen = false;          // the receiver has answered a ZCRCQ during this upload
        bool Off = false;
        bool AckMoved = false;          // an acknowledgement opened the window during this input
    };
    // The sender: the file being read, its blocks, the restarts and the stream window.
    struct TSending {
        std::int64_t Pos = 0;
        int PeerBufferSize = 0;
        std::array<std::uint8_t, kTxBufferSize> Buffer{};
        TZFile File;
        std::string Path;
        int BlockSize = kTxBufferSize;
        int BlockLength = 0;
        bool Choosing = false;
        bool TimerRunning = false;
        bool SendingBlocks = false;
        bool Restarted = false;         // the data phase has started; from RestartPos last
        std::uint32_t RestartPos = 0;
        std::int64_t RestartMs = 0;
        std::int64_t RestartQuiet = 0;  // bytes that were still on their way then, and a bound
        TStreamWindow Window;
    };

    TZModemSettings settings_;
    TZModemEngineState state_ = kRxDone;
    bool receiving_ = false;
    TZModemOutcome outcome_ = TZModemOutcome::Running;
    std::string outcomeText_;
    TZModemStatus status_;
    std::string statusText_;
    const char* statusTextKey_ = nullptr;
    bool cancelled_ = false;
    bool cancelSent_ = false;
    // The file of the transfer, either way.
    std::string fileName_ = "noname";
    std::int64_t fileSize_ = 99999;
    std::int32_t fileDate_ = 0;
    std::int64_t startTime_ = 0;
    // The input of the current call.
    int inputPos_ = 0;
    int inputLength_ = 0;
    bool inStep_ = false;
    std::int64_t lastHeard_ = 0;
    TFraming frame_;
    TReceiving rx_;
    TSending tx_;
};

}  // namespace norva
