// Address book: the tree's commands, drop rules, look-ups and presets (no file read).
#include <filesystem>
#include <vector>

#include "bookfixture.h"

namespace norva::test {
namespace {

// T0 "NORVA 地址簿" { A { s1 s2 } s3 }  T1 { s4 }
class Tree : public BookTest {
protected:
    // Each test starts from the fixture's empty program folder and then builds the same seven-node
    // tree, so every test sees identical node pointers.
    void SetUp() override {
        BookTest::SetUp();
        Build();
    }
    // Replaces the whole book, which also frees the old nodes. Table-driven tests call it at the
    // top of each case so that one case's edits cannot leak into the next. The member pointers are
    // reset with it.
    void Build() {
        own = std::make_unique<TAddressBook>();
        b = own.get();
        b->BookLoaded = true;  // the tree below is the book; no file is looked for
        T0 = b->FirstNode();
        A = AddFolder(*b, T0, "A");
        s1 = AddSite(*b, A, "s1");
        s2 = AddSite(*b, A, "s2");
        s3 = AddSite(*b, T0, "s3");
        T1 = b->AddRootNode("T1");
        s4 = AddSite(*b, T1, "s4");
    }
    // Returns the first match in ForEach order, so with duplicate captions the earlier node in
    // tree order wins. Returns nullptr when no caption matches.
    TBookNode* Named(const std::string& caption) {
        TBookNode* found = nullptr;
        b->ForEach([&](TBookNode* n) { if (!found && n->Caption == caption) found = n; });
        return found;
    }
    // Flattens the tree into one string, with one dot per ancestor and a trailing blank after each
    // node. For example, s4 under T1 prints as ".s4 ". The expected orders in the tests are
    // compared against this form byte for byte.
    std::string Order() {
        std::string s;
        b->ForEach([&](TBookNode* n) {
            int depth = 0;
            for (TBookNode* p = n->Parent; p; p = p->Parent) ++depth;
            // T0's caption is the long book title, so it is printed as "T0" to keep the expected
            // strings short.
            s += std::string(depth, '.') + (n == T0 ? "T0" : n->Caption) + " ";
        });
        return s;
    }
    std::unique_ptr<TAddressBook> own;
    TAddressBook* b = nullptr;
    TBookNode *T0, *A, *s1, *s2, *s3, *T1, *s4;
};

// Each case rebuilds the tree, selects a node (or none) and saves a record named c.name. A new
// name goes to a place chosen from the selection, and a name already in the book overwrites that
// node without moving it.
TEST_F(Tree, AddSaveHostOverwritesTheFirstOfItsNameOrAddsBesideTheSelection) {
    struct Case { const char* selected; const char* name; const char* order; };
    const Case cases[] = {
        {"s1", "new", "T0 .A ..s1 ..s2 ..new .s3 T1 .s4 "},   // last sibling of a site
        {"A", "new", "T0 .A ..s1 ..s2 ..new .s3 T1 .s4 "},    // last child of a folder
        {"T1", "new", "T0 .A ..s1 ..s2 .s3 T1 .s4 .new "},    // last child of a top folder
        {nullptr, "new", "T0 .A ..s1 ..s2 .s3 .new T1 .s4 "}, // nothing selected: the first node
        {"s4", "s1", "T0 .A ..s1 ..s2 .s3 T1 .s4 "},          // found: overwritten in place
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.selected ? c.selected : "none") + " " + c.name);
        Build();
        // A null selection is the case where AddSaveHost falls back to the first node, T0.
        b->Select(c.selected ? Named(c.selected) : nullptr);
        b->CurrentSite = Site(c.name, "host.of.new");
        b->CurrentSite.NodeKind = 0;  // quick connect's records carry no kind
        // Set so the test can check that AddSaveHost clears the flag once the record is stored.
        b->PanelModified = true;
        TBookNode* node = nullptr;
        ASSERT_TRUE(b->AddSaveHost(&node));
        EXPECT_EQ(Order(), c.order);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->Block.Host.view(), "host.of.new");
        // The stored node is a site (kind 2) even though the panel record carried kind 0.
        EXPECT_EQ(node->Block.NodeKind, 2);
        EXPECT_EQ(node->Caption, c.name);
        EXPECT_EQ(b->Selected(), node);
        EXPECT_FALSE(b->PanelModified);
        EXPECT_FALSE(b->SuppressChange);
        // The file only exists after AddSaveHost has written it, because the fixture folder starts
        // empty.
        EXPECT_TRUE(std::filesystem::exists(BookPath()));  // saved
    }
}

