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

class TSSH1Kex {
public:
    explicit TSSH1Kex(TSSH1Session& session) : session_(session) {}
    ~TSSH1Kex();
    bool HandlePacket(TSSHPacketReceiver& receiver);

    // MD5(host n, server n, cookie).
    static std::string ComputeSessionId(const BIGNUM* hostN, const BIGNUM* serverN,
                                        const uint8_t cookie[8]);
    // The host key as stored for trust: string e, string n.
    static std::string HostKeyBlob(const TSSHRSA& key);

    uint8_t State = 0;
    uint8_t Cookie[8] = {};
    uint32_t ProtocolFlags = 0, CipherMask = 0, AuthMask = 0;
    std::string SessionId;

private:
    TSSH1Session& session_;
};

class TSSH1PASSWDAUTH final : public TSSHPASSWDAUTH {
public:
    explicit TSSH1PASSWDAUTH(TSSH1Session& session);
    bool HandlePacket(TSSHPacketReceiver& receiver) override;
    uint8_t State = 0;

private:
    TSSH1Session& ssh1_;
};

class TSSH1Session final : public TSSHSession, public TSSH1Keys {
public:
    explicit TSSH1Session(TSSHSessionHost& host);
    ~TSSH1Session() override;

    void HandlePacket(TSSHPacketReceiver& receiver) override;
    void Disconnect(const std::string& text) override;
    // CMSG_WINDOW_SIZE (rows first) once the shell runs; before that nothing.
    void ChangeWindowSize(int cols, int rows) override;
    TSSHPacketReceiver* PacketReceiver() override { return &Receiver; }

    TSSHSessionHost& Host;
    TSSH1PacketSender Sender;
    TSSH1PacketReceiver Receiver;
    TSSH1Kex Kex;
    TSSH1PASSWDAUTH Auth;
    uint8_t ShellState = 0;

private:
    void HandleShell(TSSHPacketReceiver& r);
    std::unique_ptr<TSSH1Channel> channel_;
};

}  // namespace norva
