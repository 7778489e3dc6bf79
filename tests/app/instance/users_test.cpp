// Only the same user on either end: a socket another user put on our name is told
// nothing, another user's question is not answered, and without a runtime folder the
// socket lives in a folder only we can enter.
#include <sys/stat.h>
#include <unistd.h>

#include <QDirIterator>
#include <QTest>

#include "instancekit.h"

using namespace norva;
using namespace instancekit;

namespace {

// Same uid and gid that AsNobody hands to setpriv, and the number in the socket name pattern the
// second test looks for.
constexpr uid_t kNobody = 65534;

// Running under another user needs root and an executable setpriv at this path; the tests that
// need it skip otherwise.
bool CanSwitchUser() { return getuid() == 0 && access("/usr/bin/setpriv", X_OK) == 0; }

// For example, AsNobody("/usr/bin/python3", {"-c", s, p}) gives "--reuid=65534 --regid=65534
// --clear-groups /usr/bin/python3 -c s p", so the program runs without the caller's groups.
QStringList AsNobody(const QString& program, const QStringList& args) {
    return QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", program} + args;
}

// Listens on a path as another user and prints how many bytes each caller sent.
constexpr char kSquatter[] = R"(
import os, socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.bind(sys.argv[1]); os.chmod(sys.argv[1], 0o777); s.listen(8)
print("ready", flush=True)
while True:
    c, _ = s.accept()
    c.settimeout(2)
    data = b""
    try:
        while True:
            d = c.recv(4096)
            if not d: break
            data += d
    except Exception:
        pass
    print("got", len(data), flush=True)
    c.close()
)";

}  // namespace

TEST_F(InstanceTest, SocketOfAnotherUserIsToldNothing) {
    if (!CanSwitchUser()) GTEST_SKIP() << "needs root and setpriv";
    paneltest::FakeBoard board("quiet");
    ASSERT_GT(board.Port(), 0);
    // SetUp left this folder at 0700; opening it lets the squatter, running as 65534, bind at the
    // name norva will look for.
    chmod(QFile::encodeName(runtime.path()).constData(), 0777);  // a runtime folder others can write
    QProcess squatter;
    squatter.start("/usr/bin/setpriv", AsNobody("/usr/bin/python3", {"-c", kSquatter, SocketName()}));
    // "ready" is printed only after bind and listen, so the socket exists before norva starts.
    // canReadLine is checked first because an already-buffered line raises no new readyRead.
    ASSERT_TRUE(testkit::WaitFor([&] { return squatter.canReadLine() || squatter.waitForReadyRead(10); }, 20000));
    ASSERT_EQ(squatter.readLine().trimmed(), "ready");

    // Norva finds a socket on its name that belongs to another user; it must open its target
    // itself instead of handing over.
    QProcess* b = Start({QStringLiteral("telnet://127.0.0.1:%1/").arg(board.Port())});
    EXPECT_TRUE(WaitConnects(board, 1)) << "the start runs by itself and opens its target";
    EXPECT_TRUE(StillRunning(b, 300));
    // The squatter reports each connection once its read runs out.
    QByteArray heard;
    // A "got N" line appears only after the squatter's read hits end of stream or its 2 s timeout,
    // so the loop gathers output until one full line is in.
    EXPECT_TRUE(testkit::WaitFor([&] {
        heard += squatter.readAll();
        return heard.contains("got ") && heard.endsWith('\n');
    }, 30000));
    heard += squatter.readAll();
    EXPECT_TRUE(heard.contains("got 0")) << "it was reached";
    // Every connection reported must have carried zero bytes.
    for (const QByteArray& line : heard.split('\n'))
        if (!line.isEmpty()) {
            EXPECT_EQ(line, "got 0") << "and told nothing";
        }
    squatter.kill();
    squatter.waitForFinished(5000);
}

