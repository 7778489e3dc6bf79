// Transfers through a real connection: a telnet host on loopback running lrzsz in its shell.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <random>

#include "common/qtwait.h"
#include "common/hex.h"
#include "common/readfile.h"
#include "telnethost.h"
#include "net/telnet/tncnx.h"
#include "net/zmodem/zpmodem.h"
#include "net/zmodem/zstatdlg.h"
#include "term/tnemulvt.h"

namespace norva {
namespace {

using testkit::ReadFile;
using testkit::WaitFor;

std::string Bytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    static const char kHard[] = {'\0', '\r', '\x18', '\x11', '\x13', '\x7f', '\xff', '@'};
    for (std::size_t i = 0; i < n; ++i)
        s[i] = (i % 3 == 0) ? kHard[rng() % sizeof kHard] : static_cast<char>(rng() & 0xFF);
    return s;
}

using e2e::TelnetHost;
using e2e::RowText;

struct Session {
    TTnCnx cnx;
    std::string screen;
    int rzEnds = 0, szEnds = 0;
    TzpModem* engine = nullptr;
    std::string upload;
    bool useFileDialog = false;

    explicit Session(int port, const std::string& downloads) {
        cnx.SetAddress("127.0.0.1", std::to_string(port));
        cnx.SetZModemEnabled(true);
        cnx.SetDownloadPath(downloads);
        cnx.OnDataAvailable = [this](TTnCnx*, const char* b, int n) { screen.append(b, static_cast<std::size_t>(n)); };
        cnx.OnRZEnd = [this](TTnCnx*) { ++rzEnds; };
        cnx.OnSZEnd = [this](TTnCnx*) { ++szEnds; };
        cnx.SetEngineFactory([this](TTnCnx& owner) -> std::unique_ptr<TZModemEngine> {
            auto e = std::make_unique<TzpModem>(owner);
            engine = e.get();
            if (!useFileDialog) e->ChooseFile = [this] { engine->Core().FileChosen(upload); };
            return e;
        });
    }
    // Types a command and waits for its marked output, so the prompt is back. Typed while
    // the transfer program is still leaving, the line can be lost (the program's terminal
    // reset discards what is typed ahead), so it is typed again until it is answered.
    bool Command(const std::string& cmd, const std::string& expect, int ms = 60000) {
        for (int waited = 0; waited < ms; waited += 2000) {
            screen.clear();
            cnx.SendStr(cmd + "\r");
            if (WaitFor([&] { return screen.find(expect) != std::string::npos; }, 2000)) return true;
        }
        return false;
    }
};

TEST(ThroughTelnet, DownloadAndUploadWithTheShellBack) {
    for (const char* p : {"/usr/sbin/telnetd", "/usr/bin/sz", "/usr/bin/rz", "/usr/bin/python3"})
        if (!QFile::exists(p)) GTEST_SKIP() << p << " is not installed";
    QTemporaryDir host, downloads, local;
    std::string hostDir = host.path().toStdString(), dl = downloads.path().toStdString() + "/";
    std::string sent = Bytes(300000, 11);
    {
        std::ofstream(hostDir + "/from-host.bin", std::ios::binary) << sent;
    }
    TelnetHost server;
    int port = server.Start(host.path());
    ASSERT_GT(port, 0) << "telnet host did not start";
    Session s(port, dl);
    s.cnx.Connect();
    ASSERT_TRUE(WaitFor([&] { return s.screen.find("host$ ") != std::string::npos; }, 15000))
        << "no shell prompt: " << s.screen;

    // Download: sz in the host's shell; the file arrives and the shell answers again.
    s.cnx.SendStr("sz -q from-host.bin\r");
    ASSERT_TRUE(WaitFor([&] { return s.rzEnds > 0; }, 60000)) << "download did not end";
    ASSERT_NE(s.engine, nullptr);
    EXPECT_TRUE(s.engine->LastTransferOk()) << s.engine->Core().OutcomeText();
    EXPECT_EQ(s.engine->ReceivedPath(), dl + "from-host.bin");
    EXPECT_TRUE(ReadFile(dl + "from-host.bin") == sent) << "downloaded file differs";
    EXPECT_TRUE(s.Command("echo back-$((40+2))", "back-42")) << s.screen;

    // Upload: rz in the host's shell receives the local file.
    std::string up = Bytes(200000, 12);
    s.upload = local.path().toStdString() + "/to-host.bin";
    {
        std::ofstream(s.upload, std::ios::binary) << up;
    }
    s.cnx.SendStr("rz -q\r");
    ASSERT_TRUE(WaitFor([&] { return s.szEnds > 0; }, 60000)) << "upload did not end";
    EXPECT_TRUE(s.engine->LastTransferOk())
        << s.engine->Core().OutcomeText() << " in state " << int(s.engine->Core().State()) << " at "
        << s.engine->Core().TxPos() << " bad headers " << s.engine->Core().BadHeaders();
    EXPECT_TRUE(s.Command("cmp to-host.bin to-host.bin && echo same-$((1+1))", "same-2")) << s.screen;
    EXPECT_TRUE(WaitFor([&] { return ReadFile(hostDir + "/to-host.bin").size() == up.size(); }, 30000));
    EXPECT_TRUE(ReadFile(hostDir + "/to-host.bin") == up) << "uploaded file differs";
    EXPECT_FALSE(s.engine->StatusVisible());
    s.cnx.Close();
}

// The local file's name goes to rz in Big5; a name Big5 cannot hold is refused before
// anything of the file is offered, the dialog naming the file, and the shell comes back.
TEST(ThroughTelnet, UploadNamesGoInBig5OrAreRefused) {
    for (const char* p : {"/usr/sbin/telnetd", "/usr/bin/rz", "/usr/bin/python3"})
        if (!QFile::exists(p)) GTEST_SKIP() << p << " is not installed";
    QTemporaryDir host, downloads, local;
    const std::string hostDir = host.path().toStdString();
    TelnetHost server;
    int port = server.Start(host.path());
    ASSERT_GT(port, 0) << "telnet host did not start";
    Session s(port, downloads.path().toStdString() + "/");
    s.cnx.Connect();
    ASSERT_TRUE(WaitFor([&] { return s.screen.find("host$ ") != std::string::npos; }, 15000)) << s.screen;
    struct Case {
        const char* name;     // UTF-8, as the system keeps it
        const char* arrives;  // the name rz writes (Big5 bytes); nullptr: refused
        const char* missing;  // the characters the refusal names
    } cases[] = {
        {"\xE6\xB8\xAC\xE8\xA9\xA6.txt", "\xB4\xFA\xB8\xD5.txt", ""},  // 測試.txt
        {"\xE8\xBF\x99\xE7\xAB\x99.txt", nullptr, "「这」"},               // 这站.txt
        {"caf\xC3\xA9 \xE2\x98\x83.bin", nullptr, "「é、☃」"},             // café ☃.bin
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string body = Bytes(5000, 21);
        s.upload = local.path().toStdString() + "/" + c.name;
        {
            std::ofstream(s.upload, std::ios::binary) << body;
        }
        const int ends = s.szEnds;
        s.cnx.SendStr("rz -q\r");
        ASSERT_TRUE(WaitFor([&] { return s.szEnds > ends; }, 60000)) << "upload did not end";
        if (c.arrives) {
            EXPECT_TRUE(s.engine->LastTransferOk()) << s.engine->Core().OutcomeText();
            EXPECT_TRUE(WaitFor([&] { return ReadFile(hostDir + "/" + c.arrives) == body; }, 30000));
        } else {
            EXPECT_FALSE(s.engine->LastTransferOk());
            const QString text = QString::fromStdString(s.engine->Core().OutcomeText());
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.name))) << text.toStdString();
            EXPECT_TRUE(text.contains(QString::fromUtf8("Big5 無法表示的字元") + QString::fromUtf8(c.missing)))
                << text.toStdString();
            ASSERT_NE(s.engine->StatusForm(), nullptr);
            EXPECT_EQ(s.engine->StatusForm()->psStatusMsg->text(), text);
        }
        EXPECT_TRUE(s.Command("echo back-$((40+2))", "back-42")) << s.screen;
    }
    // Only the name Big5 holds arrived.
    std::vector<std::string> arrived;
    for (const auto& e : std::filesystem::directory_iterator(hostDir)) arrived.push_back(e.path().filename().string());
    EXPECT_EQ(arrived, std::vector<std::string>{"\xB4\xFA\xB8\xD5.txt"});
    s.cnx.Close();
}

