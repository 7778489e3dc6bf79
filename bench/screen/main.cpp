// Benchmark: screen parser MB/s on plain Big5 text and on board art, against libvterm; memory per scroll-back line.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "term/screen/screen.h"

#ifdef NORVA_HAVE_VTERM
#include <vterm.h>
#endif

// Counts heap allocations, to show that feeding allocates nothing.
static std::size_t g_allocations = 0;
// Every heap allocation in the program goes through this counter. A zero-byte request still gets
// one byte of malloc, and a failed malloc throws as the standard operator does.
void* operator new(std::size_t n) {
    ++g_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Both deletes free with free(), matching the malloc in the replacement new.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr std::size_t kStreamBytes = 16u << 20;

// A Big5 character from the common hanzi range (A440..C67E), trail bytes never in 80..A0.
void Hanzi(std::mt19937& rng, std::string& out) {
    // Lead bytes run from 0xA4 to 0xC5. The 157 trail values skip 0x7F to 0xA0, so 0 becomes 0x40,
    // 62 becomes 0x7E, 63 becomes 0xA1 and 156 becomes 0xFE.
    const int lead = 0xA4 + static_cast<int>(rng() % 0x22);
    int trail = static_cast<int>(rng() % 157);
    trail = trail < 63 ? 0x40 + trail : 0xA1 + (trail - 63);
    out += static_cast<char>(lead);
    out += static_cast<char>(trail);
}

std::string PlainBig5(std::size_t bytes) {
    std::mt19937 rng(1);
    std::string out;
    out.reserve(bytes + 128);
    while (out.size() < bytes) {
        // Lines are 20 to 77 columns wide, filled in steps of two columns: either two spaces or
        // one two-byte hanzi.
        const int width = 20 + static_cast<int>(rng() % 58);
        for (int col = 0; col < width; col += 2) {
            if (rng() % 6 == 0)
                out += "  ";
            else
                Hanzi(rng, out);
        }
        out += "\r\n";
    }
    // Truncating to the exact size may cut the last character or CRLF in half.
    out.resize(bytes);
    return out;
}

// Colour changes every few characters, cursor jumps, line graphics, Big5 text and scrolling.
std::string BoardArt(std::size_t bytes) {
    std::mt19937 rng(2);
    std::string out;
    out.reserve(bytes + 256);
    int lines = 0;
    while (out.size() < bytes) {
        // On every 30th line the cursor goes to row 25, column 1, and twelve line breaks push rows
        // into the scroll-back.
        if (++lines % 30 == 0) {
            out += "\x1b[25;1H";
            for (int i = 0; i < 12; ++i) out += "\r\n";  // scroll a part of a page into the scroll-back
        }
        out += "\x1b[" + std::to_string(1 + rng() % 24) + ";1H";
        int col = 0;
        // A run can take col past 76 by a few columns; each line then ends with an attribute reset
        // and an erase to the end of the line.
        while (col < 76) {
            // Each run gets a random attribute, either 0 or 1, plus a foreground 30 to 37 and a
            // background 40 to 47.
            out += "\x1b[" + std::to_string(rng() % 2) + ";3" + std::to_string(rng() % 8) + ";4" +
                   std::to_string(rng() % 8) + "m";
            const int run = 2 + static_cast<int>(rng() % 5);
            switch (rng() % 4) {
            case 0:
                // SO and SI bracket a run of one of eleven letters from the VT100 line-drawing
                // set.
                out += "\x0e";
                out.append(static_cast<std::size_t>(run), "qxlkjmtuvwn"[rng() % 11]);
                out += "\x0f";
                col += run;
                break;
            case 1: out.append(static_cast<std::size_t>(run), static_cast<char>('A' + rng() % 26)); col += run; break;
            default:
                for (int i = 0; i < run; i += 2) Hanzi(rng, out);
                // One hanzi is emitted per two columns, rounding up, so col advances by run
                // rounded up to even. A run of 3 writes 2 hanzi and adds 4.
                col += run + (run & 1);
            }
        }
        out += "\x1b[m\x1b[K";
    }
    out.resize(bytes);
    return out;
}

// The best of three timings is taken, and each timing includes the setup inside run.
double Seconds(const std::function<void()>& run) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

double OursMBs(const std::string& stream) {
    const double s = Seconds([&] {
        norva::TScreen screen;
        screen.SetBackRowCount(1000);
        for (std::size_t i = 0; i < stream.size(); i += 2048)  // chunks as a connection delivers them
            screen.FeedString(std::string_view(stream).substr(i, 2048));
        if (screen.Row() < 0) std::puts("");
    });
    // For example, 16 MiB in 0.1 s gives 16,777,216 / 0.1 / 1e6 ≈ 167.8 MB/s.
    return static_cast<double>(stream.size()) / s / 1e6;
}

#ifdef NORVA_HAVE_VTERM
// A scroll-back of 1000 lines kept for libvterm too, so both sides keep what scrolls off.
struct VtermBack {
    // This is a ring of 1000 rows of 80 cells; next is the row to be written next.
    std::vector<VTermScreenCell> cells;
    int next = 0;
};

int PushLine(int cols, const VTermScreenCell* cells, void* user) {
    auto* back = static_cast<VtermBack*>(user);
    // Rows wider than 80 cells are cut to 80. Once the ring is full, the oldest row is
    // overwritten.
    std::memcpy(&back->cells[static_cast<std::size_t>(back->next) * 80], cells,
                sizeof(VTermScreenCell) * static_cast<std::size_t>(std::min(cols, 80)));
    back->next = (back->next + 1) % 1000;
    return 1;
}

double VtermMBs(const std::string& stream) {
    const double s = Seconds([&] {
        VtermBack back;
        back.cells.resize(80 * 1000);
        VTerm* vt = vterm_new(25, 80);
        // UTF-8 decoding is turned off so the Big5 bytes are not taken as UTF-8.
        vterm_set_utf8(vt, 0);
        VTermScreen* screen = vterm_obtain_screen(vt);
        VTermScreenCallbacks cb;
        // Zeroing the struct leaves every callback except sb_pushline unset.
        std::memset(&cb, 0, sizeof cb);
        cb.sb_pushline = &PushLine;
        vterm_screen_set_callbacks(screen, &cb, &back);
        vterm_screen_reset(screen, 1);
        for (std::size_t i = 0; i < stream.size(); i += 2048)
            vterm_input_write(vt, stream.data() + i, std::min<std::size_t>(2048, stream.size() - i));
        vterm_free(vt);
    });
    return static_cast<double>(stream.size()) / s / 1e6;
}
#endif

// Heap allocations made while a stream is fed (the screen is set up before).
std::size_t AllocationsWhileFeeding(const std::string& stream) {
    norva::TScreen screen;
    screen.SetBackRowCount(1000);
    // The snapshot is taken after construction and SetBackRowCount, so only allocations made by
    // FeedString are counted.
    const std::size_t before = g_allocations;
    for (std::size_t i = 0; i < stream.size(); i += 2048) screen.FeedString(std::string_view(stream).substr(i, 2048));
    return g_allocations - before;
}

// uordblks is the heap in use; the difference across SetBackRowCount is what 8192 scroll-back
// lines cost.
double BytesPerBackLine() {
    const int lines = 8192;
    const auto before = mallinfo2().uordblks;
    auto* screen = new norva::TScreen;
    const auto small = mallinfo2().uordblks;
    screen->SetBackRowCount(lines);
    const auto big = mallinfo2().uordblks;
    delete screen;
    (void)before;
    // A growth of 1,048,576 bytes, for instance, works out to 128 bytes per line.
    return static_cast<double>(big - small) / lines;
}

}  // namespace

