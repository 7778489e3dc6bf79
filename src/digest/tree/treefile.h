// Digest viewer core: reader and writer of the article tree file (zendrix.vst), bytes in and out.
//
// File: the identifier 45 20 56 00 54 00 02 00 20 00 46 20 (six UTF-16 units, the fourth
// the version 2), a signed 32-bit count of top-level nodes, then one block per node.
// A block is a chain of chunks, each with an 8-byte header (signed 32-bit type, signed
// 32-bit size of what follows the header): the anchor (1, spans the whole block), the
// base (2: a 17-byte body, then the child blocks), the user record (4: 168 bytes) and
// the caption (3: UTF-16LE, no terminator). Children are stored before their parent's
// record. Version 1 files (no count, 12-byte base body) are read, never written.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "digest/tree/digestnode.h"

namespace norva {

// A fault in a tree file. Code is one of the numbers below.
class EVirtualTreeError : public std::runtime_error {
public:
    EVirtualTreeError(int code, const char* message) : std::runtime_error(message), Code(code) {}
    int Code;
};

// The file ends before the count of top-level nodes.
class EStreamReadError : public std::runtime_error {
public:
    EStreamReadError() : std::runtime_error("Stream read error") {}
};

enum : int {
    kTreeFormatWrong = 2002,     // "Unable to load tree structure, the format is wrong."
    kTreeVersionUnknown = 2003,  // "Unable to load tree structure, the version is unknown."
    kTreeNotEnoughData = 2004,   // "Unable to load tree structure, not enough data available."
    kTreeAnchorMissing = 2005,   // "Stream data corrupt. A node's anchor chunk is missing."
    kTreeDataAfterEnd = 2006,    // "Stream data corrupt. Unexpected data after node's end position."
};

// Nodes nested deeper than this are refused on reading (error 2006).
constexpr int kMaxTreeDepth = 256;

// The largest tree file read, and so the largest one written: a million posts with
// titles of 80 characters take some 380 MB.
constexpr std::size_t kMaxTreeFileSize = std::size_t(512) << 20;

// How many nodes a file of `bytes` bytes may hold. Every node the viewer writes takes at
// least 209 bytes (anchor, base chunk, record), and a node in memory about as much; a
// file whose counts announce more nodes than one for each 128 bytes (or than 4096, for
// any small file) is damaged, and is refused before the nodes are made (error 2004).
constexpr std::size_t kTreeBytesPerNode = 128;
constexpr std::size_t kTreeNodesAlways = 4096;
constexpr std::size_t MaxTreeNodes(std::size_t bytes) {
    return bytes / kTreeBytesPerNode > kTreeNodesAlways ? bytes / kTreeBytesPerNode : kTreeNodesAlways;
}

// How a node's caption is made and taken back. GetText gives the caption written for a
// node (empty: no caption chunk); NewText receives each caption read. Both may be empty,
// in which case no caption is written and captions read are skipped.
struct TreeTextHooks {
    std::function<std::u16string(const DigestNode&)> GetText;
    std::function<void(DigestNode&, std::u16string_view)> NewText;
};

// The bytes of the whole tree below root (root itself is not stored). Every stored node
// is initialised; has-children follows whether it has children.
std::string WriteTree(const DigestNode& root, const TreeTextHooks& hooks = {});

// The same, or nothing when the file would be larger than maxBytes (measured before
// anything is built).
std::optional<std::string> WriteTreeWithin(const DigestNode& root, const TreeTextHooks& hooks, std::size_t maxBytes);

// What ReadTree found.
struct TreeReadResult {
    int Version = 0;
    std::int64_t Count = -1;  // top-level nodes announced (-1: version 1, read to the end)
    std::int64_t Read = 0;    // top-level blocks read whole
    // The announced count was reached (always true for version 1 files).
    bool Complete() const { return Count < 0 || Read >= Count; }
};

// Empties root and reads the file's nodes into it. Throws EVirtualTreeError (or
// EStreamReadError) at the first fault; the nodes read until then stay in the tree, each
// with what was read of it (a node whose anchor could not be read is not added). Data
// after the counted nodes is ignored. Sizes are checked against the enclosing node or
// the file, so a corrupt file never reads outside `data`, loops or recurses without end;
// the counts of nodes together may not pass MaxTreeNodes(data.size()), so what a file
// makes in memory stays within a few times its size.
TreeReadResult ReadTree(std::string_view data, DigestNode& root, const TreeTextHooks& hooks = {});

}  // namespace norva
