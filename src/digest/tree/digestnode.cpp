// Digest viewer core: node tree operations.
#include "digest/tree/digestnode.h"

#include <algorithm>
#include <cassert>

namespace norva {

DigestNode* DigestNode::AddChild() { return InsertChild(Children.size(), std::make_unique<DigestNode>()); }

// A pos past the end is clamped, which appends the node. The raw pointer is taken before the
// unique_ptr is moved into Children, so it stays valid.
DigestNode* DigestNode::InsertChild(std::size_t pos, std::unique_ptr<DigestNode> node) {
    pos = std::min(pos, Children.size());
    node->Parent = this;
    DigestNode* raw = node.get();
    Children.insert(Children.begin() + static_cast<std::ptrdiff_t>(pos), std::move(node));
    return raw;
}

// The precondition pos < Children.size() is checked only by the assert. Clearing Parent makes the
// detached node a root for Row and IsSameOrBelow.
std::unique_ptr<DigestNode> DigestNode::TakeChild(std::size_t pos) {
    assert(pos < Children.size());
    auto node = std::move(Children[pos]);
    Children.erase(Children.begin() + static_cast<std::ptrdiff_t>(pos));
    node->Parent = nullptr;
    return node;
}

// Siblings are searched linearly by pointer identity, so the cost grows with the parent's child
// count.
std::size_t DigestNode::Row() const {
    if (!Parent) return 0;
    const auto& sib = Parent->Children;
    auto it = std::find_if(sib.begin(), sib.end(), [this](const auto& p) { return p.get() == this; });
    return static_cast<std::size_t>(it - sib.begin());
}

// This climbs the Parent links up to the root. A null other never matches, because the loop stops
// before n becomes null.
bool DigestNode::IsSameOrBelow(const DigestNode* other) const {
    for (const DigestNode* n = this; n; n = n->Parent)
        if (n == other) return true;
    return false;
}

// Children are cloned recursively and added through InsertChild, so each copied child's Parent
// points into the copy. The copy's own Parent stays null.
std::unique_ptr<DigestNode> DigestNode::Clone() const {
    auto copy = std::make_unique<DigestNode>();
    copy->Data = Data;
    copy->States = States;
    copy->Height = Height;
    copy->Align = Align;
    copy->CheckState = CheckState;
    copy->CheckType = CheckType;
    if (Caption) copy->Caption = std::make_unique<std::u16string>(*Caption);
    copy->Children.reserve(Children.size());
    for (const auto& c : Children) copy->InsertChild(copy->Children.size(), c->Clone());
    return copy;
}

// For example, a node with two children, one of which has three children, gives (1+0) + (1+3) = 5.
std::size_t DigestNode::CountBelow() const {
    std::size_t n = 0;
    for (const auto& c : Children) n += 1 + c->CountBelow();
    return n;
}

// kind is stored as given and is not checked against TDigestKind.
TDigestNodeData MakeDigestRecord(std::int32_t kind, std::string_view title, std::string_view fileName) {
    TDigestNodeData d;
    d.Kind = kind;
    // ShortString::assign copies from data(), which an empty view may leave null.
    if (!title.empty()) d.Title.assign(title);
    if (!fileName.empty()) d.FileName.assign(fileName);
    return d;
}

}  // namespace norva
