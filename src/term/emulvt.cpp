// Terminal control widget: paints a TScreen with its palette, figures, caret and marks, and runs the function-key hook.
#include "term/emulvt.h"
#include "term/typedtext.h"
#include "platform/qcodepage.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTimer>

#include <iconv.h>

#include "platform/fonts/fontalias.h"
#include "shared/boxfigures.h"

namespace norva {

// Static, so a single phase is shared by every terminal; each Blink call, and each new terminal's
// constructor, changes it for all of them.
bool TCustomEmulVT::blinkPhase_ = false;

namespace {

// TRgb keeps red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; 0xC0C0C0, for example,
// becomes (192, 192, 192).
QColor ToQColor(TRgb c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }
TRgb FromQColor(const QColor& c) { return MakeRgb(c.red(), c.green(), c.blue()); }
// TRect's Right and Bottom lie just outside the rectangle, while QRect's right() and bottom() are
// its last pixels, hence the minus 1 here and the plus 1 in FromQRect. TRect{0, 0, 8, 16} becomes
// an 8 by 16 QRect whose right() is 7, and turns back into the same TRect.
QRect ToQRect(const TRect& r) { return QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1)); }
TRect FromQRect(const QRect& r) { return TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1}; }

// Code page 437: the glyphs of translated line-drawing bytes and of the C0 bytes.
const std::array<char32_t, 256>& Cp437() {
    // A function-local static, so the table is built once, on the first call, and then reused.
    static const std::array<char32_t, 256> table = [] {
        std::array<char32_t, 256> t{};
        // Starts as the identity, so the printable bytes 0x20 to 0x7E stand for themselves.
        for (int i = 0; i < 256; ++i) t[i] = static_cast<char32_t>(i);
        // These 32 entries take the place of the identity for bytes 0 to 31.
        static const char32_t kC0[32] = {
            0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
            0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
            0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
        for (int i = 0; i < 32; ++i) t[i] = kC0[i];
        t[0x7F] = 0x2302;
        // If iconv_open fails, every byte from 0x80 to 0xFF keeps the replacement character set
        // just below.
        iconv_t cd = iconv_open("UTF-32LE", "CP437");
        for (int i = 0x80; i < 256; ++i) {
            t[i] = kReplacementChar;
            if (cd == reinterpret_cast<iconv_t>(-1)) continue;
            char in = static_cast<char>(i);
            unsigned char out[4];
            char* ip = &in;
            char* op = reinterpret_cast<char*>(out);
            size_t il = 1, ol = 4;
            // Only a conversion that succeeds and fills all four output bytes (ol back to 0)
            // counts; the four bytes are then put together little-endian into one code point.
            if (iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && ol == 0)
                t[i] = out[0] | (out[1] << 8) | (out[2] << 16) | (char32_t(out[3]) << 24);
        }
        // The handle is closed only when it was actually opened.
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
        return t;
    }();
    return table;
}

}  // namespace

// SetFont below runs PlaceCaret before the timers exist; caretShown_ is still false then, so no
// repaint is asked for.
TCustomEmulVT::TCustomEmulVT(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocusPolicy(Qt::StrongFocus);
    // Screen calls back when its cursor's visibility changes; Screen is a member, so the captured
    // this outlives it.
    Screen.OnCursorVisible = [this](TScreen&) { CursorVisibleChanged(); };
    geo_.SetCharZoom(1.0f);
    geo_.SetLineZoom(1.36f);
    SetFont(QStringLiteral("Fixedsys"), 12);
    blinkPhase_ = false;
    caretTimer_ = new QTimer(this);
    int flash = QGuiApplication::styleHints()->cursorFlashTime();
    // Each caret phase lasts half the style's flash time; a flash time of zero or less falls back
    // to 500 ms a phase.
    caretTimer_->setInterval(flash > 0 ? flash / 2 : 500);
    connect(caretTimer_, &QTimer::timeout, this, [this] {
        caretPhase_ = !caretPhase_;
        // The phase flips even while the caret is hidden, but only a shown caret has its rectangle
        // repainted.
        if (caretShown_) update(caretRect());
    });
    // Started here so that elapsed() gives the pacer milliseconds from construction.
    paceClock_.start();
    paceTimer_ = new QTimer(this);
    // One shot per wait the pacer asks for; DrawHeld then paints everything held since.
    paceTimer_->setSingleShot(true);
    paceTimer_->setTimerType(Qt::PreciseTimer);
    connect(paceTimer_, &QTimer::timeout, this, [this] { DrawHeld(); });
    resize(250, 100);
    ResetFuncKeys();
    graphicDraw_ = true;
    noScrollBar_ = true;
    TLine& first = Screen.LineAt(0);
    const char kBanner[] = "EmulVT";
    // Puts the banner's bytes into row 0's cells, then moves the cursor away from them.
    for (int i = 0; kBanner[i]; ++i) first.Text[i] = static_cast<std::uint8_t>(kBanner[i]);
    Screen.MoveCursor(0, 1);
    // Days since the epoch as a double: 43200000 ms gives 0.5.
    Clock = [] { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 86400000.0; };
}

