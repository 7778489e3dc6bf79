// Terminal core fuzz target: random streams and resizes must keep the screen's invariants.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "term/screen/screen.h"

namespace {

void Fail(const char* what, const norva::TScreen& s) {
    std::fprintf(stderr, "broken invariant: %s (row %d col %d rows %d cols %d back %d oldest %d region %d-%d)\n", what,
                 s.Row(), s.Col(), s.RowCount(), s.ColCount(), s.BackRowCount(), s.OldestRow(), s.RegionTop(), s.RegionBottom());
    std::abort();
}

void Check(const norva::TScreen& s) {
    if (s.Row() < 0 || s.Row() >= s.RowCount()) Fail("row off the screen", s);
    if (s.Col() < 0 || s.Col() > norva::TScreen::MaxCol) Fail("column outside the line", s);
    const int held = s.BackRowCount() > 1 ? s.BackRowCount() - 1 : 0;
    if (s.OldestRow() > 0 || s.OldestRow() < -held) Fail("oldest row out of range", s);
    if (s.RegionTop() < 0 || s.RegionTop() > s.RegionBottom() || s.RegionBottom() >= s.RowCount()) Fail("bad region", s);
    if (s.EscText().size() > norva::TScreen::EscCapacity) Fail("escape buffer overrun", s);
    if (s.LiteralCount() < 0) Fail("negative literal run", s);
    if (s.Attribute() & 0x6D00) Fail("attribute bit that is never set", s);  // bits 8, 10, 11, 13, 14
}

// Touches every line the view could show; ASan reports a line index out of range.
void TouchLines(const norva::TScreen& s) {
    unsigned sum = 0;
    for (int r = s.OldestRow(); r < s.RowCount(); ++r) sum += s.LineAt(r).Text[norva::TScreen::MaxCol];
    sum += s.LineAt(-s.BackRowCount()).Attr[0];
    if (sum == 0xFFFFFFFFu) std::abort();  // keeps the loop from being optimised away
}

}  // namespace

// Input: a sequence of records. A control byte below 0xF0 feeds the next
// (c % 64) + 1 bytes, byte by byte when bit 6 is set, else as one string; 0xF0 and above
// resize rows, scroll-back or columns from the two bytes that follow.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    norva::TScreen s;
    s.SetRowCount(6);
    s.SetColCount(12);
    s.SetBackRowCount(4);
    s.OnInfoBeep = [] {};
    s.OnBell = [](norva::TScreen&) {};
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t c = data[i++];
        if (c >= 0xF0) {
            if (i + 2 > size) break;
            const int v = static_cast<std::int8_t>(data[i]) * 256 + data[i + 1];
            i += 2;
            switch (c & 3) {
            case 0: s.SetRowCount(v % 64); break;
            case 1: s.SetBackRowCount(v < 0 || v > 30000 ? v : v % 300); break;  // out-of-range values too
            case 2: s.SetColCount(v % 160); break;
            default: s.SetXlatDefault((v & 1) != 0); break;
            }
            Check(s);
            TouchLines(s);
            continue;
        }
        const std::size_t n = std::min<std::size_t>((c % 64) + 1, size - i);
        if (c & 0x40) {
            for (std::size_t k = 0; k < n; ++k) {
                s.FeedChar(data[i + k]);
                Check(s);
            }
        } else {
            s.FeedString(std::string_view(reinterpret_cast<const char*>(data + i), n));
            Check(s);
        }
        i += n;
        TouchLines(s);
    }
    return 0;
}
