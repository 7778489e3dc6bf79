// Transfer UI: the ZModem status dialog laid out as the original form.
#include "net/zmodem/zstatdlg.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "net/zmodem/zpcore.h"

namespace norva {

Tzstatfrm::Tzstatfrm(QWidget* parent) : QDialog(parent) {
    setObjectName("zstatfrm");
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint);
    setFixedSize(345, 230);
    setWindowTitle("ZModem Download Statics");
    QFont f;
    f.setFamilies({QStringLiteral("宋体"), "AR PL UMing CN", "AR PL UMing TW", "Noto Sans CJK SC"});
    f.setPixelSize(12);
    setFont(f);

    FileGroup = new QGroupBox("File", this);
    FileGroup->setObjectName("FileGroup");
    FileGroup->setGeometry(7, 5, 332, 55);
    psLabel3 = new QLabel("File name:", FileGroup);
    psLabel3->setObjectName("psLabel3");
    psLabel3->setGeometry(10, 24, 70, 16);
    psFileName = new QLabel("NoName", FileGroup);
    psFileName->setObjectName("psFileName");
    psFileName->setGeometry(84, 24, 240, 16);

    GroupBox1 = new QGroupBox("File Progress", this);
    GroupBox1->setObjectName("GroupBox1");
    GroupBox1->setGeometry(7, 64, 333, 88);
    psLabel10 = new QLabel("Throughput:", GroupBox1);
    psLabel10->setObjectName("psLabel10");
    psLabel10->setGeometry(10, 20, 70, 16);
    psThroughput = new QLabel("99999 KB/s", GroupBox1);
    psThroughput->setObjectName("psThroughput");
    psThroughput->setGeometry(84, 20, 240, 16);
    lblrxbyte = new QLabel("0 of %d Bytes transferred:(d%)", GroupBox1);
    lblrxbyte->setObjectName("lblrxbyte");
    lblrxbyte->setGeometry(10, 40, 314, 16);
    pbRxByte = new QProgressBar(GroupBox1);
    pbRxByte->setObjectName("pbRxByte");
    pbRxByte->setGeometry(10, 60, 314, 18);
    pbRxByte->setRange(0, 100);
    pbRxByte->setValue(0);

    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    Panel2 = panel;
    Panel2->setObjectName("Panel2");
    Panel2->setGeometry(7, 157, 333, 30);
    psLabel22 = new QLabel("Status:", Panel2);
    psLabel22->setObjectName("psLabel22");
    psLabel22->setGeometry(10, 7, 50, 16);
    psStatusMsg = new QLabel("OK", Panel2);
    psStatusMsg->setObjectName("psStatusMsg");
    psStatusMsg->setGeometry(64, 7, 262, 16);

    psCancel = new QPushButton("Cancel", this);
    psCancel->setObjectName("psCancel");
    psCancel->setGeometry(127, 196, 89, 27);
    connect(psCancel, &QPushButton::clicked, this, &Tzstatfrm::psCancelClick);
    FormCreate();
}

void Tzstatfrm::psCancelClick() {
    if (closeOnly_) {
        hide();
        return;
    }
    Cancelled = true;
    emit cancelClicked();
}

void Tzstatfrm::Apply(const TZModemStatus& s) {
    setWindowTitle(QString::fromStdString(s.Caption));
    psFileName->setText(QString::fromStdString(s.FileName));
    lblrxbyte->setText(QString::fromStdString(s.Bytes));
    psThroughput->setText(QString::fromStdString(s.Throughput));
    psStatusMsg->setText(QString::fromStdString(s.Message));
    pbRxByte->setValue(s.Progress);
}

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
