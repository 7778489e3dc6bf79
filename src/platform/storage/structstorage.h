// Platform layer: compound files (storages and streams) for the address book; the file
// format itself is the storage module's (storagetree.h), loaded on first use.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace norva {

// Open modes, as the address book passes them.
constexpr uint32_t STGM_CREATE_EXCLUSIVE_WRITE = 0x1011;  // create | share-exclusive | write
constexpr uint32_t STGM_READ_DENY_WRITE = 0x20;           // open a file: read | share-deny-write
constexpr uint32_t STGM_READ_EXCLUSIVE = 0x10;            // open a storage or stream

// Result codes kept by TStructuredStorage: 0 success, 1 ("false") for a file that exists
// but is no compound file, negative failures.
constexpr int32_t S_OK_ = 0;
constexpr int32_t S_FALSE_ = 1;
constexpr int32_t STG_E_FILENOTFOUND_ = -2147287038;   // 0x80030002
constexpr int32_t STG_E_ACCESSDENIED_ = -2147287035;   // 0x80030005
constexpr int32_t STG_E_INVALIDHEADER_ = -2147286789;  // 0x800300FB
constexpr int32_t STG_E_READFAULT_ = -2147287010;      // 0x8003001E
constexpr int32_t STG_E_WRITEFAULT_ = -2147287011;     // 0x8003001D
constexpr int32_t STG_E_INVALIDFUNCTION_ = -2147287039;// 0x80030001
constexpr int32_t STG_E_INVALIDNAME_ = -2147286788;    // 0x800300FC
constexpr int32_t STG_E_FILEALREADYEXISTS_ = -2147286960;  // 0x80030050: exists, no compound file

class StorageNode;  // a storage of an open or a new file (opaque)
class StreamNode;   // a stream of an open or a new file (opaque)
using IStorage = std::shared_ptr<StorageNode>;
using IStream = std::shared_ptr<StreamNode>;

// A thin object over one compound file. Reading: OpenFile, then OpenStorage/OpenStream
// and the Read calls. Writing: CreateFile builds the file in memory; CreateStorage,
// CreateStream and the Write calls fill it; Commit writes it to disk whole (temporary
// file and rename, mode 0600). Without Commit, or when Commit fails, the file on disk
// stays as it was. Names are matched without regard to ASCII case; creating an element
// whose name is taken replaces it. A file is read into memory whole when it is opened.
// Without the storage module nothing opens or is created (STG_E_READFAULT_,
// STG_E_WRITEFAULT_), so nothing on disk changes either.
class TStructuredStorage {
public:
    TStructuredStorage();
    ~TStructuredStorage();
    TStructuredStorage(const TStructuredStorage&) = delete;
    TStructuredStorage& operator=(const TStructuredStorage&) = delete;

    // Whether compound files can be read and written at all: false, with the loader's
    // reason in *why, when the storage module (ModuleFile()) cannot be loaded.
    static bool Available(std::string* why = nullptr);
    static const char* ModuleFile();

    int32_t LastResult() const { return last_; }
    IStorage RootStorage() const { return root_; }

    bool CreateFile(const std::string& fileName, uint32_t mode);
    bool Commit(std::string* error = nullptr);
    // True for an existing file: code 0 for a compound file, 1 for any other (empty too).
    bool IsStorageFile(const std::string& fileName);
    // True only for a compound file that opens; an existing other file gives
    // STG_E_FILEALREADYEXISTS_, a damaged one STG_E_INVALIDHEADER_.
    bool OpenFile(const std::string& fileName, uint32_t mode);

    bool CreateStorage(const IStorage& parent, std::string_view name, uint32_t mode, IStorage& out);
    bool OpenStorage(const IStorage& parent, std::string_view name, uint32_t mode, IStorage& out);
    bool CreateStream(const IStorage& storage, std::string_view name, uint32_t mode, IStream& out);
    bool OpenStream(const IStorage& storage, std::string_view name, uint32_t mode, IStream& out);

    bool WriteInteger(const IStream& stream, int32_t value);
    // False when fewer than 4 bytes are left (they are used up; the code stays 0, as the
    // stream itself did not fail).
    bool ReadInteger(const IStream& stream, int32_t& value);
    bool WriteString(const IStream& stream, std::string_view text);
    // Never allocates past the stream: a length <= 0 fails with ""; a length past the end
    // keeps the bytes there and fails.
    bool ReadString(const IStream& stream, std::string& text);

    // The storages directly inside a storage, in file order (the book reads "MODELS" and
    // bounds it by what is present).
    int ChildStorageCount(const IStorage& storage) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    IStorage root_;
    int32_t last_ = 0;
};

}  // namespace norva
