// Transfer UI: the ZModem status dialog, its form from zstatdlg.ui.
#include "net/zmodem/zstatdlg.h"

#include "ui_zstatdlg.h"

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "net/zmodem/zpcore.h"

namespace norva {

// Builds the form, keeps the dialog on top at a fixed 345×230, and gives it a list of CJK font
// families so Qt can fall back to whichever is installed. The widget pointers are copied from the
// generated form into public members so callers can reach them directly. FormCreate runs last, so
// Cancelled starts false.
Tzstatfrm::Tzstatfrm(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::zstatfrm>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint);
    setFixedSize(345, 230);
    QFont f;
    f.setFamilies({QStringLiteral("宋体"), "AR PL UMing CN", "AR PL UMing TW", "Noto Sans CJK SC"});
    f.setPixelSize(12);
    setFont(f);
    psCancel = ui_->psCancel;
    Panel2 = ui_->Panel2;
    GroupBox1 = ui_->GroupBox1;
    pbRxByte = ui_->pbRxByte;
    lblrxbyte = ui_->lblrxbyte;
    FileGroup = ui_->FileGroup;
    psLabel3 = ui_->psLabel3;
    psFileName = ui_->psFileName;
    psLabel10 = ui_->psLabel10;
    psThroughput = ui_->psThroughput;
    psLabel22 = ui_->psLabel22;
    psStatusMsg = ui_->psStatusMsg;
    connect(psCancel, &QPushButton::clicked, this, &Tzstatfrm::psCancelClick);
    FormCreate();
}

Tzstatfrm::~Tzstatfrm() = default;

// The button has two modes. After ShowResult it only hides the dialog, leaving Cancelled unset and
// emitting nothing. Otherwise it sets Cancelled and emits cancelClicked.
void Tzstatfrm::psCancelClick() {
    if (closeOnly_) {
        hide();
        return;
    }
    Cancelled = true;
    emit cancelClicked();
}

// Each text is taken as UTF-8, and Progress goes to the progress bar unchanged.
void Tzstatfrm::Apply(const TZModemStatus& s) {
    setWindowTitle(QString::fromStdString(s.Caption));
    psFileName->setText(QString::fromStdString(s.FileName));
    lblrxbyte->setText(QString::fromStdString(s.Bytes));
    psThroughput->setText(QString::fromStdString(s.Throughput));
    psStatusMsg->setText(QString::fromStdString(s.Message));
    pbRxByte->setValue(s.Progress);
}

// Puts the button in Close mode. ResetButton must run before the next transfer, or Cancel will
// only hide the dialog.
void Tzstatfrm::ShowResult(const QString& message) {
    psStatusMsg->setText(message);
    psCancel->setText("Close");
    closeOnly_ = true;
}

void Tzstatfrm::ResetButton() {
    psCancel->setText("Cancel");
    closeOnly_ = false;
}

}  // namespace norva
