// Compound files on libgsf. A file opened for reading is loaded into memory once and read
// through GsfInfileMSOle; a new file is a tree of our own (names, order, stream bytes)
// that Commit lays out with GsfOutfileMSOle into memory and writes whole.
#include "platform/storage/structstorage.h"

#include "platform/files.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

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

// Element names are ASCII, 1..31 characters, without the separators the format reserves.
bool ValidName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameLength) return false;
    for (char c : name) {
        auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b >= 0x80 || c == '/' || c == '\\' || c == ':' || c == '!') return false;
    }
    return true;
}

// Owns one GObject reference.
template <typename T>
struct GRef {
    T* p = nullptr;
    GRef() = default;
    explicit GRef(T* q) : p(q) {}
    GRef(const GRef&) = delete;
    GRef& operator=(const GRef&) = delete;
    GRef(GRef&& o) noexcept : p(o.p) { o.p = nullptr; }
    GRef& operator=(GRef&& o) noexcept {
        std::swap(p, o.p);
        return *this;
    }
    ~GRef() {
        if (p) g_object_unref(p);
    }
    explicit operator bool() const { return p != nullptr; }
};

}  // namespace

// A storage: the children of a read file (looked up by name in any ASCII case) or the
// children of a new file (in creation order).
class StorageNode {
public:
    struct Child {
        std::string name;
        std::string upper;  // name in upper case, for look-ups
        IStorage storage;   // one of the two is set
        IStream stream;
    };

    StorageNode(GsfInfile* in, gsf_off_t fileSize) : in_(in), fileSize_(fileSize) {}
    StorageNode() = default;

    bool Writable() const { return !in_; }
    gsf_off_t FileSize() const { return fileSize_; }

    // Read side: the child named (the exact name first, else the first in any ASCII
    // case), opened; null when there is none.
    GsfInput* ReadChild(std::string_view name) const {
        if (name.empty() || name.find('\0') != std::string_view::npos) return nullptr;
        const std::string z(name);
        if (GsfInput* c = gsf_infile_child_by_name(in_.p, z.c_str())) return c;
        int n = gsf_infile_num_children(in_.p);
        for (int i = 0; i < n; ++i)
            if (SameName(gsf_infile_name_by_index(in_.p, i), name)) return gsf_infile_child_by_index(in_.p, i);
        return nullptr;
    }
    int ReadStorageCount() const {
        int n = gsf_infile_num_children(in_.p), count = 0;
        for (int i = 0; i < n; ++i) {
            GRef<GsfInput> c(gsf_infile_child_by_index(in_.p, i));
            if (c && IsStorage(c.p)) ++count;
        }
        return count;
    }
    static bool IsStorage(GsfInput* input) {
        // a stream of a compound file is an infile without children (-1)
        return GSF_IS_INFILE(input) && gsf_infile_num_children(reinterpret_cast<GsfInfile*>(input)) >= 0;
    }

    // Write side.
    std::vector<Child> children;
    Child* FindWritten(std::string_view name) {
        std::size_t i = WrittenIndex(UpperName(name));
        return i < children.size() ? &children[i] : nullptr;
    }
    // A new child replaces one of the same name in its place (a created element
    // replaces what was there), else it goes last.
    Child& Place(std::string_view name) {
        std::string upper = UpperName(name);
        std::size_t i = WrittenIndex(upper);
        if (i < children.size()) {
            children[i] = Child{std::string(name), std::move(upper), nullptr, nullptr};
            return children[i];
        }
        if (!byName_.empty() || children.size() >= kIndexFrom) {
            if (byName_.empty())
                for (std::size_t k = 0; k < children.size(); ++k) byName_.emplace(children[k].upper, k);
            byName_.emplace(upper, children.size());
        }
        children.push_back(Child{std::string(name), std::move(upper), nullptr, nullptr});
        return children.back();
    }

private:
    // A storage with this many children looks names up in a table; smaller ones scan.
    static constexpr std::size_t kIndexFrom = 32;

