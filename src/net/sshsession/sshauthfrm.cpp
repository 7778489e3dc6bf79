// SSH login dialog: the form and its key handling.
#include "net/sshsession/sshauthfrm.h"

#include "ui_sshauthfrm.h"

#include "net/sshsession/sshhost.h"
#include "platform/fieldtext.h"
#include "platform/fonts/fontalias.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QStyle>

namespace norva {

// The dialog is a fixed-size window with only a title and a close button. The event filter sits on
// both fields and both buttons, so eventFilter sees Enter and the arrow keys before these widgets
// do.
TSSHAuthForm::TSSHAuthForm(QWidget* parent) : QDialog(parent), ui_(new Ui::TSSHAuthForm) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFont(DialogFont());
    setFixedSize(263, 146);
    ui_->Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(16, 16));
    connect(ui_->OKBtn, &QPushButton::clicked, this, [this] { TryOk(); });
    connect(ui_->CancelBtn, &QPushButton::clicked, this, [this] { done(2); });
    for (QWidget* w : {static_cast<QWidget*>(ui_->edUser), static_cast<QWidget*>(ui_->edPass),
                       static_cast<QWidget*>(ui_->OKBtn), static_cast<QWidget*>(ui_->CancelBtn)})
        w->installEventFilter(this);
}

// The password bytes are wiped when the dialog is destroyed.
TSSHAuthForm::~TSSHAuthForm() { WipeString(passwordBytes_); }

void TSSHAuthForm::WipePassword() {
    ui_->edPass->clear();
    WipeString(passwordBytes_);
}

// The user name is converted first; the password is converted only when that succeeds. This way
// why always names the first field that Big5 cannot hold.
void TSSHAuthForm::TryOk() {
    QString why;
    std::optional<std::string> user =
        FieldBytes(FieldName(ui_->Label1->text()), ui_->edUser->text(), CodePage::Big5, &why);
    std::optional<std::string> pass;
    if (user) pass = FieldBytes(FieldName(ui_->Label2->text()), ui_->edPass->text(), CodePage::Big5, &why, true);
    if (!pass) {
        // The box is window-modal and opened, not run: no loop nests inside the dialog's.
        QLineEdit* field = user ? ui_->edPass : ui_->edUser;
        auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), why, QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // When the box closes, focus goes back to the field that failed. The connection is tied to
        // the field, so it ends if the field is destroyed first.
        connect(box, &QDialog::finished, field, [field] { field->setFocus(); });
        box->open();
        return;
    }
    userBytes_ = std::move(*user);
    // The earlier password bytes are wiped before new ones replace them.
    WipeString(passwordBytes_);
    passwordBytes_ = std::move(*pass);
    done(1);
}

QLabel* TSSHAuthForm::lblsite() const { return ui_->lblsite; }
QLineEdit* TSSHAuthForm::edUser() const { return ui_->edUser; }
QLineEdit* TSSHAuthForm::edPass() const { return ui_->edPass; }
QPushButton* TSSHAuthForm::OKBtn() const { return ui_->OKBtn; }
QPushButton* TSSHAuthForm::CancelBtn() const { return ui_->CancelBtn; }

void TSSHAuthForm::SetFocusPassword(bool focusPassword) {
    focusPassword_ = focusPassword;
    // While the dialog is hidden the choice is only stored; showEvent applies it when the dialog
    // is shown.
    if (isVisible()) (focusPassword_ ? ui_->edPass : ui_->edUser)->setFocus();
}

// Escape and the close button end with 2, the same as Cancel, not with QDialog's Rejected (0).
void TSSHAuthForm::reject() { done(2); }

void TSSHAuthForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    (focusPassword_ ? ui_->edPass : ui_->edUser)->setFocus();
}

bool TSSHAuthForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter is checked first, then the arrow keys. Returning true keeps the key away from the
        // widget.
        if (FormKeyPress(key) || FormKeyDown(key)) return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool TSSHAuthForm::FormKeyPress(QKeyEvent* key) {
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    if (focusWidget() == ui_->edPass)
        TryOk();
    else
        focusNextChild();
    return true;
}

bool TSSHAuthForm::FormKeyDown(QKeyEvent* key) {
    // Any modifier other than the keypad one turns off the arrow handling. Shift+Up, for example,
    // reaches the widget, while keypad arrows still move focus.
    if (key->modifiers() & ~Qt::KeypadModifier) return false;
    if (key->key() == Qt::Key_Down) {
        focusNextChild();
        return true;
    }
    if (key->key() == Qt::Key_Up) {
        focusPreviousChild();
        return true;
    }
    return false;
}

}  // namespace norva
