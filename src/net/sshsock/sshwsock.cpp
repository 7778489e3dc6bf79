// Socket layer: the connection's socket class; SSH settings, stream passed through unchanged.
#include "net/sshsock/sshwsock.h"

#include <QPointer>

namespace norva {

TSSHWSocket::TSSHWSocket(QObject* parent) : TCustomSocksWSocket(parent) {}

void TSSHWSocket::SetSSH(bool value) { sshEnabled_ = value; }

void TSSHWSocket::SetCredentials(const std::string& user, const std::string& password) {
    UserName = user;
    Password = password;
}

void TSSHWSocket::SetTermSize(int cols, int rows) {
    Cols = cols;
    Rows = rows;
}

int TSSHWSocket::Send(const void* data, int len) { return TCustomSocksWSocket::Send(data, len); }

int TSSHWSocket::Receive(void* buffer, int size) { return TCustomSocksWSocket::Receive(buffer, size); }

void TSSHWSocket::FireSessionConnected(uint16_t error) {
    if (OnSessionConnected) OnSessionConnected(this, error);
}

void TSSHWSocket::TriggerSessionConnected(uint16_t error) {
    QPointer<TSSHWSocket> self(this);
    TCustomSocksWSocket::TriggerSessionConnected(error);
    if (self) StoredPasswordUsable = true;
}

}  // namespace norva
