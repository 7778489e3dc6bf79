// Storage figures: an address book of 5,000 sites in 50 folders (norva.str's shape: a
// "MODELS" stream, MODELi storages, NODEj storages each with a DATA stream holding a
// caption, a count and a 480-byte record) written and read through TStructuredStorage
// and through libgsf alone. Both write into libgsf's memory sink and then to the same
// file the same whole-file way (WriteFileAtomic); both read from the file's bytes in
// memory. Runs alternate between the two; the best runs are compared.
// Goals: the layer reads at >= 0.9 of libgsf's speed and under 100 ms; the write is
// printed beside libgsf's own. Times are the thread's processor time.
#include "platform/files.h"
#include "platform/storage/structstorage.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-output-memory.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

using namespace norva;

namespace {

constexpr int kFolders = 50;
constexpr int kSitesPerFolder = 100;
constexpr int kRuns = 21;

std::string Le32(int32_t v) {
    auto u = static_cast<uint32_t>(v);
    return {static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16), static_cast<char>(u >> 24)};
}

std::string Caption(int f, int s) {
    // Big5 "站台" and a number
    return "\xAF\xB8\xA5\x78 " + std::to_string(f) + "-" + std::to_string(s);
}

std::string Record(int salt) {
    std::string r(480, '\0');
    for (int i = 0; i < 480; ++i) r[static_cast<std::size_t>(i)] = static_cast<char>((i * 31 + salt) % 251);
    r[0] = 2;
    return r;
}

// The thread's processor time: the machine is shared, and wall time mostly measures the
// neighbours.
struct CpuClock {
    using time_point = double;
    static double now() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
    }
};

double Ms(double since) { return CpuClock::now() - since; }