TCustomEmulVT::~TCustomEmulVT() = default;

// An emptied Clock makes every stamp 0.
double TCustomEmulVT::Now() const { return Clock ? Clock() : 0.0; }

// --- properties -------------------------------------------------------------------------

void TCustomEmulVT::SetRows(int n) {
    // Out-of-range counts are clamped rather than refused; a count equal to the current one does
    // nothing.
    n = std::clamp(n, 1, TTermGeometry::kMaxViewRow);
    if (n == Rows()) return;
    Screen.SetRowCount(n);
    // The scroll range comes before the repaint, because TopLine may now lie outside the new
    // range.
    UpdateScrollRange();
    UpdateScreen();
    update();
}

void TCustomEmulVT::SetCols(int n) {
    n = std::clamp(n, 1, TTermGeometry::kMaxViewCol);
    if (n == Cols()) return;
    Screen.SetColCount(n);
    update();
}

// The oldest row held changes with the scroll-back, so TopLine is clamped to it again.
void TCustomEmulVT::SetBackRows(int n) {
    if (n == BackRows()) return;
    Screen.SetBackRowCount(n);
    UpdateScrollRange();
}

QColor TCustomEmulVT::BackColor() const { return ToQColor(Screen.BackColor()); }
void TCustomEmulVT::SetBackColor(const QColor& c) { Screen.SetBackColor(FromQColor(c)); }

void TCustomEmulVT::SetFont(const QFont& f) {
    font_ = f;
    // Fixed pitch is forced only while cells are not painted one character at a time.
    if (!singleCharPaint_) font_.setFixedPitch(true);
    font_.setKerning(false);
    // Cells show crisp glyphs in exactly their colours, as bitmap terminal faces do.
    font_.setStyleStrategy(QFont::NoAntialias);
    // pointSize() is -1 for a font sized in pixels; pointSize_ then keeps its last value.
    if (font_.pointSize() > 0) pointSize_ = font_.pointSize();
    DropPointerMarks();  // the cells change size under the marks
    MeasureFont();
    // Must follow MeasureFont, since the cache takes the ascent measured there.
    glyphs_.SetFont(font_, ascent_);
    PlaceCaret();
}

void TCustomEmulVT::SetFont(const QString& face, int pointSize) { SetFont(MakeTerminalFont(face, pointSize)); }

void TCustomEmulVT::MeasureFont() {
    QFontMetrics fm(font_);
    // The advance of '0' is the cell width and the font height the line height, each at least 1
    // pixel.
    geo_.SetCharWidth(std::max(1, fm.horizontalAdvance(QLatin1Char('0'))));
    geo_.SetLineHeight(std::max(1, fm.height()));
    // The height beyond the pixel size, never negative: a height of 16 with a pixel size of 13
    // gives 3.
    internalLeading_ = std::max(0, fm.height() - QFontInfo(font_).pixelSize());
    ascent_ = fm.ascent();
}

void TCustomEmulVT::SetSingleCharPaint(bool b) {
    if (b == singleCharPaint_) return;
    singleCharPaint_ = b;
    update();
}

void TCustomEmulVT::SetNoScrollBar(bool b) {
    // The flag is kept even without a bar, so a bar set later follows it.
    if (scrollBar_) scrollBar_->setVisible(!b);
    noScrollBar_ = b;
}

void TCustomEmulVT::SetCaretType(TCaretType t) {
    caretType_ = t;
    RecreateCaret();
}

