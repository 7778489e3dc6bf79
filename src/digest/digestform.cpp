// Digest viewer: main window.
#include "digest/digestform.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>
#include <set>

#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>

#include "shared/archive.h"
#include "digest/handover.h"
#include "shared/posttext.h"
#include "digest/tree/captions.h"
#include "digest/tree/treefile.h"
#include "platform/qcodepage.h"
#include "platform/files.h"
#include "shared/iniplus.h"
#include "shared/opentexts.h"
#include "shared/qtbinding.h"
#include "shared/screenarea.h"
#include "ui_digestform.h"

namespace norva {

namespace {

constexpr char kTreeFile[] = "zendrix.vst";
constexpr char kIniFile[] = "zendrix.ini";
constexpr char kHandoverFile[] = "norva2zendrix.ini";
// ImportHandover takes every file in the folder whose name starts with this, along with the
// hand-over file itself.
constexpr char kImportPrefix[] = "norva2zendrix.ini.import-";
// The status text starts with this only while a post is focused; OpenStatusFile checks for it
// before opening anything.
const QString kFilePrefix = QStringLiteral(" FILE:  ");

// A small icon with a glyph on it, for the reader's tool bar.
QIcon GlyphIcon(const QString& glyph, QColor color) {
    // The glyph is drawn bold, 14 pixels high, in the middle of a transparent 20 x 20 picture.
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(14);
    p.setFont(f);
    p.setPen(color);
    p.drawText(pm.rect(), Qt::AlignCenter, glyph);
    return QIcon(pm);
}

// Only hooks the caller left empty are filled, so a caller's own dialogs, such as ones used in
// tests, are kept.
DigestDialogs WithDefaults(DigestDialogs d) {
    if (!d.SaveFileName)
        d.SaveFileName = [](QWidget* parent, const QString& proposed) {
            QFileDialog dlg(parent);
            dlg.setAcceptMode(QFileDialog::AcceptSave);
            dlg.setNameFilters({"Text File (*.TXT *.txt)", "All File(*.*) (*)"});
            dlg.setDefaultSuffix("txt");
            // The user is asked before a file is overwritten.
            dlg.setOption(QFileDialog::DontConfirmOverwrite, false);
            dlg.selectFile(proposed);
            // A cancelled dialog, or one with no selection, gives an empty string, which SavePost
            // takes as "save nothing".
            return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first() : QString();
        };
    if (!d.ChooseFont)
        d.ChooseFont = [](QWidget* parent, QFont& font) {
            bool ok = false;
            QFont f = QFontDialog::getFont(&ok, font, parent);
            // The font is changed only when the dialog was accepted.
            if (ok) font = f;
            return ok;
        };
    if (!d.ChooseColor)
        d.ChooseColor = [](QWidget* parent, QColor& color) {
            // A cancelled colour dialog gives an invalid colour, which leaves the colour and gives
            // false.
            QColor c = QColorDialog::getColor(color, parent);
            if (c.isValid()) color = c;
            return c.isValid();
        };
    if (!d.ShowError)
        d.ShowError = [](QWidget* parent, const QString& text) { QMessageBox::critical(parent, "Zendrix", text); };
    if (!d.OpenUrl) d.OpenUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    if (!d.Beep) d.Beep = [] { QApplication::beep(); };
    return d;
}

// The file names of the posts at or below node (posts below nodes of any kind).
void CollectFiles(const DigestNode& node, std::vector<std::string>& out) {
    // Posts with no file name are skipped; a name that several posts share is added once for each,
    // so callers deduplicate.
    if (node.Data.Kind == kDigestPost && !node.Data.FileName.empty()) out.push_back(node.Data.FileName.str());
    for (const auto& c : node.Children) CollectFiles(*c, out);
}

}  // namespace

TDigestForm::TDigestForm(std::string folder, DigestDialogs dialogs, QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::TDigestForm>()), folder_(std::move(folder)),
      dialogs_(WithDefaults(std::move(dialogs))) {
    // A trailing '/' is guaranteed, because every path below is built as folder_ + name; for
    // example, "/data" becomes "/data/".
    if (folder_.empty() || folder_.back() != '/') folder_ += '/';
    ui_->setupUi(this);
    setWindowTitle("Zendrix");

    SetUpIcons();

    titleLabel_ = new QLabel(this);
    titleLabel_->setObjectName("TitleLabel");
    QFont bold = titleLabel_->font();
    bold.setBold(true);
    titleLabel_->setFont(bold);
    ui_->ToolBar2->addWidget(titleLabel_);

    statusLabel_ = new QLabel(this);
    statusLabel_->setObjectName("StatusText");
    ui_->StatusBar1->addWidget(statusLabel_, 1);
    // The filter lets a double click on the status text open the focused post's file.
    statusLabel_->installEventFilter(this);

    SetUpView();
    SetUpTree();

    connect(ui_->SaveBtn, &QAction::triggered, this, [this] { SaveTree(); });
    connect(ui_->btnDeleteNodes, &QAction::triggered, this, [this] { DeleteSelectedNodes(); });
    connect(ui_->btnNewFolder, &QAction::triggered, this, [this] { NewFolder(); });
    connect(ui_->btnHelp, &QAction::triggered, this, [this] { ShowHelp(); });
    connect(ui_->btnBack, &QAction::triggered, this, [this] { ShowPage(0); });
    connect(ui_->btnPostDown, &QAction::triggered, this, [this] { NextPost(1); });
    connect(ui_->btnPostUp, &QAction::triggered, this, [this] { NextPost(-1); });
    connect(ui_->btnSavePost, &QAction::triggered, this, [this] { SavePost(); });
    connect(ui_->btnCopy, &QAction::triggered, this, [this] { CopyPost(false); });
    connect(ui_->btnSelectAllCopy, &QAction::triggered, this, [this] { CopyPost(true); });
    connect(ui_->btnFont, &QAction::triggered, this, [this] { ChooseFont(); });
    connect(ui_->btnBackColor, &QAction::triggered, this, [this] { ChooseBackColor(); });

    fileDrop_ = new TFileDrop(this);
    fileDrop_->SetDropControl(ui_->Notebook1);
    fileDrop_->OnDrop = [this](TFileDrop* d) {
        // Only the first dropped file is shown.
        if (d->FileCount() > 0) LoadDroppedFile(d->Files().first());
    };

    // The tree and settings load here; the hand-over import waits for the first show, so its
    // notices and its save come after the window is up.
    LoadTree();
    LoadSettings();
    ShowPage(0);
}

TDigestForm::~TDigestForm() = default;

void TDigestForm::SetUpIcons() {
    QStyle* st = style();
    ui_->SaveBtn->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
    ui_->btnDeleteNodes->setIcon(st->standardIcon(QStyle::SP_TrashIcon));
    ui_->btnNewFolder->setIcon(st->standardIcon(QStyle::SP_FileDialogNewFolder));
    ui_->btnHelp->setIcon(st->standardIcon(QStyle::SP_DialogHelpButton));
    ui_->btnBack->setIcon(st->standardIcon(QStyle::SP_ArrowBack));
    ui_->btnPostDown->setIcon(st->standardIcon(QStyle::SP_ArrowDown));
    ui_->btnPostUp->setIcon(st->standardIcon(QStyle::SP_ArrowUp));
    ui_->btnAnsiCheck->setIcon(GlyphIcon("A", QColor(0xC0, 0x20, 0x20)));
    ui_->btnSavePost->setIcon(st->standardIcon(QStyle::SP_DriveFDIcon));
    ui_->btnCopy->setIcon(GlyphIcon("C", QColor(0x20, 0x40, 0xA0)));
    ui_->btnSelectAllCopy->setIcon(GlyphIcon("\u2261", QColor(0x20, 0x40, 0xA0)));
    ui_->btnFont->setIcon(GlyphIcon("F", QColor(0x20, 0x20, 0x20)));
    ui_->btnBackColor->setIcon(GlyphIcon("\u25A0", QColor(0x00, 0x40, 0x80)));
}

void TDigestForm::SetUpView() {
    // The view as designed: white "細明體" 16 pixels high on 0x804000, links 0xFF8080.
    TTextView* view = ui_->TextView1;
    QFont vf = view->font();
    vf.setPixelSize(16);
    view->setFont(vf);
    view->SetFontColor(cl::White);
    view->SetColor(0x804000);
    view->SetLinkColor(0xFF8080);
    view->MessageSink = [this](const QString& text, const QString&) { dialogs_.ShowError(this, text); };
    connect(view, &TTextView::clicked, this, [view] { view->setFocus(); });
    connect(view, &TTextView::keyPress, this, [this](const QString& text) {
        if (text == QStringLiteral("\x1b")) ShowPage(0);
    });
}

void TDigestForm::SetUpTree() {
    QStyle* st = style();
    model_ = new TDigestModel(this);
    model_->SetImages({QIcon(), st->standardIcon(QStyle::SP_DirIcon), st->standardIcon(QStyle::SP_FileIcon)});
    TDigestTreeView* tree = ui_->VST;
    tree->setModel(model_);
    tree->OnEmptyDrop = [this] { dialogs_.Beep(); };
    connect(tree, &QTreeView::doubleClicked, this, [this] { ShowFocusedPost(); });
    connect(tree, &TDigestTreeView::enterPressed, this, [this] { ShowFocusedPost(); });
    connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& cur) { FocusChanged(cur); });
}

