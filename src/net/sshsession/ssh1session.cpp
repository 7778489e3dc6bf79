// SSH-1.5 client: key exchange, authentication, shell and channel.
#include "net/sshsession/ssh1session.h"

#include "net/ssh/sshdes.h"
#include "net/ssh/sshhash.h"
#include "net/ssh/sshmsg.h"

#include <openssl/crypto.h>

#include <algorithm>

namespace norva {

namespace {
constexpr uint32_t kAuthPassword = 1u << 3;  // SSH_AUTH_PASSWORD
}

// --- channel ---

TSSH1Channel::TSSH1Channel(TSSH1Session& session) : TSSHChannel(session), ssh1_(session) {}

// Splits the input into pieces of at most kPiece bytes and flushes after each one. For example,
// 1300 bytes go out as STDIN_DATA packets of 512, 512 and 276 bytes.
void TSSH1Channel::Write(const void* bytes, int len) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    while (len > 0) {
        const int n = std::min(len, kPiece);
        Append(p, n);
        Flush();
        p += n;
        len -= n;
    }
}

// Sends the whole of OutBuffer, not only the last piece. Once Disconnect has set Closing, the loop
// sends nothing and any bytes left stay in OutBuffer.
void TSSH1Channel::Flush() {
    while (OutBuffer.Length() > 0 && !ssh1_.Closing) {
        const int n = std::min(OutBuffer.Length(), kPiece);
        ssh1_.Sender.BeginPacket(SSH1_CMSG_STDIN_DATA);
        ssh1_.Sender.PutString(OutBuffer.Data(), n);
        ssh1_.Sender.SendPacket();
        OutBuffer.Consume(n);
    }
    OutBuffer.SetCapacity(4096);
}

// --- key exchange ---

TSSH1Kex::~TSSH1Kex() = default;

// Both ends must compute the same session id. That is why the order (host modulus, server modulus,
// the 8-byte cookie) must not change.
std::string TSSH1Kex::ComputeSessionId(const BIGNUM* hostN, const BIGNUM* serverN,
                                       const uint8_t cookie[8]) {
    TSSHMD5 md5;
    md5.Update(BNToBytes(hostN));
    md5.Update(BNToBytes(serverN));
    md5.Update(cookie, 8);
    return md5.Final();
}

// Lays out e, then n, as SSH strings. This is the rsa1 blob that the known-hosts check compares.
std::string TSSH1Kex::HostKeyBlob(const TSSHRSA& key) {
    TSSHBuffer b(600);
    b.PutString(BNToBytes(key.E()));
    b.PutString(BNToBytes(key.N()));
    return std::string(b.View());
}

// Returns true when it used the packet. Returning false passes the packet on, so a SUCCESS that
// ends the exchange also starts the user-name step.
bool TSSH1Kex::HandlePacket(TSSHPacketReceiver& r) {
    if (State == TSSH1KexState::AwaitKeyAccepted) {
        if (r.MessageType != SSH1_SMSG_SUCCESS) throw ESSHError("key exchange failed");
        State = TSSH1KexState::Done;
        return false;  // authentication starts on it
    }
    // After Done, every packet falls through to authentication and the shell.
    if (State != TSSH1KexState::AwaitPublicKey) return false;
    if (r.MessageType != SSH1_SMSG_PUBLIC_KEY) throw ESSHError("First packet is not public key");
    // The reads follow the PUBLIC_KEY field order: cookie, server key, host key, protocol flags,
    // cipher mask, auth mask.
    r.GetBytes(Cookie, 8);
    serverKey_ = std::make_unique<TSSHRSA>();
    hostKey_ = std::make_unique<TSSHRSA>();
    serverKey_->ReadPublicKey(r);
    hostKey_->ReadPublicKey(r);
    ProtocolFlags = r.GetUInt32();
    CipherMask = r.GetUInt32();
    AuthMask = r.GetUInt32();
    // 3DES is the only cipher this client sends, so a server whose mask lacks it is refused.
    if (!(CipherMask & (1u << SSH1_CIPHER_3DES))) throw ESSHError("Server do not support my cipher");
    SendSessionKey();
    return true;
}

