/*
 * Presents a subtree of the property model as a table: columns are the distinct names of its leaf
 * properties, and rows are the groups holding exactly one leaf per column. buildGridRows makes a
 * tree of OdqGridProxyRow objects, each owning its child rows and its cells; a cell is itself such
 * an object, whose sourceIndex is column 1 of a leaf and whose ownerRow is its row. A proxy index
 * carries its cell as internal pointer. Source changes rebuild the tree or re-emit dataChanged,
 * deferred while the source model reports a refill.
 */
#include "OdqGridProxyModel.h"

#include "OdqPropertyModel.h"

namespace {

// Column 0 of the index's row holds the property name, also for the value-column indexes that
// cells keep.
QString displayName(const QModelIndex &index)
{
    return index.sibling(index.row(), 0).data(Qt::DisplayRole).toString();
}

// Children of tree or palette type are left out of both the columns and the rows.
bool isSkippedChild(const QModelIndex &child)
{
    const int type = itemTypeCode(child);
    return type == kPropTypeTree || type == kPropTypePalette;
}

// Whether the row holds one leaf for each column and nothing else.
bool hasOneCellPerColumn(const OdqGridProxyRow *row, const QStringList &columnNames)
{
    // Example: with columns Name and Color, a row with cells Name and Color passes; one with Name
    // twice, or Name alone, fails.
    if (row->cells.size() != columnNames.size())
        return false;
    QVector<bool> seen(columnNames.size(), false);
    for (const OdqGridProxyRow *cell : row->cells) {
        const int column = columnNames.indexOf(displayName(cell->sourceIndex));
        if (column < 0 || seen[column])
            return false;
        seen[column] = true;
    }
    return true;
}

void adoptCell(OdqGridProxyRow *row, OdqGridProxyRow *cell)
{
    // The adopted cell takes the row's parent as parentRow, like the cells built directly for this
    // row.
    cell->ownerRow = row;
    cell->parentRow = row->parentRow;
    row->cells.append(cell);
}

void adoptChildRow(OdqGridProxyRow *row, OdqGridProxyRow *child)
{
    child->parentRow = row;
    // The moved row is renumbered to its place among this row's children, and its cells now report
    // this row as parent.
    child->position = row->childRows.size();
    for (OdqGridProxyRow *cell : qAsConst(child->cells))
        cell->parentRow = row;
    row->childRows.append(child);
}

} // namespace

OdqGridProxyRow::OdqGridProxyRow(OdqGridProxyRow *parentRow, const QModelIndex &sourceIndex)
    : parentRow(parentRow)
    , sourceIndex(sourceIndex)
{
}

OdqGridProxyRow::~OdqGridProxyRow()
{
    // Each row owns its child rows and cells, so deleting the root frees the whole tree.
    qDeleteAll(childRows);
    qDeleteAll(cells);
}

void collectGridColumns(const QModelIndex &indexSrc, QStringList &columnNames)
{
    // Columns come in first-seen depth-first order; an index without a model leaves the list
    // empty.
    columnNames.clear();
    const QAbstractItemModel *model = indexSrc.model();
    if (!model)
        return;
    // Depth first with an explicit stack of (parent, next row).
    QVector<QPair<QModelIndex, int>> stack{qMakePair(indexSrc, 0)};
    while (!stack.isEmpty()) {
        // `top` is used only before the push below, which may move the stack's storage.
        auto &top = stack.last();
        if (top.second >= model->rowCount(top.first)) {
            stack.removeLast();
            continue;
        }
        const QModelIndex child = model->index(top.second++, 0, top.first);
        if (isSkippedChild(child))
            continue;
        // Groups are descended into; only leaves name columns, each name once.
        if (model->hasChildren(child)) {
            stack.append(qMakePair(child, 0));
        } else {
            const QString name = displayName(child);
            if (!columnNames.contains(name))
                columnNames.append(name);
        }
    }
}

