// Terminal application: the string grid.
#include "app/ui/dialogs/zovegrid.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QToolTip>

#include "platform/files.h"
#include "platform/qcodepage.h"

namespace norva {

// The model holds only the data rows. Grid row 0 is the header, so grid row r is model row r-1,
// and RowCount() reports one more than rows.size().
class TZovEGrid::Model : public QAbstractTableModel {
public:
    int cols = 1;
    // Cells hold raw bytes in the Big5 code page. data() converts them to Unicode only for
    // display.
    std::vector<std::vector<std::string>> rows{1, std::vector<std::string>(1)};  // data rows

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : cols; }
    QVariant data(const QModelIndex& i, int role) const override {
        if (role != Qt::DisplayRole || !i.isValid()) return {};
        return Big5ToUnicode(rows[i.row()][i.column()]);
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
        // The model's QObject parent is set to the grid in its constructor, so this cast reaches
        // the grid's header_. Sections beyond the header list show empty.
        auto* grid = static_cast<TZovEGrid*>(QObject::parent());
        return section < grid->header_.size() ? grid->header_[section] : QString();
    }
    // Reshape keeps at least one column and zero or more data rows. Each row is resized to the
    // column count, so new cells are empty and cut columns drop their data.
    void Reshape(int newCols, int dataRows) {
        beginResetModel();
        cols = std::max(1, newCols);
        rows.resize(std::max(0, dataRows));
        for (auto& r : rows) r.resize(cols);
        endResetModel();
    }
    // Callers pass a range that is already valid. Removal is announced as rows first to
    // first+count-1, for example (1, 3) removes model rows 1 to 3.
    void Remove(int first, int count) {
        beginRemoveRows({}, first, first + count - 1);
        rows.erase(rows.begin() + first, rows.begin() + first + count);
        endRemoveRows();
    }
    void Changed(int row, int col) { emit dataChanged(index(row, col), index(row, col)); }
    // The header strings live in the grid. This call tells the view that every column's title may
    // have changed.
    void HeaderChanged() { emit headerDataChanged(Qt::Horizontal, 0, cols - 1); }
};

// Fills each cell with the background its owner chose; the selected cell keeps the frame
// colour the view gives the selection.
class TZovEGrid::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(TZovEGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& i) const override {
        const bool selected = option.state & QStyle::State_Selected;
        // The palette's colour is kept as chosen for the frame, while bg may be replaced by the
        // owner's callback. A selected cell therefore keeps its highlight frame even under a
        // custom fill.
        QColor chosen = option.palette.color(selected ? QPalette::Highlight : QPalette::Base);
        QColor bg = chosen;
        QFont font = option.font;
        Qt::Alignment align = grid_->Alignment;
        // The owner is called with grid numbering, so model row 0 is reported as row 1.
        grid_->DoGetDrawValues(i.column(), i.row() + 1, font, align, bg);
        p->save();
        p->fillRect(option.rect, bg);
        p->setPen(chosen);
        p->drawRect(option.rect.adjusted(0, 0, -1, -1));
        p->setFont(font);
        p->setPen(option.palette.color(QPalette::Text));
        // Text is inset by 2 pixels on the left, top and right, and clipped to the cell. Only the
        // horizontal part of the alignment is kept, and the text is always top-aligned.
        const QRect r = option.rect.adjusted(2, 2, -2, 0);
        p->setClipRect(option.rect);
        p->drawText(r, static_cast<int>((align & Qt::AlignHorizontal_Mask) | Qt::AlignTop),
                    i.data().toString());
        p->restore();
    }

private:
    TZovEGrid* grid_;
};

