// Terminal core: screen buffer, scroll-back and the byte-level VT100/ANSI parser (sans-I/O, no Qt).
#pragma once

#include <cassert>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace norva {

// Cell attribute word, one per cell.
//   bits 0-2 foreground 0-7, bit 3 bright (with 0-2 the palette index 0-15),
//   bits 4-6 background 0-7, bit 7 blink, bit 9 line-drawing glyph,
//   bit 12 reverse video, bit 15 underline. Bits 8, 10, 11, 13, 14 are never set.
namespace attr {
constexpr std::uint16_t FgMask = 0x0007;
constexpr std::uint16_t Bright = 0x0008;
constexpr std::uint16_t BgMask = 0x0070;
constexpr std::uint16_t Blink = 0x0080;
constexpr std::uint16_t LineDraw = 0x0200;
constexpr std::uint16_t Reverse = 0x1000;
constexpr std::uint16_t Underline = 0x8000;
constexpr std::uint16_t Normal = 7;       // light grey on black
constexpr std::uint16_t NormalBold = 15;  // bright white on black (DefaultBold)
}  // namespace attr

// One screen or scroll-back line: 133 cells (columns 0..132). Column 132 lies
// beyond the widest screen and is reached only while auto-wrap is off.
struct TLine {
    static constexpr int Cells = 133;
    std::uint8_t Text[Cells];
    std::uint16_t Attr[Cells];

    TLine() { Clear(attr::Normal); }  // blanks, attribute 7
    // Every text byte blank (0x20), every attribute word set to a.
    void Clear(std::uint16_t a);
};
static_assert(sizeof(TLine) == 400, "133 text bytes, one pad byte, 133 attribute words");

// The two translation tables. PlainXlat maps every byte to itself.
extern const std::uint8_t PlainXlat[256];
extern const std::uint8_t LineDrawXlat[256];

// Changed cells: least/greatest column and row, inclusive. A mark may name the
// column ColCount or the row RowCount (the painter invalidates up to the next
// cell edge). Empty is Left 9999 / Right -1, Top 9999 / Bottom -1.
struct TDirtyRect {
    int Left = 9999, Top = 9999, Right = -1, Bottom = -1;
    bool Empty() const { return Right < Left || Bottom < Top; }
};

// The screen model of one terminal: cells of the visible rows and of a
// scroll-back, the cursor, the scroll region, and the parser that turns the
// host's bytes into cell changes. Bytes are stored one per cell as they
// arrive (a Big5 character takes two cells); it paints nothing.
//
// Row numbering: screen rows 0..RowCount()-1 from the top; scroll-back rows
// -1 (newest) .. -BackRowCount(). Scroll-back lines in use are OldestRow..-1;
// rows below OldestRow hold nothing meaningful (the view never shows them).
// At most BackRowCount()-1 scroll-back lines are held (none with 0 or 1).
// Storage is one ring of lines, so a full-screen scroll costs O(1).
class TScreen {
public:
    static constexpr int MaxBackRows = 8192;
    static constexpr int MaxCol = TLine::Cells - 1;  // 132
    static constexpr int EscCapacity = 80;

    TScreen();  // 25 x 80, no scroll-back, region 0..24, Attribute 7, AutoWrap on

    // --- cursor, region, attribute -------------------------------------
    int Row() const { return row_; }            // 0..RowCount()-1
    int Col() const { return col_; }            // 0..132; ColCount() is the wrap state
    int SavedRow() const { return savedRow_; }  // -1: none saved (never reset)
    int SavedCol() const { return savedCol_; }
    int RegionTop() const { return regionTop_; }  // scroll region, inclusive
    int RegionBottom() const { return regionBottom_; }
    std::uint16_t Attribute() const { return attribute_; }  // given to stored glyphs
    bool Reverse() const { return reverse_; }      // SGR 7: ORs bit 12 into Attribute on every glyph
    bool Underline() const { return underline_; }  // SGR 4: ORs bit 15 into Attribute on every glyph
    int OldestRow() const { return oldestRow_; }   // 0 or negative: oldest scroll-back row in use
    // The control's background colour, kept here for it.
    std::uint32_t BackColor() const { return backColor_; }
    void SetBackColor(std::uint32_t c) { backColor_ = c; }

    // --- parser state (persists across chunks) ---------------------------
    bool InEscape() const { return inEscape_; }
    // The bytes collected after ESC so far.
    std::string_view EscText() const {
        return {reinterpret_cast<const char*>(escBuffer_), static_cast<std::size_t>(escLength_)};
    }
    int LiteralCount() const { return literalCount_; }  // bytes left in a literal run (CSI 1;n I)
    bool XlatOn() const { return xlatOn_; }             // line-drawing translation in force
    bool XlatDefault() const { return xlatDefault_; }   // what XlatOn becomes on every ESC ( designation
    // The control's Xlat switch: XlatDefault and XlatOn both become on.
    void SetXlatDefault(bool on) { xlatOn_ = xlatDefault_ = on; }

    // --- flags kept for the control and the panel -------------------------
    bool Focused() const { return focused_; }
    void SetFocused(bool b) { focused_ = b; }
    bool AutoWrap() const { return autoWrap_; }  // DEC private mode 7; a site's setting applies it too
    void SetAutoWrap(bool b) { autoWrap_ = b; }
    bool CursorHidden() const { return cursorHidden_; }  // DEC private mode 25 reset
    bool MouseMode() const { return mouseMode_; }        // DEC private mode 1000
    bool DefaultBold() const { return defaultBold_; }    // resets give 15 instead of 7
    void SetDefaultBold(bool b) { defaultBold_ = b; }

