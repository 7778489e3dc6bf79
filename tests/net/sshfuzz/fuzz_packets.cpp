// libFuzzer harness: arbitrary bytes into the SSH-2 and SSH-1 packet receivers (clear and
// keyed with every SSH-2 cipher and MAC mode), fed in two pieces, with a handler that reads
// fields of every message. Sealed inputs go through our own sender under the same keys
// first (one byte may then be flipped), so the fields of authenticated messages, the
// AEAD length decryption and the encrypt-then-MAC check are all reached.
//
// Input: byte 0 the mode, byte 1 the field pattern, then the bytes. Mode bit 0: SSH-1;
// bit 1: keyed; bits 2-5: the SSH-2 cipher and MAC pair; bit 6: sealed; bit 7: flip.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "net/ssh/ssh2algs.h"
#include "net/ssh/sshbn.h"
#include "net/ssh/sshdes.h"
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
    std::string wire;
    TSSH2PacketSender sender{*this, *this};
    TSSH2PacketReceiver receiver{*this, *this, sender};
    End2() {
        RawSender = [this](const void* d, int n) {
            if (wire.size() < 65536) wire.append(static_cast<const char*>(d), size_t(n));
            return n;
        };
    }
    TSSHPacketResult HandlePacket(TSSHPacketReceiver& r) override {
        ReadFields(r, pattern);
        return TSSHPacketResult::Handled;
    }
};

struct End1 : TSSHSession, TSSH1Keys {
    uint8_t pattern = 0;
    TSSH1PacketSender sender{*this, *this};
    TSSH1PacketReceiver receiver{*this, *this};
    End1() { RawSender = [](const void*, int n) { return n; }; }
    TSSHPacketResult HandlePacket(TSSHPacketReceiver& r) override {
        ReadFields(r, pattern);
        return TSSHPacketResult::Handled;
    }
};

struct Pair {
    const char* cipher;
    const char* mac;
};
constexpr Pair kPairs[] = {
    {"3des-cbc", "hmac-sha1"},
    {"chacha20-poly1305@openssh.com", nullptr},
    {"aes128-gcm@openssh.com", nullptr},
    {"aes256-gcm@openssh.com", nullptr},
    {"aes128-ctr", "hmac-sha2-256-etm@openssh.com"},
    {"aes192-ctr", "hmac-sha2-512-etm@openssh.com"},
    {"aes256-ctr", "hmac-sha2-256"},
    {"aes128-ctr", "hmac-sha2-512"},
    {"3des-cbc", "hmac-sha2-256-etm@openssh.com"},
};

std::unique_ptr<TSSH2PacketCipher> Keys(const Pair& p, bool sending) {
    const std::string key(64, 'k'), iv(16, 'i'), mk(64, 'm');
    const TSSH2CipherSpec& c = *FindSSH2Cipher(p.cipher);
    return MakeSSH2PacketCipher(c, p.mac ? FindSSH2Mac(p.mac) : nullptr, sending, iv.data(), key.data(), mk.data());
}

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
    const std::string key(24, 'k');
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
        const Pair& pair = kPairs[size_t((mode >> 2) & 15) % (sizeof kPairs / sizeof kPairs[0])];
        if (mode & 2) e.In = Keys(pair, false);
        if (mode & 0x40) {
            // The bytes as messages of up to 256 bytes each, the first byte of each its type.
            End2 from;
            if (mode & 2) from.Out = Keys(pair, true);
            try {
                for (size_t at = 0; at < size; at += 256) {
                    from.sender.BeginPacket(data[at]);
                    const size_t n = size - at < 256 ? size - at : 256;
                    from.sender.PutBytes(data + at + 1, int(n - 1));
                    from.sender.SendPacket();
                }
            } catch (const ESSHError&) {
            }
            std::string wire = std::move(from.wire);
            if ((mode & 0x80) && !wire.empty()) wire[size_t(pattern) * 13 % wire.size()] ^= char(1 << (pattern & 7));
            Feed(e, reinterpret_cast<const uint8_t*>(wire.data()), wire.size(), cut % (wire.size() + 1));
        } else {
            Feed(e, data, size, cut);
        }
    }
    return 0;
}