TDigestTreeView* TDigestForm::Tree() const { return ui_->VST; }
TTextView* TDigestForm::View() const { return ui_->TextView1; }
QString TDigestForm::StatusText() const { return statusLabel_->text(); }
int TDigestForm::PageIndex() const { return ui_->Notebook1->currentIndex(); }
bool TDigestForm::AnsiMode() const { return ui_->btnAnsiCheck->isChecked(); }
void TDigestForm::SetStatus(const QString& text) { statusLabel_->setText(text); }
void TDigestForm::ShowPage(int page) { ui_->Notebook1->setCurrentIndex(page); }

void TDigestForm::LoadTree() {
    const std::string path = folder_ + kTreeFile;
    std::error_code ec;
    // With no tree file, the model keeps the empty tree it started with and nothing is set aside.
    if (!std::filesystem::exists(path, ec)) return;
    auto root = std::make_unique<DigestNode>();
    bool whole = false;
    std::string data;
    if (ReadWholeFile(path, data, nullptr, kMaxTreeFileSize)) {
        try {
            // ReadTree can fill root only in part; Complete tells whether the whole file was read.
            whole = ReadTree(data, *root, DigestTextHooks()).Complete();
        } catch (const std::exception&) {
            whole = false;  // the nodes read so far stay
        }
    }
    model_->SetTree(std::move(root));
    // The freshly loaded tree does not count as an edit, so closing does not save it again.
    model_->ClearModified();
    // A tree that was read in full ends here. A failed read leaves an empty root and goes on to be
    // set aside like a partial one.
    if (whole) return;
    // Never write the partial tree over the file it came from.
    if (const std::optional<std::string> aside = MoveAsideBad(path))
        Say(QStringLiteral("文章樹 %1 未能完整讀出，原檔已改名為 %2")
                .arg(QString::fromStdString(path), QString::fromStdString(*aside)));
    else
        saveRefused_ = true;  // the refused save says so
}

