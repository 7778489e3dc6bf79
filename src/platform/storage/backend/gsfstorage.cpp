// The storage back end on libgsf (libnorva_storage.so): a compound file's bytes read whole
// into a tree through GsfInfileMSOle, and a tree laid out through GsfOutfileMSOle into
// memory. Only the entry point is visible outside the module.
#include "platform/storage/storagetree.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output.h>

#include <utility>

namespace norva {
namespace {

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
};

bool IsStorage(GsfInput* input) {
    // a stream of a compound file is an infile without children (-1)
    return GSF_IS_INFILE(input) && gsf_infile_num_children(reinterpret_cast<GsfInfile*>(input)) >= 0;
}

// Reads a stream whole. The streams of an intact compound file together fit in the file, so
// `budget` (what the file's size leaves) bounds what a damaged one makes us allocate.
TElementKind ReadStream(GsfInput* in, gsf_off_t& budget, std::string& bytes) {
    const gsf_off_t size = gsf_input_size(in);
    if (size < 0 || size > budget) return TElementKind::DamagedStream;
    budget -= size;
    bytes.assign(static_cast<std::size_t>(size), '\0');
    if (size > 0 && !gsf_input_read(in, static_cast<std::size_t>(size), reinterpret_cast<guint8*>(bytes.data()))) {
        bytes.clear();
        return TElementKind::DamagedStream;
    }
    return TElementKind::Stream;
}

// The children of one storage, in file order; the storages among them are queued, not
// entered, so a deep file never runs this deep.
struct Pending {
    GRef<GsfInfile> in;
    StorageNode* node;
};

void ReadChildren(GsfInfile* in, StorageNode& node, gsf_off_t& budget, std::vector<Pending>& queue) {
    const int n = gsf_infile_num_children(in);
    node.children.reserve(n > 0 ? static_cast<std::size_t>(n) : 0);
    for (int i = 0; i < n; ++i) {
        TStorageElement e;
        const char* name = gsf_infile_name_by_index(in, i);
        e.name = name ? name : "";
        GRef<GsfInput> child(gsf_infile_child_by_index(in, i));
        if (!child.p) {
            e.kind = TElementKind::Unreadable;
        } else if (IsStorage(child.p)) {
            e.kind = TElementKind::Storage;
            e.storage = std::make_shared<StorageNode>(false);
            queue.push_back(Pending{GRef<GsfInfile>(reinterpret_cast<GsfInfile*>(child.p)), e.storage.get()});
            child.p = nullptr;
        } else {
            e.bytes = std::make_shared<std::string>();
            e.kind = ReadStream(child.p, budget, *e.bytes);
        }
        node.children.push_back(std::move(e));
    }
}

int32_t Parse(std::string_view file, StorageNode& root) {
    // The reader borrows the bytes: everything is read before this returns.
    const gsize length = file.size();
    GRef<GsfInput> input(gsf_input_memory_new(reinterpret_cast<const guint8*>(file.data()),
                                              static_cast<gsf_off_t>(length), FALSE));
    if (!input.p) return STG_E_READFAULT_;
    GRef<GsfInfile> ole(gsf_infile_msole_new(input.p, nullptr));
    if (!ole.p) return STG_E_INVALIDHEADER_;
    gsf_off_t budget = static_cast<gsf_off_t>(length);
    std::vector<Pending> queue;
    ReadChildren(ole.p, root, budget, queue);
    while (!queue.empty()) {
        Pending next = std::move(queue.back());
        queue.pop_back();
        ReadChildren(next.in.p, *next.node, budget, queue);
    }
    return S_OK_;
}

bool WriteTree(GsfOutfile* parent, const StorageNode& node) {
    for (const TStorageElement& c : node.children) {
        const bool storage = c.kind == TElementKind::Storage;
        GRef<GsfOutput> out(gsf_outfile_new_child(parent, c.name.c_str(), storage ? TRUE : FALSE));
        if (!out.p) return false;
        bool ok = true;
        if (storage)
            ok = WriteTree(GSF_OUTFILE(out.p), *c.storage);
        else if (c.bytes && !c.bytes->empty())
            ok = gsf_output_write(out.p, c.bytes->size(), reinterpret_cast<const guint8*>(c.bytes->data()));
        if (!gsf_output_close(out.p) || !ok) return false;
    }
    return true;
}

bool LayOut(const StorageNode& root, TStorageBackEnd::TPut put, void* context, std::string& why) {
    GRef<GsfOutput> sink(gsf_output_memory_new());
    GRef<GsfOutfile> ole(gsf_outfile_msole_new(sink.p));
    if (!ole.p) {
        why = "cannot start the compound file";
        return false;
    }
    bool built = WriteTree(ole.p, root);
    built = gsf_output_close(GSF_OUTPUT(ole.p)) && built;
    // the compound file closes its sink itself
    if (!gsf_output_is_closed(sink.p)) built = gsf_output_close(sink.p) && built;
    if (!built) {
        why = "cannot lay out the compound file";
        return false;
    }
    const auto size = static_cast<std::size_t>(gsf_output_size(sink.p));
    const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink.p));
    return put(context, std::string_view(reinterpret_cast<const char*>(bytes), size), why);
}

constexpr TStorageBackEnd kBackEnd{Parse, LayOut};

}  // namespace
}  // namespace norva

extern "C" __attribute__((visibility("default"))) const norva::TStorageBackEnd* NorvaStorageBackEnd() {
    return &norva::kBackEnd;
}
