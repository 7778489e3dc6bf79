// Terminal application: the address-book window; the rules live in TAddressBook.
#include "app/ui/addr.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QShowEvent>

#include "app/model/global.h"
#include "app/ui/addbbs.h"
#include "app/ui/addrmodel.h"
#include "platform/fieldtext.h"
#include "platform/fonts/fontalias.h"
#include "platform/qcodepage.h"
#include "shared/qtbinding.h"
#include "ui_addr.h"

namespace norva {

namespace {

// npos is the largest size_t, so no text is ever cut against it.
constexpr std::size_t kNoCap = std::string::npos;  // a caption has no byte limit

// The Big5 bytes of an edit's text, at most cap of them: a longer text is cut between
// characters, in the edit as in the record. The panel's edits take effect at once, so
// they refuse at once too: text Big5 cannot hold gives nullopt after a message naming the
// field, and the edit shows `kept` (what the record still holds) again.
std::optional<std::string> FitEdit(QLineEdit* edit, const QLabel* label, std::size_t cap,
                                   std::string_view kept, Desktop& desktop) {
    QString why;
    // The message names the field by its label text.
    std::optional<std::string> bytes =
        FieldBytes(FieldName(label->text()), edit->text(), CodePage::Big5, &why);
    if (!bytes) {
        // setText raises textChanged but not textEdited, so restoring the text does not re-enter
        // the panel's handlers.
        edit->setText(Big5ToUnicode(kept));
        if (desktop.ShowError) desktop.ShowError(edit->window(), edit->window()->windowTitle(), why);
        return bytes;
    }
    if (bytes->size() <= cap) return bytes;
    // Worked case with cap 5 and "123456": the bytes are cut to "12345", and the edit shows the
    // cut text with its cursor clamped to the new end.
    bytes->resize(PairSafeLength(*bytes, cap));
    const int pos = edit->cursorPosition();
    edit->setText(Big5ToUnicode(*bytes));
    edit->setCursorPosition(std::min(pos, static_cast<int>(edit->text().size())));
    return bytes;
}

}  // namespace

TAddrForm::TAddrForm(QWidget* parent, Desktop& desktop)
    : QDialog(parent), ui_(std::make_unique<Ui::TAddrForm>()), desktop_(desktop),
      book_(std::make_unique<TAddressBook>()) {
    ui_->setupUi(this);
    // No close box: the form ends through "連線" or "取消".
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The model reads the book directly; the form owns both. book_ is built in the initialiser
    // list, before this line uses it.
    model_ = new TBookItemModel(*book_, this);
    ui_->addrtree->setModel(model_);
    ui_->addrtree->setIconSize(QSize(16, 16));
    ui_->ToolBar1->setIconSize(QSize(16, 16));
    const std::pair<QAction*, int> images[] = {
        {ui_->acNewHost, imgSite}, {ui_->acNewFolder, imgFolder}, {ui_->acProperty, imgProperty},
        {ui_->acDelete, imgDelete}, {ui_->acExpand, imgExpand}, {ui_->acUp, imgUp},
        {ui_->acDown, imgDown}, {ui_->acConnect, imgConnect}};
    for (auto [a, i] : images) a->setIcon(BookImage(i));
    ui_->btnConnect->setIcon(BookImage(imgConnect));
    ui_->cbProxyList->setVisible(false);
    Wire();
    // The panel and the tree show the book's current selection from the start.
    if (TBookNode* sel = book_->Selected()) FillDetails(sel);
    SelectInView(book_->Selected());
    UpdateActions();
}

TAddrForm::~TAddrForm() {
    // The callbacks capture this, so they are dropped before the form's members are destroyed.
    book_->Listener = {};
}

QTreeView* TAddrForm::addrtree() const { return ui_->addrtree; }

QAction* TAddrForm::action(const char* name) const {
    // The first child action with that object name, or nullptr when there is none.
    return findChild<QAction*>(QString::fromLatin1(name));
}

void TAddrForm::Wire() {
    TBookListener& l = book_->Listener;
    l.SelectionChanged = [this](TBookNode* n) { SelectInView(n); UpdateActions(); };
    l.NodeDetailsShown = [this](TBookNode* n) { FillDetails(n); };
    book_->OnNotice = [this](const QString& text) {
        if (desktop_.ShowError) desktop_.ShowError(this, windowTitle(), text);
    };
    connect(ui_->addrtree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // SelectInView sets the view's current index, which raises currentChanged. Without
                // the syncing_ guard, the book would be told to select again and would call back
                // through SelectionChanged.
                if (!syncing_) book_->Select(model_->NodeOf(current));
            });
    connect(ui_->addrtree, &QTreeView::doubleClicked, this, [this](const QModelIndex& i) {
        TBookNode* n = model_->NodeOf(i);
        // Only sites accept on double-click; on a folder the view keeps its usual expand and
        // collapse.
        if (n && n->IsSite()) accept();
    });
    // The viewport sees the tree's drag and drop events; lblFont sees clicks on the sample.
    ui_->addrtree->viewport()->installEventFilter(this);
    ui_->lblFont->installEventFilter(this);

