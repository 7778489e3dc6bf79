// Terminal control widget: paints a TScreen with its palette, figures, caret and marks, and runs the function-key hook.
//
// Painting goes through the plan of renderplan.h; this class owns the Qt side: the font
// and its metrics, a glyph cache, the caret (drawn here, blinking on a timer, and told to
// the input method), focus, the scroll bar and the key events. BlinkPhase is shared by
// every terminal of the process.
#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QFont>
#include <QHash>
#include <QPointer>
#include <QRegion>
#include <QScrollBar>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/codepage.h"
#include "term/framepace.h"
#include "term/funckeys.h"
#include "term/glyphcache.h"
#include "term/geometry.h"
#include "term/keyhook.h"
#include "term/renderplan.h"
#include "term/screen/screen.h"
#include "term/shadetiles.h"

class QTimer;
class QGlyphRun;

namespace norva {

class TCustomEmulVT : public QWidget {
    Q_OBJECT
public:
    using TFuncActionEvent = std::function<void(TCustomEmulVT* sender, const TFuncKey& key)>;

    explicit TCustomEmulVT(QWidget* parent = nullptr);
    ~TCustomEmulVT() override;

    TScreen Screen;
    // Where cells lie in client pixels (the font's measure, the zooms, the margins).
    const TTermGeometry& Geo() const { return geo_; }

    // --- properties -------------------------------------------------------------
    int Rows() const { return Screen.RowCount(); }
    void SetRows(int n);  // 1..50
    int Cols() const { return Screen.ColCount(); }
    void SetCols(int n);  // 1..132
    int BackRows() const { return Screen.BackRowCount(); }
    void SetBackRows(int n);
    QColor BackColor() const;
    void SetBackColor(const QColor& c);
    int LineHeight() const { return geo_.LineHeight(); }
    void SetLineHeight(int h) { geo_.SetLineHeight(h); }
    int CharWidth() const { return geo_.CharWidth(); }
    void SetCharWidth(int w) { geo_.SetCharWidth(w); }
    void SetCharZoom(float z) { geo_.SetCharZoom(z); }
    void SetLineZoom(float z) { geo_.SetLineZoom(z); }
    bool Xlat() const { return !Screen.XlatDefault(); }
    void SetXlat(bool v) { Screen.SetXlatDefault(!v); }
    const QFont& Font() const { return font_; }
    // Takes a font; Windows face names go through the alias table first.
    void SetFont(const QFont& f);
    void SetFont(const QString& face, int pointSize);
    int InternalLeading() const { return internalLeading_; }
    // The code page pairs are decoded with for painting and typed text encoded with.
    CodePage TextCodePage() const { return textCodePage_; }
    void SetTextCodePage(CodePage cp) { textCodePage_ = cp; }

    // Line-drawing bytes drawn as figures.
    bool GraphicDraw() const { return graphicDraw_; }
    void SetGraphicDraw(bool b) { graphicDraw_ = b; }
    bool SingleCharPaint() const { return singleCharPaint_; }
    void SetSingleCharPaint(bool b);
    bool NoScrollBar() const { return noScrollBar_; }
    void SetNoScrollBar(bool b);
    // Links under the mouse are marked and reported.
    bool ParseURL() const { return parseURL_; }
    void SetParseURL(bool b) {
        parseURL_ = b;
        if (!b) DropPointerMarks();  // a link marked before is no longer one
    }
    TCaretType CaretType() const { return caretType_; }
    void SetCaretType(TCaretType t);
    TSelectMode SelectMode() const { return selectMode_; }
    void SetSelectMode(TSelectMode m);
    // The shape of the selection being dragged or kept: a block when its drag began with
    // Alt held (or Ctrl+Alt, which window managers leave to the program), else the
    // switch's.
    TSelectMode SelectionMode() const { return blockDrag_ ? smBlock : selectMode_; }

    // --- colours ------------------------------------------------------------------
    QColor GetPaletteColor(int i) const;
    void SetPaletteColor(int i, const QColor& c);
    void SetDefaultBold(bool b) { Screen.SetDefaultBold(b); }

    // --- view -------------------------------------------------------------------------
    QScrollBar* VScrollBar() const { return scrollBar_; }
    void SetVScrollBar(QScrollBar* bar);
    int TopLine() const { return topLine_; }
    void SetTopLine(int n);
    // Sets the bar's range and brings TopLine within it (also without a bar).
    void UpdateScrollRange();
    // The rows a page of the view shows, and TopLine's range: the oldest scroll-back row
    // held, to the top row that leaves the screen's last row at the view's bottom.
    int PageRows() const;
    std::pair<int, int> TopLineRange() const;
    void ScrollToLine(int n) { ScrollBarMoved(n); }

    // --- marks (client pixels, Top -1 = none) -------------------------------------
    const TRect& Selection() const { return selection_; }
    // Shows s as the selection (the telnet terminal's drag sets it).
    void SetSelection(const TRect& s) { selection_ = s; }
    const TRect& LinkRect() const { return linkRect_; }
    const TRect& HoverLine() const { return hoverLine_; }
    // The mouse is captured for a drag selection.
    bool Captured() const { return captured_; }

    // --- geometry ---------------------------------------------------------------------
    int PixelToRow(int y) const { return geo_.PixelToRow(y); }
    int PixelToCol(int x) const { return geo_.PixelToCol(x); }
    int RowTopAt(int y) const { return geo_.RowTopAt(y); }
    int ColLeftAt(int x) const { return geo_.ColLeftAt(x); }
    int GetRowHeight(int i) const { return geo_.GetRowHeight(i); }
    int GetColWidth(int i) const { return geo_.GetColWidth(i); }
    TRect GetTextRect() const { return geo_.GetTextRect(Rows(), Cols()); }
    void CenterText();
    void MeasureFont();

