// SSH packet layer: building and framing the binary packets of protocol 2.0 (RFC 4253) and 1.5.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "net/ssh/ssh2crypt.h"
#include "net/ssh/sshcipher.h"
#include "net/ssh/sshutil.h"

namespace norva {

class TSSHSession;

// The key state the SSH-2 packet code reads; a SSH-2 session derives from it (besides
// TSSHSession). Each direction's cipher and MAC come as one packet cipher, null until
// the first NEWKEYS (packets go in the clear). The sequence numbers count every packet
// from 0 and wrap at 2^32.
struct TSSH2Keys {
    std::unique_ptr<TSSH2PacketCipher> In, Out;
    uint32_t SeqIn = 0, SeqOut = 0;
    // Strict key exchange, agreed in the first KEXINITs: each NEWKEYS sent or received
    // restarts that direction's sequence number at 0, and until the first NEWKEYS
    // arrives nothing but key-exchange messages may come (a packet slipped in or
    // dropped by someone on the path then ends the connection).
    bool Strict = false;
    // NEWKEYS messages the peer has sent: 1 after the first exchange, one more per
    // re-exchange.
    uint32_t NewKeysIn = 0;
};

// The SSH-1 cipher state: null until the session key is sent.
struct TSSH1Keys {
    std::unique_ptr<TSSHCipher> CipherIn, CipherOut;
};

// Builds one message as BeginPacket, the fields, SendPacket. Sending is immediate.
class TSSHPacketSender {
public:
    explicit TSSHPacketSender(TSSHSession& session);
    virtual ~TSSHPacketSender();
    TSSHPacketSender(const TSSHPacketSender&) = delete;
    TSSHPacketSender& operator=(const TSSHPacketSender&) = delete;

    // Frames Payload into out (cleared first): padding, checksum or MAC, encryption.
    virtual void BuildPacket(TSSHBuffer& out) = 0;
    // The protocol's mpint form.
    virtual void PutMPInt(const BIGNUM* value) = 0;

    void BeginPacket(uint8_t type);
    void PutByte(uint8_t v) { Payload.PutByte(v); }
    void PutBoolean(bool v) { Payload.PutByte(v ? 1 : 0); }
    void PutUInt32(uint32_t v) { Payload.PutUInt32(v); }
    void PutString(std::string_view s) { Payload.PutString(s); }
    void PutString(const void* bytes, int len) { Payload.PutString(bytes, len); }
    void PutBytes(const void* bytes, int len) { Payload.Append(bytes, len); }
    // BuildPacket, then the whole packet to TSSHSession::SendRaw; the payload is wiped
    // afterwards. A failed send sets Closing and raises ESSHError "connection lost
    // while sending".
    void SendPacket();

    // Type byte and fields of the message being built.
    TSSHBuffer Payload{1000};

protected:
    TSSHSession& session_;

private:
    TSSHBuffer out_{1000};
};

// Frames the inbound byte stream into packets, checks and dispatches them. While a
// packet is handled, the readers read its fields from Packet, whose unread bytes are
// exactly the rest of the message (padding, MAC and checksum are cut off). Readers
// raise ESSHError "bad packet format" when the message has too few bytes left.
// Where the framing of the next packet stands: its header (the length) not yet read, or
// the header read and the rest awaited.
enum class TSSHReceiveState : uint8_t { AwaitHeader = 0, AwaitRest = 1 };

class TSSHPacketReceiver {
public:
    explicit TSSHPacketReceiver(TSSHSession& session);
    virtual ~TSSHPacketReceiver();
    TSSHPacketReceiver(const TSSHPacketReceiver&) = delete;
    TSSHPacketReceiver& operator=(const TSSHPacketReceiver&) = delete;

    uint8_t GetByte();
    bool GetBoolean() { return GetByte() != 0; }
    uint32_t GetUInt32();
    // Into a big number the caller created.
    virtual void GetMPInt(BIGNUM* value) = 0;
    std::string GetString();
    void GetBytes(void* dest, int count);
    // The unread rest of the message.
    std::string_view Rest() const { return Packet.View(); }