    connect(ui_->acAddSaveHost, &QAction::triggered, this, [this] { acAddSaveHostExecute(); });
    connect(ui_->acNewHost, &QAction::triggered, this, [this] { acNewHostExecute(); });
    connect(ui_->acNewFolder, &QAction::triggered, this, [this] { acNewFolderExecute(); });
    connect(ui_->acProperty, &QAction::triggered, this, [this] { acPropertyExecute(); });
    connect(ui_->acDelete, &QAction::triggered, this, [this] { acDeleteExecute(); });
    connect(ui_->acUp, &QAction::triggered, this, [this] { acUpExecute(); });
    connect(ui_->acDown, &QAction::triggered, this, [this] { acDownExecute(); });
    connect(ui_->acExpand, &QAction::triggered, this, [this] { acExpandExecute(); });
    connect(ui_->acConnect, &QAction::triggered, this, [this] { acConnectExecute(); });
    // The buttons trigger the actions, so UpdateActions' enabling governs both.
    connect(ui_->btnConnect, &QPushButton::clicked, ui_->acConnect, &QAction::trigger);
    connect(ui_->btnAddSaveHost, &QPushButton::clicked, ui_->acAddSaveHost, &QAction::trigger);
    connect(ui_->btnCancel, &QPushButton::clicked, this, &TAddrForm::reject);
    WireSidePanel();
}

// The side panel edits the current site's record at once; the folder name renames the
// selected folder.
void TAddrForm::WireSidePanel() {
    // cs lives inside book_, which outlives every connection made here, so the lambdas may hold it
    // by reference.
    TSiteRecord& cs = book_->CurrentSite;
    // Each of the panel's texts: its edit, its label and its field of the record.
    auto follow = [this](QLineEdit* edit, const QLabel* label, auto& field) {
        std::optional<std::string> bytes =
            FitEdit(edit, label, field.capacity(), field.view(), desktop_);
        if (!bytes) return;
        field = *bytes;
        Modified();
    };
    // textEdited fires only when the user types, so ShowSiteRecord filling the edits with setText
    // does not mark the panel modified.
    connect(ui_->IPEdit, &QLineEdit::textEdited, this,
            [this, follow, &cs] { follow(ui_->IPEdit, ui_->lblIP, cs.Host); });
    connect(ui_->IPEdit, &QLineEdit::editingFinished, this, [this, follow, &cs] {
        // The address is copied into the name only when the name is empty. It then goes through
        // follow, so the record gets it too.
        if (!ui_->DescEdit->text().isEmpty()) return;
        ui_->DescEdit->setText(ui_->IPEdit->text());
        follow(ui_->DescEdit, ui_->lblDesc, cs.Name);
    });
    connect(ui_->PortEdit, &QLineEdit::textEdited, this,
            [this, follow, &cs] { follow(ui_->PortEdit, ui_->lblPort, cs.Port); });
    connect(ui_->DescEdit, &QLineEdit::textEdited, this,
            [this, follow, &cs] { follow(ui_->DescEdit, ui_->lblDesc, cs.Name); });
    connect(ui_->HostType, &QComboBox::activated, this, [this, &cs](int index) {
        ApplyHostType(cs, index);
        // The sample is repainted from cs after ApplyHostType has changed it.
        ShowSample();
        Modified();
    });
    connect(ui_->chkUseSocksProxy, &QCheckBox::clicked, this, [this, &cs](bool on) {
        cs.UseProxy = on;
        ui_->acUseProxy->setChecked(on);
        ui_->cbProxyList->setVisible(on);
        Modified();
    });
    connect(ui_->cbProxyList, &QComboBox::activated, this, [this, &cs](int index) {
        cs.ProxySlot = index;
        Modified();
    });
    connect(ui_->chkAutoLogin, &QCheckBox::clicked, this, [this, &cs](bool on) {
        cs.AutoLogin = on;
        ui_->acAutoLogin->setChecked(on);
        Modified();
    });
    connect(ui_->chkSSH, &QCheckBox::clicked, this, [this, &cs](bool on) {
        cs.UseSSH = on;
        ui_->acSSH->setChecked(on);
        // The record and the edit both get the port, because setText raises no textEdited to carry
        // it over.
        cs.Port = on ? "22" : "23";
        ui_->PortEdit->setText(on ? "22" : "23");
        Modified();
    });
    connect(ui_->btnAutoLoginSet, &QToolButton::clicked, this,
            [this] { EditCurrentSite(TAddBBSForm::PageAutoLogin); });
    connect(ui_->btnSSHset, &QToolButton::clicked, this,
            [this] { EditCurrentSite(TAddBBSForm::PageSSH); });
    connect(ui_->edFolder, &QLineEdit::textEdited, this, [this] {
        TBookNode* node = book_->Selected();
        // The caption to restore is empty when nothing is selected.
        const std::string kept = node ? node->Caption : std::string();
        if (auto bytes = FitEdit(ui_->edFolder, ui_->lblFolder, kNoCap, kept, desktop_))
            book_->RenameFolder(node, *bytes);
    });
}

