// SSH-2 packet layer: RFC 4253 binary packets (padding, hmac, CBC chain, sequence numbers).
#include <algorithm>
#include <array>
#include <cstring>

#include "net/ssh/sshmsg.h"
#include "net/ssh/sshpacket.h"
#include "net/ssh/sshsession.h"

namespace norva {

namespace {
using Transport = TSSH2PacketReceiver::Transport;

constexpr std::array<Transport, 256> MakeTransportTable() {
    std::array<Transport, 256> t{};
    for (auto& a : t) a = Transport::Unimplemented;
    // Numbers that the key exchange, authentication or connection layers handle.
    constexpr int passOn[][2] = {{3, 3},   {5, 6},   {20, 21}, {30, 33}, {50, 53},
                                 {60, 61}, {80, 82}, {90, 100}};
    for (const auto& r : passOn)
        for (int i = r[0]; i <= r[1]; ++i) t[size_t(i)] = Transport::PassOn;
    t[SSH2_MSG_DISCONNECT] = Transport::Disconnect;
    t[SSH2_MSG_IGNORE] = Transport::Drop;
    t[SSH2_MSG_DEBUG] = Transport::Drop;
    return t;
}
constexpr auto kTransport = MakeTransportTable();

int BlockOf(const TSSHCipher* c) { return c ? std::max(c->BlockSize(), 8) : 8; }
}  // namespace

TSSH2PacketSender::TSSH2PacketSender(TSSHSession& session, TSSH2Keys& keys)
    : TSSHPacketSender(session), keys_(keys) {}

void TSSH2PacketSender::BuildPacket(TSSHBuffer& out) {
    const int block = BlockOf(keys_.CipherOut.get());
    const int macLen = keys_.MacOut ? keys_.MacOut->MacLength() : 0;
    const int len = Payload.Length();
    const int pad = ((block - (len + 9) % block) % block) + 4;
    const int total = 4 + 1 + len + pad;
    out.Clear();
    out.EnsureRoom(total + macLen);
    uint8_t* p = out.Tail();
    PutBE32(p, uint32_t(1 + len + pad));
    p[4] = uint8_t(pad);
    if (len) std::memcpy(p + 5, Payload.Data(), size_t(len));
    RandomBytes(p + 5 + len, pad);
    if (keys_.MacOut) ComputeMac(*keys_.MacOut, p, size_t(total), keys_.SeqOut);
    ++keys_.SeqOut;
    if (keys_.CipherOut) keys_.CipherOut->Encrypt(p, p, size_t(total));
    out.Extend(total + macLen);
}

TSSH2PacketReceiver::TSSH2PacketReceiver(TSSHSession& session, TSSH2Keys& keys, TSSH2PacketSender& sender)
    : TSSHPacketReceiver(session), keys_(keys), sender_(sender) {}

void TSSH2PacketReceiver::GetMPInt(BIGNUM* value) {
    if (!Packet.GetMPInt2(value)) throw ESSHError("bad packet format");
}

TSSH2PacketReceiver::Transport TSSH2PacketReceiver::TransportAction(uint8_t type) { return kTransport[type]; }

void TSSH2PacketReceiver::ConsumeInput(TSSHBuffer& input) {
    while (!session_.Closing) {
        if (State == 0) {
            block_ = BlockOf(keys_.CipherIn.get());
            macLen_ = keys_.MacIn ? keys_.MacIn->MacLength() : 0;
            if (input.Length() < block_) return;
            Packet.Clear();
            Packet.EnsureRoom(block_);
            if (keys_.CipherIn) keys_.CipherIn->Decrypt(input.Data(), Packet.Tail(), size_t(block_));
            else std::memcpy(Packet.Tail(), input.Data(), size_t(block_));
            Packet.Extend(block_);
            const uint32_t length = GetBE32(Packet.Data());
            const uint8_t pad = Packet.Data()[4];
            if (length > kMaxPacket) throw ESSHError("Too big packet");
            if (length + 4 < uint32_t(block_) || (length + 4) % uint32_t(block_) != 0)
                throw ESSHError("Bad packet length");
            if (pad < 4 || pad > length - 2) throw ESSHError("Bad padding length");
            PaddingLength = pad;
            Expected = int32_t(length) + 4 + macLen_;
            State = 1;
        }
        if (input.Length() < Expected) return;
        const int body = Expected - macLen_ - block_;
        Packet.EnsureRoom(body + macLen_);
        if (keys_.CipherIn) keys_.CipherIn->Decrypt(input.Data() + block_, Packet.Tail(), size_t(body));
        else std::memcpy(Packet.Tail(), input.Data() + block_, size_t(body));
        Packet.Extend(body);
        Packet.Append(input.Data() + Expected - macLen_, macLen_);
        input.Consume(Expected);
        State = 0;
        if (keys_.MacIn && !CheckMac(*keys_.MacIn, Packet.Data(), size_t(Expected - macLen_), keys_.SeqIn))
            throw ESSHError("Bad HMAC received");
        ++keys_.SeqIn;
        const int payload = int(GetBE32(Packet.Data())) - PaddingLength - 1;
        Packet.Consume(5);
        Packet.Truncate(payload);
        MessageType = GetByte();
        if (!HandleTransport()) session_.HandlePacket(*this);
    }
}

bool TSSH2PacketReceiver::HandleTransport() {
    switch (TransportAction(MessageType)) {
    case Transport::PassOn:
        return false;
    case Transport::Disconnect:
        session_.PeerDisconnected(int(GetUInt32()));
        return true;
    case Transport::Drop:
        return true;
    case Transport::Unimplemented:
        sender_.BeginPacket(SSH2_MSG_UNIMPLEMENTED);
        sender_.PutUInt32(keys_.SeqIn - 1);
        sender_.SendPacket();
        return true;
    }
    return false;
}

}  // namespace norva