// Two sites share the name "dup". The one under s1 comes first when the tree is walked depth
// first, so it is the one overwritten.
TEST_F(Tree, AddSaveHostFindsTheFirstDuplicateInTreeOrderAndNeedsAName) {
    TBookNode* later = AddSite(*b, T0, "dup");
    TBookNode* first = AddSite(*b, s1, "dup");  // deeper, but earlier in tree order
    b->Select(s4);
    b->CurrentSite = Site("dup", "changed.host");
    ASSERT_TRUE(b->AddSaveHost());
    EXPECT_EQ(first->Block.Host.view(), "changed.host");
    // The untouched duplicate keeps the host that Site gives by default.
    EXPECT_EQ(later->Block.Host.view(), "bbs.example.org");

    // A record with an empty name is refused, and the node count shows that nothing was added
    // either.
    const int before = b->NodeCount();
    b->CurrentSite = Site("");
    EXPECT_FALSE(b->AddSaveHost());
    EXPECT_EQ(b->NodeCount(), before);
}

// The other site's address and credentials are set so the test can see which fields NewHostRecord
// keeps. Only the display fields (font, columns) survive, and the port goes back to 23.
TEST_F(Tree, NewHostRecordKeepsTheLookAndDropsTheOtherSitesAccounts) {
    TSiteRecord& cs = b->CurrentSite;
    cs = Site("old", "old.host");
    cs.Port = "2222";
    cs.UseSSH = 1;
    cs.AutoLogin = 1;
    cs.LoginUser = "guest";
    cs.LoginPassword = "secret";
    cs.AfterLoginCmd = "q^M";
    cs.SSHUser = "root";
    cs.SSHPassword = "sshsecret";
    cs.FontName = "font";
    cs.Cols = 100;
    const TSiteRecord r = b->NewHostRecord();
    EXPECT_EQ(r.Host.view(), "");
    EXPECT_EQ(r.Name.view(), "");
    EXPECT_EQ(r.Port.view(), "23");
    EXPECT_EQ(r.UseSSH, 0);
    EXPECT_EQ(r.AutoLogin, 0);
    EXPECT_EQ(r.LoginUser.view(), "");
    EXPECT_EQ(r.LoginPassword.view(), "");
    EXPECT_EQ(r.AfterLoginCmd.view(), "");
    EXPECT_EQ(r.SSHUser.view(), "");
    EXPECT_EQ(r.SSHPassword.view(), "");
    EXPECT_EQ(r.FontName.view(), "font");
    EXPECT_EQ(r.Cols, 100);
}

// Top folders are refused whatever their contents. Deleting A removes s1 and s2 with it, and
// because s2 was selected the selection becomes null.
TEST_F(Tree, DeleteNeverRemovesATopFolderAndTakesEverythingBelow) {
    EXPECT_FALSE(b->DeleteNode(T0));
    EXPECT_FALSE(b->DeleteNode(T1));
    b->Select(s2);
    EXPECT_TRUE(b->DeleteNode(A));
    EXPECT_EQ(Order(), "T0 .s3 T1 .s4 ");
    EXPECT_EQ(b->Selected(), nullptr);  // the selection went with the folder
    EXPECT_TRUE(b->DeleteNode(s4));
    EXPECT_EQ(Order(), "T0 .s3 T1 ");
}

// A site selection yields no folder. With folder A selected, the new folder becomes A's last
// child, takes the folder image and kind 1, and becomes the selection.
TEST_F(Tree, NewFolderOnlyInsideAFolder) {
    b->Select(s1);
    EXPECT_EQ(b->NewFolder(), nullptr);
    b->Select(A);
    TBookNode* f = b->NewFolder();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Caption, "New Folder");
    EXPECT_EQ(f->ImageIndex, imgFolder);
    EXPECT_EQ(f->Block.NodeKind, 1);
    EXPECT_EQ(b->Selected(), f);
    EXPECT_EQ(Order(), "T0 .A ..s1 ..s2 ..New Folder .s3 T1 .s4 ");
}

