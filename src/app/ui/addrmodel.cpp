// Terminal application: the address book's tree model and its pictures.
#include "app/ui/addrmodel.h"

#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "platform/qcodepage.h"

namespace norva {

namespace {

// Draws a block arrow filling the 16×16 picture, outlined in a darker shade of its own colour. The
// up arrow has its tip at (8,2), its head's base at y 9 and a shaft from x 6 to 10; the down arrow
// is the same shape flipped top to bottom.
void Arrow(QPainter& p, bool up, const QColor& c) {
    QPainterPath path;
    if (up) {
        path.moveTo(8, 2); path.lineTo(14, 9); path.lineTo(10, 9); path.lineTo(10, 14);
        path.lineTo(6, 14); path.lineTo(6, 9); path.lineTo(2, 9);
    } else {
        path.moveTo(8, 14); path.lineTo(14, 7); path.lineTo(10, 7); path.lineTo(10, 2);
        path.lineTo(6, 2); path.lineTo(6, 7); path.lineTo(2, 7);
    }
    path.closeSubpath();
    p.setPen(c.darker(150));
    p.setBrush(c);
    p.drawPath(path);
}

// The tab is painted first in a slightly darker shade. The body (y 5 to 14) is painted after it
// and covers the tab's lower edge (y 3 to 6), so the two read as one folder.
void Folder(QPainter& p, const QColor& c) {
    p.setPen(c.darker(170));
    p.setBrush(c.darker(115));
    p.drawRect(1, 3, 6, 3);
    p.setBrush(c);
    p.drawRect(1, 5, 14, 9);
}

// Paints one picture into a transparent 16×16 pixmap. Only the two arrows are antialiased; every
// other picture is built from axis-aligned rectangles and lines. An index with no case gives a
// fully transparent pixmap.
QPixmap Draw(int index) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, index == imgUp || index == imgDown);
    switch (index) {
        case imgSite:  // a small screen on a stand
            p.setPen(QColor(60, 60, 60));
            p.setBrush(QColor(200, 200, 200));
            p.drawRect(1, 1, 14, 10);
            p.setBrush(QColor(30, 70, 160));
            p.drawRect(3, 3, 10, 6);
            p.setBrush(QColor(120, 120, 120));
            p.drawRect(5, 12, 6, 2);
            break;
        case imgFolder:
            Folder(p, QColor(240, 200, 80));
            break;
        case imgProperty:  // a sheet with lines
            p.setPen(QColor(80, 80, 80));
            p.setBrush(Qt::white);
            p.drawRect(3, 1, 10, 14);
            // Three text lines, at y 4, 7 and 10; the next step, 13, is past 12 and ends the loop.
            for (int y = 4; y <= 12; y += 3) p.drawLine(5, y, 11, y);
            break;
        case imgDelete: {  // a red cross
            QPen pen(QColor(200, 30, 30), 3);
            p.setPen(pen);
            p.drawLine(3, 3, 12, 12);
            p.drawLine(12, 3, 3, 12);
            break;
        }
        case imgTopFolder:  // a bound book
            p.setPen(QColor(90, 20, 20));
            p.setBrush(QColor(170, 40, 40));
            p.drawRect(2, 1, 12, 14);
            p.setBrush(QColor(240, 230, 200));
            p.drawRect(2, 12, 12, 2);
            p.setPen(QColor(250, 220, 120));
            p.drawLine(5, 5, 11, 5);
            break;
        case imgConnect: {  // a green arrow into a bar
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(40, 150, 40));
            QPolygon tri;
            tri << QPoint(2, 2) << QPoint(11, 8) << QPoint(2, 14);
            p.drawPolygon(tri);
            p.setBrush(QColor(60, 60, 60));
            p.drawRect(12, 2, 2, 12);
            break;
        }
        case imgExpand:  // a plus in a box
            p.setPen(QColor(60, 60, 60));
            p.setBrush(Qt::white);
            p.drawRect(2, 2, 11, 11);
            p.drawLine(5, 7, 10, 7);
            p.drawLine(7, 5, 7, 10);
            break;
        case imgUp:
            Arrow(p, true, QColor(50, 110, 210));
            break;
        case imgDown:
            Arrow(p, false, QColor(50, 110, 210));
            break;
        default:
            break;
    }
    return pm;
}

}  // namespace

// An index outside 0..imgDown gives a null icon, which matches the model's image array of imgDown
// + 1 entries.
QIcon BookImage(int index) {
    if (index < 0 || index > imgDown) return QIcon();
    return QIcon(Draw(index));
}

