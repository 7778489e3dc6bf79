// Terminal application model: the address book's tree, look-ups, commands and presets.
#include "app/model/book.h"
#include "app/model/sitepreset.h"

#include <algorithm>
#include <exception>

namespace norva {

namespace {
constexpr const char* kNewFolderCaption = "New Folder";
}  // namespace

// Finds its index by comparing pointers across the list that owns it. Returns -1 when it has no
// owner or is no longer in that list: Take erases the node but leaves Owner pointing at the old
// list.
int TBookNode::Row() const {
    if (!Owner) return -1;
    for (std::size_t i = 0; i < Owner->size(); ++i)
        if ((*Owner)[i].get() == this) return static_cast<int>(i);
    return -1;
}

std::vector<std::string>& SmthHostList() {
    // A function-local static, so every caller sees and may replace the same list. The loader
    // marks a site as a Smth board when its Host matches an entry byte for byte.
    static std::vector<std::string> list = {
        "bbs.newsmth.net", "newsmth.net", "smth.org", "bbs.smth.org", "bbs.mysmth.net",
    };
    return list;
}

void ApplyHostType(TSiteRecord& rec, int hostType) {
    if (hostType == htUnix) {
        // Links stay as the user set them on a host turned Unix.
        ApplySitePreset(rec, TSiteKind::Unix, pfAllPresetFields & ~pfParseURL);
        return;
    }
    // Any number outside the four host types leaves rec untouched.
    if (hostType != htMaple && hostType != htFirebird && hostType != htSmth) return;
    // A board keeps its terminal type and ring.
    ApplySitePreset(rec, TSiteKind::Board, pfAllPresetFields & ~(pfTermType | pfRingType));
    ApplyBoardKind(rec, hostType == htMaple      ? TBoardKind::Maple
                        : hostType == htFirebird ? TBoardKind::Firebird
                                                 : TBoardKind::Smth);
}

int HostTypeOf(const TSiteRecord& rec, int unchanged) {
    // A record that is not a BBS is always shown as Unix, whatever board kind its bytes hold.
    if (!rec.IsBBS) return htUnix;
    switch (BoardKind(rec)) {
        case TBoardKind::Maple: return htMaple;
        case TBoardKind::Firebird: return htFirebird;
        case TBoardKind::Smth: return htSmth;
        case TBoardKind::Other: break;
    }
    return unchanged;
}

TAddressBook::TAddressBook() {
    // Keeps the Select calls inside AddRootNode from running ShowNodeDetails on a book that is
    // still being built.
    SuppressChange = true;
    AddRootNode(kDefaultCaption);
    SuppressChange = false;
}

TAddressBook::~TAddressBook() = default;

void TAddressBook::Select(TBookNode* node) {
    selected_ = node;
    // The listener hears every selection, even while SuppressChange is set; only the side panel
    // refresh is skipped.
    if (Listener.SelectionChanged) Listener.SelectionChanged(node);
    if (!SuppressChange) ShowNodeDetails(node);
}

void TAddressBook::ShowNodeDetails(TBookNode* node) {
    if (!node) return;
    // A folder leaves CurrentSite as it was. A null node changes nothing, not even PanelModified.
    if (node->ImageIndex == imgSite) CurrentSite = node->Block;
    PanelModified = false;
    if (Listener.NodeDetailsShown) Listener.NodeDetailsShown(node);
}

std::vector<std::unique_ptr<TBookNode>>& TAddressBook::SiblingsOf(const TBookNode* node) {
    return node->Parent ? node->Parent->Children : roots_;
}

void TAddressBook::Insert(TBookNode* parent, std::unique_ptr<TBookNode> node, int row) {
    auto& list = parent ? parent->Children : roots_;
    // A row past the end appends. The Begin and End calls bracket the change so a Qt model sees
    // the rows move in step with the vector.
    row = std::clamp(row, 0, static_cast<int>(list.size()));
    if (Listener.BeginInsert) Listener.BeginInsert(parent, row);
    node->Parent = parent;
    node->Owner = &list;
    list.insert(list.begin() + row, std::move(node));
    if (Listener.EndInsert) Listener.EndInsert(parent, row);
}

std::unique_ptr<TBookNode> TAddressBook::Take(TBookNode* node) {
    // node must still be in its sibling list; a Row of -1 would index outside it. The caller gets
    // the branch, and dropping it frees every node below.
    auto& list = SiblingsOf(node);
    const int row = node->Row();
    if (Listener.BeginRemove) Listener.BeginRemove(node->Parent, row);
    std::unique_ptr<TBookNode> out = std::move(list[row]);
    list.erase(list.begin() + row);
    if (Listener.EndRemove) Listener.EndRemove(node->Parent, row);
    return out;
}

TBookNode* TAddressBook::AddRootNode(std::string_view caption) {
    // The selection is cleared first, and the new folder is appended last and then selected.
    Select(nullptr);
    auto node = std::make_unique<TBookNode>();
    node->Caption = caption;
    node->ImageIndex = imgTopFolder;
    TBookNode* raw = node.get();
    Insert(nullptr, std::move(node), static_cast<int>(roots_.size()));
    Select(raw);
    return raw;
}

TBookNode* TAddressBook::AddTreeNode(std::string_view caption, TBookNode* parent,
                                     const TSiteRecord& block) {
    // Only AddRootNode makes top-level folders; a null parent adds nothing. The new node is not
    // selected.
    if (!parent) return nullptr;
    auto node = std::make_unique<TBookNode>();
    node->Caption = caption;
    node->Block = block;
    if (block.Kind() == TNodeKind::Folder) {
        node->ImageIndex = imgFolder;
    } else {
        // Only folders and sites are stored; any other kind is taken for a site.
        node->ImageIndex = imgSite;
        node->Block.SetKind(TNodeKind::Site);
    }
    TBookNode* raw = node.get();
    Insert(parent, std::move(node), static_cast<int>(parent->Children.size()));
    return raw;
}

void TAddressBook::ClearTree() {
    // Clearing the selection before the roots are freed keeps selected_ from pointing into deleted
    // nodes.
    Select(nullptr);
    if (Listener.BeginReset) Listener.BeginReset();
    roots_.clear();
    if (Listener.EndReset) Listener.EndReset();
}

void TAddressBook::ForEach(const std::function<void(TBookNode*)>& visit) const {
    std::vector<TBookNode*> stack;
    // Children are pushed in reverse so they pop in order. This gives preorder: for roots A(B,C)
    // and D, the visits run A, B, C, D.
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        TBookNode* n = stack.back();
        stack.pop_back();
        visit(n);
        for (auto it = n->Children.rbegin(); it != n->Children.rend(); ++it)
            stack.push_back(it->get());
    }
}

