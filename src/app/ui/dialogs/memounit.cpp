// Terminal application: the input window.
#include "app/ui/dialogs/memounit.h"

#include "ui_memounit.h"

#include <QFile>

#include "app/model/cliptext.h"
#include "app/model/global.h"
#include "app/ui/fontchoice.h"
#include "platform/qcodepage.h"

namespace norva {

TMemoForm::TMemoForm(Desktop& desktop) : QWidget(nullptr), ui_(new Ui::TMemoForm), desktop_(desktop) {
    ui_->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::Window);
    // Board text is Chinese: the memo shows it in the terminal's face.
    ui_->Memo1->setFont(StoredFaceFont("\xB2\xD3\xA9\xFA\xC5\xE9", 12));  // 細明體
    connect(ui_->btnOpen, &QPushButton::clicked, this, [this] { btnOpenClick(); });
    connect(ui_->btnSend, &QPushButton::clicked, this, [this] { btnSendClick(); });
    connect(ui_->btnWrap, &QPushButton::clicked, this, [this] { btnWrapClick(); });
}

TMemoForm::~TMemoForm() = default;
QPlainTextEdit* TMemoForm::Memo1() const { return ui_->Memo1; }

bool TMemoForm::LoadFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (desktop_.ShowError) desktop_.ShowError(this, windowTitle(), f.errorString());
        return false;
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        if (desktop_.ShowError) desktop_.ShowError(this, windowTitle(), f.errorString());
        return false;
    }
    QString text = ToUnicode(std::string_view(bytes.constData(), bytes.size()), Page());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    ui_->Memo1->setPlainText(text);
    return true;
}

void TMemoForm::btnOpenClick() {
    if (!desktop_.OpenFileName) return;
    const QString path = desktop_.OpenFileName(this, windowTitle(), QString(),
                                               QStringLiteral("Text File (*.txt *.TXT);;All File (*)"));
    if (!path.isEmpty()) LoadFile(path);
}

std::optional<std::string> TMemoForm::EncodedText(QString* missing) const {
    QString text = ui_->Memo1->toPlainText();
    text.replace(u'\n', QStringLiteral("\r\n"));
    if (auto bytes = FromUnicodeStrict(text, Page())) return bytes;
    if (missing) {
        QString chars;
        for (const QChar c : ui_->Memo1->toPlainText())
            if (!FromUnicodeStrict(QString(c), Page()) && !chars.contains(c)) chars += c;
        *missing = chars;
    }
    return std::nullopt;
}

void TMemoForm::btnSendClick() {
    QString missing;
    const auto bytes = EncodedText(&missing);
    if (!bytes) {
        if (desktop_.ShowError)
            desktop_.ShowError(this, windowTitle(),
                               QStringLiteral("這些字元無法以目前站台的編碼送出：%1").arg(missing));
        return;
    }
    if (SendText) SendText(*bytes);
}

void TMemoForm::btnWrapClick() {
    QString text = ui_->Memo1->toPlainText();
    text.replace(u'\n', QStringLiteral("\r\n"));
    const std::string bytes = FromUnicode(text, Page());
    QString wrapped = ToUnicode(WrapText(bytes, WrapLen, "\r\n"), Page());
    wrapped.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    wrapped.replace(u'\r', u'\n');
    ui_->Memo1->setPlainText(wrapped);
}

}  // namespace norva
