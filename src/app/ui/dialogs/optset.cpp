// Terminal application: the options dialog.
#include "app/ui/dialogs/optset.h"

#include "ui_optset.h"

#include <QRegularExpressionValidator>

#include "app/model/global.h"
#include "app/ui/spinedit.h"
#include "platform/fieldtext.h"
#include "platform/qcodepage.h"

namespace norva {

TOptSetForm::TOptSetForm(QWidget* parent, Desktop& desktop)
    : QDialog(parent), ui_(new Ui::TOptSetForm), desktop_(desktop) {
    ui_->setupUi(this);
    // Each of these spin fields reads an empty entry as its lowest value.
    for (QSpinBox* field : {ui_->edIdleMin, ui_->edInterval, ui_->edWrapLen}) ReadEmptyAsLowest(field);
    // The validator allows only an empty field or a single letter A-Z or a-z. It is parented to
    // the edit, which owns it.
    ui_->edHotKey->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[A-Za-z]?")), ui_->edHotKey));
    // textEdited fires only on user edits, not on setText, so raising the case here does not
    // re-enter this slot.
    connect(ui_->edHotKey, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t != t.toUpper()) ui_->edHotKey->setText(t.toUpper());
    });
    // OK goes to the overriding accept, so CheckFields runs first. Cancel rejects without any
    // check.
    connect(ui_->btnOK, &QPushButton::clicked, this, &TOptSetForm::accept);
    connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TOptSetForm::~TOptSetForm() = default;

QLineEdit* TOptSetForm::autotext() const { return ui_->autotext; }
QCheckBox* TOptSetForm::chkHookAutoReply() const { return ui_->chkHookAutoReply; }
QSpinBox* TOptSetForm::edIdleMin() const { return ui_->edIdleMin; }
QLineEdit* TOptSetForm::edIdleScript() const { return ui_->edIdleScript; }
QSpinBox* TOptSetForm::edInterval() const { return ui_->edInterval; }
QCheckBox* TOptSetForm::chkDefaultHigh() const { return ui_->chkDefaultHigh; }
QCheckBox* TOptSetForm::chkSingleChar() const { return ui_->chkSingleChar; }
QCheckBox* TOptSetForm::chkCloseTab() const { return ui_->chkCloseTab; }
QCheckBox* TOptSetForm::chkMintoTray() const { return ui_->chkMintoTray; }
QSpinBox* TOptSetForm::edWrapLen() const { return ui_->edWrapLen; }
QLineEdit* TOptSetForm::edHotKey() const { return ui_->edHotKey; }
QCheckBox* TOptSetForm::chkSingleInstance() const { return ui_->chkSingleInstance; }
QCheckBox* TOptSetForm::chkPrivateProfile() const { return ui_->chkPrivateProfile; }
QCheckBox* TOptSetForm::chkFullReadAutoSave() const { return ui_->chkFullReadAutoSave; }

// Text fields are decoded from Big5. Spin boxes clamp values outside their ranges.
void TOptSetForm::SetOptions(const OptionValues& v) {
    ui_->autotext->setText(Big5ToUnicode(v.AutoReplyText));
    ui_->chkHookAutoReply->setChecked(v.HookReply);
    ui_->edIdleMin->setValue(v.IdleMinutes);  // a spin box clamps to its range
    ui_->edIdleScript->setText(Big5ToUnicode(v.AntiIdleScript));
    ui_->edInterval->setValue(v.AntiIdleInterval);
    ui_->chkDefaultHigh->setChecked(v.DefaultHighlight);
    ui_->chkSingleChar->setChecked(v.SingleCharPaint);
    ui_->chkCloseTab->setChecked(v.DisconnectClear);
    ui_->chkMintoTray->setChecked(v.MiniToTray);
    ui_->edWrapLen->setValue(v.WrapLen);
    const char k = v.HotKeyChar;
    // A hot key that is not an ASCII letter, such as 0, shows as an empty field. A lowercase
    // letter is shown in upper case, so 'q' shows as Q.
    ui_->edHotKey->setText(((k >= 'A' && k <= 'Z') || (k >= 'a' && k <= 'z'))
                               ? QString(QChar(k)).toUpper() : QString());
    ui_->chkSingleInstance->setChecked(v.SingleInstance);
    ui_->chkPrivateProfile->setChecked(v.PrivateProfile);
    ui_->chkFullReadAutoSave->setChecked(v.FullReadAutoSave);
}

OptionValues TOptSetForm::GetOptions() const {
    // Read back in the same field order SetOptions fills.
    OptionValues v;
    // Text Big5 cannot hold stays as it was: OK refuses it first (CheckFields).
    v.AutoReplyText = FromUnicodeStrict(ui_->autotext->text(), CodePage::Big5).value_or(AutoReplyText);
    v.HookReply = ui_->chkHookAutoReply->isChecked();
    v.IdleMinutes = SpinEditValue(ui_->edIdleMin);
    // Script text that Big5 cannot hold falls back to the current AntiIdleScript, just as the
    // auto-reply text falls back.
    v.AntiIdleScript = FromUnicodeStrict(ui_->edIdleScript->text(), CodePage::Big5).value_or(AntiIdleScript);
    v.AntiIdleInterval = SpinEditValue(ui_->edInterval);
    v.DefaultHighlight = ui_->chkDefaultHigh->isChecked();
    v.SingleCharPaint = ui_->chkSingleChar->isChecked();
    v.DisconnectClear = ui_->chkCloseTab->isChecked();
    v.MiniToTray = ui_->chkMintoTray->isChecked();
    v.WrapLen = SpinEditValue(ui_->edWrapLen);
    const QString key = ui_->edHotKey->text().toUpper();
    // An empty field gives 0, which SetOptions shows as empty again. Otherwise the single
    // uppercase letter is stored.
    v.HotKeyChar = key.isEmpty() ? 0 : static_cast<char>(key.at(0).toLatin1());
    v.SingleInstance = ui_->chkSingleInstance->isChecked();
    v.PrivateProfile = ui_->chkPrivateProfile->isChecked();
    v.FullReadAutoSave = ui_->chkFullReadAutoSave->isChecked();
    return v;
}

QString TOptSetForm::CheckFields() const {
    // The two free-text fields are checked in order and only the first refusal is returned. If
    // both fail, only the auto-reply field is named.
    const std::pair<QString, QLineEdit*> fields[] = {
        {QStringLiteral("自動回復訊息"), ui_->autotext}, {QStringLiteral("防閒置字符"), ui_->edIdleScript}};
    QString why;
    for (const auto& [label, edit] : fields)
        if (!FieldBytes(FieldName(label), edit->text(), CodePage::Big5, &why)) return why;
    return {};
}

// A refusal keeps the dialog open with the message shown. Without a ShowError, OK then does
// nothing visible.
void TOptSetForm::accept() {
    const QString why = CheckFields();
    if (!why.isEmpty()) {
        if (desktop_.ShowError) desktop_.ShowError(this, windowTitle(), why);
        return;
    }
    QDialog::accept();
}

}  // namespace norva
