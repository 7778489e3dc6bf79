// Terminal application: the site dialog, its presets and couplings.
#include "app/ui/addbbs.h"
#include "app/ui/fontchoice.h"
#include "app/ui/spinedit.h"

#include "ui_addbbs.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFocusEvent>
#include <QShowEvent>

#include <initializer_list>
#include <optional>

#include "app/model/global.h"
#include "app/model/sitepreset.h"
#include "platform/codepage.h"
#include "platform/fieldtext.h"
#include "platform/fonts/fontalias.h"
#include "platform/qcodepage.h"
#include "shared/qtbinding.h"

namespace norva {
namespace {

// CheckFields refuses a login password whose Big5 length is over this. For example, ten Chinese
// characters take 20 bytes and are refused, while nineteen ASCII characters pass.
constexpr std::size_t kLoginPasswordMax = 19;  // enciphered: 2 + 2n of 40
// Same check for the SSH password. Seven Chinese characters (14 bytes) pass and eight (16 bytes)
// are refused.
constexpr std::size_t kSSHPasswordMax = 14;    // enciphered: 2 + 2n of 30
// Every colour a picker returns is ANDed with this before it is stored, so only the low 27 bits of
// the chosen value reach the record or the shared scheme.
constexpr TColor kColorMask = 0x07FFFFFF;

template <std::size_t N>
QString Text(const ShortString<N>& s) {
    // Decodes a record's fixed byte field as Big5 for display. SetSite uses it for every text it
    // shows.
    return Big5ToUnicode(s.view());
}

// The Big5 bytes of text, or nullopt when Big5 lacks one of its characters.
std::optional<std::string> StrictBig5(const QString& text) {
    return FromUnicodeStrict(text, CodePage::Big5);
}

// The Big5 bytes of text, cut to n bytes at a character boundary. Text Big5 cannot hold
// leaves the field as it was (OK refuses such text first).
template <std::size_t N>
void Store(ShortString<N>& field, const QString& text) {
    std::optional<std::string> bytes = StrictBig5(text);
    // N is the record field's own capacity, so each field gets its own limit from its type. When
    // StrictBig5 fails, assign is not reached.
    if (bytes) field.assign(std::string_view(*bytes).substr(0, PairSafeLength(*bytes, N)));
}

// Bytes a character takes in Big5: one below 0x80, else two (also for characters Big5
// lacks, which OK refuses anyway).
std::size_t Big5Width(char32_t c) { return c < 0x80 ? 1 : 2; }

// The longest prefix of text that fits n Big5 bytes, cut between characters.
QString FitBytes(const QString& text, std::size_t n) {
    std::size_t used = 0;
    qsizetype end = 0;
    // toUcs4 walks whole code points, so each character is weighed once, whatever its UTF-16
    // length.
    for (char32_t c : text.toUcs4()) {
        used += Big5Width(c);
        // Worked case with n = 4 and text "ab中文": a gives 1, b gives 2, 中 gives 4 and still fits,
        // 文 gives 6 and stops the loop. end is then 3, and the result is "ab中".
        if (used > n) break;
        // end counts UTF-16 units, not characters: a character outside the BMP advances it by 2,
        // so left() never splits a surrogate pair.
        end += QChar::requiresSurrogates(c) ? 2 : 1;
    }
    return text.left(end);
}

// Uses the same widths as FitBytes, so Big5Length(FitBytes(t, n)) is never above n. The limits in
// LimitTextFields and CheckFields compare against this count.
std::size_t Big5Length(const QString& text) {
    std::size_t used = 0;
    for (char32_t c : text.toUcs4()) used += Big5Width(c);
    return used;
}

// Checks the button whose id is given. An unknown id, such as a board kind the group lacks, leaves
// no button checked, and checkedId() then returns -1.
void CheckRadio(QButtonGroup* group, int id) {
    if (QAbstractButton* b = group->button(id)) {
        b->setChecked(true);
        return;
    }
    // No such item: none is chosen, as a list with index -1.
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons()) b->setChecked(false);
    group->setExclusive(true);
}

QString LabelName(const QLabel* label) {
    QString t = label->text();
    // The text without a trailing full-width colon is the name CheckFields puts in its messages.
    if (t.endsWith(QChar(0xFF1A))) t.chop(1);  // full-width colon
    return t;
}

}  // namespace

