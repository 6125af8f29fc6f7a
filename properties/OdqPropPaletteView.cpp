/*
 * Shows a property model in a two-column tree: the tree view does the work, and the tree widget's
 * own items stay unused. setModel ties the view's expanded, collapsed and current-row signals to a
 * property model. The header's resize hook and keepNameColumnInView keep the name column at the
 * width last asked for, bounded by the viewport. Pressing a picture row starts a drag. Each move
 * re-lays out the rows, so pictureDragHeight and drawRow stretch that row's picture towards the
 * pointer. Release ends the drag and lays the rows out once more.
 */
#include "OdqPropPaletteView.h"

#include "OdqPropPaletteDelegate.h"
#include "OdqPropertyModel.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cstdlib>

OdqPropPaletteView::OdqPropPaletteView(QWidget *parent)
    : QTreeWidget(parent)
{
    // AllEditTriggers lets the delegate's editors open on any trigger, including a single click on
    // the value cell.
    setItemDelegate(new OdqPropPaletteDelegate(this));
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    header()->setSectionsMovable(false);
    setRootIsDecorated(false);
    // Only name-column resizes count as a request. Resizes made by keepNameColumnInView itself are
    // ignored through m_boundingColumn, so a width that the viewport has forced narrower never
    // replaces the wanted width.
    connect(header(), &QHeaderView::sectionResized, this, [this](int logicalIndex, int, int newSize) {
        if (logicalIndex != 0 || m_boundingColumn)
            return;
        m_wantedNameWidth = newSize;
        // A drag past the viewport is pulled back at once, e.g. wanted 400 in a 300 wide viewport
        // gives 276.
        keepNameColumnInView();
    });
}

OdqPropPaletteView::~OdqPropPaletteView() = default;

bool OdqPropPaletteView::event(QEvent *event)
{
    if (event->type() == QEvent::Polish) {
        // Polished only once it is shown. The tree widget's own polish step sorts its own item
        // model, which is gone once another model is shown, so the tree view takes the event.
        if (!isVisible())
            return false;
        return QTreeView::event(event);
    }
    // The tree widget handles every event except Polish first. A show or resize changes the
    // viewport's width, so the name column is then bounded again and may regain its wanted width.
    const bool answer = QTreeWidget::event(event);
    if (event->type() == QEvent::Show || event->type() == QEvent::Resize)
        keepNameColumnInView();
    return answer;
}

void OdqPropPaletteView::setModel(QAbstractItemModel *model)
{
    // Setting the same model again returns early, so its connections are not made twice.
    if (model == this->model())
        return;
    // Connections to the previous property model are dropped while the old selection model still
    // exists; QTreeView::setModel replaces it.
    if (auto *previous = qobject_cast<OdqPropertyModel *>(this->model())) {
        disconnect(this, nullptr, previous, nullptr);
        if (selectionModel())
            disconnect(selectionModel(), nullptr, previous, nullptr);
    }
    QTreeView::setModel(model);
    auto *propertyModel = qobject_cast<OdqPropertyModel *>(model);
    if (!propertyModel)
        return;
    // The new selection model only exists after setModel, so these connections must follow it.
    connect(this, SIGNAL(collapsed(const QModelIndex &)), propertyModel, SLOT(collapsed(const QModelIndex &)));
    connect(this, SIGNAL(expanded(const QModelIndex &)), propertyModel, SLOT(expanded(const QModelIndex &)));
    connect(selectionModel(), SIGNAL(currentChanged(const QModelIndex &, const QModelIndex &)), propertyModel,
            SLOT(currentChanged(const QModelIndex &)));
}

// The row is matched through its column 0 sibling, so both cells of the pressed row get the
// height. The height runs from the row's top to the pointer's larger coordinate. E.g. top 40 and
// pointer (10, 120) give a reach of 120 and a height of 80. A pointer above the row's top gives 0.
int OdqPropPaletteView::pictureDragHeight(const QAbstractItemView *view, const QStyleOptionViewItem &option,
                                          const QModelIndex &index)
{
    const auto *palette = qobject_cast<const OdqPropPaletteView *>(view);
    if (!palette || !palette->m_pictureDrag || !index.isValid() || !palette->m_pressedPicture.isValid())
        return 0;
    const QModelIndex pressed = palette->m_pressedPicture;
    if (index.sibling(index.row(), 0) != pressed.sibling(pressed.row(), 0))
        return 0;
    // Row heights are asked for without a place; the row's top was taken at the press.
    const int top = option.rect.isValid() ? option.rect.top() : palette->m_pressedPictureTop;
    const int reach = qMax(std::abs(palette->m_lastMousePos.x()), std::abs(palette->m_lastMousePos.y()));
    return qMax(0, reach - top);
}

// With no usable drag bottom, or a picture of zero height (which would divide by zero), the
// picture keeps its own size. qint64 keeps height times width from overflowing. E.g. row (0, 40,
// 200 wide), picture 50x20 and drag bottom 140 give height 100, width 250 and the rectangle (-25,
// 40, 250, 100), wider than the row and centred on it.
QRect OdqPropPaletteView::pictureRect(const QRect &row, const QSize &picture, int dragBottom)
{
    QSize size = picture;
    if (dragBottom > row.top() && picture.height() > 0) {
        const int height = dragBottom - row.top();
        size = QSize(int(qint64(height) * picture.width() / picture.height()), height);
    }
    const QRect target(row.left() + (row.width() - size.width()) / 2, row.top(), size.width(), size.height());
    return target.normalized();
}