// The best of the runs: the machine is shared, and the least disturbed run shows the
// cost of the code itself.
double Best(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// ---- through the layer -------------------------------------------------------------

bool LayerWrite(const std::string& path) {
    TStructuredStorage s;
    if (!s.CreateFile(path, STGM_CREATE_EXCLUSIVE_WRITE)) return false;
    IStream models;
    if (!s.CreateStream(s.RootStorage(), "MODELS", STGM_CREATE_EXCLUSIVE_WRITE, models)) return false;
    s.WriteInteger(models, kFolders);
    for (int f = 0; f < kFolders; ++f) s.WriteString(models, Caption(f, -1));
    for (int f = 0; f < kFolders; ++f) {
        IStorage model;
        IStream data;
        s.CreateStorage(s.RootStorage(), "MODEL" + std::to_string(f), STGM_CREATE_EXCLUSIVE_WRITE, model);
        s.CreateStream(model, "DATA", STGM_CREATE_EXCLUSIVE_WRITE, data);
        s.WriteString(data, Caption(f, -1));
        s.WriteInteger(data, kSitesPerFolder);
        for (int j = 0; j < kSitesPerFolder; ++j) {
            IStorage node;
            IStream nd;
            s.CreateStorage(model, "NODE" + std::to_string(j), STGM_CREATE_EXCLUSIVE_WRITE, node);
            s.CreateStream(node, "DATA", STGM_CREATE_EXCLUSIVE_WRITE, nd);
            s.WriteString(nd, Caption(f, j));
            s.WriteInteger(nd, 0);
            const std::string rec = Record(f * kSitesPerFolder + j);
            for (std::size_t i = 0; i < rec.size(); i += 4) {
                int32_t v;
                std::memcpy(&v, rec.data() + i, 4);
                s.WriteInteger(nd, v);
            }
        }
    }
    return s.Commit();
}

// Reads everything back; the number of sites whose record came back whole.
int LayerRead(const std::string& path) {
    TStructuredStorage s;
    if (!s.OpenFile(path, STGM_READ_DENY_WRITE)) return -1;
    IStream models;
    int32_t n = 0;
    if (!s.OpenStream(s.RootStorage(), "MODELS", STGM_READ_EXCLUSIVE, models) || !s.ReadInteger(models, n)) return -1;
    std::string text;
    for (int f = 0; f < n; ++f) s.ReadString(models, text);
    int good = 0;
    for (int f = 0; f < n; ++f) {
        IStorage model;
        IStream data;
        int32_t count = 0;
        if (!s.OpenStorage(s.RootStorage(), "MODEL" + std::to_string(f), STGM_READ_EXCLUSIVE, model) ||
            !s.OpenStream(model, "DATA", STGM_READ_EXCLUSIVE, data) || !s.ReadString(data, text) ||
            !s.ReadInteger(data, count))
            continue;
        for (int j = 0; j < count; ++j) {
            IStorage node;
            IStream nd;
            int32_t children = 0;
            if (!s.OpenStorage(model, "NODE" + std::to_string(j), STGM_READ_EXCLUSIVE, node) ||
                !s.OpenStream(node, "DATA", STGM_READ_EXCLUSIVE, nd) || !s.ReadString(nd, text) ||
                !s.ReadInteger(nd, children))
                break;
            std::string rec(480, '\0');
            int32_t v = 0;
            for (int i = 0; i < 120 && s.ReadInteger(nd, v); ++i) std::memcpy(rec.data() + 4 * i, &v, 4);
            if (rec == Record(f * kSitesPerFolder + j)) ++good;
        }
    }
    return good;
}

// ---- libgsf alone ------------------------------------------------------------------

void Put(GsfOutput* out, const std::string& bytes) {
    gsf_output_write(out, bytes.size(), reinterpret_cast<const guint8*>(bytes.data()));
}

GsfOutput* Child(GsfOutfile* parent, const std::string& name, bool dir) {
    return gsf_outfile_new_child(parent, name.c_str(), dir);
}

void CloseUnref(GsfOutput* out) {
    gsf_output_close(out);
    g_object_unref(out);
}

bool GsfWrite(const std::string& path) {
    GsfOutput* sink = gsf_output_memory_new();
    GsfOutfile* ole = gsf_outfile_msole_new(sink);
    GsfOutput* models = Child(ole, "MODELS", false);
    Put(models, Le32(kFolders));
    for (int f = 0; f < kFolders; ++f) {
        std::string c = Caption(f, -1);
        Put(models, Le32(static_cast<int32_t>(c.size())) + c);
    }
    CloseUnref(models);
    for (int f = 0; f < kFolders; ++f) {
        GsfOutput* model = Child(ole, "MODEL" + std::to_string(f), true);
        GsfOutput* data = Child(GSF_OUTFILE(model), "DATA", false);
        std::string c = Caption(f, -1);
        Put(data, Le32(static_cast<int32_t>(c.size())) + c + Le32(kSitesPerFolder));
        CloseUnref(data);
        for (int j = 0; j < kSitesPerFolder; ++j) {
            GsfOutput* node = Child(GSF_OUTFILE(model), "NODE" + std::to_string(j), true);
            GsfOutput* nd = Child(GSF_OUTFILE(node), "DATA", false);
            std::string cap = Caption(f, j);
            Put(nd, Le32(static_cast<int32_t>(cap.size())) + cap + Le32(0) + Record(f * kSitesPerFolder + j));
            CloseUnref(nd);
            CloseUnref(node);
        }
        CloseUnref(model);
    }
    gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(ole);
    if (!gsf_output_is_closed(sink)) gsf_output_close(sink);
    const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink));
    bool ok = WriteFileAtomic(path, std::string_view(reinterpret_cast<const char*>(bytes),
                                                     static_cast<std::size_t>(gsf_output_size(sink))),
                              0600);
    g_object_unref(sink);
    return ok;
}

std::string ReadAll(GsfInput* in) {
    auto n = static_cast<std::size_t>(gsf_input_remaining(in));
    const guint8* p = n ? gsf_input_read(in, n, nullptr) : nullptr;
    return p ? std::string(reinterpret_cast<const char*>(p), n) : std::string();
}

int GsfRead(const std::string& path) {
    gchar* contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr)) return -1;
    GsfInput* input = gsf_input_memory_new(reinterpret_cast<guint8*>(contents), static_cast<gsf_off_t>(length), TRUE);
    GsfInfile* ole = gsf_infile_msole_new(input, nullptr);
    g_object_unref(input);
    if (!ole) return -1;
    int good = 0;
    GsfInput* models = gsf_infile_child_by_name(ole, "MODELS");
    std::string m = ReadAll(models);
    g_object_unref(models);
    int32_t n = 0;
    std::memcpy(&n, m.data(), 4);
    for (int f = 0; f < n; ++f) {
        GsfInput* model = gsf_infile_child_by_name(ole, ("MODEL" + std::to_string(f)).c_str());
        GsfInput* data = gsf_infile_child_by_name(GSF_INFILE(model), "DATA");
        std::string d = ReadAll(data);
        g_object_unref(data);
        int32_t len = 0, count = 0;
        std::memcpy(&len, d.data(), 4);
        std::memcpy(&count, d.data() + 4 + len, 4);
        for (int j = 0; j < count; ++j) {
            GsfInput* node = gsf_infile_child_by_name(GSF_INFILE(model), ("NODE" + std::to_string(j)).c_str());
            GsfInput* nd = gsf_infile_child_by_name(GSF_INFILE(node), "DATA");
            std::string b = ReadAll(nd);
            g_object_unref(nd);
            g_object_unref(node);
            std::memcpy(&len, b.data(), 4);
            if (b.substr(4 + len + 4) == Record(f * kSitesPerFolder + j)) ++good;
        }
        g_object_unref(model);
    }
    g_object_unref(ole);
    return good;
}

