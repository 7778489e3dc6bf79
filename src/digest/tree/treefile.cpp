// Digest viewer core: tree file reader and writer.
#include "digest/tree/treefile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace norva {

namespace {

constexpr unsigned char kIdent[12] = {0x45, 0x20, 0x56, 0x00, 0x54, 0x00, 0x02, 0x00, 0x20, 0x00, 0x46, 0x20};
constexpr std::int32_t kChunkAnchor = 1, kChunkBase = 2, kChunkCaption = 3, kChunkUser = 4;
// kHeader is the type-and-size header of every chunk. The base body is 17 bytes in version 2:
// child count 4, height 4, states 2, align, check state and check type 1 each, and 4 bytes the
// writer fills with zeros. It is 12 bytes in version 1, where the states take a single byte and
// the zero bytes are absent.
constexpr std::size_t kHeader = 8, kBaseBody2 = 17, kBaseBody1 = 12;

// Each listed code throws with its own text. Any other code, kTreeDataAfterEnd included, throws
// kTreeDataAfterEnd, so callers pass that code for every overrun inside a node.
[[noreturn]] void Fail(int code) {
    switch (code) {
    case kTreeFormatWrong: throw EVirtualTreeError(code, "Unable to load tree structure, the format is wrong.");
    case kTreeVersionUnknown: throw EVirtualTreeError(code, "Unable to load tree structure, the version is unknown.");
    case kTreeNotEnoughData:
        throw EVirtualTreeError(code, "Unable to load tree structure, not enough data available.");
    case kTreeAnchorMissing: throw EVirtualTreeError(code, "Stream data corrupt. A node's anchor chunk is missing.");
    default: throw EVirtualTreeError(kTreeDataAfterEnd, "Stream data corrupt. Unexpected data after node's end position.");
    }
}

// Little-endian: bytes 01 02 00 00 give 513. The top byte is widened before its shift so that bit
// 31 never passes through a signed int.
std::uint32_t U32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t(b[3]) << 24);
}
std::uint16_t U16(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

// Each read compares its length with a limit before pos moves, and the limits only shrink as
// blocks nest inside their parents.
struct Reader {
    std::string_view d;
    std::size_t pos = 0;
    int version = 2;
    const TreeTextHooks& hooks;
    std::size_t claimed = 0;  // nodes the counts read so far announce
    // Computed from d at construction, so it relies on d being declared above it.
    std::size_t maxNodes = MaxTreeNodes(d.size());

    // Takes n more announced nodes; a file that announces more than it can hold is
    // refused before they are made.
    void Claim(std::uint64_t n) {
        // Written as a subtraction so claimed + n cannot overflow. For example, with maxNodes 4096
        // and claimed 4000, an n of 97 fails.
        if (n > maxNodes - claimed) Fail(kTreeNotEnoughData);
        claimed += static_cast<std::size_t>(n);
    }

    // Reads a chunk header whose body must lie before `limit`; returns the body's end.
    std::size_t Header(std::size_t limit, std::int32_t& type, int shortCode) {
        // shortCode lets the caller choose which error a short header reports.
        if (limit - pos < kHeader) Fail(shortCode);
        type = static_cast<std::int32_t>(U32(d.data() + pos));
        auto size = static_cast<std::int32_t>(U32(d.data() + pos + 4));
        pos += kHeader;
        // The size is read signed, so a negative size fails here instead of wrapping the returned
        // end.
        if (size < 0 || static_cast<std::size_t>(size) > limit - pos) Fail(shortCode);
        return pos + static_cast<std::size_t>(size);
    }

    // The anchor of the next block, which must end before `limit`; returns the block end.
    std::size_t Anchor(std::size_t limit) {
        // The length is checked before the type is peeked, so a short tail reports not-enough-data
        // rather than a missing anchor.
        if (limit - pos < kHeader) Fail(kTreeNotEnoughData);
        if (static_cast<std::int32_t>(U32(d.data() + pos)) != kChunkAnchor) Fail(kTreeAnchorMissing);
        std::int32_t type;
        return Header(limit, type, kTreeNotEnoughData);
    }

    // Reads chunks in the order they come until the node's end. Unknown chunk types are skipped by
    // their size.
    void Body(DigestNode& node, std::size_t end, int depth) {
        while (pos < end) {
            std::int32_t type;
            // A chunk reaching past the node's end fails with kTreeDataAfterEnd.
            std::size_t chunkEnd = Header(end, type, kTreeDataAfterEnd);
            switch (type) {
            case kChunkBase: Base(node, end, depth); break;
            case kChunkUser:
                // At most one record's worth is copied, so a longer chunk is cut. An empty chunk
                // leaves node.Data unchanged.
                if (chunkEnd > pos) {
                    TDigestNodeData rec;
                    std::memcpy(&rec, d.data() + pos, std::min(chunkEnd - pos, sizeof rec));
                    node.Data = rec;
                }
                pos = chunkEnd;
                break;
            case kChunkCaption: {
                // An odd trailing byte is dropped by the division: a 7-byte chunk gives 3 units,
                // and pos still moves to chunkEnd.
                std::u16string text((chunkEnd - pos) / 2, u'\0');
                for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(U16(d.data() + pos + 2 * i));
                // Without a NewText hook the caption is decoded and then discarded.
                if (hooks.NewText) hooks.NewText(node, text);
                pos = chunkEnd;
                break;
            }
            default: pos = chunkEnd; break;
            }
        }
        if (pos != end) Fail(kTreeDataAfterEnd);
    }

    void Base(DigestNode& node, std::size_t end, int depth) {
        std::size_t body = version >= 2 ? kBaseBody2 : kBaseBody1;
        // The whole fixed body must fit before the node's end; only then is any field read.
        if (end - pos < body) Fail(kTreeDataAfterEnd);
        const char* b = d.data() + pos;
        std::uint32_t childCount = U32(b);
        node.Height = static_cast<std::uint16_t>(U32(b + 4));
        if (version >= 2) {
            // Only the bits in kNodeStoredMask are kept from the 16-bit state word.
            node.States = U16(b + 8) & kNodeStoredMask;
            b += 10;
        } else {
            auto s = static_cast<std::uint8_t>(b[8]);
            // Version 1 has a single state byte. Its top bit decides whether kNodeSelected or
            // kNodeVisible is added.
            node.States = static_cast<std::uint16_t>(s | ((s & 0x80) ? kNodeSelected : kNodeVisible));
            b += 9;
        }
        node.States |= kNodeVisible;  // every node is shown
        node.Align = static_cast<std::uint8_t>(b[0]);
        node.CheckState = static_cast<std::uint8_t>(b[1]);
        node.CheckType = static_cast<std::uint8_t>(b[2]);
        pos += body;
        // Top-level nodes start at depth 1, so a node at kMaxTreeDepth may exist but may not have
        // children.
        if (childCount > 0 && depth >= kMaxTreeDepth) Fail(kTreeDataAfterEnd);
        // The children are charged against the file's node budget before any child is created.
        Claim(childCount);
        // Each child needs at least its anchor header, so a corrupt count ends at `end`.
        node.Children.reserve(std::min<std::size_t>(childCount, (end - pos) / kHeader));
        for (std::uint32_t i = 0; i < childCount; ++i) {
            // Each child's block must end within the parent's end, and Body then requires the
            // child's chunks to fill that block exactly.
            std::size_t childEnd = Anchor(end);
            Body(*node.AddChild(), childEnd, depth + 1);
        }
    }
};

void Put32(std::string& out, std::uint32_t v) {
    char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    out.append(b, 4);
}
// Overwrites four bytes in place. This fills in a size that is only known after the content has
// been written.
void Patch32(std::string& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = char(v >> (8 * i));
}

// The anchor and base headers are written with size 0 and patched at the end, because both sizes
// include every descendant. The children go between the base body and this node's own record.
void WriteBlock(std::string& out, const DigestNode& node, const TreeTextHooks& hooks) {
    std::size_t anchor = out.size();
    Put32(out, kChunkAnchor);
    Put32(out, 0);
    std::size_t base = out.size();
    Put32(out, kChunkBase);
    Put32(out, 0);
    Put32(out, static_cast<std::uint32_t>(node.Children.size()));
    Put32(out, node.Height);
    // Every written node carries kNodeInitialized, whatever its state in memory.
    std::uint16_t states = (node.States & kNodeStoredMask) | kNodeInitialized;
    states = node.Children.empty() ? (states & ~kNodeHasChildren) : (states | kNodeHasChildren);
    out.push_back(char(states & 0xFF));
    out.push_back(char(states >> 8));
    out.push_back(char(node.Align));
    out.push_back(char(node.CheckState));
    out.push_back(char(node.CheckType));
    Put32(out, 0);
    for (const auto& c : node.Children) WriteBlock(out, *c, hooks);
    // The base size covers its body and all child blocks: a leaf gets 17.
    Patch32(out, base + 4, static_cast<std::uint32_t>(out.size() - base - kHeader));
    Put32(out, kChunkUser);
    // The record is written raw at its in-memory size, matching the reader's copy of up to sizeof
    // bytes.
    Put32(out, sizeof(TDigestNodeData));
    out.append(reinterpret_cast<const char*>(&node.Data), sizeof(TDigestNodeData));
    if (hooks.GetText) {
        std::u16string text = hooks.GetText(node);
        if (!text.empty()) {
            Put32(out, kChunkCaption);
            // The size is in bytes, two per UTF-16 unit, and each unit is stored low byte first.
            Put32(out, static_cast<std::uint32_t>(2 * text.size()));
            for (char16_t u : text) {
                out.push_back(char(u & 0xFF));
                out.push_back(char(u >> 8));
            }
        }
    }
    // The anchor size covers everything after its own header, caption included.
    Patch32(out, anchor + 4, static_cast<std::uint32_t>(out.size() - anchor - kHeader));
}

// The bytes a node's block takes (all below it included), counted until they pass
// limit: then a number past it.
std::size_t BlockSize(const DigestNode& node, const TreeTextHooks& hooks, std::size_t limit) {
    // Three headers (anchor, base, user) plus the base body and the record. With a 168-byte record
    // that is 24 + 17 + 168 = 209.
    std::size_t size = 3 * kHeader + kBaseBody2 + sizeof(TDigestNodeData);
    if (hooks.GetText) {
        // GetText runs both here and in WriteBlock, so the measured size matches the written one
        // only if the hook returns the same text each time.
        const std::size_t units = hooks.GetText(node).size();
        if (units) size += kHeader + 2 * units;
    }
    for (const auto& c : node.Children) {
        // Stops once past the limit, so the caller sees a value above its bound. limit - size
        // cannot wrap because size is at most limit at the call.
        if (size > limit) break;
        size += BlockSize(*c, hooks, limit - size);
    }
    return size;
}

}  // namespace