// A receiver that asks again from an earlier position mid-stream (rz finding a CRC error
// every so many bytes) while the sender keeps the socket's queue full: every request is
// answered from the position asked for, and the file arrives whole.
TEST(ThroughTelnet, UploadResentFromWhereTheReceiverAsks) {
    for (const char* p : {"/usr/sbin/telnetd", "/usr/bin/rz", "/usr/bin/python3"})
        if (!QFile::exists(p)) GTEST_SKIP() << p << " is not installed";
    QTemporaryDir host, downloads, local;
    std::string hostDir = host.path().toStdString();
    TelnetHost server;
    int port = server.Start(host.path());
    ASSERT_GT(port, 0) << "telnet host did not start";
    Session s(port, downloads.path().toStdString() + "/");
    s.cnx.Connect();
    ASSERT_TRUE(WaitFor([&] { return s.screen.find("host$ ") != std::string::npos; }, 15000)) << s.screen;
    std::string up = Bytes(3 << 20, 13);
    s.upload = local.path().toStdString() + "/resent.bin";
    {
        std::ofstream(s.upload, std::ios::binary) << up;
    }
    s.cnx.SendStr("rz -q --errors 700000\r");
    ASSERT_TRUE(WaitFor([&] { return s.szEnds > 0; }, 60000))
        << "upload did not end: state " << (s.engine ? int(s.engine->Core().State()) : -1) << " at "
        << (s.engine ? s.engine->Core().TxPos() : -1) << "; " << s.screen.substr(0, 300);
    EXPECT_TRUE(s.engine->LastTransferOk()) << s.engine->Core().OutcomeText() << " at " << s.engine->Core().TxPos();
    EXPECT_TRUE(WaitFor([&] { return ReadFile(hostDir + "/resent.bin").size() == up.size(); }, 30000));
    EXPECT_TRUE(ReadFile(hostDir + "/resent.bin") == up) << "uploaded file differs";
    s.cnx.Close();
}

