// Shared views: the colour-text view widget.
#include "shared/textview.h"

#include <algorithm>

#include <QFile>
#include <QImage>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimerEvent>

#include "platform/clipboard.h"
#include "platform/files.h"
#include "shared/qtbinding.h"
#include "shared/sgr.h"

namespace norva {
namespace {

constexpr int kBlinkMs = 500;

constexpr TColor kPalette[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                 0x808000, 0xC0C0C0, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF,
                                 0xFF0000, 0xFF00FF, 0xFFFF00, 0xC0C0C0};

// Integer division that rounds toward negative infinity, so a point above the text area falls in
// the row above. For example, FloorDiv(-1, 16) gives -((1 + 15) / 16) = -1, where plain division
// would give 0. FloorDiv(-16, 16) also gives -1.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Row-major order: a position on an earlier row comes first whatever its column. Equal positions
// are not Before each other.
bool Before(const TextPos& a, const TextPos& b) {
    return a.row < b.row || (a.row == b.row && a.col < b.col);
}

// Ends a line at CR LF, at a lone LF or at a lone CR. A trailing terminator adds no empty last
// line, and empty data gives no lines. For example, "a\r\n\nb" gives "a", "" and "b".
std::vector<std::string> SplitLines(const std::string& data) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < data.size(); ++i) {
        if (data[i] != '\r' && data[i] != '\n') continue;
        lines.emplace_back(data, start, i - start);
        // A CR directly followed by LF is one terminator, so the LF is skipped instead of starting
        // an extra empty line.
        if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < data.size()) lines.emplace_back(data, start);
    return lines;
}

void PutOnClipboard(const std::optional<std::string>& text, CodePage cp) {
    // A nullopt from CopyText leaves the clipboard untouched.
    if (text) PutClipboardBytes(*text, cp);
}

// The pixel rows, from the baseline (above it negative), that the glyphs reaching
// furthest up and down cover when drawn in f as the cells draw them.
std::pair<int, int> InkRows(const QFont& f) {
    static const QString kSample = QString::fromUtf8(
        "中兙國龘｜︳（）｛｝〔〕《》〈〉︽◇◆＿ˍ﹟√↑↓／＼∥∫∮’”█▉▁▔│┼╞╪╡╒╕╠╬╱╳gjpqy|_^");
    const QFontMetrics fm(f);
    // The image leaves two rows of room above the baseline and one below, so glyphs that reach
    // past the face's metrics still land inside it.
    const int room = 2 * fm.height() + 4;
    QImage img(fm.horizontalAdvance(kSample) + 2 * room, 3 * room, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setFont(f);
    p.setPen(Qt::black);
    const int base = 2 * room;
    p.drawText(QPoint(room, base), kSample);
    p.end();
    // Without any ink the result stays {0, -1}. UpdateMetrics then keeps the face's own ascent and
    // descent, since -0 and -1 + 1 are both 0.
    int top = 0, bottom = -1;
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        if (std::any_of(line, line + img.width(), [](QRgb c) { return c != qRgb(255, 255, 255); })) {
            top = std::min(top, y - base);
            bottom = std::max(bottom, y - base);
        }
    }
    return {top, bottom};
}

}  // namespace

TTextView::TTextView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::StyledPanel);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // The default sink shows a modal error box with no parent; callers may replace it.
    MessageSink = [](const QString& text, const QString& caption) {
        QMessageBox::critical(nullptr, caption, text);
    };
    // Metrics come first: UpdateLayout divides by the cell width and line height they set.
    UpdateMetrics();
    UpdateLayout();
    blinkTimer_.start(kBlinkMs, this);
}

TTextView::~TTextView() = default;

QColor TTextView::Q(TColor c) const { return ToQColor(c, palette()); }

// Lines appended after binding stay hidden until the next binding. A store that shrank is read
// only up to its present size.
int TTextView::LineCount() const { return store_ ? std::min(lineCount_, store_->Count()) : 0; }

int TTextView::LineLength(int row) const {
    // Rows outside the shown lines count as empty. Caret and selection positions may point past
    // the text.
    if (row < 0 || row >= LineCount()) return 0;
    return static_cast<int>(store_->Line(row).size());
}

