// Terminal application form: the article reader.
#include "app/ui/aread.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "app/model/timetext.h"
#include "app/session/tnemulvtpanel.h"
#include "app/ui/desktop.h"
#include "app/ui/frmthread.h"
#include "app/ui/shape.h"
#include "app/ui/urlform.h"
#include "platform/fieldtext.h"
#include "platform/qcodepage.h"
#include "platform/files.h"
#include "platform/owntexts.h"
#include "shared/archive.h"
#include "shared/filedrop.h"
#include "shared/posttext.h"
#include "shared/qtbinding.h"
#include "shared/sgr.h"
#include "shared/textview.h"
#include "ui_aread.h"

namespace norva {

namespace {

// A QPointer, so AnsiReadForm() returns null once the reader has been destroyed.
QPointer<TAnsiReadForm> theReader;

constexpr char kSaveFilter[] = "Text File (*.TXT);;All File(*.*)";
constexpr char kOpenFilter[] = "Text File(*.TXT);;All File(*.*)";

// The batch dialogs stand over the reader, centred on the main window (the tab's).
// Every line as colour text ended by CR LF, as the view saves it.
std::string AnsiText(const TColorStringList& text) {
    std::string data;
    for (int r = 0; r < text.Count(); ++r) {
        const std::string& line = text.Line(r);
        const AttrBlock* words = text.GetAttrs(r);
        // A line without attributes is written as its plain bytes.
        data += words ? EncodeColorLine(line, words->data(), 0, line.size()) : line;
        data += "\r\n";
    }
    return data;
}

// adjustSize comes first so that rect() already has the dialog's final size when the centres are
// matched. With no tab or window the dialog keeps its default place.
void CentreOnMainWindow(QDialog& dlg, const QWidget* tab) {
    const QWidget* main = tab ? tab->window() : nullptr;
    if (!main) return;
    dlg.adjustSize();
    dlg.move(main->frameGeometry().center() - dlg.rect().center());
}

}  // namespace

TAnsiReadForm* AnsiReadForm() { return theReader; }

// A black-edged circle in the brush colour, as wide as the smaller side less 2, centred. For
// example, 20×14 gives a diameter of 12 drawn at (4,1).
void TShape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::black);
    p.setBrush(ToQColor(color_));
    const int d = std::min(width(), height()) - 2;
    p.drawEllipse((width() - d) / 2, (height() - d) / 2, d, d);
}

