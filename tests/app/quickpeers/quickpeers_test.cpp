// The main window's quick connect against the fake board, directly and through proxy slots
// saved in the proxy dialog (microsocks SOCKS5 with a password, danted SOCKS4, tinyproxy
// HTTP CONNECT); the address book and settings files read back by Python; an ftp:// link
// started with the FTP program chosen in the tools dialog.
#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include "app/model/global.h"
#include "app/model/quicksite.h"
#include "app/session/tnemulvtpanel.h"
#include "app/ui/dialogs/memounit.h"
#include "app/ui/dialogs/msglogform.h"
#include "app/ui/dialogs/zovegrid.h"
#include "app/ui/dialogs/qconn.h"
#include "app/ui/dialogs/script.h"
#include "app/ui/dialogs/ringscheme.h"
#include "app/ui/dialogs/uproxy.h"
#include "app/ui/tnform.h"
#include "app/ui/urlform.h"
#include "common/paneltest.h"
#include "common/readfile.h"
#include "platform/files.h"
#include "proxypeers.h"
#include "term/tnemulvt.h"

using namespace norva;

namespace {

const char* kPython = "/usr/bin/python3";

// Runs a Python script with arguments; its standard output, or "SKIP ..." when a module
// it needs is missing.
QString Python(const QString& script, const QStringList& args) {
    QProcess py;
    py.start(QString::fromLatin1(kPython), QStringList{"-c", script} + args);
    if (!py.waitForFinished(20000)) return QStringLiteral("FAIL timeout");
    const QString err = QString::fromUtf8(py.readAllStandardError());
    if (err.contains(QLatin1String("ModuleNotFoundError"))) return QStringLiteral("SKIP ") + err;
    if (py.exitCode() != 0) return QStringLiteral("FAIL ") + err;
    return QString::fromUtf8(py.readAllStandardOutput()).trimmed();
}

int PeerPort(qintptr fd) {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    if (getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&a), &n) != 0) return -1;
    return ntohs(a.sin_port);
}

class QuickPeers : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = TheDesktop();
        for (const char* f : {"norva.ini", "norva.str"}) QFile::remove(QString::fromStdString(ProgramFolder() + f));
        SocksSettings = {};
        Desktop& d = TheDesktop();
        d.ExecDialog = [this](QDialog* dlg) { return answer_ ? answer_(dlg) : int(QDialog::Rejected); };
        d.ShowError = [this](QWidget*, const QString&, const QString& text) { errors_ << text; };
        d.MessageBox = [this](QWidget*, const QString&, const QString& text, int, int def, int) {
            errors_ << text;
            return def;
        };
        displayName_ = QGuiApplication::applicationDisplayName();
        form_ = std::make_unique<TTelnetForm>(TheDesktop());
        form_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    }
    void TearDown() override {
        form_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TheDesktop() = saved_;
        SocksSettings = {};
    }

    void Trigger(const char* action) {
        auto* a = form_->findChild<QAction*>(QString::fromLatin1(action));
        ASSERT_TRUE(a) << action;
        a->trigger();
    }

    // Saves one slot through the proxy dialog, as a user types it.
    void SaveSlot(int slot, int type, int port, const QString& user = {}, const QString& pass = {}) {
        answer_ = [=](QDialog* dlg) {
            auto* p = qobject_cast<TProxyForm*>(dlg);
            if (!p) return int(QDialog::Rejected);
            p->cbProxyList()->setCurrentIndex(slot);
            p->cbProxyType()->setCurrentIndex(type);
            p->EdProxy()->setText(QStringLiteral("127.0.0.1"));
            p->edPort()->setText(QString::number(port));
            if (p->ProxyAuthcheck()->isChecked() != !user.isEmpty()) p->ProxyAuthcheck()->click();
            p->edProxyUid()->setText(user);
            p->edProxyPwd()->setText(pass);
            p->btnSave()->click();
            p->btnClose()->click();
            return p->result();
        };
        Trigger("acSocskProxy");
    }

    // Fills the kept quick-connect dialog for the board; slot -1 connects directly.
    void FillQuick(TQuickConnectForm* q, int slot, int hostType = qhMaple) {
        q->IPEdit()->setEditText(QStringLiteral("127.0.0.1"));
        q->PortEdit()->setText(QString::number(board_.Port()));
        q->SetHostTypeIndex(hostType);
        if (q->CheckBox1()->isChecked() != (slot >= 0)) q->CheckBox1()->click();
        q->cmbProxy()->setCurrentIndex(slot);
    }

    // Quick-connects to the board and returns the new tab's panel once the board greeted
    // it and heard what it sent.
    TTnEmulVTPanel* QuickConnect(int slot, int conn) {
        answer_ = [=, this](QDialog* dlg) {
            auto* q = qobject_cast<TQuickConnectForm*>(dlg);
            if (!q) return int(QDialog::Rejected);
            FillQuick(q, slot);
            q->btnConn()->click();
            return q->result();
        };
        form_->acQuickConnect()->trigger();
        TTnEmulVTPanel* panel = form_->GetCurrentPanel();
        if (!panel) return nullptr;
        EXPECT_TRUE(board_.WaitFor([&] { return !board_.Of("SEND", conn).empty(); })) << "slot " << slot;
        EXPECT_TRUE(testkit::WaitFor([&] { return panel->GetSessionState() == 4; }, 5000));
        const std::string word = "hello " + std::to_string(conn) + "\r";
        form_->SendText(word);
        EXPECT_TRUE(board_.WaitFor([&] { return board_.Received(conn).find(word) != std::string::npos; }))
            << "slot " << slot;
        return panel;
    }

    paneltest::FakeBoard board_{QStringLiteral("quiet")};
    std::unique_ptr<TTelnetForm> form_;
    std::function<int(QDialog*)> answer_;
    QStringList errors_;
    Desktop saved_;
    QString displayName_;
};

