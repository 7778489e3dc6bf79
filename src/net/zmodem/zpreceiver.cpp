// Transfer core: the ZModem receiver (download) state machine and received-file handling.
#include <fcntl.h>  // AT_FDCWD
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "net/zmodem/zpcore.h"
#include "net/zmodem/zpscan.h"
#include "net/zmodem/zpcrc.h"
#include "platform/codepage.h"
#include "platform/files.h"

namespace norva {
namespace {

// Checks only the shape of the UTF-8 bytes. Each lead byte sets how many continuation bytes follow
// (0 to 3). A lead byte of no known form fails, as does a sequence that runs past the end, and
// every continuation byte must be 10xxxxxx. Example: "é" as C3 A9 gives C3 >> 5 == 6, so one byte
// follows, and A9 & C0 == 80, so the string passes. An empty string passes too.
bool ValidUtf8(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 9;
        // For a single byte the added 1 puts the bound out of reach, so only multi-byte sequences
        // can fail this test.
        if (n == 9 || i + n >= s.size() + (n == 0 ? 1 : 0)) return false;
        for (std::size_t k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n + 1;
    }
    return true;
}

// These are the same three separators the UTF-8 branch of SafeFileName cuts at.
bool IsSeparator(char c) { return c == '/' || c == '\\' || c == ':'; }

// The longest name a file in folder may have, in bytes.
std::size_t NameLimit(const std::string& folder) {
    // pathconf gives -1 on an error or when there is no limit, and 255 is used then.
    const long n = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return n > 0 ? static_cast<std::size_t>(n) : 255;
}

// name + suffix within limit bytes: the name is cut short before a whole UTF-8
// character where the two do not fit, so the suffix always stands at the end.
std::string FittedName(const std::string& name, const std::string& suffix, std::size_t limit) {
    if (name.size() + suffix.size() <= limit) return name + suffix;
    // Example: name "abcé" (61 62 63 C3 A9), suffix ".part", limit 9. The two come to 10 bytes,
    // more than 9, so keep starts at 4 on A9, backs up to 3 and gives "abc.part". A suffix as long
    // as the limit leaves keep at 0 and only the suffix.
    std::size_t keep = limit > suffix.size() ? limit - suffix.size() : 0;
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    return name.substr(0, keep) + suffix;
}

// The folder keeps its trailing slash, so folder + name rebuilds the path and the folder's size is
// where the name starts.
std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// A byte that completes a Big5 pair after a lead byte; '/' and NUL never do.
bool IsBig5Trail(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0xA1 && c <= 0xFE); }

}  // namespace

// Reduces a name from the wire to its last path component with no control bytes. The UTF-8 test
// decides whether the bytes are used as UTF-8 or decoded from Big5.
std::string TZModemCore::SafeFileName(const std::string& wireName) {
    std::string name;
    if (ValidUtf8(wireName)) {
        auto cut = wireName.find_last_of("/\\:");
        name = cut == std::string::npos ? wireName : wireName.substr(cut + 1);
    } else {
        // Big5: a trail byte may be a backslash, so separators are looked for pair-wise.
        std::size_t start = 0;
        // A lead byte followed by a valid trail byte is stepped over as one pair, so only
        // separators outside pairs move start.
        for (std::size_t i = 0; i < wireName.size(); ++i) {
            auto c = static_cast<unsigned char>(wireName[i]);
            if (IsLeadByte(c) && i + 1 < wireName.size() &&
                IsBig5Trail(static_cast<unsigned char>(wireName[i + 1])))
                ++i;
            else if (IsSeparator(wireName[i])) start = i + 1;
        }
        // Only the part after the last separator is decoded and converted to UTF-8.
        name = ToUtf8(Decode(std::string_view(wireName).substr(start), CodePage::Big5));
    }
    std::string clean;
    // Bytes below 32 and 127 are dropped. Bytes from 128 up stay, so multi-byte UTF-8 characters
    // survive.
    for (char c : name)
        if (static_cast<unsigned char>(c) >= 32 && c != 127) clean.push_back(c);
    // An empty, "." or ".." result would name no file or a folder, so "noname" takes its place.
    if (clean.empty() || clean == "." || clean == "..") clean = "noname";
    return clean;
}

