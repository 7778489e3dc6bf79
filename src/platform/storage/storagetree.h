// Platform layer: a compound file as a tree in memory, and the back end that turns the
// file's bytes into such a tree and a tree into bytes. TStructuredStorage works on the
// tree alone; the back end lives in a module of its own (libnorva_storage.so beside the
// executable, on libgsf), loaded when a compound file is first opened or created, so a
// run that never opens the address book does not load libgsf and what it pulls in.
#pragma once

#include "platform/storage/structstorage.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace norva {

enum class TElementKind {
    Storage,
    Stream,
    DamagedStream,  // a stream whose bytes cannot be had: a size past the file, a failed read
    Unreadable,     // an element the file names that cannot be opened at all
};

struct TStorageElement {
    std::string name;
    TElementKind kind = TElementKind::Unreadable;
    IStorage storage;                    // a storage's children
    std::shared_ptr<std::string> bytes;  // a stream's bytes (shared with its writer)
};

// A storage: its children in file order (a new file's in creation order). The look-ups
// and the name table are the storage layer's; the back end only fills and walks
// `children`.
class StorageNode {
public:
    explicit StorageNode(bool writable) : writable_(writable) {}

    bool Writable() const { return writable_; }

    // A new file's child of this name in any ASCII case; a read file's child of exactly
    // this name (among those that open), else the first in any ASCII case. Null for none.
    TStorageElement* Find(std::string_view name);
    // A new child replaces one of the same name (in any case) in its place, else goes last.
    TStorageElement& Place(std::string_view name, TElementKind kind);

    std::vector<TStorageElement> children;

private:
    // A storage with this many children looks names up in tables; smaller ones scan.
    static constexpr std::size_t kIndexFrom = 32;

    std::size_t Scan(std::string_view name) const;
    void Index();

    bool writable_;
    // Built once a storage is large: name -> first index (read files only), and the
    // upper-case name -> first index.
    std::unordered_map<std::string, std::size_t> exact_, upper_;
};

// The back end's one table. Parse reads the bytes of a whole file whose signature has
// been checked into `root` (a storage that is not writable): S_OK_, STG_E_INVALIDHEADER_
// for a file the compound format cannot make sense of, or STG_E_READFAULT_. No stream is
// read past the file: one larger than the file, or past what the file's size leaves for
// all streams together, is a DamagedStream. LayOut lays a tree out as the bytes of a
// compound file in memory and hands them to `put` (which writes them, without a copy);
// false with the reason when it cannot, or when `put` fails (with its reason).
struct TStorageBackEnd {
    using TPut = bool (*)(void* context, std::string_view file, std::string& why);
    int32_t (*Parse)(std::string_view file, StorageNode& root);
    bool (*LayOut)(const StorageNode& root, TPut put, void* context, std::string& why);
};

// The module's one entry point: its table, which lives as long as the module.
using TStorageBackEndEntry = const TStorageBackEnd* (*)();
inline constexpr char kStorageModuleFile[] = "libnorva_storage.so";
inline constexpr char kStorageBackEndSymbol[] = "NorvaStorageBackEnd";

}  // namespace norva
