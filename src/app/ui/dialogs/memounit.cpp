// Terminal application: the input window.
#include "app/ui/dialogs/memounit.h"

#include "ui_memounit.h"

#include <QFile>

#include "app/model/cliptext.h"
#include "app/model/global.h"
#include "app/ui/fontchoice.h"
#include "platform/fieldtext.h"
#include "platform/files.h"
#include "platform/owntexts.h"
#include "platform/qcodepage.h"

namespace norva {

// With no parent the form is a top-level window. WA_DeleteOnClose makes it delete itself on close,
// so no pointer to it may be used after that.
TMemoForm::TMemoForm(Desktop& desktop) : QWidget(nullptr), ui_(new Ui::TMemoForm), desktop_(desktop) {
    ui_->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    // An input window never keeps the program running without its main window.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowFlag(Qt::Window);
    // Board text is Chinese: the memo shows it in the terminal's face.
    ui_->Memo1->setFont(StoredFaceFont("\xB2\xD3\xA9\xFA\xC5\xE9", 12));  // 細明體
    connect(ui_->btnOpen, &QPushButton::clicked, this, [this] { btnOpenClick(); });
    connect(ui_->btnSend, &QPushButton::clicked, this, [this] { btnSendClick(); });
    connect(ui_->btnWrap, &QPushButton::clicked, this, [this] { btnWrapClick(); });
}

TMemoForm::~TMemoForm() = default;
QPlainTextEdit* TMemoForm::Memo1() const { return ui_->Memo1; }

namespace {

// Maps a read failure to its message. TooLarge shows the limit in megabytes (kMaxReadFileSize
// shifted right by 20). None and any other fault get the generic unreadable text.
QString ReadFaultText(TReadFault fault) {
    switch (fault) {
    case TReadFault::Missing: return QString::fromUtf8(owntext::FileMissing);
    case TReadFault::NotRegular: return QString::fromUtf8(owntext::FileNotRegular);
    case TReadFault::TooLarge: return QString::fromUtf8(owntext::FileTooLarge).arg(kMaxReadFileSize >> 20);
    default: return QString::fromUtf8(owntext::FileUnreadable);
    }
}

}  // namespace

// Through the one bounded reader: a FIFO, a device or an endless file is refused at once.
bool TMemoForm::LoadFile(const QString& path) {
    std::string bytes;
    TReadFault fault = TReadFault::None;
    // The path is converted with the file-system name encoding before the bounded reader sees it.
    // A failure is reported only when ShowError exists, and the memo keeps its text.
    if (!ReadWholeFile(QFile::encodeName(path).toStdString(), bytes, &fault)) {
        if (desktop_.ShowError)
            desktop_.ShowError(this, windowTitle(),
                               QString::fromUtf8(owntext::FileNotOpened).arg(path, ReadFaultText(fault)));
        return false;
    }
    // Decoded in the tab's code page, or Big5 when no TabCodePage is set. CR LF is replaced before
    // lone CR, so a CR LF pair becomes one break rather than two.
    QString text = ToUnicode(bytes, Page());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    ui_->Memo1->setPlainText(text);
    return true;
}

void TMemoForm::btnOpenClick() {
    if (!desktop_.OpenFileName) return;
    const QString path = desktop_.OpenFileName(this, windowTitle(), QString(),
                                               QStringLiteral("Text File (*.txt *.TXT);;All File (*)"));
    // An empty path means the dialog was cancelled.
    if (!path.isEmpty()) LoadFile(path);
}

std::optional<std::string> TMemoForm::EncodedText(QString* why) const {
    QString text = ui_->Memo1->toPlainText();
    // LF goes back to CR LF before encoding. A refusal names the field after the window title.
    text.replace(u'\n', QStringLiteral("\r\n"));
    return FieldBytes(FieldName(windowTitle()), text, Page(), why);
}

// Refused text is named in a message and nothing goes on.
std::optional<std::string> TMemoForm::TextOrRefuse() {
    QString why;
    std::optional<std::string> bytes = EncodedText(&why);
    // The message appears only when a ShowError exists. The empty optional is returned either way,
    // so callers stop.
    if (!bytes && desktop_.ShowError) desktop_.ShowError(this, windowTitle(), why);
    return bytes;
}

void TMemoForm::btnSendClick() {
    // Nothing is sent without a SendText, even when the text encodes.
    if (const auto bytes = TextOrRefuse(); bytes && SendText) SendText(*bytes);
}

void TMemoForm::btnWrapClick() {
    const auto bytes = TextOrRefuse();
    if (!bytes) return;
    // WrapText is given the encoded bytes, not the Unicode text. Its result is decoded back in the
    // same code page, and its breaks are normalised to LF in the same order as LoadFile.
    QString wrapped = ToUnicode(WrapText(*bytes, WrapLen, "\r\n"), Page());
    wrapped.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    wrapped.replace(u'\r', u'\n');
    ui_->Memo1->setPlainText(wrapped);
}

}  // namespace norva