TEST_F(InstanceTest, QuestionOfAnotherUserIsNotAnswered) {
    if (!CanSwitchUser()) GTEST_SKIP() << "needs root and setpriv";
    paneltest::FakeBoard board("quiet");
    ASSERT_GT(board.Port(), 0);
    // The folders go to 65534 so the copy started as that user can write its files and socket
    // there.
    for (const QString& d : {home.path(), runtime.path()})
        ASSERT_EQ(chown(QFile::encodeName(d).constData(), kNobody, kNobody), 0);
    // SetUp wrote the ini as root; read for others lets the copy running as 65534 read it.
    QFile::setPermissions(home.filePath("norva.ini"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    QProcessEnvironment nobody = env;
    // The inherited environment is root's, so HOME and the cache point into the test folder.
    nobody.insert("HOME", home.path());
    nobody.insert("XDG_CACHE_HOME", home.path() + "/cache");
    procs.push_back(std::make_unique<QProcess>());
    QProcess* a = procs.back().get();
    a->setProcessEnvironment(nobody);
    a->start("/usr/bin/setpriv", AsNobody(NorvaExe(), {}));
    QString socket;
    ASSERT_TRUE(testkit::WaitFor([&] {
        // QDir::System is needed because a socket is not a plain file; the loop ends once one
        // match is seen.
        QDirIterator it(runtime.path(), {"norva-65534-*"}, QDir::System);
        if (it.hasNext()) socket = it.next();
        return !socket.isEmpty();
    }, 30000)) << a->readAllStandardError().toStdString();
    // Retries a second start as the same user until it exits 0, as a handed-over start does in the
    // hand-over tests.
    ASSERT_TRUE(testkit::WaitFor([&] {  // it serves
        QProcess b;
        b.setProcessEnvironment(nobody);
        b.start("/usr/bin/setpriv", AsNobody(NorvaExe(), {QStringLiteral("telnet://127.0.0.1:%1/").arg(board.Port())}));
        b.waitForFinished(30000);
        return b.exitCode() == 0;
    }, 30000));
    EXPECT_TRUE(WaitConnects(board, 1)) << "a start of its own user hands over";

    // The running copy must send nothing back to this root peer, and the connection must close
    // within the 3 s wait.
    QLocalSocket s;  // this test runs as root: another user
    s.connectToServer(socket);
    ASSERT_TRUE(s.waitForConnected(2000));
    s.write("QUERY 0\n");
    s.flush();
    testkit::WaitFor([&] { return s.state() != QLocalSocket::ConnectedState; }, 3000);
    EXPECT_EQ(s.readAll(), QByteArray()) << "no answer";
    EXPECT_NE(s.state(), QLocalSocket::ConnectedState) << "the caller is put off";
}

// With XDG_RUNTIME_DIR unset, the expected folder is TMPDIR/norva-<uid>. Each case prepares that
// path in one way, then checks whether it is accepted.
TEST(SocketFolder, OurOwnWithoutARuntimeFolder) {
    QTemporaryDir tmp;
    const QByteArray savedTmp = qgetenv("TMPDIR"), savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    const QString own = tmp.path() + "/norva-" + QString::number(getuid());
    const QByteArray ownC = QFile::encodeName(own);
    struct Case {
        const char* what;
        std::function<void()> make;
        bool ok;
    } cases[] = {
        {"made when missing", [] {}, true},
        {"ours but open to others: closed", [&] { mkdir(ownC.constData(), 0777); chmod(ownC.constData(), 0777); }, true},
        {"a link to a folder of ours", [&] {
             QDir().mkpath(tmp.path() + "/elsewhere");
             symlink(QFile::encodeName(tmp.path() + "/elsewhere").constData(), ownC.constData());
         }, false},
        {"a file", [&] { QFile f(own); f.open(QIODevice::WriteOnly); }, false},
        {"another user's", [&] {
             mkdir(ownC.constData(), 0700);
             // When chown fails, as it does for a user other than root, the folder stays ours.
             // That is why this case expects acceptance only then.
             if (chown(ownC.constData(), kNobody, kNobody) != 0) mkdir(ownC.constData(), 0700);
         }, getuid() != 0},
    };
    for (const Case& c : cases) {
        // Clears what the previous case left: links and files are removed, folders are removed
        // with their contents.
        if (QFileInfo(own).isSymLink() || QFileInfo(own).isFile()) QFile::remove(own);
        else QDir(own).removeRecursively();
        c.make();
        const QString folder = TSingleInstance::SocketFolder();
        // A refused folder must also leave the server name empty and make both Listen and Ask
        // fail.
        if (!c.ok) {
            EXPECT_EQ(folder, QString()) << c.what;
            EXPECT_EQ(TSingleInstance::ServerName(tmp.path(), "norva"), QString()) << c.what;
            TSingleInstance channel(tmp.path(), nullptr, "norva");
            EXPECT_FALSE(channel.Listen()) << c.what;
            EXPECT_FALSE(channel.Ask("QUERY", {}, 100)) << c.what;
            continue;
        }
        EXPECT_EQ(folder, own) << c.what;
        struct stat st {};
        // lstat does not follow a link. An accepted path must be a real directory with mode
        // exactly 0700, even after the 0777 case.
        ASSERT_EQ(lstat(ownC.constData(), &st), 0) << c.what;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << c.what;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << c.what;
        EXPECT_TRUE(TSingleInstance::ServerName(tmp.path(), "norva").startsWith(own + "/norva-")) << c.what;
    }
    qputenv("TMPDIR", savedTmp);
    if (savedRuntime.isEmpty()) qunsetenv("XDG_RUNTIME_DIR");
    else qputenv("XDG_RUNTIME_DIR", savedRuntime);
}