void TTextView::SetColorList(TColorStringList* store) {
    store_ = store;
    // The count is taken here, and LineCount caps it by the store's present size.
    lineCount_ = store ? store->Count() : 0;
    selMade_ = false;
    selStart_ = selEnd_ = TextPos{};
    // Binding a store always resets the selection, caret and scroll position.
    caretCol_ = caretRow_ = caretX_ = 0;
    // The flag makes the scrollContentsBy calls caused by setValue repaint the whole viewport
    // instead of shifting pixels.
    syncingBars_ = true;
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    syncingBars_ = false;
    left_ = top_ = 0;
    UpdateLayout();
    viewport()->update();
    // This signals selectionChanged if a selection existed before the rebinding.
    NoteSelection();
}

void TTextView::SetStrings(const std::vector<std::string>& lines) {
    // A bound store, even one the view does not own, is refilled in place. A store of the view's
    // own is made only when nothing is bound.
    if (!store_) {
        if (!ownStore_) ownStore_ = std::make_unique<TColorStringList>();
        store_ = ownStore_.get();
    }
    store_->LoadFromStrings(lines);
    SetColorList(store_);
}

const std::vector<std::string>& TTextView::GetLines() const {
    // A static empty vector, so the returned reference stays valid without a store.
    static const std::vector<std::string> kNone;
    return store_ ? store_->Lines() : kNone;
}

void TTextView::Report(const QString& text, const QString& caption) {
    if (MessageSink) MessageSink(text, caption);
}

bool TTextView::LoadFromFile(const QString& fileName) {
    return LoadFromPath(QFile::encodeName(fileName).toStdString());
}

bool TTextView::LoadFromPath(const std::string& path) {
    std::string data;
    // An empty path fails without touching the file system.
    const bool ok = !path.empty() && ReadWholeFile(path, data);
    if (!ok) {
        data.clear();
        Report(QStringLiteral("Can`t load document from file !"), QStringLiteral("Error"));
    }
    // The view is reloaded even on failure, with no lines, so a failed load leaves it empty.
    SetStrings(SplitLines(data));
    return ok;
}

bool TTextView::SaveAnsiToFile(const QString& fileName, std::string* error) const {
    std::string data;
    // This uses the store's present count, not the count taken at binding, so lines appended since
    // binding are written too.
    const int n = store_ ? store_->Count() : 0;
    for (int r = 0; r < n; ++r) {
        data += LineToAnsi(r, 0, static_cast<int>(store_->Line(r).size()));
        data += "\r\n";
    }
    return WriteFileAtomic(QFile::encodeName(fileName).toStdString(), data, 0644, error);
}

std::string TTextView::LineToAnsi(int row, int startCol, int endCol) const {
    if (!store_ || row < 0 || row >= store_->Count()) return {};
    const std::string& text = store_->Line(row);
    const int len = static_cast<int>(text.size());
    // Columns are clamped into the line, with start kept at or before end. For example, (5, 100)
    // on an 8-byte line covers columns 5 to 8, and (9, 3) covers nothing.
    endCol = std::clamp(endCol, 0, len);
    startCol = std::clamp(startCol, 0, endCol);
    const AttrBlock* a = store_->GetAttrs(row);
    if (!a) return text.substr(size_t(startCol), size_t(endCol - startCol));
    return EncodeColorLine(text, a->data(), size_t(startCol), size_t(endCol));
}

std::optional<std::string> TTextView::CopyText(bool ansi) const {
    const int count = LineCount();
    if (count == 0) return std::nullopt;
    const int last = count - 1;
    // With no selection the range is the whole text, from column 0 of row 0 to the end of the last
    // row.
    TextPos a{0, 0}, b{LineLength(last), last};
    if (selMade_ && selStart_.row >= 0 && selEnd_.row >= 0) {
        a = selStart_;
        b = selEnd_;
        // The selection may run backwards, from a drag upward, so its ends are put in reading
        // order.
        if (Before(b, a)) std::swap(a, b);
        // Ends on rows past the shown text are pulled back to the end of the last shown row.
        if (b.row > last) b = {LineLength(last), last};
        if (a.row > last) a = {LineLength(last), last};
    }
    auto piece = [&](int row, int s, int e) -> std::string {
        if (s >= e) return {};
        if (ansi) return LineToAnsi(row, s, e);
        return store_->Line(row).substr(size_t(s), size_t(e - s));
    };
    std::string out;
    for (int r = a.row; r <= b.row; ++r) {
        const int len = LineLength(r);
        // Only the first and last rows are cut. For example, a selection from column 2 of row 0 to
        // column 3 of row 1 takes row 0 from column 2 to its end, then columns 0 to 3 of row 1.
        const int s = r == a.row ? std::clamp(a.col, 0, len) : 0;
        const int e = r == b.row ? std::clamp(b.col, 0, len) : len;
        out += piece(r, s, e);
        // Every row, including the last, ends with CR LF.
        out += "\r\n";
    }
    return out;
}