void TAddrForm::SelectInView(TBookNode* node) {
    // Guards the currentChanged handler while the view is moved to match the book.
    syncing_ = true;
    QTreeView* tree = ui_->addrtree;
    const QModelIndex index = model_->IndexOf(node);
    if (index.isValid()) {
        // Every ancestor is expanded so the row can be made current and scrolled into view.
        for (QModelIndex p = index.parent(); p.isValid(); p = p.parent()) tree->expand(p);
        tree->setCurrentIndex(index);
        tree->scrollTo(index);
    } else {
        tree->selectionModel()->clear();
    }
    syncing_ = false;
}

void TAddrForm::FillDetails(TBookNode* node) {
    // Site nodes show the host page, filled from their record; any other node shows the folder
    // page with its caption.
    if (node->ImageIndex == imgSite) {
        ui_->pages->setCurrentWidget(ui_->pgHost);
        ShowSiteRecord(node->Block);
    } else {
        ui_->pages->setCurrentWidget(ui_->pgFolder);
        ui_->edFolder->setText(Big5ToUnicode(node->Caption));
    }
    UpdateActions();
}

void TAddrForm::ShowSiteRecord(const TSiteRecord& rec) {
    // Copied first, because ShowSample below reads CurrentSite.
    book_->CurrentSite = rec;
    ui_->IPEdit->setText(Big5ToUnicode(rec.Host.view()));
    ui_->PortEdit->setText(Big5ToUnicode(rec.Port.view()));
    ui_->DescEdit->setText(Big5ToUnicode(rec.Name.view()));
    ui_->chkUseSocksProxy->setChecked(rec.UseProxy);
    ui_->acUseProxy->setChecked(rec.UseProxy);
    ui_->cbProxyList->setVisible(rec.UseProxy);
    // A slot outside 0 to kProxySlots - 1 shows as no selection.
    ui_->cbProxyList->setCurrentIndex(rec.ProxySlot >= 0 && rec.ProxySlot < kProxySlots
                                          ? rec.ProxySlot : -1);
    ui_->chkAutoLogin->setChecked(rec.AutoLogin);
    ui_->acAutoLogin->setChecked(rec.AutoLogin);
    ui_->chkSSH->setChecked(rec.UseSSH);
    ui_->acSSH->setChecked(rec.UseSSH);
    ShowSample();
    // HostTypeOf gets the current index as well as the record when it derives the type.
    ui_->HostType->setCurrentIndex(HostTypeOf(rec, ui_->HostType->currentIndex()));
}

void TAddrForm::ShowSample() {
    const TSiteRecord& rec = book_->CurrentSite;
    const QString face = Big5ToUnicode(rec.FontName.view());
    // A size of 0 or less draws at 12, but the caption shows the stored number. For example, 0
    // draws at 12 and reads "... 0".
    const int size = rec.FontSize > 0 ? rec.FontSize : 12;
    ui_->lblFont->setFont(MakeTerminalFont(face, size));
    ui_->lblFont->setText(face + QStringLiteral("  ") + QString::number(rec.FontSize));
    // An out-of-range scheme falls back to scheme 0.
    const int scheme = rec.ColorScheme >= 0 && rec.ColorScheme < kPaletteCount ? rec.ColorScheme : 0;
    QPalette pal = ui_->lblFont->palette();
    pal.setColor(QPalette::WindowText, ToQColor(Palettes[scheme][7]));
    pal.setColor(QPalette::Window, ToQColor(rec.BackColor & 0x07FFFFFF));
    ui_->lblFont->setPalette(pal);
}

void TAddrForm::Modified() {
    // Enables the add-and-save action until the book clears the flag.
    book_->PanelModified = true;
    UpdateActions();
}

