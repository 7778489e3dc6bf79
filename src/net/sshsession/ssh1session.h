// SSH-1.5 client: server keys, RSA-wrapped session key, SSH-1 triple DES, password login,
// pty and shell, and the interactive stream.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "net/ssh/sshchannel.h"
#include "net/ssh/sshpacket.h"
#include "net/ssh/sshrsa.h"
#include "net/ssh/sshsession.h"
#include "net/sshsession/sshauth.h"
#include "net/sshsession/sshhost.h"

namespace norva {

class TSSH1Session;

// No window: everything written goes out at once, in STDIN_DATA of at most 512 bytes.
class TSSH1Channel final : public TSSHChannel {
public:
    static constexpr int kPiece = 512;
    explicit TSSH1Channel(TSSH1Session& session);
    void Write(const void* bytes, int len) override;
    void Flush() override;

private:
    TSSH1Session& ssh1_;
};

// The key exchange: the server's keys, the answer to our session key, then done.
enum class TSSH1KexState : uint8_t { AwaitPublicKey = 0, AwaitKeyAccepted = 1, Done = 2 };
// Authentication: the user name, then passwords until the server accepts.
enum class TSSH1AuthState : uint8_t { SendUser = 0, AwaitReply = 1, Done = 3 };
// The pty request, then the shell running.
enum class TSSH1ShellState : uint8_t { Start = 0, PtyRequested = 1, Running = 3 };

class TSSH1Kex final : public TSSHLoginStep {
public:
    explicit TSSH1Kex(TSSH1Session& session) : session_(session) {}
    ~TSSH1Kex();
    bool HandlePacket(TSSHPacketReceiver& receiver);

    // MD5(host n, server n, cookie).
    static std::string ComputeSessionId(const BIGNUM* hostN, const BIGNUM* serverN,
                                        const uint8_t cookie[8]);
    // The host key as stored for trust: string e, string n.
    static std::string HostKeyBlob(const TSSHRSA& key);

    TSSH1KexState State = TSSH1KexState::AwaitPublicKey;
    uint8_t Cookie[8] = {};
    uint32_t ProtocolFlags = 0, CipherMask = 0, AuthMask = 0;
    std::string SessionId;

private:
    // From the host key's trust on: the session key, wrapped by both keys. While the
    // host-key question waits the server's keys are read and nothing is sent yet.
    void SendSessionKey();
    void Continue(TSSHQuestion) override { SendSessionKey(); }

    TSSH1Session& session_;
    // The server's keys, from its PUBLIC_KEY until the session key is sent.
    std::unique_ptr<TSSHRSA> serverKey_, hostKey_;
};

class TSSH1PASSWDAUTH final : public TSSHPASSWDAUTH {
public:
    explicit TSSH1PASSWDAUTH(TSSH1Session& session);
    bool HandlePacket(TSSHPacketReceiver& receiver) override;
    TSSH1AuthState State = TSSH1AuthState::SendUser;

private:
    // From the question on: CMSG_USER, CMSG_AUTH_PASSWORD.
    void SendUser();
    void SendPassword();
    void Continue(TSSHQuestion question) override;
    TSSH1Session& ssh1_;
};

class TSSH1Session final : public TSSHSession, public TSSH1Keys {
public:
    explicit TSSH1Session(TSSHSessionHost& host);
    ~TSSH1Session() override;

    TSSHPacketResult HandlePacket(TSSHPacketReceiver& receiver) override;
    TSSHPacketResult Resume() override;
    void Disconnect(const std::string& text) override;
    // CMSG_WINDOW_SIZE (rows first) once the shell runs; before that nothing.
    void ChangeWindowSize(int cols, int rows) override;
    TSSHPacketReceiver* PacketReceiver() override { return &Receiver; }

    TSSHSessionHost& Host;
    TSSH1PacketSender Sender;
    TSSH1PacketReceiver Receiver;
    TSSH1Kex Kex;
    TSSH1PASSWDAUTH Auth;
    TSSH1ShellState ShellState = TSSH1ShellState::Start;

private:
    void HandleShell(TSSHPacketReceiver& r);
    std::unique_ptr<TSSH1Channel> channel_;
};

}  // namespace norva