    // Frames and handles every complete packet at the front of input, consuming it,
    // until the input runs short, the session is Closing, or a packet's handling stops
    // at a question to the user (what follows it stays in input). Bytes of a packet not yet
    // complete stay in input. Framing and check failures raise ESSHError.
    virtual void ConsumeInput(TSSHBuffer& input) = 0;

    TSSHReceiveState State = TSSHReceiveState::AwaitHeader;
    uint8_t MessageType = 0;
    int32_t Expected = 0;
    uint8_t PaddingLength = 0;
    TSSHBuffer Packet{1000};

protected:
    TSSHSession& session_;
};

class TSSH2PacketSender final : public TSSHPacketSender {
public:
    TSSH2PacketSender(TSSHSession& session, TSSH2Keys& keys);
    // uint32 (1 + L + padding), byte padding, payload, random padding (4 to block + 3
    // bytes, aligned as the packet cipher asks), sealed by the packet cipher with SeqOut
    // (MAC or tag behind it); SeqOut + 1 (0 after a NEWKEYS under strict key exchange).
    void BuildPacket(TSSHBuffer& out) override;
    void PutMPInt(const BIGNUM* value) override { Payload.PutMPInt2(value); }

private:
    TSSH2Keys& keys_;
};


class TSSH2PacketReceiver final : public TSSHPacketReceiver {
public:
    static constexpr uint32_t kMaxPacket = 10'000'000;

    // Replies (UNIMPLEMENTED) go out through sender.
    TSSH2PacketReceiver(TSSHSession& session, TSSH2Keys& keys, TSSH2PacketSender& sender);
    void GetMPInt(BIGNUM* value) override;
    // ESSHError "Too big packet" (length over kMaxPacket), "Bad packet length" (shorter
    // than a block, not block-aligned), "Bad padding length" (under 4 or leaving no
    // type byte), "Bad HMAC received" (MAC or AEAD tag), and under strict key exchange
    // "Unexpected message during strict key exchange".
    void ConsumeInput(TSSHBuffer& input) override;
    // Transport messages that need no protocol state: DISCONNECT, IGNORE, DEBUG, and
    // UNIMPLEMENTED replies to message numbers no layer of ours uses. True when taken.
    bool HandleTransport();

    // What HandleTransport does with a message number.
    enum class Transport : uint8_t { PassOn, Disconnect, Drop, Unimplemented };
    static Transport TransportAction(uint8_t type);

private:
    // "Bad padding length": under 4, or leaving no type byte.
    static void CheckPadding(uint32_t length, uint8_t pad);
    // Throws when the message may not come now (strict key exchange).
    void CheckStrict() const;

    TSSH2Keys& keys_;
    TSSH2PacketSender& sender_;
    int head_ = 8;
    int tag_ = 0;
};

class TSSH1PacketSender final : public TSSHPacketSender {
public:
    TSSH1PacketSender(TSSHSession& session, TSSH1Keys& keys);
    // uint32 length (L + 4), 1 to 8 random padding bytes, payload, uint32 SSH1CRC32 of
    // padding and payload; everything after the length encrypted once a cipher is set.
    void BuildPacket(TSSHBuffer& out) override;
    void PutMPInt(const BIGNUM* value) override { Payload.PutMPInt1(value); }

private:
    TSSH1Keys& keys_;
};

class TSSH1PacketReceiver final : public TSSHPacketReceiver {
public:
    static constexpr uint32_t kMaxPacket = 10'000'000;

    TSSH1PacketReceiver(TSSHSession& session, TSSH1Keys& keys);
    void GetMPInt(BIGNUM* value) override;
    // ESSHError "Packet Size too big" (over kMaxPacket), "Bad packet length" (under 5),
    // "Bad CRC", "received strange string length".
    void ConsumeInput(TSSHBuffer& input) override;
    // DISCONNECT, IGNORE, DEBUG taken; the single-string messages (data, challenges)
    // have their string length checked and are passed on. True when taken.
    bool HandleTransport();

    // Bytes of the message after its type byte.
    int32_t DataLength = 0;

private:
    TSSH1Keys& keys_;
};

}  // namespace norva