TEST_F(QuickPeers, DirectAndThroughEachProxyKind) {
    ASSERT_NE(board_.Port(), 0);
    struct Slot {
        const char* label;
        const char* program;
        int slot, type;  // type: the dialog's list index, level - 3
        QString user, pass;
        std::function<bool(proxypeers::Proxy&)> start;
    };
    const Slot proxies[] = {
        {"microsocks", "/usr/bin/microsocks", 0, 2, "bob", "s3cret",
         [](proxypeers::Proxy& p) { return p.StartMicrosocks("bob", "s3cret"); }},
        {"danted", "/usr/sbin/danted", 2, 1, {}, {}, [](proxypeers::Proxy& p) { return p.StartDanted(); }},
        {"tinyproxy", "/usr/bin/tinyproxy", 4, 0, {}, {}, [](proxypeers::Proxy& p) { return p.StartTinyproxy(); }},
    };

    TTnEmulVTPanel* direct = QuickConnect(-1, 1);
    ASSERT_TRUE(direct);
    EXPECT_EQ(form_->TermPage()->count(), 1);  // the closed first tab was taken
    EXPECT_EQ(PeerPort(direct->GetEmulator()->TelnetCnx()->Socket()->SocketDescriptor()), board_.Port());
    EXPECT_EQ(direct->GetSite().Charset, 136);
    EXPECT_EQ(direct->GetSite().NodeKind, 2);
    EXPECT_EQ(direct->GetSite().ProxySlot, -1);

    int conn = 1;
    QStringList missing;
    std::vector<std::unique_ptr<proxypeers::Proxy>> running;
    for (const Slot& s : proxies) {
        SCOPED_TRACE(s.label);
        if (!proxypeers::Installed(s.program)) {
            missing << QString::fromLatin1(s.program);
            continue;
        }
        running.push_back(std::make_unique<proxypeers::Proxy>());
        proxypeers::Proxy& proxy = *running.back();
        ASSERT_TRUE(s.start(proxy)) << proxy.Output().toStdString();
        SaveSlot(s.slot, s.type, proxy.Port(), s.user, s.pass);
        EXPECT_EQ(SocksSettings[s.slot].Level, s.type + 3);
        EXPECT_EQ(SocksSettings[s.slot].Port, std::to_string(proxy.Port()));
        TTnEmulVTPanel* panel = QuickConnect(s.slot, ++conn);
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->GetSite().ProxySlot, s.slot);
        // our socket talks to the proxy, not to the board
        EXPECT_EQ(PeerPort(panel->GetEmulator()->TelnetCnx()->Socket()->SocketDescriptor()), proxy.Port());
    }
    EXPECT_EQ(form_->TermPage()->count(), conn);
    // The dialog is kept: its history holds every host, newest first.
    auto* q = form_->findChild<TQuickConnectForm*>(QStringLiteral("QuickConnectForm"));
    ASSERT_TRUE(q);
    EXPECT_EQ(q->IPEdit()->count(), conn);
    // Opened again, the host has the focus, whichever field had it at the close.
    q->PortEdit()->setFocus();
    q->show();
    EXPECT_EQ(q->focusWidget(), q->IPEdit());
    q->hide();
    EXPECT_EQ(errors_, QStringList());
    // The application keeps its name: the window system adds it to every caption.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), displayName_);

    if (!missing.isEmpty()) GTEST_SKIP() << "not installed: " << missing.join(' ').toStdString();
    // The slots as the settings file keeps them, read with Python's own ini reader.
    std::string why;
    ASSERT_TRUE(SaveSettings(*form_, &why)) << why;
    const QString ini = Python(QStringLiteral(R"(
import sys, configparser
c = configparser.ConfigParser(interpolation=None, strict=False)
c.read(sys.argv[1], encoding='cp950')
for i in (0, 2, 4):
    s = c['Proxy%d' % i]
    print(s['socksproxyhost'], s['socksproxyport'], s['socksproxylevel'], s['socksproxyuser'] or '-',
          s['sockshasauth'], 's3cret' in s['socksproxypass'])
)"), {QString::fromStdString(ProgramFolder() + "norva.ini")});
    if (ini.startsWith(QLatin1String("SKIP"))) GTEST_SKIP() << ini.toStdString();
    QStringList want;
    for (const Slot& s : proxies)
        want << QStringLiteral("127.0.0.1 %1 %2 %3 %4 False")
                    .arg(SocksSettings[s.slot].Port.c_str())
                    .arg(s.type + 3)
                    .arg(s.user.isEmpty() ? QStringLiteral("-") : s.user)
                    .arg(s.user.isEmpty() ? 0 : 1);
    EXPECT_EQ(ini, want.join(u'\n'));
}

