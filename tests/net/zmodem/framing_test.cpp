// Checksums, escaping, header and reader tables, file names and the sender's own steps.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <ctime>

#include "lrzsz_peer.h"
#include "wire.h"
#include "net/zmodem/zpcore.h"
#include "net/zmodem/zpcrc.h"
#include "net/zmodem/zpfiles.h"

namespace norva::test {
namespace {

// These are the nine ASCII digits 1 to 9, the usual CRC check input.
const std::uint8_t kCheck[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};

TEST(Checksums, KnownValuesAndResidue) {
    EXPECT_EQ(Crc16Of(kCheck, 9), 0x31C3);
    // Crc32Run returns the register without the final inversion, so ~ gives the standard CRC-32
    // value.
    EXPECT_EQ(~Crc32Run(kCheck, 9), 0xCBF43926u);
    std::uint32_t c = ~Crc32Run(kCheck, 9);
    std::uint8_t withCrc[13];
    std::copy(kCheck, kCheck + 9, withCrc);
    // The CRC is appended low byte first. Running the register over data plus CRC then ends at the
    // fixed residue instead of at the CRC.
    for (int i = 0; i < 4; ++i) withCrc[9 + i] = static_cast<std::uint8_t>(c >> (8 * i));
    EXPECT_EQ(Crc32Run(withCrc, 13), kCrc32Residue);
    std::uint16_t r = 0;
    for (std::uint8_t b : kCheck) r = UpdCrc16(b, r);
    // For CRC-16, feeding the CRC high byte then low byte after the data brings the register to 0.
    r = UpdCrc16(0xC3, UpdCrc16(0x31, r));  // the sent CRC, high byte first
    EXPECT_EQ(r, 0);
}

// Every byte value is tried with control escaping off and on, and after a plain byte and after
// '@'.
TEST(Escaping, EveryByteRoundTrips) {
    for (bool escCtl : {false, true})
        for (bool afterAt : {false, true})
            for (int v = 0; v < 256; ++v) {
                Wire w;
                // Receiver parameters carrying ESCCTL make the sender also escape control
                // characters.
                w.core.TakeReceiverParameters(escCtl ? ReadyData(0, ESCCTL) : 0);
                // This sets the previous byte, and Take discards its output, so only v's encoding
                // is measured.
                w.core.SendEscaped(afterAt ? '@' : 'x');  // the byte sent last
                w.Take();
                w.core.SendEscaped(static_cast<std::uint8_t>(v));
                std::string sent = w.Take();
                // Bytes 16, 17, 19 and 24 are always escaped, in either parity. With ESCCTL, any
                // byte with bits 5 and 6 clear (0..31, 128..159) is escaped. After '@', CR in
                // either parity is escaped. For example, 0x8D after '@' takes two bytes.
                bool mustEscape = (v & 0x7F) == 16 || (v & 0x7F) == 17 || (v & 0x7F) == 19 || (v & 0x7F) == 24 ||
                                  (escCtl && (v & 0x60) == 0) || (afterAt && (v & 0x7F) == 13);
                ASSERT_EQ(sent.size(), mustEscape ? 2u : 1u) << v;
                Wire r;
                std::uint8_t got = 0;
                bool have = false;
                // ReadZdleByte returns true only once a byte is complete, so have holds the last
                // call's result. The first byte of an escape pair returns false.
                for (char c : sent) have = r.core.ReadZdleByte(static_cast<std::uint8_t>(c), got);
                ASSERT_TRUE(have) << v;
                EXPECT_EQ(got, v);
            }
}

// Format 'B' is the hex form, 'A' binary with CRC-16 and 'C' binary with CRC-32. The positions
// include all-ones and zero.
TEST(Headers, EncodeDecodeAndDamage) {
    struct Case {
        const char* label;
        char format;
        std::uint8_t type;
        std::uint32_t pos;
    } cases[] = {{"hex", 'B', ZRPOS, 0x12345678}, {"bin16", 'A', ZDATA, 0xFFFFFFFF},
                 {"bin32", 'C', ZEOF, 0x00180011}, {"hex_zero", 'B', ZFIN, 0}};
    for (const auto& c : cases) {
        Wire w;
        // The receiver parameters from ReadyData(0) make SendBinHeader use the 32-bit form. With
        // 0, it uses the 16-bit form.
        w.core.TakeReceiverParameters(c.format == 'C' ? ReadyData(0) : 0);
        w.core.SetHeaderData(c.pos);
        if (c.format == 'B') w.core.SendHexHeader(c.type);
        else w.core.SendBinHeader(c.type);
        std::string frame = w.Take();
        // damage -1 is the clean frame. Each other value flips the lowest bit of one byte.
        for (int damage = -1; damage < static_cast<int>(frame.size()); ++damage) {
            std::string f = frame;
            if (damage >= 0) {
                // A hex frame is 4 lead-in bytes, 2 type digits, 8 position digits and 4 CRC
                // digits, which is 18. The bytes after that only end the line.
                if (damage < 4 || (c.format == 'B' && damage >= 18)) continue;  // lead-in and line end
                f[static_cast<std::size_t>(damage)] ^= 0x01;
            }
            Wire r;
            auto state = TZModemHeaderState::Hunt;
            for (char ch : f) state = r.core.ReadHeader(static_cast<std::uint8_t>(ch));
            if (damage < 0) {
                ASSERT_EQ(state, TZModemHeaderState::Complete) << c.label;
                EXPECT_EQ(r.core.HeaderType(), c.type) << c.label;
                EXPECT_EQ(r.core.HeaderPos(), c.pos) << c.label;
                EXPECT_EQ(r.core.HeaderFormat(), c.format) << c.label;
            } else {
                EXPECT_NE(state, TZModemHeaderState::Complete) << c.label << " byte " << damage << " damaged yet taken";
            }
        }
    }
    // Upper-case hex digits decode to other values and fail the checksum.
    Wire w;
    w.core.SetHeaderData(0xABCDEF01);
    w.core.SendHexHeader(ZRPOS);
    std::string upper = w.Take();
    // Only the digits a-f change. Upper-case digits decode to other values, so the checksum fails.
    for (auto& ch : upper)
        if (ch >= 'a' && ch <= 'f') ch = static_cast<char>(ch - 32);
    Wire r;
    auto state = TZModemHeaderState::Hunt;
    for (char ch : upper) state = r.core.ReadHeader(static_cast<std::uint8_t>(ch));
    EXPECT_NE(state, TZModemHeaderState::Complete);
    // The failed checksum is counted once as a bad header.
    EXPECT_EQ(r.core.BadHeaders(), 1);
}

// Byte readers: telnet un-escaping, flow-control bytes and the peer's cancel.
TEST(Readers, TelnetFlowControlAndCancel) {
    struct Case {
        const char* label;
        bool telnet;
        bool binary;
        std::string in;
        std::string expect;
    } cases[] = {
        {"iac_iac_on_telnet", true, false, "\xff\xff", "\xff"},
        {"cr_nul_on_telnet", true, false, std::string("\r\0a", 3), "\ra"},
        {"cr_nul_binary_host", true, true, std::string("\r\0", 2), std::string("\r\0", 2)},
        {"pairs_kept_over_ssh", false, false, std::string("\xff\xff\r\0", 4), std::string("\xff\xff\r\0", 4)},
        {"xon_xoff_dropped", false, false, "a\x11" "b\x13" "c\x91" "d\x93", "abcd"},
        {"zdle_l_m_A", false, false, "\x18l\x18m\x18" "A", std::string("\x7f\xff\x01", 3)},
        {"four_can_then_byte", false, false, "\x18\x18\x18\x18z", "z"},
    };
    // Telnet cases undo IAC IAC and CR NUL unless the host is binary. Off telnet the pairs pass
    // untouched. XON/XOFF in both parities are dropped. ZDLE l, m and A give 0x7F, 0xFF and 0x01.
    // Four CANs are not yet a cancel.
    for (const auto& c : cases) {
        // The flag passed is true exactly for the cases that are not on telnet.
        Receiver r(!c.telnet);
        r.StartData();
        ASSERT_EQ(r.w.core.State(), kRxData) << c.label;
        Wire& w = r.w;
        w.Tune([&](TZModemSettings& t) { t.ServerBinary = c.binary; });
        std::string got;
        for (char ch : c.in) {
            std::uint8_t v = 0;
            // Only completed bytes are appended. Dropped flow-control bytes and first halves of
            // pairs give nothing.
            if (w.core.ReadZdleByte(static_cast<std::uint8_t>(ch), v)) got.push_back(static_cast<char>(v));
        }
        EXPECT_EQ(got, c.expect) << c.label;
        EXPECT_EQ(w.core.State(), kRxData) << c.label;
    }
    Receiver r;
    r.StartData();
    ASSERT_EQ(r.w.core.State(), kRxData);
    // Five CANs in a row are the peer's cancel. The receiver stops with PeerCancelled.
    std::string five = "\x18\x18\x18\x18\x18";
    r.w.core.ReceiveData(five.data(), 5);
    EXPECT_EQ(r.w.core.State(), kRxDone);
    EXPECT_EQ(r.w.core.Outcome(), TZModemOutcome::PeerCancelled);
}

// The subpacket is encoded by a separate Wire whose parameters allow CRC-32, matching the receiver
// started with StartData(true).
TEST(Receiver, OverlongSubpacketIsRefused) {
    Receiver r;
    r.StartData(true);  // data read with CRC-32
    ASSERT_EQ(r.w.core.State(), kRxData);
    Wire& w = r.w;
    std::vector<std::uint8_t> data(TZModemCore::kMaxSubpacket + 100, 'x');
    Wire enc;
    enc.core.TakeReceiverParameters(ReadyData(0));
    enc.core.SendSubpacket(data.data(), static_cast<int>(data.size()), ZCRCG);
    std::string s = enc.Take();
    w.core.ReceiveData(s.data(), static_cast<int>(s.size()));
    EXPECT_EQ(w.core.BadSubpackets(), 1);
    // Nothing from the refused subpacket is kept, so the position stays at 0.
    EXPECT_EQ(w.core.RxPos(), 0);
    EXPECT_EQ(w.core.State(), kRxWaitData);  // asked again with ZRPOS
    // The request goes out as a hex header of type 09.
    EXPECT_NE(w.Take().find("**\x18" "B09"), std::string::npos);
}

// Only the last path component is kept, with '/' or '\' as a separator. Empty, ".", "..",
// drive-only and names whose last part is ".." become "noname". Tabs are removed. A backslash
// right after a Big5 lead byte is part of the character and does not cut the name.
TEST(Receiver, SafeNames) {
    struct Case {
        std::string wire, disk;
    } cases[] = {
        {"dir/sub/name.txt", "name.txt"},
        {"C:\\dir\\name.txt", "name.txt"},
        {"", "noname"},
        {".", "noname"},
        {"..", "noname"},
        {"a/..", "noname"},
        {"x:", "noname"},
        {"tab\there", "tabhere"},
        {"\xb3\\\xa5\\.txt", "許功.txt"},                  // Big5 trail bytes 0x5C are not separators
        {"dir/\xe4\xb8\xad.txt", "\xe4\xb8\xad.txt"},      // UTF-8 kept
    };
    for (const auto& c : cases) EXPECT_EQ(TZModemCore::SafeFileName(c.wire), c.disk) << c.wire;
}

// A lead byte pairs only with a Big5 trail byte: "/" (and NUL) after it still cut the
// name, "\\" after it is the pair's own trail byte.
TEST(Receiver, SafeNamesAfterEveryLeadByte) {
    // Every byte from 0x80 to 0xFF is tried as a lead byte.
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        const std::string b(1, char(lead));
        SCOPED_TRACE(lead);
        // Here a '/' after a lead byte still separates components, so only "x" is left.
        std::string slash = TZModemCore::SafeFileName(".." + b + "/.." + b + "/x");
        EXPECT_EQ(slash, "x");
        // The backslash after the lead byte is taken as its trail byte, so "d/" is cut but the
        // pair stays. The name keeps 'a' and 'z' with more between them.
        std::string back = TZModemCore::SafeFileName("d/a" + b + "\\z");
        EXPECT_EQ(back.find_first_of("/\\"), std::string::npos) << back;
        EXPECT_EQ(back.front(), 'a');
        EXPECT_EQ(back.back(), 'z');
        EXPECT_GT(back.size(), 2u) << "the pair was lost";
        // A NUL after a lead byte does not join with the '/' after it, so the name is still cut
        // there.
        std::string nul = TZModemCore::SafeFileName("d/a" + b + std::string(1, '\0') + "/z");
        EXPECT_EQ(nul, "z");
        // The NUL is removed, but the bytes around it are kept.
        std::string nulEnd = TZModemCore::SafeFileName("d/a" + b + std::string(1, '\0') + "z");
        EXPECT_EQ(nulEnd.find('\0'), std::string::npos);
        EXPECT_EQ(nulEnd.front(), 'a');
        EXPECT_EQ(nulEnd.back(), 'z');
    }
}

TEST(FileHelpers, OctalAndDates) {
    struct Oct {
        std::uint32_t v;
        const char* s;
    } octs[] = {{0, "000000000000"}, {8, "000000000010"}, {0xFFFFFFFFu, "037777777777"}};
    // Output is always twelve octal digits, zero-padded. The value 0xFFFFFFFF takes eleven digits,
    // so it gets one leading 0.
    for (const auto& o : octs) EXPECT_EQ(OctalString(o.v), o.s);

    // TZ is saved here and restored at the end, so other tests keep their zone.
    const char* oldTz = std::getenv("TZ");
    std::string saved = oldTz ? oldTz : "";
    struct Zone {
        const char* tz;
        std::int64_t offset;
    } zones[] = {{"UTC", 0}, {"Asia/Taipei", 8 * 3600}};
    for (const auto& z : zones) {
        ::setenv("TZ", z.tz, 1);
        ::tzset();
        // The packed date holds only even seconds, so an even t round-trips without loss.
        std::int64_t t = 1700000000;  // 2023-11-14, an even second
        // PackFileDate packs local time and FileDateToUnix reads it as UTC. The result moves by
        // the zone's offset: in Taipei, t plus 28800.
        EXPECT_EQ(FileDateToUnix(PackFileDate(t)), t + z.offset) << z.tz;
        // Times before 1980 cannot be packed and give 0.
        EXPECT_EQ(PackFileDate(0), 0) << z.tz;  // before 1980
    }
    EXPECT_EQ(FileDateToUnix(0), 0);
    if (oldTz) ::setenv("TZ", saved.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
}

TEST(SenderSteps, FileInformation) {
    QTemporaryDir dir;
    std::string path = dir.path().toStdString() + "/a.txt";
    WriteFile(path, "0123456789");
    ::utimbuf times{0, 0};  // 1970: no packed date, so twelve zeros
    ::utime(path.c_str(), &times);
    Wire w;
    // OnChooseFile is answered at once, as if the user picked the file.
    w.core.OnChooseFile = [&] { w.core.FileChosen(path); };
    StartUpload(w);  // the receiver's ready asks for the file
    // The block is "a.txt" and NUL (6 bytes), then the decimal length 10, a space, twelve octal
    // date digits and NUL (16 bytes), for 22 in all.
    std::string expect("a.txt\0" "10 000000000000\0", 22);
    EXPECT_EQ(w.core.BlockLength(), 22);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(w.core.TxBuffer().data()), 22), expect);
    EXPECT_EQ(w.core.TxBuffer()[22], 0);
    EXPECT_EQ(w.core.State(), kTxFileOffered);
}