TZovEGrid::TZovEGrid(QWidget* parent) : QTableView(parent), model_(new Model) {
    // Giving the model the grid as its parent makes the grid own it. headerData depends on that
    // parent being the grid.
    model_->setParent(this);
    setModel(model_);
    setItemDelegate(new Delegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    // Rows are 18 pixels high and the row numbers are hidden, so only the column header shows.
    verticalHeader()->setDefaultSectionSize(18);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    setStyleSheet(QStringLiteral("QTableView { background: white; }"));
}

TZovEGrid::~TZovEGrid() = default;

int TZovEGrid::ColCount() const { return model_->cols; }
// The count includes the header row. For example, 4 data rows give 5.
int TZovEGrid::RowCount() const { return static_cast<int>(model_->rows.size()) + 1; }
void TZovEGrid::SetColCount(int n) { model_->Reshape(n, RowCount() - 1); ApplyHeader(); }
// n counts the header row, so SetRowCount(5) keeps 4 data rows. Any n of 1 or less leaves none.
void TZovEGrid::SetRowCount(int n) { model_->Reshape(ColCount(), n - 1); }

// Row 0 (the header) and out-of-range cells read as an empty string.
std::string TZovEGrid::Cell(int col, int row) const {
    if (col < 0 || col >= ColCount() || row < 1 || row >= RowCount()) return {};
    return model_->rows[row - 1][col];
}

// Writes outside the data cells are ignored. A valid write repaints just that one cell.
void TZovEGrid::SetCell(int col, int row, std::string bytes) {
    if (col < 0 || col >= ColCount() || row < 1 || row >= RowCount()) return;
    model_->rows[row - 1][col] = std::move(bytes);
    model_->Changed(row - 1, col);
}

void TZovEGrid::SetHeader(const QStringList& header) {
    header_ = header;
    ApplyHeader();
}

void TZovEGrid::ApplyHeader() { model_->HeaderChanged(); }

// With no current cell, Col() reports column 0 and Row() reports row 1, the first data row.
int TZovEGrid::Col() const { return currentIndex().isValid() ? currentIndex().column() : 0; }
int TZovEGrid::Row() const { return currentIndex().isValid() ? currentIndex().row() + 1 : 1; }

// GotoCell refuses cells before FixedCols() or FixedRows() and cells past the grid, returning
// false. A valid move selects the cell, scrolls it into view and shows the column's hint.
bool TZovEGrid::GotoCell(int col, int row) {
    if (col < FixedCols() || col >= ColCount() || row < FixedRows() || row >= RowCount())
        return false;
    const QModelIndex i = model_->index(row - 1, col);
    setCurrentIndex(i);
    scrollTo(i);
    ShowColumnHint(col);
    return true;
}

void TZovEGrid::DeleteRows(int row, int count) {
    // The rows must lie inside the grid. For example, with RowCount() 5, row 2 with count 3 passes
    // (2+3 is 5) and removes model rows 1 to 3.
    if (count <= 0 || row < FixedRows() || row > RowCount() - 1 || row + count > RowCount()) return;
    model_->Remove(row - 1, count);
}

// Only data rows are written. Each cell, the last one included, is followed by byte 0x07, and each
// row ends with CR LF.
bool TZovEGrid::SaveToTextFile(const std::string& path, std::string* error) const {
    std::string out;
    for (const auto& r : model_->rows) {
        for (const auto& c : r) {
            out += c;
            out += '\x07';
        }
        out += "\r\n";
    }
    // The text is written with permission bits 0644. Any failure is reported through error and the
    // return value.
    return WriteFileAtomic(path, out, 0644, error);
}

// Columns without a hint leave the current tooltip as it is. If a tooltip is already showing, it
// switches to the new hint at the cursor at once.
void TZovEGrid::ShowColumnHint(int col) {
    if (col < 0 || col >= hints_.size()) return;
    setToolTip(hints_[col]);
    if (QToolTip::isVisible()) QToolTip::showText(QCursor::pos(), hints_[col], this);
}

void TZovEGrid::DoGetDrawValues(int col, int row, QFont& font, Qt::Alignment& alignment,
                                QColor& bg) {
    if (OnGetDrawValues) OnGetDrawValues(col, row, font, alignment, bg);
}

void TZovEGrid::keyPressEvent(QKeyEvent* e) {
    // SkipToNextRow applies only to unmodified arrow keys. Right at the last column wraps to the
    // first non-fixed column of the next row, and Left at the first non-fixed column wraps back to
    // the last column of the previous row.
    if (SkipToNextRow && e->modifiers() == Qt::NoModifier) {
        const int col = Col(), row = Row();
        // For example, with 4 columns, Right at column 3 of row 2 moves to column FixedCols() of
        // row 3. On the last row the key goes to the normal handler.
        if (e->key() == Qt::Key_Right && col == ColCount() - 1 && row < RowCount() - 1) {
            GotoCell(FixedCols(), row + 1);
            return;
        }
        if (e->key() == Qt::Key_Left && col == FixedCols() && row > FixedRows()) {
            GotoCell(ColCount() - 1, row - 1);
            return;
        }
    }
    // Any other key, and any arrow that does not wrap, gets the table's usual handling.
    QTableView::keyPressEvent(e);
}

void TZovEGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // Every move of the current cell, whether by mouse, key or GotoCell, updates the column hint.
    if (current.isValid()) ShowColumnHint(current.column());
}

}  // namespace norva
