// SSH-2 client (RFC 4253/4252/4254): key exchange and host-key proof, the ciphers and
// MACs of net/ssh/ssh2algs.h, password login; one "session" channel with a pty and a shell.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/ssh/ssh2algs.h"
#include "net/ssh/sshbn.h"
#include "net/ssh/sshchannel.h"
#include "net/ssh/sshpacket.h"
#include "net/ssh/sshsession.h"
#include "net/sshsession/sshauth.h"
#include "net/sshsession/sshhost.h"

namespace norva {

class TSSH2Session;

class TSSH2Channel final : public TSSHChannel {
public:
    // A window of 2 MiB, topped up once half of it is used, lets a bulk download run
    // without waiting for an adjust every few packets.
    static constexpr uint32_t kLocalWindow = 0x200000;
    static constexpr uint32_t kLocalMaxPacket = 0x8000;

    TSSH2Channel(TSSH2Session& session, uint32_t localId);

    // Sends what the remote window and maximum packet allow, nothing before the
    // channel is confirmed or while keys are being exchanged.
    void Flush() override;
    // Adds to the remote window (kept within 2^32 - 1).
    void AddRemoteWindow(uint32_t bytes);

    TDataEvent OnExtendedData = [](const uint8_t*, int) {};
    uint64_t RemoteWindow = 1000;
    uint32_t LocalWindow = kLocalWindow;
    // Bytes received since the last window adjust.
    uint32_t LocalConsumed = 0;
    uint32_t RemoteMaxPacket = 0;
    uint32_t LocalMaxPacket = kLocalMaxPacket;
    uint32_t LocalId = 0;
    uint32_t RemoteId = 0;
    bool Confirmed = false;

private:
    TSSH2Session& ssh2_;
};

class TSSHKeyAgreement;
struct TSSH2KexMethod;

// The key exchange's steps (a re-exchange runs them again from AwaitKexInit).
enum class TSSH2KexState : uint8_t { AwaitKexInit = 1, AwaitReply = 2, AwaitNewKeys = 3, Done = 4 };
// Authentication: the service request, the "none" probe, the password tries, the
// session channel's confirmation, then the connection layer.
enum class TSSH2AuthState : uint8_t {
    Start = 0, AwaitServiceAccept = 1, AwaitNoneReply = 2, AwaitPasswordReply = 3,
    AwaitChannelOpen = 4, Done = 5
};
// The session channel: its confirmation, the pty request, the shell request, running.
enum class TSSH2ShellState : uint8_t { AwaitChannel = 0, PtyRequested = 1, ShellRequested = 2, Running = 3 };

// The key exchange, first and repeated: a re-exchange the server starts runs the
// same states and keeps the session id; the host key must stay the same. Each side's
// lists name today's algorithms first and the old ones last; the method chosen is the
// first of ours the server also offers (RFC 4253, 7.1).
class TSSH2DHGSHA1Kex final : public TSSHLoginStep {
public:
    explicit TSSH2DHGSHA1Kex(TSSH2Session& session);
    ~TSSH2DHGSHA1Kex();

    void SetServerVersion(std::string v) { V_S = std::move(v); }
    void SetClientVersion(std::string v) { V_C = std::move(v); }
    // True when the message was taken.
    bool HandlePacket(TSSHPacketReceiver& receiver);
    // True from our KEXINIT until our NEWKEYS (nothing but key-exchange messages may
    // be sent then).
    bool SendingHeld() const { return State == TSSH2KexState::AwaitReply; }

    // The names agreed by the latest exchange (empty before the server's KEXINIT).
    std::string Method() const;
    const std::string& HostKeyAlgorithm() const { return hostKeyAlgorithm_; }
    // The cipher and MAC of one direction, "cipher" or "cipher+mac" as the packet cipher
    // names itself (empty before the server's KEXINIT).
    std::string CipherAgreed(bool sending) const;

    // K1 = HASH(mpint K, H, letter, session id), Kn = HASH(mpint K, H, K1 ... Kn-1),
    // joined and cut to `length` bytes (RFC 4253, 7.2), with the method's digest md.
    static std::string DeriveKey(const EVP_MD* md, const BIGNUM* k, const std::string& h, char letter,
                                 const std::string& sessionId, size_t length);
    // HASH over string V_C, V_S, I_C, I_S, K_S, then the client's and the server's
    // value (as strings of their bodies: the mpints e and f, or Q_C and Q_S), mpint K.
    static std::string ExchangeHash(const EVP_MD* md, const std::string& vc, const std::string& vs,
                                    const std::string& ic, const std::string& is, const std::string& ks,
                                    const std::string& clientValue, const std::string& serverValue,
                                    const BIGNUM* k);