// The reader is a top-level window with no Qt parent. Its lifetime is tied to owner, if one is
// given, through owner's destroyed signal. It also becomes the one AnsiReadForm() returns.
TAnsiReadForm::TAnsiReadForm(QObject* owner) : QMainWindow(nullptr), ui_(std::make_unique<Ui::TAnsiReadForm>()) {
    ui_->setupUi(this);
    setObjectName("AnsiReadForm");
    // Open or not, the reader never keeps the program running once the main window closes.
    setAttribute(Qt::WA_QuitOnClose, false);
    if (owner) connect(owner, &QObject::destroyed, this, [this] { delete this; });
    theReader = this;
    AppDir = ProgramFolder();
    ToolBar1 = ui_->ToolBar1;
    ColorPanel2 = ui_->ColorPanel2;
    TextView1 = ui_->TextView1;
    Shape1 = ui_->Shape1;
    BatchList = ui_->BatchList;
    SaveZendrix = ui_->SaveZendrix;
    acSaveAs = ui_->acSaveAs;
    acAnsiSave = ui_->acAnsiSave;
    acOpen = ui_->acOpen;
    acPrior = ui_->acPrior;
    acNext = ui_->acNext;
    acSelectAll = ui_->acSelectAll;
    acCopy = ui_->acCopy;
    acAnsiCopy = ui_->acAnsiCopy;
    btnBatchDown = ui_->btnBatchDown;
    mnNext20 = ui_->mnNext20;
    mnThread = ui_->mnThread;

    // The view: white Fixedsys on $804000, links $FF8080, until a capture sets its own.
    QFont f("Fixedsys");
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(16);
    TextView1->setFont(f);
    TextView1->SetFontColor(0xFFFFFF);
    TextView1->SetColor(0x804000);
    TextView1->SetLinkColor(0xFF8080);
    // From here on the view reads from the form's own Article store.
    TextView1->SetColorList(&Article);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->addAction(mnNext20);
    PopupMenu1->addAction(mnThread);
    // The tool button opens the menu as soon as it is pressed, instead of running btnBatchDown.
    btnBatchDown->setMenu(PopupMenu1);
    if (auto* b = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(btnBatchDown)))
        b->setPopupMode(QToolButton::InstantPopup);
    PopupMenu2 = new QMenu(this);
    PopupMenu2->addActions({acSaveAs, acAnsiSave, acOpen});
    PopupMenu2->addSeparator();
    PopupMenu2->addActions({acPrior, acNext});
    PopupMenu2->addSeparator();
    PopupMenu2->addActions({acSelectAll, acCopy, acAnsiCopy});
    PopupMenu2->addSeparator();
    PopupMenu2->addActions({mnNext20, mnThread});
    connect(TextView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu2->popup(TextView1->mapToGlobal(p)); });

    connect(acSaveAs, &QAction::triggered, this, &TAnsiReadForm::SaveAsBtnClick);
    connect(acAnsiSave, &QAction::triggered, this, &TAnsiReadForm::acAnsiSaveExecute);
    connect(acOpen, &QAction::triggered, this, &TAnsiReadForm::OpenBtnClick);
    connect(acPrior, &QAction::triggered, this, &TAnsiReadForm::btnPriorClick);
    connect(acNext, &QAction::triggered, this, &TAnsiReadForm::btnNextClick);
    connect(acSelectAll, &QAction::triggered, this, [this] { TextView1->SelectAll(); });
    connect(acCopy, &QAction::triggered, this, [this] { TextView1->CopyToClipboard(); });
    connect(acAnsiCopy, &QAction::triggered, this, [this] { TextView1->CopyAnsiToClipboard(); });
    connect(mnNext20, &QAction::triggered, this, &TAnsiReadForm::mnNext20Click);
    connect(mnThread, &QAction::triggered, this, &TAnsiReadForm::mnThreadClick);
    // The button passes true; only with true is the external program started after the batch is
    // handed over.
    connect(SaveZendrix, &QPushButton::clicked, this, [this] { SaveZendrixClick(true); });
    connect(BatchList, &QComboBox::activated, this, &TAnsiReadForm::BatchListChange);
    connect(TextView1, &TTextView::clicked, this, [this] { TextView1->setFocus(); });
    connect(TextView1, &TTextView::clickLink, this, &TAnsiReadForm::TextView1ClickLink);
    // The copy commands follow the selection, however it was made or dropped.
    connect(TextView1, &TTextView::selectionChanged, this, &TAnsiReadForm::acCopyUpdate);
    // The copy commands start out disabled, because the view has no selection yet.
    acCopyUpdate();

    // Files dropped on ColorPanel2 are shown in the reader.
    FileDrop1 = new TFileDrop(this);
    FileDrop1->SetDropControl(ColorPanel2);
    FileDrop1->OnDrop = [this](TFileDrop*) { FileDrop1Drop(); };
}

// Child widgets are destroyed by the QWidget base destructor, which runs after Article is gone, so
// the view must drop its pointer to Article first.
TAnsiReadForm::~TAnsiReadForm() {
    TextView1->SetColorList(nullptr);  // the store goes with the form
}

// Closing only hides the window. The form, its article and its batch stay alive for the next
// show().
void TAnsiReadForm::closeEvent(QCloseEvent* event) {
    event->ignore();
    hide();
}

// --- the capture's operations ---------------------------------------------------------

void TAnsiReadForm::ClearArticle() {
    // Hands the emptied store back to the view so that it shows nothing.
    Article.Clear();
    TextView1->SetColorList(&Article);
}

void TAnsiReadForm::AddArticleLine(std::string_view line) { Article.AddLine(line); }