// The terminal's modes and colours: what a byte of the file sprayed on the screen changes.
struct TermModes {
    std::uint16_t attribute;
    bool reverse, underline, autoWrap, cursorHidden, mouseMode, xlatOn, inEscape;
    int regionTop, regionBottom, literalCount;
    bool operator==(const TermModes&) const = default;
    explicit TermModes(const TScreen& s)
        : attribute(s.Attribute()), reverse(s.Reverse()), underline(s.Underline()), autoWrap(s.AutoWrap()),
          cursorHidden(s.CursorHidden()), mouseMode(s.MouseMode()), xlatOn(s.XlatOn()), inEscape(s.InEscape()),
          regionTop(s.RegionTop()), regionBottom(s.RegionBottom()), literalCount(s.LiteralCount()) {}
};


// Cancel pressed during a download in the terminal: the abort goes out at once, the
// partial file is set aside, the dialog says so, nothing the sender still had in flight
// reaches the screen, and the shell's prompt does.
TEST(ThroughTelnet, CancelFromTheDialogMidDownload) {
    for (const char* p : {"/usr/sbin/telnetd", "/usr/bin/sz", "/usr/bin/python3"})
        if (!QFile::exists(p)) GTEST_SKIP() << p << " is not installed";
    QTemporaryDir host, downloads;
    std::string hostDir = host.path().toStdString(), dl = downloads.path().toStdString() + "/";
    {
        std::ofstream(hostDir + "/big.bin", std::ios::binary) << Bytes(16 << 20, 3);
    }
    TelnetHost server;
    int port = server.Start(host.path());
    ASSERT_GT(port, 0) << "telnet host did not start";
    TTnEmulVT vt;
    vt.resize(vt.sizeHint());
    vt.show();
    TTnCnx& cnx = *vt.TelnetCnx();
    cnx.SetZModemEnabled(true);
    cnx.SetDownloadPath(dl);
    TzpModem* engine = nullptr;
    cnx.SetEngineFactory([&](TTnCnx& owner) -> std::unique_ptr<TZModemEngine> {
        auto e = std::make_unique<TzpModem>(owner);
        engine = e.get();
        return e;
    });
    std::string shown;   // every byte the terminal was given
    vt.OnDataAvailable = [&](TTnEmulVT*, char* b, int& n) { shown.append(b, static_cast<std::size_t>(n)); };
    vt.SetAddress("127.0.0.1", std::to_string(port));
    vt.Connect();
    ASSERT_TRUE(WaitFor([&] { return shown.find("host$ ") != std::string::npos; }, 15000)) << shown;
    cnx.SendStr("sz -q big.bin\r");
    ASSERT_TRUE(WaitFor([&] { return engine && engine->Core().RxPos() > 200000; }, 30000));
    Tzstatfrm* form = engine->StatusForm();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    const TermModes before(vt.Screen);
    shown.clear();
    QTest::mouseClick(form->psCancel, Qt::LeftButton);
    EXPECT_EQ(engine->Core().Outcome(), TZModemOutcome::Cancelled);
    EXPECT_FALSE(engine->Core().Active());
    // The terminal is the shell's again once the sender has stopped; then a command
    // typed is answered (typed again while the program's leaving discards it).
    ASSERT_TRUE(WaitFor([&] { return cnx.FilterState() == fsIdle; }, 60000))
        << "the download's wait did not end; shown " << shown.size() << " bytes";
    bool answered = false;
    for (int waited = 0; !answered && waited < 60000; waited += 2000) {
        cnx.SendStr("echo back-$((40+2))\r");
        answered = WaitFor([&] { return shown.find("back-42\r\nhost$ ") != std::string::npos; }, 2000);
    }
    ASSERT_TRUE(answered) << "the shell did not come back; filter " << int(cnx.FilterState()) << " engine "
                          << int(engine->State()) << "; shown " << shown.size() << " bytes";
    EXPECT_EQ(cnx.FilterState(), fsIdle);
    // Only the shell's own text reached the terminal: no byte of the file.
    std::size_t foreign = 0;
    for (char c : shown)
        if (!((c >= 0x20 && c < 0x7f) || c == '\r' || c == '\n' || c == '\b')) ++foreign;
    EXPECT_EQ(foreign, 0u) << shown.size() << " bytes shown after the cancel: " << testhex::Hex(shown);
    EXPECT_TRUE(TermModes(vt.Screen) == before) << "the terminal's modes or colours changed";
    EXPECT_EQ(RowText(vt.Screen, vt.Screen.Row()).substr(0, 6), "host$ ");

    // The partial file is set aside, and the dialog says so.
    EXPECT_FALSE(engine->LastTransferOk());
    EXPECT_EQ(engine->ReceivedPath(), "");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dl + "big.bin")));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(dl + "big.bin.part")));
    EXPECT_EQ(form->psCancel->text(), "Close");
    vt.Disconnect();
}

