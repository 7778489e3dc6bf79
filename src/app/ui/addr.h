// Terminal application: the address-book window "站台列表": the tree of folders and sites
// on the left, the side panel that edits the selected site or folder on the right.
#pragma once

#include <QDialog>
#include <QPoint>

#include <functional>
#include <memory>

#include "app/model/book.h"
#include "app/ui/desktop.h"

class QAction;
class QTreeView;

namespace Ui { class TAddrForm; }

namespace norva {

class TAddBBSForm;
class TBookItemModel;

// Lives for one use: created, optionally shown modally, freed. The book (Book()) holds the
// tree, CurrentSite and the flags; the form shows and edits it.
class TAddrForm : public QDialog {
    Q_OBJECT
public:
    explicit TAddrForm(QWidget* parent, Desktop& desktop);
    ~TAddrForm() override;

    TAddressBook& Book() { return *book_; }
    TSiteRecord& CurrentSite() { return book_->CurrentSite; }

    void LoadBook() { book_->LoadBook(); }
    bool SaveBook() { return book_->SaveBook(); }
    TBookNode* SelectSiteByName(std::string_view name) { return book_->SelectSiteByName(name); }

    // Fills the site page from rec (and CurrentSite := rec).
    void ShowSiteRecord(const TSiteRecord& rec);
    void ShowNodeDetails(TBookNode* node) { book_->ShowNodeDetails(node); }

    // The commands, as the tool bar and buttons run them.
    void acAddSaveHostExecute();
    void acNewHostExecute();
    void acNewFolderExecute();
    void acPropertyExecute();
    void acDeleteExecute();
    void acUpExecute();
    void acDownExecute();
    void acExpandExecute();
    void acConnectExecute();
    // Enables the commands for the selection and the panel's state.
    void UpdateActions();

    // The drop zone of a point of the tree's viewport, and the drop of `dragged` there.
    TDropZone DropZoneAt(const QPoint& pos, TBookNode** target) const;
    bool addrtreeDragDrop(TBookNode* dragged, const QPoint& pos);

    QTreeView* addrtree() const;
    QAction* action(const char* name) const;

    void reject() override;  // "取消" and Escape: SaveBook, then Cancel

    // Readies each site dialog the book opens before it is shown (the main window binds
    // its colour-scheme and sound commands to the dialog's buttons).
    std::function<void(TAddBBSForm&)> PrepareSiteDialog;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Wire();
    void WireSidePanel();
    void FillDetails(TBookNode* node);
    void ShowSample();
    void Modified();
    // The site dialog on rec, opened on page; true (rec filled) on OK.
    bool EditSite(TSiteRecord& rec, int page);
    void EditCurrentSite(int page);
    void SelectInView(TBookNode* node);

    std::unique_ptr<Ui::TAddrForm> ui_;
    Desktop& desktop_;
    std::unique_ptr<TAddressBook> book_;
    TBookItemModel* model_ = nullptr;
    bool syncing_ = false;
    TBookNode* dragged_ = nullptr;
};

// The main window's address-book command: the book opens on the site named like
// current (when it has a name); on "連線" the book is saved, current takes the chosen
// site and the result is true (the caller connects). prepare readies the book's site
// dialogs (PrepareSiteDialog).
bool ExecuteAddrBook(QWidget* parent, TSiteRecord& current, Desktop& desktop,
                     std::function<void(TAddBBSForm&)> prepare = {});

}  // namespace norva