bool TDigestForm::SaveTree() {
    const std::string path = folder_ + kTreeFile;
    // Once set, this refuses every save for the rest of the run.
    if (saveRefused_) {
        dialogs_.ShowError(this, QStringLiteral("文章樹 %1 未能完整讀出，也無法改名保存，所以不寫入文章樹。")
                                     .arg(QString::fromStdString(path)));
        return false;
    }
    // A file the next start could not read is never written.
    const std::optional<std::string> bytes = WriteTreeWithin(model_->Root(), DigestTextHooks(), kMaxTreeFileSize);
    if (!bytes) {
        dialogs_.ShowError(this, QStringLiteral("文章樹未寫入：檔案會超過 %1 MiB，下次啟動讀不回來。"
                                                "文章樹檔 %2 保持原樣；請刪除部分文章或資料夾後再存。")
                                     .arg(kMaxTreeFileSize >> 20)
                                     .arg(QString::fromStdString(path)));
        return false;
    }
    std::string error;
    if (!WriteFileAtomic(path, *bytes, 0644, &error)) {
        dialogs_.ShowError(this, QStringLiteral("無法建立檔案 %1。%2")
                                     .arg(QString::fromStdString(path), QString::fromStdString(error)));
        return false;
    }
    // Imported hand-over files are removed only after the tree holding their posts is on disk; if
    // the save fails, they stay and are found again on the next import.
    model_->ClearModified();
    std::error_code ec;
    for (const std::string& f : imported_) {
        // What a damaged file held is in the tree now; the file itself is kept for a look.
        if (damaged_.count(f) && SetAsideHandover(f, true)) continue;
        std::filesystem::remove(f, ec);
    }
    imported_.clear();
    damaged_.clear();
    return true;
}