// The dialog's state that no control holds: the desktop services, the two radio groups, and the
// font and colours of the sample label lblFont. desktop is a reference, so the Desktop passed in
// must outlive the form.
struct TAddBBSForm::Impl {
    explicit Impl(Desktop& d) : desktop(d) {}
    Desktop& desktop;
    QButtonGroup* bbsType = nullptr;
    QButtonGroup* sshVer = nullptr;
    // The font dialog's font: the face as the record names it, its size, and the font
    // the sample is drawn in (the face's installed stand-in).
    QString fontName;
    // Replaced by SetSite from the record, and by the font dialog only when it reports a positive
    // point size.
    int32_t fontSize = 12;
    QFont font;
    // The sample's colours (0x00BBGGRR).
    TColor backColor = 0;
    // Index 7 of a palette. It is kept in step with the current scheme by cbColorSchemeChange and
    // chkISBBSClick, and by btnForeColorClick when it is edited.
    TColor foreColor = kStandardColors[7];
};

TAddBBSForm::TAddBBSForm(QWidget* parent, Desktop& desktop)
    : QDialog(parent), ui_(new Ui::TAddBBSForm), d_(new Impl(desktop)) {
    // Order matters here. The radio groups must exist before SetDefaults checks them. The length
    // limits are connected before the defaults are typed in. The last call paints the sample with
    // the default scheme's colours.
    ui_->setupUi(this);
    SetUpLook();
    SetUpChoices();
    LimitTextFields();
    SetDefaults();
    ConnectActions();
    cbColorSchemeChange();
    // The size is fixed at the layout's hint, grown to at least 392 by 318 where the hint is
    // smaller.
    setFixedSize(sizeHint().expandedTo(QSize(392, 318)));
}

// The window flags, the dialog font and a grey title strip in bold white text.
void TAddBBSForm::SetUpLook() {
    // The flags replace the default dialog flags, leaving a title bar with only a close button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    const QFont f = DialogFont();
    setFont(f);

    QPalette title = ui_->TitlePanel->palette();
    title.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    title.setColor(QPalette::WindowText, Qt::white);
    ui_->TitlePanel->setPalette(title);
    QFont bold = f;
    bold.setBold(true);
    // lblTitle and lblIP are the two lines of the title strip; SetSite fills them with the site's
    // name and host.
    ui_->lblTitle->setFont(bold);
    ui_->lblIP->setFont(bold);
}

// The radio groups' ids are the board kinds and SSH versions; the charset list holds
// the stored charset bytes.
void TAddBBSForm::SetUpChoices() {
    // Both groups are children of the dialog and go with it. Their ids are the TBoardKind values,
    // so checkedId() maps straight back to a kind in GetSite and BBSTypeClick.
    d_->bbsType = new QButtonGroup(this);
    d_->bbsType->addButton(ui_->rbMaple, static_cast<int>(TBoardKind::Maple));
    d_->bbsType->addButton(ui_->rbFirebird, static_cast<int>(TBoardKind::Firebird));
    d_->bbsType->addButton(ui_->rbSMTH, static_cast<int>(TBoardKind::Smth));
    d_->sshVer = new QButtonGroup(this);
    // Ids 0 and 1 are written unchanged into rec.SSHVersion by GetSite, and read back by SetSite.
    d_->sshVer->addButton(ui_->rbSSH1, 0);
    d_->sshVer->addButton(ui_->rbSSH2, 1);
    // SetSite finds the record's charset by this data, and GetSite stores currentData().
    ui_->cbCharset->setItemData(0, kCharsetBig5);
    ui_->cbCharset->setItemData(1, kCharsetGB2312);
}