// Detaches the store and attaches it again, so lines added through AddArticleLine reach the view.
void TAnsiReadForm::RefreshView() {
    TextView1->SetColorList(nullptr);
    TextView1->SetColorList(&Article);
}

void TAnsiReadForm::ShowCapture(TTnEmulVTPanel* tab, const TColorStringList& article, const QFont& font, TColor text,
                                TColor back, CodePage page) {
    // The reader's tab is the tab in front, as the main window tells; a capture names it
    // only while no tab has been told (a capture of a tab behind it leaves it be).
    if (!Panel) Panel = tab;
    // CaptureGrew follows only this tab's capture.
    shownCapture_ = tab;
    // The reader shows a copy of the article held in its own store.
    Article = article;
    TextView1->SetColorList(&Article);
    TextView1->SetTextCodePage(page);
    TextView1->setFont(font);
    TextView1->SetFontColor(text);
    TextView1->SetColor(back);
    show();
}

TTnEmulVTPanel* TAnsiReadForm::ShownCapture() const { return shownCapture_.data(); }

// Each growth copies the whole article again and hands it back to the view.
void TAnsiReadForm::CaptureGrew(TTnEmulVTPanel* tab, const TColorStringList& article) {
    // Once the user shows another text, the capture goes on out of sight.
    if (!tab || shownCapture_ != tab) return;
    Article = article;
    TextView1->SetColorList(&Article);
}

// Clears BatchTitle so that a later AddBatchItem takes a fresh title. With no tab the Firebird
// rule and Big5 are used.
bool TAnsiReadForm::FileArticle(TTnEmulVTPanel* tab, const TColorStringList& article) {
    BatchTitle.clear();
    const TBoardKind kind = tab ? BoardKind(tab->GetSite()) : TBoardKind::Firebird;
    const CodePage page = tab ? CodePageForCharset(tab->GetSite().Charset) : CodePage::Big5;
    return FileText(article, "", kind, page);
}

// The received file is loaded into the view. Its title is taken from the loaded lines and kept in
// BatchTitle, so AddBatchItem reuses it, and the file joins the batch under name.
void TAnsiReadForm::ShowReceived(TTnEmulVTPanel* tab, const std::string& path, const std::string& name) {
    if (!Panel) Panel = tab;
    show();
    const CodePage page = tab ? CodePageForCharset(tab->GetSite().Charset) : TabCodePage();
    ShowFile([&] { TextView1->LoadFromPath(path); }, page);
    BatchTitle = norva::GetArticleTitle(TextView1->GetLines(), tab ? BoardKind(tab->GetSite()) : TBoardKind::Firebird);
    JoinBatch(BatchTitle, name, page);
}

CodePage TAnsiReadForm::TabCodePage() const {
    return Panel ? CodePageForCharset(Panel->GetSite().Charset) : CodePage::Big5;
}

// The capture link is dropped and the code page set before load runs, so the new text is read with
// that code page into the view's own store.
void TAnsiReadForm::ShowFile(const std::function<void()>& load, CodePage page) {
    // The view's store is its own again: a capture that runs keeps its article.
    shownCapture_ = nullptr;
    TextView1->SetColorList(&Article);
    TextView1->SetTextCodePage(page);
    load();
}


std::string TAnsiReadForm::NewArchiveFileName() const { return norva::NewArchiveFileName(TheDesktop().Now()); }

std::string TAnsiReadForm::GetArticleTitle() const {
    // A captured article by the rule of its own tab's board, other text by the reader's tab's.
    const TTnEmulVTPanel* tab = shownCapture_ ? shownCapture_.data() : Panel.data();
    return norva::GetArticleTitle(TextView1->GetLines(), tab ? BoardKind(tab->GetSite()) : TBoardKind::Firebird);
}

void TAnsiReadForm::SetIndicator(TColor c) { Shape1->SetBrushColor(c); }
TColor TAnsiReadForm::Indicator() const { return Shape1->BrushColor(); }

void TAnsiReadForm::Report(const QString& text) { TheDesktop().ShowError(this, "NORVA", text); }