// Clears the per-transfer state before a new transfer. The preset name is dropped here too, so
// SetPresetFileName must be called after Reset.
void TZModemCore::Reset() {
    frame_.CanCount = 0;
    frame_.ZdlePending = false;
    rx_.Pos = 0;
    fileSize_ = 99999;
    fileName_ = "noname";
    rx_.ReceivedPath.clear();
    rx_.UsePreset = false;
    ResetHeaderReader();
    frame_.SubpacketState = TZModemSubpacketState::Idle;
    cancelled_ = false;
    cancelSent_ = false;
    frame_.EscapeControls = false;
    // Telnet escaping stays on unless an IsSSH callback is set and returns true.
    frame_.TelnetEscaping = !(IsSSH && IsSSH());
    outcome_ = TZModemOutcome::Running;
    outcomeText_.clear();
    tx_.Choosing = false;
    rx_.BadHeaders = 0;
    rx_.BadSubpackets = 0;
    lastHeard_ = Now();
}

// A non-empty name stays in ReceivedPath until OpenReceivedFile uses it instead of the name the
// sender offers. An empty name withdraws the preset.
void TZModemCore::SetPresetFileName(const std::string& name) {
    if (name.empty()) {
        rx_.UsePreset = false;
    } else {
        rx_.UsePreset = true;
        rx_.ReceivedPath = name;
    }
}

// Sends ZRINIT and waits for a file. This runs at the start and again after each completed file,
// where it asks the sender for the next one.
void TZModemCore::StartReceive() {
    receiving_ = true;
    status_.Caption = "ZModem Download";
    // Zero in bytes 0 and 1 announces no receive buffer size, so the sender may stream.
    frame_.TxHeaderData[0] = frame_.TxHeaderData[1] = frame_.TxHeaderData[2] = 0;
    frame_.TxHeaderData[3] = CANFDX | CANOVIO | CANBRK | CANFC32;  // no buffer limit
    frame_.RxCrc32 = true;
    SendHexHeader(ZRINIT);
    state_ = kRxWaitFile;
    ResetHeaderReader();
    lastHeard_ = Now();
    // Inside ReceiveData the flush waits for the end of the chunk.
    if (!inStep_) Flush();
}

// Feeds a chunk through the receive state machine one byte at a time, except where TakeDataRun can
// take a run of subpacket data at once. Output produced along the way is flushed once at the end.
void TZModemCore::ReceiveData(const char* chunk, int length) {
    // An empty chunk does not count as hearing from the sender, so CheckTimeout can still run out.
    if (length > 0) lastHeard_ = Now();
    inputPos_ = 0;
    inputLength_ = length;
    inStep_ = true;
    auto* bytes = reinterpret_cast<const std::uint8_t*>(chunk);
    while (inputPos_ < inputLength_) {
        // When TakeDataRun takes nothing, the byte goes through ReceiveStep instead, so the loop
        // always advances.
        if (state_ == kRxData && frame_.SubpacketState == TZModemSubpacketState::Data && !frame_.ZdlePending) {
            int n = TakeDataRun(bytes + inputPos_, inputLength_ - inputPos_);
            inputPos_ += n;
            if (n > 0) continue;
        }
        ReceiveStep(bytes[inputPos_]);
        ++inputPos_;
    }
    inStep_ = false;
    Flush();
    UpdateReceiveStatus();
}

