// Terminal application form: "閱讀文章", the one article reader. It shows the article the
// capture of a tab builds (or a file opened or dropped), files captured articles in
// archive/, keeps the batch filed since the last hand-over, and hands batches over to the
// digest viewer in norva2zendrix.ini.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/archivename.h"
#include "app/model/siterecord.h"
#include "app/session/articlereader.h"
#include "shared/colortext.h"
#include "shared/tcolor.h"

namespace Ui {
class TAnsiReadForm;
}

class QAction;
class QComboBox;
class QFrame;
class QMenu;
class QPushButton;
class QToolBar;

namespace norva {

class TFileDrop;
class TShape;
class TTextView;
class TTnEmulVTPanel;

// One article of the batch: the archive file name, without folder.
struct TBatchSaveFile {
    std::string FileName;
};

class TAnsiReadForm : public QMainWindow, public TArticleReader {
    Q_OBJECT
public:
    // A window of its own (no parent, its own task-bar entry), created hidden; owner is
    // only the object that frees it.
    explicit TAnsiReadForm(QObject* owner = nullptr);
    ~TAnsiReadForm() override;

    // --- fields -------------------------------------------------------------------------
    std::string AppDir;                 // ProgramFolder(), with a trailing '/'
    bool BatchHandedOver = false;
    TColorStringList Article;
    QPointer<TTnEmulVTPanel> Panel;     // the current tab; cleared when it is freed
    std::string BatchTitle;             // Big5 bytes

    // --- the shown text ---------------------------------------------------------------
    // Article is what the view shows: a tab's captured article as it stood when last
    // shown, or a file opened, dropped, chosen from the batch or received. A capture
    // builds its article in its tab; it is never this store.
    void ClearArticle();
    void AddArticleLine(std::string_view line);
    void RefreshView();
    // The tab whose capture the view shows (null while it shows a file).
    TTnEmulVTPanel* ShownCapture() const;

    // --- the capture's operations ---------------------------------------------------
    void ShowCapture(TTnEmulVTPanel* tab, const TColorStringList& article, const QFont& font, TColor text, TColor back,
                     CodePage page) override;
    void CaptureGrew(TTnEmulVTPanel* tab, const TColorStringList& article) override;
    bool FileArticle(TTnEmulVTPanel* tab, const TColorStringList& article) override;
    void ShowReceived(TTnEmulVTPanel* tab, const std::string& path, const std::string& name) override;
    // The text of the line n places from the end (1: the last); n in 1..line count.
    std::string NewArchiveFileName() const;
    // Adds a filed article (its name in archive/) to the batch; an empty BatchTitle
    // becomes the shown text's title.
    void AddBatchItem(const std::string& fileName);
    // Files the shown text under a new name in archive/; the entry joins the batch once
    // the file is written whole. False (reported) when it could not be; true when there
    // was nothing to file.
    bool SaveArticleToArchive(std::string title);
    // Hands the batch over as a new section; false (reported) when the file could not be
    // replaced.
    bool WriteDigestSection(std::string_view label);
    // The shown text's title (board type of the current tab; type 1's rule without one).
    std::string GetArticleTitle() const;
    // The indicator.
    void SetIndicator(TColor c) override;
    TColor Indicator() const;

    // --- handlers -----------------------------------------------------------------------
    void SaveAsBtnClick();
    void acAnsiSaveExecute();
    void OpenBtnClick();
    void btnPriorClick();
    void btnNextClick();
    void acCopyUpdate();
    // realClick: pressed by the user (the viewer is started); false for the program's own calls.
    // Refused while a batch runs.
    void SaveZendrixClick(bool realClick = true);
    void mnNext20Click();
    void mnThreadClick();
    void BatchListChange(int index);
    void FileDrop1Drop();
    void TextView1ClickLink(const QByteArray& link);

    // --- the batch ---------------------------------------------------------------------
    int BatchCount() const { return static_cast<int>(batch_.size()); }
    const std::vector<TBatchEntry>& Batch() const { return batch_; }
    void ClearBatch();
    // A batch command of this reader runs (its tab has not told its end).
    bool BatchBusy() const { return batchOn_; }

    // --- components ---------------------------------------------------------------------
    QToolBar* ToolBar1 = nullptr;
    QFrame* ColorPanel2 = nullptr;
    TTextView* TextView1 = nullptr;
    TShape* Shape1 = nullptr;
    QComboBox* BatchList = nullptr;
    QPushButton* SaveZendrix = nullptr;
    QMenu* PopupMenu1 = nullptr;   // the batch button's menu
    QMenu* PopupMenu2 = nullptr;   // the view's menu
    TFileDrop* FileDrop1 = nullptr;
    QAction *acSaveAs = nullptr, *acAnsiSave = nullptr, *acOpen = nullptr, *acPrior = nullptr, *acNext = nullptr,
            *acSelectAll = nullptr, *acCopy = nullptr, *acAnsiCopy = nullptr, *btnBatchDown = nullptr,
            *mnNext20 = nullptr, *mnThread = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool JoinBatch(const std::string& title, const std::string& fileName, CodePage page);
    // Files text (titled from it by the board kind when title is empty) under a new name
    // in archive/; its entry shows in the code page.
    bool FileText(const TColorStringList& text, std::string title, TBoardKind kind, CodePage page);
    // The code page of the tab the reader works for (Big5 without one).
    CodePage TabCodePage() const;
    // The view shows a file now, in the reader's tab's code page.
    void ShowFile(const std::function<void()>& load, CodePage page);
    QString SaveName(const QString& caption);
    void Report(const QString& text);
    bool HandOverPending(std::string_view label);
    // A batch command is refused while a batch runs, a subject is read or the tab captures.
    bool Refused(TTnEmulVTPanel* panel) const;
    // The same-subject dialog, once the subject of the tab's list row is read.
    void AskSameSubject(QPointer<TTnEmulVTPanel> panel, const std::string& keyword);
    // Runs a batch the tab starts with start(done); when it ends the batch is handed over
    // under label and the indicator turns navy.
    void RunBatch(std::string label, const std::function<void(std::function<void()>)>& start);

    std::unique_ptr<Ui::TAnsiReadForm> ui_;
    std::vector<TBatchEntry> batch_;
    std::vector<CodePage> batchPages_;      // the code page each entry's text is in
    QPointer<TTnEmulVTPanel> shownCapture_; // the tab whose article the view shows
    bool batchOn_ = false;                  // a batch started here has not ended
    QPointer<TTnEmulVTPanel> askPanel_;     // the tab reading a subject for the dialog
};

// The program's one reader (set by the reader itself; null before it is created and
// after it is freed).
TAnsiReadForm* AnsiReadForm();

}  // namespace norva