// batch_, batchPages_ and BatchList's rows stay parallel, one entry per index. setCurrentIndex
// does not emit activated, so the file is not reloaded. Any new entry marks the batch as not yet
// handed over. The result is always true.
bool TAnsiReadForm::JoinBatch(const std::string& title, const std::string& fileName, CodePage page) {
    batch_.push_back({fileName, title});
    batchPages_.push_back(page);
    BatchList->addItem(ToUnicode(WholePairs(title), page));
    BatchList->setCurrentIndex(BatchList->count() - 1);
    BatchHandedOver = false;
    return true;
}

// The title is taken once, from what the view shows, and reused for the following items until
// FileArticle clears it.
void TAnsiReadForm::AddBatchItem(const std::string& fileName) {
    if (BatchTitle.empty()) BatchTitle = GetArticleTitle();
    JoinBatch(BatchTitle, fileName, TextView1->TextCodePage());
}

void TAnsiReadForm::ClearBatch() {
    batch_.clear();
    batchPages_.clear();
    BatchList->clear();
}

// A view with no store files nothing, because FileText returns true on an empty list.
bool TAnsiReadForm::SaveArticleToArchive(std::string title) {
    static const TColorStringList kNone;
    const TColorStringList* shown = TextView1->ColorList();
    return FileText(shown ? *shown : kNone, std::move(title),
                    Panel ? BoardKind(Panel->GetSite()) : TBoardKind::Firebird, TextView1->TextCodePage());
}

// Empty text counts as success and writes nothing. mkdir may fail with EEXIST, so stat then checks
// that the path is a folder. A file name is reserved first and written afterwards. Only a written
// file joins the batch.
bool TAnsiReadForm::FileText(const TColorStringList& text, std::string title, TBoardKind kind, CodePage page) {
    if (text.Count() == 0) return true;
    const std::string folder = AppDir + "archive/";
    struct stat st;
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
        Report(QString::fromUtf8(owntext::FolderNotMade).arg(QFile::decodeName(folder.c_str()), strerror(errno)));
        return false;
    }
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        Report(QString::fromUtf8(owntext::ArchiveNotAFolder).arg(QFile::decodeName(folder.c_str())));
        return false;
    }
    if (title.empty()) title = norva::GetArticleTitle(text.Lines(), kind);
    std::string error;
    const std::string name = ReserveArchiveFile(folder, TheDesktop().Now(), &error);
    if (name.empty()) {
        Report(QString::fromUtf8(owntext::FileNotMadeIn).arg(QFile::decodeName(folder.c_str()), QString::fromStdString(error)));
        return false;
    }
    const std::string path = folder + name;
    if (!WriteFileAtomic(path, AnsiText(text), 0644, &error)) {
        ::unlink(path.c_str());
        Report(QString::fromUtf8(owntext::ArticleNotWritten)
                   .arg(QFile::decodeName(path.c_str()), QString::fromStdString(error)));
        return false;
    }
    return JoinBatch(title, name, page);
}

// The set-aside notice is reported even when the write succeeds. The batch is marked as handed
// over only on success.
bool TAnsiReadForm::WriteDigestSection(std::string_view label) {
    std::string error, aside;
    const bool ok = norva::WriteDigestSection(AppDir, Big5DateTimeText(TheDesktop().Now()), label, batch_, &error, &aside);
    const QString handover = QFile::decodeName((AppDir + kHandoverFileName).c_str());
    if (!aside.empty())
        Report(QString::fromUtf8(owntext::HandoverFileFull)
                   .arg(handover, QFile::decodeName(aside.c_str())));
    if (!ok) {
        Report(QString::fromUtf8(owntext::BatchNotHandedOver).arg(handover, QString::fromStdString(error)));
        return false;
    }
    BatchHandedOver = true;
    return true;
}

// An empty batch, or one already handed over, counts as done without writing anything.
bool TAnsiReadForm::HandOverPending(std::string_view label) {
    if (BatchHandedOver || batch_.empty()) return true;
    return WriteDigestSection(label);
}

// --- handlers ---------------------------------------------------------------------------