int TZModemCore::TakeDataRun(const std::uint8_t* p, int n) {
    // Inside a data subpacket most bytes stand for themselves, and most of the rest are
    // a ZDLE and the byte it escapes: both are decoded here as one run, and checked
    // together. The run ends before any byte the byte readers treat apart (a ZDLE before
    // a frame end, a CAN, XON or XOFF or a telnet byte; XON, XOFF and, on telnet, the
    // bytes that start an escape), and right after such a byte the next one goes
    // through the readers too.
    if (frame_.TelnetEscaping && (frame_.LastRawByte == 255 || frame_.LastRawByte == 13)) return 0;
    // XON and XOFF (17 and 19) match with or without bit 7, so 0x91 counts as well as 0x11.
    auto special = [this](std::uint8_t b) {
        std::uint8_t low = b & 0x7F;
        return b == ZDLE || low == 17 || low == 19 || (frame_.TelnetEscaping && (b == 255 || b == 13));
    };
    // Decoded bytes go after those already held for this subpacket, and room stops the run at
    // kMaxSubpacket.
    std::uint8_t* dst = frame_.Subpacket.data() + frame_.SubpacketLength;
    int room = kMaxSubpacket - frame_.SubpacketLength;
    int k = 0, w = 0;
    while (k < n && w < room) {
        // PlainPrefix16 reads 16 bytes and up to 16 are copied, so both the input and the room
        // must hold 16. A char of -1 matches byte 255. Example: if the sixth byte is a ZDLE, plain
        // is 5, those 5 bytes are copied and the ZDLE is handled below.
        if (kScan16 && n - k >= 16 && room - w >= 16) {
            int plain = frame_.TelnetEscaping ? PlainPrefix16(p + k, {17, 19}, {ZDLE, -1, 13}, false)
                                       : PlainPrefix16(p + k, {17, 19}, {ZDLE}, false);
            std::memcpy(dst + w, p + k, static_cast<std::size_t>(plain));
            k += plain;
            w += plain;
            if (plain == 16) continue;
        }
        std::uint8_t b = p[k];
        if (b == ZDLE) {
            // A pending cancel count (a CAN just before) leaves the pair to the readers.
            if (k + 1 >= n || (k == 0 && frame_.CanCount != 0)) break;
            std::uint8_t x = p[k + 1];
            // A second ZDLE, a frame-end code (ZCRCE to ZCRCW) or a special byte after a ZDLE
            // needs the readers' own handling.
            if (x == ZDLE || (x >= ZCRCE && x <= ZCRCW) || special(x)) break;
            // ZDLE 'l' and ZDLE 'm' stand for 127 and 255. Any other escaped byte has bit 6
            // flipped, so ZDLE 'M' (0x4D) gives 0x0D.
            dst[w++] = x == 'l' ? 127 : x == 'm' ? 255 : static_cast<std::uint8_t>(x ^ 64);
            k += 2;
            continue;
        }
        if (special(b)) break;
        dst[w++] = b;
        ++k;
    }
    // When nothing was taken, the caller passes the byte to ReceiveStep.
    if (k == 0) return 0;
    frame_.SubpacketLength += w;
    // The CRC runs over the decoded bytes and continues from the value left by earlier bytes of
    // the subpacket. The 16-bit form keeps it in the low half of Crc.
    if (frame_.RxCrc32) {
        frame_.Crc = Crc32Run(dst, static_cast<std::size_t>(w), frame_.Crc);
    } else {
        auto crc = static_cast<std::uint16_t>(frame_.Crc);
        for (int i = 0; i < w; ++i) crc = UpdCrc16(dst[i], crc);
        frame_.Crc = crc;
    }
    // For an escaped pair this is the escaped byte, never the ZDLE, because a run only ends after
    // a whole pair.
    frame_.LastRawByte = p[k - 1];
    // Plain data ends any run of CANs and no frame end has been seen, so the readers' state is
    // brought in line with the run.
    frame_.CanCount = 0;
    frame_.EndKind = TZModemFrameEnd::None;
    return k;
}

// ZFIN carries the count of bytes received.
void TZModemCore::SendFin() {
    SetHeaderData(static_cast<std::uint32_t>(rx_.Pos));
    SendHexHeader(ZFIN);
}

void TZModemCore::SetOutcome(TZModemOutcome outcome, const std::string& text) {
    outcome_ = outcome;
    outcomeText_ = text;
}