// Each text field holds what its record field can (capacity in Big5 bytes); an emptied
// number field reads as its lowest value.
void TAddBBSForm::LimitTextFields() {
    // The two password caps (40 and 30) are wider than the 19 and 14 bytes CheckFields accepts, so
    // an over-long password can be typed but is refused at OK.
    const std::pair<QLineEdit*, std::size_t> caps[] = {
        {ui_->IPEdit, 40},     {ui_->PortEdit, 5},   {ui_->DescEdit, 30},
        {ui_->ScriptEdit, 80}, {ui_->Script2Edit, 80}, {ui_->edTermType, 20},
        {ui_->edUsername, 20}, {ui_->edPassword, 40}, {ui_->edSSHUser, 20},
        {ui_->edSSHPass, 30}};
    for (auto [edit, cap] : caps) {
        // setText inside the handler raises textChanged again, but the cut text now fits, so the
        // second call returns at once. For example, pasting "123456" into PortEdit (cap 5) leaves
        // "12345".
        connect(edit, &QLineEdit::textChanged, edit, [edit, cap](const QString& text) {
            if (Big5Length(text) <= cap) return;
            int cursor = edit->cursorPosition();
            QString fit = FitBytes(text, cap);
            edit->setText(fit);
            // The cursor stays where it was unless the cut removed text past it, in which case it
            // moves to the new end.
            edit->setCursorPosition(std::min<int>(cursor, int(fit.size())));
        });
    }

    for (QSpinBox* field : {ui_->edRows, ui_->edCols, ui_->edBackRow}) ReadEmptyAsLowest(field);
}

// What the dialog shows before a site is set.
void TAddBBSForm::SetDefaults() {
    // These indexes are item positions in each combo box, matching the ones SetSite and GetSite
    // read and write as the record's numbers.
    CheckRadio(d_->bbsType, static_cast<int>(TBoardKind::Firebird));
    ui_->cbReplyKey->setCurrentIndex(1);
    ui_->cbESCKey->setCurrentIndex(1);
    CheckRadio(d_->sshVer, 0);
    ui_->cbFunKey->setCurrentIndex(1);
    ui_->chkAutoWrap->setChecked(true);
    ui_->cbCaretType->setCurrentIndex(0);
    ui_->edBackRow->setValue(256);
    ui_->edCols->setValue(80);
    ui_->edRows->setValue(24);
    ui_->edTermType->setText(QStringLiteral("vt100"));
    ui_->cbColorScheme->setCurrentIndex(0);
    ui_->cbRingScheme->setCurrentIndex(1);
    ui_->cbProxyList->setCurrentIndex(0);
    ui_->cbCharset->setCurrentIndex(0);
    // The default face and the default size of 12 build the sample's font. CheckFields checks this
    // name's Big5 length at OK.
    d_->fontName = QStringLiteral("細明體");
    d_->font = MakeTerminalFont(d_->fontName, d_->fontSize);
}

// The user's actions; OK accepts only fields that can be stored as typed.
void TAddBBSForm::ConnectActions() {
    // clicked and activated fire only for the user's own actions, not for setChecked or
    // setCurrentIndex. SetSite's changes therefore reach none of these handlers, and SetSite calls
    // the ones it needs itself.
    connect(ui_->chkISBBS, &QCheckBox::clicked, this, [this] { chkISBBSClick(); });
    connect(ui_->chkScrollBar, &QCheckBox::clicked, this, [this] { chkScrollBarClick(); });
    connect(d_->bbsType, &QButtonGroup::idClicked, this, [this] { BBSTypeClick(); });
    connect(ui_->cbFunKey, &QComboBox::activated, this, [this] { cbFunKeyChange(); });
    connect(ui_->chkSSH, &QCheckBox::clicked, this, [this] { acISSSHExecute(); });
    connect(ui_->chkAutoLogin, &QCheckBox::clicked, this, [this] { acAutoLoginExecute(); });
    connect(ui_->chkUseSocksProxy, &QCheckBox::clicked, this,
            [this] { acUseSocksProxyExecute(); });
    connect(ui_->cbColorScheme, &QComboBox::activated, this, [this] { cbColorSchemeChange(); });
    connect(ui_->btnSetFont, &QPushButton::clicked, this, [this] { btnSetFontClick(); });
    connect(ui_->btnBackColor, &QPushButton::clicked, this, [this] { btnBackColorClick(); });
    connect(ui_->btnForeColor, &QPushButton::clicked, this, [this] { btnForeColorClick(); });
    connect(ui_->Button3, &QPushButton::clicked, this, [this] { btnAnsiSettingClick(); });
    connect(ui_->Button4, &QPushButton::clicked, this, [this] { btnRingSettingClick(); });
    // OK runs CheckFields. On a refusal the dialog stays open on the page of the first failing
    // field, focusing the field when it can take focus. The message appears only when the desktop
    // supplies ShowError.
    connect(ui_->Button1, &QPushButton::clicked, this, [this] {
        int page = 0;
        QWidget* field = nullptr;
        QString why = CheckFields(&page, &field);
        if (why.isEmpty()) {
            accept();
            return;
        }
        ui_->PageControl1->setCurrentIndex(page);
        if (field && field->isEnabled()) field->setFocus();
        if (d_->desktop.ShowError) d_->desktop.ShowError(this, windowTitle(), why);
    });
    connect(ui_->Button2, &QPushButton::clicked, this, [this] { reject(); });
    // The filter turns the address field losing focus into IPEditExit.
    ui_->IPEdit->installEventFilter(this);
}

