// SSH session layer: the login steps that wait on the user's answers, and secret wiping.
#include "net/sshsession/sshhost.h"

#include "net/sshsession/sshauth.h"

#include <openssl/crypto.h>

namespace norva {

// Clears waiting_ before Continue runs, so that Continue, asking again, can record a new question
// (the step then waits once more); with nothing waiting, Resume does nothing.
void TSSHLoginStep::Resume() {
    const TSSHQuestion q = waiting_;
    waiting_ = TSSHQuestion::None;
    if (q != TSSHQuestion::None) Continue(q);
}

bool TSSHLoginStep::HostKeyTrusted(TSSHSessionHost& host, const std::string& type, const std::string& blob) {
    std::string reason;
    switch (host.AcceptHostKey(type, blob, reason)) {
    // Records the host key as the question to go on from: Resume later calls Continue(HostKey),
    // which asks AcceptHostKey again once the answer is in.
    case TSSHAnswer::Pending:
        waiting_ = TSSHQuestion::HostKey;
        return false;
    case TSSHAnswer::No:
        throw ESSHError(reason);
    case TSSHAnswer::Yes:
        break;
    }
    return true;
}

TSSHPacketResult LoginResult(const TSSHLoginStep& kex, const TSSHLoginStep& auth) {
    return kex.Waiting() || auth.Waiting() ? TSSHPacketResult::AwaitingAnswer : TSSHPacketResult::Handled;
}

TSSHPacketResult ResumeLogin(TSSHLoginStep& kex, TSSHLoginStep& auth) {
    // Key exchange is resumed when it waits; otherwise authentication is, which does nothing if it
    // waits on nothing.
    if (kex.Waiting()) kex.Resume();
    else auth.Resume();
    return LoginResult(kex, auth);
}

bool TSSHPASSWDAUTH::Given(TSSHAnswer answer, TSSHQuestion question, const char* cancelText) {
    if (answer == TSSHAnswer::Pending) {
        waiting_ = question;
        return false;
    }
    // A refusal, or a session already closing, wipes the stored password and disconnects with
    // cancelText; false tells the caller to stop.
    if (answer == TSSHAnswer::No || session_.Closing) {
        WipeString(Password);
        session_.Disconnect(cancelText);
        return false;
    }
    return true;
}

void WipeString(std::string& s) {
    if (!s.empty()) OPENSSL_cleanse(s.data(), s.size());
    s.clear();
}

}  // namespace norva