void Row(const char* what, double layer, double gsf, const char* goal) {
    std::printf("%-34s layer %8.1f ms   libgsf %8.1f ms   ratio %.2f   %s\n", what, layer, gsf, gsf / layer, goal);
}

}  // namespace

int main() {
    // Both files go to memory-backed storage when there is some, so the disk's flush
    // times (the same for both) do not drown the difference.
    char shm[] = "/dev/shm/bench_storage.XXXXXX";
    char tmp[] = "/tmp/bench_storage.XXXXXX";
    char* tmpl = mkdtemp(shm);
    if (!tmpl) tmpl = mkdtemp(tmp);
    if (!tmpl) return 1;
    const std::string dir = tmpl;
    const std::string layerFile = dir + "/layer.str", gsfFile = dir + "/gsf.str";

    std::vector<double> lw, gw, lr, gr;
    int layerGood = 0, gsfGood = 0, crossGood = 0;
    // Which of the two goes first alternates, so neither always meets the heap the other
    // left behind.
    bool ok = true;
    auto timed = [&](std::vector<double>& into, auto&& step) {
        double t = CpuClock::now();
        ok = step() && ok;
        into.push_back(Ms(t));
    };
    for (int run = 0; run < kRuns; ++run) {
        auto layerWrite = [&] { timed(lw, [&] { return LayerWrite(layerFile); }); };
        auto gsfWrite = [&] { timed(gw, [&] { return GsfWrite(gsfFile); }); };
        auto layerRead = [&] { timed(lr, [&] { return (layerGood = LayerRead(layerFile)) >= 0; }); };
        auto gsfRead = [&] { timed(gr, [&] { return (gsfGood = GsfRead(gsfFile)) >= 0; }); };
        if (run % 2 == 0) {
            layerWrite(), gsfWrite(), layerRead(), gsfRead();
        } else {
            gsfWrite(), layerWrite(), gsfRead(), layerRead();
        }
    }
    if (!ok) return 2;
    crossGood = LayerRead(gsfFile) + GsfRead(layerFile);
    // One write each to a disk folder, flushed as the program's saves are (processor
    // time: the wait for the disk is not in it).
    double diskLayer = -1, diskGsf = -1;
    char disk[] = "/var/tmp/bench_storage.XXXXXX";
    if (mkdtemp(disk)) {
        const std::string a = std::string(disk) + "/layer.str", b = std::string(disk) + "/gsf.str";
        auto t = CpuClock::now();
        if (LayerWrite(a)) diskLayer = Ms(t);
        t = CpuClock::now();
        if (GsfWrite(b)) diskGsf = Ms(t);
        std::remove(a.c_str());
        std::remove(b.c_str());
        rmdir(disk);
    }
    const int sites = kFolders * kSitesPerFolder;
    std::printf("%d sites in %d folders, best of %d runs, files in %s (%ld bytes)\n", sites, kFolders, kRuns, tmpl,
                [&] { std::string s; ReadWholeFile(layerFile, s); return static_cast<long>(s.size()); }());
    Row("write (build + whole-file commit)", Best(lw), Best(gw), "(printed beside libgsf's own)");
    Row("read (open + every site)", Best(lr), Best(gr), "(goal: ratio >= 0.9, layer < 100 ms)");
    if (diskLayer >= 0 && diskGsf >= 0) Row("write to disk (/var/tmp), one run", diskLayer, diskGsf, "(for information)");
    std::printf("records read back whole: layer %d, libgsf %d, each other's files %d of %d\n", layerGood, gsfGood,
                crossGood, 2 * sites);
    ok = layerGood == sites && gsfGood == sites && crossGood == 2 * sites && Best(lr) < 100 &&
              Best(gr) / Best(lr) >= 0.9;
    std::printf("%s\n", ok ? "all goals met" : "GOAL MISSED");
    std::remove(layerFile.c_str());
    std::remove(gsfFile.c_str());
    rmdir(dir.c_str());
    return ok ? 0 : 4;
}
