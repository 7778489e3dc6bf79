// Transfer UI: the ZModem status dialog (file, progress, throughput, status and Cancel).
#pragma once

#include <QDialog>

#include <memory>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace Ui { class zstatfrm; }

namespace norva {

struct TZModemStatus;

// A stay-on-top, modeless dialog. Cancel sets Cancelled and emits cancelClicked; the
// engine acts on it at once.
class Tzstatfrm : public QDialog {
    Q_OBJECT
public:
    explicit Tzstatfrm(QWidget* parent = nullptr);
    ~Tzstatfrm() override;

    void FormCreate() { Cancelled = false; }
    void psCancelClick();
    // Shows the engine's texts (caption, labels, progress).
    void Apply(const TZModemStatus& status);
    // After a transfer that did not end well: the dialog stays with its message and the
    // button becomes "Close".
    void ShowResult(const QString& message);
    void ResetButton();

    bool Cancelled = false;

    QPushButton* psCancel;
    QWidget* Panel2;
    QGroupBox* GroupBox1;
    QProgressBar* pbRxByte;
    QLabel* lblrxbyte;
    QGroupBox* FileGroup;
    QLabel* psLabel3;
    QLabel* psFileName;
    QLabel* psLabel10;
    QLabel* psThroughput;
    QLabel* psLabel22;
    QLabel* psStatusMsg;

signals:
    void cancelClicked();

private:
    std::unique_ptr<Ui::zstatfrm> ui_;
    bool closeOnly_ = false;
};

}  // namespace norva