TEST(SenderSteps, BlocksWindowsAndStrayBytes) {
    struct Case {
        int peerBuffer;
        std::size_t size;
        // In the first case, with no peer buffer, 4096-byte blocks end 8192 bytes in two ticks. In
        // the second, a 1024-byte buffer sets the block size, and every block waits for an
        // acknowledgement; 2500 is 1024+1024+452. In the third, an 8192-byte buffer gives
        // 4096-byte blocks, with a wait after every second block.
        std::vector<std::pair<int, TZModemEngineState>> ticks;  // (block length, state after the tick)
    } cases[] = {
        {0, 8192, {{4096, kTxData}, {4096, kTxData}, {0, kTxEofSent}}},
        {1024, 2500, {{1024, kTxWindowAck}, {1024, kTxWindowAck}, {452, kTxEofSent}}},
        {8192, 12288, {{4096, kTxData}, {4096, kTxWindowAck}, {4096, kTxData}, {0, kTxEofSent}}},
    };
    for (const auto& c : cases) {
        Sender s(c.size, c.peerBuffer);
        ASSERT_EQ(s.w.core.State(), kTxFileOffered);
        // The block size is the peer's buffer when that is between 1 and 4095, and otherwise 4096.
        EXPECT_EQ(s.w.core.BlockSize(), c.peerBuffer > 0 && c.peerBuffer < 4096 ? c.peerBuffer : 4096);
        s.Header(ZRPOS, 0);
        ASSERT_EQ(s.w.core.State(), kTxData);
        // XON, XOFF and text that is not a header arrive during data. None of them may abort the
        // upload.
        std::string noise = "\x11\x13+garbage*";
        s.w.core.SendData(noise.data(), static_cast<int>(noise.size()));
        EXPECT_EQ(s.w.core.State(), kTxData) << "a stray byte aborted the upload";
        for (auto [len, state] : c.ticks) {
            // Take empties the output before each tick, so each tick's block is seen alone.
            s.w.Take();
            s.w.core.SendTimer();
            EXPECT_EQ(s.w.core.BlockLength(), len) << c.peerBuffer;
            ASSERT_EQ(s.w.core.State(), state) << c.peerBuffer;
            if (state == kTxWindowAck) {
                s.w.core.SendTimer();  // waits for the acknowledgement
                EXPECT_EQ(s.w.core.State(), kTxWindowAck);
                s.w.Take();
                // A ZACK at the current position ends the wait. The sender starts a new data
                // frame, whose binary lead-in the next check finds.
                s.Header(ZACK, static_cast<std::uint32_t>(s.w.core.TxPos()));
                EXPECT_EQ(s.w.core.State(), kTxData);
                EXPECT_NE(s.w.Take().find("*\x18"), std::string::npos) << "no ZDATA after the ZACK";
            }
        }
    }
}

