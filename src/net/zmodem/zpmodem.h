// Transfer component: the ZModem engine of one connection, on Qt timers and dialogs.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>

#include "net/zmodem/zmodemengine.h"
#include "net/zmodem/zpcore.h"

#include <QFileDialog>
#include "net/zmodem/zstatdlg.h"
class QTimer;

namespace norva {



// Owns the sans-I/O core and links it to its connection (sends to the connection's
// socket, the telnet escapes applied by the core, and sends the next upload blocks as
// soon as the socket has handed its queue on),
// to a 10 ms precise upload timer, a once-a-second time-out check, the status dialog
// and the file choice. The status dialog needs a QApplication; without one the engine
// runs without it.
class TzpModem : public QObject, public TZModemEngine {
    Q_OBJECT
public:
    explicit TzpModem(TTnCnx& owner);
    ~TzpModem() override;

    void SetDownloadPath(const std::string& folder) override { core_.SetDownloadFolder(folder); }
    void Reset() override;
    void StartReceive() override { core_.StartReceive(); }
    void StartSend() override {
        Reset();
        core_.StartSend();
    }
    void ReceiveData(const char* buf, int len) override { core_.ReceiveData(buf, len); }
    void SendData(const char* buf, int len) override;
    TZModemEngineState State() const override { return core_.State(); }
    bool StatusVisible() const override;
    void ShowStatus() override;
    void CloseStatus() override;
    void SetPresetFileName(const std::string& name) override { core_.SetPresetFileName(name); }
    std::string ReceivedPath() const override;
    bool LastTransferOk() const override;
    // The transfer ends with its link, and so does the file choice of an upload.
    void LinkLost() override;

    // Picks the file to upload. Unset: a non-modal open-file dialog. The handler answers
    // with Core().FileChosen or Core().FileChoiceCancelled, at once or later.
    std::function<void()> ChooseFile;

    // The system's send buffer for the link once an upload streams (it takes about
    // twice this).
    static constexpr std::int64_t SystemQueueBytes = 64 * 1024;

    Tzstatfrm* StatusForm() const { return form_; }

    // The transfer core this engine drives (its verbs and its status).
    TZModemCore& Core() { return core_; }
    const TZModemCore& Core() const { return core_; }

private:
    void OpenFileDialog();
    void CloseFileDialog();
    void ApplyStatus(bool force);
    void LimitSystemQueue();

    TZModemCore core_;
    TTnCnx& owner_;
    QTimer* uploadTimer_;
    QTimer* watchTimer_;
    QPointer<Tzstatfrm> form_;
    QPointer<QFileDialog> fileDialog_;
    std::int64_t lastApplied_ = 0;
    bool lingering_ = false;
};

}  // namespace norva
