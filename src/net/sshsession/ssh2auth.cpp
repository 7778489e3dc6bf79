// SSH-2 user authentication (RFC 4252): "none", then "password".
#include "net/sshsession/ssh2session.h"

#include "net/ssh/sshmsg.h"

namespace norva {

// Tries counts password retries after the first. Tracing it: the first password leaves Tries at 1,
// the second sets it to 0, and a third failure throws. That allows two passwords in all.
TSSH2PASSWDAUTH::TSSH2PASSWDAUTH(TSSH2Session& session) : TSSHPASSWDAUTH(session), ssh2_(session) {
    Tries = 1;
}

void TSSH2PASSWDAUTH::SendPasswordRequest() {
    auto& s = ssh2_.Sender;
    s.BeginPacket(SSH2_MSG_USERAUTH_REQUEST);
    s.PutString(UserName);
    s.PutString("ssh-connection");
    s.PutString("password");
    s.PutBoolean(false);
    s.PutString(Password);
    WipeString(Password);
    s.SendPacket();
}

bool TSSH2PASSWDAUTH::HandlePacket(TSSHPacketReceiver& r) {
    const uint8_t type = r.MessageType;
    // A banner may come at any time before the login succeeds (RFC 4252, 5.4).
    if (type == SSH2_MSG_USERAUTH_BANNER && State >= TSSH2AuthState::AwaitServiceAccept &&
        State <= TSSH2AuthState::AwaitPasswordReply) {
        const std::string text = r.GetString();
        ssh2_.Host.Banner(text);
        return true;
    }
    switch (State) {
    case TSSH2AuthState::Start:
        // The packet, handed on by the key exchange, only triggers the service request.
        RequestService();
        return true;
    case TSSH2AuthState::AwaitServiceAccept:
        OnServiceAccept(type);
        return true;
    case TSSH2AuthState::AwaitNoneReply:
    case TSSH2AuthState::AwaitPasswordReply:
        OnLoginReply(r);
        return true;
    case TSSH2AuthState::AwaitChannelOpen:
        // Packets this step does not recognise return false, so the connection layer sees them.
        return OnChannelOpen(r);
    case TSSH2AuthState::Done:
        return OnConnected(r);
    }
    return false;
}

void TSSH2PASSWDAUTH::RequestService() {
    auto& s = ssh2_.Sender;
    s.BeginPacket(SSH2_MSG_SERVICE_REQUEST);
    s.PutString("ssh-userauth");
    s.SendPacket();
    State = TSSH2AuthState::AwaitServiceAccept;
}

void TSSH2PASSWDAUTH::OnServiceAccept(uint8_t type) {
    if (type != SSH2_MSG_SERVICE_ACCEPT) throw ESSHError("Server rejected auth request");
    SendNoneRequest();
}

void TSSH2PASSWDAUTH::SendNoneRequest() {
    // When Given returns false, nothing is sent and the state is unchanged. Continue(UserName)
    // calls this again.
    if (!Given(ssh2_.AskUserName(UserName), TSSHQuestion::UserName, "user cancelled")) return;
    auto& s = ssh2_.Sender;
    s.BeginPacket(SSH2_MSG_USERAUTH_REQUEST);
    s.PutString(UserName);
    s.PutString("ssh-connection");
    s.PutString("none");
    s.SendPacket();
    State = TSSH2AuthState::AwaitNoneReply;
}

void TSSH2PASSWDAUTH::OnLoginReply(TSSHPacketReceiver& r) {
    const uint8_t type = r.MessageType;
    // The "none" request is a probe. Success means no password is needed, and failure carries the
    // methods the server allows.
    const bool probe = State == TSSH2AuthState::AwaitNoneReply;
    if (type == SSH2_MSG_USERAUTH_SUCCESS) {
        ssh2_.OpenSessionChannel();
        State = TSSH2AuthState::AwaitChannelOpen;
        return;
    }
    // Any reply other than success or failure ends the login.
    if (type != SSH2_MSG_USERAUTH_FAILURE) throw ESSHError(probe ? "Faint" : "faint");
    if (probe) {
        if (!NameListHas(r.GetString(), "password"))
            throw ESSHError("Server does not support password auth");
    } else if (Tries == 0) {
        throw ESSHError("Too many tries");
    }
    SendPassword();
}

void TSSH2PASSWDAUTH::SendPassword() {
    if (!Given(ssh2_.AskPassword(Password), TSSHQuestion::Password, "user cancelled")) return;
    // Only a reply to a password request counts against Tries.
    if (State == TSSH2AuthState::AwaitPasswordReply) --Tries;   // the "none" probe is no try
    SendPasswordRequest();
    State = TSSH2AuthState::AwaitPasswordReply;
}

void TSSH2PASSWDAUTH::Continue(TSSHQuestion question) {
    if (question == TSSHQuestion::UserName) SendNoneRequest();
    else SendPassword();
}

bool TSSH2PASSWDAUTH::OnChannelOpen(TSSHPacketReceiver& r) {
    const uint8_t type = r.MessageType;
    if (type == SSH2_MSG_CHANNEL_OPEN_FAILURE) throw ESSHError("server refuses open channel");
    // Global requests (OpenSSH announces its host keys) may come first.
    if (type != SSH2_MSG_CHANNEL_OPEN_CONFIRMATION) return false;
    TSSH2Channel* ch = ssh2_.Main();
    // The recipient channel must be our LocalId, or the open counts as refused.
    if (!ch || r.GetUInt32() != ch->LocalId) throw ESSHError("server refuses open channel");
    ch->RemoteId = r.GetUInt32();
    ch->RemoteWindow = r.GetUInt32();
    ch->RemoteMaxPacket = r.GetUInt32();
    ch->Confirmed = true;
    ch->OnData = [this](const uint8_t* b, int n) { ssh2_.Host.ChannelData(b, n); };
    // Extended data, such as stderr, goes to the same callback.
    ch->OnExtendedData = ch->OnData;
    State = TSSH2AuthState::Done;
    return false;  // the connection layer goes on with it
}

bool TSSH2PASSWDAUTH::OnConnected(TSSHPacketReceiver& r) {
    if (r.MessageType != SSH2_MSG_CHANNEL_WINDOW_ADJUST) return false;
    const std::string_view rest = r.Rest();
    // The recipient id is peeked at without being consumed. An unknown channel therefore leaves
    // the packet unread for the handlers after this one.
    if (rest.size() < 8) throw ESSHError("bad packet format");
    TSSH2Channel* ch = ssh2_.FindChannel(GetBE32(reinterpret_cast<const uint8_t*>(rest.data())));
    if (!ch) return false;
    // This skips the id that was peeked at, before reading the amount to add.
    r.GetUInt32();
    ch->AddRemoteWindow(r.GetUInt32());
    // The larger window lets buffered output go out now.
    ch->Flush();
    return true;
}

}  // namespace norva