void TAddrForm::UpdateActions() {
    const TBookNode* sel = book_->Selected();
    const bool site = sel && sel->IsSite();
    // Saving is offered only after a panel edit. New folders go under a folder, and properties and
    // connecting need a site. Anything but a top node can be deleted.
    ui_->acAddSaveHost->setEnabled(book_->PanelModified);
    ui_->btnAddSaveHost->setEnabled(book_->PanelModified);
    ui_->acNewFolder->setEnabled(sel && sel->IsFolder());
    ui_->acProperty->setEnabled(site);
    ui_->acDelete->setEnabled(sel && !sel->IsTop());
    ui_->acConnect->setEnabled(site);
    ui_->btnConnect->setEnabled(site);
}

bool TAddrForm::EditSite(TSiteRecord& rec, int page) {
    // The dialog's settings come from PrepareSiteDialog before the record fills it, and the chosen
    // page is shown when it opens.
    TAddBBSForm dlg(this, desktop_);
    if (PrepareSiteDialog) PrepareSiteDialog(dlg);
    dlg.SetSite(rec);
    dlg.PageControl1()->setCurrentIndex(page);
    // On cancel rec is left untouched and false returned.
    if (RunDialog(desktop_, dlg) != QDialog::Accepted) return false;
    dlg.GetSite(rec);
    dlg.chkISBBSClick();
    return true;
}

void TAddrForm::EditCurrentSite(int page) {
    // Edits a copy. On OK only CurrentSite and the panel change; the book's node is written by
    // AddSaveHost.
    TSiteRecord rec = book_->CurrentSite;
    if (!EditSite(rec, page)) return;
    ShowSiteRecord(rec);
    Modified();
}

void TAddrForm::acAddSaveHostExecute() {
    book_->AddSaveHost();
    UpdateActions();
}

void TAddrForm::acNewHostExecute() {
    TSiteRecord rec = book_->NewHostRecord();
    if (!EditSite(rec, TAddBBSForm::PageHost)) return;
    // The anchor is read before AddNewSite, which may change the selection.
    TBookNode* anchor = book_->Selected() ? book_->Selected() : book_->FirstNode();
    TBookNode* node = book_->AddNewSite(rec);
    // Nothing is saved when the book refuses the new site.
    if (!node) return;  // too deep: the book said so
    // Expanding the anchor's subtree makes the new node visible before it is selected.
    ui_->addrtree->expandRecursively(model_->IndexOf(anchor));
    SelectInView(node);
    book_->SaveBook();
}

void TAddrForm::acNewFolderExecute() {
    book_->NewFolder();
}

void TAddrForm::acPropertyExecute() {
    TBookNode* node = book_->Selected();
    if (!node || !node->IsSite()) return;
    TSiteRecord rec = node->Block;
    // The node is changed only when the dialog is accepted, and then the book is saved at once.
    if (!EditSite(rec, TAddBBSForm::PageHost)) return;
    node->Block = rec;
    ShowSiteRecord(rec);
    // The caption follows the name before the save, so the file holds the new one too.
    book_->SetCaption(node, rec.Name.view());
    book_->SaveBook();
}

void TAddrForm::acDeleteExecute() {
    TBookNode* node = book_->Selected();
    if (!book_->CanDelete(node)) return;
    // Sites are deleted without asking. A folder asks first, and without a MessageBox service it
    // is never deleted.
    if (node->ImageIndex != imgSite) {
        if (!desktop_.MessageBox) return;
        const int answer = desktop_.MessageBox(
            this, windowTitle(), QStringLiteral("確認要刪除整個目錄"),
            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, QMessageBox::Warning);
        if (answer != QMessageBox::Ok) return;
    }
    book_->DeleteNode(node);
    UpdateActions();
}

void TAddrForm::acUpExecute() {
    book_->MoveUp(book_->Selected());
    // The rows have moved in the model, so the view's current index is set again from the book.
    SelectInView(book_->Selected());
}

void TAddrForm::acDownExecute() {
    book_->MoveDown(book_->Selected());
    SelectInView(book_->Selected());
}

void TAddrForm::acExpandExecute() {
    QTreeView* tree = ui_->addrtree;
    if (ui_->acExpand->isChecked()) {
        tree->expandAll();
    } else {
        tree->collapseAll();
        // After collapsing, the selected node's ancestors are reopened by SelectInView, and the
        // node itself is expanded.
        const QModelIndex sel = model_->IndexOf(book_->Selected());
        SelectInView(book_->Selected());
        if (sel.isValid()) tree->expand(sel);
    }
}

void TAddrForm::acConnectExecute() {
    const TBookNode* sel = book_->Selected();
    if (sel && sel->IsSite()) accept();
}