    TSSH2KexState State = TSSH2KexState::AwaitKexInit;
    std::string V_S, V_C;
    std::string HostKey;  // K_S of the first exchange

private:
    void ReadServerKexInit(TSSHPacketReceiver& r);
    void SendKexInit();
    void HandleReply(TSSHPacketReceiver& r);
    // From the host key's trust on: NEWKEYS and the new keys. While the host-key
    // question waits the reply is checked and nothing is sent yet.
    void FinishReply();
    void Continue(TSSHQuestion question) override;

    // The checked reply, kept while the host-key question waits.
    struct Reply {
        std::string hostKey, keyType, hash;
        BNPtr k;
    };

    TSSH2Session& session_;
    Reply reply_;
    const TSSH2KexMethod* method_ = nullptr;
    std::string hostKeyAlgorithm_;
    std::unique_ptr<TSSHKeyAgreement> agreement_;
    std::string I_C, I_S;
    bool sentKexInit_ = false;
    bool firstExchange_ = true;
    bool ignoreGuess_ = false;
    // Agreed for the exchange under way (the MAC null for an AEAD cipher).
    const TSSH2CipherSpec* cipherIn_ = nullptr;
    const TSSH2CipherSpec* cipherOut_ = nullptr;
    const TSSH2MacSpec* macIn_ = nullptr;
    const TSSH2MacSpec* macOut_ = nullptr;
    std::unique_ptr<TSSH2PacketCipher> newIn_;
};

class TSSH2PASSWDAUTH final : public TSSHPASSWDAUTH {
public:
    explicit TSSH2PASSWDAUTH(TSSH2Session& session);
    bool HandlePacket(TSSHPacketReceiver& receiver) override;
    TSSH2AuthState State = TSSH2AuthState::Start;

private:
    // One step per state.
    void RequestService();
    void OnServiceAccept(uint8_t type);
    void OnLoginReply(TSSHPacketReceiver& r);
    // From the question on: the "none" probe with the user name, the password request.
    void SendNoneRequest();
    void SendPassword();
    void Continue(TSSHQuestion question) override;
    bool OnChannelOpen(TSSHPacketReceiver& r);
    bool OnConnected(TSSHPacketReceiver& r);
    void SendPasswordRequest();
    TSSH2Session& ssh2_;
};

class TSSH2Session final : public TSSHSession, public TSSH2Keys {
public:
    explicit TSSH2Session(TSSHSessionHost& host);
    ~TSSH2Session() override;

    TSSHPacketResult HandlePacket(TSSHPacketReceiver& receiver) override;
    TSSHPacketResult Resume() override;
    void Disconnect(const std::string& text) override;
    void PeerDisconnected(int reason) override;
    // window-change once the channel is confirmed; before that the size waits for the
    // pty request, and during a key exchange it is sent when the exchange ends.
    void ChangeWindowSize(int cols, int rows) override;
    TSSHPacketReceiver* PacketReceiver() override { return &Receiver; }

    void AddChannel(std::unique_ptr<TSSH2Channel> channel);
    TSSH2Channel* FindChannel(uint32_t localId);
    void RemoveChannel(uint32_t localId);
    TSSH2Channel* Main() { return static_cast<TSSH2Channel*>(MainChannel); }

    // Opens the session channel (after login).
    void OpenSessionChannel();
    // The key exchange finished its NEWKEYS: held output may go.
    void KexDone();

    TSSHSessionHost& Host;
    TSSH2PacketSender Sender;
    TSSH2PacketReceiver Receiver;
    TSSH2DHGSHA1Kex Kex;
    TSSH2PASSWDAUTH Auth;
    TSSH2ShellState ShellState = TSSH2ShellState::AwaitChannel;
    std::string SessionId;
    std::vector<std::unique_ptr<TSSH2Channel>> Channels;
    // The server's reason code and text of its DISCONNECT (code 0 when none came).
    int PeerReason = 0;
    std::string PeerText;

private:
    void HandleConnection(TSSHPacketReceiver& r);
    // The pty and shell requests, driven by the replies; true when the message was one.
    bool AdvanceShell(uint8_t type, TSSH2Channel* main);
    void RequestPty(TSSH2Channel& main);
    void RequestShell(TSSH2Channel& main);
    // The connection layer's messages once the shell runs.
    void RefuseGlobalRequest(TSSHPacketReceiver& r);
    void RefuseChannelOpen(TSSHPacketReceiver& r);
    // Hands the data to the channel; returns it (null when unknown) and its size in adjust.
    TSSH2Channel* ChannelData(TSSHPacketReceiver& r, uint32_t& adjust);
    void ChannelEof(TSSHPacketReceiver& r, const TSSH2Channel* main);
    // False when the channel is unknown (the session is then closing).
    bool RefuseChannelRequest(TSSHPacketReceiver& r);
    // Counts received bytes and tops up the window once half of it is used.
    void ConsumeWindow(TSSH2Channel& ch, uint32_t bytes);
    void SendWindowChange(int cols, int rows);
    bool pendingResize_ = false;
};

}  // namespace norva