void TCustomEmulVT::SetSelectMode(TSelectMode m) {
    selectMode_ = m;
    update();
}

// Only the low four bits select an entry, so any index is in range: 17 gives 1 and -1 gives 15.
QColor TCustomEmulVT::GetPaletteColor(int i) const { return ToQColor(colors_[static_cast<std::size_t>(i & 15)]); }
void TCustomEmulVT::SetPaletteColor(int i, const QColor& c) { colors_[static_cast<std::size_t>(i & 15)] = FromQColor(c); }

// --- view ---------------------------------------------------------------------------------

void TCustomEmulVT::SetVScrollBar(QScrollBar* bar) {
    // Cuts the old bar's signals to this widget, so that bar no longer moves the view.
    if (scrollBar_) disconnect(scrollBar_, nullptr, this, nullptr);
    scrollBar_ = bar;
    if (bar) {
        SetNoScrollBar(false);
        connect(bar, &QScrollBar::valueChanged, this, &TCustomEmulVT::ScrollBarMoved);
    } else {
        noScrollBar_ = true;
        // Without a bar the scroll-back is dropped to 0 rows.
        SetBackRows(0);
    }
}

int TCustomEmulVT::PageRows() const {
    // A line height of 0 is taken as 12 so the division cannot be by zero.
    int lh = geo_.LineHeight() == 0 ? 12 : geo_.LineHeight();
    // Whole zoomed lines that fit below the top margin, less 2 pixels: a height of 400, a margin
    // of 0 and a 16-pixel line at zoom 1.36 give 398 / 21.76 = 18.29, so 18 rows.
    int visible = static_cast<int>((height() - geo_.MarginTop - 2) / (lh * geo_.LineZoom()));
    return std::clamp(visible, 0, Rows());
}

std::pair<int, int> TCustomEmulVT::TopLineRange() const {
    const int lo = Screen.OldestRow();
    // Scroll-back rows have negative numbers. With the oldest row at -100, 25 rows and 18 to a
    // page, the range is [-100, 7]; hi never drops below lo.
    return {lo, std::max(lo, Rows() - PageRows())};
}

void TCustomEmulVT::ClampTopLine() {
    const auto [lo, hi] = TopLineRange();
    const int n = std::clamp(topLine_, lo, hi);
    if (n == topLine_) return;
    // The rows the view showed are gone (a smaller scroll-back or screen, a taller
    // window): it shows the nearest rows that are still there.
    topLine_ = n;
    DropPointerMarks();
    PlaceCaret();
    update();
}

// A hidden bar keeps the range too: the wheel reads its position, and the bar shown again
// must not offer rows that are gone.
void TCustomEmulVT::UpdateScrollRange() {
    // TopLine is clamped first, so the bar is given a value inside its new range.
    ClampTopLine();
    if (!scrollBar_) return;
    const auto [lo, hi] = TopLineRange();
    // Without the blocker, setRange and setValue would come back through ScrollBarMoved.
    const QSignalBlocker block(scrollBar_);
    scrollBar_->setRange(lo, hi);
    scrollBar_->setValue(topLine_);
    scrollBar_->setSingleStep(1);
    scrollBar_->setPageStep(std::max(1, PageRows()));
    // The bar is disabled when lo equals hi, since there is then nothing to scroll.
    scrollBar_->setEnabled(lo < hi);
}

// The view shows only rows that exist, whatever the bar holds.
void TCustomEmulVT::SetTopLine(int n) {
    // Without a bar this does nothing, whereas ScrollToLine goes through ScrollBarMoved and works
    // either way.
    if (!scrollBar_) return;
    const auto [lo, hi] = TopLineRange();
    MoveView(std::clamp(n, lo, hi));
}

void TCustomEmulVT::ScrollBarMoved(int pos) {
    const auto [lo, hi] = TopLineRange();
    MoveView(std::clamp(pos, lo, hi));
    // Dragging the bar hands the keyboard back to the terminal.
    setFocus();
}

void TCustomEmulVT::MoveView(int top) {
    // The bar is brought in line even when the view stays put, because a clamped value may differ
    // from what the bar holds.
    if (scrollBar_ && scrollBar_->value() != top) {
        const QSignalBlocker block(scrollBar_);
        scrollBar_->setValue(top);
    }
    if (top == topLine_) return;
    topLine_ = top;
    // Other rows are under the pointer now: what was marked there is no longer there.
    DropPointerMarks();
    PlaceCaret();
    update();
}