void TTextView::SetTextCodePage(CodePage page) {
    if (page == codePage_) return;
    codePage_ = page;
    viewport()->update();
}

void TTextView::CopyToClipboard() { PutOnClipboard(CopyText(false), codePage_); }

void TTextView::CopyAnsiToClipboard() { PutOnClipboard(CopyText(true), codePage_); }

void TTextView::SelectAll() {
    const int count = LineCount();
    // An empty view keeps its selection state unchanged.
    if (count == 0) return;
    selStart_ = {0, 0};
    // The end column is one past the last byte, so the last row is selected whole.
    selEnd_ = {LineLength(count - 1), count - 1};
    selMade_ = true;
    viewport()->update();
    NoteSelection();
}

void TTextView::ClearSelection() {
    selMade_ = false;
    selStart_ = selEnd_ = TextPos{};
    viewport()->update();
    NoteSelection();
}

void TTextView::NoteSelection() {
    // The signal fires only when HasSelection() flips, not on every move of a selection's end.
    if (HasSelection() == notedSelection_) return;
    notedSelection_ = !notedSelection_;
    emit selectionChanged();
}

void TTextView::UpdateMetrics() {
    cellFont_ = CellFont(font());
    const QFontMetrics fm(cellFont_);
    // The width of '0' is taken as every cell's width, at least 1 so later divisions are safe.
    grid_.cellWidth = std::max(1, fm.horizontalAdvance(QLatin1Char('0')));
    // A row holds its glyphs whole: the face's ascent and descent, widened to the ink of
    // the glyphs that reach furthest up and down (full-width brackets and bars, arrows,
    // block and box drawing, some ideographs), which in the CJK faces, and in the faces
    // Qt falls back to for what a face lacks, lie past them. Rows just that tall: block
    // art still joins from row to row.
    const auto [inkTop, inkBottom] = InkRows(cellFont_);
    const int ascent = std::max(fm.ascent(), -inkTop);
    // inkBottom is the last inked pixel row, counted from 0 below the baseline. Ink through row 3
    // needs 4 pixels of descent.
    const int descent = std::max(fm.descent(), inkBottom + 1);
    grid_.lineHeight = std::max(1, ascent + descent);
    grid_.ascent = ascent;
    // Exactly: a face whose advance is a fraction of a pixel more or less than the cell
    // (DejaVu Sans Mono at 12 pixels: 7.22) drifts out of its cells along a run.
    const QFontMetricsF exact(cellFont_);
    bool fixed = true;
    for (int c = 0x20; c < 0x7F && fixed; ++c)
        fixed = exact.horizontalAdvance(QLatin1Char(char(c))) == grid_.cellWidth;
    grid_.asciiFixed = fixed;
}

QRect TTextView::TextArea() const {
    return viewport()->rect().adjusted(kMarginLeft, kMarginTop, 0, 0);
}

void TTextView::UpdateLayout() {
    const QSize size = TextArea().size();
    // Only whole cells count. For example, a 203-pixel text area with 8-pixel cells shows 25
    // columns.
    visibleCols_ = std::max(0, size.width()) / grid_.cellWidth;
    visibleRows_ = std::max(0, size.height()) / grid_.lineHeight;
    // Both limits are at least 1. Ten lines in a view of 20 rows still give a vertical range of 0
    // to 1.
    maxLeft_ = std::max(1, kMaxColumns - visibleCols_);
    maxTop_ = std::max(1, LineCount() - visibleRows_);
    // After a resize the old scroll position is clamped to the new limits.
    left_ = std::min(left_, maxLeft_);
    top_ = std::min(top_, maxTop_);
    UpdateScrollBars();
}

void TTextView::UpdateScrollBars() {
    syncingBars_ = true;
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    h->setRange(0, maxLeft_);
    h->setSingleStep(1);
    // One horizontal page is half the visible columns, the same step ScrollByCode uses.
    h->setPageStep(std::max(1, visibleCols_ / 2));
    h->setValue(left_);
    v->setRange(0, maxTop_);
    v->setSingleStep(1);
    v->setPageStep(std::max(1, visibleRows_));
    v->setValue(top_);
    syncingBars_ = false;
}

