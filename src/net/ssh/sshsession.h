// SSH session layer: the base both protocol sessions build on.
#pragma once

#include <functional>
#include <string>

#include "net/ssh/sshutil.h"

namespace norva {

class TSSHChannel;
class TSSHPacketReceiver;
class TSSHWSocket;

class TSSHSession {
public:
    // (sender, value, cancel): the owner fills value or sets cancel.
    using TCredentialEvent = std::function<void(TSSHSession& sender, std::string& value, bool& cancel)>;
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
    virtual void HandlePacket(TSSHPacketReceiver& /*receiver*/) {}
    virtual void Disconnect(const std::string& /*text*/) {}
    virtual void PeerDisconnected(int /*reason*/) { Closing = true; }
    virtual void ChangeWindowSize(int /*cols*/, int /*rows*/) {}
    // The receiver that frames InBuffer (nullptr in the base).
    virtual TSSHPacketReceiver* PacketReceiver() { return nullptr; }

    // Runs OnUserName / OnPassword when set; unset leaves value as it is and cancel false.
    void AskUserName(std::string& value, bool& cancel);
    void AskPassword(std::string& value, bool& cancel);
};

}  // namespace norva
