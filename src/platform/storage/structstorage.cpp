// Compound files as a tree in memory (storagetree.h). A file opened for reading is read
// whole and parsed into the tree at once; a new file is such a tree that Commit lays out
// and writes whole. Parsing and laying out are the storage module's (libnorva_storage.so,
// on libgsf), loaded when a compound file is first opened or created.
#include "platform/storage/structstorage.h"

#include "platform/files.h"
#include "platform/modules.h"
#include "platform/storage/storagetree.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace norva {
namespace {

constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::size_t kMaxNameLength = 31;  // UTF-16 units a directory entry holds

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperName(std::string_view name) {
    std::string out(name);
    for (char& c : out) c = AsciiUpper(c);
    return out;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    return true;
}

// Element names are ASCII, 1..31 characters, without the separators the format reserves.
bool ValidName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameLength) return false;
    for (char c : name) {
        auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b >= 0x80 || c == '/' || c == '\\' || c == ':' || c == '!') return false;
    }
    return true;
}

// The module, loaded once per process and never unloaded (the trees it parses own
// objects whose code is in it); null when it cannot be loaded (said once on standard
// error, the reason kept in *why), and then no compound file opens or is written.
const TStorageBackEnd* BackEnd(std::string* why = nullptr) {
    static std::string reason;
    static const TStorageBackEnd* table = []() -> const TStorageBackEnd* {
        auto entry = reinterpret_cast<TStorageBackEndEntry>(
            ModuleEntry(kStorageModuleFile, kStorageBackEndSymbol, "compound files", &reason));
        return entry ? entry() : nullptr;
    }();
    if (!table && why) *why = reason;
    return table;
}

}  // namespace

std::size_t StorageNode::Scan(std::string_view name) const {
    std::size_t any = children.size();
    for (std::size_t i = 0; i < children.size(); ++i) {
        const TStorageElement& c = children[i];
        if (writable_) {
            if (SameName(c.name, name)) return i;
        } else if (c.name == name && c.kind != TElementKind::Unreadable) {
            return i;
        } else if (any == children.size() && SameName(c.name, name)) {
            any = i;
        }
    }
    return any;
}

void StorageNode::Index() {
    for (std::size_t k = 0; k < children.size(); ++k) {
        if (!writable_ && children[k].kind != TElementKind::Unreadable) exact_.emplace(children[k].name, k);
        upper_.emplace(UpperName(children[k].name), k);
    }
}

TStorageElement* StorageNode::Find(std::string_view name) {
    if (!writable_ && (name.empty() || name.find('\0') != std::string_view::npos)) return nullptr;
    std::size_t i = children.size();
    if (children.size() < kIndexFrom) {
        i = Scan(name);
    } else {
        if (upper_.empty()) Index();
        auto e = writable_ ? exact_.end() : exact_.find(std::string(name));
        if (e != exact_.end()) {
            i = e->second;
        } else if (auto u = upper_.find(UpperName(name)); u != upper_.end()) {
            i = u->second;
        }
    }
    return i < children.size() ? &children[i] : nullptr;
}

TStorageElement& StorageNode::Place(std::string_view name, TElementKind kind) {
    TStorageElement fresh{std::string(name), kind, nullptr, nullptr};
    if (TStorageElement* there = Find(name)) {
        *there = std::move(fresh);
        return *there;
    }
    if (!upper_.empty()) upper_.emplace(UpperName(name), children.size());
    children.push_back(std::move(fresh));
    if (children.size() == kIndexFrom) Index();
    return children.back();
}

// A stream as opened or created: a writer appends to a new file's stream; a reader goes
// once through bytes it keeps alive (a read file's, or a copy of what a new stream held
// when it was opened).
class StreamNode {
public:
    StreamNode(std::shared_ptr<std::string> bytes, bool writable) : bytes_(std::move(bytes)), writable_(writable) {}

    bool Writable() const { return writable_; }

    // A writer has nothing to read.
    std::size_t Left() const { return writable_ ? 0 : bytes_->size() - pos_; }
    // Up to n bytes from the position on; fewer at the end.
    std::string_view Read(std::size_t n) {
        n = std::min(n, Left());
        std::string_view out(bytes_->data() + pos_, n);
        pos_ += n;
        return out;
    }
    void Write(std::string_view bytes) { bytes_->append(bytes); }

private:
    std::shared_ptr<std::string> bytes_;
    bool writable_;
    std::size_t pos_ = 0;
};