void TTextView::ScrollTo(int left, int top) {
    left = std::clamp(left, 0, maxLeft_);
    top = std::clamp(top, 0, maxTop_);
    // When nothing changes no bar is touched. Otherwise each setValue reaches scrollContentsBy,
    // which is where left_ and top_ change.
    if (left == left_ && top == top_) return;
    horizontalScrollBar()->setValue(left);
    verticalScrollBar()->setValue(top);
}

// Qt's pixel deltas are ignored. The shift is worked out from the bars' new values in cells, so
// left_ going from 5 to 7 with 8-pixel cells moves the text 16 pixels left.
void TTextView::scrollContentsBy(int, int) {
    const int left = horizontalScrollBar()->value();
    const int top = verticalScrollBar()->value();
    const int dx = (left_ - left) * grid_.cellWidth;
    const int dy = (top_ - top) * grid_.lineHeight;
    left_ = left;
    top_ = top;
    // While the bars are being set from code the whole viewport is repainted, because the cached
    // position may not match what is on screen.
    if (syncingBars_) {
        viewport()->update();
    } else if (dx != 0 || dy != 0) {
        viewport()->scroll(dx, dy, TextArea());  // the margins stay as they are
    }
}

void TTextView::ScrollByCode(Qt::Orientation bar, ScrollCode code, int position) {
    const bool horz = bar == Qt::Horizontal;
    // A horizontal page is half the visible columns and a vertical page is a full screen of rows.
    // Targets out of range are clamped by ScrollTo.
    const int page = horz ? visibleCols_ / 2 : visibleRows_;
    const int cur = horz ? left_ : top_;
    const int max = horz ? maxLeft_ : maxTop_;
    int to = cur;
    switch (code) {
    case ScrollCode::LineUp: to = cur - 1; break;
    case ScrollCode::LineDown: to = cur + 1; break;
    case ScrollCode::PageUp: to = cur - page; break;
    case ScrollCode::PageDown: to = cur + page; break;
    case ScrollCode::ThumbPosition:
    case ScrollCode::ThumbTrack: to = position; break;
    case ScrollCode::Top: to = 0; break;
    case ScrollCode::Bottom: to = max; break;
    case ScrollCode::EndScroll: break;
    }
    if (horz)
        ScrollTo(to, top_);
    else
        ScrollTo(left_, to);
}

void TTextView::SetCaretFromPoint(QPoint p) {
    int x = p.x() - kMarginLeft, y = p.y() - kMarginTop;
    // In the left margin, a view scrolled right gives the column just left of the view (pixel -1),
    // and an unscrolled one gives column 0.
    if (x < 0) x = left_ > 0 ? -1 : 0;
    // Likewise, above the text a scrolled view gives the row above the top one, through FloorDiv,
    // and an unscrolled one stays on row 0.
    if (y < 0) y = top_ > 0 ? -grid_.lineHeight : 0;
    // The row is not clamped to the text. Rows past it have length 0, so their column is 0.
    caretRow_ = FloorDiv(y, grid_.lineHeight) + top_;
    caretCol_ = ColumnAt(x + left_ * grid_.cellWidth, caretRow_, &caretX_);
}

int TTextView::ColumnAt(int pixelX, int row, int* pixelOut) const {
    const int len = LineLength(row);
    int col = 0;
    // A column is the whole cells left of the pixel, capped at the line's length so the caret can
    // sit after the last byte. With 8-pixel cells, pixel 20 on a 10-byte line gives column 2 at
    // pixel 16. Lines shorter than 2 bytes always give column 0.
    if (len >= 2 && pixelX > 0) col = std::min(len, pixelX / grid_.cellWidth);
    if (pixelOut) *pixelOut = col * grid_.cellWidth;
    return col;
}

QRect TTextView::CaretRect() const {
    // The caret is a 2-pixel bar at the cell's left edge, shifted by the scroll offset.
    return QRect(kMarginLeft + caretX_ - left_ * grid_.cellWidth, kMarginTop + (caretRow_ - top_) * grid_.lineHeight,
                 2, grid_.lineHeight);
}

void TTextView::UpdateCaret() { viewport()->update(CaretRect()); }

void TTextView::PlaceCaret(QPoint p) {
    // The old spot is repainted before the move and the new one after, so neither leaves a stale
    // caret.
    UpdateCaret();
    SetCaretFromPoint(p);
    // A placed caret shows at once, whatever the blink phase.
    caretShown_ = true;
    UpdateCaret();
}

