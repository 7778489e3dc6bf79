// Terminal application: the about box, with the program's version and its own picture.
#include "app/ui/dialogs/about.h"

#include "ui_about.h"

#include <QPainter>
#include <QPixmap>

namespace norva {

namespace {
// A small terminal window: a dark screen with a green prompt and a Big5-board title bar.
QPixmap AboutPicture() {
    QPixmap pm(64, 64);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x1a, 0x3d, 0x7c));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(2, 6, 60, 52, 6, 6);
    p.setBrush(QColor(0x10, 0x10, 0x10));
    p.drawRect(6, 16, 52, 38);
    p.setPen(QPen(QColor(0x40, 0xe0, 0x60), 3));
    p.drawLine(12, 26, 20, 32);
    p.drawLine(20, 32, 12, 38);
    p.drawLine(24, 40, 40, 40);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf0, 0xc0, 0x30));
    p.drawEllipse(QPointF(52, 11), 2.5, 2.5);
    return pm;
}
}  // namespace

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent), ui_(new Ui::TAboutForm) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    ui_->Image1->setPixmap(AboutPicture());
    ui_->LblVersion->setText(QStringLiteral("Version: ") + QStringLiteral(NORVA_VERSION));
    connect(ui_->btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

TAboutForm::~TAboutForm() = default;
QLabel* TAboutForm::LblVersion() const { return ui_->LblVersion; }
QLabel* TAboutForm::Image1() const { return ui_->Image1; }

}  // namespace norva
