// The site record against a record built from the stored layout by an independent script.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <unistd.h>

#include "app/model/siterecord.h"
#include "common/hex.h"

using namespace norva;

namespace {

constexpr uint8_t kFill = 0xEE;

using testhex::FromHex;

// The script's record, with overrides such as "Legacy184=2".
std::string ScriptRecord(const std::string& args = "") {
    // Without an executable python3 the result is empty, which SetUp turns into a skipped test
    // rather than a failure.
    if (access("/usr/bin/python3", X_OK) != 0) return {};
    // popen runs the command through the shell, so overrides in args such as "Legacy184=2
    // BBSType=0" reach the script as separate words.
    const std::string cmd = "/usr/bin/python3 " NORVA_TEST_DATA "/make_record.py " + args;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return {};
    std::string hex;
    char buf[1024];
    while (std::fgets(buf, sizeof buf, p)) hex += buf;
    // A script that exits nonzero yields an empty string, so a half-written hex dump is never
    // decoded.
    if (pclose(p) != 0) return {};
    while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r')) hex.pop_back();
    return FromHex(hex);
}

// A short string written as a program that keeps the unused bytes would: length and text only.
template <std::size_t N>
void Put(ShortString<N>& s, std::string_view text) {
    // Only the length byte and the text are written; bytes past the text keep what the record held
    // before, which in BuiltRecord is kFill.
    s.Len = static_cast<uint8_t>(text.size());
    std::memcpy(s.Data, text.data(), text.size());
}

// The script's default values, set field by field on a record of fill bytes.
TSiteRecord BuiltRecord() {
    // Every byte starts as kFill, so fields, gaps and reserved bytes the script leaves unset
    // compare equal to the fixture without being named here.
    TSiteRecord r;
    std::memset(static_cast<void*>(&r), kFill, sizeof r);
    r.NodeKind = 2;
    Put(r.Host, "bbs.example.org");
    Put(r.Port, "2323");
    Put(r.Name, "\xa5\x5c\xaf\xe0\xb4\xfa\xb8\xd5\xaf\xb8");  // 功能測試站
    Put(r.BeforeLoginCmd, "^M");
    r.KeyMode = 2;
    r.Cols = 132;
    r.Rows = 50;
    r.AutoWrap = 1;
    r.BackRows = 8150;
    r.NoScrollBar = 0;
    r.ParseURL = 1;
    r.BBSType = 2;
    r.Legacy184[0] = 0;
    // Stored as four 0xff bytes at offset 188, as the second hex check in the first test shows.
    r.EscKey = -1;
    r.ReplyKey = 1;
    r.IsBBS = 1;
    r.UseProxy = 1;
    r.ColorScheme = 2;
    r.FontSize = -7;
    Put(r.FontName, "\xb2\xd3\xa9\xfa\xc5\xe9");  // 細明體
    r.BackColor = 0x00804000;
    r.CaretType = 2;
    r.RingType = 3;
    Put(r.TermType, "xterm-color");
    r.AutoLogin = 1;
    Put(r.LoginUser, "guest");
    Put(r.LoginPassword, "0A1B2C");
    r.ProxySlot = 4;
    r.Charset = 136;
    Put(r.AfterLoginCmd, "s^Mhello^M");
    r.UseSSH = 1;
    r.SSHVersion = 1;
    Put(r.SSHUser, "\xb3\x5c\xa5\x5c\xbb\x5c");  // 許功蓋
    Put(r.SSHPassword, "pw\\|");
    r.ZModem = 1;
    return r;
}

class SiteRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixture_ = ScriptRecord();
        // The skip covers both a missing interpreter and a failed script, since both leave
        // fixture_ empty.
        if (fixture_.empty()) GTEST_SKIP() << "/usr/bin/python3 is needed to build the fixture";
        // Every test below indexes the fixture as a 480-byte record, so a wrong length stops the
        // test here.
        ASSERT_EQ(fixture_.size(), TSiteRecord::kSize);
    }
    std::string fixture_;
};

TEST_F(SiteRecordTest, FieldsLieWhereTheStoredLayoutPutsThem) {
    const TSiteRecord built = BuiltRecord();
    // The bytes are compared as spaced hex so that a failure shows which byte differs.
    EXPECT_EQ(testhex::Hex(built.ToBytes(), " "), testhex::Hex(fixture_, " "));
    const std::string b = built.ToBytes();
    // Port's length byte 04, its four digits, then one kFill byte fill its six bytes; Name follows
    // at 48 with length 0x0a and its ten bytes.
    EXPECT_EQ(testhex::Hex(b.substr(42, 18), " "), "04 32 33 32 33 ee 0a a5 5c af e0 b4 fa b8 d5 af b8 ee");
    // Integers here are four bytes, little-endian: -1 reads ff ff ff ff, 1 reads 01 00 00 00, and
    // ee marks bytes no field sets.
    EXPECT_EQ(testhex::Hex(b.substr(180, 20), " "), "00 01 ee 02 00 ee ee ee ff ff ff ff 01 00 00 00 01 01 ee ee");
}