// Defined here, where Ui::TAddBBSForm and Impl are complete types, as unique_ptr needs to destroy
// them.
TAddBBSForm::~TAddBBSForm() = default;

QTabWidget* TAddBBSForm::PageControl1() const { return ui_->PageControl1; }
QLineEdit* TAddBBSForm::IPEdit() const { return ui_->IPEdit; }
QLineEdit* TAddBBSForm::PortEdit() const { return ui_->PortEdit; }
QLineEdit* TAddBBSForm::DescEdit() const { return ui_->DescEdit; }
QCheckBox* TAddBBSForm::chkUseSocksProxy() const { return ui_->chkUseSocksProxy; }
QLineEdit* TAddBBSForm::ScriptEdit() const { return ui_->ScriptEdit; }
QLineEdit* TAddBBSForm::Script2Edit() const { return ui_->Script2Edit; }
QCheckBox* TAddBBSForm::chkSSH() const { return ui_->chkSSH; }
QGroupBox* TAddBBSForm::rgSSHVer() const { return ui_->rgSSHVer; }

void TAddBBSForm::LockConnectionFields() {
    // Only disables. rgSSHVer is a group box, so disabling it disables its radio buttons too.
    // SetSite and acISSSHExecute enable only the SSH account fields, none of these.
    for (QWidget* w : std::initializer_list<QWidget*>{ui_->IPEdit, ui_->PortEdit, ui_->DescEdit,
                                                      ui_->chkUseSocksProxy, ui_->ScriptEdit, ui_->Script2Edit,
                                                      ui_->chkSSH, ui_->rgSSHVer})
        w->setEnabled(false);
}

void TAddBBSForm::SetSite(const TSiteRecord& rec) {
    // The state is set and the handler run only when the box actually changes. A record whose flag
    // already matches the dialog does not re-run the preset.
    auto setBox = [](QCheckBox* box, bool on, auto&& onChange) {
        if (box->isChecked() == on) return;
        box->setChecked(on);
        onChange();
    };
    // The title strip, name, port and address.
    ui_->lblTitle->setText(Text(rec.Name));
    ui_->lblIP->setText(Text(rec.Host));
    ui_->DescEdit->setText(Text(rec.Name));
    ui_->PortEdit->setText(Text(rec.Port));
    ui_->IPEdit->setText(Text(rec.Host));
    // The board kind, its keys and the login scripts.
    CheckRadio(d_->bbsType, static_cast<int>(BoardKind(rec)));
    ui_->cbESCKey->setCurrentIndex(rec.EscKey);
    ui_->ScriptEdit->setText(Text(rec.BeforeLoginCmd));
    ui_->Script2Edit->setText(Text(rec.AfterLoginCmd));
    ui_->cbReplyKey->setCurrentIndex(rec.ReplyKey);
    // Board mode (ticking it runs the board preset) and the proxy.
    setBox(ui_->chkISBBS, rec.IsBBS != 0, [this] { chkISBBSClick(); });
    ui_->chkUseSocksProxy->setChecked(rec.UseProxy != 0);
    // setChecked raises no clicked, so the proxy list's visibility is updated by a direct call.
    acUseSocksProxyExecute();
    ui_->cbProxyList->setCurrentIndex(rec.ProxySlot);
    // The terminal.
    setBox(ui_->chkScrollBar, rec.NoScrollBar == 0, [this] { chkScrollBarClick(); });
    ui_->chkParseURL->setChecked(rec.ParseURL != 0);
    ui_->cbFunKey->setCurrentIndex(rec.KeyMode);
    ui_->edCols->setValue(rec.Cols);
    ui_->edRows->setValue(rec.Rows);
    ui_->chkAutoWrap->setChecked(rec.AutoWrap != 0);
    ui_->edBackRow->setValue(rec.BackRows);
    ui_->cbColorScheme->setCurrentIndex(rec.ColorScheme);
    // Font, charset (one the list lacks is added as its byte), background, caret, ring,
    // terminal type.
    d_->fontName = Text(rec.FontName);
    d_->fontSize = rec.FontSize;
    d_->font = MakeTerminalFont(d_->fontName, d_->fontSize);
    int charset = ui_->cbCharset->findData(int(rec.Charset));
    if (charset < 0) {
        // Adding an item with the record's byte as its data lets GetSite write that same byte back
        // unchanged.
        ui_->cbCharset->addItem(QStringLiteral("其他 (%1)").arg(rec.Charset), int(rec.Charset));
        charset = ui_->cbCharset->count() - 1;
    }
    ui_->cbCharset->setCurrentIndex(charset);
    d_->backColor = rec.BackColor;
    ui_->cbCaretType->setCurrentIndex(rec.CaretType);
    ui_->cbRingScheme->setCurrentIndex(rec.RingType);
    ui_->edTermType->setText(Text(rec.TermType));
    // Automatic login.
    ui_->chkAutoLogin->setChecked(rec.AutoLogin != 0);
    // Called directly for the same reason as the proxy switch: the user and password fields follow
    // the box.
    acAutoLoginExecute();
    ui_->edUsername->setText(Text(rec.LoginUser));
    ui_->edPassword->setText(Text(rec.LoginPassword));
    // SSH; its account fields are usable exactly for SSH sites.
    CheckRadio(d_->sshVer, rec.SSHVersion);
    ui_->chkSSH->setChecked(rec.UseSSH != 0);
    // Enabled here rather than through acISSSHExecute, which would also overwrite the record's
    // port and auto-login choice.
    ui_->edSSHUser->setEnabled(rec.UseSSH != 0);
    ui_->edSSHPass->setEnabled(rec.UseSSH != 0);
    ui_->edSSHUser->setText(Text(rec.SSHUser));
    ui_->edSSHPass->setText(Text(rec.SSHPassword));
    ui_->chkZModem->setChecked(rec.ZModem != 0);
    // The sample.
    ShowFontSample();
    cbColorSchemeChange();
}