void OdqPropPaletteView::restoreColumnWidth(QTreeView *view)
{
    restorePaletteColumnWidth(view);
}

void OdqPropPaletteView::saveColumnWidth(QTreeView *view)
{
    savePaletteColumnWidth(view);
}

// E.g. viewport 300 wide, column at 0: the widest is 300 - 24 = 276, so 400 becomes 276. qMax
// keeps the upper bound at or above the lower one, so qBound stays valid when the viewport is
// narrower than the least width.
int OdqPropPaletteView::boundedColumnWidth(int column, int width) const
{
    // The header does not make a section narrower than its own least size either.
    const int narrowest = qMax(int(minColumnWidth), header()->minimumSectionSize());
    int widest = width;
    if (isVisible())
        widest = viewport()->width() - header()->sectionPosition(column) - minValueRoom;
    return qBound(narrowest, width, qMax(narrowest, widest));
}

void OdqPropPaletteView::keepNameColumnInView()
{
    // Nothing is done before a width was ever requested (m_wantedNameWidth stays 0 until the
    // header reports a name-column resize), or without a visible name column beside a value
    // column.
    if (m_boundingColumn || m_wantedNameWidth <= 0 || header()->count() < 2 || header()->isSectionHidden(0))
        return;
    const int bounded = boundedColumnWidth(0, m_wantedNameWidth);
    if (bounded == columnWidth(0))
        return;
    // The flag keeps the header's sectionResized reply to this call from overwriting the wanted
    // width.
    m_boundingColumn = true;
    setColumnWidth(0, bounded);
    m_boundingColumn = false;
}

void OdqPropPaletteView::mousePressEvent(QMouseEvent *event)
{
    // Moves and pictureDragHeight read the pointer from here. The row's top is noted because row
    // heights are later asked for without a rectangle.
    m_lastMousePos = event->pos();
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid() && itemTypeCode(index) == kPropTypeImage) {
        m_pressedPicture = index;
        m_pressedPictureTop = visualRect(index).top();
        m_pictureDrag = true;
    }
    // The base class still handles selection and editing for every press, picture rows included.
    QTreeWidget::mousePressEvent(event);
}

void OdqPropPaletteView::mouseMoveEvent(QMouseEvent *event)
{
    m_lastMousePos = event->pos();
    // During a picture drag the base class gets no moves, so no drag selection runs alongside.
    if (m_pictureDrag) {
        // The row's height follows the pointer at once.
        doItemsLayout();
        return;
    }
    QTreeWidget::mouseMoveEvent(event);
}

void OdqPropPaletteView::mouseReleaseEvent(QMouseEvent *event)
{
    // The drag ends before the base class sees the release, so the row is back to its own height
    // first.
    endPictureDrag();
    QTreeWidget::mouseReleaseEvent(event);
}

void OdqPropPaletteView::endPictureDrag()
{
    if (!m_pictureDrag)
        return;
    // The layout is redone so the pressed row's height falls back to that of its picture.
    m_pictureDrag = false;
    doItemsLayout();
}

void OdqPropPaletteView::drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    // Only childless picture rows are drawn here; all other rows are drawn by the tree widget.
    if (itemTypeCode(index) != kPropTypeImage || !indexHasNoChildren(index)) {
        QTreeWidget::drawRow(painter, option, index);
        return;
    }
    // A picture row spans both columns.
    const QRect row(indentation() * qMax(0, indexDepth(index)) + columnViewportPosition(0), option.rect.top(),
                    columnWidth(0) + columnWidth(1), option.rect.height());
    const QPixmap picture = palettePicture(index.data(Qt::DecorationRole).toString());
    // A picture that cannot be read leaves the row blank, with no background drawn either.
    if (picture.isNull())
        return;
    // dragBottom stays -1 for every row but the pressed one, which keeps the picture at its own
    // size.
    int dragBottom = -1;
    if (m_pictureDrag && m_pressedPicture.isValid()
        && index.sibling(index.row(), 0) == m_pressedPicture.sibling(m_pressedPicture.row(), 0))
        dragBottom = qMax(std::abs(m_lastMousePos.x()), std::abs(m_lastMousePos.y()));
    painter->drawPixmap(pictureRect(row, picture.size(), dragBottom), picture);
}

void OdqPropPaletteView::drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const
{
    // Only rows with children get a mark. A negative depth or an empty indentation draws nothing.
    if (indexHasNoChildren(index) || indexDepth(index) < 0 || rect.width() <= 0)
        return;
    // A grey half disc whose flat side lies on the right edge of the indentation.
    const QRectF whole(rect);
    // The disc's box is 0.3 of the rectangle's width, centred on the right edge. The arc from 90
    // degrees sweeping 180 traces its left half, from top through left to bottom. E.g. a 20x20
    // rectangle gives a half disc 3 wide and 20 high.
    QRectF part(whole.left() + whole.width() * 0.7, whole.top(), whole.width() * 0.3, whole.height());
    part.moveCenter(QPointF(whole.right(), whole.center().y()));
    QPainterPath path;
    path.moveTo(part.center());
    path.arcTo(part, 90, 180);
    path.closeSubpath();
    // save and restore keep antialiasing from carrying over to the rest of the row's painting.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(path, Qt::gray);
    painter->restore();
}