TEST_F(SiteRecordTest, DecodeGivesTheValuesAndCopiesKeepEveryByte) {
    TSiteRecord r;
    ASSERT_TRUE(r.FromBytes(fixture_));
    EXPECT_EQ(r.Name.view(), "\xa5\x5c\xaf\xe0\xb4\xfa\xb8\xd5\xaf\xb8");
    EXPECT_EQ(r.Port.view(), "2323");
    EXPECT_EQ(r.EscKey, -1);
    EXPECT_EQ(r.FontSize, -7);
    EXPECT_EQ(r.BackColor, 0x00804000);
    EXPECT_EQ(r.SSHUser.view(), "\xb3\x5c\xa5\x5c\xbb\x5c");
    EXPECT_EQ(r.SSHPassword.view(), "pw\\|");
    EXPECT_EQ(r.ZModem, 1);
    // Reserved and trailing bytes are decoded as stored, not zeroed, which lets the copy below
    // reproduce the fixture exactly.
    EXPECT_EQ(r.Reserved240, kFill);
    EXPECT_EQ(r.Trailing477[2], kFill);
    const TSiteRecord copy = r;
    EXPECT_EQ(copy.ToBytes(), fixture_);
    // A record one byte short is refused.
    EXPECT_FALSE(r.FromBytes(fixture_.substr(1)));
    // A default-constructed record serialises to 480 zero bytes.
    EXPECT_EQ(TSiteRecord().ToBytes(), std::string(480, '\0'));
}

TEST_F(SiteRecordTest, InitSiteRecordWritesOnlyItsFieldsAndTheReservedByte) {
    TSiteRecord r;
    ASSERT_TRUE(r.FromBytes(fixture_));
    InitSiteRecord(r);
    // Offset and size of every field with a default, and the reserved byte.
    const std::pair<int, int> written[] = {
        {1, 41}, {42, 6}, {48, 31}, {79, 81}, {160, 4}, {164, 4}, {168, 4}, {172, 1}, {176, 4},
        {180, 1}, {181, 1}, {183, 1}, {188, 4}, {192, 4}, {196, 1}, {200, 4}, {204, 4}, {208, 21},
        {236, 4}, {240, 1}, {248, 21}, {269, 1}, {336, 1}, {418, 1}};
    // Each {offset, size} pair expands to its byte indices; any byte outside that set must match
    // the fixture after InitSiteRecord.
    std::set<int> allowed;
    for (auto [off, size] : written)
        for (int i = off; i < off + size; ++i) allowed.insert(i);
    const std::string after = r.ToBytes();
    for (int i = 0; i < 480; ++i) {
        if (!allowed.count(i)) {
            // A failure names the byte, since the expectation holds for every offset.
            EXPECT_EQ(after[i], fixture_[i]) << "byte " << i << " changed";
        }
    }
    EXPECT_EQ(r.Host.view(), DefaultSiteHost());
    EXPECT_EQ(r.Name.view(), DefaultSiteName());
    EXPECT_EQ(r.Port.view(), "23");
    EXPECT_EQ(r.BeforeLoginCmd.view(), "");
    EXPECT_EQ(std::make_tuple(r.KeyMode, r.Cols, r.Rows, r.BackRows, r.EscKey, r.ReplyKey, r.ColorScheme,
                              r.FontSize, r.CaretType),
              std::make_tuple(1, 80, 24, 0, 1, 1, 0, 12, 1));
    EXPECT_EQ(std::make_tuple(r.AutoWrap, r.NoScrollBar, r.ParseURL, r.BBSType, r.IsBBS, r.AutoLogin,
                              r.UseSSH, r.Charset, r.Reserved240),
              std::make_tuple(0, 1, 1, 0, 1, 0, 0, 136, 0));
    EXPECT_EQ(r.FontName.view(), "\xb2\xd3\xa9\xfa\xc5\xe9");
    EXPECT_EQ(r.TermType.view(), "vt100");
    // A proxy site stays a proxy site; its login and SSH texts stay.
    EXPECT_EQ(std::make_tuple(r.UseProxy, r.ProxySlot, r.RingType, r.SSHVersion, r.ZModem),
              std::make_tuple(1, 4, 3, 1, 1));
    EXPECT_EQ(r.LoginPassword.view(), "0A1B2C");
    EXPECT_EQ(r.AfterLoginCmd.view(), "s^Mhello^M");
}

TEST_F(SiteRecordTest, LoadFixUpMovesTheOlderBoardKind) {
    struct Case {
        const char* args;
        const char* bytes183to187;
    } cases[] = {
        {"Legacy184=2 BBSType=0", "02 00 00 00 ee"},
        {"Legacy184=1 BBSType=2", "01 00 00 00 ee"},
        {"Legacy184=0 BBSType=2", "02 00 ee ee ee"},  // nothing to move: left as stored
    };
    for (const Case& c : cases) {
        TSiteRecord r;
        ASSERT_TRUE(r.FromBytes(ScriptRecord(c.args))) << c.args;
        FixUpLoadedRecord(r);
        const std::string b = r.ToBytes();
        EXPECT_EQ(testhex::Hex(b.substr(183, 5), " "), c.bytes183to187) << c.args;
        // Only bytes 183 to 187 may change; with Legacy184=2 the 2 lands in byte 183 and bytes 184
        // to 186 read 00, while byte 187 keeps its fill.
        EXPECT_EQ(b.substr(0, 183), fixture_.substr(0, 183)) << c.args;
        EXPECT_EQ(b.substr(188), fixture_.substr(188)) << c.args;
    }
}

TEST(DefaultSite, IsTheBig5BoardOnPort23) {
    EXPECT_EQ(testhex::Hex(DefaultSiteName(), " "), "a7 e5 bd f0 bd f0 b9 ea b7 7e a7 7b");  // 批踢踢實業坊
    EXPECT_EQ(DefaultSiteHost(), "ptt.cc");
    TSiteRecord r;
    InitSiteRecord(r);
    EXPECT_EQ(r.Port.view(), "23");
    // A default-constructed record starts at zero, and InitSiteRecord leaves NodeKind at that
    // zero.
    EXPECT_EQ(r.NodeKind, 0);  // not the defaults' business
}

}  // namespace