TEST(SenderSteps, HandshakeAnswersAndResume) {
    Sender s(20000);
    s.Header(ZCRC, 0);
    std::string crcAnswer = s.w.Take();
    // The ZCRC request is answered with a hex header of type 0d.
    EXPECT_NE(crcAnswer.find("**\x18" "B0d"), std::string::npos);
    s.Header(ZRPOS, 0);
    s.w.core.SendTimer();
    s.w.core.SendTimer();
    // Two ticks of 4096-byte blocks from a 20000-byte file reach 8192.
    EXPECT_EQ(s.w.core.TxPos(), 8192);
    // A repeat request rewinds the send position to the offset asked for, even behind what was
    // sent.
    s.Header(ZRPOS, 1000);  // the receiver asks for data again
    EXPECT_EQ(s.w.core.State(), kTxData);
    EXPECT_EQ(s.w.core.TxPos(), 1000);

    Wire w;
    w.core.StartSend();
    w.core.Reset();
    // StartSend then Reset, plus the receiver's ready, put the sender into its handshake.
    SendHeaderTo(w, ZRINIT, ReadyData(0));  // to the handshake
    ASSERT_EQ(w.core.State(), kTxHandshake);
    Wire enc;
    enc.core.SetHeaderData(0x04030201);
    enc.core.SendHexHeader(ZCHALLENGE);
    std::string ch = enc.Take();
    w.Take();
    w.core.SendData(ch.data(), static_cast<int>(ch.size()));
    // The challenge's four position bytes must come back unchanged in a type 03 hex header.
    EXPECT_NE(w.Take().find("**\x18" "B0301020304"), std::string::npos) << "challenge not echoed";
}

