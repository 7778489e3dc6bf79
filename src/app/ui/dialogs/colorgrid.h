// Terminal application: a grid of 16 colour cells, 8 by 2; a left click picks the
// foreground cell.
#pragma once

#include <QColor>
#include <QWidget>

#include <array>

namespace norva {

class TColorGrid : public QWidget {
    Q_OBJECT
public:
    explicit TColorGrid(QWidget* parent = nullptr);

    void SetCellColor(int index, const QColor& c);
    QColor CellColor(int index) const { return cells_[index & 15]; }
    int ForegroundIndex() const { return fg_; }
    void SetForegroundIndex(int index);
    int CellAt(const QPoint& p) const;  // -1 outside the cells
    QSize sizeHint() const override { return {8 * 28, 2 * 28}; }

signals:
    void clicked();  // after a left click picked a cell

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    QRect CellRect(int index) const;
    std::array<QColor, 16> cells_;
    int fg_ = 0;
};

}  // namespace norva