QString TAnsiReadForm::SaveName(const QString& caption) {
    // The proposal is the article's title made valid as a file name, decoded with the view's code
    // page, plus ".txt".
    const QString proposed = ToUnicode(WholePairs(MakeValidFileName(GetArticleTitle())), TextView1->TextCodePage()) + ".txt";
    // A name typed without an extension gets ".txt", as the proposal has it.
    return TheDesktop().SaveFileName(this, caption, proposed, kSaveFilter, QStringLiteral("txt"));
}

// Writes the plain lines with CR LF endings; colours are dropped.
void TAnsiReadForm::SaveAsBtnClick() {
    const QString path = SaveName("存盤");
    if (path.isEmpty()) return;
    std::string text;
    for (const std::string& line : TextView1->GetLines()) text += line + "\r\n";
    std::string error;
    if (!WriteFileAtomic(QFile::encodeName(path).toStdString(), text, 0644, &error))
        Report(QString::fromUtf8(owntext::FileNotMade).arg(path, QString::fromStdString(error)));
}

void TAnsiReadForm::acAnsiSaveExecute() {
    const QString path = SaveName("彩色存盤");
    if (path.isEmpty()) return;
    std::string error;
    if (!TextView1->SaveAnsiToFile(path, &error))
        Report(QString::fromUtf8(owntext::FileNotMade).arg(path, QString::fromStdString(error)));
}

void TAnsiReadForm::OpenBtnClick() {
    const QString path = TheDesktop().OpenFileName(this, "打開文件", QString(), kOpenFilter);
    if (!path.isEmpty()) ShowFile([&] { TextView1->LoadFromFile(path); }, TabCodePage());
}

// Panel is a QPointer; when the tab is gone, only focus returns to the view.
void TAnsiReadForm::btnPriorClick() {
    if (QPointer<TTnEmulVTPanel> p = Panel) p->PrevArticle();
    TextView1->setFocus();
}

void TAnsiReadForm::btnNextClick() {
    if (QPointer<TTnEmulVTPanel> p = Panel) p->NextArticle();
    TextView1->setFocus();
}

void TAnsiReadForm::acCopyUpdate() {
    const bool sel = TextView1->HasSelection();
    acCopy->setEnabled(sel);
    acAnsiCopy->setEnabled(sel);
}

// Refuses while a batch runs, while a keyword is being asked from a tab, or while the tab's own
// capture is busy.
bool TAnsiReadForm::Refused(TTnEmulVTPanel* panel) const {
    return batchOn_ || askPanel_ || (panel && panel->CaptureBusy());
}

// The wait cursor is set and batchOn_ raised before start runs. The done callback restores the
// cursor even if the form has gone, keeping Qt's override-cursor stack balanced, and hands the
// finished batch over under label.
void TAnsiReadForm::RunBatch(std::string label, const std::function<void(std::function<void()>)>& start) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    batchOn_ = true;
    start([self = QPointer<TAnsiReadForm>(this), label = std::move(label)] {
        if (self) {
            self->batchOn_ = false;
            self->WriteDigestSection(label);
        }
        QApplication::restoreOverrideCursor();
        if (self) self->SetIndicator(kNavy);
    });
}

// The list is cleared only after a successful hand-over. With realClick false the call only hands
// over and clears.
void TAnsiReadForm::SaveZendrixClick(bool realClick) {
    // The running batch is handed over whole when it ends.
    if (BatchBusy()) return;
    // The batch stays listed until it is handed over.
    if (!HandOverPending("")) return;
    ClearBatch();
    if (!realClick) return;
    const QString program = QCoreApplication::applicationDirPath() + "/zendrix";
    if (!TheDesktop().StartProgram(program, {})) Report(QString::fromUtf8(owntext::ProgramNotStarted).arg(program));
}

