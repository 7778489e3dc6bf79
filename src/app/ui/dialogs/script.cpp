// Terminal application: the hotkey editor.
#include "app/ui/dialogs/script.h"

#include "ui_script.h"

#include <QDir>
#include <QKeyEvent>
#include <QTimer>

#include "app/model/userkeys.h"
#include "app/ui/dialogs/filebutton.h"
#include "platform/fieldtext.h"
#include "platform/qcodepage.h"

namespace norva {

namespace {
// This placeholder is written into an empty name field before the field is read, so an unnamed
// hotkey is stored under this caption.
const char kNoName[] = "[noname]";
}

TScriptForm::TScriptForm(QWidget* parent, Desktop& desktop)
    : QDialog(parent), ui_(new Ui::TScriptForm), desktop_(desktop) {
    ui_->setupUi(this);
    // Together, the window flags and the SetFixedSize constraint keep the editor on top and at its
    // layout's size.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    connect(ui_->acAdd, &QAction::triggered, this, [this] { AddBtnClick(); });
    connect(ui_->acEdit, &QAction::triggered, this, [this] { EditBtnClick(); });
    connect(ui_->acDel, &QAction::triggered, this, [this] { DelBtnClick(); });
    // Close goes through done(), the single place where the edited copy is stored and saved.
    connect(ui_->ToolButton2, &QAction::triggered, this, [this] { done(QDialog::Accepted); });
    connect(ui_->ScriptList, &QListWidget::itemClicked, this, [this] { ScriptListClick(); });
    connect(ui_->ExecBtn, &QToolButton::clicked, this, [this] { ExecBtnClick(); });
    connect(ui_->ShellBtn, &QToolButton::clicked, this, [this] { ShellBtnClick(); });
    connect(ui_->btnSelFile, &QPushButton::clicked, this, [this] { btnSelFileClick(); });
    // Each direction button appends the characters shown to the key text as plain text, not as
    // control bytes.
    connect(ui_->UpBtn, &QToolButton::clicked, this, [this] { AppendKey("^[[A"); });
    connect(ui_->DownBtn, &QToolButton::clicked, this, [this] { AppendKey("^[[B"); });
    connect(ui_->LeftBtn, &QToolButton::clicked, this, [this] { AppendKey("^[[D"); });
    connect(ui_->RightBtn, &QToolButton::clicked, this, [this] { AppendKey("^[[C"); });
    connect(ui_->EnterBtn, &QToolButton::clicked, this, [this] { AppendKey("^M"); });
    ui_->ScriptList->installEventFilter(this);
    // entries_ starts as a copy of the current hotkeys. HotkeyList is not touched again until
    // done().
    LoadHotkeys();
    ui_->ScriptList->setFocus();
}

TScriptForm::~TScriptForm() = default;

QListWidget* TScriptForm::ScriptList() const { return ui_->ScriptList; }
QLineEdit* TScriptForm::ScriptName() const { return ui_->ScriptName; }
QLineEdit* TScriptForm::ScriptCat() const { return ui_->ScriptCat; }
QLineEdit* TScriptForm::ScriptTxt() const { return ui_->ScriptTxt; }
QLineEdit* TScriptForm::edURL() const { return ui_->edURL; }
QPushButton* TScriptForm::btnSelFile() const { return ui_->btnSelFile; }
QRadioButton* TScriptForm::grString() const { return ui_->grString; }
QRadioButton* TScriptForm::grExec() const { return ui_->grExec; }
QRadioButton* TScriptForm::grURL() const { return ui_->grURL; }

// entries_ and the list rows stay parallel: entry i is row i. Every handler relies on this when it
// indexes entries_ with currentRow().
void TScriptForm::LoadHotkeys() {
    entries_.clear();
    ui_->ScriptList->clear();
    for (const auto& h : HotkeyList) {
        // A hotkey with no object is loaded with a default TScriptObj, so every entry owns a
        // value.
        Entry e{h.Caption, h.Object ? *h.Object : TScriptObj{}};
        entries_.push_back(e);
        ui_->ScriptList->addItem(Big5ToUnicode(e.Caption));
    }
}

// HotkeyList is emptied and rebuilt from entries_ in order. Each entry gets a new heap copy of its
// object.
void TScriptForm::StoreHotkeys() {
    ClearHotkeyList();
    for (const auto& e : entries_)
        HotkeyList.push_back({e.Caption, std::make_unique<TScriptObj>(e.Obj)});
}

void TScriptForm::ScriptListClick() {
    // With no current row (-1), or a row outside entries_, the fields are left as they were.
    const int i = ui_->ScriptList->currentRow();
    if (i < 0 || i >= static_cast<int>(entries_.size())) return;
    const Entry& e = entries_[i];
    ui_->ScriptName->setText(Big5ToUnicode(e.Caption));
    // All three command fields are cleared first, so only the field of the entry's kind holds its
    // command.
    ui_->edURL->clear();
    ui_->btnSelFile->setText(QString());
    ui_->ScriptTxt->clear();
    const QString command = Big5ToUnicode(e.Obj.Command);
    ui_->ScriptCat->setText(Big5ToUnicode(e.Obj.Category.view()));
    // CmdType 0, 1 and 2 map to the key text, the program button and the URL, each with its radio.
    // Any other type shows no command and leaves the radios as they were.
    switch (e.Obj.CmdType) {
    case 0: ui_->ScriptTxt->setText(command); ui_->grString->setChecked(true); break;
    case 1: ui_->btnSelFile->setText(command); ui_->grExec->setChecked(true); break;
    case 2: ui_->edURL->setText(command); ui_->grURL->setChecked(true); break;
    default: break;
    }
}

// Reads the name and the chosen kind's fields; text Big5 lacks is refused, naming the field.
bool TScriptForm::ReadFields(TScriptObj& obj, std::string& caption, bool keepWithoutKind) {
    // ReadFields gathers the name, category and command into locals. obj and caption are written
    // only after every field converts, so a refusal changes neither.
    if (ui_->ScriptName->text().isEmpty()) ui_->ScriptName->setText(QString::fromLatin1(kNoName));
    struct Field { QString label; QString text; std::string* out; };
    std::string name, cat, command;
    QString commandText;
    int kind = -1;
    if (ui_->grString->isChecked()) { kind = 0; commandText = ui_->ScriptTxt->text(); }
    else if (ui_->grExec->isChecked()) { kind = 1; commandText = ui_->btnSelFile->text(); }
    else if (ui_->grURL->isChecked()) { kind = 2; commandText = ui_->edURL->text(); }
    std::vector<Field> fields = {{QStringLiteral("名稱"), ui_->ScriptName->text(), &name}};
    // With no kind checked, only the name is converted; the category and command fields are
    // ignored.
    if (kind >= 0) {
        fields.push_back({QStringLiteral("分類"), ui_->ScriptCat->text(), &cat});
        // The command field's label depends on the kind, so a refusal names the field the user
        // actually filled.
        fields.push_back({kind == 0 ? QStringLiteral("鍵值") : kind == 1 ? QStringLiteral("程式")
                                                                         : QStringLiteral("連接"),
                          commandText, &command});
    }
    for (auto& f : fields) {
        QString why;
        auto bytes = FieldBytes(FieldName(f.label), f.text, CodePage::Big5, &why);
        if (!bytes) {
            if (desktop_.ShowError) desktop_.ShowError(this, windowTitle(), why);
            return false;
        }
        *f.out = *bytes;
    }
    caption = name;
    // keepWithoutKind decides what happens to an entry with no kind checked. Edit passes true and
    // keeps the entry's object. Add passes false and stores a default object.
    if (kind < 0) {
        if (!keepWithoutKind) obj = TScriptObj{};
        return true;
    }
    obj.CmdType = kind;
    // The category is cut to the length PairSafeLength gives for a limit of 20 bytes.
    obj.Category = cat.substr(0, PairSafeLength(cat, 20));
    obj.Command = command;
    return true;
}

bool TScriptForm::AddBtnClick() {
    // The limit is checked before any field is read, so a full list refuses without touching the
    // fields.
    if (entries_.size() >= std::size_t(kMaxHotkeys)) {
        // The settings file keeps no more: one more would be lost at the next start.
        if (desktop_.ShowError)
            desktop_.ShowError(this, windowTitle(),
                               QStringLiteral("快捷鍵最多 %1 個，已達上限，無法再新增。").arg(kMaxHotkeys));
        return false;
    }
    Entry e;
    // A refusal from ReadFields adds nothing to entries_ or to the list.
    if (!ReadFields(e.Obj, e.Caption, false)) return false;
    entries_.push_back(e);
    ui_->ScriptList->addItem(Big5ToUnicode(e.Caption));
    return true;
}

bool TScriptForm::EditBtnClick() {
    const int i = ui_->ScriptList->currentRow();
    // The placeholder is filled before the row check, so it appears even when no row is selected.
    if (ui_->ScriptName->text().isEmpty()) ui_->ScriptName->setText(QString::fromLatin1(kNoName));
    // With no valid row there is nothing to edit. That counts as success (true), not as a refusal.
    if (i < 0 || i >= static_cast<int>(entries_.size())) return true;
    // The edit works on a copy, so a refused field leaves the stored entry as it was.
    Entry e = entries_[i];
    if (!ReadFields(e.Obj, e.Caption, true)) return false;
    entries_[i] = e;
    ui_->ScriptList->item(i)->setText(Big5ToUnicode(e.Caption));
    return true;
}

void TScriptForm::DelBtnClick() {
    const int i = ui_->ScriptList->currentRow();
    if (i < 0 || i >= static_cast<int>(entries_.size())) return;
    entries_.erase(entries_.begin() + i);
    // takeItem only detaches the row from the list, so it is deleted here. Removing the entry and
    // the row together keeps the two in step.
    delete ui_->ScriptList->takeItem(i);
}

// The send uses the key text field as it stands, not the selected entry's stored command. Nothing
// happens when no sender is set.
void TScriptForm::ExecBtnClick() {
    if (!SendMacro) return;
    QString why;
    if (auto bytes = FieldBytes(FieldName(QStringLiteral("鍵值")), ui_->ScriptTxt->text(), CodePage::Big5, &why))
        SendMacro(*bytes);
    else if (desktop_.ShowError)
        desktop_.ShowError(this, windowTitle(), why);
}

void TScriptForm::ShellBtnClick() {
    const QString target = ui_->edURL->text().trimmed();
    if (target.isEmpty()) return;
    // A non-empty target is passed to DocumentUrl together with the process's current directory.
    OpenUrlOrSay(desktop_, this, DocumentUrl(target, QDir::currentPath()));
}

void TScriptForm::btnSelFileClick() {
    ChooseFileForButton(this, ui_->btnSelFile, QStringLiteral("All files (*)"), desktop_);
}

void TScriptForm::AppendKey(const char* macro) {
    // The characters are appended to the end of the text, whatever the cursor position.
    ui_->ScriptTxt->setText(ui_->ScriptTxt->text() + QString::fromLatin1(macro));
}

void TScriptForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (parentWidget())
        move(parentWidget()->window()->frameGeometry().center() - rect().center());
    ui_->ScriptList->setFocus();
    // The fields are refreshed from the current row each time the editor opens; with no row
    // selected they stay as they are.
    ScriptListClick();
}

bool TScriptForm::eventFilter(QObject* watched, QEvent* e) {
    if (watched == ui_->ScriptList && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Enter in the list runs the test send and is consumed, so it does not reach the dialog's
        // default button.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ExecBtnClick();
            return true;
        }
        // Up and Down are not consumed. The list still moves, and the deferred call reads the row
        // it moved to.
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            // The list moves first; the entry then selected is shown.
            QTimer::singleShot(0, this, [this] { ScriptListClick(); });
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TScriptForm::done(int r) {
    // Every close keeps what was done.
    if (!stored_) {
        stored_ = true;
        StoreHotkeys();
        if (SaveSettings) SaveSettings();
    }
    // QDialog::done runs last. It closes the dialog with the given result after the store.
    QDialog::done(r);
}

}  // namespace norva
