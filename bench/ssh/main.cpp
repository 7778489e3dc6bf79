// Benchmark: SSH-2 packets of 16 KiB payload sealed and opened with 3des-cbc + hmac-sha1,
// against the cipher alone (ours and `openssl speed -evp des-ede3-cbc`, same run).
#include <chrono>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "net/ssh/ssh2algs.h"
#include "net/ssh/sshdes.h"
#include "net/ssh/sshmac.h"
#include "net/ssh/sshpacket.h"
#include "net/ssh/sshsession.h"

using namespace norva;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kPayload = 16384;

struct End : TSSHSession, TSSH2Keys {
    TSSH2PacketSender sender{*this, *this};
    TSSH2PacketReceiver receiver{*this, *this, sender};
    long long bytesIn = 0;
    End() { RawSender = [](const void*, int n) { return n; }; }
    TSSHPacketResult HandlePacket(TSSHPacketReceiver& r) override {
        bytesIn += r.Rest().size() + 1;
        return TSSHPacketResult::Handled;
    }
};

void Key(End& from, End& to) {
    const std::string key(24, 'k'), iv(8, 'i'), mk(20, 'm');
    const TSSH2CipherSpec& c = *FindSSH2Cipher("3des-cbc");
    const TSSH2MacSpec* m = FindSSH2Mac("hmac-sha1");
    from.Out = MakeSSH2PacketCipher(c, m, true, iv.data(), key.data(), mk.data());
    to.In = MakeSSH2PacketCipher(c, m, false, iv.data(), key.data(), mk.data());
}

double Seconds(Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); }
double MBs(double bytes, double s) { return bytes / s / 1e6; }

// `openssl speed` for 16384-byte blocks, in MB/s; 0 when the tool is absent.
double OpensslSpeed() {
    FILE* f = popen("openssl speed -evp des-ede3-cbc -bytes 16384 -seconds 2 -mr 2>/dev/null", "r");
    if (!f) return 0;
    char line[512];
    double rate = 0;
    while (fgets(line, sizeof line, f)) {
        // "+F:<n>:<name>:<bytes per second>"
        if (std::strncmp(line, "+F:", 3) == 0) {
            const char* last = std::strrchr(line, ':');
            rate = std::atof(last + 1) / 1e6;
        }
    }
    pclose(f);
    return rate;
}

struct Rates { double cipher, seal, open; };

// One round: the cipher alone, then sealing, then opening the same number of packets.
Rates Round(int packets) {
    const std::string payload(kPayload - 1, 'p');
    Rates r{};

    // The cipher alone over the same amount of data, in packet-sized calls.
    TSSHDES3 cipher;
    const std::string key(24, 'k');
    cipher.SetKey(key.data());
    cipher.SetIV(nullptr);
    std::vector<uint8_t> block(kPayload + 16);
    auto t = Clock::now();
    for (int i = 0; i < packets; ++i) cipher.Encrypt(block.data(), block.data(), block.size());
    r.cipher = MBs(double(block.size()) * packets, Seconds(t));

    // Seal: build packets (the sender's whole work except the socket).
    End client, server;
    Key(client, server);
    std::string all;
    all.reserve(size_t(packets) * (kPayload + 64));
    TSSHBuffer out(kPayload + 64);
    double sealTime = 0;
    for (int i = 0; i < packets; ++i) {
        client.sender.BeginPacket(94);
        client.sender.PutBytes(payload.data(), int(payload.size()));
        t = Clock::now();
        client.sender.BuildPacket(out);
        sealTime += Seconds(t);
        all += out.View();
    }
    r.seal = MBs(double(kPayload) * packets, sealTime);

    // Open: feed the wire bytes in socket-sized reads of 5000 bytes.
    t = Clock::now();
    for (size_t at = 0; at < all.size(); at += 5000) {
        const size_t n = std::min<size_t>(5000, all.size() - at);
        server.InBuffer.EnsureRoom(int(n));
        std::memcpy(server.InBuffer.Tail(), all.data() + at, n);
        server.InBuffer.Extend(int(n));
        server.receiver.ConsumeInput(server.InBuffer);
    }
    r.open = MBs(double(kPayload) * packets, Seconds(t));
    if (server.bytesIn != (long long)kPayload * packets) {
        std::fprintf(stderr, "open lost data: %lld of %lld\n", server.bytesIn, (long long)kPayload * packets);
        std::exit(1);
    }
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    const int packets = argc > 1 ? std::atoi(argv[1]) : 1000;
    // Best of three rounds for each figure: the machine may be busy with other work.
    Rates best{};
    for (int i = 0; i < 3; ++i) {
        const Rates r = Round(packets);
        best.cipher = std::max(best.cipher, r.cipher);
        best.seal = std::max(best.seal, r.seal);
        best.open = std::max(best.open, r.open);
    }
    const double tool = OpensslSpeed();
    std::printf("packets: 3 rounds of %d x %d bytes payload, 3des-cbc + hmac-sha1 (best round)\n", packets, kPayload);
    std::printf("cipher alone (TSSHDES3):          %8.2f MB/s\n", best.cipher);
    if (tool > 0) std::printf("openssl speed -evp des-ede3-cbc:  %8.2f MB/s\n", tool);
    const double ceiling = std::max(tool, best.cipher);
    std::printf("seal:                             %8.2f MB/s  (%.1f%% of the cipher)\n", best.seal,
                100 * best.seal / ceiling);
    std::printf("open:                             %8.2f MB/s  (%.1f%% of the cipher)\n", best.open,
                100 * best.open / ceiling);
    std::printf("goal: at least 90%% of the cipher's own rate\n");
    return 0;
}