    // --- feeding ------------------------------------------------------------------------
    void WriteByte(std::uint8_t b);
    // The same as WriteByte for each byte in turn, taken in bulk.
    void WriteBytes(std::string_view bytes);
    void ClearScreen() { Screen.ClearAll(); }
    void UpdateScreen();
    void UpdateCaretPos() { PlaceCaret(); }
    // The blink phase: blinking text shown, hidden, or turned over with its cells repainted.
    enum class TBlink { Shown, Hidden, Toggle };
    void Blink(TBlink step);
    // On: blinking text is hidden. One phase for every terminal of the process.
    static bool BlinkPhase() { return blinkPhase_; }

    // --- caret ----------------------------------------------------------------------------
    // Top-left of the caret in client pixels ((-50, -50) when out of sight).
    QPoint caretPos() const { return caretPos_; }
    QRect caretRect() const;
    void RecreateCaret();
    void PlaceCaret();
    void ShowCaret();
    void HideCaret();

    // --- keys ---------------------------------------------------------------------------------
    TKeyDownEvent OnKeyDown;
    TFuncActionEvent OnFuncAction;
    // Date-time as days (QDateTime msecs / 86400000) of the last function-key lookup or
    // string sent; StampSend sets it to now (a keep-alive sent counts too).
    double LastSendTime() const { return lastSendTime_; }
    void StampSend() { lastSendTime_ = Now(); }
    std::function<double()> Clock;  // now; the system clock unless replaced
    double Now() const;
    void ResetFuncKeys() { norva::ResetFuncKeys(funcKeys_); }
    bool LoadFuncKeys(const std::string& fileName) { return norva::LoadFuncKeys(funcKeys_, fileName); }
    bool ProcessFuncKey(std::uint8_t scan, std::uint8_t shift, bool ext);

    // Sends function-key texts; the default types each byte.
    virtual void SendKeyBuffer(const char* buffer, int len);
    // One typed byte; the default does nothing.
    virtual void KeyPress(std::uint8_t key);
    // Typed or composed text, already encoded; the default types each byte.
    virtual void TypeText(const std::string& bytes);

    // Renders the whole control into an image (for tests and the benchmark).
    QImage RenderToImage();
    TPaintParams PaintParams() const;

    QSize sizeHint() const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery q) const override;
    // The text an input method is composing (drawn at the cursor, not in the screen) and
    // the cell, in client pixels, where typed text goes: the composing cursor's while
    // composing, else the terminal cursor's.
    const std::u32string& Preedit() const { return preedit_; }
    QRect CaretCellRect() const;

protected:
    bool blockDrag_ = false;  // the selection's drag began with Alt
    // The marks (client pixels, Top -1 = none) and the drag's capture, which the telnet
    // terminal's mouse handling moves.
    TRect selection_ = kNoRect;
    TRect linkRect_ = kNoRect;
    TRect hoverLine_ = kNoRect;
    bool captured_ = false;
    double lastSendTime_ = 0;
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool focusNextPrevChild(bool) override { return false; }
    void ScrollBarMoved(int pos);
    // What the pointer marked (a link, a hover line) ends when other text comes under it;
    // the telnet terminal also tells its handlers.
    virtual void DropPointerMarks();
    void Paint(QPainter& p, const QRect& update);

private:
    void ClampTopLine();
    void MoveView(int top);
    void CursorVisibleChanged();
    void DrawGlyph(QPainter& p, const TPaintOp& op);
    void DrawFigureSpans(QPainter& p, const TPaintOp& op, const std::vector<TGlyphSpan>& spans);
    void UpdateRect(const TRect& r);
    // Asks for a repaint of r through the frame pacer (see framepace.h).
    void Invalidate(const QRect& r);
    void DrawHeld();
    KeyInput KeyFromEvent(const QKeyEvent& e) const;
    void SetPreedit(const std::u32string& text, int cursor);
    std::vector<TPreeditCell> PreeditCells(TPoint* caret) const;
    // Column (X) and screen row (Y) of the caret.
    TPoint CaretCell() const;

    static bool blinkPhase_;
    TTermGeometry geo_;
    TFuncKeyTable funcKeys_{};
    CodePage textCodePage_ = CodePage::Big5;
    bool graphicDraw_ = true;
    bool parseURL_ = false;
    std::array<TRgb, 16> colors_ = DefaultPalette();
    TRgb reverseTextColor_ = 0;
    TRgb reverseBackColor_ = 0xC0C0C0;
    bool caretEnabled_ = true;
    QFont font_;
    int internalLeading_ = 0;
    int ascent_ = 12;
    int pointSize_ = 12;
    bool singleCharPaint_ = true;
    bool noScrollBar_ = true;
    TCaretType caretType_ = ctBlock;
    TSelectMode selectMode_ = smBlock;
    QPointer<QScrollBar> scrollBar_;
    int topLine_ = 0;
    bool caretCreated_ = false;
    bool caretShown_ = false;
    bool caretPhase_ = true;
    QPoint caretPos_{-50, -50};
    QTimer* caretTimer_ = nullptr;
    TFramePacer pacer_;
    QElapsedTimer paceClock_;
    QTimer* paceTimer_ = nullptr;
    QRegion held_;   // changes waiting for the end of the frame
    TGlyphCache glyphs_;
    TShadeTiles shades_;
    std::vector<TPaintOp> ops_;
    std::u32string preedit_;
    int preeditCursor_ = 0;  // characters of preedit_ before the composing cursor
};

// The published face of the control: what the terminal program sets.
class TEmulVT : public TCustomEmulVT {
    Q_OBJECT
public:
    using TCustomEmulVT::TCustomEmulVT;
};

}  // namespace norva