// Returns an empty string when no file was open or when a complete file closed. Otherwise it
// returns a note for the outcome text saying what became of the partial file.
std::string TZModemCore::CloseReceivedFile(bool complete) {
    if (!rx_.FileOpen) return {};
    bool closed = rx_.File.Close();
    rx_.FileOpen = false;
    // ReceivedPath is kept only on this path. Every other way out clears it, and ReceiveWaitEof
    // relies on that to spot a failed close.
    if (complete && closed) return {};
    // A partial file keeps its bytes under a name that says so (one that fits the file
    // system: the name is shortened for the suffix), beside any earlier one; nobody takes
    // it as whole. What cannot be renamed is removed rather than left under its full name.
    const std::string folder = FolderOf(rx_.ReceivedPath);
    const std::string name = rx_.ReceivedPath.substr(folder.size());
    const std::size_t limit = NameLimit(folder);
    std::string part;
    int error = 0;
    // Tries ".part", then ".part1" and so on up to ".part999". RENAME_NOREPLACE fails with EEXIST
    // on a taken name, so the next number is tried and an earlier partial file stays.
    for (int i = 0; i < 1000; ++i) {
        part = folder + FittedName(name, i == 0 ? ".part" : ".part" + std::to_string(i), limit);
        if (::renameat2(AT_FDCWD, rx_.ReceivedPath.c_str(), AT_FDCWD, part.c_str(), RENAME_NOREPLACE) == 0) {
            error = 0;
            break;
        }
        error = errno;
        // The fallback skips names that already exist and renames with rename to the first free
        // one.
        if (error == EINVAL || error == ENOSYS) {  // a file system without the no-replace rename
            if (::access(part.c_str(), F_OK) == 0) continue;
            error = std::rename(rx_.ReceivedPath.c_str(), part.c_str()) == 0 ? 0 : errno;
            break;
        }
        // Any other error ends the tries with error still set.
        if (error != EEXIST) break;
    }
    std::string note;
    if (error != 0) {
        const std::string why = std::strerror(error);
        // A file that could not be renamed is removed. If removing it also fails, the note says
        // the full name holds an incomplete file.
        if (::unlink(rx_.ReceivedPath.c_str()) == 0)
            note = "the partial file could not be renamed to " + part + " (" + why + ") and is removed";
        else
            note = "the partial file could not be renamed to " + part + " (" + why + "): " + rx_.ReceivedPath +
                   " is NOT complete";
    }
    rx_.ReceivedPath.clear();
    return note;
}

// Closes and renames any partial file, adds its note to text, and enters kRxError. From there
// ReceiveStep moves one state per input byte until kRxDone.
void TZModemCore::FailReceive(TZModemOutcome outcome, const std::string& text) {
    const std::string note = CloseReceivedFile(false);
    rx_.ReceivedPath.clear();
    SetOutcome(outcome, note.empty() ? text : text + "; " + note);
    state_ = kRxError;
}