// Uses the thread dialog without its keyword field. Panel and Refused are checked again after the
// modal dialog, because the tab may close or a batch may start meanwhile. Any path that starts
// nothing sets the indicator to navy.
void TAnsiReadForm::mnNext20Click() {
    QPointer<TTnEmulVTPanel> panel = Panel;
    // A batch or capture that runs goes on: nothing is handed over or cleared.
    if (Refused(panel)) return;
    if (panel && panel->BatchOffered()) {
        TThreadOptForm dlg(this);
        dlg.lblKeyStr->hide();
        dlg.edKeyStr->hide();
        dlg.setWindowTitle("連接下載");
        CentreOnMainWindow(dlg, panel);
        if (TheDesktop().ExecDialog(&dlg) == QDialog::Accepted && panel && !Refused(panel) && HandOverPending("")) {
            const int count = dlg.edMaxThread->value();
            TextView1->setFocus();
            ClearBatch();
            RunBatch("Continuous: " + std::to_string(count) + " Posts",
                     [&](std::function<void()> done) { panel->BatchCapture(count, std::move(done)); });
            return;
        }
    }
    SetIndicator(kNavy);
}

void TAnsiReadForm::mnThreadClick() {
    QPointer<TTnEmulVTPanel> panel = Panel;
    if (Refused(panel)) return;
    if (!panel || !panel->BatchOffered()) return SetIndicator(kNavy);
    // askPanel_ blocks other batch requests through Refused until AskSameSubject clears it.
    askPanel_ = panel;
    panel->GetThreadKeyword([self = QPointer<TAnsiReadForm>(this), panel](const std::string& keyword) {
        if (self) self->AskSameSubject(panel, keyword);
    });
}

// The keyword is shown decoded with the tab's code page. If the user leaves it unchanged, the
// original bytes are used, so nothing is lost in the round trip.
void TAnsiReadForm::AskSameSubject(QPointer<TTnEmulVTPanel> panel, const std::string& keyword) {
    askPanel_ = nullptr;
    TThreadOptForm dlg(this);
    const CodePage page = panel ? CodePageForCharset(panel->GetSite().Charset) : CodePage::Big5;
    const QString shown = ToUnicode(WholePairs(keyword), page);
    dlg.edKeyStr->setText(shown);
    CentreOnMainWindow(dlg, panel);
    if (TheDesktop().ExecDialog(&dlg) == QDialog::Accepted && panel && !Refused(panel)) {
        // The subject as it was read, unless the user changed it; a changed one the tab's
        // code page cannot hold is refused, and nothing is searched for.
        QString why;
        const std::optional<std::string> typed =
            dlg.edKeyStr->text() == shown
                ? std::optional<std::string>(keyword)
                : FieldBytes(FieldName(dlg.lblKeyStr->text()), dlg.edKeyStr->text(), page, &why);
        // The refusal is shown only when the desktop has an error handler.
        if (!typed && TheDesktop().ShowError) TheDesktop().ShowError(this, dlg.windowTitle(), why);
        if (typed && HandOverPending(*typed)) {
            const std::string key = *typed;
            ClearBatch();
            TextView1->setFocus();
            const int count = dlg.edMaxThread->value();
            RunBatch("Keyword: " + key,
                     [&](std::function<void()> done) { panel->BatchSave(key, count, std::move(done)); });
            return;
        }
    }
    SetIndicator(kNavy);
}

// An index outside the batch is ignored. A file that ArchiveFile cannot find loads an empty path.
void TAnsiReadForm::BatchListChange(int index) {
    if (index < 0 || index >= BatchCount()) return;
    auto path = ArchiveFile(AppDir, batch_[static_cast<size_t>(index)].FileName);
    ShowFile([&] { TextView1->LoadFromPath(path ? *path : std::string()); }, batchPages_[static_cast<size_t>(index)]);
}

void TAnsiReadForm::FileDrop1Drop() {
    // Only the first dropped file is shown.
    if (FileDrop1->FileCount() > 0) ShowFile([&] { TextView1->LoadFromFile(FileDrop1->Files().front()); }, TabCodePage());
}

void TAnsiReadForm::TextView1ClickLink(const QByteArray& link) {
    // The link is opened only after the user confirms it.
    ConfirmAndOpenLink(TheDesktop(), link.toStdString(), this);
}

}  // namespace norva