// The cases run in order on one tree, and each expected order is the result of all the cases
// before it. Inserting or removing a case changes every later line. A move at either end returns
// false and leaves the order as it was.
TEST_F(Tree, UpAndDownMoveAmongSiblings) {
    TBookNode* s5 = AddSite(*b, A, "s5");
    TBookNode* s6 = AddSite(*b, A, "s6");
    struct Case { bool up; TBookNode* node; bool moved; const char* order; };
    const Case cases[] = {
        {true, s1, false, "s1 s2 s5 s6"},
        {true, s5, true, "s1 s5 s2 s6"},
        {false, s1, true, "s5 s1 s2 s6"},
        {false, s2, true, "s5 s1 s6 s2"},  // the next sibling is the last: to the end
        {false, s2, false, "s5 s1 s6 s2"},
        {true, s2, true, "s5 s1 s2 s6"},
    };
    (void)s6;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        // MoveUp or MoveDown is picked per case, and the returned flag must match whether a move
        // happened.
        EXPECT_EQ(c.up ? b->MoveUp(c.node) : b->MoveDown(c.node), c.moved);
        std::string order;
        // Only A's children are listed, because every move in this test stays inside folder A.
        for (auto& ch : A->Children) order += (order.empty() ? "" : " ") + ch->Caption;
        EXPECT_EQ(order, c.order);
    }
}

// OnNode makes the dragged node the target's last child. Indent puts it just before the target as
// a sibling. Elsewhere does nothing. Refused drops leave the tree as "same": a node onto itself or
// its own subtree, a site at the top level, and a top folder anywhere below a node.
TEST_F(Tree, DropsFollowTheZonesAndKeepTheFileShape) {
    struct Case {
        const char* dragged; const char* target; TDropZone zone; const char* order;
    };
    const char* same = "T0 .A ..s1 ..s2 .s3 T1 .s4 ";
    const Case cases[] = {
        {"s3", "A", TDropZone::OnNode, "T0 .A ..s1 ..s2 ..s3 T1 .s4 "},
        {"s1", "s3", TDropZone::Indent, "T0 .A ..s2 .s1 .s3 T1 .s4 "},
        {"s4", "s1", TDropZone::OnNode, "T0 .A ..s1 ...s4 ..s2 .s3 T1 "},  // a site may hold nodes
        {"A", "s4", TDropZone::Indent, "T0 .s3 T1 .A ..s1 ..s2 .s4 "},
        {"T1", "T0", TDropZone::Indent, "T1 .s4 T0 .A ..s1 ..s2 .s3 "},    // top folders reorder
        {"s1", "s3", TDropZone::Elsewhere, same},
        {"A", "s1", TDropZone::OnNode, same},    // below itself
        {"A", "A", TDropZone::OnNode, same},
        {"s3", "T1", TDropZone::Indent, same},   // a site at the top level
        {"T1", "s1", TDropZone::OnNode, same},   // a top folder below a node
        {"T1", "s1", TDropZone::Indent, same},
        {"s2", "T1", TDropZone::Indent, same},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dragged) + " -> " + c.target);
        Build();
        // T0's caption is not "T0", so Named cannot find it by that name and it is mapped
        // directly.
        auto name = [&](const char* n) { return std::string(n) == "T0" ? T0 : Named(n); };
        const bool moved = b->Drop(name(c.dragged), name(c.target), c.zone);
        // Drop must report a move exactly when the expected order differs from the untouched tree.
        EXPECT_EQ(moved, std::string(c.order) != same);
        EXPECT_EQ(Order(), c.order);
    }
}

// A folder with the same name is skipped. The s2 under T1 comes later in tree order, so the one
// under A is returned. Matching is case sensitive and whole-name only, so "S2", the prefix "s" and
// the empty string all find nothing.
TEST_F(Tree, LookUpsTakeTheFirstSiteOfExactlyThatName) {
    TSiteRecord folderNamed;
    folderNamed.NodeKind = 1;
    folderNamed.Name = "s2";
    b->AddTreeNode("s2", T0, folderNamed);  // a folder, never found
    TBookNode* again = AddSite(*b, T1, "s2");
    again->Block.Host = "second";
    EXPECT_EQ(b->FindSite("s2"), s2);
    EXPECT_EQ(b->FindSite("S2"), nullptr);
    EXPECT_EQ(b->FindSite("s"), nullptr);
    EXPECT_EQ(b->FindSite(""), nullptr);
    // Big5 names are bytes: a trail byte 0x5C is no escape, case folding touches nothing.
    TBookNode* big5 = AddSite(*b, T1, "\xB3\x5C\xA5\x5C");
    // The name is matched byte for byte, so 0x5C inside a double-byte character neither escapes
    // nor ends the name.
    EXPECT_EQ(b->FindSite("\xB3\x5C\xA5\x5C"), big5);

    b->CurrentSite = Site("panel");
    // While SuppressChange is set, selecting a site moves the selection but leaves the panel's
    // CurrentSite untouched. Once it is cleared, the selected site's record is loaded into
    // CurrentSite.
    b->SuppressChange = true;
    EXPECT_EQ(b->SelectSiteByName("s4"), s4);
    EXPECT_EQ(b->Selected(), s4);
    EXPECT_EQ(b->CurrentSite.Name.view(), "panel");  // the panel is left alone
    b->SuppressChange = false;
    EXPECT_EQ(b->SelectSiteByName("s1"), s1);
    EXPECT_EQ(b->CurrentSite.Name.view(), "s1");
    EXPECT_EQ(b->SelectSiteByName("none"), nullptr);
}

