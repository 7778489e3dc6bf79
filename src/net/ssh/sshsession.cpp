// SSH session layer: the session base.
#include "net/ssh/sshsession.h"

namespace norva {

TSSHSession::TSSHSession() = default;
TSSHSession::~TSSHSession() = default;

// Returns -1 without sending anything when no RawSender is set.
int TSSHSession::SendRaw(const void* data, int len) { return RawSender ? RawSender(data, len) : -1; }

// With no handler the answer is Yes and value keeps whatever the caller put in it; AskPassword
// behaves the same.
TSSHAnswer TSSHSession::AskUserName(std::string& value) {
    return OnUserName ? OnUserName(*this, value) : TSSHAnswer::Yes;
}

TSSHAnswer TSSHSession::AskPassword(std::string& value) {
    return OnPassword ? OnPassword(*this, value) : TSSHAnswer::Yes;
}

}  // namespace norva