void TAddBBSForm::GetSite(TSiteRecord& rec) const {
    // Store leaves a field unchanged when its text cannot be Big5-encoded. GetSite relies on OK
    // having been refused for such text.
    Store(rec.Host, ui_->IPEdit->text());
    Store(rec.Port, ui_->PortEdit->text());
    Store(rec.Name, ui_->DescEdit->text());
    // A name that ends up empty is given this default.
    if (rec.Name.empty()) rec.Name = "new site";
    Store(rec.BeforeLoginCmd, ui_->ScriptEdit->text());
    Store(rec.AfterLoginCmd, ui_->Script2Edit->text());
    Store(rec.FontName, d_->fontName);
    Store(rec.TermType, ui_->edTermType->text());
    Store(rec.LoginUser, ui_->edUsername->text());
    Store(rec.LoginPassword, ui_->edPassword->text());
    Store(rec.SSHUser, ui_->edSSHUser->text());
    Store(rec.SSHPassword, ui_->edSSHPass->text());

    // With no kind chosen (the record's was none the dialog knows) the byte is the low
    // byte of the group's -1.
    const int kindId = d_->bbsType->checkedId();
    if (kindId >= 0) SetBoardKind(rec, static_cast<TBoardKind>(kindId));
    else rec.BBSType = 0xFF;
    rec.EscKey = ui_->cbESCKey->currentIndex();
    rec.ReplyKey = ui_->cbReplyKey->currentIndex();
    rec.IsBBS = ui_->chkISBBS->isChecked() ? 1 : 0;
    rec.UseProxy = ui_->chkUseSocksProxy->isChecked() ? 1 : 0;
    rec.ProxySlot = ui_->cbProxyList->currentIndex();
    rec.NoScrollBar = ui_->chkScrollBar->isChecked() ? 0 : 1;
    rec.ParseURL = ui_->chkParseURL->isChecked() ? 1 : 0;
    rec.KeyMode = ui_->cbFunKey->currentIndex();
    rec.Cols = SpinEditValue(ui_->edCols);
    rec.Rows = SpinEditValue(ui_->edRows);
    rec.AutoWrap = ui_->chkAutoWrap->isChecked() ? 1 : 0;
    rec.BackRows = SpinEditValue(ui_->edBackRow);
    rec.ColorScheme = ui_->cbColorScheme->currentIndex();
    rec.FontSize = d_->fontSize;
    // The low byte of the item's data. For items SetSite added, that data is the record's own
    // byte, so it round-trips.
    rec.Charset = static_cast<uint8_t>(ui_->cbCharset->currentData().toInt() & 0xFF);
    rec.BackColor = d_->backColor;
    rec.CaretType = ui_->cbCaretType->currentIndex();
    rec.RingType = ui_->cbRingScheme->currentIndex();
    rec.AutoLogin = ui_->chkAutoLogin->isChecked() ? 1 : 0;
    // -1 when neither version is checked; the value is assigned as it is.
    rec.SSHVersion = d_->sshVer->checkedId();
    rec.UseSSH = ui_->chkSSH->isChecked() ? 1 : 0;
    rec.ZModem = ui_->chkZModem->isChecked() ? 1 : 0;
    rec.SetKind(TNodeKind::Site);
}

