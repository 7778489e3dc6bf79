// Terminal application: the proxy dialog.
#include "app/ui/dialogs/uproxy.h"

#include "ui_uproxy.h"

#include <QAction>
#include <QLabel>

#include "platform/fieldtext.h"
#include "platform/qcodepage.h"

namespace norva {

// The fields are filled, and the modified flag is cleared, before any change signal is connected.
// This way the first display does not mark the slot modified.
TProxyForm::TProxyForm(int slot, QWidget* parent, Desktop& desktop)
    : QDialog(parent), ui_(new Ui::TProxyForm), desktop_(desktop) {
    ui_->setupUi(this);
    acSaveSetting_ = new QAction(QStringLiteral("Save Setting"), this);
    acSaveSetting_->setObjectName(QStringLiteral("acSaveSetting"));
    acAuth_ = new QAction(QStringLiteral("Authentication"), this);
    acAuth_->setObjectName(QStringLiteral("acAuth"));
    acAuth_->setCheckable(true);
    ui_->cbProxyType->setCurrentIndex(2);  // Socks5 until a slot says otherwise
    // A negative slot becomes a large value when cast to unsigned, so it fails the range check as
    // well, like any slot of kProxySlots or more, and slot 0 opens. For example, -1 opens slot 0.
    ui_->cbProxyList->setCurrentIndex(static_cast<unsigned>(slot) < kProxySlots ? slot : 0);
    // setCurrentIndex ran before the connect below, so the first slot is shown by this explicit
    // call.
    cbProxyListChange();
    connect(ui_->cbProxyList, &QComboBox::currentIndexChanged, this, [this] { cbProxyListChange(); });
    connect(ui_->btnSave, &QPushButton::clicked, this, [this] { acSaveSettingExecute(); });
    connect(ui_->btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->ProxyAuthcheck, &QCheckBox::clicked, this, [this] { acAuthExecute(); });
    connect(ui_->cbProxyType, &QComboBox::currentIndexChanged, this, [this] { SetModified(); });
    for (QLineEdit* e : {ui_->EdProxy, ui_->edPort, ui_->edProxyUid, ui_->edProxyPwd})
        connect(e, &QLineEdit::textChanged, this, [this] { SetModified(); });
}

TProxyForm::~TProxyForm() = default;

QComboBox* TProxyForm::cbProxyList() const { return ui_->cbProxyList; }
QComboBox* TProxyForm::cbProxyType() const { return ui_->cbProxyType; }
QLineEdit* TProxyForm::EdProxy() const { return ui_->EdProxy; }
QLineEdit* TProxyForm::edPort() const { return ui_->edPort; }
QCheckBox* TProxyForm::ProxyAuthcheck() const { return ui_->ProxyAuthcheck; }
QLineEdit* TProxyForm::edProxyUid() const { return ui_->edProxyUid; }
QLineEdit* TProxyForm::edProxyPwd() const { return ui_->edProxyPwd; }
QPushButton* TProxyForm::btnSave() const { return ui_->btnSave; }
QPushButton* TProxyForm::btnClose() const { return ui_->btnClose; }

// While ShowSetting fills the fields, their change signals still fire. filling_ keeps those
// signals from counting as edits.
void TProxyForm::SetModified() {
    if (filling_) return;
    modified_ = true;
    UpdateActions();
}

void TProxyForm::UpdateActions() {
    acSaveSetting_->setEnabled(modified_);
    ui_->btnSave->setEnabled(modified_);
}

// Switching slots shows the newly chosen slot and drops any unsaved edits to the one left behind.
// An index outside the slots falls back to slot 0.
void TProxyForm::cbProxyListChange() {
    const int i = ui_->cbProxyList->currentIndex();
    slot_ = (i >= 0 && i < kProxySlots) ? i : 0;
    ShowSetting(SocksSettings[slot_]);
    modified_ = false;
    UpdateActions();
}

void TProxyForm::ShowSetting(const TSocksSetting& s) {
    filling_ = true;
    // Levels 3 to 5 map to type indexes 0 to 2. Any other level leaves the type combo on whatever
    // it showed before.
    if (s.Level >= 3 && s.Level <= 5) ui_->cbProxyType->setCurrentIndex(s.Level - 3);
    ui_->EdProxy->setText(Big5ToUnicode(s.Host));
    ui_->edPort->setText(Big5ToUnicode(s.Port));
    ui_->ProxyAuthcheck->setChecked(s.HasAuth);
    acAuth_->setChecked(s.HasAuth);
    ui_->edProxyUid->setText(Big5ToUnicode(s.User));
    ui_->edProxyPwd->setText(Big5ToUnicode(s.Password));
    // The user and password fields can be edited only while the slot uses authentication.
    ui_->edProxyUid->setEnabled(s.HasAuth);
    ui_->edProxyPwd->setEnabled(s.HasAuth);
    filling_ = false;
}

void TProxyForm::acSaveSettingExecute() {
    if (!modified_) return;
    // The save works on a copy of the slot. SocksSettings is written only after all four fields
    // convert, so a refusal leaves the slot unchanged.
    TSocksSetting s = SocksSettings[slot_];
    struct Field {
        QLabel* label;
        QString text;
        std::string* out;
    };
    // Host and port are trimmed. User and password are kept exactly as typed.
    const Field fields[] = {{ui_->Label3, ui_->EdProxy->text().trimmed(), &s.Host},
                            {ui_->Label4, ui_->edPort->text().trimmed(), &s.Port},
                            {ui_->Label5, ui_->edProxyUid->text(), &s.User},
                            {ui_->Label6, ui_->edProxyPwd->text(), &s.Password}};
    for (const Field& f : fields) {
        QString why;
        // The secret flag passed to FieldBytes is true only for the password field.
        const bool secret = f.out == &s.Password;
        auto bytes = FieldBytes(FieldName(f.label->text().trimmed()), f.text, CodePage::Big5, &why, secret);
        if (!bytes) {
            if (desktop_.ShowError) desktop_.ShowError(this, windowTitle(), why);
            return;
        }
        *f.out = *bytes;
    }
    // The type index maps back to a level, for example index 2 becomes 5, matching ShowSetting.
    s.Level = ui_->cbProxyType->currentIndex() + 3;
    s.HasAuth = ui_->ProxyAuthcheck->isChecked();
    SocksSettings[slot_] = s;
    // Clearing the flag after the save disables Save until the next edit.
    modified_ = false;
    UpdateActions();
}

void TProxyForm::acAuthExecute() {
    // The check box leads. The action mirrors it, the credential fields follow it, and the change
    // counts as an edit.
    const bool on = ui_->ProxyAuthcheck->isChecked();
    acAuth_->setChecked(on);
    ui_->edProxyUid->setEnabled(on);
    ui_->edProxyPwd->setEnabled(on);
    SetModified();
}

}  // namespace norva