void TTextView::RedrawRows(int from, int to) {
    // The rows may come in either order. The strip spans both rows whole, across the full width,
    // margins included.
    if (from > to) std::swap(from, to);
    const int y0 = kMarginTop + (from - top_) * grid_.lineHeight;
    const int y1 = kMarginTop + (to - top_ + 1) * grid_.lineHeight;
    viewport()->update(QRect(0, y0, viewport()->width(), y1 - y0));
}

void TTextView::StyleRow(int row, int count) {
    // styles_ is a buffer reused from row to row. Each call refills exactly count cells.
    styles_.resize(size_t(count));
    const std::string& text = store_->Line(row);
    const AttrBlock* a = store_->GetAttrs(row);
    const QColor back = Q(color_), fore = Q(fontColor_);
    if (!a) {
        // A row without attributes takes one style. The prompt colour applies when its first byte
        // is '>'; PaintRow never calls this for an empty row.
        const CellStyle s{text[0] == '>' ? Q(promptColor_) : fore, back, false, false};
        std::fill(styles_.begin(), styles_.end(), s);
    } else {
        const QColor link = Q(linkColor_);
        uint16_t prev = 0xFFFF;
        CellStyle s;
        for (int c = 0; c < count; ++c) {
            const uint16_t w = (*a)[size_t(c)];
            // The style is recomputed only when a cell's attribute word differs from the one
            // before it, so a run of equal words shares one computation.
            if (w != prev) {
                prev = w;
                if (w & attr::kLink) {
                    s = {link, back, true, false};
                } else {
                    // The low four bits index the palette for the foreground, and bits 4 to 6 the
                    // background. Foreground 7 takes the view's font colour and background 0 the
                    // view's own background.
                    const int f = w & 0x0F, b = (w >> 4) & 7;
                    s.fg = f == 7 ? fore : Q(kPalette[f]);
                    s.bg = b ? Q(kPalette[b]) : back;
                    s.underline = false;
                    // Blinking cells keep their colours but hide their glyph in the off phase.
                    s.hideGlyph = (w & attr::kBlink) && !blinkOn_;
                }
            }
            styles_[size_t(c)] = s;
        }
    }
    if (!selMade_ || selStart_.row < 0) return;
    TextPos s = selStart_, e = selEnd_;
    if (Before(e, s)) std::swap(s, e);
    if (row < s.row || row > e.row) return;
    // Selected cells swap the view's text and background colours. A selection from column 3 of row
    // 2 to column 5 of row 4 covers row 2 from column 3 on, all of row 3, and columns 0 to 4 of
    // row 4.
    const int from = row == s.row ? s.col : 0;
    const int to = row == e.row ? e.col : count;
    const CellStyle sel{back, fore, false, false};
    for (int c = std::max(0, from); c < std::min(to, count); ++c) styles_[size_t(c)] = sel;
}

void TTextView::PaintRow(QPainter& p, int row, int y, int fromCol, int toCol) {
    const std::string& text = store_->Line(row);
    const int len = static_cast<int>(text.size());
    if (len == 0) {
        // An empty row inside the selection gets a 4-pixel bar at column 0, so the selection shows
        // across blank lines.
        if (selMade_ && selStart_.row >= 0 && std::min(selStart_.row, selEnd_.row) <= row &&
            row <= std::max(selStart_.row, selEnd_.row))
            p.fillRect(QRect(kMarginLeft - left_ * grid_.cellWidth, y, 4, grid_.lineHeight), Q(fontColor_));
        return;
    }
    // Only the cells up to the last column being painted are styled and passed on.
    const int count = std::min(len, toCol + 1);
    StyleRow(row, count);
    PaintCellRow(p, QPoint(kMarginLeft - left_ * grid_.cellWidth, y), grid_, std::string_view(text).substr(0, size_t(count)),
                 styles_, fromCol, toCol, codePage_);
}

