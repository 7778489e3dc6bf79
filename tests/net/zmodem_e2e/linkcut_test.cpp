// Downloads whose link goes away: the partial file is set aside at once, under ".part".
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <cstring>

#include "common/qtwait.h"
#include "common/readfile.h"
#include "net/telnet/tncnx.h"
#include "net/zmodem/zpmodem.h"

namespace norva {
namespace {

using testkit::ReadFile;
using testkit::WaitFor;

// What a sender puts on the line, frame by frame, without waiting for answers (the
// receiver takes the frames in the order it asks for them).
struct SenderScript {
    TZModemCore enc;
    std::string out;
    SenderScript() {
        enc.SendBytes = [this](const std::string& d) { out += d; };
        enc.Reset();
    }
    SenderScript& Hex(std::uint8_t type, std::uint32_t pos = 0) {
        enc.SetHeaderData(pos);
        enc.SendHexHeader(type);
        enc.Flush();
        return *this;
    }
    SenderScript& Bin(std::uint8_t type, std::uint32_t pos = 0) {
        enc.SetHeaderData(pos);
        enc.SendBinHeader(type);
        enc.Flush();
        return *this;
    }
    SenderScript& Data(const std::string& bytes, std::uint8_t end) {
        enc.SendSubpacket(reinterpret_cast<const std::uint8_t*>(bytes.data()), int(bytes.size()), end);
        enc.Flush();
        return *this;
    }
    SenderScript& File(const std::string& name, std::int64_t size) {
        std::string info = name + std::string(1, '\0') + std::to_string(size) + " 0 100644 0 1 " +
                           std::to_string(size) + std::string(1, '\0');
        return Bin(ZFILE).Data(info, ZCRCW);
    }
    std::string Take() { return std::exchange(out, {}); }
};

struct Host {
    QTcpServer server;
    QTcpSocket* peer = nullptr;
    int accepted = 0;
    Host() {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            peer = server.nextPendingConnection();
            ++accepted;
        });
    }
    void Write(const std::string& s) { peer->write(s.data(), qint64(s.size())); }
};

struct Client {
    TTnCnx cnx;
    TzpModem* engine = nullptr;
    int closes = 0;
    explicit Client(const std::string& downloads, quint16 port) {
        cnx.SetAddress("127.0.0.1", std::to_string(port));
        cnx.SetZModemEnabled(true);
        cnx.SetDownloadPath(downloads);
        cnx.OnSessionClosed = [this](TTnCnx*, uint16_t) { ++closes; };
        cnx.SetEngineFactory([this](TTnCnx& owner) -> std::unique_ptr<TZModemEngine> {
            auto e = std::make_unique<TzpModem>(owner);
            engine = e.get();
            return e;
        });
    }
    bool Open(Host& h, int nth) {
        cnx.Connect();
        return WaitFor([&] { return cnx.IsConnected() && h.accepted == nth && h.peer; }, 10000);
    }
};

// The sender's opening: ZRQINIT, then (once the receiver is ready) the file's ZFILE;
// true once the receiver has asked for the data.
bool StartFile(Client& c, Host& host, SenderScript& s, const std::string& name, std::int64_t size,
               const std::string& before = {}) {
    host.Write(before + s.Hex(ZRQINIT).Take());
    if (!WaitFor([&] { return c.engine && c.engine->Core().State() == kRxWaitFile; }, 10000)) return false;
    host.Write(s.File(name, size).Take());
    return WaitFor([&] { return c.engine->Core().State() == kRxWaitData; }, 10000);
}

// The run that showed it: ZFILE "first.txt" of 1,000,000 bytes, 2,000 of them sent, the
// link dropped, a reconnect and a second download. The cut file must not keep its name.
TEST(LinkCut, ADroppedDownloadEndsAsPartAtOnce) {
    QTemporaryDir dir;
    const std::string dl = dir.path().toStdString() + "/";
    Host host;
    Client c(dl, host.server.serverPort());
    ASSERT_TRUE(c.Open(host, 1));

    SenderScript s;
    const std::string part(2000, 'a');
    ASSERT_TRUE(StartFile(c, host, s, "first.txt", 1000000, "rz\r\n"));
    host.Write(s.Bin(ZDATA, 0).Data(part, ZCRCG).Take());
    ASSERT_TRUE(WaitFor([&] { return c.engine->Core().RxPos() == 2000; }, 10000));
    EXPECT_EQ(c.cnx.FilterState(), fsReceiving);

    host.peer->disconnectFromHost();
    ASSERT_TRUE(WaitFor([&] { return c.closes == 1; }, 10000));
    EXPECT_EQ(c.cnx.FilterState(), fsIdle);
    EXPECT_FALSE(c.engine->LastTransferOk());
    EXPECT_TRUE(c.engine->ReceivedPath().empty());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dl + "first.txt"))) << "the cut file kept its name";
    EXPECT_EQ(ReadFile(dl + "first.txt.part"), part);

    // The next link downloads normally; the partial file stays aside.
    ASSERT_TRUE(c.Open(host, 2));
    const std::string whole = "second file\n";
    ASSERT_TRUE(StartFile(c, host, s, "second.txt", std::int64_t(whole.size())));
    s.Bin(ZDATA, 0)
        .Data(whole, ZCRCE)
        .Hex(ZEOF, std::uint32_t(whole.size()))
        .Hex(ZFIN);
    host.Write(s.Take());
    ASSERT_TRUE(WaitFor([&] { return c.cnx.FilterState() == fsAfterReceive; }, 10000));
    EXPECT_TRUE(c.engine->LastTransferOk()) << c.engine->Core().OutcomeText();
    EXPECT_EQ(ReadFile(dl + "second.txt"), whole);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dl + "first.txt")));
    EXPECT_EQ(ReadFile(dl + "first.txt.part"), part);

    // A new connection started in the middle of a download cuts it the same way.
    host.Write("OO");
    ASSERT_TRUE(WaitFor([&] { return c.cnx.FilterState() == fsAfterReceive; }, 1000));
    host.Write("$ ");
    ASSERT_TRUE(WaitFor([&] { return c.cnx.FilterState() == fsIdle; }, 10000));
    ASSERT_TRUE(StartFile(c, host, s, "third.txt", 50000));
    host.Write(s.Bin(ZDATA, 0).Data(part, ZCRCG).Take());
    ASSERT_TRUE(WaitFor([&] { return c.engine->Core().RxPos() == 2000; }, 10000));
    ASSERT_TRUE(c.Open(host, 3));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dl + "third.txt")));
    EXPECT_EQ(ReadFile(dl + "third.txt.part"), part);
    EXPECT_EQ(c.cnx.FilterState(), fsIdle);
    c.cnx.Close();
}

}  // namespace
}  // namespace norva
