// Terminal application model: the address book, a tree of folders and sites kept in the
// compound file "norva.str" (no widgets; the form TAddrForm shows and edits it).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "app/model/siterecord.h"

namespace norva {

class TStructuredStorage;
class StorageNode;

// Image indexes of the tree's nodes (and of the form's other pictures).
enum TBookImage {
    imgSite = 0, imgFolder = 1, imgProperty = 2, imgDelete = 3, imgTopFolder = 4,
    imgConnect = 5, imgExpand = 6, imgUp = 7, imgDown = 8,
};

// One node of the tree: a top-level folder (imgTopFolder), a folder (imgFolder,
// NodeKind 1) or a site (imgSite, NodeKind 2). Every node owns its 480-byte block.
struct TBookNode {
    std::string Caption;  // Big5
    int ImageIndex = imgSite;
    TSiteRecord Block;
    TBookNode* Parent = nullptr;  // null for a top-level folder
    std::vector<std::unique_ptr<TBookNode>> Children;
    std::vector<std::unique_ptr<TBookNode>>* Owner = nullptr;  // the list that holds it

    bool IsSite() const { return ImageIndex == imgSite && Block.Kind() == TNodeKind::Site; }
    bool IsFolder() const { return ImageIndex == imgFolder || ImageIndex == imgTopFolder; }
    bool IsTop() const { return Parent == nullptr; }
    int Row() const;  // index among its siblings
};

// What the view hears of the tree, so a Qt model can follow it (all optional).
struct TBookListener {
    std::function<void()> BeginReset, EndReset;
    std::function<void(TBookNode* parent, int row)> BeginInsert, EndInsert;
    std::function<void(TBookNode* parent, int row)> BeginRemove, EndRemove;
    // node moves from its place to row `row` of `newParent` (row counted before the move).
    std::function<void(TBookNode* node, TBookNode* newParent, int row)> BeginMove;
    std::function<void()> EndMove;
    std::function<void(TBookNode* node)> CaptionChanged;
    // The selection changed (node may be null).
    std::function<void(TBookNode* node)> SelectionChanged;
    // ShowNodeDetails ran for node: the side panel shows it (CurrentSite holds a site's record).
    std::function<void(TBookNode* node)> NodeDetailsShown;
};

// Where the book tells the user of a failed save or a damaged file set aside. The text is
// made once, where the notice arises; whoever shows it shows it as it is.
using TBookNotice = std::function<void(const QString& text)>;

// Drop zones on a target row: its icon or text, its indent (left of the icon), elsewhere.
enum class TDropZone { OnNode, Indent, Elsewhere };

// The host names whose sites load as Smth boards. A setting: five boards of
// that family by default; the program may replace the list.
std::vector<std::string>& SmthHostList();

// The side panel's "類型" items, in their list order: the board kinds and a Unix host.
enum THostType { htMaple = 0, htFirebird = 1, htUnix = 2, htSmth = 3 };
// The presets of a host type chosen by the user, written into rec.
void ApplyHostType(TSiteRecord& rec, int hostType);
// The item a record is shown with, or `unchanged` for a board of no kind (TBoardKind::Other).
int HostTypeOf(const TSiteRecord& rec, int unchanged);

class TAddressBook {
public:
    static constexpr const char* kFileName = "norva.str";
    // The deepest level a node may stand at (a top-level folder's children are level 1):
    // the reader reads no deeper, and the book takes no node below it.
    static constexpr int kMaxDepth = 64;
    static constexpr const char* kDefaultCaption = "NORVA \xA6\x61\xA7\x7D\xC3\xAF";  // NORVA 地址簿

    // A new book holds one top-level folder, "NORVA 地址簿" (SuppressChange is set while it
    // is built).
    TAddressBook();
    ~TAddressBook();
    TAddressBook(const TAddressBook&) = delete;
    TAddressBook& operator=(const TAddressBook&) = delete;

    TSiteRecord CurrentSite;
    bool BookLoaded = false;
    bool SuppressChange = false;
    bool PanelModified = false;

    TBookListener Listener;
    TBookNotice OnNotice;

    const std::vector<std::unique_ptr<TBookNode>>& Roots() const { return roots_; }
    TBookNode* Selected() const { return selected_; }
    TBookNode* FirstNode() const { return roots_.empty() ? nullptr : roots_.front().get(); }
    // Selects node (or nothing); refreshes the side panel (ShowNodeDetails) unless
    // SuppressChange is set.
    void Select(TBookNode* node);
    // CurrentSite := node's block for a site; PanelModified := false; tells the listener.
    void ShowNodeDetails(TBookNode* node);