// Parses the ZFILE subpacket: the name up to the NUL, then decimal digits for the size, stopping
// at the first non-digit. Example: "a.txt", NUL, "1234 ..." gives a size of 1234.
bool TZModemCore::OpenReceivedFile() {
    // Name up to NUL (at most 255 bytes), then the size in decimal; the mtime is not used.
    int i = 0;
    std::string wire;
    while (i < frame_.SubpacketLength && frame_.Subpacket[i] != 0) {
        // Bytes past 255 are read but not kept, so the size is still found after the NUL.
        if (wire.size() < 255) wire.push_back(static_cast<char>(frame_.Subpacket[i]));
        ++i;
    }
    ++i;
    fileSize_ = 0;
    while (i < frame_.SubpacketLength && frame_.Subpacket[i] >= '0' && frame_.Subpacket[i] <= '9') {
        // Digits that arrive once the size has reached 2^50 are skipped, so the value cannot
        // overflow.
        if (fileSize_ < (std::int64_t{1} << 50)) fileSize_ = fileSize_ * 10 + (frame_.Subpacket[i] - '0');
        ++i;
    }
    fileName_ = SafeFileName(wire);

    // With no download folder set, files go to zdownload under the program folder. The mkdir
    // result is not checked, so a missing folder shows up as a failed create below.
    std::string folder = rx_.DownloadFolder.empty() ? ProgramFolder() + "zdownload" : rx_.DownloadFolder;
    ::mkdir(folder.c_str(), 0755);
    if (folder.back() != '/') folder.push_back('/');
    // The preset name also goes through SafeFileName, so it cannot carry a path.
    if (rx_.UsePreset) fileName_ = SafeFileName(rx_.ReceivedPath);

    // Names that fit the file system: a Big5 name of 255 bytes is longer as UTF-8, and a
    // number added to a taken name needs room too.
    const std::size_t limit = NameLimit(folder);
    // With an empty suffix, FittedName only cuts the name to the limit on a character boundary.
    fileName_ = FittedName(fileName_, "", limit);
    std::string path = folder + fileName_;
    bool ok;
    // A preset name gets one try with CreateFileForWrite and no numbered alternatives.
    if (rx_.UsePreset) {
        ok = CreateFileForWrite(rx_.File, path);
    } else {
        ok = CreateNewFileForWrite(rx_.File, path);
        // While the name is taken (EEXIST), "name.1" up to "name.999" are tried, each fitted to
        // the limit.
        for (int n = 1; !ok && errno == EEXIST && n < 1000; ++n) {
            path = folder + FittedName(fileName_, "." + std::to_string(n), limit);
            ok = CreateNewFileForWrite(rx_.File, path);
        }
    }
    // The path is kept even on failure, so ReceiveFileInfo can name it in its error.
    rx_.ReceivedPath = path;
    return ok;
}

bool TZModemCore::WriteSubpacket() {
    if (!WriteFileBlock(rx_.File, frame_.Subpacket.data(), static_cast<std::size_t>(frame_.SubpacketLength)))
        return false;
    // Pos moves only after a good write, so the ZRPOS sent after a bad subpacket points at the
    // first unwritten byte.
    rx_.Pos += frame_.SubpacketLength;
    return true;
}

void TZModemCore::ReceiveWaitFile(std::uint8_t b) {
    if (!HeaderComplete(b)) return;
    switch (frame_.HeaderType) {
    case ZRQINIT:
        StartReceive();
        break;
    // These frames are acknowledged with a zero position and nothing more.
    case ZSINIT:
    case ZFREECNT:
        SetHeaderData(0);
        SendHexHeader(ZACK);
        ResetHeaderReader();
        break;
    case ZFILE:
        state_ = kRxFileInfo;
        InitStatus();
        // The CRC width for the file-info subpacket follows the header form the sender used.
        frame_.RxCrc32 = frame_.HeaderFormat == ZBIN32;
        ResetSubpacketReader();
        SetStatusText("Wait File...");
        break;
    case ZFIN:
    case ZCOMPL:
        SendFin();
        // An outcome set earlier, such as a failed create, is kept rather than turned into Done.
        if (outcome_ == TZModemOutcome::Running) SetOutcome(TZModemOutcome::Done, "Done");
        state_ = kRxDone;  // the sender's "OO" is left to the connection
        SkipRestOfInput();
        break;
    default:  // also ZCOMMAND: host commands are never run
        SendAbort();
        FailReceive(TZModemOutcome::Failed, "The sender sent an unexpected frame");
        break;
    }
}

// Collects the ZFILE subpacket. A bad CRC is answered with ZNAK and the state goes back to waiting
// for the sender to offer the file again.
void TZModemCore::ReceiveFileInfo(std::uint8_t b) {
    SetStatusText("Collect File...");
    if (!SubpacketComplete(b)) return;
    if (!SubpacketGood()) {
        ++rx_.BadSubpackets;
        SetHeaderData(0);
        SendHexHeader(ZNAK);
        state_ = kRxWaitFile;
        ResetHeaderReader();
        return;
    }
    rx_.FileOpen = OpenReceivedFile();
    rx_.Pos = 0;
    ResetHeaderReader();
    SkipRestOfInput();
    // A file that cannot be created is skipped with ZSKIP. The outcome records the failure, but
    // the session goes on to the next file.
    if (!rx_.FileOpen) {
        SetOutcome(TZModemOutcome::Failed, "Cannot create " + rx_.ReceivedPath);
        rx_.ReceivedPath.clear();
        SetHeaderData(0);
        SendHexHeader(ZSKIP);
        state_ = kRxWaitFile;
        return;
    }
    // Asks for data from offset 0, so an existing file is never resumed.
    state_ = kRxWaitData;
    SetHeaderData(0);
    SendHexHeader(ZRPOS);
}

