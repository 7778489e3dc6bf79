// The tree model's drag and drop: insert positions, move and copy, refused drops; the view's mapping.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragMoveEvent>
#include <QMimeData>

#include "digest/digestmodel.h"
#include "digest/digesttreeview.h"

using namespace norva;

namespace {

// Root: A(a1 a2) B(b1) C
void Build(TDigestModel& m) {
    auto root = std::make_unique<DigestNode>();
    // Only posts get a file name (the title plus ".txt"); folders get an empty one.
    auto add = [](DigestNode* p, int kind, const char* t) {
        DigestNode* n = p->AddChild();
        n->Data = MakeDigestRecord(kind, t, kind == kDigestPost ? std::string(t) + ".txt" : "");
        return n;
    };
    DigestNode* a = add(root.get(), kDigestFolder, "A");
    add(a, kDigestPost, "a1");
    add(a, kDigestPost, "a2");
    add(add(root.get(), kDigestFolder, "B"), kDigestPost, "b1");
    add(root.get(), kDigestPost, "C");
    m.SetTree(std::move(root));
}

// Renders the tree one level at a time, with titles joined by single spaces and non-empty children
// in parentheses, so Build gives "A(a1 a2) B(b1) C". A folder that has lost its children shows as
// a bare name, as "B" does after b1 is moved away.
std::string Describe(const DigestNode& n) {
    std::string s;
    for (const auto& c : n.Children) {
        if (!s.empty()) s += ' ';
        s += c->Data.Title.str();
        if (!c->Children.empty()) s += "(" + Describe(*c) + ")";
    }
    return s;
}

// Depth-first and in row order; it returns the first node whose title matches, or an invalid
// index. The titles in Build are all different, so each title finds exactly one node.
QModelIndex Find(TDigestModel& m, const std::string& title, const QModelIndex& parent = {}) {
    for (int r = 0; r < m.rowCount(parent); ++r) {
        QModelIndex i = m.index(r, 0, parent);
        if (m.NodeOf(i)->Data.Title == title) return i;
        if (QModelIndex f = Find(m, title, i); f.isValid()) return f;
    }
    return {};
}

}  // namespace

TEST(DigestModel, DropPositionsMoveAndCopy) {
    struct Case {
        std::vector<const char*> dragged;
        const char* target;  // the parent, "" for the top level
        int row;             // -1: last child ("on")
        Qt::DropAction action;
        bool accepted;
        const char* after;
    } cases[] = {
        {{"a1"}, "", 1, Qt::MoveAction, true, "A(a2) a1 B(b1) C"},     // above B
        {{"a1"}, "B", -1, Qt::MoveAction, true, "A(a2) B(b1 a1) C"},   // on B
        {{"a1"}, "", 2, Qt::MoveAction, true, "A(a2) B(b1) a1 C"},     // below B
        {{"a1"}, "C", -1, Qt::CopyAction, true, "A(a1 a2) B(b1) C(a1)"},  // copy onto a post
        {{"a2"}, "A", 0, Qt::MoveAction, true, "A(a2 a1) B(b1) C"},    // within one folder, up
        {{"a1"}, "A", 2, Qt::MoveAction, true, "A(a2 a1) B(b1) C"},    // within one folder, down
        {{"a1"}, "A", 1, Qt::MoveAction, true, "A(a1 a2) B(b1) C"},    // before its own next: no change
        {{"A", "a1"}, "", 3, Qt::MoveAction, true, "B(b1) C A(a1 a2)"},  // a1 goes with A
        {{"b1", "a1"}, "C", -1, Qt::MoveAction, true, "A(a2) B C(a1 b1)"},  // tree order kept
        {{"A"}, "a1", -1, Qt::MoveAction, false, "A(a1 a2) B(b1) C"},  // into its own descendant
        {{"A"}, "A", -1, Qt::MoveAction, false, "A(a1 a2) B(b1) C"},   // onto itself
        {{"A"}, "A", 0, Qt::CopyAction, false, "A(a1 a2) B(b1) C"},    // a copy into itself
    };
    // A fresh model for each case keeps the cases from affecting one another.
    for (const Case& c : cases) {
        TDigestModel m;
        Build(m);
        QModelIndexList drag;
        // The drag order is kept as the case gives it. In the "b1", "a1" case the result is still
        // "C(a1 b1)", which shows that tree order, not drag order, decides the placement.
        for (const char* t : c.dragged) drag << Find(m, t);
        std::unique_ptr<QMimeData> data(m.mimeData(drag));
        QModelIndex parent = *c.target ? Find(m, c.target) : QModelIndex();
        // canDropMimeData and dropMimeData must agree. A refused drop leaves the tree as Build
        // made it.
        EXPECT_EQ(m.canDropMimeData(data.get(), c.action, c.row, 0, parent), c.accepted) << c.after;
        EXPECT_EQ(m.dropMimeData(data.get(), c.action, c.row, 0, parent), c.accepted) << c.after;
        EXPECT_EQ(Describe(m.Root()), c.after);
        // Modified follows acceptance even when the order ends up unchanged, as in the "before its
        // own next" case.
        EXPECT_EQ(m.Modified(), c.accepted) << c.after;
    }
}