// Kinds 0, 2 and 7 all come back as a site with kind 2 and the site image. Only kind 1 (as used by
// AddFolder) makes a folder.
TEST_F(Tree, NodesOfUnknownKindAreSites) {
    for (uint8_t kind : {0, 2, 7}) {
        TSiteRecord r = Site("k");
        r.NodeKind = kind;
        TBookNode* n = b->AddTreeNode("k", A, r);
        EXPECT_EQ(n->ImageIndex, imgSite);
        EXPECT_EQ(n->Block.NodeKind, 2);
    }
}

// Each case fills the record with values no preset uses (9, 132 x 50, xterm, ring 3), so every
// expectation shows a field the preset wrote. Every preset sets 80 x 24. Only htUnix changes the
// terminal type, ring type and URL parsing.
TEST(HostType, PresetsAndTheItemARecordShows) {
    struct Case {
        int type; uint8_t isBBS, noScroll; int32_t backRows, keyMode, scheme;
        uint8_t wrap, bbsType; int32_t esc, reply;
    };
    const Case cases[] = {
        {htUnix, 0, 0, 512, 0, 1, 1, 9, 9, 9},
        {htMaple, 1, 1, 0, 1, 0, 0, 0, 0, 0},
        {htFirebird, 1, 1, 0, 1, 0, 0, 1, 1, 1},
        {htSmth, 1, 1, 0, 1, 0, 0, 2, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TSiteRecord r;
        r.BBSType = 9;
        r.EscKey = r.ReplyKey = 9;
        r.Cols = 132;
        r.Rows = 50;
        r.ParseURL = 0;
        r.TermType = "xterm";
        r.RingType = 3;
        ApplyHostType(r, c.type);
        EXPECT_EQ(r.IsBBS, c.isBBS);
        EXPECT_EQ(r.NoScrollBar, c.noScroll);
        EXPECT_EQ(r.BackRows, c.backRows);
        EXPECT_EQ(r.KeyMode, c.keyMode);
        EXPECT_EQ(r.ColorScheme, c.scheme);
        EXPECT_EQ(r.AutoWrap, c.wrap);
        EXPECT_EQ(r.BBSType, c.bbsType);
        EXPECT_EQ(r.EscKey, c.esc);
        EXPECT_EQ(r.ReplyKey, c.reply);
        EXPECT_EQ(r.Cols, 80);
        EXPECT_EQ(r.Rows, 24);
        EXPECT_EQ(r.TermType.view(), c.type == htUnix ? "vt100" : "xterm");
        EXPECT_EQ(r.RingType, c.type == htUnix ? 0 : 3);
        EXPECT_EQ(r.ParseURL, c.type == htUnix ? 0 : 1);
        // With a fallback of -1, HostTypeOf must recognise the record it just built as exactly
        // this preset.
        EXPECT_EQ(HostTypeOf(r, -1), c.type);  // shown as the item chosen
    }
    TSiteRecord odd;
    odd.IsBBS = 1;
    odd.BBSType = 5;
    // A board record whose BBSType matches no preset gets back the fallback the caller passed in.
    EXPECT_EQ(HostTypeOf(odd, 1), 1);  // an unknown board kind leaves the item
}

// Pairwise comparison of all entries, so any repeated host in the default list fails the test.
TEST(SmthHosts, FiveDistinctHostsByDefault) {
    const auto& list = SmthHostList();
    ASSERT_EQ(list.size(), 5u);
    for (std::size_t i = 0; i < list.size(); ++i)
        for (std::size_t j = i + 1; j < list.size(); ++j) EXPECT_NE(list[i], list[j]);
}

}  // namespace
}  // namespace norva::test