    // --- dirty tracking ---------------------------------------------------
    bool AllInvalid() const { return allInvalid_; }  // the whole view must be repainted
    const TDirtyRect& Dirty() const { return dirty_; }

    // --- hooks (one handler each) -----------------------------------------
    std::function<void(TScreen&)> OnCursorVisible;        // private mode 25 changed
    std::function<void(TScreen&)> OnBell;                 // BEL
    std::function<void()> OnInfoBeep;  // an escape text reached 80 bytes and was abandoned

    // --- sizes ------------------------------------------------------------
    int RowCount() const { return rowCount_; }
    int ColCount() const { return colCount_; }
    int BackRowCount() const { return backRowCount_; }
    // Resizes keeping the content anchored at the bottom: growing by k pulls the
    // k newest scroll-back lines (blank where none are held) into the top of
    // the screen, shrinking turns the top k rows into the newest scroll-back.
    // The region becomes the whole screen, the cursor keeps its distance from
    // the bottom and is clamped onto the screen, OldestRow follows by k.
    // Every resize sets AllInvalid. A smaller scroll-back keeps the newest lines
    // and brings OldestRow within it.
    void SetRowCount(int n);           // n clamped to 1..MaxRows
    void SetBackRowCount(int n);       // n clamped to 0..MaxBackRows
    void SetColCount(int n);           // n clamped to 1..132; lines always hold 133 cells
    static constexpr int MaxRows = 1000;

    // --- lines ------------------------------------------------------------
    // Screen rows 0..RowCount()-1 and scroll-back rows -1..-BackRowCount().
    // A row at or beyond RowCount() means the bottom row; one below
    // -BackRowCount() means the oldest. The reference stays valid until the
    // next byte is fed or the screen is resized.
    TLine& LineAt(int row);
    const TLine& LineAt(int row) const;
    void PutLine(int row, const TLine& line);  // copies the cells into that row

    // --- operations ---------------------------------------------------------
    void FeedChar(std::uint8_t ch);
    void FeedString(std::string_view s);
    void MoveCursor(int col, int row);  // clamps to 0..ColCount()-1 / 0..RowCount()-1
    void ClearAll();                    // every screen row cleared with Attribute, cursor home, AllInvalid
    void ScrollRegionUp();
    void ScrollRegionDown();
    void ResetDirty();                  // Dirty empty, AllInvalid off
    void MarkDirty(int row, int col);
    // Forgets any half-read sequence, literal run and line-drawing switch and
    // resets the attribute, so a new connection starts clean. The terminal
    // calls it on connect, before its ClearAll.
    void ResetParser();

private:
    void ResizeLineArray(int n);
    // Layout index 0 is the bottom screen row, RowCount-1 the top one and
    // RowCount-1+k scroll-back row -k; the ring maps it onto store_.
    TLine& Slot(int index) {
        const int total = static_cast<int>(store_.size());
        assert(index >= 0 && index < total);
        int k = base_ + index;
        if (k >= total) k -= total;
        return store_[static_cast<std::size_t>(k)];
    }
    const TLine& Slot(int index) const { return const_cast<TScreen*>(this)->Slot(index); }
    void CopySlot(int to, int from);
    int IndexOf(int row) const;
    std::uint16_t ResetValue() const { return defaultBold_ ? attr::NormalBold : attr::Normal; }

    void PutGlyph(std::uint8_t ch);
    const std::uint8_t* PutRun(const std::uint8_t* p, const std::uint8_t* end);
    void LineFeed();
    void ReverseIndex();
    void SaveCursor();
    void RestoreCursor();
    void Collect(std::uint8_t ch);
    void Final(std::uint8_t ch);
    void Dispatch(std::uint8_t ch);
    void DispatchCsi(std::uint8_t ch);
    int ReadEscapeNumber(int& pos) const;
    void SetGraphicRendition();
    void PrivateCommand(int p1, int p2, bool hasP2);
    void PrivateMode(bool set);
    void EraseToLineEnd();
    void EraseDisplay(int n);
    void InsertChars(int n);
    void DeleteChars(int n);
    void EraseChars(int n);
    void InsertLines(int n);
    void DeleteLines(int n);
    void SetScrollRegion(int top, int bottom);
    void ClampRegion();
    void Append(std::uint8_t ch);

    int row_ = 0;
    int col_ = 0;
    int savedRow_ = -1;
    int savedCol_ = 0;
    int regionTop_ = 0;
    int regionBottom_ = 24;
    std::uint16_t attribute_ = attr::Normal;
    bool reverse_ = false;
    bool underline_ = false;
    int oldestRow_ = 0;
    std::uint32_t backColor_ = 0;

    std::uint8_t escBuffer_[EscCapacity] = {};
    int escLength_ = 0;
    bool inEscape_ = false;
    int literalCount_ = 0;
    int translated_ = 0;  // 1 while the byte being stored came through LineDrawXlat
    const std::uint8_t* table_ = PlainXlat;  // PlainXlat or LineDrawXlat
    bool xlatOn_ = false;
    bool xlatDefault_ = false;

    bool focused_ = false;
    bool autoWrap_ = true;
    bool cursorHidden_ = false;
    bool mouseMode_ = false;
    bool defaultBold_ = false;

    bool allInvalid_ = false;
    TDirtyRect dirty_;

    std::vector<TLine> store_;  // ring of RowCount + BackRowCount lines
    int base_ = 0;              // store_ index of layout index 0 (the bottom row)
    int rowCount_ = 25;
    int colCount_ = 80;
    int backRowCount_ = 0;
    bool oscEsc_ = false;       // an ESC ended an operating-system command; a backslash next ends it
};

}  // namespace norva
