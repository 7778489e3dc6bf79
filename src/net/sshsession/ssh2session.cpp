// SSH-2 connection protocol (RFC 4254): the session channel, pty, shell, data and windows.
#include "net/sshsession/ssh2session.h"

#include "net/ssh/sshmsg.h"

#include <algorithm>

namespace norva {

// The channel keeps the session twice: once through its TSSHChannel base, and once as ssh2_ with
// the SSH-2 type, which Flush needs to reach Kex, Sender and Closing.
TSSH2Channel::TSSH2Channel(TSSH2Session& session, uint32_t localId)
    : TSSHChannel(session), LocalId(localId), ssh2_(session) {}

// The sum is taken in 64 bits and then capped, so a large adjust cannot wrap around. For example,
// 0xFFFFFF00 + 0x200 gives 0xFFFFFFFF, not 0xFF.
void TSSH2Channel::AddRemoteWindow(uint32_t bytes) {
    RemoteWindow = std::min<uint64_t>(RemoteWindow + bytes, 0xFFFFFFFFu);
}

// Each packet carries the least of three amounts: the remote window, the buffered bytes and
// RemoteMaxPacket. With a window of 1000, 5000 bytes buffered and a maximum of 32768, one
// 1000-byte packet goes out and the loop ends on a zero window. The other 4000 bytes wait for
// AddRemoteWindow and a later Flush.
void TSSH2Channel::Flush() {
    // Nothing is sent before confirmation, since RemoteId comes from the server's confirmation.
    // Nothing goes while a key exchange holds sending, nor once the session is closing.
    if (!Confirmed || ssh2_.Kex.SendingHeld() || ssh2_.Closing) return;
    while (OutBuffer.Length() > 0 && RemoteWindow > 0) {
        const uint64_t n = std::min<uint64_t>({RemoteWindow, uint64_t(OutBuffer.Length()),
                                               RemoteMaxPacket});
        // n is zero while RemoteMaxPacket is still 0; without this break the loop would never end.
        if (n == 0) break;
        auto& s = ssh2_.Sender;
        s.BeginPacket(SSH2_MSG_CHANNEL_DATA);
        s.PutUInt32(RemoteId);
        s.PutString(OutBuffer.Data(), int(n));
        s.SendPacket();
        // The buffer and the window shrink only after SendPacket returns. If it throws, the bytes
        // stay queued and the window is left as it was.
        OutBuffer.Consume(int(n));
        RemoteWindow -= n;
    }
    OutBuffer.SetCapacity(OutBuffer.Length() + 512);
}

TSSH2Session::TSSH2Session(TSSHSessionHost& host)
    : Host(host), Sender(*this, *this), Receiver(*this, *this, Sender), Kex(*this), Auth(*this) {}

// MainChannel is cleared before the channels are freed, so it never points at a freed channel.
TSSH2Session::~TSSH2Session() {
    MainChannel = nullptr;
    Channels.clear();
}

// Closing makes every call after the first do nothing. It is set before SendPacket, so a send that
// throws still leaves the session closing.
void TSSH2Session::Disconnect(const std::string& text) {
    if (Closing) return;
    Sender.BeginPacket(SSH2_MSG_DISCONNECT);
    Sender.PutUInt32(SSH2_DISCONNECT_BY_APPLICATION);
    Sender.PutString(text);
    // This empty string is the DISCONNECT message's language tag; the line above sent the
    // description.
    Sender.PutString("");
    Closing = true;
    try {
        Sender.SendPacket();
    } catch (const ESSHError&) {
        // The link is gone already; we are closing either way.
    }
}

void TSSH2Session::PeerDisconnected(int reason) {
    PeerReason = reason;
    // The description follows the reason code.
    const std::string_view rest = Receiver.Rest();
    // The description is read by hand as a 4-byte big-endian length followed by its bytes.
    // Checking n <= size - 4 stops a length that claims more than the payload; PeerText is then
    // left unchanged. For example, rest 00 00 00 03 'a' 'b' 'c' gives n = 3 and PeerText "abc".
    if (rest.size() >= 4) {
        const uint32_t n = GetBE32(reinterpret_cast<const uint8_t*>(rest.data()));
        if (n <= rest.size() - 4) PeerText.assign(rest.substr(4, n));
    }
    Closing = true;
}

void TSSH2Session::SendWindowChange(int cols, int rows) {
    Sender.BeginPacket(SSH2_MSG_CHANNEL_REQUEST);
    Sender.PutUInt32(Main()->RemoteId);
    Sender.PutString("window-change");
    // want_reply is false, so no SUCCESS or FAILURE comes back for AdvanceShell to mistake for a
    // reply to pty-req or shell. The two zeros after rows are the pixel width and height.
    Sender.PutBoolean(false);
    Sender.PutUInt32(uint32_t(cols));
    Sender.PutUInt32(uint32_t(rows));
    Sender.PutUInt32(0);
    Sender.PutUInt32(0);
    Sender.SendPacket();
}

void TSSH2Session::ChangeWindowSize(int cols, int rows) {
    // Until the channel is confirmed, nothing is sent: RequestPty later puts Host.Cols() and
    // Host.Rows() into pty-req.
    if (!Main() || ShellState == TSSH2ShellState::AwaitChannel || Closing) return;  // the pty request carries the size
    // Resizes made during a key exchange only set the flag. KexDone then sends one window-change
    // with the host's size at that moment, so several resizes merge into one.
    if (Kex.SendingHeld()) {
        pendingResize_ = true;
        return;
    }
    SendWindowChange(cols, rows);
}

// The deferred resize reads the current size from Host, not the arguments the earlier
// ChangeWindowSize calls had. Main()->Flush() then sends output that Flush held back during the
// exchange.
void TSSH2Session::KexDone() {
    if (pendingResize_ && Main() && !Closing) {
        pendingResize_ = false;
        SendWindowChange(Host.Cols(), Host.Rows());
    }
    if (Main()) Main()->Flush();
}

void TSSH2Session::AddChannel(std::unique_ptr<TSSH2Channel> channel) {
    // Both the same object and a repeated LocalId are refused. FindChannel returns the first
    // match, so a second channel with the same id could never be found.
    for (const auto& c : Channels)
        if (c.get() == channel.get() || c->LocalId == channel->LocalId)
            throw ESSHError("duplicate channel?");
    Channels.push_back(std::move(channel));
}

TSSH2Channel* TSSH2Session::FindChannel(uint32_t localId) {
    for (const auto& c : Channels)
        if (c->LocalId == localId) return c.get();
    return nullptr;
}

void TSSH2Session::RemoveChannel(uint32_t localId) {
    for (auto it = Channels.begin(); it != Channels.end(); ++it) {
        if ((*it)->LocalId == localId) {
            // MainChannel is cleared before erase frees the channel. Removing the last channel
            // disconnects the session; this also happens when the id is unknown and the list was
            // already empty.
            if (MainChannel == it->get()) MainChannel = nullptr;
            Channels.erase(it);
            break;
        }
    }
    if (Channels.empty()) Disconnect("session close");
}

void TSSH2Session::OpenSessionChannel() {
    auto ch = std::make_unique<TSSH2Channel>(*this, 0);
    // The raw pointer is taken before the move, because ch is empty afterwards. MainChannel is set
    // before the open is sent, so Main() already holds this channel when a confirmation reaches
    // AdvanceShell.
    TSSH2Channel* raw = ch.get();
    AddChannel(std::move(ch));
    MainChannel = raw;
    Sender.BeginPacket(SSH2_MSG_CHANNEL_OPEN);
    Sender.PutString("session");
    Sender.PutUInt32(raw->LocalId);
    Sender.PutUInt32(raw->LocalWindow);
    Sender.PutUInt32(raw->LocalMaxPacket);
    Sender.SendPacket();
}

TSSHPacketResult TSSH2Session::HandlePacket(TSSHPacketReceiver& receiver) {
    // Kex sees each message first, then Auth. Only messages that neither takes reach the
    // connection layer, and the result comes from both login steps.
    if (!Kex.HandlePacket(receiver) && !Auth.HandlePacket(receiver)) HandleConnection(receiver);
    return LoginResult(Kex, Auth);
}

TSSHPacketResult TSSH2Session::Resume() { return ResumeLogin(Kex, Auth); }

void TSSH2Session::RequestPty(TSSH2Channel& main) {
    Sender.BeginPacket(SSH2_MSG_CHANNEL_REQUEST);
    Sender.PutUInt32(main.RemoteId);
    Sender.PutString("pty-req");
    // want_reply is true, so the server's SUCCESS or FAILURE drives AdvanceShell. The mode string
    // is a single zero byte, which is an empty list of terminal modes.
    Sender.PutBoolean(true);
    Sender.PutString(Host.TermType());
    Sender.PutUInt32(uint32_t(Host.Cols()));
    Sender.PutUInt32(uint32_t(Host.Rows()));
    Sender.PutUInt32(0);
    Sender.PutUInt32(0);
    Sender.PutString(std::string(1, '\0'));
    Sender.SendPacket();
    ShellState = TSSH2ShellState::PtyRequested;
    // Output written while the channel awaited confirmation goes now, as far as Flush's own checks
    // allow.
    main.Flush();
}

void TSSH2Session::RequestShell(TSSH2Channel& main) {
    Sender.BeginPacket(SSH2_MSG_CHANNEL_REQUEST);
    Sender.PutUInt32(main.RemoteId);
    Sender.PutString("shell");
    Sender.PutBoolean(true);
    Sender.SendPacket();
    ShellState = TSSH2ShellState::ShellRequested;
}

// The steps run in order: a confirmation while in AwaitChannel sends pty-req; SUCCESS to pty-req
// sends shell; SUCCESS to shell reaches Running. FAILURE in either request state throws. Any other
// message returns false and falls through to HandleConnection's switch.
bool TSSH2Session::AdvanceShell(uint8_t type, TSSH2Channel* main) {
    if (ShellState == TSSH2ShellState::AwaitChannel && type == SSH2_MSG_CHANNEL_OPEN_CONFIRMATION &&
        main) {
        RequestPty(*main);
        return true;
    }
    const bool pty = ShellState == TSSH2ShellState::PtyRequested;
    if (!pty && ShellState != TSSH2ShellState::ShellRequested) return false;
    if (type != SSH2_MSG_CHANNEL_SUCCESS && type != SSH2_MSG_CHANNEL_FAILURE) return false;
    if (type == SSH2_MSG_CHANNEL_FAILURE)
        throw ESSHError(pty ? "Server refuses allocate pty!" : "Server refuses shell request");
    if (pty)
        RequestShell(*main);
    else
        ShellState = TSSH2ShellState::Running;
    return true;
}

void TSSH2Session::RefuseGlobalRequest(TSSHPacketReceiver& r) {
    r.GetString();
    // Only the request name is skipped. FAILURE is sent only when the server asked for a reply.
    if (r.GetBoolean()) {
        Sender.BeginPacket(SSH2_MSG_REQUEST_FAILURE);
        Sender.SendPacket();
    }
}

void TSSH2Session::RefuseChannelOpen(TSSHPacketReceiver& r) {
    r.GetString();
    const uint32_t sender = r.GetUInt32();
    Sender.BeginPacket(SSH2_MSG_CHANNEL_OPEN_FAILURE);
    Sender.PutUInt32(sender);
    // Reason code 2 is SSH_OPEN_CONNECT_FAILED. The server's sender channel read above comes back
    // as the recipient.
    Sender.PutUInt32(2);
    Sender.PutString("not supported");
    Sender.PutString("en");
    Sender.SendPacket();
}

TSSH2Channel* TSSH2Session::ChannelData(TSSHPacketReceiver& r, uint32_t& adjust) {
    const uint8_t type = r.MessageType;
    TSSH2Channel* ch = FindChannel(r.GetUInt32());
    if (!ch) return nullptr;
    // adjust counts the payload of both message types, so every kind of extended data uses up
    // window. Only code 1 (stderr) reaches OnExtendedData; other codes are dropped. For an unknown
    // channel the function returns null and adjust stays 0, so no window adjust follows.
    const uint32_t code = type == SSH2_MSG_CHANNEL_EXTENDED_DATA ? r.GetUInt32() : 0;
    const std::string data = r.GetString();
    adjust = uint32_t(data.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    if (type == SSH2_MSG_CHANNEL_DATA)
        ch->FireData(bytes, int(data.size()));
    else if (code == 1 && ch->OnExtendedData)
        ch->OnExtendedData(bytes, int(data.size()));
    return ch;
}

void TSSH2Session::ChannelEof(TSSHPacketReceiver& r, const TSSH2Channel* main) {
    TSSH2Channel* ch = FindChannel(r.GetUInt32());
    // EOF on any other channel is answered with CLOSE. The main channel's EOF is ignored here;
    // that channel goes away when the server sends CLOSE.
    if (!ch || ch == main) return;
    Sender.BeginPacket(SSH2_MSG_CHANNEL_CLOSE);
    Sender.PutUInt32(ch->RemoteId);
    Sender.SendPacket();
}

bool TSSH2Session::RefuseChannelRequest(TSSHPacketReceiver& r) {
    TSSH2Channel* ch = FindChannel(r.GetUInt32());
    if (!ch) {
        // For an unknown recipient the session disconnects, and returning false makes
        // HandleConnection stop before it flushes.
        Disconnect("faint");
        return false;
    }
    r.GetString();
    if (r.GetBoolean()) {
        Sender.BeginPacket(SSH2_MSG_CHANNEL_FAILURE);
        Sender.PutUInt32(ch->RemoteId);
        Sender.SendPacket();
    }
    return true;
}

void TSSH2Session::ConsumeWindow(TSSH2Channel& ch, uint32_t bytes) {
    ch.LocalConsumed += bytes;
    // The adjust waits until half the window is used. With LocalWindow 0x200000, an adjust for
    // exactly the bytes consumed goes out at 0x100000 bytes, which gives the server a full window
    // again.
    if (ch.LocalConsumed < ch.LocalWindow / 2) return;
    Sender.BeginPacket(SSH2_MSG_CHANNEL_WINDOW_ADJUST);
    Sender.PutUInt32(ch.RemoteId);
    Sender.PutUInt32(ch.LocalConsumed);
    Sender.SendPacket();
    ch.LocalConsumed = 0;
}

void TSSH2Session::HandleConnection(TSSHPacketReceiver& r) {
    const uint8_t type = r.MessageType;
    // main is taken before the switch. A CLOSE can remove the main channel, so main is read again
    // after RemoveChannel; otherwise the final Flush would use a freed channel.
    TSSH2Channel* main = Main();
    // The replies that drive the pty and shell requests.
    if (AdvanceShell(type, main)) return;

    uint32_t adjust = 0;
    TSSH2Channel* ch = nullptr;  // the channel whose data came
    switch (type) {
    case SSH2_MSG_GLOBAL_REQUEST:
        RefuseGlobalRequest(r);
        break;
    case SSH2_MSG_CHANNEL_OPEN:
        RefuseChannelOpen(r);
        break;
    case SSH2_MSG_CHANNEL_DATA:
    case SSH2_MSG_CHANNEL_EXTENDED_DATA:
        ch = ChannelData(r, adjust);
        break;
    case SSH2_MSG_CHANNEL_EOF:
        ChannelEof(r, main);
        break;
    case SSH2_MSG_CHANNEL_CLOSE:
        if (TSSH2Channel* closed = FindChannel(r.GetUInt32())) RemoveChannel(closed->LocalId);
        main = Main();
        break;
    case SSH2_MSG_CHANNEL_REQUEST:
        if (!RefuseChannelRequest(r)) return;
        break;
    case SSH2_MSG_CHANNEL_OPEN_FAILURE:
        throw ESSHError("server refuses open channel");
    default:
        break;
    }
    // After a disconnect or a failing step, nothing more is sent: no window adjust and no flush.
    if (Closing) return;
    if (ch && adjust > 0) ConsumeWindow(*ch, adjust);
    // Every message that reaches this point ends with a flush of the main channel. This way,
    // output held back by the window or the key exchange goes out as soon as those allow.
    if (main) main->Flush();
}

}  // namespace norva
