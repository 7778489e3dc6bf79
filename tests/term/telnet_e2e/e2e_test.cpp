// The telnet terminal on a real telnetd running a shell on loopback: echo, Big5 input, window size, function keys.
#include "term/tnemulvt.h"

#include "common/ports.h"
#include "common/qtwait.h"

#include <QFileInfo>
#include <QInputMethodEvent>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

using namespace norva;

namespace {

using testkit::WaitFor;

std::string ScreenText(const TTnEmulVT& vt) {
    std::string s;
    for (int r = 0; r < vt.Rows(); ++r) {
        const TLine& l = vt.Screen.LineAt(r);
        s.append(reinterpret_cast<const char*>(l.Text), static_cast<std::size_t>(vt.Cols()));
        s += '\n';
    }
    return s;
}

class TelnetdShell : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFileInfo::exists("/usr/sbin/telnetd") || !QFileInfo::exists("/usr/bin/python3"))
            GTEST_SKIP() << "inetutils-telnetd or /usr/bin/python3 is not installed";
        std::string error;
        port_ = testkit::StartReportingPort(
            daemon_, "/usr/bin/python3", {NORVA_SOURCE_DIR "/tests/peers/telnet_host.py", "--prompt", "$ "}, &error);
        ASSERT_NE(port_, 0) << error;
        vt_ = std::make_unique<TTnEmulVT>();
        vt_->SetRows(24);
        vt_->resize(vt_->sizeHint());
        vt_->TelnetCnx()->SetTermType("vt100");
        vt_->SetAddress("127.0.0.1", std::to_string(port_));
        vt_->show();
        vt_->Connect();
        ASSERT_TRUE(WaitFor([&] { return vt_->IsConnected(); }));
        ASSERT_TRUE(Seen("$ ")) << ScreenText(*vt_);
    }
    void TearDown() override {
        if (vt_) vt_->Disconnect();
        vt_.reset();
        if (daemon_.state() == QProcess::Running) {
            daemon_.kill();
            daemon_.waitForFinished();
        }
    }
    bool Seen(const std::string& s) {
        return WaitFor([&] { return ScreenText(*vt_).find(s) != std::string::npos; });
    }
    void Type(const char* s) { QTest::keyClicks(vt_.get(), QString::fromLatin1(s)); }
    void Enter() { QTest::keyClick(vt_.get(), Qt::Key_Return); }

    quint16 port_ = 0;
    QProcess daemon_;
    std::unique_ptr<TTnEmulVT> vt_;
};

TEST_F(TelnetdShell, EchoBig5InputWindowSizeAndFunctionKeys) {
    // Typed text comes back on the screen.
    Type("echo norva-$((6*7))");
    Enter();
    ASSERT_TRUE(Seen("norva-42")) << ScreenText(*vt_);

    // Composed text reaches the host as Big5 bytes.
    Type("read x; printf %s \"$x\" | od -tx1");  // lower case: typed letters follow Shift and Caps Lock
    Enter();
    QInputMethodEvent im;
    im.setCommitString(QString::fromUtf8("中文"));
    QApplication::sendEvent(vt_.get(), &im);
    Enter();
    ASSERT_TRUE(Seen("a4 a4 a4 e5")) << ScreenText(*vt_);

    // A resize reaches the shell's terminal.
    vt_->SetRows(30);
    vt_->TelnetCnx()->SetWindowSize(vt_->Cols(), vt_->Rows());
    Type("stty size");
    Enter();
    ASSERT_TRUE(Seen("30 80")) << ScreenText(*vt_);

    // A function key sends its text from the key file.
    ASSERT_TRUE(vt_->LoadFuncKeys(NORVA_SOURCE_DIR "/res/kbd/xterm.kbd"));
    Type("od -c");
    Enter();
    QTest::keyClick(vt_.get(), Qt::Key_F5);
    Enter();
    QTest::keyClick(vt_.get(), Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(Seen("033   [   1   5   ~")) << ScreenText(*vt_);
}

}  // namespace