void TCustomEmulVT::DropPointerMarks() {
    // When nothing is marked, no repaint is asked for.
    if (linkRect_.Top == -1 && hoverLine_.Top == -1) return;
    linkRect_ = kNoRect;
    hoverLine_ = kNoRect;
    update();
}

// The cells move: the marks, kept in pixels, would lie over other text.
void TCustomEmulVT::CenterText() {
    DropPointerMarks();
    geo_.CenterText(width(), Cols());
    RecreateCaret();
}

// --- feeding ---------------------------------------------------------------------------------

void TCustomEmulVT::WriteByte(std::uint8_t b) {
    // The caret is hidden while bytes arrive; UpdateScreen shows it again.
    if (caretCreated_ && caretShown_) HideCaret();
    Screen.FeedChar(b);
}

void TCustomEmulVT::WriteBytes(std::string_view bytes) {
    if (bytes.empty()) return;
    if (caretCreated_ && caretShown_) HideCaret();
    Screen.FeedString(bytes);
}

void TCustomEmulVT::UpdateRect(const TRect& r) {
    if (!r.IsEmpty()) Invalidate(ToQRect(r));
}

void TCustomEmulVT::Invalidate(const QRect& r) {
    // The pacer decides between painting now, starting the wait timer, and holding. Both of the
    // last two fall through to add r to held_, which DrawHeld paints later.
    switch (pacer_.Change(paceClock_.elapsed())) {
    case TPaceStep::DrawNow: update(r); return;
    case TPaceStep::StartWait: paceTimer_->start(pacer_.WaitMs()); break;
    case TPaceStep::Hold: break;
    }
    held_ += r;
}

void TCustomEmulVT::DrawHeld() {
    // Tells the pacer its frame is due, then paints and empties everything held since.
    pacer_.Due(paceClock_.elapsed());
    update(held_);
    held_ = QRegion();
}

void TCustomEmulVT::UpdateScreen() {
    // A screen wholly invalid drops the selection and repaints the whole control; otherwise only
    // the dirty cells, turned into pixels, are repainted.
    const bool all = Screen.AllInvalid();
    if (all) {
        selection_.Top = -1;
        Invalidate(rect());
    } else if (auto r = DirtyToPixels(Screen.Dirty(), geo_, topLine_, internalLeading_)) {
        UpdateRect(*r);
    }
    if (scrollBar_ && !noScrollBar_ && all) {
        // The range is checked only after a full change while the bar is shown, and only when the
        // cursor row lies 0 to 49 rows below TopLine.
        int d = Screen.Row() - topLine_;
        if (d >= 0 && d <= 49) UpdateScrollRange();
    }
    if (Screen.Focused()) PlaceCaret();
    // The dirty marks are cleared only after they have been turned into repaints.
    Screen.ResetDirty();
    if (Screen.Focused() && caretCreated_ && !Screen.CursorHidden()) ShowCaret();
}

void TCustomEmulVT::Blink(TBlink step) {
    // Shown and Hidden set the phase without a repaint; Toggle flips it and repaints the blinking
    // cells, except during a drag capture.
    if (step == TBlink::Shown) blinkPhase_ = false;
    else if (step == TBlink::Hidden) blinkPhase_ = true;
    else {
        blinkPhase_ = !blinkPhase_;
        if (!captured_)
            for (const TRect& r : BlinkRects(PaintParams())) UpdateRect(r);
    }
}

// --- caret -------------------------------------------------------------------------------------

QRect TCustomEmulVT::caretRect() const {
    TPoint s = geo_.CaretSize(caretType_);
    return QRect(caretPos_, QSize(s.X, s.Y));
}

void TCustomEmulVT::RecreateCaret() {
    // With the caret disabled nothing is created, so none of the caret calls has anything to show.
    if (!caretEnabled_) return;
    // Hidden first, so that the caret's old spot is repainted before it moves.
    if (caretShown_) HideCaret();
    caretCreated_ = true;
    PlaceCaret();
    if (Screen.Focused() && !Screen.CursorHidden()) ShowCaret();
}