// The checks run in order: the listed text fields in table order, then the two password lengths,
// then the font name. The first failure is the one reported. Every listed field is checked,
// whether enabled or not.
QString TAddBBSForm::CheckFields(int* page, QWidget** field) const {
    struct Field {
        QLineEdit* edit;
        QLabel* label;
        int page;
    };
    const Field fields[] = {
        {ui_->IPEdit, ui_->lblAddress, PageHost},
        {ui_->PortEdit, ui_->lblPort, PageHost},
        {ui_->DescEdit, ui_->lblDesc, PageHost},
        {ui_->ScriptEdit, ui_->lblScript, PageAutoLogin},
        {ui_->Script2Edit, ui_->lblScript2, PageAutoLogin},
        {ui_->edUsername, ui_->lblUsername, PageAutoLogin},
        {ui_->edPassword, ui_->lblPassword, PageAutoLogin},
        {ui_->edSSHUser, ui_->lblSSHUser, PageSSH},
        {ui_->edSSHPass, ui_->lblSSHPass, PageSSH},
        {ui_->edTermType, ui_->lblTermType, PageTerm},
    };
    // Writes the page and the field only through the pointers given, so callers may pass null for
    // either.
    auto refuse = [&](int p, QWidget* w, const QString& why) {
        if (page) *page = p;
        if (field) *field = w;
        return why;
    };
    for (const Field& f : fields) {
        QString why;
        // Fields on the SSH page get "SSH" added to their name, so the message tells them apart
        // from the login page's fields.
        const QString name = FieldName(LabelName(f.label), f.page == PageSSH ? QStringLiteral("SSH") : QString());
        // A masked field is flagged to FieldBytes as secret.
        const bool secret = f.edit->echoMode() != QLineEdit::Normal;
        if (!FieldBytes(name, f.edit->text(), CodePage::Big5, &why, secret)) return refuse(f.page, f.edit, why);
    }
    if (Big5Length(ui_->edPassword->text()) > kLoginPasswordMax)
        return refuse(PageAutoLogin, ui_->edPassword,
                      QStringLiteral("自動登入的「密碼」最多 %1 個位元組（中文字每字 2 個），"
                                     "再長便無法完整存入通訊錄。")
                          .arg(kLoginPasswordMax));
    if (Big5Length(ui_->edSSHPass->text()) > kSSHPasswordMax)
        return refuse(PageSSH, ui_->edSSHPass,
                      QStringLiteral("SSH 的「密碼」最多 %1 個位元組（中文字每字 2 個），"
                                     "再長便無法完整存入通訊錄；留空則連線時再詢問。")
                          .arg(kSSHPasswordMax));
    QString why;
    // The bytes the face name would be stored as, or nullopt with a reason when it cannot be
    // stored.
    std::optional<std::string> face = FaceNameBig5(d_->fontName, &why);
    if (!face) return refuse(PageFont, ui_->btnSetFont, why);
    // The record's FontName field holds 20 bytes. A longer Big5 name is refused here rather than
    // cut by Store.
    if (face->size() > ShortString<20>::capacity())
        return refuse(PageFont, ui_->btnSetFont,
                      QStringLiteral("字型「%1」的名稱超過 20 個位元組，無法存入站台資料，請另選字型。")
                          .arg(d_->fontName));
    return {};
}