int main() {
    // Each stream is built once and reused by every timed run and by the allocation count.
    const std::string plain = PlainBig5(kStreamBytes);
    const std::string art = BoardArt(kStreamBytes);
    const struct {
        const char* name;
        const std::string* data;
    } streams[] = {{"plain Big5 text", &plain}, {"board art", &art}};
    std::printf("screen parser, %zu MB per stream, best of 3, 2048-byte chunks, 1000 scroll-back lines\n",
                kStreamBytes >> 20);
    for (const auto& s : streams) {
        const double ours = OursMBs(*s.data);
#ifdef NORVA_HAVE_VTERM
        const double theirs = VtermMBs(*s.data);
        std::printf("  %-16s ours %8.1f MB/s   libvterm %8.1f MB/s   ratio %.2fx\n", s.name, ours, theirs,
                    ours / theirs);
#else
        std::printf("  %-16s ours %8.1f MB/s   (libvterm not built in)\n", s.name, ours);
#endif
        std::printf("  %-16s heap allocations while feeding: %zu\n", "", AllocationsWhileFeeding(*s.data));
    }
    std::printf("memory per scroll-back line: %.1f bytes (text and attributes: %zu bytes of cells)\n",
                BytesPerBackLine(), sizeof(norva::TLine::Text) + sizeof(norva::TLine::Attr));
    return 0;
}