void TCustomEmulVT::PlaceCaret() {
    const TPoint cell = CaretCell();
    TPoint p = geo_.CaretPos(cell.Y, cell.X, topLine_, Rows(), caretType_, pointSize_);
    QPoint np(p.X, p.Y);
    // An unchanged position leaves the repaint and the input-method update out.
    if (np == caretPos_) return;
    // Both the old rectangle and the new one are repainted, so no stale caret stays on screen.
    if (caretShown_) Invalidate(caretRect());
    caretPos_ = np;
    if (caretShown_) Invalidate(caretRect());
    // Composed text stands at the cursor: it moves with it.
    if (!preedit_.empty()) update();
    // The input method learns of the cursor's rectangle only while the widget has focus.
    if (hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

void TCustomEmulVT::ShowCaret() {
    if (!caretCreated_ || caretShown_) return;
    caretShown_ = true;
    // Each show starts in the visible phase and restarts the timer, so the caret appears at once.
    caretPhase_ = true;
    caretTimer_->start();
    Invalidate(caretRect());
}

void TCustomEmulVT::HideCaret() {
    if (!caretShown_) return;
    caretShown_ = false;
    caretTimer_->stop();
    Invalidate(caretRect());
}

void TCustomEmulVT::CursorVisibleChanged() {
    if (Screen.CursorHidden()) HideCaret();
    else if (Screen.Focused() && !caretShown_) ShowCaret();
}

// --- focus and keys ------------------------------------------------------------------------------

void TCustomEmulVT::focusInEvent(QFocusEvent* e) {
    Screen.SetFocused(true);
    if (caretEnabled_) {
        // RecreateCaret may already show the caret; ShowCaret below then returns at once.
        RecreateCaret();
        if (!Screen.CursorHidden()) ShowCaret();
    }
    QWidget::focusInEvent(e);
}

void TCustomEmulVT::focusOutEvent(QFocusEvent* e) {
    Screen.SetFocused(false);
    // Composed text is dropped when focus goes.
    SetPreedit({}, 0);
    if (caretEnabled_) {
        HideCaret();
        // With caretCreated_ false, neither UpdateScreen nor RecreateCaret's callers show the
        // caret until focus returns.
        caretCreated_ = false;
    }
    QWidget::focusOutEvent(e);
}

KeyInput TCustomEmulVT::KeyFromEvent(const QKeyEvent& e) const {
    return KeyInputFromEvent(e);
}

bool TCustomEmulVT::ProcessFuncKey(std::uint8_t scan, std::uint8_t shift, bool ext) {
    // Stamped before the lookup, so a key with no entry counts as sent too.
    lastSendTime_ = Now();
    const TFuncKey* k = FindFuncKey(funcKeys_, scan, shift, ext);
    if (!k) return false;
    if (k->Action == faSend) {
        // faSend keys send their text byte by byte through SendKeyBuffer; every other action goes
        // to OnFuncAction.
        std::string v = k->Value.str();
        SendKeyBuffer(v.data(), static_cast<int>(v.size()));
    } else if (OnFuncAction) {
        // The handler gets a copy, not a reference into funcKeys_.
        TFuncKey copy = *k;
        OnFuncAction(this, copy);
    }
    // True for any key found in the table, even when no OnFuncAction is set.
    return true;
}

bool TCustomEmulVT::event(QEvent* e) {
    // Accepting the override keeps application shortcuts from taking keys the hook would consume.
    if (e->type() == QEvent::ShortcutOverride && hasFocus()) {
        auto* ke = static_cast<QKeyEvent*>(e);
        if (KeyHookWouldConsume(KeyFromEvent(*ke), funcKeys_)) {
            e->accept();
            return true;
        }
    }
    return QWidget::event(e);
}

void TCustomEmulVT::keyPressEvent(QKeyEvent* e) {
    KeyHookSteps steps;
    steps.ProcessFuncKey = [this](std::uint8_t s, std::uint8_t sh, bool x) { return ProcessFuncKey(s, sh, x); };
    steps.KeyPress = [this](std::uint8_t b) { KeyPress(b); };
    steps.OnKeyDown = OnKeyDown;
    switch (KeyMessageHook(KeyFromEvent(*e), steps)) {
    case KeyHookResult::Handled: e->accept(); return;
    case KeyHookResult::LeftAlone: QWidget::keyPressEvent(e); return;
    case KeyHookResult::PassedOn: break;
    }
    const QString text = e->text();
    // Keys that the hook passed on and that carry no text go to QWidget.
    if (text.isEmpty()) {
        QWidget::keyPressEvent(e);
        return;
    }
    // Text is encoded in textCodePage_; if nothing comes of it, nothing is typed but the event is
    // still accepted.
    const std::string bytes = EncodeTyped(text, textCodePage_);
    if (!bytes.empty()) TypeText(bytes);
    e->accept();
}

void TCustomEmulVT::SendKeyBuffer(const char* buffer, int len) {
    for (int i = 0; i < len; ++i) KeyPress(static_cast<std::uint8_t>(buffer[i]));
}

// The base control types nothing; subclasses give a byte somewhere to go.
void TCustomEmulVT::KeyPress(std::uint8_t) {}

void TCustomEmulVT::TypeText(const std::string& bytes) {
    for (char b : bytes) KeyPress(static_cast<std::uint8_t>(b));
}

void TCustomEmulVT::mousePressEvent(QMouseEvent* e) {
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(e);
}

void TCustomEmulVT::resizeEvent(QResizeEvent* e) {
    // PageRows depends on the height, so TopLine's range is worked out again.
    DropPointerMarks();
    UpdateScrollRange();
    QWidget::resizeEvent(e);
}

QSize TCustomEmulVT::sizeHint() const {
    TRect r = GetTextRect();
    // The text rectangle plus the left and top margins and the internal leading.
    return QSize(r.Right + geo_.MarginLeft, r.Bottom + geo_.MarginTop + internalLeading_);
}

// --- painting ----------------------------------------------------------------------------------

TPaintParams TCustomEmulVT::PaintParams() const {
    TPaintParams p;
    p.Geo = &geo_;
    p.Rows = Rows();
    p.Cols = Cols();
    p.TopLine = topLine_;
    p.InternalLeading = internalLeading_;
    const TScreen* screen = &Screen;
    const int back = Screen.BackRowCount();
    // Rows older than the scroll-back, or older than MaxBackRows, give an empty line view.
    p.LineAt = [screen, back](int row) {
        if (row < -back || row < -TScreen::MaxBackRows) return TLineView{};
        const TLine& l = screen->LineAt(row);
        return TLineView{l.Text, l.Attr};
    };
    p.Colors = colors_;
    p.BackColor = Screen.BackColor();
    p.ReverseTextColor = reverseTextColor_;
    p.ReverseBackColor = reverseBackColor_;
    p.BlinkPhase = blinkPhase_;
    p.SingleCharPaint = singleCharPaint_;
    p.GraphicDraw = graphicDraw_;
    p.Selection = selection_;
    p.LinkRect = linkRect_;
    p.HoverLine = hoverLine_;
    p.SelectMode = SelectionMode();
    // Composed text comes as cells painted at the cursor; the caret position is not asked for
    // here.
    p.Preedit = PreeditCells(nullptr);
    p.ClientWidth = width();
    p.ClientHeight = height();
    return p;
}

void TCustomEmulVT::DrawGlyph(QPainter& p, const TPaintOp& op) {
    const QRect clip = ToQRect(op.Rect);
    // Opaque ops lay their background down before the character.
    if (op.Opaque) p.fillRect(clip, ToQColor(op.Bg));
    char32_t c;
    // A given character is used as it is; two bytes are decoded as a pair in textCodePage_; a
    // single line-drawing or control byte goes through the code page 437 table; any other byte
    // from 0x80 up becomes the replacement character.
    if (op.Char) {
        c = op.Char;
    } else if (op.Len == 2) {
        c = DecodePair(op.Bytes[0], op.Bytes[1], textCodePage_);
    } else {
        std::uint8_t b = op.Bytes[0];
        if (op.LineDraw || b < 0x20 || b == 0x7F) c = Cp437()[b];
        else if (b >= 0x80) c = kReplacementChar;
        else c = b;
    }
    // Spaces and 0 need nothing beyond the background.
    if (c == U' ' || c == 0) return;
    // Lines and blocks come from the cell's geometry, so that neighbouring cells meet:
    // the box is the character's own (both cells of a pair), the clip the cells painted.
    if (DrawCellFigure(p, c, QRect(op.X, op.Rect.Top, op.Width, op.Rect.Height()), clip, ToQColor(op.Fg))) return;
    const TGlyphCache::Glyph& glyph = glyphs_.Get(c);
    const QList<QGlyphRun>& runs = glyph.Runs;
    const qreal advance = glyph.Advance;
    if (runs.isEmpty()) return;
    // A narrower glyph is centred: a 16-pixel cell and an 8-pixel advance give dx 4. A wider one
    // starts at the cell's left.
    qreal dx = advance < op.Width ? (op.Width - advance) / 2 : 0;
    // The clip is set, inside save and restore, only when the glyph would spill past the op's
    // rectangle.
    const bool needClip = op.X + dx < op.Rect.Left || op.X + dx + advance > op.Rect.Right;
    if (needClip) {
        p.save();
        p.setClipRect(clip, Qt::IntersectClip);
    }
    p.setPen(ToQColor(op.Fg));
    for (const QGlyphRun& run : runs) p.drawGlyphRun(QPointF(op.X + dx, op.Y), run);
    if (needClip) p.restore();
}

void TCustomEmulVT::DrawFigureSpans(QPainter& p, const TPaintOp& op, const std::vector<TGlyphSpan>& spans) {
    // Only what shows is filled: no background under a block over the whole cell, and no
    // outline inside a block of the same colour.
    auto inside = [](const TRect& a, const TRect& b) {
        return a.Left >= b.Left && a.Right <= b.Right && a.Top >= b.Top && a.Bottom <= b.Bottom;
    };
    bool covered = false;
    // Covered when some brush span holds the whole op rectangle.
    for (const TGlyphSpan& s : spans) covered = covered || (!s.Pen && inside(op.Rect, s.Rect));
    if (!covered) p.fillRect(ToQRect(op.Rect), ToQColor(op.Bg));
    const QColor pen = ToQColor(op.Pen), brush = ToQColor(op.Brush);
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const TGlyphSpan& s = spans[i];
        bool hidden = false;
        // A pen span is skipped when the pen and brush colours match and an earlier brush span
        // already holds it.
        if (s.Pen && op.Pen == op.Brush)
            for (std::size_t j = 0; j < i && !hidden; ++j) hidden = !spans[j].Pen && inside(s.Rect, spans[j].Rect);
        if (!hidden) p.fillRect(ToQRect(s.Rect), s.Pen ? pen : brush);
    }
}

void TCustomEmulVT::Paint(QPainter& p, const QRect& update) {
    // ops_ is kept between paints so its storage is reused.
    ops_.clear();
    BuildPaintPlan(PaintParams(), FromQRect(update), ops_);
    std::vector<TGlyphSpan> spans;
    for (const TPaintOp& op : ops_) {
        switch (op.Kind) {
        case TPaintOpKind::Fill: p.fillRect(ToQRect(op.Rect), ToQColor(op.Bg)); break;
        case TPaintOpKind::Glyph: DrawGlyph(p, op); break;
        case TPaintOpKind::LineGlyph: {
            // Shade characters are tried as tiles first; when shades_ does not draw one, its spans
            // are filled instead.
            if (TShadeTiles::IsShade(op.Code) && shades_.Draw(p, op.Code, op.Rect, op.Pen, op.Bg)) break;
            spans.clear();
            LineGlyphSpans(op.Code, op.Rect, spans);
            DrawFigureSpans(p, op, spans);
            break;
        }
        case TPaintOpKind::Invert:
            // XOR with white inverts the pixels; the normal mode is restored straight after.
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            p.fillRect(ToQRect(op.Rect), Qt::white);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            break;
        }
    }
    // Drawn last, by XOR over the cells, and only when created, shown, in its visible phase and
    // placed in sight (x is -50 when not).
    if (caretCreated_ && caretShown_ && caretPhase_ && caretPos_.x() >= 0) {
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect(caretRect(), Qt::white);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
}

void TCustomEmulVT::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    // Each rectangle on its own clip, so inversions are applied exactly once.
    for (const QRect& r : e->region()) {
        p.setClipRect(r);
        Paint(p, r);
    }
}

QImage TCustomEmulVT::RenderToImage() {
    QImage img(size(), QImage::Format_RGB32);
    // Magenta shows any pixel that Paint leaves unpainted.
    img.fill(Qt::magenta);
    QPainter p(&img);
    Paint(p, rect());
    return img;
}

}  // namespace norva