    std::size_t WrittenIndex(const std::string& upper) const {
        if (!byName_.empty()) {
            auto it = byName_.find(upper);
            return it == byName_.end() ? children.size() : it->second;
        }
        for (std::size_t i = 0; i < children.size(); ++i)
            if (children[i].upper == upper) return i;
        return children.size();
    }
    static bool SameName(const char* stored, std::string_view name) {
        if (!stored) return false;
        std::size_t i = 0;
        for (; i < name.size(); ++i)
            if (stored[i] == '\0' || AsciiUpper(stored[i]) != AsciiUpper(name[i])) return false;
        return stored[i] == '\0';
    }

    GRef<GsfInfile> in_;
    gsf_off_t fileSize_ = 0;
    std::unordered_map<std::string, std::size_t> byName_;  // upper-case name -> index, once large
};

// A stream: a reader over a read file's stream, read whole when opened (it lies in
// memory with the rest of the file anyway; the bytes stay in the reader libgsf gave), or
// the growing bytes of a new stream, which is only ever written at its end.
class StreamNode {
public:
    StreamNode() : writable_(true) {}
    StreamNode(GsfInput* in, std::string_view bytes) : writable_(false), in_(in) { Show(bytes); }
    explicit StreamNode(std::string copy) : data(std::move(copy)), writable_(false) { Show(data); }

    bool Writable() const { return writable_; }

    std::size_t Left() const { return static_cast<std::size_t>(end_ - cur_); }
    // Up to n bytes from the position on; fewer at the end.
    std::string_view Read(std::size_t n) {
        n = std::min(n, Left());
        std::string_view out(cur_, n);
        cur_ += n;
        return out;
    }
    void Write(std::string_view bytes) { data.append(bytes); }

    std::string data;  // a new stream's bytes (or the copy a reader of one holds)

private:
    void Show(std::string_view bytes) {
        cur_ = bytes.data();
        end_ = bytes.data() + bytes.size();
    }

    bool writable_;
    GRef<GsfInput> in_;  // keeps a read stream's bytes
    const char* cur_ = nullptr;
    const char* end_ = nullptr;
};

struct TStructuredStorage::Impl {
    std::string fileName;  // the file a new tree is committed to
};

TStructuredStorage::TStructuredStorage() : d_(std::make_unique<Impl>()) {}
TStructuredStorage::~TStructuredStorage() = default;

bool TStructuredStorage::CreateFile(const std::string& fileName, uint32_t /*mode*/) {
    root_.reset();
    d_->fileName.clear();
    if (fileName.empty()) {
        last_ = STG_E_INVALIDNAME_;
        return false;
    }
    d_->fileName = fileName;
    root_ = std::make_shared<StorageNode>();
    last_ = S_OK_;
    return true;
}

namespace {

bool WriteTree(GsfOutfile* parent, const StorageNode& node) {
    for (const StorageNode::Child& c : node.children) {
        GRef<GsfOutput> out(gsf_outfile_new_child(parent, c.name.c_str(), c.storage ? TRUE : FALSE));
        if (!out) return false;
        bool ok = true;
        if (c.storage)
            ok = WriteTree(GSF_OUTFILE(out.p), *c.storage);
        else if (!c.stream->data.empty())
            ok = gsf_output_write(out.p, c.stream->data.size(),
                                  reinterpret_cast<const guint8*>(c.stream->data.data()));
        if (!gsf_output_close(out.p) || !ok) return false;
    }
    return true;
}

}  // namespace

