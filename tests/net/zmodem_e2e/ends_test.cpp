// The ends of transfers through inetutils telnetd (which answers a program's flush with
// IAC DM, often in the chunk of sz's closing "OO"): the screen after each, cell by cell,
// holds the shell's text only, and the end is told once the host's text is on it.
#include <gtest/gtest.h>

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <random>

#include "common/hex.h"
#include "common/qtwait.h"
#include "net/telnet/tncnx.h"
#include "net/zmodem/zpmodem.h"
#include "net/zmodem/zstatdlg.h"
#include "telnethost.h"
#include "term/tnemulvt.h"

namespace norva {
namespace {

using e2e::RowText;
using testkit::WaitFor;

std::string Noise(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng() & 0xFF);
    return s;
}

// A terminal on the telnet host, every byte it was given kept.
struct Tab {
    TTnEmulVT vt;
    TTnCnx& cnx = *vt.TelnetCnx();
    TzpModem* engine = nullptr;
    std::string shown;
    std::string upload;
    int rzEnds = 0, szEnds = 0;
    std::string rowAtEnd;   // the cursor's row as the end was told

    Tab(int port, const std::string& downloads) {
        vt.resize(vt.sizeHint());
        vt.show();
        cnx.SetZModemEnabled(true);
        cnx.SetDownloadPath(downloads);
        cnx.SetEngineFactory([this](TTnCnx& owner) -> std::unique_ptr<TZModemEngine> {
            auto e = std::make_unique<TzpModem>(owner);
            engine = e.get();
            e->ChooseFile = [this] { engine->Core().FileChosen(upload); };
            return e;
        });
        cnx.OnRZEnd = [this](TTnCnx*) {
            ++rzEnds;
            rowAtEnd = RowText(vt.Screen, vt.Screen.Row());
        };
        cnx.OnSZEnd = [this](TTnCnx*) {
            ++szEnds;
            rowAtEnd = RowText(vt.Screen, vt.Screen.Row());
        };
        vt.OnDataAvailable = [this](TTnEmulVT*, char* b, int& n) { shown.append(b, static_cast<std::size_t>(n)); };
        vt.SetAddress("127.0.0.1", std::to_string(port));
        vt.Connect();
    }
    // Types a command until its marked answer shows (a line typed while the transfer
    // program is leaving can be discarded by its terminal reset).
    bool Command(const std::string& cmd, const std::string& expect) {
        for (int waited = 0; waited < 60000; waited += 2000) {
            cnx.SendStr(cmd + "\r");
            if (WaitFor([&] { return shown.find(expect) != std::string::npos; }, 2000)) return true;
        }
        return false;
    }
    // Every row of the screen is blank, a prompt with what was typed at it, or one of
    // the answers; nothing else was drawn.
    std::string ForeignRows(const std::vector<std::string>& answers) const {
        std::string foreign;
        for (int r = 0; r < vt.Screen.RowCount(); ++r) {
            std::string row = RowText(vt.Screen, r);
            row.erase(row.find_last_not_of(" \0", std::string::npos, 2) + 1);
            bool ok = row.empty() || row == "host$" || row.starts_with("host$ ");
            for (const auto& a : answers) ok = ok || row == a;
            if (!ok) foreign += "row " + std::to_string(r) + ": [" + row + "]\n";
        }
        return foreign;
    }
};

bool HaveHost(std::initializer_list<const char*> programs) {
    for (const char* p : programs)
        if (!QFile::exists(p)) return false;
    return true;
}

TEST(TransferEnds, DownloadsLeaveOnlyTheShellOnTheScreen) {
    if (!HaveHost({"/usr/sbin/telnetd", "/usr/bin/sz", "/usr/bin/python3"})) GTEST_SKIP() << "telnetd or lrzsz missing";
    QTemporaryDir host, downloads;
    e2e::TelnetHost server;
    const int port = server.Start(host.path());
    ASSERT_GT(port, 0) << "telnet host did not start";
    Tab tab(port, downloads.path().toStdString() + "/");
    ASSERT_TRUE(WaitFor([&] { return tab.shown.find("host$ ") != std::string::npos; }, 15000)) << tab.shown;
    // The closing bytes come in a different shape from run to run: several downloads,
    // each of a different size.
    std::vector<std::string> answers;
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        const std::string name = "f" + std::to_string(i) + ".bin";
        std::ofstream(host.filePath(QString::fromStdString(name)).toStdString(), std::ios::binary)
            << Noise(std::size_t(1000) * i * i * 7, unsigned(i));
        tab.cnx.SendStr("sz -q " + name + "\r");
        ASSERT_TRUE(WaitFor([&] { return tab.rzEnds == i; }, 60000)) << "download " << i << " did not end";
        EXPECT_TRUE(tab.engine->LastTransferOk()) << tab.engine->Core().OutcomeText();
        // Told with the host's text already on the screen.
        EXPECT_TRUE(tab.rowAtEnd.starts_with("h")) << "[" << tab.rowAtEnd << "]";
        answers.push_back("mark-" + std::to_string(i * 11));
        ASSERT_TRUE(tab.Command("echo mark-$((" + std::to_string(i) + "*11))", answers.back() + "\r\n"));
        EXPECT_EQ(tab.ForeignRows(answers), "");
    }
    tab.vt.Disconnect();
}

// Cancel pressed while an upload streams: rz answers with its own cancel (CANs and as
// many backspaces), none of which reaches the terminal.
TEST(TransferEnds, ACancelledUploadLeavesNoCancelBytes) {
    if (!HaveHost({"/usr/sbin/telnetd", "/usr/bin/rz", "/usr/bin/python3"})) GTEST_SKIP() << "telnetd or lrzsz missing";
    QTemporaryDir host, downloads, local;
    e2e::TelnetHost server;
    const int port = server.Start(host.path());
    ASSERT_GT(port, 0) << "telnet host did not start";
    Tab tab(port, downloads.path().toStdString() + "/");
    ASSERT_TRUE(WaitFor([&] { return tab.shown.find("host$ ") != std::string::npos; }, 15000)) << tab.shown;
    tab.upload = local.filePath("big.bin").toStdString();
    std::ofstream(tab.upload, std::ios::binary) << Noise(std::size_t(64) << 20, 5);
    tab.cnx.SendStr("rz -q\r");
    ASSERT_TRUE(WaitFor([&] { return tab.engine && tab.engine->Core().TxPos() > 200000; }, 60000));
    Tzstatfrm* form = tab.engine->StatusForm();
    ASSERT_NE(form, nullptr);
    tab.shown.clear();
    QTest::mouseClick(form->psCancel, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return tab.szEnds > 0 && tab.cnx.FilterState() == fsIdle; }, 60000));
    ASSERT_TRUE(tab.Command("echo back-$((40+2))", "back-42\r\n"));
    EXPECT_EQ(tab.shown.find_first_of(std::string("\x18\b", 2)), std::string::npos) << testhex::Hex(tab.shown);
    // rz may say why it stopped, and the line typed while it leaves may be echoed before
    // the prompt: that is the host's own text.
    EXPECT_EQ(tab.ForeignRows({"back-42", "rz: big.bin removed.", "echo back-$((40+2))"}), "")
        << testhex::Hex(tab.shown);
    tab.vt.Disconnect();
}

}  // namespace
}  // namespace norva