bool TDigestForm::SetAsideHandover(const std::string& file, bool imported) {
    const QString handover = QString::fromStdString(folder_ + kHandoverFile);
    const std::optional<std::string> aside = MoveAsideBad(file, folder_ + kHandoverFile);
    const QString what = imported ? QStringLiteral("未能完整讀出，已匯入其中可讀的文章")
                                  : QStringLiteral("無法讀出，未匯入任何文章");
    if (aside)
        Say(QStringLiteral("交接檔 %1 %2，原檔已改名為 %3").arg(handover, what, QString::fromStdString(*aside)));
    else
        Say(QStringLiteral("交接檔 %1 %2，原檔也無法改名保存").arg(handover, what));
    // True only when the file was renamed.
    return aside.has_value();
}

void TDigestForm::Say(const QString& text) {
    notices_ << text;
    // Only the first queued notice schedules a flush. For example, three notices during loading
    // are shown by one timer, in order.
    if (notices_.size() > 1) return;  // a flush is on its way
    // From the event loop, once the window is up: never from inside the show or the load.
    QTimer::singleShot(0, this, [this] {
        // The list is emptied before the first box opens, so a notice that arrives while a box is
        // up starts a new flush.
        for (const QString& t : std::exchange(notices_, {})) dialogs_.ShowError(this, t);
    });
}