int TAddressBook::NodeCount() const {
    int n = 0;
    ForEach([&](TBookNode*) { ++n; });
    return n;
}

TBookNode* TAddressBook::FindSite(std::string_view name) const {
    std::vector<const TBookNode*> stack;
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        const TBookNode* n = stack.back();
        stack.pop_back();
        // Folders never match, even with the same Name. The first hit in preorder wins.
        if (n->IsSite() && n->Block.Name.view() == name) return const_cast<TBookNode*>(n);
        for (auto it = n->Children.rbegin(); it != n->Children.rend(); ++it)
            stack.push_back(it->get());
    }
    return nullptr;
}

TBookNode* TAddressBook::SelectSiteByName(std::string_view name) {
    try {
        // An exception from loading is swallowed and gives null. When nothing is found, the
        // selection stays as it was.
        if (!BookLoaded) LoadBook();
        TBookNode* node = FindSite(name);
        if (node) Select(node);
        return node;
    } catch (const std::exception&) {
        return nullptr;
    }
}

void TAddressBook::SetCaption(TBookNode* node, std::string_view caption) {
    if (!node) return;
    node->Caption = caption;
    if (Listener.CaptionChanged) Listener.CaptionChanged(node);
}

void TAddressBook::RenameFolder(TBookNode* node, std::string_view caption) {
    if (node && !caption.empty() && node->IsFolder()) SetCaption(node, caption);
}

int TAddressBook::Level(const TBookNode* node) {
    int level = 0;
    // Counts ancestors, so a null node and a top-level folder both give 0.
    for (const TBookNode* n = node ? node->Parent : nullptr; n; n = n->Parent) ++level;
    return level;
}

namespace {
// How many levels a branch reaches below its head (0 for a node without children).
int Height(const TBookNode* node) {
    int h = 0;
    std::vector<std::pair<const TBookNode*, int>> stack{{node, 0}};
    while (!stack.empty()) {
        const auto [n, d] = stack.back();
        stack.pop_back();
        h = std::max(h, d);
        for (const auto& c : n->Children) stack.push_back({c.get(), d + 1});
    }
    return h;
}
}  // namespace