// Waits for ZDATA at our position. Data at any other position is answered with ZRPOS until the
// sender goes back.
void TZModemCore::ReceiveWaitData(std::uint8_t b) {
    SetStatusText("Start Data...");
    if (!HeaderComplete(b)) return;
    switch (frame_.HeaderType) {
    case ZFILE:  // our ZRPOS was lost: ask again
        SetHeaderData(static_cast<std::uint32_t>(rx_.Pos));
        SendHexHeader(ZRPOS);
        ResetHeaderReader();
        SkipRestOfInput();
        SetStatusText("Wait File...");
        break;
    case ZNAK:
        FailReceive(TZModemOutcome::Failed, "The sender refused the transfer");
        break;
    case ZDATA:
        ResetHeaderReader();
        if (frame_.HeaderPos != static_cast<std::uint32_t>(rx_.Pos)) {
            SetHeaderData(static_cast<std::uint32_t>(rx_.Pos));
            SendHexHeader(ZRPOS);
            break;
        }
        state_ = kRxData;
        frame_.RxCrc32 = frame_.HeaderFormat == ZBIN32;
        ResetSubpacketReader();
        break;
    case ZEOF:
        // Unlike the other cases, the header reader is not reset before b is passed on to
        // ReceiveWaitEof.
        if (frame_.HeaderPos == static_cast<std::uint32_t>(rx_.Pos)) {
            state_ = kRxWaitEof;
            ReceiveStep(b);  // handled as the end of file it is
            return;
        }
        ResetHeaderReader();
        break;
    default:
        ResetHeaderReader();
        break;
    }
}

// Stores each good subpacket and reacts to how it ended. A bad CRC asks for a resend from Pos.
void TZModemCore::ReceiveDataByte(std::uint8_t b) {
    SetStatusText("Collect Data...");
    if (!SubpacketComplete(b)) return;
    if (!SubpacketGood()) {
        ++rx_.BadSubpackets;
        SetHeaderData(static_cast<std::uint32_t>(rx_.Pos));
        SendHexHeader(ZRPOS);
        state_ = kRxWaitData;
        ResetHeaderReader();
        return;
    }
    if (!WriteSubpacket()) {
        SendAbort();
        FailReceive(TZModemOutcome::Failed, "Cannot write " + rx_.ReceivedPath);
        return;
    }
    // ZCRCE ends the frame and a header follows. ZCRCG streams on with no reply. ZCRCQ is
    // acknowledged while streaming goes on. ZCRCW is acknowledged and a new ZDATA header is
    // awaited.
    switch (frame_.SubpacketEnd) {
    case TZModemFrameEnd::ZCRCE:
        state_ = kRxWaitEof;
        ResetHeaderReader();
        break;
    case TZModemFrameEnd::ZCRCG:
        ResetSubpacketReader();
        break;
    case TZModemFrameEnd::ZCRCQ:
        SetHeaderData(static_cast<std::uint32_t>(rx_.Pos));
        SendHexHeader(ZACK);
        ResetSubpacketReader();
        break;
    default:  // ZCRCW
        SetHeaderData(static_cast<std::uint32_t>(rx_.Pos));
        SendHexHeader(ZACK);
        state_ = kRxWaitData;
        ResetHeaderReader();
        break;
    }
}