struct TStructuredStorage::Impl {
    std::string fileName;  // the file a new tree is committed to
};

bool TStructuredStorage::Available(std::string* why) { return BackEnd(why) != nullptr; }

const char* TStructuredStorage::ModuleFile() { return kStorageModuleFile; }

TStructuredStorage::TStructuredStorage() : d_(std::make_unique<Impl>()) {}
TStructuredStorage::~TStructuredStorage() = default;

bool TStructuredStorage::CreateFile(const std::string& fileName, uint32_t /*mode*/) {
    root_.reset();
    d_->fileName.clear();
    if (fileName.empty()) {
        last_ = STG_E_INVALIDNAME_;
        return false;
    }
    // Without the module nothing could be committed: a save fails here, before it has
    // changed anything on disk.
    if (!BackEnd()) {
        last_ = STG_E_WRITEFAULT_;
        return false;
    }
    d_->fileName = fileName;
    root_ = std::make_shared<StorageNode>(true);
    last_ = S_OK_;
    return true;
}

bool TStructuredStorage::Commit(std::string* error) {
    auto fail = [&](int32_t code, const std::string& why) {
        last_ = code;
        if (error) *error = why;
        return false;
    };
    if (!root_ || !root_->Writable() || d_->fileName.empty())
        return fail(STG_E_ACCESSDENIED_, "no new compound file to write");
    const TStorageBackEnd* backEnd = BackEnd();
    if (!backEnd) return fail(STG_E_WRITEFAULT_, "the compound file module cannot be loaded");
    auto put = [](void* path, std::string_view bytes, std::string& why) {
        return WriteFileAtomic(*static_cast<const std::string*>(path), bytes, 0600, &why);
    };
    std::string why;
    if (!backEnd->LayOut(*root_, put, &d_->fileName, why)) return fail(STG_E_WRITEFAULT_, why);
    last_ = S_OK_;
    return true;
}

bool TStructuredStorage::IsStorageFile(const std::string& fileName) {
    struct stat st {};
    if (fileName.empty() || ::stat(fileName.c_str(), &st) != 0) {
        last_ = (errno == EACCES) ? STG_E_ACCESSDENIED_ : STG_E_FILENOTFOUND_;
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        last_ = STG_E_ACCESSDENIED_;
        return false;
    }
    int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        last_ = STG_E_ACCESSDENIED_;
        return false;
    }
    unsigned char head[sizeof kSignature] = {};
    ssize_t got = ::read(fd, head, sizeof head);
    ::close(fd);
    if (got < 0) {
        last_ = STG_E_READFAULT_;
        return false;
    }
    last_ = (got == sizeof head && std::memcmp(head, kSignature, sizeof head) == 0) ? S_OK_ : S_FALSE_;
    return true;
}

bool TStructuredStorage::OpenFile(const std::string& fileName, uint32_t /*mode*/) {
    root_.reset();
    d_->fileName.clear();
    if (!IsStorageFile(fileName)) return false;
    if (last_ != S_OK_) {
        last_ = STG_E_FILEALREADYEXISTS_;
        return false;
    }
    const TStorageBackEnd* backEnd = BackEnd();
    if (!backEnd) {
        last_ = STG_E_READFAULT_;
        return false;
    }
    // The whole file is read and parsed at once: later changes on disk (a save renames a
    // new file over it) never show through a half-read book.
    // Through the one bounded reader: a file swapped for a FIFO or a device meanwhile is
    // refused, never waited on or read without end.
    std::string bytes;
    if (!ReadWholeFile(fileName, bytes)) {
        last_ = STG_E_READFAULT_;
        return false;
    }
    auto root = std::make_shared<StorageNode>(false);
    last_ = backEnd->Parse(bytes, *root);
    if (last_ != S_OK_) return false;
    root_ = std::move(root);
    return true;
}

