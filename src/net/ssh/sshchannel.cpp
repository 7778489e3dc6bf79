// SSH session layer: the channel base.
#include "net/ssh/sshchannel.h"

namespace norva {

TSSHChannel::TSSHChannel(TSSHSession& session) : session_(session) {}
TSSHChannel::~TSSHChannel() = default;

void TSSHChannel::Write(const void* bytes, int len) {
    Append(bytes, len);
    Flush();
}

void TSSHChannel::Append(const void* bytes, int len) { OutBuffer.Append(bytes, len); }

}  // namespace norva
