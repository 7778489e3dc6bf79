// The settings files: the two folders, an independent reader, a file from the Windows
// program, the file mode and a save that cannot complete.
#include "settings_fixture.h"

#include <algorithm>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>

#include "common/oddfiles.h"
#include "common/shell.h"

namespace norva {
namespace {

// Runs the independent reader on a file; "ok" or its complaint.
std::string CheckIni(const std::string& path, const std::vector<std::string>& wants) {
    if (access("/usr/bin/python3", X_OK) != 0) return "skip";
    std::string cmd = "/usr/bin/python3 " NORVA_TEST_DATA "/check_ini.py '" + path + "'";
    for (const std::string& w : wants) cmd += " '" + w + "'";
    return testshell::Output(cmd);
}

unsigned ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? unsigned(st.st_mode) & 0777u : 0u;
}

TEST_F(SettingsTest, PrivateProfileReadsTheProgramFileUntilTheDataFolderHasOne) {
    const std::string old = "[Application]\r\nPrivateProfile=1\r\n[Edit]\r\nWrapLen=50\r\n[Tools]\r\nFTPAPP=ftp\r\n";
    Put(ProgramIni(), old);
    RecordingWindow w;
    Load(w);
    EXPECT_TRUE(PrivateProfile);
    EXPECT_EQ(GetDataFolder(), dataDir_);
    EXPECT_EQ(WrapLen, 50);
    WrapLen = 60;
    ASSERT_TRUE(SaveSettings(w));
    // The data folder's file takes everything; the program folder's keeps its old values.
    EXPECT_EQ(TIniPlus(DataIni()).ReadInteger("Edit", "WrapLen", 0), 60);
    EXPECT_EQ(TIniPlus(DataIni()).ReadString("Tools", "FTPAPP", ""), "ftp");
    EXPECT_FALSE(TIniPlus(DataIni()).ValueExists("Application", "PrivateProfile"));
    EXPECT_EQ(Get(ProgramIni()), old);
    // Next start: the data folder's file is read.
    WrapLen = 72;
    RecordingWindow next;
    Load(next);
    EXPECT_EQ(WrapLen, 60);
    // Switched off again: the flag goes to the program folder's file, the rest with it.
    PrivateProfile = false;
    ASSERT_TRUE(SaveSettings(next));
    EXPECT_EQ(TIniPlus(ProgramIni()).ReadString("Application", "PrivateProfile", ""), "0");
    EXPECT_EQ(TIniPlus(ProgramIni()).ReadInteger("Edit", "WrapLen", 0), 60);
}

TEST_F(SettingsTest, PythonReadsTheSavedFileInCodePage950) {
    RecordingWindow w;
    Load(w);
    HotkeyList.resize(2);
    for (auto& e : HotkeyList) {
        e.Caption = "\xa4\xa4\xa4\xe5";  // 中文
        e.Object = std::make_unique<TScriptObj>();
    }
    ASSERT_TRUE(SaveSettings(w));
    const std::string got = CheckIni(ProgramIni(), {
        "AutoReply/Text=[自動]: 現在不在，稍後回復您", "LastHost/HOST1=批踢踢實業坊",
        "Application/PrivateProfile=0", "Application/SingleInstance=1", "View/Theme=1",
        "Proxy4/socksproxyport=1080", "Proxy4/socksproxypass=", "PALETTE2/COLOR9=clRed",
        "Script/TotalNumber=2", "SCRIPT1/DESC=中文", "SCRIPT1/CMDTYPE=0", "Edit/WrapLen=72"});
    if (got == "skip") GTEST_SKIP() << "/usr/bin/python3 is needed";
    EXPECT_EQ(got, "ok");
}

TEST_F(SettingsTest, AFileFromTheWindowsProgramLoadsAndKeepsWhatItDoesNotKnow) {
    const std::string windows =
        "[application]\r\nsingleinstance = 0\r\nhotkeychar=q\r\n; kept comment\r\nFooBar=keep me\r\n"
        "[VIEW]\r\nTHEME=2\r\ntoolbar=0\r\n"
        "[proxy0]\r\nSOCKSPROXYHOST = gw.example \r\nSocksProxyLevel=4\r\n"
        "[palette1]\r\ncolor2=$00112233\r\n"
        "[Unknown]\r\nx=1\r\n";
    Put(ProgramIni(), windows);
    RecordingWindow w;
    Load(w);
    EXPECT_FALSE(SingleInstance);
    EXPECT_EQ(HotKeyChar, 'q');
    EXPECT_EQ(w.theme, 2);
    EXPECT_FALSE(w.ActionChecked(SavedAction::ViewToolbar));
    EXPECT_EQ(SocksSettings[0].Host, "gw.example");
    EXPECT_EQ(SocksSettings[0].Level, 4);
    EXPECT_EQ(Palettes[1][2], 0x00112233);
    ASSERT_TRUE(SaveSettings(w));
    const std::string saved = Get(ProgramIni());
    EXPECT_NE(saved.find("; kept comment\r\nFooBar=keep me\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("[Unknown]\r\nx=1\r\n"), std::string::npos) << saved;
    const std::string got = CheckIni(ProgramIni(), {"application/singleinstance=0", "VIEW/THEME=2",
                                                    "proxy0/socksproxyhost=gw.example", "Unknown/x=1"});
    if (got == "skip") GTEST_SKIP() << "/usr/bin/python3 is needed";
    EXPECT_EQ(got, "ok") << "one key per name, every line CR LF";
}

TEST_F(SettingsTest, TheFilesAreOnlyTheUsers) {
    Put(ProgramIni(), "[Edit]\nWrapLen=50\n");
    ASSERT_EQ(::chmod(ProgramIni().c_str(), 0644), 0);
    RecordingWindow w;
    Load(w);
    ASSERT_TRUE(SaveSettings(w));
    EXPECT_EQ(ModeOf(ProgramIni()), 0600u);
    PrivateProfile = true;
    ASSERT_TRUE(SaveSettings(w));
    EXPECT_EQ(ModeOf(DataIni()), 0600u);
    EXPECT_EQ(ModeOf(ProgramIni()), 0600u);
}

TEST_F(SettingsTest, ASaveThatCannotCompleteKeepsTheOldFileAndSaysWhy) {
    RecordingWindow w;
    Load(w);
    ASSERT_TRUE(SaveSettings(w));
    const std::string old = Get(ProgramIni());
    for (int i = 0; i < 500; ++i) {
        THotkeyEntry e;
        e.Caption = "hotkey " + std::to_string(i);
        e.Object = std::make_unique<TScriptObj>();
        e.Object->Command = std::string(60, 'x');
        HotkeyList.push_back(std::move(e));
    }
    // The child may write no file much larger than the old one (root too): a save that
    // replaced the file key by key would get its first keys through.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim{rlim_t(old.size() + 200), rlim_t(old.size() + 200)};
        if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(3);
        std::string why;
        const bool ok = SaveSettings(w, &why);
        _exit(ok ? 1 : why.find("norva.ini") == std::string::npos ? 2 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported success, 2: no reason given, 3: no limit";
    EXPECT_EQ(Get(ProgramIni()), old);
    EXPECT_EQ(QDir(QString::fromStdString(programDir_)).entryList(QDir::Files), QStringList{"norva.ini"});
}

// A norva.ini that a read would wait on for ever, read without end or allocate past any
// settings file: the load gives the defaults at once, sets the thing aside untouched
// with one notice naming both names, and the save writes a fresh file.
TEST_F(SettingsTest, ASettingsFileThatIsNotARegularFileIsSetAsideWithOneNotice) {
    for (const testkit::OddFile& k : testkit::kOddFiles) {
        QDir(QString::fromStdString(programDir_)).removeRecursively();
        QDir().mkpath(QString::fromStdString(programDir_));
        ASSERT_TRUE(k.make(ProgramIni())) << k.name;
        WrapLen = 10;
        RecordingWindow w;
        Load(w);
        EXPECT_EQ(WrapLen, 72) << k.name;
        const std::string notice = "ShowFileNotice 設定檔 " + ProgramIni() + " 未能完整讀出，原檔已改名為 " + ProgramIni() + ".bad";
        EXPECT_EQ(std::count(w.calls.begin(), w.calls.end(), notice), 1) << k.name;
        EXPECT_EQ(std::count_if(w.calls.begin(), w.calls.end(),
                                [](const std::string& c) { return c.rfind("ShowFileNotice", 0) == 0; }),
                  1)
            << k.name;
        struct stat st {};
        ASSERT_EQ(::lstat((ProgramIni() + ".bad").c_str(), &st), 0) << k.name;
        EXPECT_TRUE(k.is(st)) << k.name;
        ASSERT_TRUE(SaveSettings(w)) << k.name;
        EXPECT_EQ(Get(ProgramIni()).rfind("[Application]", 0), 0u) << k.name;
        RecordingWindow next;
        Load(next);
        EXPECT_EQ(std::count_if(next.calls.begin(), next.calls.end(),
                                [](const std::string& c) { return c.rfind("ShowFileNotice", 0) == 0; }),
                  0)
            << k.name;
    }
}

TEST_F(SettingsTest, FormCloseSavesThenStopsTheIdleWatch) {
    RecordingWindow w;
    Load(w);
    w.calls.clear();
    WrapLen = 33;
    FormClose(w);
    EXPECT_EQ(w.calls, std::vector<std::string>{"StopIdleWatch"});
    EXPECT_EQ(TIniPlus(ProgramIni()).ReadInteger("Edit", "WrapLen", 0), 33);

    // A save that fails still lets the window close.
    struct Throwing : RecordingWindow {
        int WindowTop() const override { throw std::runtime_error("no window"); }
    } t;
    FormClose(t);
    EXPECT_EQ(t.calls, std::vector<std::string>{"StopIdleWatch"});
}

}  // namespace
}  // namespace norva