// What the hotkey editor and the input window send reaches the board as the panel's macro
// sender and the main window's text sender give it: the editor's "^~" a pause between its
// neighbours, the input window's Big5 file byte for byte with CR LF; nothing once closed.
TEST_F(QuickPeers, EditorAndInputWindowSendToTheBoard) {
    TTnEmulVTPanel* panel = QuickConnect(-1, 1);
    ASSERT_TRUE(panel);
    const std::string before = board_.Received();
    answer_ = [](QDialog* dlg) {
        auto* s = qobject_cast<TScriptForm*>(dlg);
        if (!s) return int(QDialog::Rejected);
        s->ScriptTxt()->setText(QStringLiteral("a^~b^[^a^M"));
        s->ExecBtnClick();
        s->done(QDialog::Accepted);
        return s->result();
    };
    Trigger("acScript");
    const std::string macro = "ab\x1b\x01\r";
    ASSERT_TRUE(board_.WaitFor([&] { return board_.Received().size() >= before.size() + macro.size(); }));
    EXPECT_EQ(board_.Received().substr(before.size()), macro);
    int atA = -1, atB = -1;  // when the board read 'a' and 'b'
    for (const auto& e : board_.Of("RECV")) {
        const std::string bytes = e.Bytes();
        if (atA < 0 && bytes.find('a') != std::string::npos) atA = e.ms;
        if (atB < 0 && bytes.find('b') != std::string::npos) atB = e.ms;
    }
    EXPECT_GE(atB - atA, 90) << "the ^~ pause between a and b";

    QTemporaryDir dir;
    const std::string text = "\xB4\xFA\xB8\xD5 one\r\n\xA4\xA4\xA4\xE5\r\n\r\nend \xA7\x41";  // 測試 one / 中文 / / end 你
    const QString file = dir.filePath(QStringLiteral("memo.txt"));
    ASSERT_TRUE(WriteFileAtomic(file.toStdString(), text));
    TheDesktop().OpenFileName = [&](QWidget*, const QString&, const QString&, const QString&) { return file; };
    Trigger("acInputWnd");
    TMemoForm* memo = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<TMemoForm*>(w)) memo = m;
    ASSERT_TRUE(memo);
    memo->btnOpenClick();
    const std::string sofar = board_.Received();
    memo->btnSendClick();
    ASSERT_TRUE(board_.WaitFor([&] { return board_.Received().size() >= sofar.size() + text.size(); }));
    EXPECT_EQ(board_.Received().substr(sofar.size()), text);

    panel->Abort();
    ASSERT_TRUE(board_.WaitEvent("CLOSE"));
    memo->btnSendClick();
    QTest::qWait(300);
    EXPECT_EQ(board_.Received().size(), sofar.size() + text.size());
    EXPECT_EQ(errors_, QStringList());
    memo->close();
}

