// Terminal application form: the link dialog.
#include "app/ui/urlform.h"

#include "platform/fonts/fontalias.h"
#include "ui_urlform.h"

namespace norva {

TUrlForm::TUrlForm(QWidget* owner) : QDialog(owner), ui_(std::make_unique<Ui::TUrlForm>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(QFont(ResolveFontFamily(QStringLiteral("細明體")), 10));
    edUrl = ui_->edUrl;
    btnGo = ui_->btnGo;
    btnCancel = ui_->btnCancel;
    btnNewIE = ui_->btnNewIE;
    btnhttp = ui_->btnhttp;
    btnFTP = ui_->btnFTP;
    btntelnet = ui_->btntelnet;
    connect(btnGo, &QPushButton::clicked, this, [this] { ButtonClick(TUrlButton::Go); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { ButtonClick(TUrlButton::Cancel); });
    connect(btnNewIE, &QPushButton::clicked, this, [this] { ButtonClick(TUrlButton::NewIE); });
    connect(btnhttp, &QPushButton::clicked, this, [this] { ButtonClick(TUrlButton::Http); });
    connect(btnFTP, &QPushButton::clicked, this, [this] { ButtonClick(TUrlButton::Ftp); });
    connect(btntelnet, &QPushButton::clicked, this, [this] { ButtonClick(TUrlButton::Telnet); });
}

TUrlForm::~TUrlForm() = default;

void TUrlForm::ButtonClick(TUrlButton button) {
    if (button == TUrlButton::Cancel) {
        done(kCancel);
        return;
    }
    const std::string text = edUrl->text().toStdString();
    edUrl->setText(QString::fromStdString(CompleteUrl(text, button, OpenInNewBrowser)));
    done(kGo);
}

}  // namespace norva
