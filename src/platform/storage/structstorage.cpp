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

// A storage: the children of a read file (opened on first use and kept, looked up by
// upper-case name) or the children of a new file (in creation order).
class StorageNode {
public:
    struct Child {
        std::string name;
        IStorage storage;  // one of the two is set
        IStream stream;
    };

    explicit StorageNode(GsfInfile* in) : in_(in) {}
    StorageNode() = default;

    bool Writable() const { return !in_; }

    // Read side: the child named (any ASCII case), opened; null when there is none.
    GsfInput* ReadChild(std::string_view name) {
        if (!indexed_) BuildIndex();
        auto it = index_.find(UpperName(name));
        return it == index_.end() ? nullptr : Opened(it->second);
    }
    int ReadStorageCount() {
        int n = gsf_infile_num_children(in_.p), count = 0;
        for (int i = 0; i < n; ++i) {
            GsfInput* c = Opened(i);
            if (c && IsStorage(c)) ++count;
        }
        return count;
    }
    static bool IsStorage(GsfInput* input) {
        return GSF_IS_INFILE(input) && gsf_infile_num_children(GSF_INFILE(input)) >= 0;
    }

    // Write side.
    std::vector<Child> children;
    Child* FindWritten(std::string_view name) {
        const std::string key = UpperName(name);
        for (Child& c : children)
            if (UpperName(c.name) == key) return &c;
        return nullptr;
    }
    // A new child replaces one of the same name in its place (a created element
    // replaces what was there), else it goes last.
    Child& Place(std::string_view name) {
        if (Child* c = FindWritten(name)) {
            *c = Child{std::string(name), nullptr, nullptr};
            return *c;
        }
        children.push_back(Child{std::string(name), nullptr, nullptr});
        return children.back();
    }

private:
    void BuildIndex() {
        indexed_ = true;
        int n = gsf_infile_num_children(in_.p);
        if (n <= 0) return;
        opened_.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const char* name = gsf_infile_name_by_index(in_.p, i);
            if (name) index_.emplace(UpperName(name), i);  // the first of equal names wins
        }
    }
    GsfInput* Opened(int i) {
        if (!indexed_) BuildIndex();
        if (i < 0 || static_cast<std::size_t>(i) >= opened_.size()) return nullptr;
        GRef<GsfInput>& slot = opened_[static_cast<std::size_t>(i)];
        if (!slot) slot = GRef<GsfInput>(gsf_infile_child_by_index(in_.p, i));
        return slot.p;
    }

    GRef<GsfInfile> in_;
    bool indexed_ = false;
    std::unordered_map<std::string, int> index_;
    std::vector<GRef<GsfInput>> opened_;
};

// A stream: a read file's stream with its own position, or the bytes of a new one.
class StreamNode {
public:
    explicit StreamNode(GsfInput* in) : in_(in) {}
    StreamNode() = default;

    bool Writable() const { return !in_; }

    // Up to n bytes from the position on; fewer at the end.
    std::string_view Read(std::size_t n) {
        if (in_) {
            auto left = static_cast<std::size_t>(std::max<gsf_off_t>(gsf_input_remaining(in_.p), 0));
            if (n > left) n = left;
            if (n == 0) return {};
            const guint8* p = gsf_input_read(in_.p, n, nullptr);
            return p ? std::string_view(reinterpret_cast<const char*>(p), n) : std::string_view();
        }
        std::size_t at = std::min(pos_, data.size());
        n = std::min(n, data.size() - at);
        pos_ = at + n;
        return std::string_view(data).substr(at, n);
    }
    void Write(std::string_view bytes) {
        if (pos_ > data.size()) data.resize(pos_);
        data.replace(pos_, std::min(bytes.size(), data.size() - pos_), bytes);
        pos_ += bytes.size();
    }

    std::string data;  // write side

private:
    GRef<GsfInput> in_;
    std::size_t pos_ = 0;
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
    gchar* contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(fileName.c_str(), &contents, &length, nullptr)) {
        last_ = STG_E_READFAULT_;
        return false;
    }
    GRef<GsfInput> input(gsf_input_memory_new(reinterpret_cast<guint8*>(contents),
                                              static_cast<gsf_off_t>(length), TRUE));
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
    root_ = std::make_shared<StorageNode>(ole);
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
        if (!child || !StorageNode::IsStorage(child)) return false;
        out = std::make_shared<StorageNode>(GSF_INFILE(g_object_ref(child)));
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
        auto reader = std::make_shared<StreamNode>();
        reader->data = c->stream->data;
        out = reader;
    } else {
        GsfInput* child = storage->ReadChild(name);
        if (!child || StorageNode::IsStorage(child)) return false;
        // Each open gets its own position.
        GsfInput* own = gsf_input_dup(child, nullptr);
        if (!own) {
            last_ = STG_E_READFAULT_;
            return false;
        }
        gsf_input_seek(own, 0, G_SEEK_SET);
        out = std::make_shared<StreamNode>(own);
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
    std::string_view got = stream->Read(4);
    last_ = S_OK_;  // a short read is no error of the stream, only too few bytes
    if (got.size() != 4) return false;
    uint32_t u = 0;
    for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<unsigned char>(got[static_cast<std::size_t>(i)]);
    value = static_cast<int32_t>(u);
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
