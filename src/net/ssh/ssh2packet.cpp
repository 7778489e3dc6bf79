// SSH-2 packet layer: RFC 4253 binary packets (padding, sealing through the packet cipher,
// sequence numbers, strict key exchange).
#include <algorithm>
#include <array>
#include <cstring>

#include "net/ssh/sshmsg.h"
#include "net/ssh/sshpacket.h"
#include "net/ssh/sshsession.h"

namespace norva {

namespace {
using Transport = TSSH2PacketReceiver::Transport;

// Every one of the 256 message numbers starts as Unimplemented. The pass-on ranges are then
// applied, and the three single entries last, so those three always win.
constexpr std::array<Transport, 256> MakeTransportTable() {
    std::array<Transport, 256> t{};
    for (auto& a : t) a = Transport::Unimplemented;
    // Numbers that the key exchange, authentication or connection layers handle.
    constexpr int passOn[][2] = {{3, 3},   {5, 6},   {20, 21}, {30, 33}, {50, 53},
                                 {60, 61}, {80, 82}, {90, 100}};
    // Each pair is an inclusive range. For example, {90, 100} marks all eleven numbers from 90 to
    // 100.
    for (const auto& r : passOn)
        for (int i = r[0]; i <= r[1]; ++i) t[size_t(i)] = Transport::PassOn;
    t[SSH2_MSG_DISCONNECT] = Transport::Disconnect;
    t[SSH2_MSG_IGNORE] = Transport::Drop;
    t[SSH2_MSG_DEBUG] = Transport::Drop;
    return t;
}
// The table is built at compile time, so TransportAction is only an array lookup.
constexpr auto kTransport = MakeTransportTable();

// A direction with no cipher object yet uses the shared cipher returned by
// TSSH2CipherMac::Clear().
TSSH2PacketCipher& CipherOf(const std::unique_ptr<TSSH2PacketCipher>& c) {
    return c ? *c : TSSH2CipherMac::Clear();
}

// The messages of the key exchange itself (and DISCONNECT, which ends it anyway).
bool KexMessage(uint8_t type) {
    return type == SSH2_MSG_DISCONNECT || type == SSH2_MSG_KEXINIT || type == SSH2_MSG_NEWKEYS ||
           (type >= 30 && type <= 49);
}
}  // namespace

TSSH2PacketSender::TSSH2PacketSender(TSSHSession& session, TSSH2Keys& keys)
    : TSSHPacketSender(session), keys_(keys) {}

void TSSH2PacketSender::BuildPacket(TSSHBuffer& out) {
    TSSH2PacketCipher& c = CipherOf(keys_.Out);
    const int block = c.BlockSize();
    const int tag = c.TagLength();
    const int apart = c.LengthApart() ? 4 : 0;
    const int len = Payload.Length();
    // This pads so that total (or total minus the length field when LengthApart) is a multiple of
    // block, with at least 4 padding bytes. For example, with block 16, len 10 and apart 0: (10 +
    // 9) % 16 = 3, then 16 - 3 = 13, so pad = 17 and total = 32. With apart 4: pad = 5, and 1 + 10
    // + 5 = 16.
    const int pad = ((block - (len + 9 - apart) % block) % block) + 4;
    const int total = 4 + 1 + len + pad;
    out.Clear();
    // The room also covers the tag bytes that follow the sealed part; Extend takes them in
    // afterwards.
    out.EnsureRoom(total + tag);
    uint8_t* p = out.Tail();
    // The length field counts the padding-length byte, the payload and the padding, but not
    // itself.
    PutBE32(p, uint32_t(1 + len + pad));
    p[4] = uint8_t(pad);
    if (len) std::memcpy(p + 5, Payload.Data(), size_t(len));
    RandomBytes(p + 5 + len, pad);
    // Seal is given the sequence number from before the increment.
    c.Seal(p, size_t(total), keys_.SeqOut);
    ++keys_.SeqOut;
    // Under strict key exchange the outgoing number restarts at 0 after NEWKEYS. This runs after
    // the increment so that the reset wins.
    if (keys_.Strict && len > 0 && Payload.Data()[0] == SSH2_MSG_NEWKEYS) keys_.SeqOut = 0;
    out.Extend(total + tag);
}

TSSH2PacketReceiver::TSSH2PacketReceiver(TSSHSession& session, TSSH2Keys& keys, TSSH2PacketSender& sender)
    : TSSHPacketReceiver(session), keys_(keys), sender_(sender) {}

void TSSH2PacketReceiver::GetMPInt(BIGNUM* value) {
    if (!Packet.GetMPInt2(value)) throw ESSHError("bad packet format");
}

TSSH2PacketReceiver::Transport TSSH2PacketReceiver::TransportAction(uint8_t type) { return kTransport[type]; }

void TSSH2PacketReceiver::ConsumeInput(TSSHBuffer& input) {
    // Each pass handles one complete packet, so one call drains every whole packet in input unless
    // the session starts closing.
    while (!session_.Closing) {
        // The cipher is fetched again on each pass, so a change to keys_.In between packets takes
        // effect for the next packet.
        TSSH2PacketCipher& c = CipherOf(keys_.In);
        if (State == TSSHReceiveState::AwaitHeader) {
            head_ = c.HeadLength();
            tag_ = c.TagLength();
            // Too few bytes: nothing is consumed, and State stays AwaitHeader for the next call.
            if (input.Length() < head_) return;
            Packet.Clear();
            Packet.EnsureRoom(head_);
            // Only head_ bytes are opened here, into Packet; input keeps them so that Open can
            // process the whole packet later.
            c.OpenHead(input.Data(), Packet.Tail(), keys_.SeqIn);
            Packet.Extend(head_);
            const uint32_t length = GetBE32(Packet.Data());
            const uint32_t block = uint32_t(c.BlockSize());
            // When the length field lies outside the aligned part, only the length itself must be
            // a multiple of block. Otherwise the 4 length bytes count too, so a length of 28 with
            // block 16 gives 32.
            const uint32_t aligned = c.LengthApart() ? length : length + 4;
            if (length > kMaxPacket) throw ESSHError("Too big packet");
            if (aligned < block || aligned % block != 0) throw ESSHError("Bad packet length");
            // The padding length is known now unless it lies inside the sealed part.
            if (head_ >= 5) CheckPadding(length, Packet.Data()[4]);
            // For example, a length of 28 with a 16-byte tag means 48 bytes must be in input.
            Expected = int32_t(length) + 4 + tag_;
            State = TSSHReceiveState::AwaitRest;
        }
        // In AwaitRest this uses the Expected left from an earlier call that ran short.
        if (input.Length() < Expected) return;
        const int total = Expected - tag_;
        Packet.EnsureRoom(total - head_);
        // Open writes all total bytes from the start of Packet, over the head already there. A
        // failed tag check throws before anything is consumed.
        if (!c.Open(input.Data(), size_t(total), keys_.SeqIn, Packet.Data()))
            throw ESSHError("Bad HMAC received");
        Packet.Extend(total - head_);
        input.Consume(Expected);
        State = TSSHReceiveState::AwaitHeader;
        const uint32_t length = GetBE32(Packet.Data());
        // This check repeats here because a head shorter than 5 bytes skipped it earlier.
        CheckPadding(length, Packet.Data()[4]);
        PaddingLength = Packet.Data()[4];
        // SeqIn now names the next packet; the UNIMPLEMENTED reply therefore sends SeqIn - 1.
        ++keys_.SeqIn;
        Packet.Consume(5);
        // Drops the length field and the padding byte, then keeps only the payload. For example, a
        // length of 28 with 6 padding bytes leaves 21 bytes, the type byte included.
        Packet.Truncate(int(length) - PaddingLength - 1);
        MessageType = GetByte();
        // This runs before NewKeysIn is counted, so the first NEWKEYS itself is checked as a
        // key-exchange message.
        CheckStrict();
        if (MessageType == SSH2_MSG_NEWKEYS) {
            if (keys_.Strict) keys_.SeqIn = 0;
            ++keys_.NewKeysIn;
        }
        // A packet that stopped at a question to the user holds the rest of the input
        // where it is until the session resumes.
        if (!HandleTransport() && session_.HandlePacket(*this) == TSSHPacketResult::AwaitingAnswer) return;
    }
}

void TSSH2PacketReceiver::CheckPadding(uint32_t length, uint8_t pad) {
    // At least 4 padding bytes are needed, and the padding-length byte plus one type byte must
    // remain. A length of 12 therefore allows a pad of at most 10.
    if (pad < 4 || pad > length - 2) throw ESSHError("Bad padding length");
}

void TSSH2PacketReceiver::CheckStrict() const {
    // Under strict mode, until the first NEWKEYS arrives, any message outside the key exchange
    // ends the session.
    if (keys_.Strict && keys_.NewKeysIn == 0 && !KexMessage(MessageType))
        throw ESSHError("Unexpected message during strict key exchange");
}

bool TSSH2PacketReceiver::HandleTransport() {
    // True means the packet was dealt with here and the session never sees it.
    switch (TransportAction(MessageType)) {
    case Transport::PassOn:
        return false;
    case Transport::Disconnect:
        // The first field of a DISCONNECT is read as its reason code.
        session_.PeerDisconnected(int(GetUInt32()));
        return true;
    case Transport::Drop:
        return true;
    case Transport::Unimplemented:
        // The reply names the sequence number of the packet just received.
        sender_.BeginPacket(SSH2_MSG_UNIMPLEMENTED);
        sender_.PutUInt32(keys_.SeqIn - 1);
        sender_.SendPacket();
        return true;
    }
    // Reached only for a value outside the four enumerators.
    return false;
}

}  // namespace norva