bool TStructuredStorage::CreateStorage(const IStorage& parent, std::string_view name, uint32_t /*mode*/,
                                       IStorage& out) {
    out.reset();
    if (!parent || !parent->Writable()) {
        last_ = STG_E_ACCESSDENIED_;
        return false;
    }
    if (!ValidName(name)) {
        last_ = STG_E_INVALIDNAME_;
        return false;
    }
    out = std::make_shared<StorageNode>(true);
    parent->Place(name, TElementKind::Storage).storage = out;
    last_ = S_OK_;
    return true;
}

bool TStructuredStorage::OpenStorage(const IStorage& parent, std::string_view name, uint32_t /*mode*/,
                                     IStorage& out) {
    out.reset();
    if (!parent) {
        last_ = STG_E_INVALIDFUNCTION_;
        return false;
    }
    last_ = STG_E_FILENOTFOUND_;
    const TStorageElement* c = parent->Find(name);
    if (!c || c->kind != TElementKind::Storage) return false;
    out = c->storage;
    last_ = S_OK_;
    return true;
}

bool TStructuredStorage::CreateStream(const IStorage& storage, std::string_view name, uint32_t /*mode*/,
                                      IStream& out) {
    out.reset();
    if (!storage || !storage->Writable()) {
        last_ = STG_E_ACCESSDENIED_;
        return false;
    }
    if (!ValidName(name)) {
        last_ = STG_E_INVALIDNAME_;
        return false;
    }
    auto bytes = std::make_shared<std::string>();
    storage->Place(name, TElementKind::Stream).bytes = bytes;
    out = std::make_shared<StreamNode>(std::move(bytes), true);
    last_ = S_OK_;
    return true;
}

bool TStructuredStorage::OpenStream(const IStorage& storage, std::string_view name, uint32_t /*mode*/,
                                    IStream& out) {
    out.reset();
    if (!storage) {
        last_ = STG_E_INVALIDFUNCTION_;
        return false;
    }
    last_ = STG_E_FILENOTFOUND_;
    const TStorageElement* c = storage->Find(name);
    if (!c || (c->kind != TElementKind::Stream && c->kind != TElementKind::DamagedStream)) return false;
    if (c->kind == TElementKind::DamagedStream) {
        last_ = STG_E_READFAULT_;
        return false;
    }
    // A new file's stream may still grow: the reader gets what it holds now.
    out = std::make_shared<StreamNode>(storage->Writable() ? std::make_shared<std::string>(*c->bytes) : c->bytes,
                                       false);
    last_ = S_OK_;
    return true;
}

bool TStructuredStorage::WriteInteger(const IStream& stream, int32_t value) {
    auto u = static_cast<uint32_t>(value);
    const char bytes[4] = {static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
                           static_cast<char>(u >> 24)};
    if (!stream || !stream->Writable()) {
        last_ = STG_E_ACCESSDENIED_;
        return false;
    }
    stream->Write(std::string_view(bytes, 4));
    last_ = S_OK_;
    return true;
}

bool TStructuredStorage::ReadInteger(const IStream& stream, int32_t& value) {
    if (!stream) {
        last_ = STG_E_INVALIDFUNCTION_;
        return false;
    }
    last_ = S_OK_;  // a short read is no error of the stream, only too few bytes
    if (stream->Left() < 4) {
        stream->Read(4);
        return false;
    }
    const auto* b = reinterpret_cast<const unsigned char*>(stream->Read(4).data());
    value = static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    return true;
}

bool TStructuredStorage::WriteString(const IStream& stream, std::string_view text) {
    if (text.size() > 0x7FFFFFFFu) {
        last_ = STG_E_INVALIDFUNCTION_;
        return false;
    }
    if (!WriteInteger(stream, static_cast<int32_t>(text.size()))) return false;
    stream->Write(text);
    return true;
}

bool TStructuredStorage::ReadString(const IStream& stream, std::string& text) {
    text.clear();
    int32_t n = 0;
    if (!ReadInteger(stream, n)) return false;
    if (n <= 0) return false;
    // Only what the stream holds is read (and allocated); a length past it fails.
    text = std::string(stream->Read(static_cast<std::size_t>(n)));
    return text.size() == static_cast<std::size_t>(n);
}

int TStructuredStorage::ChildStorageCount(const IStorage& storage) const {
    if (!storage) return 0;
    return static_cast<int>(std::count_if(storage->children.begin(), storage->children.end(),
                                          [](const TStorageElement& c) { return c.kind == TElementKind::Storage; }));
}

}  // namespace norva
