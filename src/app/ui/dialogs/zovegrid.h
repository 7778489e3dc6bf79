// Terminal application: a string grid with a header row, per-column hints, per-cell drawing
// values asked of its owner, arrow keys that wrap between rows, row deletion and export.
#pragma once

#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>
#include <string>
#include <vector>

class QAbstractTableModel;

namespace norva {

// Rows are counted as the grid shows them: row 0 is the header (the one fixed row), data
// rows start at 1. Cells hold bytes (Big5), decoded only to be drawn.
class TZovEGrid : public QTableView {
    Q_OBJECT
public:
    explicit TZovEGrid(QWidget* parent = nullptr);
    ~TZovEGrid() override;

    Qt::Alignment Alignment = Qt::AlignLeft;
    bool SkipToNextRow = true;
    // Asked for every cell before it is drawn; may change the font, alignment and colour.
    std::function<void(int col, int row, QFont& font, Qt::Alignment& alignment,
                       QColor& bgColor)> OnGetDrawValues;

    int ColCount() const;
    int RowCount() const;  // header row included
    int FixedRows() const { return 1; }
    int FixedCols() const { return 0; }
    void SetColCount(int n);
    void SetRowCount(int n);  // at least 2: the header and one row
    std::string Cell(int col, int row) const;
    void SetCell(int col, int row, std::string bytes);
    void SetHeader(const QStringList& header);
    QStringList Header() const { return header_; }
    void SetHints(const QStringList& hints) { hints_ = hints; }
    void SetColWidth(int col, int width) { setColumnWidth(col, width); }

    int Col() const;  // the selected cell
    int Row() const;

    bool GotoCell(int col, int row);
    void DeleteRows(int row, int count);
    // Rows 1 to the last, each cell followed by 0x07, lines ended by CR LF; whole or not at
    // all. False (and error says why) when it could not be written.
    bool SaveToTextFile(const std::string& path, std::string* error = nullptr) const;
    void ShowColumnHint(int col);
    void DoGetDrawValues(int col, int row, QFont& font, Qt::Alignment& alignment, QColor& bg);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    class Model;
    class Delegate;
    void ApplyHeader();
    Model* model_;
    QStringList header_, hints_;
};

}  // namespace norva
