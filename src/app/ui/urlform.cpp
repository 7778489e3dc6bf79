// Terminal application form: the link dialog.
#include "app/ui/urlform.h"

#include <QCoreApplication>
#include <QMessageBox>

#include "app/model/global.h"
#include "app/session/desktopseam.h"
#include "platform/fonts/fontalias.h"
#include "ui_urlform.h"

namespace norva {

TUrlForm::TUrlForm(QWidget* owner) : QDialog(owner), ui_(std::make_unique<Ui::TUrlForm>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The face name is resolved to a family available here before it is used, so the 10-point font
    // works where that exact face is missing.
    setFont(QFont(ResolveFontFamily(QStringLiteral("細明體")), 10));
    // These public pointers are the designer's widgets, owned by the dialog, and valid only while
    // the form lives.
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

// Cancel closes with kCancel and leaves the text untouched. Every other button rewrites the text
// through CompleteUrl, using that button and OpenInNewBrowser, then closes with kGo.
void TUrlForm::ButtonClick(TUrlButton button) {
    if (button == TUrlButton::Cancel) {
        done(kCancel);
        return;
    }
    const std::string text = edUrl->text().toStdString();
    edUrl->setText(QString::fromStdString(CompleteUrl(text, button, OpenInNewBrowser)));
    done(kGo);
}

void ConfirmAndOpenLink(Desktop& d, const std::string& url, QWidget* parent) {
    bool newBrowser = false;
    QString target;
    {
        // The dialog lives only in this block: the text and the flag are copied out, so the dialog
        // is gone before any program or address is opened.
        TUrlForm form(parent);
        form.edUrl->setText(QString::fromStdString(url));
        const int result = RunDialog(d, form);
        // Any result other than kGo, such as closing the window, opens nothing.
        if (result != TUrlForm::kGo) return;
        target = form.edUrl->text().trimmed();
        newBrowser = form.OpenInNewBrowser;
    }
    // RouteUrl gets the FTP program setting and this program's own path, so it can choose a
    // program to start as well as an address to open.
    const TUrlLaunch how = RouteUrl(target.toStdString(), FtpApp,
                                    QCoreApplication::applicationFilePath().toStdString(), newBrowser);
    switch (how.What) {
    case TUrlLaunch::Nothing: break;
    case TUrlLaunch::Refused:
        // Without a MessageBox hook, a refused link is dropped silently.
        if (d.MessageBox)
            d.MessageBox(parent, QStringLiteral("連接"),
                         QStringLiteral("不支援這種連結: ") + target +
                             QStringLiteral("\n只開啟 http:// https:// ftp:// telnet:// mailto: "
                                            "news:// mms:// rtsp:// 的連結。"),
                         QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Information);
        break;
    case TUrlLaunch::Start: {
        QStringList args;
        for (const std::string& a : how.Args) args << QString::fromStdString(a);
        StartProgramOrSay(d, parent, QString::fromStdString(how.Program), args);
        break;
    }
    case TUrlLaunch::Address:
        OpenUrlOrSay(d, parent, QUrl(QString::fromStdString(how.Url)));
        break;
    }
}

}  // namespace norva