bool TAddressBook::FitsBelow(const TBookNode* parent, int height) const {
    // Example: a parent at level 63 takes a lone node, since 63+1+0 = 64. A parent at 64 refuses
    // it, since 65 > kMaxDepth.
    if (Level(parent) + 1 + height <= kMaxDepth) return true;
    Notify("分類最多 " + std::to_string(kMaxDepth) + " 層，無法再往下一層加入");
    return false;
}

TBookNode* TAddressBook::AddNewSite(const TSiteRecord& block) {
    TBookNode* sel = selected_ ? selected_ : FirstNode();
    if (!sel) sel = AddRootNode(kDefaultCaption);
    // A selected folder takes the site as its child. A selected site gets a sibling under its own
    // parent.
    TBookNode* parent = sel->IsFolder() || !sel->Parent ? sel : sel->Parent;
    if (!FitsBelow(parent, 0)) return nullptr;
    TSiteRecord rec = block;
    rec.SetKind(TNodeKind::Site);
    TBookNode* node = AddTreeNode(rec.Name.view(), parent, rec);
    Select(node);
    return node;
}

bool TAddressBook::AddSaveHost(TBookNode** out) {
    if (CurrentSite.Name.empty()) return false;
    // The book is read before anything is remembered: reading it replaces the tree.
    if (!BookLoaded) LoadBook();
    // Remembered before the look-up, because SelectSiteByName moves the selection to the site it
    // finds.
    TBookNode* remembered = selected_;
    if (!remembered) Select(FirstNode());
    // Without this, each Select would run ShowNodeDetails. That would overwrite CurrentSite, the
    // record being stored, with the selected node's block.
    SuppressChange = true;
    TBookNode* node = SelectSiteByName(CurrentSite.Name.view());
    if (node) {
        node->Block = CurrentSite;
        node->Block.SetKind(TNodeKind::Site);
    } else {
        // A new site goes beside the user's own selection, not beside whatever the look-up left
        // selected.
        if (remembered) Select(remembered);
        node = AddNewSite(CurrentSite);
        if (!node) {  // too deep: said so, nothing changed
            SuppressChange = false;
            return false;
        }
    }
    if (out) *out = node;
    // The book is saved whether the site was overwritten or added.
    const bool saved = SaveBook();
    SuppressChange = false;
    PanelModified = false;
    return saved;
}

TSiteRecord TAddressBook::NewHostRecord() const {
    TSiteRecord rec = CurrentSite;
    // No site shown yet (a new book, a folder chosen first): a new site's defaults, not
    // a record of zeros.
    if (rec.ToBytes() == TSiteRecord().ToBytes()) InitSiteRecord(rec);
    rec.UseSSH = 0;
    rec.Port = "23";
    rec.Host = "";
    rec.Name = "";
    // A new site never carries the accounts of the site shown before it.
    ClearCredentials(rec);
    rec.AfterLoginCmd = "";
    return rec;
}

TBookNode* TAddressBook::NewFolder() {
    // Only a selected folder, top-level or not, can hold the new folder.
    if (!selected_ || !selected_->IsFolder()) return nullptr;
    if (!FitsBelow(selected_, 0)) return nullptr;
    TSiteRecord block;
    block.SetKind(TNodeKind::Folder);
    TBookNode* node = AddTreeNode(kNewFolderCaption, selected_, block);
    Select(node);
    return node;
}

static bool IsWithin(const TBookNode* node, const TBookNode* ancestor) {
    // The node itself counts as within its own branch.
    for (const TBookNode* n = node; n; n = n->Parent)
        if (n == ancestor) return true;
    return false;
}

bool TAddressBook::DeleteNode(TBookNode* node) {
    if (!CanDelete(node)) return false;
    // The selection is dropped when it lies anywhere in the removed branch, so it never points at
    // freed nodes.
    if (selected_ && IsWithin(selected_, node)) Select(nullptr);
    Take(node);
    return true;
}

namespace {
// Whether a node at `row` moves at all when it goes before row `to` of the same list
// (rows counted before the move).
bool MovesWithin(int row, int to) { return to != row && to != row + 1; }
}  // namespace

