// Transfer core: ZModem header and subpacket writers, byte readers and header reader.
#include <chrono>
#include <cstring>

#include "net/zmodem/zpcore.h"
#include "net/zmodem/zpcrc.h"
#include "net/zmodem/zpscan.h"

namespace norva {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Only lowercase hex digits are accepted; any other byte gives -1, and DecodeHeader then rejects
// the header.
int HexValue(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The escaping writer's byte classes (bits of its table).
constexpr std::uint8_t kEscapeAlways = 1;   // ZDLE-escaped wherever it stands
constexpr std::uint8_t kEscapeAfterAt = 2;  // ZDLE-escaped after "@" (CR)
constexpr std::uint8_t kTelnetPair = 4;     // followed by a telnet escape when sent as it is

// XON (17) and XOFF (19) are matched with or without the parity bit, so 0x91 and 0x93 count too.
bool IsFlowControl(std::uint8_t b) { return (b & 0x7F) == 17 || (b & 0x7F) == 19; }

}  // namespace

TZModemCore::TZModemCore() { Reset(); }

TZModemCore::~TZModemCore() = default;

std::int64_t TZModemCore::Now() const {
    // NowMs lets a caller supply the clock; otherwise steady_clock is used, which no wall-clock
    // change moves.
    if (NowMs) return NowMs();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void TZModemCore::Flush() {
    if (frame_.Out.empty()) return;
    // With the link gone, queued bytes are dropped and whichever transfer is running ends as
    // failed, unless it had already ended.
    if (IsConnected && !IsConnected()) {
        frame_.Out.clear();
        if (receiving_) {
            if (state_ < kRxError) FailReceive(TZModemOutcome::Failed, "The connection is closed");
        } else if (state_ != kTxDone && state_ != kTxAborted) {
            StopUploadTimer();
            SetOutcome(TZModemOutcome::Failed, "The connection is closed");
            state_ = kTxAborted;
        }
        return;
    }
    std::string data;
    // Out is emptied before SendBytes, so anything SendBytes causes to be queued lands in a fresh
    // buffer and is not sent twice.
    data.swap(frame_.Out);
    if (SendBytes) SendBytes(data);
    // When nothing new was queued, the sent string goes back into Out and its capacity is reused.
    if (frame_.Out.empty()) {  // keep the buffer for the next step
        data.clear();
        frame_.Out.swap(data);
    }
}

void TZModemCore::SendRaw(std::uint8_t b) {
    // On a telnet link a 255 byte is doubled (when DoubleIac is set) and CR is followed by NUL, so
    // the peer's telnet layer gives back the bytes as sent.
    bool telnet = !(IsSSH && IsSSH());
    frame_.Out.push_back(static_cast<char>(b));
    if (telnet) {
        if (b == 255 && settings_.DoubleIac) frame_.Out.push_back(static_cast<char>(255));
        else if (b == 13) frame_.Out.push_back('\0');
    }
}

void TZModemCore::SetHeaderData(std::uint32_t v) {
    // The value is stored low byte first: 0x00012345 gives 45 23 01 00.
    for (int i = 0; i < 4; ++i) frame_.TxHeaderData[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void TZModemCore::SendHexHeader(std::uint8_t type) {
    // Hex headers carry every byte as two lowercase hex digits, so no byte needs ZDLE escaping.
    for (std::uint8_t b : {ZPAD, ZPAD, ZDLE, ZHEX}) SendRaw(b);
    std::uint8_t frame[5] = {type, frame_.TxHeaderData[0], frame_.TxHeaderData[1], frame_.TxHeaderData[2], frame_.TxHeaderData[3]};
    auto hex = [this](std::uint8_t v) {
        SendRaw(static_cast<std::uint8_t>(kHex[v >> 4]));
        SendRaw(static_cast<std::uint8_t>(kHex[v & 15]));
    };
    for (std::uint8_t v : frame) hex(v);
    // The CRC-16 covers the type and the four data bytes and is sent high byte first.
    std::uint16_t crc = Crc16Of(frame, 5);
    hex(static_cast<std::uint8_t>(crc >> 8));
    hex(static_cast<std::uint8_t>(crc & 255));
    SendRaw(13);
    SendRaw(10);
    // An XON follows the CR and LF, except after ZFIN and ZACK.
    if (type != ZFIN && type != ZACK) SendRaw(17);
}

void TZModemCore::SendBinHeader(std::uint8_t type) {
    std::uint8_t frame[5] = {type, frame_.TxHeaderData[0], frame_.TxHeaderData[1], frame_.TxHeaderData[2], frame_.TxHeaderData[3]};
    SendRaw(ZPAD);
    SendRaw(ZDLE);
    if (frame_.TxCrc32) {
        SendRaw(ZBIN32);
        for (std::uint8_t v : frame) SendEscaped(v);
        // The CRC-32 register is complemented and sent low byte first, each byte escaped like the
        // frame.
        std::uint32_t crc = ~Crc32Run(frame, 5);
        for (int i = 0; i < 4; ++i) SendEscaped(static_cast<std::uint8_t>(crc >> (8 * i)));
    } else {
        SendRaw(ZBIN);
        for (std::uint8_t v : frame) SendEscaped(v);
        std::uint16_t crc = Crc16Of(frame, 5);
        SendEscaped(static_cast<std::uint8_t>(crc >> 8));
        SendEscaped(static_cast<std::uint8_t>(crc & 255));
    }
    // A ZDATA header is not flushed, so the data subpacket that follows goes out in the same send.
    if (type != ZDATA) Flush();
}

void TZModemCore::SendEscaped(std::uint8_t b) {
    std::uint8_t low = b & 0x7F;
    // Escaped are bytes whose low seven bits are 16, 17, 19 or 24, a CR right after '@', and, when
    // EscapeControls is set, every byte with bits 5 and 6 clear. For example, 0x11 goes out as
    // ZDLE 0x51.
    bool escape = (frame_.EscapeControls && (b & 0x60) == 0) || low == 16 || low == 17 || low == 19 ||
                  low == 24 || (low == 13 && (frame_.LastSentByte & 0x7F) == '@');
    if (escape) {
        SendRaw(ZDLE);
        b ^= 64;
    }
    SendRaw(b);
    // The byte as put on the line is kept, so the '@' check looks at what the receiver sees last.
    frame_.LastSentByte = b;
}

void TZModemCore::AppendEscaped(const std::uint8_t* data, int length) {
    if (length <= 0) return;
    // What SendEscaped does byte by byte, from a table of byte classes built for the
    // settings that change it (the key: built, escaped controls, telnet, doubled 0xFF).
    bool telnet = !(IsSSH && IsSSH());
    // Bit 1 is always set, so the key is never 0; a table built for different settings is rebuilt
    // before use.
    std::uint8_t key = static_cast<std::uint8_t>(1 | (frame_.EscapeControls ? 2 : 0) | (telnet ? 4 : 0) | (settings_.DoubleIac ? 8 : 0));
    if (frame_.EscapeKey != key) {
        frame_.EscapeKey = key;
        for (int v = 0; v < 256; ++v) {
            auto b = static_cast<std::uint8_t>(v);
            std::uint8_t low = b & 0x7F, k = 0;
            if ((frame_.EscapeControls && (b & 0x60) == 0) || low == 16 || low == 17 || low == 19 || low == 24)
                k = kEscapeAlways;
            else if (low == 13)
                k = kEscapeAfterAt;
            // An escaped byte never needs the telnet pair, because after ZDLE it is no longer 13
            // or 255.
            if (k != kEscapeAlways && telnet && (b == 13 || (b == 255 && settings_.DoubleIac))) k |= kTelnetPair;
            frame_.EscapeClass[v] = k;
        }
    }
    std::size_t at = frame_.Out.size();
    // Out is grown to the worst case and cut back to the bytes written at the end, so the step can
    // write through a raw pointer.
    frame_.Out.resize(at + 2 * static_cast<std::size_t>(length));  // at most two bytes each
    auto* p = reinterpret_cast<std::uint8_t*>(frame_.Out.data() + at);
    std::uint8_t last = frame_.LastSentByte;
    auto step = [&](std::uint8_t b) {
        std::uint8_t k = frame_.EscapeClass[b];
        if (k == 0) {
            *p++ = b;
            last = b;
        } else if ((k & kEscapeAlways) || ((k & kEscapeAfterAt) && (last & 0x7F) == '@')) {
            *p++ = ZDLE;
            last = b ^ 64;
            *p++ = last;
        } else {
            *p++ = b;
            last = b;
            if (k & kTelnetPair) *p++ = b == 13 ? 0 : 255;
        }
    };
    int i = 0;
    // Most bytes go as they are: sixteen at a time are checked and copied, and only a
    // byte the table must see goes through it.
    while (kScan16 && length - i >= 16) {
        // PlainPrefix16's count of leading bytes is copied without the table. A count below 16
        // means the byte at i must go through step, which also moves i past it.
        int plain = PlainPrefix16(data + i, {16, 17, 19, 24, 13}, {-1}, frame_.EscapeControls);
        std::memcpy(p, data + i, static_cast<std::size_t>(plain));
        p += plain;
        i += plain;
        // last must follow the copied bytes too, since a CR after a copied '@' must still be
        // escaped.
        if (plain > 0) last = data[i - 1];
        if (plain < 16) step(data[i++]);
    }
    for (; i < length; ++i) step(data[i]);
    frame_.LastSentByte = last;
    frame_.Out.resize(static_cast<std::size_t>(reinterpret_cast<char*>(p) - frame_.Out.data()));
}

void TZModemCore::SendSubpacket(const std::uint8_t* data, int length, std::uint8_t end) {
    // Room is reserved for every data byte doubled, plus the frame end and escaped CRC bytes.
    frame_.Out.reserve(frame_.Out.size() + static_cast<std::size_t>(length) * 2 + 16);
    AppendEscaped(data, length);
    if (frame_.TxCrc32) {
        // The frame end byte is part of the CRC-32 but is sent unescaped after ZDLE, because ZDLE
        // followed by it is what marks the end.
        std::uint32_t crc = ~UpdCrc32(end, Crc32Run(data, static_cast<std::size_t>(length)));
        SendRaw(ZDLE);
        SendRaw(end);
        for (int i = 0; i < 4; ++i) SendEscaped(static_cast<std::uint8_t>(crc >> (8 * i)));
    } else {
        std::uint16_t crc = 0;
        for (int i = 0; i < length; ++i) crc = UpdCrc16(data[i], crc);
        crc = UpdCrc16(end, crc);
        // Feeding two zero bytes finishes the CRC-16, as Crc16Of does.
        crc = UpdCrc16(0, UpdCrc16(0, crc));
        SendRaw(ZDLE);
        SendRaw(end);
        SendEscaped(static_cast<std::uint8_t>(crc >> 8));
        SendEscaped(static_cast<std::uint8_t>(crc & 255));
        // The XON after a ZCRCW end is sent only with CRC-16.
        if (end == ZCRCW) SendRaw(17);
    }
}

void TZModemCore::SendAbort() {
    // Pending input is dropped before eight CAN bytes (24) and ten backspaces.
    SkipRestOfInput();
    for (int i = 0; i < 8; ++i) SendRaw(24);
    for (int i = 0; i < 10; ++i) SendRaw(8);
}

bool TZModemCore::TakeLineByte(std::uint8_t b) {
    // Under telnet escaping, the second 255 of a pair and a NUL after CR (unless ServerBinary) are
    // dropped. LastRawByte is then cleared, so a third 255 is kept as data.
    if (frame_.TelnetEscaping &&
        ((b == 255 && frame_.LastRawByte == 255) || (b == 0 && frame_.LastRawByte == 13 && !settings_.ServerBinary))) {
        frame_.LastRawByte = 0;
        return false;
    }
    frame_.LastRawByte = b;
    return true;
}

bool TZModemCore::ReadHeaderByte(std::uint8_t b) {
    if (!TakeLineByte(b) || IsFlowControl(b)) return false;
    if (b == ZDLE) {
        // A ZDLE is also CAN, so runs of it are counted toward a cancel; any other byte ends the
        // run.
        CountCancel();
        return true;
    }
    frame_.CanCount = 0;
    return true;
}

bool TZModemCore::ReadZdleByte(std::uint8_t b, std::uint8_t& out) {
    if (!frame_.ZdlePending) {
        if (!TakeLineByte(b) || IsFlowControl(b)) return false;
        frame_.EndKind = TZModemFrameEnd::None;
        // Outside an escape any other byte is data as it stands; a lone ZDLE only arms the next
        // byte unless it was the fifth CAN.
        if (b != ZDLE) {
            frame_.CanCount = 0;
            out = b;
            return true;
        }
        if (!CountCancel()) frame_.ZdlePending = true;
        return false;
    }
    // A flow-control byte the line put between ZDLE and its byte is not part of the data.
    if (IsFlowControl(b)) return false;
    // The byte after ZDLE skips the telnet pairing check, since it was escaped by the sender.
    frame_.LastRawByte = b;
    frame_.ZdlePending = false;
    frame_.EndKind = TZModemFrameEnd::None;
    if (b == ZDLE) {
        CountCancel();
        return false;
    }
    frame_.CanCount = 0;
    // ZCRCE through ZCRCW are frame ends; they are returned as they are, so the receive CRC
    // includes them, and EndKind names which one.
    if (b >= ZCRCE && b <= ZCRCW) {
        frame_.EndKind = static_cast<TZModemFrameEnd>(b - ZCRCE + std::uint8_t(TZModemFrameEnd::ZCRCE));
        out = b;
    } else if (b == 'l') {
        out = 127;
    } else if (b == 'm') {
        out = 255;
    } else {
        out = b ^ 64;
    }
    return true;
}

bool TZModemCore::CountCancel() {
    // Only the fifth CAN in a row ends the transfer. From then on this returns true while CanCount
    // stays at or above five.
    if (++frame_.CanCount < 5) return false;
    SkipRestOfInput();
    if (receiving_) {
        if (state_ < kRxError) {
            FailReceive(TZModemOutcome::PeerCancelled, "Cancelled by the sender");
        } else if (state_ == kRxDone && outcome_ == TZModemOutcome::Running) {
            SetOutcome(TZModemOutcome::PeerCancelled, "Cancelled by the sender");
        }
        state_ = kRxDone;
    } else {
        StopUploadTimer();
        CloseFileQuiet(tx_.File);
        if (outcome_ == TZModemOutcome::Running)
            SetOutcome(TZModemOutcome::PeerCancelled, "Cancelled by the receiver");
        state_ = kTxDone;
    }
    return true;
}

TZModemHeaderState TZModemCore::ReadHeader(std::uint8_t b) {
    switch (frame_.HeaderState) {
    case TZModemHeaderState::Hunt:
        if (ReadHeaderByte(b) && b == ZPAD) frame_.HeaderState = TZModemHeaderState::Pad;
        break;
    case TZModemHeaderState::Pad:
        if (ReadHeaderByte(b) && b == ZDLE) frame_.HeaderState = TZModemHeaderState::Zdle;
        break;
    case TZModemHeaderState::Zdle:
        if (!ReadHeaderByte(b)) break;
        if (b == ZBIN || b == ZHEX || b == ZBIN32) {
            frame_.HeaderFormat = b;
            frame_.FrameIndex = 0;
            frame_.ZdlePending = false;
            frame_.HeaderState = TZModemHeaderState::Frame;
        } else {  // not a header: hunt on
            frame_.HeaderState = b == ZPAD ? TZModemHeaderState::Pad : TZModemHeaderState::Hunt;
        }
        break;
    case TZModemHeaderState::Frame: {
        std::uint8_t v = 0;
        if (!ReadZdleByte(b, v)) break;
        if (frame_.HeaderState != TZModemHeaderState::Frame) break;  // a cancel ended the transfer
        // A ZBIN32 header is a type, four data bytes and four CRC bytes (9); ZBIN has a two-byte
        // CRC (7). A hex header has fourteen digits, and the fifteenth byte, the one after them,
        // is waited for but not decoded.
        int need = frame_.HeaderFormat == ZBIN32 ? 9 : frame_.HeaderFormat == ZBIN ? 7 : 15;
        if (frame_.FrameIndex < need) frame_.HeaderFrame[frame_.FrameIndex++] = v;
        if (frame_.FrameIndex >= need) {
            if (DecodeHeader()) {
                frame_.HeaderState = TZModemHeaderState::Complete;
            } else {
                // A header that fails to decode is counted, and the reader hunts for the next
                // ZPAD.
                ++rx_.BadHeaders;
                frame_.HeaderState = TZModemHeaderState::Hunt;
            }
        }
        break;
    }
    default:
        break;
    }
    return frame_.HeaderState;
}

bool TZModemCore::DecodeHeader() {
    std::uint8_t f[7];
    if (frame_.HeaderFormat == ZHEX) {
        for (int i = 0; i < 7; ++i) {
            int hi = HexValue(frame_.HeaderFrame[2 * i]), lo = HexValue(frame_.HeaderFrame[2 * i + 1]);
            if (hi < 0 || lo < 0) return false;
            f[i] = static_cast<std::uint8_t>(hi * 16 + lo);
        }
        // Seven bytes come from fourteen digits; the last two bytes are the CRC-16, high byte
        // first.
        if (Crc16Of(f, 5) != ((f[5] << 8) | f[6])) return false;
    } else if (frame_.HeaderFormat == ZBIN) {
        for (int i = 0; i < 7; ++i) f[i] = frame_.HeaderFrame[i];
        if (Crc16Of(f, 5) != ((f[5] << 8) | f[6])) return false;
    } else {
        // Running the CRC-32 over the type, data and the four sent bytes leaves the fixed residue
        // only when they agree.
        if (Crc32Run(frame_.HeaderFrame, 9) != 0xDEBB20E3u) return false;
        for (int i = 0; i < 5; ++i) f[i] = frame_.HeaderFrame[i];
    }
    frame_.HeaderType = f[0];
    for (int i = 0; i < 4; ++i) frame_.RxHeaderData[i] = f[i + 1];
    // The four data bytes are read low byte first: 00 10 00 00 gives position 4096.
    frame_.HeaderPos = static_cast<std::uint32_t>(f[1]) | (static_cast<std::uint32_t>(f[2]) << 8) |
                (static_cast<std::uint32_t>(f[3]) << 16) | (static_cast<std::uint32_t>(f[4]) << 24);
    return true;
}

void TZModemCore::ResetSubpacketReader() {
    frame_.SubpacketState = TZModemSubpacketState::Idle;
    frame_.SubpacketLength = 0;
    frame_.SubpacketOverlong = false;
    // The value set here is replaced when the next byte starts a subpacket, by the start value for
    // the CRC in use.
    frame_.Crc = 0xFFFFFFFFu;
}

TZModemSubpacketState TZModemCore::ReadSubpacket(std::uint8_t b) {
    using enum TZModemSubpacketState;
    if (frame_.SubpacketState == Idle) {
        // CRC-32 starts at 0xFFFFFFFF and CRC-16 at 0, matching the sender.
        frame_.Crc = frame_.RxCrc32 ? 0xFFFFFFFFu : 0;
        frame_.SubpacketLength = 0;
        frame_.SubpacketOverlong = false;
        frame_.SubpacketState = Data;
    }
    if (frame_.SubpacketState == Complete) return Complete;
    std::uint8_t v = 0;
    if (!ReadZdleByte(b, v)) return frame_.SubpacketState;
    // Every decoded byte, including the frame end and the sent CRC bytes, goes into the running
    // CRC; SubpacketGood then checks what is left.
    frame_.Crc = frame_.RxCrc32 ? UpdCrc32(v, frame_.Crc) : UpdCrc16(v, static_cast<std::uint16_t>(frame_.Crc));
    if (frame_.SubpacketState == Data) {
        if (frame_.EndKind == TZModemFrameEnd::None) {
            if (frame_.SubpacketLength < kMaxSubpacket) frame_.Subpacket[frame_.SubpacketLength++] = v;
            else frame_.SubpacketOverlong = true;
        } else {
            frame_.SubpacketEnd = frame_.EndKind;
            frame_.SubpacketState = Checksum;
            frame_.CrcBytesLeft = frame_.RxCrc32 ? 4 : 2;
        }
    } else {
        if (frame_.EndKind != TZModemFrameEnd::None) {
            // A frame end met among the CRC bytes starts the count of CRC bytes again.
            frame_.CrcBytesLeft = frame_.RxCrc32 ? 4 : 2;
        } else if (--frame_.CrcBytesLeft == 0) {
            frame_.SubpacketState = Complete;
        }
    }
    return frame_.SubpacketState;
}

bool TZModemCore::SubpacketGood() const {
    if (frame_.SubpacketOverlong) return false;
    // CRC-16 over the data, the end byte and the two sent bytes leaves 0; CRC-32 leaves
    // kCrc32Residue.
    return frame_.RxCrc32 ? frame_.Crc == 0xDEBB20E3u : (frame_.Crc & 0xFFFF) == 0;
}

std::uint32_t TZModemCore::FileCrc() {
    std::uint32_t crc = 0xFFFFFFFFu;
    // If the seek fails, the start value is returned without reading.
    if (!SeekFileRecord(tx_.File, 0)) return crc;
    std::array<std::uint8_t, 4096> buf{};
    std::size_t n = 0;
    while (ReadFileBlock(tx_.File, buf.data(), buf.size(), n) && n > 0) {
        crc = Crc32Run(buf.data(), n, crc);
        // A short read means end of file, so the loop stops without another read call.
        if (n < buf.size()) break;
    }
    // The file is put back at its start, and the register is returned without the final
    // complement.
    SeekFileRecord(tx_.File, 0);
    return crc;
}

void TZModemCore::InitStatus() {
    status_.FileName.clear();
    status_.Bytes = "  Bytes transferred (0%)";
    status_.Message = "OK";
    status_.Throughput.clear();
    status_.Progress = 0;
    cancelled_ = false;
    // The transfer clock and the cancel flag start anew with each status reset, and OnStatus is
    // told once.
    startTime_ = Now();
    if (OnStatus) OnStatus();
}

}  // namespace norva
