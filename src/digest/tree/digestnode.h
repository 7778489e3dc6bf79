// Digest viewer core: the in-memory tree of folders and posts and its 168-byte node record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/shortstring.h"

namespace norva {

// Kinds of node; the kind is also the node's image index.
enum TDigestKind : std::int32_t { kDigestFolder = 1, kDigestPost = 2 };

// The node record, stored as the user data of every node in the tree file. Unused bytes
// travel as they are held in memory (zero for new records).
struct TDigestNodeData {
    std::int32_t Kind = 0;
    ShortString<80> Title;     // Big5 caption, cut to 80 bytes
    ShortString<80> FileName;  // the post's file name under archive/ (empty for folders)
    std::uint8_t Reserved[2] = {0, 0};
};
static_assert(sizeof(TDigestNodeData) == 168, "the node record is 168 bytes on disk");

// Node state bits as the tree file stores them.
enum : std::uint16_t {
    kNodeInitialized = 1u << 0,
    kNodeExpanded = 1u << 5,
    kNodeHasChildren = 1u << 6,
    kNodeVisible = 1u << 7,
    kNodeSelected = 1u << 8,
    kNodeStoredMask = 0xFDE9,  // transient bits 1, 2, 4 and 9 are never stored
};

// One node of the tree. The tree's root is a DigestNode of its own that holds the
// top-level nodes as children and is never stored.
struct DigestNode {
    TDigestNodeData Data;
    std::uint16_t States = kNodeVisible;
    std::uint16_t Height = 18;
    std::uint8_t Align = 50;
    std::uint8_t CheckState = 0;
    std::uint8_t CheckType = 0;
    // The caption as the user wrote it, where the Big5 Title holds it only in part (a
    // character Big5 lacks, or more than 80 bytes); none while the Title is the caption.
    std::unique_ptr<std::u16string> Caption;
    DigestNode* Parent = nullptr;
    std::vector<std::unique_ptr<DigestNode>> Children;

    DigestNode() = default;
    DigestNode(const DigestNode&) = delete;
    DigestNode& operator=(const DigestNode&) = delete;

    // Appends a new node (or the given one) as the last child and returns it.
    DigestNode* AddChild();
    DigestNode* InsertChild(std::size_t pos, std::unique_ptr<DigestNode> node);
    // Detaches the child at pos and hands it over.
    std::unique_ptr<DigestNode> TakeChild(std::size_t pos);
    // The position among the parent's children (0 for the root).
    std::size_t Row() const;
    // True when this node is `other` or lies below it.
    bool IsSameOrBelow(const DigestNode* other) const;
    // A deep copy of this node and its descendants, without parent.
    std::unique_ptr<DigestNode> Clone() const;
    // Number of nodes below this one (not counting itself).
    std::size_t CountBelow() const;

    bool Has(std::uint16_t bit) const { return (States & bit) != 0; }
    void Set(std::uint16_t bit, bool on) { States = on ? (States | bit) : (States & ~bit); }
};

// A new folder or post record, texts cut to 80 bytes.
TDigestNodeData MakeDigestRecord(std::int32_t kind, std::string_view title, std::string_view fileName = {});

}  // namespace norva