void TAddBBSForm::chkISBBSClick() {
    const bool board = ui_->chkISBBS->isChecked();
    // The preset is chosen by the board box: the Board preset when it is ticked, the Unix preset
    // otherwise.
    const TSitePreset& p = SitePreset(board ? TSiteKind::Board : TSiteKind::Unix);
    ui_->chkScrollBar->setChecked(!p.NoScrollBar);
    // A preset that hides the scroll bar also locks the box. chkScrollBarClick then sets the
    // scroll-back rows to match.
    ui_->chkScrollBar->setEnabled(!p.NoScrollBar);
    chkScrollBarClick();
    ui_->chkAutoWrap->setChecked(p.AutoWrap);
    if (board) {
        // Links and the screen size stay as the user set them on a host turned Unix.
        ui_->chkParseURL->setChecked(p.ParseURL);
        ui_->edRows->setValue(p.Rows);
        ui_->edCols->setValue(p.Cols);
    }
    ui_->cbRingScheme->setCurrentIndex(p.RingType);
    ui_->cbFunKey->setCurrentIndex(p.KeyMode);
    ui_->cbColorScheme->setCurrentIndex(p.ColorScheme);
    ui_->edTermType->setText(QString::fromLatin1(p.TermType));
    // The sample follows the scheme the preset chose.
    if (int s = ui_->cbColorScheme->currentIndex(); s >= 0 && s < kPaletteCount)
        d_->foreColor = Palettes[s][7];
    ShowSampleColors();
}

void TAddBBSForm::chkScrollBarClick() {
    bool on = ui_->chkScrollBar->isChecked();
    ui_->edBackRow->setEnabled(on);
    // Overwrites whatever the user typed. For example, unticking gives 0 rows, and re-ticking
    // gives kScrollBackRows, not the earlier value.
    ui_->edBackRow->setValue(on ? kScrollBackRows : 0);
}

void TAddBBSForm::BBSTypeClick() {
    const int id = d_->bbsType->checkedId();
    // -1 means no kind is checked; the keys are then left alone.
    if (id < 0) return;
    const auto kind = static_cast<TBoardKind>(id);
    // Both key lists take the same preset index for the chosen kind.
    ui_->cbReplyKey->setCurrentIndex(BoardKeyPreset(kind));
    ui_->cbESCKey->setCurrentIndex(BoardKeyPreset(kind));
}

void TAddBBSForm::cbFunKeyChange() {
    // Index 2 gives xterm-color and index 3 gives vt220. Every other index, including -1, gives
    // vt100.
    switch (ui_->cbFunKey->currentIndex()) {
        case 2: ui_->edTermType->setText(QStringLiteral("xterm-color")); break;
        case 3: ui_->edTermType->setText(QStringLiteral("vt220")); break;
        default: ui_->edTermType->setText(QStringLiteral("vt100")); break;
    }
}

void TAddBBSForm::acISSSHExecute() {
    bool ssh = ui_->chkSSH->isChecked();
    // Any port the user typed is replaced: 22 for SSH, 23 otherwise.
    ui_->PortEdit->setText(ssh ? QStringLiteral("22") : QStringLiteral("23"));
    // SSH turns automatic login off and telnet turns it on. Because setChecked raises no clicked,
    // the enabling is updated by the direct call.
    ui_->chkAutoLogin->setChecked(!ssh);
    acAutoLoginExecute();
    ui_->edSSHUser->setEnabled(ssh);
    ui_->edSSHPass->setEnabled(ssh);
}

void TAddBBSForm::acAutoLoginExecute() {
    bool on = ui_->chkAutoLogin->isChecked();
    ui_->edUsername->setEnabled(on);
    ui_->edPassword->setEnabled(on);
}

void TAddBBSForm::acUseSocksProxyExecute() {
    ui_->cbProxyList->setVisible(ui_->chkUseSocksProxy->isChecked());
}

void TAddBBSForm::IPEditExit() {
    // The address is copied only into an empty name, so a name the user typed is kept.
    if (ui_->DescEdit->text().isEmpty()) ui_->DescEdit->setText(ui_->IPEdit->text());
}