void TAddrForm::reject() {
    // Cancel saves the book too, so edits made in the book are kept either way.
    book_->SaveBook();
    QDialog::reject();
}

void TAddrForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    // The book is loaded on the first show only; later shows reuse what is in memory.
    if (!book_->BookLoaded) book_->LoadBook();
    if (TBookNode* first = book_->FirstNode()) ui_->addrtree->expand(model_->IndexOf(first));
    SelectInView(book_->Selected());
    ui_->addrtree->setFocus();
}

TDropZone TAddrForm::DropZoneAt(const QPoint& pos, TBookNode** target) const {
    QTreeView* tree = ui_->addrtree;
    const QModelIndex index = tree->indexAt(pos);
    if (target) *target = model_->NodeOf(index);
    if (!index.isValid()) return TDropZone::Elsewhere;
    const QRect rect = tree->visualRect(index);
    // Left of the row's rectangle is the indent, where the tree draws branch lines.
    if (pos.x() < rect.left()) return TDropZone::Indent;
    // The icon, a margin each side of it and the text.
    const int textRight = rect.left() + tree->iconSize().width() + 8 +
                          tree->fontMetrics().horizontalAdvance(index.data().toString()) + 4;
    // Worked case with the row at x 40, a 16-pixel icon and text 60 pixels wide: textRight is 40 +
    // 16 + 8 + 60 + 4 = 128. A point at x 100 is OnNode, 130 is Elsewhere, and 30 is Indent.
    return pos.x() <= textRight ? TDropZone::OnNode : TDropZone::Elsewhere;
}

bool TAddrForm::addrtreeDragDrop(TBookNode* dragged, const QPoint& pos) {
    TBookNode* target = nullptr;
    const TDropZone zone = DropZoneAt(pos, &target);
    // The book decides whether the move is allowed and performs it. The view only follows the
    // dragged node afterwards.
    if (!book_->Drop(dragged, target, zone)) return false;
    SelectInView(dragged);
    return true;
}

bool TAddrForm::eventFilter(QObject* watched, QEvent* event) {
    // A click on the sample opens the font page and the click is consumed.
    if (watched == ui_->lblFont && event->type() == QEvent::MouseButtonRelease) {
        EditCurrentSite(TAddBBSForm::PageFont);
        return true;
    }
    if (watched != ui_->addrtree->viewport()) return QDialog::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QDialog::eventFilter(watched, event);
    auto* drop = static_cast<QDropEvent*>(event);
    TBookNode* dragged = nullptr;
    if (drop->source() == ui_->addrtree && drop->mimeData()->hasFormat(TBookItemModel::kNodeMime)) {
        // The dragged node travels as its pointer value. It is matched against the book's live
        // nodes, so a value that no node has leaves dragged null.
        const auto raw = drop->mimeData()->data(TBookItemModel::kNodeMime).toULongLong();
        book_->ForEach([&](TBookNode* n) {
            if (reinterpret_cast<quintptr>(n) == raw) dragged = n;
        });
    }
    const QPoint pos = drop->position().toPoint();
    if (type == QEvent::DragEnter) {
        // Only the tree's own nodes are accepted into a drag.
        if (dragged) drop->acceptProposedAction(); else drop->ignore();
        return true;
    }
    TBookNode* target = nullptr;
    const TDropZone zone = DropZoneAt(pos, &target);
    // A move over the tree is accepted only where the book allows the drop. The same check guards
    // the drop itself.
    const bool ok = dragged && book_->CanDrop(dragged, target, zone);
    if (type == QEvent::DragMove) {
        if (ok) drop->acceptProposedAction(); else drop->ignore();
        return true;
    }
    if (ok && addrtreeDragDrop(dragged, pos)) {
        // The move is done here; the view must not remove the dragged rows itself.
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
    } else {
        drop->ignore();
    }
    // Each drag event is consumed here, so the view's own drag handling never runs for it.
    return true;
}

bool ExecuteAddrBook(QWidget* parent, TSiteRecord& current, Desktop& desktop,
                     std::function<void(TAddBBSForm&)> prepare) {
    TAddrForm form(parent, desktop);
    form.PrepareSiteDialog = std::move(prepare);
    // An empty name leaves the book's selection as it is.
    if (!current.Name.empty()) form.SelectSiteByName(current.Name.view());
    if (RunDialog(desktop, form) != QDialog::Accepted) return false;
    // The book is saved and the current site copied to the caller only when the form is accepted.
    // Cancel goes through reject, which saves without copying.
    form.SaveBook();
    current = form.CurrentSite();
    return true;
}

}  // namespace norva
