// Table model of a grid property: one row per repeated group of properties below it, one column per
// property name; every cell answers from the property model's value cell, so edits go through it unchanged.
#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStringList>
#include <QVector>

#include <memory>

class OdqPropertyModel;

// One grid row, or one cell of a row.
struct OdqGridProxyRow
{
    OdqGridProxyRow(OdqGridProxyRow *parentRow, const QModelIndex &sourceIndex);
    ~OdqGridProxyRow();
    OdqGridProxyRow(const OdqGridProxyRow &) = delete;
    OdqGridProxyRow &operator=(const OdqGridProxyRow &) = delete;

    // The row above; none for the root record.
    OdqGridProxyRow *parentRow;
    // For a cell: the row it belongs to; none for rows.
    OdqGridProxyRow *ownerRow = nullptr;
    // The rows below this one, owned, and this row's place among its parent row's child rows.
    QVector<OdqGridProxyRow *> childRows;
    int position = 0;
    // A row: its group property; a cell: the value column of its property.
    QPersistentModelIndex sourceIndex;
    // The cells of this row, owned.
    QVector<OdqGridProxyRow *> cells;
};

class OdqGridProxyModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    OdqGridProxyModel(QObject *parent, OdqPropertyModel *sourceModel);
    ~OdqGridProxyModel() override;

    // Shows the subtree of `indexSrc`, an index of the source model.
    void setSourceIndex(const QModelIndex &indexSrc);
    QModelIndex sourceIndex() const { return m_sourceIndex; }
    QStringList columnNames() const { return m_columnNames; }

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void notifyGridSourceChanged(const QModelIndex &indexSrc);
    void notifyGridRowChanged(const QModelIndex &indexSrc);

public slots:
    void sourceLayoutChanged();
    void setCurrentIndex(const QModelIndex &indexProxy);
    void currentRowChanged(const QModelIndex &indexProxy);

private:
    void rebuild();
    // Rebuilds when rows come or go inside the shown subtree, or the subtree itself went;
    // during a refill of the source only once, when it ends.
    void sourceRowsChanged(const QModelIndex &parent);
    void sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void sourceRefillStarted();
    void sourceRefillFinished();
    // After values changed: a rebuild when the columns changed, else one dataChanged per level.
    void followChangedValues();
    // The shown cell of `cell`'s row and column, when `cell` is the one the grid shows there.
    QModelIndex indexOfCell(const OdqGridProxyRow *cell) const;
    void indexCells(const OdqGridProxyRow *row);
    bool inSubtree(QModelIndex index) const;
    void emitRowsChanged(const OdqGridProxyRow *row, const QModelIndex &parent);
    OdqGridProxyRow *cellOf(const QModelIndex &index) const;
    OdqGridProxyRow *cellAt(const OdqGridProxyRow *row, int column) const;
    QModelIndex indexOfRow(const OdqGridProxyRow *row) const;

    QStringList m_columnNames;
    QPersistentModelIndex m_sourceIndex;
    QPointer<OdqPropertyModel> m_sourceModel;
    std::unique_ptr<OdqGridProxyRow> m_rootRow;
    // The cell of each leaf property (by its source item) and the column name it had when built.
    QHash<const void *, QPair<OdqGridProxyRow *, QString>> m_cellOfSource;
    // Inside a refill of the source: what changed in the shown subtree, followed at its end.
    int m_refillDepth = 0;
    bool m_rowsChangedInRefill = false;
    bool m_valuesChangedInRefill = false;
};

// The display names of the leaves below `indexSrc`, depth first, each once.
void collectGridColumns(const QModelIndex &indexSrc, QStringList &columnNames);
// The row records of the subtree of `indexSrc`; a group becomes a row only when it
// holds exactly one leaf for each of `columnNames`.
OdqGridProxyRow *buildGridRows(OdqGridProxyRow *parentRow, const QModelIndex &indexSrc,
                               const QStringList &columnNames);