// The tab closes while the file dialog of an upload is open: nothing is left behind.
TEST(ThroughTelnet, ClosingDuringTheFileChoice) {
    for (const char* p : {"/usr/sbin/telnetd", "/usr/bin/rz", "/usr/bin/python3"})
        if (!QFile::exists(p)) GTEST_SKIP() << p << " is not installed";
    QTemporaryDir host, downloads;
    TelnetHost server;
    int port = server.Start(host.path());
    ASSERT_GT(port, 0) << "telnet host did not start";
    auto s = std::make_unique<Session>(port, downloads.path().toStdString() + "/");
    s->useFileDialog = true;
    s->cnx.Connect();
    ASSERT_TRUE(WaitFor([&] { return s->screen.find("host$ ") != std::string::npos; }, 15000)) << s->screen;
    s->cnx.SendStr("rz -q\r");
    ASSERT_TRUE(WaitFor([&] { return s->engine && s->engine->Core().Choosing(); }, 20000));
    auto dialogs = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QFileDialog*>(w) && w->isVisible()) ++n;
        return n;
    };
    EXPECT_EQ(dialogs(), 1);
    // The receiver repeats itself meanwhile; no second dialog opens.
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(dialogs(), 1);
    s.reset();
    EXPECT_TRUE(WaitFor([&] { return dialogs() == 0; }, 10000));
}

// The link closes while the upload's file dialog is open: the dialog goes with it, and a
// file picked late (after a reconnect) sends nothing to the new link.
TEST(ThroughTelnet, TheFileDialogClosesWithItsLink) {
    for (const char* p : {"/usr/sbin/telnetd", "/usr/bin/rz", "/usr/bin/python3"})
        if (!QFile::exists(p)) GTEST_SKIP() << p << " is not installed";
    QTemporaryDir host, downloads, local;
    TelnetHost server;
    int port = server.Start(host.path(), false);
    ASSERT_GT(port, 0) << "telnet host did not start";
    Session s(port, downloads.path().toStdString() + "/");
    s.useFileDialog = true;
    s.cnx.Connect();
    ASSERT_TRUE(WaitFor([&] { return s.screen.find("host$ ") != std::string::npos; }, 15000)) << s.screen;
    s.cnx.SendStr("rz -q\r");
    ASSERT_TRUE(WaitFor([&] { return s.engine && s.engine->Core().Choosing(); }, 20000));
    QPointer<QFileDialog> dialog;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) dialog = d;
    ASSERT_FALSE(dialog.isNull());

    s.cnx.Close();
    EXPECT_FALSE(s.engine->Core().Choosing());
    EXPECT_FALSE(s.engine->LastTransferOk());
    EXPECT_TRUE(WaitFor([&] { return dialog.isNull(); }, 10000)) << "the file dialog outlived its link";

    // A new link to a shell; a file choice that comes late is no one's.
    s.screen.clear();
    s.cnx.Connect();
    ASSERT_TRUE(WaitFor([&] { return s.screen.find("host$ ") != std::string::npos; }, 15000)) << s.screen;
    const std::string file = local.path().toStdString() + "/late.txt";
    {
        std::ofstream(file) << "late choice\n";
    }
    s.engine->Core().FileChosen(file);
    EXPECT_TRUE(s.Command("echo fine-$((1+1))", "fine-2")) << s.screen;
    EXPECT_EQ(s.screen.find("late.txt"), std::string::npos) << s.screen;
    EXPECT_EQ(s.screen.find("not found"), std::string::npos) << s.screen;
    EXPECT_EQ(s.cnx.FilterState(), fsIdle);
    s.cnx.Close();
}

}  // namespace
}  // namespace norva
