// Shared views: the read-only colour-text view over a TColorStringList (cell grid, blink,
// links, selection, copy, load and save).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QByteArray>
#include <QPoint>

#include "platform/codepage.h"
#include "shared/cellpaint.h"
#include "shared/colortext.h"
#include "shared/tcolor.h"

namespace norva {

// Column and row of the text; -1 while no selection was ever begun.
struct TextPos {
    int col = -1;
    int row = -1;
    bool operator==(const TextPos&) const = default;
};

// Shows the lines of a bound store in a grid of cells (one byte a cell, a Big5 pair
// over two), with the 16-colour palette, blinking text and underlined links. The line
// count is taken when a store is bound: lines appended later show after binding again;
// a store cleared or shortened meanwhile is read only up to its present size. A bound
// store is never owned and must outlive its binding (bind null before freeing it); the
// store made by SetStrings when none is bound belongs to the view.
class TTextView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // The view never scrolls further right than this column.
    static constexpr int kMaxColumns = 255;
    // The text starts this far from the view's left and top edges.
    static constexpr int kMarginLeft = 3;
    static constexpr int kMarginTop = 2;

    enum class ScrollCode { LineUp, LineDown, PageUp, PageDown, ThumbPosition, ThumbTrack, Top, Bottom, EndScroll };

    explicit TTextView(QWidget* parent = nullptr);
    ~TTextView() override;

    void SetColorList(TColorStringList* store);
    TColorStringList* ColorList() const { return store_; }
    // Reloads the bound store from lines (or a store of the view's own when none is
    // bound) and binds it again.
    void SetStrings(const std::vector<std::string>& lines);
    // The bound store's lines; empty without a store.
    const std::vector<std::string>& GetLines() const;
    // Rebinds the bound store, so lines added to it since show.
    void RefreshView() { SetColorList(store_); }

    // Reads a text file (lines end with CR LF, LF or a lone CR; a last line without an
    // end is kept). On failure shows "Can`t load document from file !" and leaves the
    // view empty. Returns whether the file was read.
    bool LoadFromFile(const QString& fileName);
    // The same with the path as the file system's bytes (a Big5 name is no UTF-8 text).
    bool LoadFromPath(const std::string& path);
    // Writes every line as colour text ended by CR LF, the whole file or nothing.
    // Returns false (the reason in error) when it could not be written.
    bool SaveAnsiToFile(const QString& fileName, std::string* error = nullptr) const;

    // The colour text of columns [startCol, endCol) of a line (see EncodeColorLine); a
    // line without attributes gives its bytes unchanged.
    std::string LineToAnsi(int row, int startCol, int endCol) const;

    // The bytes a copy puts on the clipboard: the selection, or everything, each row
    // followed by CR LF; nullopt with an empty store.
    std::optional<std::string> CopyText(bool ansi) const;
    // Puts CopyText on the clipboard (platform/clipboard.h: text with LF line ends, and
    // the bytes under the code page's own type). Nothing happens with an empty store.
    void CopyToClipboard();
    void CopyAnsiToClipboard();
    void SelectAll();
    void ClearSelection();

    void ScrollTo(int left, int top);
    void ScrollByCode(Qt::Orientation bar, ScrollCode code, int position = 0);
    void UpdateLayout();

    TColor Color() const { return color_; }
    void SetColor(TColor c);
    TColor FontColor() const { return fontColor_; }
    void SetFontColor(TColor c);
    void SetLinkColor(TColor c);
    void SetPromptColor(TColor c);
    CodePage TextCodePage() const { return codePage_; }
    // The code page the text's bytes are shown and copied in (Big5 at first).
    void SetTextCodePage(CodePage page);

    int LeftCol() const { return left_; }
    int TopLine() const { return top_; }
    int MaxLeft() const { return maxLeft_; }
    int MaxTop() const { return maxTop_; }
    int VisibleCols() const { return visibleCols_; }
    int VisibleRows() const { return visibleRows_; }
    int CharWidth() const { return grid_.cellWidth; }
    int LineHeight() const { return grid_.lineHeight; }
    // Where column 0 of the top line is drawn, in viewport pixels.
    QPoint TextOrigin() const { return {kMarginLeft, kMarginTop}; }
    TextPos Caret() const { return {caretCol_, caretRow_}; }
    TextPos SelStart() const { return selStart_; }
    TextPos SelEnd() const { return selEnd_; }
    bool SelectionMade() const { return selMade_; }
    // A selection is made and holds at least one character.
    bool HasSelection() const { return selMade_ && selStart_ != selEnd_; }
    bool BlinkPhase() const { return blinkOn_; }

    // One step of the blink timer: flips the phase and repaints the blinking cells.
    void BlinkTick();
    // How the view reports an error to the user; a message box by default.
    std::function<void(const QString& text, const QString& caption)> MessageSink;

signals:
    void clicked();
    void doubleClicked();
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    void keyPress(const QString& text);
    // HasSelection() changed, however the selection was made or dropped (keys, mouse,
    // SelectAll, a new text).
    void selectionChanged();
    // The bytes of the link double-clicked.
    void clickLink(const QByteArray& link);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    int LineCount() const;  // the count taken at binding, never past the store's size
    int LineLength(int row) const;
    void UpdateMetrics();
    QRect TextArea() const;  // the viewport without its margins
    void UpdateScrollBars();
    void SetCaretFromPoint(QPoint p);
    int ColumnAt(int pixelX, int row, int* pixelOut) const;
    void PlaceCaret(QPoint p);
    QRect CaretRect() const;
    void UpdateCaret();
    void RedrawRows(int from, int to);
    void AutoScrollStep();
    void PaintRow(QPainter& p, int row, int y, int fromCol, int toCol);
    void StyleRow(int row, int count);
    std::vector<CellStyle> styles_;
    QRegion BlinkRegion() const;
    QColor Q(TColor c) const;
    void Report(const QString& text, const QString& caption);

    TColorStringList* store_ = nullptr;
    std::unique_ptr<TColorStringList> ownStore_;
    int lineCount_ = 0;

    CellGrid grid_;
    QFont cellFont_;   // the view's font as the cells are drawn (CellFont)
    int visibleCols_ = 0, visibleRows_ = 0;
    int left_ = 0, top_ = 0, maxLeft_ = 1, maxTop_ = 1;
    int caretCol_ = 0, caretRow_ = 0, caretX_ = 0;
    TextPos selStart_, selEnd_;
    bool selMade_ = false;
    bool notedSelection_ = false;  // HasSelection() as last told by selectionChanged
    void NoteSelection();
    bool dragging_ = false;
    bool blinkOn_ = true;
    bool caretShown_ = true;
    int wheelAccum_ = 0;
    QPoint lastMouse_;
    bool syncingBars_ = false;

    TColor color_ = cl::Window;
    TColor fontColor_ = cl::WindowText;
    TColor linkColor_ = cl::Red;
    TColor promptColor_ = cl::WindowText;
    CodePage codePage_ = CodePage::Big5;

    QBasicTimer blinkTimer_, caretTimer_, autoScrollTimer_;
};

}  // namespace norva