// A drag from another model is refused even though its tree looks the same. Data under the model's
// MIME type that does not parse is refused too.
TEST(DigestModel, ForeignDragsAndRenames) {
    TDigestModel m, other;
    Build(m);
    Build(other);
    std::unique_ptr<QMimeData> foreign(other.mimeData({Find(other, "a1")}));
    EXPECT_FALSE(m.canDropMimeData(foreign.get(), Qt::MoveAction, -1, 0, Find(m, "B")));
    QMimeData junk;
    junk.setData(TDigestModel::kMimeType, "not a stream");
    EXPECT_FALSE(m.dropMimeData(&junk, Qt::MoveAction, -1, 0, Find(m, "B")));

    // A caption is stored as Big5, cut to 80 bytes even inside a character.
    QModelIndex b = Find(m, "B");
    // 39 bytes of x plus two Big5 characters of two bytes each make 43 bytes, which fits whole.
    EXPECT_TRUE(m.setData(b, QString(39, 'x') + QString::fromUtf8("測試"), Qt::EditRole));
    EXPECT_EQ(m.NodeOf(b)->Data.Title.str(), std::string(39, 'x') + "\xB4\xFA\xB8\xD5");
    // 79 + 2 = 81 bytes are cut to 80, which keeps only the lead byte 0xB4 of the last character.
    EXPECT_TRUE(m.setData(b, QString(79, 'y') + QString::fromUtf8("測"), Qt::EditRole));
    EXPECT_EQ(m.NodeOf(b)->Data.Title.str(), std::string(79, 'y') + "\xB4");
    // B is a folder, so it does not carry the never-has-children flag.
    EXPECT_FALSE(m.flags(b).testFlag(Qt::ItemNeverHasChildren));
}

TEST(DigestTreeView, IndicatorMapsToBeforeOnAfterAndRefusesTheFocusedNode) {
    struct Case {
        const char* target;
        int where;  // 0 top edge, 1 middle, 2 bottom edge
        const char* after;
    } cases[] = {
        {"B", 0, "A(a2) a1 B(b1) C"},
        {"B", 1, "A(a2) B(b1 a1) C"},
        {"B", 2, "A(a2) B(b1) a1 C"},
        {"a1", 1, "A(a1 a2) B(b1) C"},  // the focused, dragged node itself
    };
    for (const Case& c : cases) {
        TDigestModel m;
        Build(m);
        TDigestTreeView view;
        view.setModel(&m);
        view.resize(300, 300);
        view.show();
        // a1 is made the current node, so dropping it onto itself is refused.
        view.setCurrentIndex(Find(m, "a1"));
        std::unique_ptr<QMimeData> data(m.mimeData({Find(m, "a1")}));
        QRect r = view.visualRect(Find(m, c.target));
        // One pixel inside the top edge, the centre, and one pixel inside the bottom edge map to
        // before, on and after the target.
        QPoint p(r.center().x(), c.where == 0 ? r.top() + 1 : c.where == 1 ? r.center().y() : r.bottom() - 1);
        // Enter, move and drop are sent in the order a real drag delivers them, so the view has
        // its drop position before the drop arrives.
        QDragEnterEvent enter(p, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &enter);
        QDragMoveEvent move(p, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &move);
        QDropEvent drop(QPointF(p), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &drop);
        EXPECT_EQ(Describe(m.Root()), c.after) << c.target << " " << c.where;
    }
}