std::optional<std::string> WriteTreeWithin(const DigestNode& root, const TreeTextHooks& hooks, std::size_t maxBytes) {
    maxBytes = std::min(maxBytes, std::size_t(INT32_MAX));  // sizes are 32-bit in the file
    // Measured first: a tree past the bound costs no buffer of that size.
    std::size_t size = sizeof kIdent + 4;
    for (const auto& c : root.Children) {
        // Checked before the subtraction, so maxBytes - size never wraps.
        if (size > maxBytes) return std::nullopt;
        size += BlockSize(*c, hooks, maxBytes - size);
    }
    // The last block alone may push the total over the bound.
    if (size > maxBytes) return std::nullopt;
    std::string out;
    // Reserves the measured size, since WriteBlock appends exactly the bytes BlockSize counted.
    out.reserve(size);
    out.append(reinterpret_cast<const char*>(kIdent), sizeof kIdent);
    Put32(out, static_cast<std::uint32_t>(root.Children.size()));
    for (const auto& c : root.Children) WriteBlock(out, *c, hooks);
    return out;
}

std::string WriteTree(const DigestNode& root, const TreeTextHooks& hooks) {
    // A tree past the bound gives an empty string, which ReadTree rejects as too short.
    return WriteTreeWithin(root, hooks, std::size_t(INT32_MAX)).value_or(std::string());
}

