// SSH user authentication: the bases of the password authentication of both protocols.
#pragma once

#include <string>

#include "net/sshsession/sshhost.h"

namespace norva {

class TSSHSession;
class TSSHPacketReceiver;

class TSSHAUTH : public TSSHLoginStep {
public:
    explicit TSSHAUTH(TSSHSession& session) : session_(session) {}
    virtual ~TSSHAUTH() = default;
    // True when the message was taken.
    virtual bool HandlePacket(TSSHPacketReceiver& /*receiver*/) { return false; }

    std::string UserName;

protected:
    TSSHSession& session_;
};

class TSSHPASSWDAUTH : public TSSHAUTH {
public:
    using TSSHAUTH::TSSHAUTH;
    ~TSSHPASSWDAUTH() override { WipeString(Password); }

    // Held only while a request is built; wiped once it is sent.
    std::string Password;
    int Tries = 0;

protected:
    // A credential's answer: true goes on. Pending: the step waits on question. No, or
    // a session closing meanwhile: the password is wiped and the session disconnects
    // with cancelText.
    bool Given(TSSHAnswer answer, TSSHQuestion question, const char* cancelText);
};

}  // namespace norva