void TDigestForm::ImportHandover() {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<std::string> files;  // left by an earlier run first, in the order they were taken
    // An error reading the folder gives no entries, and only the hand-over file is then tried.
    for (const auto& e : fs::directory_iterator(folder_, ec)) {
        std::string name = e.path().filename().string();
        if (name.rfind(kImportPrefix, 0) == 0) {  // whatever it is: one that cannot be read is set aside
            std::string f = e.path().string();
            // Files already imported in this run, whose removal waits on a save that failed, are
            // not imported twice.
            if (std::find(imported_.begin(), imported_.end(), f) == imported_.end()) files.push_back(f);
        }
    }
    // The leftover files are taken in name order, before the newly taken hand-over file.
    std::sort(files.begin(), files.end());
    const std::string handover = folder_ + kHandoverFile;
    if (std::find(imported_.begin(), imported_.end(), handover) == imported_.end()) {
        // TakeHandoverFile gives an empty string when nothing was taken.
        std::string taken = TakeHandoverFile(folder_);
        if (!taken.empty()) files.push_back(taken);
    }
    for (const std::string& f : files) {
        const THandoverRead read = ReadHandoverFile(f);
        // An unreadable file adds nothing to the tree and is not recorded as imported.
        if (read.State == THandoverState::Unreadable) {
            SetAsideHandover(f, false);  // when that fails it waits, for the next start
            continue;
        }
        // Each batch becomes a new folder at the root, holding one post per entry in the batch's
        // order.
        for (const HandoverBatch& b : read.Batches) {
            auto folder = std::make_unique<DigestNode>();
            folder->Data = MakeDigestRecord(kDigestFolder, b.Name);
            folder->Children.reserve(b.Posts.size());
            for (const HandoverPost& p : b.Posts)
                folder->AddChild()->Data = MakeDigestRecord(kDigestPost, p.Title, p.FileName);
            model_->AppendSubtree(&model_->Root(), std::move(folder));
        }
        imported_.push_back(f);
        // A damaged file is imported like a whole one, but it is also marked so that SaveTree sets
        // it aside instead of removing it.
        if (read.State == THandoverState::Damaged) damaged_.insert(f);
    }
    // The tree is saved even when nothing was imported.
    SaveTree();
}

void TDigestForm::FocusChanged(const QModelIndex& current) {
    const DigestNode* n = current.isValid() ? model_->NodeOf(current) : nullptr;
    // The file name shows only for post nodes; a folder, or no focus at all, clears both the name
    // and the status.
    if (n && n->Data.Kind == kDigestPost) {
        statusFile_ = n->Data.FileName.str();
        SetStatus(kFilePrefix + Big5ToUnicode(statusFile_));
    } else {
        statusFile_.clear();
        SetStatus(QString());
    }
}

void TDigestForm::ShowFocusedPost() {
    QModelIndex cur = Tree()->currentIndex();
    if (!cur.isValid()) return;
    const DigestNode* n = model_->NodeOf(cur);
    // A folder node goes back to the tree page instead of opening anything.
    if (n->Data.Kind != kDigestPost) {
        ShowPage(0);
        return;
    }
    titleLabel_->setText(QString::fromStdU16String(NodeCaption(*n)));
    ShowPage(1);
    auto path = ArchiveFile(folder_, n->Data.FileName.view());
    // A name that is not a plain file in archive/ is not opened: the view reports it.
    View()->LoadFromPath(path ? *path : std::string());
    statusFile_ = n->Data.FileName.str();
    SetStatus(kFilePrefix + Big5ToUnicode(statusFile_));
}

void TDigestForm::OpenStatusFile() {
    // Without the prefix, no post is focused, and nothing opens.
    if (!StatusText().startsWith(kFilePrefix)) return;
    // The name is checked again here, since the file may have been removed after the post was
    // focused.
    auto path = ArchiveFile(folder_, statusFile_);
    if (!path) return;
    const QString file = QString::fromStdString(*path);
    // When no program opens the file, the user is told.
    if (!dialogs_.OpenUrl(QUrl::fromLocalFile(file)))
        dialogs_.ShowError(this, NothingOpensText(file));
}

