// SSH packet layer: sender and receiver bases shared by both protocol versions.
#include "net/ssh/sshpacket.h"

#include "net/ssh/sshsession.h"

namespace norva {

TSSHPacketSender::TSSHPacketSender(TSSHSession& session) : session_(session) {}
TSSHPacketSender::~TSSHPacketSender() = default;

// Each payload starts with its message type byte; the fields are appended after it.
void TSSHPacketSender::BeginPacket(uint8_t type) {
    Payload.Clear();
    Payload.PutByte(type);
}

void TSSHPacketSender::SendPacket() {
    BuildPacket(out_);
    // The payload is wiped as soon as out_ is built, before the bytes go out.
    Payload.Wipe();
    const int sent = session_.SendRaw(out_.Data(), out_.Length());
    const bool ok = sent >= 0;
    // out_ is cleared whether or not the send succeeded.
    out_.Clear();
    if (!ok) {
        // The session is marked as closing before the error is raised.
        session_.Closing = true;
        throw ESSHError("connection lost while sending");
    }
}

TSSHPacketReceiver::TSSHPacketReceiver(TSSHSession& session) : session_(session) {}
TSSHPacketReceiver::~TSSHPacketReceiver() = default;

uint8_t TSSHPacketReceiver::GetByte() {
    uint8_t v;
    // A short or malformed read becomes the single error "bad packet format".
    if (!Packet.GetByte(v)) throw ESSHError("bad packet format");
    return v;
}

uint32_t TSSHPacketReceiver::GetUInt32() {
    uint32_t v;
    if (!Packet.GetUInt32(v)) throw ESSHError("bad packet format");
    return v;
}

std::string TSSHPacketReceiver::GetString() {
    std::string s;
    if (!Packet.GetString(s)) throw ESSHError("bad packet format");
    return s;
}

void TSSHPacketReceiver::GetBytes(void* dest, int count) {
    // Fewer than count bytes left raises the same error as the other readers.
    if (!Packet.Read(dest, count)) throw ESSHError("bad packet format");
}

}  // namespace norva