// Three messages from a board, exported from the message-log window and read back by
// Python: one line a message, each cell in Big5 followed by BEL, CR LF.
TEST_F(QuickPeers, MessagesFromTheBoardExported) {
    paneltest::FakeBoard board(QStringLiteral("messages"));
    ASSERT_NE(board.Port(), 0);
    answer_ = [&](QDialog* dlg) {
        auto* q = qobject_cast<TQuickConnectForm*>(dlg);
        if (!q) return int(QDialog::Rejected);
        q->IPEdit()->setEditText(QStringLiteral("127.0.0.1"));
        q->PortEdit()->setText(QString::number(board.Port()));
        q->SetHostTypeIndex(qhMaple);
        q->btnConn()->click();
        return q->result();
    };
    form_->acQuickConnect()->trigger();
    TTnEmulVTPanel* panel = form_->GetCurrentPanel();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(board.WaitEvent("SEND"));
    const char* rings[] = {"ring 0 alice \xE4\xBD\xA0\xE5\xA5\xBD ok", "ring 0 bob second", "ring 0 carol third one"};
    for (size_t i = 0; i < 3; ++i) {
        board.Command(rings[i]);
        ASSERT_TRUE(testkit::WaitFor([&] { return panel->GetMsgList().size() == i + 1; }, 10000)) << rings[i];
    }
    TMsgLogForm log(form_.get(), form_->GetDesktop());
    log.ShowLog(panel->GetMsgList());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("log.txt"));
    TheDesktop().SaveFileName = [&](QWidget*, const QString&, const QString&, const QString&, const QString&) {
        return file;
    };
    log.mnSaveClick();
    EXPECT_EQ(errors_, QStringList());
    const QString out = Python(QStringLiteral(R"(
import sys
data = open(sys.argv[1], 'rb').read()
assert data.endswith(b'\r\n') and b'\n' not in data.replace(b'\r\n', b'')
for line in data[:-2].split(b'\r\n'):
    cells = line.split(b'\x07')
    assert cells[-1] == b'' and len(cells) == 5, cells
    way, sender, time, text = (c.decode('cp950') for c in cells[:4])
    print(way, sender, len(time.split(':')), text.rstrip())
)"), {file});
    EXPECT_EQ(out, QStringLiteral("收到 alice 3 你好 ok\n收到 bob 3 second\n收到 carol 3 third one"));
}