OdqGridProxyRow *buildGridRows(OdqGridProxyRow *parentRow, const QModelIndex &indexSrc, const QStringList &columnNames)
{
    // The row is appended to its parent first and removed again below if it is not a grid row; it
    // is then still the last child, since its own children went into it.
    auto *row = new OdqGridProxyRow(parentRow, indexSrc);
    if (parentRow) {
        row->position = parentRow->childRows.size();
        parentRow->childRows.append(row);
    }
    const QAbstractItemModel *model = indexSrc.model();
    // A null model gives a row with no children.
    const int count = model ? model->rowCount(indexSrc) : 0;
    for (int i = 0; i < count; ++i) {
        const QModelIndex child = model->index(i, 0, indexSrc);
        if (isSkippedChild(child))
            continue;
        if (!model->hasChildren(child)) {
            // A leaf becomes a cell holding its value column, with parentRow the parent of the row
            // that owns it.
            auto *cell = new OdqGridProxyRow(parentRow, child.sibling(child.row(), 1));
            cell->ownerRow = row;
            row->cells.append(cell);
            continue;
        }
        OdqGridProxyRow *childRow = buildGridRows(row, child, columnNames);
        // The child has already absorbed its own non-grid groups; if it now has exactly one cell
        // per column it stays a row.
        if (hasOneCellPerColumn(childRow, columnNames))
            continue;
        // Not a grid row: its leaves join this row, and its own complete rows become rows of this one.
        row->childRows.removeLast();
        // Example with columns Name and Color: a group B holding only a complete group C is
        // dissolved, and C becomes a row here beside B's siblings.
        for (OdqGridProxyRow *cell : qAsConst(childRow->cells))
            adoptCell(row, cell);
        // Clearing both lists before the delete keeps the destructor from freeing what was moved.
        childRow->cells.clear();
        for (OdqGridProxyRow *grandChild : qAsConst(childRow->childRows))
            adoptChildRow(row, grandChild);
        childRow->childRows.clear();
        delete childRow;
    }
    return row;
}

OdqGridProxyModel::OdqGridProxyModel(QObject *parent, OdqPropertyModel *sourceModel)
    : QAbstractItemModel(parent)
    , m_sourceModel(sourceModel)
{
    // Without a source model the proxy stays empty and never updates.
    if (!sourceModel)
        return;
    // Layout changes, resets and moves rebuild the whole grid; row insertions and removals rebuild
    // only when they are under the shown group.
    connect(sourceModel, SIGNAL(layoutChanged()), this, SLOT(sourceLayoutChanged()));
    connect(sourceModel, &QAbstractItemModel::modelReset, this, &OdqGridProxyModel::sourceLayoutChanged);
    connect(sourceModel, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &parent) { sourceRowsChanged(parent); });
    connect(sourceModel, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex &parent) { sourceRowsChanged(parent); });
    connect(sourceModel, &QAbstractItemModel::rowsMoved, this, &OdqGridProxyModel::sourceLayoutChanged);
    connect(sourceModel, &QAbstractItemModel::dataChanged, this, &OdqGridProxyModel::sourceDataChanged);
    connect(sourceModel, &OdqPropertyModel::refillStarted, this, &OdqGridProxyModel::sourceRefillStarted);
    connect(sourceModel, &OdqPropertyModel::refillFinished, this, &OdqGridProxyModel::sourceRefillFinished);
}

OdqGridProxyModel::~OdqGridProxyModel() = default;

void OdqGridProxyModel::setSourceIndex(const QModelIndex &indexSrc)
{
    // A full reset: columns, rows and the cell lookup are rebuilt, and deferred refill flags are
    // dropped.
    beginResetModel();
    m_sourceIndex = indexSrc;
    collectGridColumns(m_sourceIndex, m_columnNames);
    m_cellOfSource.clear();
    m_rootRow.reset();
    if (m_sourceIndex.isValid()) {
        m_rootRow.reset(buildGridRows(nullptr, m_sourceIndex, m_columnNames));
        indexCells(m_rootRow.get());
    }
    m_rowsChangedInRefill = false;
    m_valuesChangedInRefill = false;
    endResetModel();
}

void OdqGridProxyModel::indexCells(const OdqGridProxyRow *row)
{
    // Keyed by the leaf's internal pointer, with the name it had when indexed, so
    // sourceDataChanged can tell a value change from a rename.
    for (OdqGridProxyRow *cell : row->cells)
        m_cellOfSource.insert(cell->sourceIndex.internalPointer(), qMakePair(cell, displayName(cell->sourceIndex)));
    for (const OdqGridProxyRow *child : row->childRows)
        indexCells(child);
}