bool TStructuredStorage::Commit(std::string* error) {
    auto fail = [&](int32_t code, const std::string& why) {
        last_ = code;
        if (error) *error = why;
        return false;
    };
    if (!root_ || !root_->Writable() || d_->fileName.empty())
        return fail(STG_E_ACCESSDENIED_, "no new compound file to write");
    GRef<GsfOutput> sink(gsf_output_memory_new());
    GRef<GsfOutfile> ole(gsf_outfile_msole_new(sink.p));
    if (!ole) return fail(STG_E_WRITEFAULT_, "cannot start the compound file");
    bool built = WriteTree(ole.p, *root_);
    built = gsf_output_close(GSF_OUTPUT(ole.p)) && built;
    // the compound file closes its sink itself
    if (!gsf_output_is_closed(sink.p)) built = gsf_output_close(sink.p) && built;
    if (!built) return fail(STG_E_WRITEFAULT_, "cannot lay out the compound file");
    auto size = static_cast<std::size_t>(gsf_output_size(sink.p));
    const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink.p));
    std::string why;
    if (!WriteFileAtomic(d_->fileName, std::string_view(reinterpret_cast<const char*>(bytes), size), 0600,
                         &why))
        return fail(STG_E_WRITEFAULT_, why);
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
    // The whole file is read at once: later changes on disk (a save renames a new file
    // over it) never show through a half-read book.
    // Through the one bounded reader: a file swapped for a FIFO or a device meanwhile is
    // refused, never waited on or read without end.
    std::string bytes;
    if (!ReadWholeFile(fileName, bytes)) {
        last_ = STG_E_READFAULT_;
        return false;
    }
    const gsize length = bytes.size();
    auto* contents = static_cast<guint8*>(g_memdup2(bytes.data(), length));
    GRef<GsfInput> input(gsf_input_memory_new(contents, static_cast<gsf_off_t>(length), TRUE));
    if (!input) {
        g_free(contents);
        last_ = STG_E_READFAULT_;
        return false;
    }
    GsfInfile* ole = gsf_infile_msole_new(input.p, nullptr);
    if (!ole) {
        last_ = STG_E_INVALIDHEADER_;
        return false;
    }
    root_ = std::make_shared<StorageNode>(ole, static_cast<gsf_off_t>(length));
    last_ = S_OK_;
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
    out = std::make_shared<StorageNode>();
    parent->Place(name).storage = out;
    last_ = S_OK_;
    return true;
}

bool TStructuredStorage::OpenStorage(const IStorage& parent, std::string_view name, uint32_t /*mode*/,
                                     IStorage& out) {
    out.reset();
    last_ = STG_E_FILENOTFOUND_;
    if (!parent) {
        last_ = STG_E_INVALIDFUNCTION_;
        return false;
    }
    if (parent->Writable()) {
        StorageNode::Child* c = parent->FindWritten(name);
        if (!c || !c->storage) return false;
        out = c->storage;
    } else {
        GsfInput* child = parent->ReadChild(name);
        if (!child) return false;
        if (!StorageNode::IsStorage(child)) {
            g_object_unref(child);
            return false;
        }
        out = std::make_shared<StorageNode>(reinterpret_cast<GsfInfile*>(child), parent->FileSize());
    }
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
    out = std::make_shared<StreamNode>();
    storage->Place(name).stream = out;
    last_ = S_OK_;
    return true;
}

bool TStructuredStorage::OpenStream(const IStorage& storage, std::string_view name, uint32_t /*mode*/,
                                    IStream& out) {
    out.reset();
    last_ = STG_E_FILENOTFOUND_;
    if (!storage) {
        last_ = STG_E_INVALIDFUNCTION_;
        return false;
    }
    if (storage->Writable()) {
        StorageNode::Child* c = storage->FindWritten(name);
        if (!c || !c->stream) return false;
        // A fresh reader over the bytes written so far.
        out = std::make_shared<StreamNode>(c->stream->data);
    } else {
        GRef<GsfInput> child(storage->ReadChild(name));
        if (!child || StorageNode::IsStorage(child.p)) return false;
        // No stream is larger than the file that holds it: a damaged size allocates nothing.
        gsf_off_t size = gsf_input_size(child.p);
        if (size < 0 || size > storage->FileSize()) {
            last_ = STG_E_READFAULT_;
            return false;
        }
        // Read whole at once: the bytes libgsf hands back stay valid while the reader lives
        // and is not read again.
        const guint8* bytes = size > 0 ? gsf_input_read(child.p, static_cast<std::size_t>(size), nullptr) : nullptr;
        if (size > 0 && !bytes) {
            last_ = STG_E_READFAULT_;
            return false;
        }
        std::string_view view(reinterpret_cast<const char*>(bytes), bytes ? static_cast<std::size_t>(size) : 0);
        out = std::make_shared<StreamNode>(child.p, view);
        child.p = nullptr;  // the stream owns it now
    }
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
    if (!storage->Writable()) return storage->ReadStorageCount();
    int count = 0;
    for (const StorageNode::Child& c : storage->children)
        if (c.storage) ++count;
    return count;
}

}  // namespace norva
