// Tree file reader and writer: exact bytes, an independent builder and parser, and corrupt files.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <cstring>
#include <fstream>
#include <sstream>

#include "common/hex.h"
#include "digest/tree/captions.h"
#include "digest/tree/treefile.h"
#include "platform/files.h"

using namespace norva;

namespace {

using testhex::FromHex;
// Packs v little-endian into four bytes, so 18 becomes "12 00 00 00".
std::string Le32(std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
// A chunk is its type, then its body size, each as a little-endian 32-bit word, then the body
// itself; an empty body therefore makes an 8-byte chunk.
std::string Chunk(std::int32_t type, std::string_view body) { return Le32(type) + Le32(body.size()) + std::string(body); }
// Widens each ASCII byte to UTF-16LE by appending a zero byte, so "ab" becomes "a\0b\0". This only
// gives the right result for ASCII input.
std::string Utf16(std::string_view ascii) {
    std::string out;
    for (char c : ascii) out += std::string{c, '\0'};
    return out;
}
// Returns the record struct exactly as MakeDigestRecord fills it, for use as a type-4 chunk body.
// That is 168 bytes, the A8 size in kNewFolderFile.
std::string Record(std::int32_t kind, std::string_view title, std::string_view file) {
    TDigestNodeData d = MakeDigestRecord(kind, title, file);
    return std::string(reinterpret_cast<const char*>(&d), sizeof d);
}
// The 17-byte base body is the child count, 18, two state bytes, then 50, 0, 0 and a zero word.
// The children's blocks follow inside the same type-2 chunk, so they come before the node's own
// record.
std::string Base(std::uint32_t children, std::uint16_t states, std::string_view kids = {}) {
    std::string body = Le32(children) + Le32(18) + std::string{char(states), char(states >> 8), 50, 0, 0} + Le32(0);
    return Chunk(2, body + std::string(kids));
}
// A node block as the viewer writes it.
std::string Block(std::uint16_t states, std::int32_t kind, std::string_view title, std::string_view file,
                  std::string_view kids = {}, std::uint32_t nkids = 0) {
    // A type-1 anchor holding the base, the type-4 record and a type-3 caption carrying the title
    // as UTF-16.
    return Chunk(1, Base(nkids, states, kids) + Chunk(4, Record(kind, title, file)) + Chunk(3, Utf16(title)));
}
// A 12-byte identifier in which byte 6 holds the version. It is 2 here; the tests overwrite that
// byte to make version 1 or 3 files.
const std::string kIdent = FromHex("45 20 56 00 54 00 02 00 20 00 46 20");

// The one-folder tree, byte for byte as laid out by hand.
const std::string kNewFolderFile = FromHex(
    "45 20 56 00 54 00 02 00 20 00 46 20  01 00 00 00"
    "01 00 00 00 E5 00 00 00  02 00 00 00 11 00 00 00"
    "00 00 00 00 12 00 00 00 81 01 32 00 00 00 00 00 00"
    "04 00 00 00 A8 00 00 00  01 00 00 00 0A 4E 65 77 20 46 6F 6C 64 65 72"
    + std::string(140, '0') + "00" + std::string(160, '0') + "00 00"
    "03 00 00 00 14 00 00 00  4E 00 65 00 77 00 20 00 46 00 6F 00 6C 00 64 00 65 00 72 00");

// The root is called with depth -1, so it prints nothing itself. Each node below prints one line,
// indented two spaces per level: kind, states, then title|file.
std::string Describe(const DigestNode& n, int depth = -1) {
    std::string s;
    if (depth >= 0)
        s += std::string(depth * 2, ' ') + std::to_string(n.Data.Kind) + " " + std::to_string(n.States) + " " +
             n.Data.Title.str() + "|" + n.Data.FileName.str() + "\n";
    for (const auto& c : n.Children) s += Describe(*c, depth + 1);
    return s;
}

// Lowercase hex of the bytes, or "-" when there are none, so that an empty field still makes one
// token on the line.
std::string HexOf(std::string_view b) {
    static const char* d = "0123456789abcdef";
    std::string out;
    for (unsigned char c : b) out += {d[c >> 4], d[c & 15]};
    return out.empty() ? "-" : out;
}
// The same line format as the Python tool prints.
void Lines(const DigestNode& n, int depth, std::string& out) {
    // One line per node in preorder: depth, kind, states, height, then the title and file name in
    // hex. The format must match the tool's output character for character.
    for (const auto& c : n.Children) {
        out += std::to_string(depth) + " " + std::to_string(c->Data.Kind) + " " + std::to_string(c->States) + " " +
               std::to_string(c->Height) + " " + HexOf(c->Data.Title.view()) + " " + HexOf(c->Data.FileName.view()) + "\n";
        Lines(*c, depth + 1, out);
    }
}

// A run longer than 60 s fails the test, and so does a nonzero exit, which also shows the tool's
// stderr. The tool's stdout is returned.
QString RunTool(const QStringList& args) {
    QProcess p;
    p.start("/usr/bin/python3", QStringList{NORVA_TEST_DATA "/vsttool.py"} + args);
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

TEST(TreeFile, NewFolderExactBytes) {
    // 12 identifier bytes, a 4-byte count and an 8-byte anchor header, plus the 229-byte (E5)
    // anchor body, make 253.
    ASSERT_EQ(kNewFolderFile.size(), 253u);
    DigestNode root;
    DigestNode* f = root.AddChild();
    f->Data = MakeDigestRecord(kDigestFolder, "New Folder");
    f->States = kNodeVisible | kNodeSelected;
    EXPECT_EQ(WriteTree(root, DigestTextHooks()), kNewFolderFile);

    DigestNode back;
    TreeReadResult r = ReadTree(kNewFolderFile, back, DigestTextHooks());
    EXPECT_TRUE(r.Complete());
    ASSERT_EQ(back.Children.size(), 1u);
    // The states read back also carry kNodeInitialized, yet writing them again gives the same
    // bytes.
    EXPECT_EQ(back.Children[0]->States, kNodeInitialized | kNodeVisible | kNodeSelected);
    EXPECT_EQ(back.Children[0]->Data.Title, "New Folder");
    EXPECT_EQ(WriteTree(back, DigestTextHooks()), kNewFolderFile);
}

TEST(TreeFile, FolderWithPostsNestsChildrenBeforeRecord) {
    std::string posts = Block(0x0081, 2, "one", "A.txt") + Block(0x0181, 2, "two", "B.txt");
    std::string file = kIdent + Le32(1) + Block(0x01E1, 1, "folder", "", posts, 2);
    DigestNode root;
    ReadTree(file, root, DigestTextHooks());
    // The state words read back as decimal: 0x01E1 is 481, 0x0081 is 129 and 0x0181 is 385.
    EXPECT_EQ(Describe(root), "1 481 folder|\n  2 129 one|A.txt\n  2 385 two|B.txt\n");
    EXPECT_TRUE(root.Children[0]->Has(kNodeExpanded));
    EXPECT_EQ(WriteTree(root, DigestTextHooks()), file);
    // Each post is 8 anchor bytes, 25 base bytes and a 176-byte record chunk. The two captions,
    // "one" and "two", add 8 + 6 bytes each.
    EXPECT_EQ(posts.size(), 2 * (8 + 25 + 176) + 8 + 6 + 8 + 6u);
}

TEST(TreeFile, EmptyTreeAndVersionOne) {
    DigestNode root;
    EXPECT_EQ(WriteTree(root), kIdent + Le32(0));
    // Giving the root a child first checks that ReadTree drops whatever children the root already
    // holds.
    root.AddChild();
    EXPECT_TRUE(ReadTree(kIdent + Le32(0), root).Complete());
    EXPECT_TRUE(root.Children.empty());

    // Version 1: no count, a 12-byte base body with one state byte; read to the end.
    std::string v1 = kIdent;
    // Byte 6 is the version, so this makes a version 1 file.
    v1[6] = 1;
    // The version-1 base has one state byte and no trailing word, which makes 12 bytes. No caption
    // chunk follows, and the blocks are read until the data ends.
    auto base1 = [](std::uint8_t state) { return Chunk(2, Le32(0) + Le32(18) + std::string{char(state), 50, 0, 0}); };
    v1 += Chunk(1, base1(0x01) + Chunk(4, Record(1, "a", ""))) + Chunk(1, base1(0x81) + Chunk(4, Record(2, "b", "b.txt")));
    TreeReadResult r = ReadTree(v1, root);
    EXPECT_EQ(r.Version, 1);
    EXPECT_TRUE(r.Complete());
    // The state byte 0x01 reads as 129 and 0x81 as 385.
    EXPECT_EQ(Describe(root), "1 129 a|\n2 385 b|b.txt\n");
}

TEST(TreeFile, CaptionHandling) {
    // An unknown chunk is skipped, a caption that differs from the record wins, an odd
    // caption size leaves its last byte behind without error.
    std::string file = kIdent + Le32(2) +
                       Chunk(1, Base(0, 0x81) + Chunk(9, "xyz") + Chunk(4, Record(2, "old", "a.txt")) +
                                    Chunk(3, Utf16("new") + "!")) +
                       Chunk(1, Base(0, 0x81) + Chunk(4, Record(2, std::string(80, 'x'), "b.txt")) +
                                    Chunk(3, FromHex("1F 75 3B 6D")));  // two Han characters
    // The second record holds an 80-byte title, but its caption decodes to two Han characters. The
    // caption wins and is stored through the hooks in its Big5 form.
    DigestNode root;
    ReadTree(file, root, DigestTextHooks());
    ASSERT_EQ(root.Children.size(), 2u);
    EXPECT_EQ(root.Children[0]->Data.Title, "new");
    EXPECT_EQ(root.Children[1]->Data.Title.str(), FromHex("A5 CD AC A1"));  // Big5 for the same

    // A title cut inside a character keeps its bytes through a save and a load.
    DigestNode cut;
    DigestNode* n = cut.AddChild();
    // 79 ASCII bytes plus a two-byte Big5 character make 81 bytes. The record keeps only 80,
    // cutting the character in half. The load must keep those 80 bytes as they are and not replace
    // them from the caption.
    std::string title = std::string(79, 'a') + FromHex("A5 CD");
    n->Data = MakeDigestRecord(2, title, "c.txt");
    EXPECT_EQ(n->Data.Title.size(), 80u);
    DigestNode back;
    ReadTree(WriteTree(cut, DigestTextHooks()), back, DigestTextHooks());
    EXPECT_EQ(back.Children[0]->Data.Title.str(), title.substr(0, 80));
}

TEST(TreeFile, MalformedFilesStopAtFirstFaultAndKeepWhatWasRead) {
    const std::string good = Block(0x81, 2, "ok", "ok.txt");
    struct Case {
        const char* name;
        std::string data;
        // The case's expected code. 0 stands for the stream read error, which carries no code.
        int code;            // 0: the stream read error
        std::size_t kept;    // top-level nodes left in the tree
    } cases[] = {
        {"short identifier", kIdent.substr(0, 11), kTreeNotEnoughData, 0},
        {"first byte wrong", "\x46" + kIdent.substr(1) + Le32(0), kTreeFormatWrong, 0},
        {"unit 5 wrong", kIdent.substr(0, 10) + "\x47\x20" + Le32(0), kTreeFormatWrong, 0},
        {"version 3", kIdent.substr(0, 6) + "\x03" + kIdent.substr(7) + Le32(0), kTreeVersionUnknown, 0},
        {"no count", kIdent + "\x01", 0, 0},
        {"negative count", kIdent + Le32(0xFFFFFFFF) + good, kTreeNotEnoughData, 0},
        {"first block not an anchor", kIdent + Le32(1) + Chunk(2, ""), kTreeAnchorMissing, 0},
        {"second block not an anchor", kIdent + Le32(2) + good + Chunk(4, ""), kTreeAnchorMissing, 1},
        {"third block cut short", kIdent + Le32(3) + good + good + good.substr(0, 40), kTreeNotEnoughData, 2},
        {"anchor beyond the file", kIdent + Le32(2) + good + good.substr(0, good.size() - 1), kTreeNotEnoughData, 1},
        {"negative anchor size", kIdent + Le32(2) + good + Le32(1) + Le32(0x80000000), kTreeNotEnoughData, 1},
        {"garbage inside a node", kIdent + Le32(2) + good + Chunk(1, Base(0, 0x81) + "abc"), kTreeDataAfterEnd, 2},
        {"negative chunk size", kIdent + Le32(1) + Chunk(1, Le32(9) + Le32(0xFFFFFFF8) + std::string(8, 'x')),
         kTreeDataAfterEnd, 1},
        {"chunk beyond its node", kIdent + Le32(1) + Chunk(1, Le32(9) + Le32(100) + std::string(8, 'x')),
         kTreeDataAfterEnd, 1},
        {"base body short", kIdent + Le32(1) + Chunk(1, Chunk(2, std::string(10, '\0'))), kTreeDataAfterEnd, 1},
        {"huge child count", kIdent + Le32(1) + Chunk(1, Chunk(2, Le32(0x7FFFFFFF) + std::string(13, '\0'))),
         kTreeNotEnoughData, 1},
    };
    // Every case must throw; code 0 expects EStreamReadError, any other code expects an
    // EVirtualTreeError with that code. Afterwards the nodes read before the fault must still be
    // in the tree.
    for (const Case& c : cases) {
        DigestNode root;
        try {
            ReadTree(c.data, root, DigestTextHooks());
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EVirtualTreeError& e) {
            EXPECT_EQ(e.Code, c.code) << c.name << ": " << e.what();
        } catch (const EStreamReadError&) {
            EXPECT_EQ(c.code, 0) << c.name;
        }
        EXPECT_EQ(root.Children.size(), c.kept) << c.name;
        // With two or more nodes kept, the first is a complete good block and must keep its title.
        if (c.kept > 1) {
            EXPECT_EQ(root.Children[0]->Data.Title, "ok") << c.name;
        }
    }
}

TEST(TreeFile, ShortRecordsAndLengthsAreBounded) {
    // A user chunk of 5 bytes is read zero-filled; a length byte of 255 reads only 80.
    std::string rec = Record(2, "", "");
    // Offsets 4 and 85 are the title and file-name length bytes: 4 kind bytes, 1 length byte and
    // an 80-byte title come before the second length byte. Setting both to 255 shows each length
    // is capped at 80.
    rec[4] = char(0xFF);
    rec[85] = char(0xFF);
    // The first record is cut to its kind and title length (3), so its title bytes come out
    // zero-filled.
    std::string file = kIdent + Le32(2) + Chunk(1, Base(0, 0x81) + Chunk(4, Record(1, "abc", "").substr(0, 5))) +
                       Chunk(1, Base(0, 0x81) + Chunk(4, rec));
    DigestNode root;
    ReadTree(file, root);
    ASSERT_EQ(root.Children.size(), 2u);
    EXPECT_EQ(root.Children[0]->Data.Kind, 1);
    EXPECT_EQ(root.Children[0]->Data.Title.Len, 3);
    EXPECT_EQ(root.Children[0]->Data.Title.size(), 3u);
    EXPECT_EQ(root.Children[0]->Data.Title.Data[0], '\0');  // the bytes after the chunk are not the record's
    EXPECT_EQ(root.Children[1]->Data.Title.size(), 80u);
    EXPECT_EQ(root.Children[1]->Data.FileName.size(), 80u);
}

TEST(TreeFile, DeepNestingIsRefused) {
    // 300 nested folders, each the only child of the one above.
    std::string block;
    // Built from the innermost folder outward: each pass wraps the previous block as the new
    // folder's only child. Only the innermost has a child count of 0.
    for (int i = 0; i < 300; ++i)
        block = Chunk(1, Base(i ? 1 : 0, 0x81, block) + Chunk(4, Record(1, "d", "")));
    DigestNode root;
    try {
        ReadTree(kIdent + Le32(1) + block, root);
        FAIL() << "no error";
    } catch (const EVirtualTreeError& e) {
        EXPECT_EQ(e.Code, kTreeDataAfterEnd);
    }
    std::size_t depth = 0;
    // Counts levels by following the first child down from the root. The reader kept exactly
    // kMaxTreeDepth levels before refusing the rest.
    for (const DigestNode* n = &root; !n->Children.empty(); n = n->Children[0].get()) ++depth;
    EXPECT_EQ(depth, std::size_t(kMaxTreeDepth));
}

TEST(TreeFile, CountNotReachedIsReported) {
    std::string good = Block(0x81, 2, "ok", "ok.txt");
    DigestNode root;
    // A count of 3 with only one block does not throw. Instead the result is not Complete and its
    // Read is 1.
    TreeReadResult r = ReadTree(kIdent + Le32(3) + good, root);
    EXPECT_FALSE(r.Complete());
    EXPECT_EQ(r.Read, 1);
    // Extra data after the counted nodes is ignored.
    r = ReadTree(kIdent + Le32(1) + good + "trailing", root);
    EXPECT_TRUE(r.Complete());
    EXPECT_EQ(root.Children.size(), 1u);
}

TEST(TreeFile, IndependentBuilderAndParserAgree) {
    QTemporaryDir dir;
    // For each seed, the tool builds a file and prints its lines, which the reader's view must
    // match. Then the writer's output for that tree must parse in the tool to the same lines.
    for (int seed = 1; seed <= 12; ++seed) {
        QString path = dir.filePath(QString("t%1.vst").arg(seed));
        QString expected = RunTool({"build", QString::number(seed), path});
        std::string data;
        ASSERT_TRUE(ReadWholeFile(path.toStdString(), data));
        DigestNode root;
        ASSERT_TRUE(ReadTree(data, root, DigestTextHooks()).Complete()) << seed;
        std::string got;
        Lines(root, 0, got);
        EXPECT_EQ(got, expected.toStdString()) << "seed " << seed;

        // The writer's output, parsed by the tool, describes the same tree.
        QString back = dir.filePath(QString("w%1.vst").arg(seed));
        ASSERT_TRUE(WriteFileAtomic(back.toStdString(), WriteTree(root, DigestTextHooks())));
        EXPECT_EQ(RunTool({"parse", back}).toStdString(), got) << "seed " << seed;
    }
}

// Counts that announce more nodes than the file can hold (one for each 128 bytes, or 4096
// in any smaller file) are refused before those nodes are made; a file at the bound reads
// whole.
TEST(TreeFile, CountsPastWhatTheFileCanHoldAreRefusedBeforeTheNodesAreMade) {
    // An anchor with an empty body: 8 bytes. 2,000,000 of them make 16,000,016 bytes, which allows
    // only 125,000 nodes at one per 128 bytes.
    const std::string empty = Chunk(1, "");  // a node of 8 bytes, the least there is
    auto repeated = [](const std::string& block, std::size_t n, std::string head) {
        head.reserve(head.size() + block.size() * n);
        for (std::size_t i = 0; i < n; ++i) head += block;
        return head;
    };
    // With 128-byte nodes, 131,072 of them make 16,777,232 bytes, or 131,072.125 nodes' worth, so
    // they read. With 127-byte nodes the file holds only about 130,048, so they are refused. 4097
    // empty nodes take 32,792 bytes, far below the 4096 floor's reach, so they are refused.
    auto nodes = [&](const std::string& block, std::size_t n) { return repeated(block, n, kIdent + Le32(n)); };
    std::string v1 = kIdent;
    v1[6] = 1;
    struct Case {
        const char* name;
        std::string data;
        bool refused;
        std::size_t kept;  // top-level nodes left in the tree
    } cases[] = {
        {"2,000,000 empty nodes in 16 MB", nodes(empty, 2000000), true, 0},
        {"4096 empty nodes: any small file may hold them", nodes(empty, 4096), false, 4096},
        {"4097 empty nodes", nodes(empty, 4097), true, 0},
        {"131,072 nodes of 128 bytes", nodes(Chunk(1, Chunk(9, std::string(112, 'x'))), 131072), false, 131072},
        {"131,072 nodes of 127 bytes", nodes(Chunk(1, Chunk(9, std::string(111, 'x'))), 131072), true, 0},
        {"a folder announcing a million children in 8 MB",
         kIdent + Le32(1) +
             Chunk(1, Chunk(2, Le32(1000000) + Le32(18) + std::string{char(0x81), 0, 50, 0, 0} + Le32(0) +
                                   repeated(empty, 1000000, ""))),
         true, 1},
        {"version 1 (no count): empty nodes up to the bound", repeated(empty, 5000, v1), true, 4096},
    };
    for (const Case& c : cases) {
        DigestNode root;
        try {
            EXPECT_TRUE(ReadTree(c.data, root, DigestTextHooks()).Complete()) << c.name;
            EXPECT_FALSE(c.refused) << c.name << ": read";
        } catch (const EVirtualTreeError& e) {
            EXPECT_TRUE(c.refused) << c.name << ": " << e.what();
            EXPECT_EQ(e.Code, kTreeNotEnoughData) << c.name;
        }
        EXPECT_EQ(root.Children.size(), c.kept) << c.name;
        // CountBelow equal to kept shows that no node below the top level was made, so the refused
        // folder has no children.
        EXPECT_EQ(root.CountBelow(), c.kept) << c.name << ": no children made";
    }
}

// What the writer writes, the reader reads back: nodes without title or file name are the
// smallest it writes (209 bytes), so 100,000 of them pass the bound of the reader; past
// the bound it is given, the writer gives nothing.
TEST(TreeFile, TheWriterWritesOnlyWhatTheReaderReadsBack) {
    DigestNode root;
    DigestNode* folder = root.AddChild();
    for (int i = 0; i < 100000; ++i) folder->AddChild();
    const std::string file = WriteTree(root, DigestTextHooks());
    // Each empty node is 8 + 25 + 176 = 209 bytes, so no caption chunk is written for an empty
    // title. 16 + 100,001 × 209 = 20,900,225 bytes, room for about 163,000 nodes at one per 128,
    // so the file reads whole.
    EXPECT_EQ(file.size(), 16 + 100001 * 209u);
    DigestNode back;
    EXPECT_TRUE(ReadTree(file, back, DigestTextHooks()).Complete());
    EXPECT_EQ(back.CountBelow(), 100001u);

    // With a limit of exactly the file's size, the result is the same bytes. One byte less, or
    // 1000, and nothing is given.
    EXPECT_TRUE(WriteTreeWithin(root, DigestTextHooks(), file.size()) == file);
    EXPECT_FALSE(WriteTreeWithin(root, DigestTextHooks(), file.size() - 1));
    EXPECT_FALSE(WriteTreeWithin(root, DigestTextHooks(), 1000));
}
