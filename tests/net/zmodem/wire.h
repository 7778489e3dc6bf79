// Test harness: a transfer core that records what it sends, and a sender driven by
// scripted receiver headers.
#pragma once

#include <QTemporaryDir>

#include <string>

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
};

// The sender's steps, driven by scripted receiver headers.
struct Sender {
    QTemporaryDir dir;
    Wire w;
    std::string path;
    explicit Sender(std::size_t size, int peerBuffer = 0) {
        path = dir.path().toStdString() + "/a.txt";
        WriteFile(path, RandomBytes(size, 1));
        w.core.OnChooseFile = [this] { w.core.FileChosen(path); };
        w.core.StartSend();
        w.core.Reset();
        w.core.State = kTxInit;
        Header(ZRINIT, static_cast<std::uint32_t>(peerBuffer) | (std::uint32_t{0x23} << 24));  // 2x ZRINIT
        Header(ZRINIT, static_cast<std::uint32_t>(peerBuffer) | (std::uint32_t{0x23} << 24));
    }
    void Header(std::uint8_t type, std::uint32_t data) {
        Wire enc;
        enc.core.SetHeaderData(data);
        enc.core.SendHexHeader(type);
        std::string s = enc.Take();
        w.core.SendData(s.data(), static_cast<int>(s.size()));
    }
};

}  // namespace norva::test
