// The connection's view of the ZModem engine: what its inbound filter drives.
#pragma once

#include <memory>
#include <string>

namespace norva {

class TTnCnx;

// The transfer engine as the connection's ZModem filter sees it. The engine sends
// through its owning connection; the connection owns the engine from the first
// transfer on and keeps it for later ones.
class TZModemEngine {
public:
    virtual ~TZModemEngine() = default;

    virtual void SetDownloadPath(const std::string& folder) = 0;
    virtual void Reset() = 0;
    virtual void StartReceive() = 0;
    virtual void StartSend() = 0;
    virtual void ReceiveData(const char* buf, int len) = 0;
    virtual void SendData(const char* buf, int len) = 0;
    // The engine's state number (receiver and sender phases share one numbering).
    virtual int State() const = 0;
    virtual void SetState(int state) = 0;

    // The transfer's status dialog.
    virtual bool StatusVisible() const = 0;
    virtual void ShowStatus() = 0;
    virtual void CloseStatus() = 0;
};

// Makes the engine for a connection. Null when no engine is built in.
std::unique_ptr<TZModemEngine> CreateZModemEngine(TTnCnx& owner);

}  // namespace norva