void TTextView::paintEvent(QPaintEvent* event) {
    QPainter p(viewport());
    const QRect r = event->rect();
    // The viewport is opaque, so the dirty rectangle is cleared here to the background first.
    p.fillRect(r, Q(color_));
    p.setFont(cellFont_);
    const int count = LineCount();
    const QRect text = TextArea();
    // The dirty rectangle is turned into a range of columns and rows relative to the scroll
    // position. lastCol takes one cell more for a partly covered cell.
    const int firstCol = left_ + std::max(0, r.left() - text.left()) / grid_.cellWidth;
    const int lastCol = left_ + std::max(0, r.right() - text.left()) / grid_.cellWidth + 1;
    const int firstRow = top_ + std::max(0, r.top() - text.top()) / grid_.lineHeight;
    const int lastRow =
        std::min({top_ + visibleRows_, top_ + std::max(0, r.bottom() - text.top()) / grid_.lineHeight, count - 1});
    p.save();
    p.setClipRect(text, Qt::IntersectClip);  // a row scrolled right stays out of the margin
    for (int row = firstRow; row <= lastRow; ++row)
        PaintRow(p, row, text.top() + (row - top_) * grid_.lineHeight, firstCol, lastCol);
    p.restore();
    // The caret is drawn outside the saved clip but cut to the text area, and only while the view
    // has focus.
    if (hasFocus() && caretShown_) p.fillRect(CaretRect() & text, Q(fontColor_));
}

QRegion TTextView::BlinkRegion() const {
    QRegion region;
    const int count = LineCount();
    const int last = std::min(top_ + visibleRows_, count - 1);
    for (int row = top_; row <= last; ++row) {
        const AttrBlock* a = store_->GetAttrs(row);
        if (!a) continue;
        const int n = static_cast<int>(a->size());
        for (int c = 0; c < n;) {
            const uint16_t w = (*a)[size_t(c)];
            // Link cells never blink, since StyleRow styles them without a blink phase, so only
            // blink cells without the link bit start a run.
            if (!(w & attr::kBlink) || (w & attr::kLink)) {
                ++c;
                continue;
            }
            int j = c + 1;
            while (j < n && ((*a)[size_t(j)] & (attr::kBlink | attr::kLink)) == attr::kBlink) ++j;
            // one cell more on each side: a pair cut by the run's edge is redrawn whole
            const int x0 = kMarginLeft + (std::max(0, c - 1) - left_) * grid_.cellWidth;
            // With 8-pixel cells, no scroll and a run over cells 4 to 6, the rectangle spans x = 3
            // + 3*8 = 27 to 3 + 8*8 = 67.
            const int x1 = kMarginLeft + (std::min(n, j + 1) - left_) * grid_.cellWidth;
            region += QRect(x0, kMarginTop + (row - top_) * grid_.lineHeight, x1 - x0, grid_.lineHeight);
            c = j;
        }
    }
    // Runs scrolled out of view are dropped by the intersection.
    return region & viewport()->rect();
}

void TTextView::BlinkTick() {
    if (!store_) return;
    // Without a store the phase stays as it is.
    blinkOn_ = !blinkOn_;
    const QRegion region = BlinkRegion();
    if (!region.isEmpty()) viewport()->update(region);
}

void TTextView::timerEvent(QTimerEvent* event) {
    // The three QBasicTimers share this handler and are told apart by id. Any other timer goes to
    // the base class.
    if (event->timerId() == blinkTimer_.timerId()) {
        BlinkTick();
    } else if (event->timerId() == caretTimer_.timerId()) {
        caretShown_ = !caretShown_;
        UpdateCaret();
    } else if (event->timerId() == autoScrollTimer_.timerId()) {
        AutoScrollStep();
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

void TTextView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateLayout();
}

void TTextView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    // A new font changes the cell size, so the metrics are taken again before the layout that
    // divides by them.
    if (event->type() == QEvent::FontChange) {
        UpdateMetrics();
        UpdateLayout();
        viewport()->update();
    } else if (event->type() == QEvent::PaletteChange) {
        // Q() resolves colours through palette(), so a palette change can alter every colour on
        // screen.
        viewport()->update();
    }
}

void TTextView::SetColor(TColor c) {
    // Each setter skips the repaint when the colour is unchanged.
    if (c == color_) return;
    color_ = c;
    viewport()->update();
}

void TTextView::SetFontColor(TColor c) {
    if (c == fontColor_) return;
    fontColor_ = c;
    viewport()->update();
}

void TTextView::SetLinkColor(TColor c) {
    if (c == linkColor_) return;
    linkColor_ = c;
    viewport()->update();
}

void TTextView::SetPromptColor(TColor c) {
    if (c == promptColor_) return;
    promptColor_ = c;
    viewport()->update();
}

}  // namespace norva