void TSSH1Kex::SendSessionKey() {
    const TSSHRSA& serverKey = *serverKey_;
    const TSSHRSA& hostKey = *hostKey_;
    if (!HostKeyTrusted(session_.Host, "rsa1", HostKeyBlob(hostKey))) return;   // Resume() comes back here

    SessionId = ComputeSessionId(hostKey.N(), serverKey.N(), Cookie);
    uint8_t sessionKey[32];
    PrivateRandomBytes(sessionKey, 32);
    std::string v(reinterpret_cast<const char*>(sessionKey), 32);
    // MD5 gives 16 bytes, so only the first 16 of the 32 key bytes are XORed with the session id.
    // The unmasked sessionKey is kept for the ciphers.
    for (int i = 0; i < 16; ++i) v[i] = char(v[i] ^ SessionId[i]);
    BNPtr value = BNFromBytes(v);
    OPENSSL_cleanse(v.data(), v.size());

    // The key of the smaller modulus wraps first (the host key on equality).
    const bool serverFirst = BN_cmp(serverKey.N(), hostKey.N()) < 0;
    const TSSHRSA& first = serverFirst ? serverKey : hostKey;
    const TSSHRSA& second = serverFirst ? hostKey : serverKey;
    BNPtr inner = first.PublicEncrypt(value.get());
    BNPtr outer = second.PublicEncrypt(inner.get());
    // The keys are dropped only after wrapping. Until this point they must survive a pending
    // host-key question.
    serverKey_.reset();
    hostKey_.reset();

    auto& s = session_.Sender;
    s.BeginPacket(SSH1_CMSG_SESSION_KEY);
    s.PutByte(SSH1_CIPHER_3DES);
    // The cookie from PUBLIC_KEY is echoed back to the server.
    s.PutBytes(Cookie, 8);
    s.PutMPInt(outer.get());
    s.PutUInt32(1);
    s.SendPacket();

    // The ciphers are installed only after SESSION_KEY has been sent. That packet goes out in the
    // clear, and the SUCCESS reply and everything after it use 3DES.
    State = TSSH1KexState::AwaitKeyAccepted;
    auto in = std::make_unique<TSSH1DES3>();
    auto out = std::make_unique<TSSH1DES3>();
    in->SetIV(nullptr);
    out->SetIV(nullptr);
    in->SetKey(sessionKey);
    out->SetKey(sessionKey);
    // Both ciphers have taken the key, so the raw bytes can be wiped.
    OPENSSL_cleanse(sessionKey, sizeof sessionKey);
    session_.CipherIn = std::move(in);
    session_.CipherOut = std::move(out);
}

// --- authentication ---

TSSH1PASSWDAUTH::TSSH1PASSWDAUTH(TSSH1Session& session) : TSSHPASSWDAUTH(session), ssh1_(session) {}

// In SendUser state the packet itself is ignored: the SUCCESS handed on by the key exchange just
// triggers CMSG_USER.
bool TSSH1PASSWDAUTH::HandlePacket(TSSHPacketReceiver& r) {
    switch (State) {
    case TSSH1AuthState::SendUser:
        SendUser();
        return true;
    case TSSH1AuthState::AwaitReply:
        if (r.MessageType == SSH1_SMSG_SUCCESS) {
            State = TSSH1AuthState::Done;
            return false;  // the shell step goes on with it
        }
        if (r.MessageType != SSH1_SMSG_FAILURE) throw ESSHError("strange response from server");
        // Each FAILURE after the user name asks for a password again. State stays AwaitReply and
        // no tries are counted.
        if (!(ssh1_.Kex.AuthMask & kAuthPassword))
            throw ESSHError("Server does not support password auth");
        SendPassword();
        return true;
    case TSSH1AuthState::Done:
        return false;
    }
    return false;
}

void TSSH1PASSWDAUTH::SendUser() {
    // When Given returns false, nothing is sent and State stays SendUser. Continue(UserName) then
    // calls this again.
    if (!Given(ssh1_.AskUserName(UserName), TSSHQuestion::UserName, "user cancel")) return;
    auto& s = ssh1_.Sender;
    s.BeginPacket(SSH1_CMSG_USER);
    s.PutString(UserName);
    s.SendPacket();
    State = TSSH1AuthState::AwaitReply;
}

void TSSH1PASSWDAUTH::SendPassword() {
    if (!Given(ssh1_.AskPassword(Password), TSSHQuestion::Password, "user cancel")) return;
    auto& s = ssh1_.Sender;
    s.BeginPacket(SSH1_CMSG_AUTH_PASSWORD);
    s.PutString(Password);
    // The password is wiped as soon as it has been copied into the packet, before sending.
    WipeString(Password);
    s.SendPacket();
}

void TSSH1PASSWDAUTH::Continue(TSSHQuestion question) {
    if (question == TSSHQuestion::UserName) SendUser();
    else SendPassword();
}