void OdqGridProxyModel::rebuild()
{
    setSourceIndex(m_sourceIndex);
}

void OdqGridProxyModel::sourceLayoutChanged()
{
    // During a refill, the rebuild waits for the outermost refillFinished.
    if (m_refillDepth > 0)
        m_rowsChangedInRefill = true;
    else
        rebuild();
}

void OdqGridProxyModel::sourceRefillStarted()
{
    ++m_refillDepth;
}

void OdqGridProxyModel::sourceRefillFinished()
{
    // A finish without a start is ignored; nested refills act only when the outermost one ends,
    // and a row change then wins over value changes.
    if (m_refillDepth == 0 || --m_refillDepth > 0)
        return;
    if (m_rowsChangedInRefill)
        rebuild();
    else if (m_valuesChangedInRefill)
        followChangedValues();
}

bool OdqGridProxyModel::inSubtree(QModelIndex index) const
{
    // True for the shown index itself and anything below it.
    for (; index.isValid(); index = index.parent())
        if (index == m_sourceIndex)
            return true;
    return false;
}

void OdqGridProxyModel::sourceRowsChanged(const QModelIndex &parent)
{
    // The shown group itself may have gone with the rows.
    if (!inSubtree(parent) && !(!m_sourceIndex.isValid() && m_rootRow))
        return;
    // Rebuilding with an invalid source index clears the columns and the rows, so a removed group
    // leaves an empty grid.
    if (m_refillDepth > 0)
        m_rowsChangedInRefill = true;
    else
        rebuild();
}

void OdqGridProxyModel::sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &)
{
    // Only topLeft is examined; changes outside the shown group are ignored.
    if (!m_rootRow || !inSubtree(topLeft.parent()))
        return;
    if (m_refillDepth > 0) {
        m_valuesChangedInRefill = true;
        return;
    }
    // A leaf that keeps its name changes its one cell; anything else may change the columns.
    const auto found = m_cellOfSource.constFind(topLeft.internalPointer());
    // Example: a leaf indexed as Color whose name still reads Color updates just its cell; if it
    // now reads Colour, the columns are collected again.
    if (found != m_cellOfSource.constEnd() && displayName(found->first->sourceIndex) == found->second) {
        const QModelIndex shown = indexOfCell(found->first);
        if (shown.isValid())
            emit dataChanged(shown, shown);
        return;
    }
    followChangedValues();
}

void OdqGridProxyModel::followChangedValues()
{
    m_valuesChangedInRefill = false;
    QStringList names;
    collectGridColumns(m_sourceIndex, names);
    // With unchanged columns the tree is kept, and every shown cell is reported as changed.
    if (names != m_columnNames) {
        // A renamed property changes the columns.
        rebuild();
        return;
    }
    emitRowsChanged(m_rootRow.get(), QModelIndex());
}

QModelIndex OdqGridProxyModel::indexOfCell(const OdqGridProxyRow *cell) const
{
    const OdqGridProxyRow *row = cell->ownerRow;
    // Cells of the root row have no grid position.
    if (!row || row == m_rootRow.get())
        return QModelIndex();
    const int column = m_columnNames.indexOf(displayName(cell->sourceIndex));
    // Only the first cell with the column's name is shown, so another cell with the same name gets
    // no index.
    if (column < 0 || cellAt(row, column) != cell)
        return QModelIndex();
    return createIndex(row->position, column, const_cast<OdqGridProxyRow *>(cell));
}

void OdqGridProxyModel::emitRowsChanged(const OdqGridProxyRow *row, const QModelIndex &parent)
{
    // With no rows or no columns there is no range to report.
    if (row->childRows.isEmpty() || m_columnNames.isEmpty())
        return;
    // One range per level covers all child rows and columns, then each child's subtree follows
    // under its own index.
    emit dataChanged(index(0, 0, parent), index(row->childRows.size() - 1, m_columnNames.size() - 1, parent));
    for (const OdqGridProxyRow *child : row->childRows)
        emitRowsChanged(child, indexOfRow(child));
}

OdqGridProxyRow *OdqGridProxyModel::cellOf(const QModelIndex &index) const
{
    // Indexes of other models are rejected before their pointer is cast.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<OdqGridProxyRow *>(index.internalPointer());
}

