// SSH session layer: the base both protocol sessions build on.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "net/ssh/sshutil.h"

namespace norva {

class TSSHChannel;
class TSSHPacketReceiver;
class TSSHWSocket;

// The outcome of a question to the user (credentials, a host key): yes (the value given,
// the key trusted), no (cancelled, refused), or put to the user and not answered yet.
enum class TSSHAnswer : uint8_t { Yes, No, Pending };
// What handling a packet came to: done, or stopped at a question that waits for the
// user. A session that stopped so handles nothing more until Resume().
enum class TSSHPacketResult : uint8_t { Handled, AwaitingAnswer };

class TSSHSession {
public:
    // (sender, value): the owner fills value (Yes), cancels (No), or has asked the user
    // and answers later (Pending).
    using TCredentialEvent = std::function<TSSHAnswer(TSSHSession& sender, std::string& value)>;
    // Sends bytes as they are; returns the count taken or a negative value on failure.
    using TRawSender = std::function<int(const void* data, int len)>;

    TSSHSession();
    virtual ~TSSHSession();
    TSSHSession(const TSSHSession&) = delete;
    TSSHSession& operator=(const TSSHSession&) = delete;

    TCredentialEvent OnUserName;
    TCredentialEvent OnPassword;
    // Set once no more packets may be handled (own or peer disconnect, fatal error).
    bool Closing = false;
    // Inbound bytes not yet framed. The socket appends behind the data (EnsureRoom,
    // Tail, Extend) and then runs PacketReceiver()->ConsumeInput(InBuffer).
    TSSHBuffer InBuffer{1000};
    // The socket that carries the session (not owned); protocols read its terminal
    // type and size.
    TSSHWSocket* Socket = nullptr;
    // The interactive channel (not owned here; the protocol session owns it).
    TSSHChannel* MainChannel = nullptr;
    // The socket's raw send, bypassing the channel routing. SendRaw goes through it.
    TRawSender RawSender;

    // Sends through RawSender; -1 when none is set.
    virtual int SendRaw(const void* data, int len);
    // A message the transport did not take; the receiver's readers supply its fields.
    virtual TSSHPacketResult HandlePacket(TSSHPacketReceiver& /*receiver*/) { return TSSHPacketResult::Handled; }
    // The answer to the question a step stopped at is in: that step goes on from the
    // question (the packet that asked is not handled again).
    virtual TSSHPacketResult Resume() { return TSSHPacketResult::Handled; }
    virtual void Disconnect(const std::string& /*text*/) {}
    virtual void PeerDisconnected(int /*reason*/) { Closing = true; }
    virtual void ChangeWindowSize(int /*cols*/, int /*rows*/) {}
    // The receiver that frames InBuffer (nullptr in the base).
    virtual TSSHPacketReceiver* PacketReceiver() { return nullptr; }

    // Runs OnUserName / OnPassword when set; unset leaves value as it is (Yes).
    TSSHAnswer AskUserName(std::string& value);
    TSSHAnswer AskPassword(std::string& value);
};

}  // namespace norva
