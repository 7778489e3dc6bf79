// Terminal application: the address book's tree as a Qt item model, and its pictures.
#pragma once

#include <array>

#include <QAbstractItemModel>
#include <QIcon>

#include "app/model/book.h"

namespace norva {

// The address book's pictures by image index (imgSite ... imgDown), drawn here.
QIcon BookImage(int index);

// One column; each index points at its TBookNode. Follows the book's changes through
// its listener's tree hooks. Drags carry the node, for the form's own drop rules.
class TBookItemModel : public QAbstractItemModel {
    Q_OBJECT
public:
    static constexpr const char* kNodeMime = "application/x-norva-book-node";

    explicit TBookItemModel(TAddressBook& book, QObject* parent = nullptr);

    TBookNode* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const TBookNode* node) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

private:
    TAddressBook& book_;
    std::array<QIcon, imgDown + 1> images_;
};

}  // namespace norva
