// Test harness: a transfer core that records what it sends, a sender driven by scripted
// receiver headers, and a receiver brought to its data phase by a sender's frames.
#pragma once

#include <QTemporaryDir>

#include <functional>
#include <string>
#include <utility>

#include "lrzsz_peer.h"
#include "net/zmodem/zpcore.h"

namespace norva::test {

struct Wire {
    TZModemCore core;
    std::string out;
    explicit Wire(bool ssh = true) {
        core.IsSSH = [ssh] { return ssh; };
        core.SendBytes = [this](const std::string& d) { out += d; };
        core.Reset();
    }
    std::string Take() {
        core.Flush();
        std::string s;
        s.swap(out);
        return s;
    }
    // Changes the core's settings in place.
    template <class Change>
    void Tune(Change change) {
        TZModemSettings s = core.Settings();
        change(s);
        core.Configure(s);
    }
};

// The data bytes of a receiver's ZRINIT: its buffer size and CANFDX | CANOVIO | CANFC32,
// with more flags when given.
inline std::uint32_t ReadyData(int peerBuffer, std::uint8_t moreFlags = 0) {
    const std::uint32_t flags = CANFDX | CANOVIO | CANFC32 | moreFlags;
    return static_cast<std::uint32_t>(peerBuffer) | (flags << 24);
}

// A hex header as the peer sends it, fed to a sending core.
inline void SendHeaderTo(Wire& w, std::uint8_t type, std::uint32_t data) {
    Wire enc;
    enc.core.SetHeaderData(data);
    enc.core.SendHexHeader(type);
    std::string s = enc.Take();
    w.core.SendData(s.data(), static_cast<int>(s.size()));
}

// An upload started as the connection starts it, up to the receiver's second ZRINIT:
// the core asks for the file then.
inline void StartUpload(Wire& w, int peerBuffer = 0) {
    w.core.Reset();
    w.core.StartSend();
    SendHeaderTo(w, ZRINIT, ReadyData(peerBuffer));
    SendHeaderTo(w, ZRINIT, ReadyData(peerBuffer));
}

// The sender's steps, driven by scripted receiver headers.
struct Sender {
    QTemporaryDir dir;
    Wire w;
    std::string path;
    explicit Sender(std::size_t size, int peerBuffer = 0) {
        path = dir.path().toStdString() + "/a.txt";
        WriteFile(path, RandomBytes(size, 1));
        w.core.OnChooseFile = [this] { w.core.FileChosen(path); };
        StartUpload(w, peerBuffer);
    }
    void Header(std::uint8_t type, std::uint32_t data) { SendHeaderTo(w, type, data); }
};

// A receiver that has taken a sender's offer of a file (name, size) into a folder of its
// own and asked for its data: it waits for ZDATA (StartData sends one). The clock, when
// given, is the core's from the start.
struct Receiver {
    QTemporaryDir dir;
    bool ssh;
    Wire w;
    explicit Receiver(bool sshLink = true, const std::string& name = "got.bin", std::int64_t size = 0,
                      std::function<std::int64_t()> clock = {})
        : ssh(sshLink), w(sshLink) {
        if (clock) w.core.NowMs = std::move(clock);
        w.core.SetDownloadFolder(dir.path().toStdString());
        w.core.StartReceive();
        Wire enc(ssh);
        enc.core.TakeReceiverParameters(ReadyData(0));
        enc.core.SetHeaderData(0);
        enc.core.SendBinHeader(ZFILE);
        const std::string info = name + std::string(1, '\0') + std::to_string(size) + " 0" + std::string(1, '\0');
        enc.core.SendSubpacket(reinterpret_cast<const std::uint8_t*>(info.data()), static_cast<int>(info.size()),
                               ZCRCW);
        Feed(enc.Take());
        w.Take();
    }
    void Feed(const std::string& s) { w.core.ReceiveData(s.data(), static_cast<int>(s.size())); }
    // The sender's ZDATA at the receiver's position, with a CRC-32 or a CRC-16 header.
    void StartData(bool crc32 = true) {
        Wire enc(ssh);
        if (crc32) enc.core.TakeReceiverParameters(ReadyData(0));
        enc.core.SetHeaderData(static_cast<std::uint32_t>(w.core.RxPos()));
        enc.core.SendBinHeader(ZDATA);
        Feed(enc.Take());
    }
    std::string Path() const { return w.core.ReceivedPath(); }
};

}  // namespace norva::test