bool TAddressBook::MoveUp(TBookNode* node) {
    if (!node) return false;
    const int row = node->Row();
    if (row <= 0) return false;
    // The destination row is counted before the move, as Qt's row moves expect.
    if (Listener.BeginMove) Listener.BeginMove(node, node->Parent, row - 1);
    auto& list = SiblingsOf(node);
    std::swap(list[row], list[row - 1]);
    if (Listener.EndMove) Listener.EndMove();
    return true;
}

bool TAddressBook::MoveDown(TBookNode* node) {
    if (!node) return false;
    auto& list = SiblingsOf(node);
    const int row = node->Row();
    if (row < 0 || row + 1 >= static_cast<int>(list.size())) return false;
    // Before the node after the next sibling, or at the end: one place down either way.
    if (Listener.BeginMove) Listener.BeginMove(node, node->Parent, row + 2);
    std::swap(list[row], list[row + 1]);
    if (Listener.EndMove) Listener.EndMove();
    return true;
}

bool TAddressBook::CanDrop(const TBookNode* dragged, const TBookNode* target,
                           TDropZone zone) const {
    // The Elsewhere zone, and any drop of a node onto itself or into its own branch, is refused.
    if (!dragged || !target || dragged == target) return false;
    if (IsWithin(target, dragged)) return false;  // never below itself
    switch (zone) {
        case TDropZone::OnNode:
            // The file keeps top-level folders at the top only.
            return !dragged->IsTop();
        case TDropZone::Indent:
            // Before a top-level folder is the top level: only top-level folders go there,
            // and they go nowhere else.
            return target->IsTop() == dragged->IsTop();
        case TDropZone::Elsewhere:
            break;
    }
    return false;
}

bool TAddressBook::Drop(TBookNode* dragged, TBookNode* target, TDropZone zone) {
    if (!CanDrop(dragged, target, zone)) return false;
    TBookNode* newParent = zone == TDropZone::OnNode ? target : target->Parent;
    // Depth is checked only when the branch would stand lower than it does now. Example: a node at
    // level 3 with height 2 dropped onto a level-62 folder lands at 63, and 63+2 = 65 exceeds 64.
    if (newParent && Level(newParent) + 1 > Level(dragged) && !FitsBelow(newParent, Height(dragged)))
        return false;
    auto& dest = newParent ? newParent->Children : roots_;
    // A drop on a node appends to its children; an indent drop goes just before the target.
    int to = zone == TDropZone::OnNode ? static_cast<int>(dest.size()) : target->Row();
    const int row = dragged->Row();
    // Example: at row 2, a target row of 2 or 3 in the same list would leave the node where it is.
    if (dragged->Parent == newParent && !MovesWithin(row, to)) return false;
    if (Listener.BeginMove) Listener.BeginMove(dragged, newParent, to);
    auto& src = SiblingsOf(dragged);
    std::unique_ptr<TBookNode> node = std::move(src[row]);
    src.erase(src.begin() + row);
    // Erasing first shifts later rows up. Example: row 1 moved before row 4 of the same list is
    // inserted at 3.
    if (&src == &dest && row < to) --to;
    node->Parent = newParent;
    node->Owner = &dest;
    dest.insert(dest.begin() + to, std::move(node));
    if (Listener.EndMove) Listener.EndMove();
    return true;
}

bool FindSiteByName(std::string_view name, TSiteRecord& site) {
    try {
        // A separate book is read and freed on return, so the caller's book and its selection are
        // never touched.
        TAddressBook book;
        book.SuppressChange = true;
        book.LoadBook();
        const TBookNode* node = book.FindSite(name);
        if (!node) return false;
        site = node->Block;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool StoreCurrentSite(const TSiteRecord& site, const TBookNotice& notice) {
    TAddressBook book;
    book.OnNotice = notice;
    book.SuppressChange = true;
    // When the site is not found, the book is still saved as it was loaded.
    if (TBookNode* node = book.SelectSiteByName(site.Name.view())) node->Block = site;
    return book.SaveBook();
}

bool AddQuickSite(const TSiteRecord& site, const TBookNotice& notice) {
    TAddressBook book;
    book.OnNotice = notice;
    book.SuppressChange = true;
    book.LoadBook();
    // With no selection, AddSaveHost selects the first node, so a new site joins the first
    // top-level folder.
    book.Select(nullptr);
    book.CurrentSite = site;
    return book.AddSaveHost();
}

}  // namespace norva