void TAddBBSForm::btnSetFontClick() {
    // The font dialog starts from the sample's current font. With no ChooseFont service, or on
    // cancel, nothing changes.
    QFont f = ui_->lblFont->font();
    if (!d_->desktop.ChooseFont || !d_->desktop.ChooseFont(this, f)) return;
    // A face that merely stands in for the stored one keeps the stored name, so the
    // record still names the face its Windows users have.
    if (!IsStoredFaceStandIn(f.family(), d_->fontName)) d_->fontName = f.family();
    // pointSize() is -1 for a pixel-sized font, in which case the stored size stays as it was.
    if (f.pointSize() > 0) d_->fontSize = f.pointSize();
    // The sample shows what the record will hold: the face at its size, nothing more.
    d_->font = MakeTerminalFont(d_->fontName, d_->fontSize);
    ShowFontSample();
    cbColorSchemeChange();
}

void TAddBBSForm::btnBackColorClick() {
    QColor c = ToQColor(d_->backColor, ui_->lblFont->palette());
    if (!d_->desktop.ChooseColor || !d_->desktop.ChooseColor(this, c)) return;
    // With no ChooseColor service, or on cancel, the colour is kept as it was.
    d_->backColor = FromQColor(c) & kColorMask;
    ShowSampleColors();
}

void TAddBBSForm::btnForeColorClick() {
    int s = ui_->cbColorScheme->currentIndex();
    // With no valid scheme selected there is no colour to edit, so nothing opens.
    if (s < 0 || s >= kPaletteCount) return;
    QColor c = ToQColor(Palettes[s][7], ui_->lblFont->palette());
    if (!d_->desktop.ChooseColor || !d_->desktop.ChooseColor(this, c)) return;
    // Straight into the shared scheme: kept whatever the dialog's result.
    Palettes[s][7] = FromQColor(c) & kColorMask;
    d_->foreColor = Palettes[s][7];
    ShowSampleColors();
}

void TAddBBSForm::cbColorSchemeChange() {
    int s = ui_->cbColorScheme->currentIndex();
    // Index 7 of the selected scheme is the sample's text colour. An invalid index keeps the
    // previous colour.
    if (s >= 0 && s < kPaletteCount) d_->foreColor = Palettes[s][7];
    ShowSampleColors();
}

void TAddBBSForm::btnAnsiSettingClick() {
    // The colour-scheme command may change Palettes, so the sample rereads the current scheme
    // afterwards.
    if (OnSetupAnsiColor) OnSetupAnsiColor();
    cbColorSchemeChange();
}

void TAddBBSForm::btnRingSettingClick() {
    if (OnSetupRing) OnSetupRing();
}

void TAddBBSForm::ShowFontSample() {
    ui_->lblFont->setFont(d_->font);
    // Two identical lines, for example "細明體  12" twice.
    QString line = QStringLiteral("%1  %2").arg(d_->fontName).arg(d_->fontSize);
    ui_->lblFont->setText(line + QLatin1Char('\n') + line);
}

void TAddBBSForm::ShowSampleColors() {
    QPalette p = ui_->lblFont->palette();
    QPalette base = palette();
    QColor back = ToQColor(d_->backColor, base);
    QColor fore = ToQColor(d_->foreColor, base);
    // A colour that ToQColor returns invalid falls back to the dialog's own palette.
    p.setColor(QPalette::Window, back.isValid() ? back : base.color(QPalette::Window));
    p.setColor(QPalette::WindowText, fore.isValid() ? fore : base.color(QPalette::WindowText));
    ui_->lblFont->setPalette(p);
}

void TAddBBSForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as a restore. Only shows the program
    // asks for run these checks.
    if (event->spontaneous()) return;
    int back = ui_->edBackRow->value();
    // A scroll-back count outside 10 to 8192 is reset by chkScrollBarClick. For example, 0 with
    // the scroll bar ticked becomes kScrollBackRows.
    if (back < 10 || back > 8192) chkScrollBarClick();
    if (ui_->edTermType->text().isEmpty()) ui_->edTermType->setText(QStringLiteral("vt100"));
    if (ui_->IPEdit->isEnabled() && ui_->IPEdit->isVisibleTo(this)) ui_->IPEdit->setFocus();
}

bool TAddBBSForm::eventFilter(QObject* watched, QEvent* event) {
    // Leaving the field for another control; not the window losing activation or a menu.
    if (watched == ui_->IPEdit && event->type() == QEvent::FocusOut) {
        Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
        if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason) IPEditExit();
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace norva