// Draws every picture once. It then hooks the book's listener so that each change the book makes
// is bracketed by the matching begin/end call of the model. The hooks capture this model, so the
// book reaches the view only through them.
TBookItemModel::TBookItemModel(TAddressBook& book, QObject* parent)
    : QAbstractItemModel(parent), book_(book) {
    for (int i = 0; i < static_cast<int>(images_.size()); ++i) images_[i] = BookImage(i);
    TBookListener& l = book_.Listener;
    l.BeginReset = [this] { beginResetModel(); };
    l.EndReset = [this] { endResetModel(); };
    l.BeginInsert = [this](TBookNode* p, int row) { beginInsertRows(IndexOf(p), row, row); };
    l.EndInsert = [this](TBookNode*, int) { endInsertRows(); };
    l.BeginRemove = [this](TBookNode* p, int row) { beginRemoveRows(IndexOf(p), row, row); };
    l.EndRemove = [this](TBookNode*, int) { endRemoveRows(); };
    // The source row is read from the node's current place, so this hook must run while the node
    // still sits under its old parent.
    l.BeginMove = [this](TBookNode* n, TBookNode* to, int row) {
        const int r = n->Row();
        beginMoveRows(IndexOf(n->Parent), r, r, IndexOf(to), row);
    };
    l.EndMove = [this] { endMoveRows(); };
    l.CaptionChanged = [this](TBookNode* n) {
        const QModelIndex i = IndexOf(n);
        emit dataChanged(i, i, {Qt::DisplayRole});
    };
}

// An invalid index stands for the invisible root; the null it yields makes index() and rowCount()
// use the book's Roots().
TBookNode* TBookItemModel::NodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<TBookNode*>(index.internalPointer()) : nullptr;
}

// A null node is the root, so a node whose Parent is null gets the invalid index as its parent,
// which makes it top-level.
QModelIndex TBookItemModel::IndexOf(const TBookNode* node) const {
    if (!node) return {};
    return createIndex(node->Row(), 0, const_cast<TBookNode*>(node));
}

// Only column 0 exists. A row outside the parent's list gives an invalid index. The internal
// pointer is the child node owned by that list.
QModelIndex TBookItemModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    const TBookNode* p = NodeOf(parent);
    const auto& list = p ? p->Children : book_.Roots();
    if (row >= static_cast<int>(list.size())) return {};
    return createIndex(row, 0, list[row].get());
}

QModelIndex TBookItemModel::parent(const QModelIndex& child) const {
    const TBookNode* n = NodeOf(child);
    return n ? IndexOf(n->Parent) : QModelIndex();
}

// By Qt's convention only column 0 has children.
int TBookItemModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0) return 0;
    const TBookNode* p = NodeOf(parent);
    return static_cast<int>(p ? p->Children.size() : book_.Roots().size());
}

int TBookItemModel::columnCount(const QModelIndex&) const { return 1; }

QVariant TBookItemModel::data(const QModelIndex& index, int role) const {
    const TBookNode* n = NodeOf(index);
    if (!n) return {};
    // The tool tip repeats the caption, decoded from Big5 like the displayed text.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return Big5ToUnicode(n->Caption);
    if (role == Qt::DecorationRole) {
        // A node with an image index outside the drawn set shows no picture.
        if (n->ImageIndex < 0 || n->ImageIndex >= static_cast<int>(images_.size())) return {};
        return images_[n->ImageIndex];
    }
    return {};
}

// Every item may be dragged and dropped on; the form's drop rules decide whether a drop is
// allowed.
Qt::ItemFlags TBookItemModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
           Qt::ItemIsDropEnabled;
}

Qt::DropActions TBookItemModel::supportedDropActions() const { return Qt::MoveAction; }
Qt::DropActions TBookItemModel::supportedDragActions() const { return Qt::MoveAction; }

QStringList TBookItemModel::mimeTypes() const { return {kNodeMime}; }

// Only the first selected node is carried. Its address is written as a decimal number.
QMimeData* TBookItemModel::mimeData(const QModelIndexList& indexes) const {
    if (indexes.isEmpty()) return nullptr;
    auto* mime = new QMimeData;
    // Only this process's own tree reads it back (the form checks the drag's source).
    mime->setData(kNodeMime, QByteArray::number(
        static_cast<qulonglong>(reinterpret_cast<quintptr>(NodeOf(indexes.first())))));
    return mime;
}

}  // namespace norva
