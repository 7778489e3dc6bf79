// SSH-1 packet layer: protocol 1.5 binary packets (random padding, CRC, whole-packet cipher).
#include <cstring>

#include "net/ssh/sshcrc.h"
#include "net/ssh/sshmsg.h"
#include "net/ssh/sshpacket.h"
#include "net/ssh/sshsession.h"

namespace norva {

// Frames SSH-1 binary packets in both directions. The sender wraps Payload as length, random
// padding, payload and CRC, and encrypts everything after the length when an outgoing cipher is
// set. The receiver undoes this on buffered input and keeps its place in State between calls, so a
// packet may arrive in pieces. HandleTransport settles transport messages itself; the rest go to
// the session's HandlePacket.
TSSH1PacketSender::TSSH1PacketSender(TSSHSession& session, TSSH1Keys& keys)
    : TSSHPacketSender(session), keys_(keys) {}

// The length field counts the payload plus the 4-byte CRC, and padding brings that to a multiple
// of 8 with 1 to 8 bytes, never 0. A payload of 10 gives length 14, pad 2 and sealed 16; a payload
// of 4 gives length 8 and pad 8.
void TSSH1PacketSender::BuildPacket(TSSHBuffer& out) {
    const int len = Payload.Length();
    const int length = len + 4;
    const int pad = 8 - length % 8;
    const int sealed = pad + length;
    out.Clear();
    out.EnsureRoom(4 + sealed);
    uint8_t* p = out.Tail();
    PutBE32(p, uint32_t(length));
    RandomBytes(p + 4, pad);
    if (len) std::memcpy(p + 4 + pad, Payload.Data(), size_t(len));
    // The CRC covers padding and payload but not the length field, and is taken before encryption.
    PutBE32(p + 4 + pad + len, SSH1CRC32(p + 4, size_t(pad + len)));
    if (keys_.CipherOut) keys_.CipherOut->Encrypt(p + 4, p + 4, size_t(sealed));
    out.Extend(4 + sealed);
}

TSSH1PacketReceiver::TSSH1PacketReceiver(TSSHSession& session, TSSH1Keys& keys)
    : TSSHPacketReceiver(session), keys_(keys) {}

void TSSH1PacketReceiver::GetMPInt(BIGNUM* value) {
    if (!Packet.GetMPInt1(value)) throw ESSHError("bad packet format");
}

void TSSH1PacketReceiver::ConsumeInput(TSSHBuffer& input) {
    while (!session_.Closing) {
        if (State == TSSHReceiveState::AwaitHeader) {
            uint32_t length;
            if (!input.GetUInt32(length)) return;
            if (length > kMaxPacket) throw ESSHError("Packet Size too big");
            if (length < 5) throw ESSHError("Bad packet length");
            // This mirrors the sender's padding rule. Expected leaves out the length field already
            // consumed, and DataLength drops the CRC and the type byte: length 14 gives pad 2,
            // Expected 16 and DataLength 9.
            PaddingLength = uint8_t(8 - length % 8);
            Expected = int32_t(length) + PaddingLength;
            DataLength = int32_t(length) - 5;
            Packet.Clear();
            State = TSSHReceiveState::AwaitRest;
        }
        // State stays AwaitRest, so the next call skips the header and keeps waiting for the same
        // body.
        if (input.Length() < Expected) return;
        Packet.EnsureRoom(Expected);
        if (keys_.CipherIn) keys_.CipherIn->Decrypt(input.Data(), Packet.Tail(), size_t(Expected));
        else std::memcpy(Packet.Tail(), input.Data(), size_t(Expected));
        Packet.Extend(Expected);
        input.Consume(Expected);
        State = TSSHReceiveState::AwaitHeader;
        if (SSH1CRC32(Packet.Data(), size_t(Expected - 4)) != GetBE32(Packet.Data() + Expected - 4))
            throw ESSHError("Bad CRC");
        Packet.Consume(PaddingLength);
        MessageType = GetByte();
        Packet.Truncate(DataLength);
        // A packet that stopped at a question to the user holds the rest of the input
        // where it is until the session resumes.
        if (!HandleTransport() && session_.HandlePacket(*this) == TSSHPacketResult::AwaitingAnswer) return;
    }
}

bool TSSH1PacketReceiver::HandleTransport() {
    // Accepts only a payload that is exactly one string, where its uint32 length plus 4 equals
    // DataLength; the sum is done in 64 bits so a length near 2^32 cannot wrap.
    auto checkString = [this] {
        uint32_t s;
        if (!Packet.PeekUInt32(s) || uint64_t(DataLength) != uint64_t(s) + 4)
            throw ESSHError("received strange string length");
    };
    // True means the message is settled here and ConsumeInput moves on to the next packet; false
    // passes it to the session.
    switch (MessageType) {
    case SSH1_MSG_DISCONNECT:
        session_.PeerDisconnected(-1);
        return true;
    case SSH1_MSG_IGNORE:
        return true;
    case SSH1_MSG_DEBUG:
        checkString();
        return true;
    case SSH1_SMSG_STDOUT_DATA:
    case SSH1_SMSG_STDERR_DATA:
    case SSH1_SMSG_AUTH_TIS_CHALLENGE:
    case SSH1_SMSG_AUTH_CCARD_CHALLENGE:
        checkString();
        return false;
    default:
        return false;
    }
}

}  // namespace norva