void TDigestForm::NextPost(int step) {
    QModelIndex cur = Tree()->currentIndex();
    if (!cur.isValid()) return;
    // At either end the sibling is invalid and the focus stays: on row 0 with step -1, row -1 is
    // invalid and row 0 is shown again.
    QModelIndex sib = cur.sibling(cur.row() + step, 0);
    if (sib.isValid())
        Tree()->selectionModel()->setCurrentIndex(sib, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ShowFocusedPost();
}

void TDigestForm::ShowHelp() {
    ShowPage(1);
    titleLabel_->setText("Zendrix Help");
    QString path = QString::fromStdString(folder_ + "Zendrix.txt");
    // A help file in the program folder comes first, then the bundled resource; when neither
    // exists, the folder path is still loaded and the view reports it.
    if (!QFileInfo(path).isFile()) {
        std::string res = ResourcePath("Zendrix.txt");
        if (!res.empty()) path = QString::fromStdString(res);
    }
    View()->LoadFromFile(path);
}

void TDigestForm::LoadDroppedFile(const QString& path) {
    ShowPage(1);
    View()->LoadFromFile(path);
    TColorStringList* store = View()->ColorList();
    // The title comes from the lines just loaded; a view with no store passes null.
    titleLabel_->setText(Big5ToUnicode(GetPostTitle(store ? &store->Lines() : nullptr)));
}

void TDigestForm::NewFolder() {
    // Only the new folder is selected, so a following Delete removes nothing else.
    Tree()->selectionModel()->clearSelection();
    // The new folder is appended at the root, and the tree is saved straight away.
    DigestNode* n = model_->AppendNode(&model_->Root(), MakeDigestRecord(kDigestFolder, "New Folder"));
    Tree()->selectionModel()->select(model_->IndexOf(n), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    SaveTree();
}

void TDigestForm::DeleteSelectedNodes() {
    Tree()->setUpdatesEnabled(false);
    std::vector<DigestNode*> nodes;
    for (const QModelIndex& i : Tree()->selectionModel()->selectedRows()) nodes.push_back(model_->NodeOf(i));
    // A selected node whose ancestor is also selected is dropped, because removing the ancestor
    // removes it already.
    std::erase_if(nodes, [&nodes](DigestNode* n) {
        return n->Parent && std::any_of(nodes.begin(), nodes.end(),
                                        [n](DigestNode* o) { return o != n && n->Parent->IsSameOrBelow(o); });
    });
    std::vector<std::string> files;
    for (DigestNode* n : nodes) CollectFiles(*n, files);
    // Nodes are removed in reverse selection order, after every file name has been collected from
    // them.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) model_->RemoveNode(*it);
    // A file that a remaining node (a copy) still shows stays.
    std::vector<std::string> kept;
    CollectFiles(model_->Root(), kept);
    std::set<std::string> keep(kept.begin(), kept.end());
    // Each distinct file is removed only when no node left in the tree still names it.
    for (const std::string& f : std::set<std::string>(files.begin(), files.end()))
        if (!keep.count(f)) RemoveArchiveFile(folder_, f);
    SaveTree();
    Tree()->setUpdatesEnabled(true);
}

void TDigestForm::SavePost() {
    TColorStringList* store = View()->ColorList();
    // The proposed name is the post's title made safe byte by byte, plus ".txt".
    std::string name = MakeValidFileNameBytewise(GetPostTitle(store ? &store->Lines() : nullptr)) + ".txt";
    QString path = dialogs_.SaveFileName(this, Big5ToUnicode(name));
    if (path.isEmpty()) return;
    std::string error;
    bool ok;
    // In ANSI mode the view writes its text with its colour codes; otherwise only the plain lines
    // are written, each ending in CRLF, so "a" and "b" become "a\r\nb\r\n".
    if (AnsiMode()) {
        ok = View()->SaveAnsiToFile(path, &error);
    } else {
        std::string text;
        for (const std::string& line : View()->GetLines()) text += line + "\r\n";
        ok = WriteFileAtomic(path.toStdString(), text, 0644, &error);
    }
    if (!ok) dialogs_.ShowError(this, QStringLiteral("無法建立檔案 %1。%2").arg(path, QString::fromStdString(error)));
}

void TDigestForm::CopyPost(bool selectAll) {
    if (selectAll) View()->SelectAll();
    // In ANSI mode the clipboard gets the colour codes too.
    if (AnsiMode())
        View()->CopyAnsiToClipboard();
    else
        View()->CopyToClipboard();
}

void TDigestForm::ChooseFont() {
    QFont f = View()->font();
    if (!dialogs_.ChooseFont(this, f)) return;
    // zendrix.ini keeps the face's name in Big5: a face it cannot name is refused.
    QString why;
    if (!FaceNameBig5(f.family(), &why)) {
        dialogs_.ShowError(this, why);
        return;
    }
    // A size typed past the dialog's list is kept within it, as the next start reads it.
    if (f.pointSize() > 0) f.setPointSize(ClampFontSize(f.pointSize()));
    View()->setFont(f);
}

void TDigestForm::ChooseBackColor() {
    QColor c = ToQColor(View()->Color(), View()->palette());
    if (dialogs_.ChooseColor(this, c)) {
        View()->SetColor(FromQColor(c));
        // The viewport is repainted so the new background shows at once.
        View()->viewport()->update();
    }
}

void TDigestForm::LoadSettings() {
    TIniPlus ini(folder_ + kIniFile);
    if (ini.Unreadable()) {
        const QString path = QString::fromStdString(ini.FileName());
        if (const std::optional<std::string> aside = ini.SetAsideUnreadable())
            Say(QStringLiteral("設定檔 %1 未能完整讀出，原檔已改名為 %2").arg(path, QString::fromStdString(*aside)));
        else
            Say(QStringLiteral("設定檔 %1 未能完整讀出，也無法改名保存，設定將不會儲存").arg(path));
    }
    // Whatever the file says, the window comes up on the screen and no larger than it.
    const TScreenRect stored{ini.ReadInteger("Window", "Left", 247), ini.ReadInteger("Window", "Top", 140),
                             ini.ReadInteger("Window", "Width", 586), ini.ReadInteger("Window", "Height", 518)};
    PlaceWindow(this, stored, true, 100, 100);
    // A missing key gives black, replacing the 0x804000 set in SetUpView.
    View()->SetColor(ini.ReadColor("TextView", "BackColor", cl::Black));
    // A designed face Big5 cannot name is no default: it stays unless the file names one.
    const std::optional<FontSpec> def = FontSpecOf(View()->font(), View()->FontColor());
    // With neither a Big5-nameable default nor a stored font, the designed font and colour stay as
    // they are.
    if (!def && !ini.ValueExists("TextView", "Font")) return;
    FontSpec spec;
    ini.ReadFont("TextView", "Font", def.value_or(FontSpec{}), spec);
    QFont f = View()->font();
    TColor color = View()->FontColor();
    // The spec sets both the face and the text colour.
    ApplyFontSpec(spec, f, &color);
    View()->setFont(f);
    View()->SetFontColor(color);
}

void TDigestForm::SaveSettings() {
    TIniPlus ini(folder_ + kIniFile);
    // The writes are grouped between BeginUpdate and EndUpdate.
    ini.BeginUpdate();
    ini.WriteInteger("Window", "Top", pos().y());
    ini.WriteInteger("Window", "Left", pos().x());
    ini.WriteInteger("Window", "Width", width());
    ini.WriteInteger("Window", "Height", height());
    ini.WriteColor("TextView", "BackColor", View()->Color());
    // The font's key stays as it is when Big5 cannot name the face.
    if (const std::optional<FontSpec> font = FontSpecOf(View()->font(), View()->FontColor()))
        ini.WriteFont("TextView", "Font", *font);
    ini.EndUpdate();
}

void TDigestForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The import runs on the first show only.
    if (shown_) return;  // a restore from minimised imports nothing
    shown_ = true;
    ImportHandover();
}

void TDigestForm::closeEvent(QCloseEvent* event) {
    SaveSettings();
    // The tree is also saved when imports are still pending, so their files can be removed.
    if (model_->Modified() || !imported_.empty()) SaveTree();
    QMainWindow::closeEvent(event);
}

bool TDigestForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == statusLabel_ && event->type() == QEvent::MouseButtonDblClick) {
        OpenStatusFile();
        // The double click is consumed here and goes no further.
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace norva
