// libFuzzer harness: arbitrary bytes into the SSH-2 and SSH-1 packet receivers (clear and
// keyed), fed in two pieces, with a handler that reads fields of every message.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "net/ssh/sshbn.h"
#include "net/ssh/sshdes.h"
#include "net/ssh/sshmac.h"
#include "net/ssh/sshpacket.h"
#include "net/ssh/sshsession.h"

using namespace norva;

namespace {

void ReadFields(TSSHPacketReceiver& r, uint8_t pattern) {
    try {
        BNPtr v = NewBN();
        for (int i = 0; i < 4; ++i) {
            switch ((pattern >> (2 * i)) & 3) {
            case 0: r.GetByte(); break;
            case 1: r.GetUInt32(); break;
            case 2: r.GetString(); break;
            case 3: r.GetMPInt(v.get()); break;
            }
        }
    } catch (const ESSHError&) {
    }
}

struct End2 : TSSHSession, TSSH2Keys {
    uint8_t pattern = 0;
    TSSH2PacketSender sender{*this, *this};
    TSSH2PacketReceiver receiver{*this, *this, sender};
    End2() { RawSender = [](const void*, int n) { return n; }; }
    void HandlePacket(TSSHPacketReceiver& r) override { ReadFields(r, pattern); }
};

struct End1 : TSSHSession, TSSH1Keys {
    uint8_t pattern = 0;
    TSSH1PacketSender sender{*this, *this};
    TSSH1PacketReceiver receiver{*this, *this};
    End1() { RawSender = [](const void*, int n) { return n; }; }
    void HandlePacket(TSSHPacketReceiver& r) override { ReadFields(r, pattern); }
};

template <class End> void Feed(End& e, const uint8_t* data, size_t size, size_t cut) {
    try {
        e.InBuffer.Append(data, int(cut));
        e.receiver.ConsumeInput(e.InBuffer);
        e.InBuffer.Append(data + cut, int(size - cut));
        e.receiver.ConsumeInput(e.InBuffer);
    } catch (const ESSHError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t mode = data[0], pattern = data[1];
    data += 2;
    size -= 2;
    const size_t cut = size ? (size_t(pattern) * 7) % (size + 1) : 0;
    const std::string key(24, 'k'), iv(8, 'i'), mk(20, 'm');
    if (mode & 1) {
        End1 e;
        e.pattern = pattern;
        if (mode & 2) {
            auto c = std::make_unique<TSSH1DES3>();
            c->SetKey(key.data());
            c->SetIV(nullptr);
            e.CipherIn = std::move(c);
        }
        Feed(e, data, size, cut);
    } else {
        End2 e;
        e.pattern = pattern;
        if (mode & 2) {
            auto c = std::make_unique<TSSHDES3>();
            c->SetKey(key.data());
            c->SetIV(iv.data());
            e.CipherIn = std::move(c);
            auto m = std::make_unique<TSSH2MACSHA1>();
            m->SetKey(mk.data());
            e.MacIn = std::move(m);
        }
        Feed(e, data, size, cut);
    }
    return 0;
}
