// SSH session layer: the session base.
#include "net/ssh/sshsession.h"

namespace norva {

TSSHSession::TSSHSession() = default;
TSSHSession::~TSSHSession() = default;

int TSSHSession::SendRaw(const void* data, int len) { return RawSender ? RawSender(data, len) : -1; }

void TSSHSession::AskUserName(std::string& value, bool& cancel) {
    cancel = false;
    if (OnUserName) OnUserName(*this, value, cancel);
}

void TSSHSession::AskPassword(std::string& value, bool& cancel) {
    cancel = false;
    if (OnPassword) OnPassword(*this, value, cancel);
}

}  // namespace norva