// The quick-connect dialog's "加入站台列表" stores the site; the same name again updates it.
TEST_F(QuickPeers, AddToBookStoresOneSiteThatPythonReads) {
    const QString name = QStringLiteral("127.0.0.1:%1").arg(board_.Port());
    for (int type : {qhFirebird, qhMaple}) {
        answer_ = [=, this](QDialog* dlg) {
            auto* q = qobject_cast<TQuickConnectForm*>(dlg);
            if (!q) return int(QDialog::Rejected);
            FillQuick(q, -1, type);
            q->btnAddCurHost()->click();
            q->reject();
            return q->result();
        };
        form_->acQuickConnect()->trigger();
    }
    EXPECT_EQ(form_->TermPage()->count(), 1);  // cancelled: nothing opened
    const QString out = Python(QStringLiteral(R"(
import sys, olefile
f = olefile.OleFileIO(sys.argv[1])
for entry in f.listdir(streams=True, storages=False):
    if entry[-1] != 'DATA' or len(entry) < 3: continue
    data = f.openstream(entry).read()
    n = int.from_bytes(data[0:4], 'little')
    rec = data[4 + n + 4:]
    if len(rec) != 480: continue
    text = lambda at: rec[at + 1:at + 1 + rec[at]].decode('cp950')
    print(rec[0], text(1), text(42), text(48), rec[336], rec[183])
)"), {QString::fromStdString(ProgramFolder() + "norva.str")});
    if (out.startsWith(QLatin1String("SKIP"))) GTEST_SKIP() << out.toStdString();
    // NodeKind 2, host, port, name, Charset 136 (Big5), BBSType of the last add (Maple 0)
    EXPECT_EQ(out, QStringLiteral("2 127.0.0.1 %1 %2 136 0").arg(board_.Port()).arg(name));
}

// An ftp:// link in the terminal starts the FTP program chosen in the tools dialog with
// the link as its one argument: by its full path, or by a bare name found on PATH.
TEST_F(QuickPeers, FtpLinkStartsTheChosenProgram) {
    QTemporaryDir dir;
    const QString bin = dir.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString program = bin + QStringLiteral("/ftprecord");
    const QString record = dir.filePath(QStringLiteral("argv"));
    ASSERT_TRUE(WriteFileAtomic(program.toStdString(),
                                "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                    record.toStdString() + ".tmp\"\nmv \"" + record.toStdString() + ".tmp\" \"" +
                                    record.toStdString() + "\"\n"));
    ASSERT_EQ(chmod(program.toLocal8Bit().constData(), 0755), 0);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", bin.toLocal8Bit() + ':' + oldPath);
    TheDesktop().StartProgram = saved_.StartProgram;  // the real launcher
    const QString link = QStringLiteral("ftp://files.example.org/pub/a b;touch x");

    struct Case { const char* label; QString chosen, stored; } cases[] = {
        {"full path from the dialog", program, program},
        {"bare name on PATH", {}, QStringLiteral("ftprecord")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QFile::remove(record);
        if (!c.chosen.isEmpty()) {
            TheDesktop().OpenFileName = [&](QWidget*, const QString&, const QString&, const QString&) {
                return c.chosen;
            };
            answer_ = [](QDialog* dlg) {
                auto* t = qobject_cast<TToolsPathForm*>(dlg);
                if (!t) return int(QDialog::Rejected);
                t->btnSelFile()->click();
                t->accept();
                return t->result();
            };
            Trigger("acExecPath");
        } else {
            FtpApp = c.stored.toStdString();
        }
        EXPECT_EQ(QString::fromStdString(FtpApp), c.stored);
        answer_ = [](QDialog* dlg) { return qobject_cast<TUrlForm*>(dlg) ? TUrlForm::kGo : int(QDialog::Rejected); };
        TTnEmulVTPanel* panel = form_->GetCurrentPanel();
        ASSERT_TRUE(panel);
        panel->LinkClick(panel->GetEmulator(), link.toStdString());
        ASSERT_TRUE(testkit::WaitFor([&] { return QFile::exists(record); }, 10000));
        EXPECT_EQ(QString::fromStdString(testkit::ReadFile(record.toStdString())), link + u'\n');
    }
    EXPECT_FALSE(QFile::exists(QStringLiteral("x")));
    qputenv("PATH", oldPath);
    FtpApp.clear();
}

}  // namespace