    // Finds and reads the file once: the data folder's norva.str, else the program
    // folder's. A notice when there is a file but the storage module cannot be loaded.
    void LoadBook();
    // Reads a file into the tree. False when it was not read whole (the nodes read are
    // kept): the file is then set aside as ".bad" before a save replaces it.
    bool LoadBookFromFile(const std::string& path);
    // Writes the tree to the data folder's norva.str, whole or not at all. False (and a
    // notice) when the file could not be written; the old file is then kept.
    bool SaveBook();
    // A file set aside by the load is moved to ".bad" only once the new one is written
    // whole beside it. False and *error when the save failed; *oldKept (when given) is
    // false only when the file at path is no longer the old one (error says where both are).
    bool SaveBookToFile(const std::string& path, std::string* error = nullptr, bool* oldKept = nullptr);
    // True after a load that did not read its file whole, until a save sets it aside.
    bool LoadIncomplete() const { return !badPath_.empty(); }

    // The first site in tree order whose Name is name, byte for byte; null when none.
    TBookNode* FindSite(std::string_view name) const;
    // LoadBook unless loaded, then FindSite; selects what it found. Null when none.
    TBookNode* SelectSiteByName(std::string_view name);

    TBookNode* AddRootNode(std::string_view caption);
    // A new last child of parent; a block with NodeKind 1 gives a folder, any other a
    // site (its NodeKind becomes 2).
    TBookNode* AddTreeNode(std::string_view caption, TBookNode* parent, const TSiteRecord& block);
    void ClearTree();

    // Commands (the form adds the questions and dialogs).
    // acAddSaveHost: CurrentSite (NodeKind 2) overwrites the first site of its name or
    // becomes a new site beside the selected site or in the selected folder; SaveBook.
    // False when CurrentSite has no name (nothing changes) or the save failed; the new or
    // overwritten node in *node.
    bool AddSaveHost(TBookNode** node = nullptr);
    // The record acNewHost gives the site dialog: CurrentSite (the new-site defaults when
    // it holds no site yet) without SSH, on port 23, with address, name, login and SSH
    // credentials and after-login text emptied.
    TSiteRecord NewHostRecord() const;
    // Adds block as a new site by acAddSaveHost's rule for new sites and selects it; null
    // (and a notice) when it would stand deeper than kMaxDepth.
    TBookNode* AddNewSite(const TSiteRecord& block);
    // acNewFolder: "New Folder" as last child of the selected folder; null when a site
    // (or nothing) is selected, or (with a notice) when it would stand deeper than kMaxDepth.
    TBookNode* NewFolder();
    bool CanDelete(const TBookNode* node) const { return node && !node->IsTop(); }
    // Removes node and everything below it (never a top-level folder).
    bool DeleteNode(TBookNode* node);
    bool MoveUp(TBookNode* node);
    bool MoveDown(TBookNode* node);
    // Whether dragged may be dropped in `zone` of target, and the drop itself. A drop that
    // would take a node of dragged's branch deeper than kMaxDepth is refused with a notice.
    bool CanDrop(const TBookNode* dragged, const TBookNode* target, TDropZone zone) const;
    bool Drop(TBookNode* dragged, TBookNode* target, TDropZone zone);
    // A folder's new name from the folder page (ignored for sites and empty text).
    void RenameFolder(TBookNode* node, std::string_view caption);
    void SetCaption(TBookNode* node, std::string_view caption);

    // Nodes in tree order (parents before children).
    void ForEach(const std::function<void(TBookNode*)>& visit) const;
    int NodeCount() const;
    // A node's level: 0 for a top-level folder, 1 for its children...
    static int Level(const TBookNode* node);

private:
    struct Loader;
    struct Saver;
    void Insert(TBookNode* parent, std::unique_ptr<TBookNode> node, int row);
    // Whether a branch `height` levels deep below its head fits as a child of parent;
    // else the notice that says why.
    bool FitsBelow(const TBookNode* parent, int height) const;
    std::unique_ptr<TBookNode> Take(TBookNode* node);
    std::vector<std::unique_ptr<TBookNode>>& SiblingsOf(const TBookNode* node);

    std::vector<std::unique_ptr<TBookNode>> roots_;
    TBookNode* selected_ = nullptr;
    std::string badPath_;  // a file that was not read whole
    // OnNotice with a text of UTF-8 (the messages and the paths both are).
    void Notify(const std::string& utf8) const;
};

// The main window's look-up by name: a book read afresh; the first site of that name is
// copied into site. False when none (or the book cannot be read); nothing is shown.
bool FindSiteByName(std::string_view name, TSiteRecord& site);

// The main window's store of its current site: the first site of the same name takes
// site's 480 bytes; the book is saved (also when none was found). False when the save
// failed; notice hears of a failed save or of a damaged file set aside.
bool StoreCurrentSite(const TSiteRecord& site, const TBookNotice& notice = {});

// Quick connect's "加入地址簿": a book read afresh, its selection cleared, and site added
// or updated as acAddSaveHost does (the first site of that name takes it, else it joins the
// first top-level folder); saved. False when site has no name or the save failed.
// notice hears of a failed save or of a damaged file set aside.
bool AddQuickSite(const TSiteRecord& site, const TBookNotice& notice = {});

}  // namespace norva