TreeReadResult ReadTree(std::string_view data, DigestNode& root, const TreeTextHooks& hooks) {
    // root is cleared before any check, so a file that fails its header still leaves root empty.
    root.Children.clear();
    TreeReadResult result;
    if (data.size() < sizeof kIdent) Fail(kTreeNotEnoughData);
    // Units 3 and 4 are not compared. Unit 3, at byte offset 6, is the version read next.
    for (int unit : {0, 1, 2, 5})
        if (U16(data.data() + 2 * unit) != U16(reinterpret_cast<const char*>(kIdent) + 2 * unit))
            Fail(kTreeFormatWrong);
    result.Version = U16(data.data() + 6);
    // Versions 0, 1 and 2 pass. Anything but 2 keeps Count at -1 and uses the 12-byte base body.
    if (result.Version > 2) Fail(kTreeVersionUnknown);
    Reader r{data, sizeof kIdent, result.Version, hooks};
    if (result.Version == 2) {
        // Too short for the count throws EStreamReadError rather than an EVirtualTreeError.
        if (data.size() < r.pos + 4) throw EStreamReadError();
        auto count = static_cast<std::int32_t>(U32(data.data() + r.pos));
        r.pos += 4;
        if (count < 0) Fail(kTreeNotEnoughData);
        result.Count = count;
        // The whole announced count is claimed at once. The reserve is further capped at one entry
        // per 8 bytes left.
        r.Claim(static_cast<std::uint64_t>(count));
        root.Children.reserve(std::min<std::size_t>(static_cast<std::size_t>(count), (data.size() - r.pos) / kHeader));
    }
    // Version 2 stops after Count blocks and leaves any trailing bytes unread. Version 1 reads
    // until the data runs out.
    while (r.pos < data.size() && (result.Count < 0 || result.Read < result.Count)) {
        if (result.Count < 0) r.Claim(1);  // version 1: no count, each node as it comes
        std::size_t end = r.Anchor(data.size());
        r.Body(*root.AddChild(), end, 1);
        // Read is incremented only after Body returns, so a node left partial by a throw stays in
        // root but is not counted.
        ++result.Read;
    }
    return result;
}

}  // namespace norva