// --- session ---

TSSH1Session::TSSH1Session(TSSHSessionHost& host)
    : Host(host), Sender(*this, *this), Receiver(*this, *this), Kex(*this), Auth(*this) {}

// MainChannel is nulled before channel_, which it points to, is destroyed with the members.
TSSH1Session::~TSSH1Session() { MainChannel = nullptr; }

void TSSH1Session::Disconnect(const std::string& text) {
    // Closing is set before the send, so it stays set even if sending throws. A second call then
    // does nothing.
    if (Closing) return;
    Sender.BeginPacket(SSH1_MSG_DISCONNECT);
    Sender.PutString(text);
    Closing = true;
    try {
        Sender.SendPacket();
    } catch (const ESSHError&) {
    }
}

void TSSH1Session::ChangeWindowSize(int cols, int rows) {
    if (!MainChannel || Closing) return;
    Sender.BeginPacket(SSH1_CMSG_WINDOW_SIZE);
    // The two zeros after rows and cols are the pixel sizes.
    Sender.PutUInt32(uint32_t(rows));
    Sender.PutUInt32(uint32_t(cols));
    Sender.PutUInt32(0);
    Sender.PutUInt32(0);
    Sender.SendPacket();
}

TSSHPacketResult TSSH1Session::HandlePacket(TSSHPacketReceiver& receiver) {
    // The packet goes to the key exchange, then authentication, then the shell, each one only if
    // the one before returned false.
    if (!Kex.HandlePacket(receiver) && !Auth.HandlePacket(receiver)) HandleShell(receiver);
    return LoginResult(Kex, Auth);
}

TSSHPacketResult TSSH1Session::Resume() { return ResumeLogin(Kex, Auth); }

void TSSH1Session::HandleShell(TSSHPacketReceiver& r) {
    switch (ShellState) {
    case TSSH1ShellState::Start:
        Sender.BeginPacket(SSH1_CMSG_REQUEST_PTY);
        Sender.PutString(Host.TermType());
        Sender.PutUInt32(uint32_t(Host.Rows()));
        Sender.PutUInt32(uint32_t(Host.Cols()));
        Sender.PutUInt32(0);
        Sender.PutUInt32(0);
        // A single 0 byte ends an empty terminal-mode list.
        Sender.PutByte(0);
        Sender.SendPacket();
        ShellState = TSSH1ShellState::PtyRequested;
        return;
    case TSSH1ShellState::PtyRequested:
        // This packet is the server's answer to REQUEST_PTY.
        if (r.MessageType != SSH1_SMSG_SUCCESS) throw ESSHError("server refused pty allocation");
        Sender.BeginPacket(SSH1_CMSG_EXEC_SHELL);
        Sender.SendPacket();
        ShellState = TSSH1ShellState::Running;
        // The channel exists only from here, so ChangeWindowSize sends nothing before this point.
        channel_ = std::make_unique<TSSH1Channel>(*this);
        channel_->OnData = [this](const uint8_t* b, int n) { Host.ChannelData(b, n); };
        MainChannel = channel_.get();
        Host.FireSessionConnected(0);
        return;
    case TSSH1ShellState::Running:
        break;
    }
    switch (r.MessageType) {
    // Replies to requests are ignored once the shell runs.
    case SSH1_SMSG_SUCCESS:
    case SSH1_SMSG_FAILURE:
        return;
    case SSH1_SMSG_STDOUT_DATA:
    // stderr data is delivered on the same stream as stdout.
    case SSH1_SMSG_STDERR_DATA: {
        const std::string data = r.GetString();
        if (MainChannel)
            MainChannel->FireData(reinterpret_cast<const uint8_t*>(data.data()), int(data.size()));
        return;
    }
    case SSH1_SMSG_EXITSTATUS:
        Sender.BeginPacket(SSH1_CMSG_EXIT_CONFIRMATION);
        Sender.SendPacket();
        Disconnect("end");
        return;
    // Forwarding opens are refused by echoing back the server's channel number.
    case SSH1_SMSG_X11_OPEN:
    case SSH1_MSG_PORT_OPEN:
    case SSH1_SMSG_AGENT_OPEN: {
        const uint32_t remote = r.GetUInt32();
        Sender.BeginPacket(SSH1_MSG_CHANNEL_OPEN_FAILURE);
        Sender.PutUInt32(remote);
        Sender.SendPacket();
        return;
    }
    default:
        // Any other message ends the session.
        throw ESSHError("unimplemented message");
    }
}

}  // namespace norva