TEST(SenderSteps, OutputGoesOutInOneSendPerStep) {
    Sender s(50000);
    int calls = 0;
    s.w.core.SendBytes = [&](const std::string&) { ++calls; };
    s.Header(ZRPOS, 0);
    // The count is restarted after the header reply, so only the tick's sends are counted.
    calls = 0;
    // With three blocks per tick, the tick's output still has to leave in a single SendBytes call.
    s.w.Tune([&](TZModemSettings& t) { t.BlocksPerTick = 3; });
    s.w.core.SendTimer();
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace norva::test

namespace norva::test {
namespace {

TEST(RawOutput, TelnetEscapesOnlyOnTelnet) {
    struct Case {
        bool ssh, doubleIac;
        std::string expect;
    } cases[] = {{false, true, std::string("\xff\xff\r\0a", 5)},
                 {false, false, std::string("\xff\r\0a", 4)},  // the link's send doubles 0xFF itself
                 {true, true, std::string("\xff\ra", 3)}};
    for (const auto& c : cases) {
        Wire w(c.ssh);
        w.Tune([&](TZModemSettings& t) { t.DoubleIac = c.doubleIac; });
        for (std::uint8_t b : {std::uint8_t{0xFF}, std::uint8_t{13}, std::uint8_t{'a'}}) w.core.SendRaw(b);
        EXPECT_EQ(w.Take(), c.expect) << c.ssh << c.doubleIac;
    }
}

TEST(Receiver, HostCommandsAreRefusedAndRepliesGoOutOnce) {
    Wire w;
    int sends = 0;
    w.core.SendBytes = [&](const std::string& d) {
        ++sends;
        w.out += d;
    };
    w.core.StartReceive();
    w.Take();
    sends = 0;
    Wire enc;
    enc.core.SetHeaderData(0);
    enc.core.SendHexHeader(ZSINIT);
    enc.core.SendHexHeader(ZFREECNT);
    enc.core.SendHexHeader(ZCOMMAND);
    std::string in = enc.Take();
    w.core.ReceiveData(in.data(), static_cast<int>(in.size()));
    // Replies to all three headers, fed as one chunk, leave in one send.
    EXPECT_EQ(sends, 1) << "one chunk, one send";
    std::string out = w.Take();
    EXPECT_NE(out.find("**\x18" "B03"), std::string::npos);            // ZACK for ZSINIT
    // The refusal is the cancel: eight CANs then ten backspaces.
    EXPECT_NE(out.find(std::string(8, '\x18') + std::string(10, '\b')), std::string::npos);
    EXPECT_EQ(w.core.State(), kRxError);
    EXPECT_EQ(w.core.Outcome(), TZModemOutcome::Failed);
}

TEST(SenderSteps, RepeatedReadyWhileChoosingIsDropped) {
    QTemporaryDir dir;
    std::string path = dir.path().toStdString() + "/a.txt";
    WriteFile(path, "abc");
    Wire w;
    int asks = 0;
    w.core.OnChooseFile = [&] { ++asks; };
    w.core.StartSend();
    w.core.Reset();
    SendHeaderTo(w, ZRINIT, ReadyData(0));  // to the handshake
    ASSERT_EQ(w.core.State(), kTxHandshake);
    EXPECT_EQ(asks, 0);
    Wire enc;
    // This ZRINIT differs from the first one, which brought the sender into its handshake.
    enc.core.SetHeaderData(std::uint32_t{0x23} << 24);
    enc.core.SendHexHeader(ZRINIT);
    std::string ready = enc.Take();
    for (int i = 0; i < 3; ++i) w.core.SendData(ready.data(), static_cast<int>(ready.size()));
    // A ZRINIT that arrives while a file is being chosen asks for a file only once. The other two
    // are dropped.
    EXPECT_EQ(asks, 1);
    EXPECT_TRUE(w.core.Choosing());
    w.core.FileChosen(path);
    EXPECT_EQ(w.core.State(), kTxFileOffered);
    // A FileChosen after the file was offered leaves the state as it was.
    w.core.FileChosen(path);  // a late second answer changes nothing
    EXPECT_EQ(w.core.State(), kTxFileOffered);
}

}  // namespace
}  // namespace norva::test
