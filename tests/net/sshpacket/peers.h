// Test sessions for the packet groups: each records what it sends and the messages its
// receiver passes on.
#pragma once

#include <string>
#include <vector>

#include <stdexcept>
#include <string_view>
#include <type_traits>

#include "net/ssh/ssh2algs.h"
#include "net/ssh/sshdes.h"
#include "net/ssh/sshpacket.h"
#include "net/ssh/sshsession.h"

namespace sshtest {

struct Message {
    int type;
    std::string body;
    bool operator==(const Message&) const = default;
};

// One end of a test link: what it sends goes to wire (or fails while failSends is set);
// the messages its receiver frames are recorded. Keys is the protocol version's key state;
// the sender and receiver are the version's packet layer over this end.
template <class Keys, class Sender, class Receiver>
class SshEnd : public norva::TSSHSession, public Keys {
public:
    SshEnd() {
        RawSender = [this](const void* d, int n) {
            if (failSends) return -1;
            wire.append(static_cast<const char*>(d), size_t(n));
            return n;
        };
    }
    norva::TSSHPacketResult HandlePacket(norva::TSSHPacketReceiver& r) override {
        received.push_back({r.MessageType, std::string(r.Rest())});
        return norva::TSSHPacketResult::Handled;
    }
    norva::TSSHPacketReceiver* PacketReceiver() override { return &receiver; }
    void Send(int type, std::string_view body) {
        sender.BeginPacket(uint8_t(type));
        sender.PutBytes(body.data(), int(body.size()));
        sender.SendPacket();
    }
    // Appends bytes to the input and frames what is complete.
    void Feed(std::string_view bytes) {
        this->InBuffer.Append(bytes);
        receiver.ConsumeInput(this->InBuffer);
    }

    std::string wire;
    std::vector<Message> received;
    bool failSends = false;
    Sender sender{*this, *this};
    Receiver receiver = MakeReceiver();

private:
    Receiver MakeReceiver() {
        if constexpr (std::is_constructible_v<Receiver, SshEnd&, SshEnd&, Sender&>) return Receiver(*this, *this, sender);
        else return Receiver(*this, *this);
    }
};

class Ssh2End : public SshEnd<norva::TSSH2Keys, norva::TSSH2PacketSender, norva::TSSH2PacketReceiver> {
public:
    void PeerDisconnected(int reason) override {
        disconnectReason = reason;
        TSSHSession::PeerDisconnected(reason);
    }
    int disconnectReason = 0;
};

// Keys one direction: from's sending side and to's receiving side, with the named
// cipher and MAC (no MAC for an AEAD cipher) and key material made from seed.
inline void KeyDirection(Ssh2End& from, Ssh2End& to, char seed, std::string_view cipher = "3des-cbc",
                         std::string_view mac = "hmac-sha1") {
    const norva::TSSH2CipherSpec* c = norva::FindSSH2Cipher(cipher);
    const norva::TSSH2MacSpec* m = c && c->Aead() ? nullptr : norva::FindSSH2Mac(mac);
    if (!c || (!c->Aead() && !m)) throw std::invalid_argument("unknown cipher or MAC");
    const std::string key(64, seed), iv(16, char(seed + 1)), mk(64, char(seed + 2));
    from.Out = norva::MakeSSH2PacketCipher(*c, m, true, iv.data(), key.data(), mk.data());
    to.In = norva::MakeSSH2PacketCipher(*c, m, false, iv.data(), key.data(), mk.data());
}

using Ssh1End = SshEnd<norva::TSSH1Keys, norva::TSSH1PacketSender, norva::TSSH1PacketReceiver>;

inline void KeySsh1(Ssh1End& from, Ssh1End& to, char seed) {
    std::string key(24, seed);
    for (int i = 0; i < 24; ++i) key[size_t(i)] = char(seed + i);
    auto a = std::make_unique<norva::TSSH1DES3>(), b = std::make_unique<norva::TSSH1DES3>();
    a->SetKey(key.data()); a->SetIV(nullptr);
    b->SetKey(key.data()); b->SetIV(nullptr);
    from.CipherOut = std::move(a);
    to.CipherIn = std::move(b);
}

}  // namespace sshtest