// Closes the file when ZEOF matches the bytes written. ZDATA at our position resumes the data, and
// anything else is answered with ZRPOS.
void TZModemCore::ReceiveWaitEof(std::uint8_t b) {
    SetStatusText("Wait EOF...");
    if (!HeaderComplete(b)) return;
    ResetHeaderReader();
    if (frame_.HeaderType == ZEOF && frame_.HeaderPos == static_cast<std::uint32_t>(rx_.Pos)) {
        const std::string note = CloseReceivedFile(true);
        // CloseReceivedFile clears ReceivedPath only when the close failed, so an empty path here
        // means the file did not close complete.
        if (!rx_.FileOpen && rx_.ReceivedPath.empty()) {
            SendAbort();
            FailReceive(TZModemOutcome::Failed,
                        "Cannot close the received file" + (note.empty() ? std::string() : "; " + note));
            return;
        }
        // Without a cancel, ZRINIT asks the sender for its next file.
        if (!cancelled_) {
            StartReceive();
        } else {
            SendFin();
            SetOutcome(TZModemOutcome::Cancelled, "Cancelled");
            state_ = kRxDone;
        }
    } else if (frame_.HeaderType == ZDATA && frame_.HeaderPos == static_cast<std::uint32_t>(rx_.Pos)) {
        state_ = kRxData;
        frame_.RxCrc32 = frame_.HeaderFormat == ZBIN32;
        ResetSubpacketReader();
    } else {
        SetHeaderData(static_cast<std::uint32_t>(rx_.Pos));
        SendHexHeader(ZRPOS);
        state_ = kRxWaitData;
    }
}

// Dispatches one byte by state. The last three states each take one byte and end at kRxDone.
void TZModemCore::ReceiveStep(std::uint8_t b) {
    switch (state_) {
    case kRxWaitFile:
        ReceiveWaitFile(b);
        break;
    case kRxFileInfo:
        ReceiveFileInfo(b);
        break;
    case kRxWaitData:
        ReceiveWaitData(b);
        break;
    case kRxData:
        ReceiveDataByte(b);
        break;
    case kRxWaitEof:
        ReceiveWaitEof(b);
        break;
    case kRxError:
        SetStatusText("Error");
        // FailReceive normally closed the file already, leaving nothing to add here.
        if (const std::string note = CloseReceivedFile(false); !note.empty()) outcomeText_ += "; " + note;
        state_ = kRxCancelling;
        break;
    case kRxCancelling:
        SetStatusText("Wait Cancel");
        state_ = kRxCleanUp;
        break;
    case kRxCleanUp:
        SetStatusText("Clean Up...");
        state_ = kRxDone;
        break;
    default:
        break;
    }
}

// Example: pos 512 of 2048 gives 25%. Progress is held between 0 and 100 because pos can pass the
// size the sender gave. A size of 0 leaves the byte and progress fields unchanged.
void TZModemCore::FillStatus(std::int64_t pos) {
    status_.FileName = fileName_;
    if (fileSize_ != 0) {
        int pct = static_cast<int>(std::nearbyint(static_cast<double>(pos) / static_cast<double>(fileSize_) * 100.0));
        status_.Bytes = std::to_string(pos) + " of " + std::to_string(fileSize_) +
                       " Bytes transferred (" + std::to_string(pct) + "%) ";
        status_.Progress = pct < 0 ? 0 : pct > 100 ? 100 : pct;
    }
    // Bytes per second since startTime_: 30000 bytes in 1500 ms gives 20000.
    std::int64_t ms = Now() - startTime_;
    if (ms > 0)
        status_.Throughput = std::to_string(static_cast<std::int64_t>(
                                std::nearbyint(static_cast<double>(pos) * 1000.0 / static_cast<double>(ms)))) +
                            " Bytes/second";
    // Once the transfer has an outcome, its text replaces the step text.
    status_.Message = outcome_ != TZModemOutcome::Running ? outcomeText_ : statusText_;
}

void TZModemCore::UpdateReceiveStatus() {
    // After an outcome is set, the cancel text is not shown.
    if (cancelled_ && outcome_ == TZModemOutcome::Running) SetStatusText("Canceling...");
    FillStatus(rx_.Pos);
    if (OnStatus) OnStatus();
}

}  // namespace norva