OdqGridProxyRow *OdqGridProxyModel::cellAt(const OdqGridProxyRow *row, int column) const
{
    // `column` must be in range; the first cell with that name wins.
    const QString &name = m_columnNames.at(column);
    for (OdqGridProxyRow *cell : row->cells)
        if (displayName(cell->sourceIndex) == name)
            return cell;
    return nullptr;
}

QModelIndex OdqGridProxyModel::indexOfRow(const OdqGridProxyRow *row) const
{
    // The root row is the invalid parent; a row is addressed through its column-0 cell, and a row
    // without one has no index.
    if (!row || row == m_rootRow.get() || m_columnNames.isEmpty())
        return QModelIndex();
    OdqGridProxyRow *cell = cellAt(row, 0);
    return cell ? createIndex(row->position, 0, cell) : QModelIndex();
}

QModelIndex OdqGridProxyModel::index(int row, int column, const QModelIndex &parent) const
{
    // Only column-0 items have children, as in a tree view.
    if (!m_rootRow || row < 0 || column < 0 || column >= m_columnNames.size() || parent.column() > 0)
        return QModelIndex();
    const OdqGridProxyRow *parentCell = cellOf(parent);
    if (parent.isValid() && !parentCell)
        return QModelIndex();
    // The parent's cell leads to the row it belongs to, whose child rows are numbered here.
    const OdqGridProxyRow *parentRow = parentCell ? parentCell->ownerRow : m_rootRow.get();
    if (row >= parentRow->childRows.size())
        return QModelIndex();
    OdqGridProxyRow *cell = cellAt(parentRow->childRows.at(row), column);
    // Invalid when the row has no cell for this column's name.
    return cell ? createIndex(row, column, cell) : QModelIndex();
}

QModelIndex OdqGridProxyModel::parent(const QModelIndex &index) const
{
    const OdqGridProxyRow *cell = cellOf(index);
    // cell->parentRow is the row above the cell's own row, so a top-level cell yields the invalid
    // root.
    return cell ? indexOfRow(cell->parentRow) : QModelIndex();
}

int OdqGridProxyModel::rowCount(const QModelIndex &parent) const
{
    if (!m_rootRow || parent.column() > 0)
        return 0;
    const OdqGridProxyRow *parentCell = cellOf(parent);
    if (parent.isValid() && !parentCell)
        return 0;
    return (parentCell ? parentCell->ownerRow : m_rootRow.get())->childRows.size();
}

int OdqGridProxyModel::columnCount(const QModelIndex &) const
{
    return m_columnNames.size();
}

QVariant OdqGridProxyModel::data(const QModelIndex &index, int role) const
{
    const OdqGridProxyRow *cell = cellOf(index);
    return cell ? cell->sourceIndex.data(role) : QVariant();
}

bool OdqGridProxyModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const OdqGridProxyRow *cell = cellOf(index);
    if (!cell || !m_sourceModel || !cell->sourceIndex.isValid())
        return false;
    // The property model may rebuild this grid from inside; the source index is copied first.
    const QModelIndex source = cell->sourceIndex;
    return m_sourceModel->setData(source, value, role);
}

QVariant OdqGridProxyModel::headerData(int section, Qt::Orientation, int role) const
{
    if (role != Qt::DisplayRole || section < 0 || section >= m_columnNames.size())
        return QVariant();
    return m_columnNames.at(section);
}

Qt::ItemFlags OdqGridProxyModel::flags(const QModelIndex &index) const
{
    const OdqGridProxyRow *cell = cellOf(index);
    if (!cell || !m_sourceModel)
        return Qt::NoItemFlags;
    // Flags come from the leaf's value index, so editability follows the property model.
    return m_sourceModel->flags(cell->sourceIndex);
}

void OdqGridProxyModel::setCurrentIndex(const QModelIndex &indexProxy)
{
    const OdqGridProxyRow *cell = cellOf(indexProxy);
    // A foreign or invalid proxy index emits an invalid source index.
    emit notifyGridSourceChanged(cell ? QModelIndex(cell->sourceIndex) : QModelIndex());
}

void OdqGridProxyModel::currentRowChanged(const QModelIndex &indexProxy)
{
    const OdqGridProxyRow *cell = cellOf(indexProxy);
    emit notifyGridRowChanged(cell ? QModelIndex(cell->sourceIndex) : QModelIndex());
}
