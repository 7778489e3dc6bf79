// Terminal application: the quick-connect dialog.
#include "app/ui/dialogs/qconn.h"

#include "ui_qconn.h"

#include <QAction>
#include <QLabel>
#include <QMouseEvent>

#include "app/model/book.h"
#include "app/model/global.h"
#include "app/model/quicksite.h"
#include "app/ui/fontchoice.h"
#include "platform/fieldtext.h"
#include "platform/qcodepage.h"
#include "shared/iniplus.h"
#include "shared/qtbinding.h"

namespace norva {

namespace {
// The name of this colour is "#004080". The constructor uses it for the blue swatch's style sheet,
// and pnlBackBlueClick uses it as the sample background.
const QColor kBlue(0x00, 0x40, 0x80);  // $804000
}

// Order matters here. The widgets are built and wired first. After that, the site, the sample
// colours and the button states get their initial values. The handlers called at the end
// (InitQuickSite, SetSampleBack/Fore, UpdateActions) read widgets that must already exist.
TQuickConnectForm::TQuickConnectForm(QWidget* parent, Desktop& desktop)
    : QDialog(parent), ui_(new Ui::TQuickConnectForm), desktop_(desktop) {
    ui_->setupUi(this);
    // Each charset item carries its constant as item data. BuildSite reads it back with
    // currentData().toInt(), so the order of the items does not matter.
    ui_->cbCharset->addItem(QStringLiteral("繁體中文"), kCharsetBig5);
    ui_->cbCharset->addItem(QStringLiteral("簡體中文"), kCharsetGB2312);
    // Index -1 means no proxy slot is selected. BuildSite stores currentIndex() as it stands, so a
    // site built before any choice carries -1.
    ui_->cmbProxy->setCurrentIndex(-1);
    ui_->pnlBackBlack->setAutoFillBackground(true);
    ui_->pnlBackBlue->setAutoFillBackground(true);
    ui_->pnlBackBlack->setStyleSheet(QStringLiteral("background-color: #000000"));
    ui_->pnlBackBlue->setStyleSheet(QStringLiteral("background-color: %1").arg(kBlue.name()));
    ui_->pnlFont->setAutoFillBackground(true);
    ui_->pnlFont->setFont(StoredFaceFont(sampleFace_, 12));
    // QLabel has no click signal. The event filter turns a left-button release on any of these
    // three panels into the matching handler.
    for (QWidget* w : {ui_->pnlFont, ui_->pnlBackBlack, ui_->pnlBackBlue}) {
        w->installEventFilter(this);
        w->setCursor(Qt::PointingHandCursor);
    }

    acViaProxy_ = new QAction(QStringLiteral("使用Socks代理"), this);
    acViaProxy_->setObjectName(QStringLiteral("acViaProxy"));
    acViaProxy_->setCheckable(true);
    acAddQHost_ = new QAction(QStringLiteral("加入地址簿"), this);
    acAddQHost_->setObjectName(QStringLiteral("acAddQHost"));
    // The check box and the acViaProxy_ action hold the same state. The action is set first, so
    // acViaProxyExecute reads the new value when it syncs the box and the proxy combo.
    connect(ui_->CheckBox1, &QCheckBox::clicked, this, [this](bool on) {
        acViaProxy_->setChecked(on);
        acViaProxyExecute();
    });
    connect(ui_->btnAddCurHost, &QPushButton::clicked, this, [this] { acAddQHostExecute(); });
    connect(ui_->btnConn, &QPushButton::clicked, this, [this] { btnConnClick(); });
    connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // All three radio buttons share one handler. HostTypeClick reads whichever one is now checked.
    for (QRadioButton* rb : {ui_->rbMaple, ui_->rbFirebird, ui_->rbUnix})
        connect(rb, &QRadioButton::clicked, this, [this] { HostTypeClick(); });
    // The buttons' enabled state follows every edit of host or port.
    connect(ui_->IPEdit, &QComboBox::editTextChanged, this, [this] { UpdateActions(); });
    connect(ui_->PortEdit, &QLineEdit::textChanged, this, [this] { UpdateActions(); });

    InitQuickSite(Site, HostTypeIndex());
    // SetSampleFore rebuilds the style sheet with the stored background, so the background is set
    // first.
    SetSampleBack(QColor(Qt::black));
    SetSampleFore(ToQColor(Palettes[0][7]));
    // This call runs after the site and colours are set up. With host and port still empty,
    // Connect and Add start disabled.
    UpdateActions();
    ui_->IPEdit->setFocus();
}

TQuickConnectForm::~TQuickConnectForm() = default;

QComboBox* TQuickConnectForm::IPEdit() const { return ui_->IPEdit; }
QLineEdit* TQuickConnectForm::PortEdit() const { return ui_->PortEdit; }
QCheckBox* TQuickConnectForm::CheckBox1() const { return ui_->CheckBox1; }
QComboBox* TQuickConnectForm::cmbProxy() const { return ui_->cmbProxy; }
QComboBox* TQuickConnectForm::cbCharset() const { return ui_->cbCharset; }
QLabel* TQuickConnectForm::pnlFont() const { return ui_->pnlFont; }
QPushButton* TQuickConnectForm::btnConn() const { return ui_->btnConn; }
QPushButton* TQuickConnectForm::btnAddCurHost() const { return ui_->btnAddCurHost; }

// Host type comes from the radio that is checked. When neither Firebird nor Unix is checked, Maple
// is the answer, including when no radio is checked at all.
int TQuickConnectForm::HostTypeIndex() const {
    if (ui_->rbFirebird->isChecked()) return qhFirebird;
    if (ui_->rbUnix->isChecked()) return qhUnix;
    return qhMaple;
}

// An index that matches neither Firebird nor Unix selects Maple. setChecked does not emit clicked,
// so HostTypeClick is called directly to apply the presets, as a real click would.
void TQuickConnectForm::SetHostTypeIndex(int index) {
    (index == qhFirebird ? ui_->rbFirebird : index == qhUnix ? ui_->rbUnix : ui_->rbMaple)
        ->setChecked(true);
    HostTypeClick();
}

// One style sheet holds both colours. Each setter stores its own colour and rebuilds the whole
// sheet from back_ and fore_.
void TQuickConnectForm::SetSampleBack(const QColor& c) {
    back_ = c;
    ui_->pnlFont->setStyleSheet(
        QStringLiteral("QLabel { background-color: %1; color: %2; }").arg(back_.name(), fore_.name()));
}

void TQuickConnectForm::SetSampleFore(const QColor& c) {
    fore_ = c;
    SetSampleBack(back_);
}

// ApplyQuickPresets updates Site for the chosen host type and returns a palette row. The sample
// text colour is taken from entry 7 of that row.
void TQuickConnectForm::HostTypeClick() {
    const int scheme = ApplyQuickPresets(Site, HostTypeIndex());
    SetSampleFore(ToQColor(Palettes[scheme][7]));
}

// Host is checked before port, and the check stops at the first field that fails. That field gets
// the focus, the message is built from its label's text, and the other field is left unchecked.
bool TQuickConnectForm::FieldsHold() {
    const std::pair<QLabel*, QWidget*> fields[] = {{ui_->Label1, ui_->IPEdit}, {ui_->Label2, ui_->PortEdit}};
    for (const auto& [label, edit] : fields) {
        QString why;
        // FieldBytes reports failure through its result and writes the reason into why. Only a
        // successful conversion moves on to the next field.
        if (FieldBytes(FieldName(label->text()), FieldText(edit), CodePage::Big5, &why)) continue;
        // The ShowError hook may be empty; in that case the refusal is silent, but the focus still
        // moves and false is still returned.
        if (desktop_.ShowError) desktop_.ShowError(this, windowTitle(), why);
        edit->setFocus();
        return false;
    }
    return true;
}

// Any widget other than IPEdit is read as PortEdit. Both texts are trimmed, so surrounding spaces
// are neither checked nor stored.
QString TQuickConnectForm::FieldText(const QWidget* edit) const {
    return (edit == ui_->IPEdit ? ui_->IPEdit->currentText() : ui_->PortEdit->text()).trimmed();
}

void TQuickConnectForm::BuildSite() {
    QuickFields f;
    f.hostType = HostTypeIndex();
    // Text Big5 cannot hold is refused before (FieldsHold) and never stored.
    f.host = FromUnicodeStrict(FieldText(ui_->IPEdit), CodePage::Big5).value_or(std::string());
    // Like the host, the port falls back to an empty string only if conversion fails. The two
    // callers run FieldsHold first, so that case is not reached through them.
    f.port = FromUnicodeStrict(FieldText(ui_->PortEdit), CodePage::Big5).value_or(std::string());
    f.useProxy = acViaProxy_->isChecked();
    f.proxySlot = ui_->cmbProxy->currentIndex();
    f.fontName = sampleFace_;
    // Site keeps the size picked in pnlFontClick. A size of zero or less becomes 12.
    f.fontSize = Site.FontSize > 0 ? Site.FontSize : 12;
    f.charset = ui_->cbCharset->currentData().toInt();
    f.backColor = FromQColor(back_);
    f.foreColor = FromQColor(fore_);
    // BuildQuickSite writes the gathered fields into Site, which is what the caller reads after
    // OK.
    BuildQuickSite(Site, f);
}

void TQuickConnectForm::btnConnClick() {
    // The enabled check keeps direct callers under the same rule as the button: host and port must
    // both be non-empty.
    if (!ui_->btnConn->isEnabled() || !FieldsHold()) return;
    BuildSite();
    // The history entry is the untrimmed text, inserted at the top and selected, so the next
    // opening of the kept dialog shows it first.
    const QString host = ui_->IPEdit->currentText();
    ui_->IPEdit->insertItem(0, host);
    ui_->IPEdit->setCurrentIndex(0);
    accept();
}

void TQuickConnectForm::acAddQHostExecute() {
    if (!acAddQHost_->isEnabled() || !FieldsHold()) return;
    BuildSite();
    // When the built site has an empty name, nothing is added to the book.
    if (Site.Name.empty()) return;
    AddQuickSite(Site, BookNotice);
}

void TQuickConnectForm::acViaProxyExecute() {
    // The state flows from the action to the widgets. The check box mirrors the action, and the
    // proxy slot combo is shown only while the proxy is on.
    ui_->CheckBox1->setChecked(acViaProxy_->isChecked());
    ui_->cmbProxy->setVisible(acViaProxy_->isChecked());
}

void TQuickConnectForm::pnlFontClick() {
    QFont font = ui_->pnlFont->font();
    // Leaving the font chooser (or having no chooser hook) returns with nothing changed. The
    // colour chooser's result is not checked, so cancelling it keeps the palette colour it was
    // given.
    if (!desktop_.ChooseFixedFont || !desktop_.ChooseFixedFont(this, font)) return;
    QColor color = ToQColor(Palettes[1][7]);
    if (desktop_.ChooseColor) desktop_.ChooseColor(this, color);
    QString why;
    const std::optional<std::string> face = ChosenFaceName(font, sampleFace_, &why);
    // The face name is limited to 20 bytes in its stored encoding, not 20 characters.
    if (face && face->size() > 20)
        why = QStringLiteral("字型名稱太長（最多 20 位元組）：%1").arg(font.family());
    // Every refusal is caught here, before any state is written, so a refused face leaves the
    // sample face, the size and the palette unchanged.
    if (!face || face->size() > 20) {
        if (desktop_.ShowError) desktop_.ShowError(this, windowTitle(), why);
        return;
    }
    sampleFace_ = *face;
    // A size typed past the dialog's list is kept within it, as the book reads it back.
    Site.FontSize = font.pointSize() > 0 ? ClampFontSize(font.pointSize()) : 12;
    ui_->pnlFont->setFont(StoredFaceFont(sampleFace_, Site.FontSize));
    // The label shows the face and size, for example the face followed by two spaces and "14".
    ui_->pnlFont->setText(Big5ToUnicode(sampleFace_) + QStringLiteral("  ") +
                          QString::number(Site.FontSize));
    // The chosen colour is stored, with this mask, in palette row 1 entry 7, whatever row the
    // current host type uses. The sample text colour then follows that entry.
    Palettes[1][7] = FromQColor(color) & 0x07FFFFFF;
    SetSampleFore(ToQColor(Palettes[1][7]));
}

void TQuickConnectForm::pnlBackBlackClick() { SetSampleBack(QColor(Qt::black)); }
void TQuickConnectForm::pnlBackBlueClick() { SetSampleBack(kBlue); }

void TQuickConnectForm::UpdateActions() {
    // Text of spaces only counts as empty, which matches FieldText trimming both fields.
    const bool ok = !ui_->IPEdit->currentText().trimmed().isEmpty() &&
                    !ui_->PortEdit->text().trimmed().isEmpty();
    acAddQHost_->setEnabled(ok);
    ui_->btnAddCurHost->setEnabled(ok);
    ui_->btnConn->setEnabled(ok);
}

void TQuickConnectForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    ui_->IPEdit->setFocus();
    // The dialog is kept between openings. Selecting the whole host lets new typing replace the
    // previous entry.
    ui_->IPEdit->lineEdit()->selectAll();
}

bool TQuickConnectForm::eventFilter(QObject* watched, QEvent* event) {
    // Only a left-button release counts as a click. Any other button or event type passes through
    // to QDialog.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == ui_->pnlFont) pnlFontClick();
        else if (watched == ui_->pnlBackBlack) pnlBackBlackClick();
        else if (watched == ui_->pnlBackBlue) pnlBackBlueClick();
        else return QDialog::eventFilter(watched, event);
        // Returning true consumes the release on the three panels.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace norva
