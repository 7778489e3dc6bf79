// The shared routines: the data folder, message-log file names, the system kind.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>

#include "app/model/global.h"
#include "platform/files.h"

using namespace norva;

namespace {

TEST(MessageLogFileName, StripsMarkersAtCharacterBoundariesAndGivesASafeName) {
    const struct {
        std::string site;
        std::string file;  // UTF-8
    } cases[] = {
        {"\xaf\xb8\xa5\x78SSH", "站台.txt"},             // "SSH" once
        {"fooSSHSSH", "foo.txt"},                        // a pass each
        {"fooProxy\xa1\xef", "foo.txt"},                 // "Proxy" then "∴"
        {"foo\xa1\xefProxy", "foo.txt"},                 // the other way round: two passes
        {"fooproxyssh", "foo.txt"},                      // any letter case
        {"\xa1\xef\xa1\xef\xa1\xef\xa1\xef", "∴.txt"},   // three passes, no more
        {"\xa6\x50roxy", "同roxy.txt"},                  // "P" is the trail byte of 同
        {"\xa4\x73sh", "山sh.txt"},                      // "s" is the trail byte of 山
        {"\xb3\x5c", "許.txt"},                          // a 0x5C trail byte is no separator
        {"plain", "plain.txt"},
        {"a/b", "a_b.txt"},
        {std::string("a\0b", 3), "a_b.txt"},
        {".hidden", "_.hidden.txt"},
        {"..", "_...txt"},
        {"", "_.txt"},
        {"SSH", "_.txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(MessageLogFileName(c.site), c.file) << c.site;
}

TEST(GetDataFolder, FollowsPrivateProfile) {
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString();
    setenv("NORVA_HOME", (base + "/program").c_str(), 1);
    setenv("XDG_DATA_HOME", (base + "/xdg").c_str(), 1);
    PrivateProfile = false;
    EXPECT_EQ(GetDataFolder(), ProgramFolder());
    EXPECT_EQ(ProgramFolder(), base + "/program/");
    PrivateProfile = true;
    EXPECT_EQ(GetDataFolder(), base + "/xdg/Norva/");
    EXPECT_TRUE(QDir(QString::fromStdString(base + "/xdg/Norva")).exists());
    // A data folder that cannot be made: the program folder.
    ASSERT_TRUE(WriteFileAtomic(base + "/file", "x"));
    setenv("XDG_DATA_HOME", (base + "/file/xdg").c_str(), 1);
    EXPECT_EQ(GetDataFolder(), ProgramFolder());
    PrivateProfile = false;
}

TEST(Global, StartValues) {
    EXPECT_EQ(GetWindowsVersion(), 255);
    EXPECT_EQ(AutoReplyText, kDefaultAutoReplyText);
    EXPECT_EQ(Palettes[2][7], 0xC0C0C0);
    EXPECT_EQ(HotKeyChar, 'F');
}

}  // namespace
