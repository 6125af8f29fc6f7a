/*
 * Paints a property tree as a palette and turns mouse clicks into actions. The plain delegate
 * draws each cell through QItemDelegate inside a grey frame. On the last column of rows with
 * children it adds a fold toggle and, when the row has inline text, a second button showing a
 * picture. Presses and releases are tracked so that only a left click pressed and released in the
 * same cell flips the check value or folds the row. The styled delegate draws top-level rows as
 * tabs with a cut corner. It routes painting, name measuring, toggle geometry and clicks through
 * one content rectangle so they agree. Pictures load from files and are cached with a heuristic
 * mask.
 */
#include "OdqPropPaletteDelegate.h"

#include "OdqPropPaletteView.h"
#include "OdqPropertyModel.h"

#include <QApplication>
#include <QBitmap>
#include <QBrush>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QToolTip>
#include <QTreeView>

namespace {

// The cell's background role as a colour; invalid when it has none.
QColor backgroundColour(const QModelIndex &index)
{
    // The role may hold a QBrush or a QColor; any other type converts to an invalid QColor.
    const QVariant value = index.data(Qt::BackgroundRole);
    if (value.userType() == QMetaType::QBrush)
        return value.value<QBrush>().color();
    return value.value<QColor>();
}

bool isSelectedIn(const QTreeView *view, const QModelIndex &index)
{
    // A null view, or a view without a selection model, means not selected.
    const QItemSelectionModel *selection = view ? view->selectionModel() : nullptr;
    return selection && selection->isSelected(index);
}

} // namespace

QPixmap palettePicture(const QString &file)
{
    if (file.isEmpty())
        return QPixmap();
    // The prefix keeps these entries apart from other cache users of the same file name.
    const QString key = QStringLiteral("OdqPropPalette:") + file;
    QPixmap picture;
    if (QPixmapCache::find(key, &picture))
        return picture;
    // A failed load is not cached, so it is tried again on the next call.
    if (!picture.load(file))
        return QPixmap();
    // The mask is built from the corner colour and clips that colour out when drawn.
    picture.setMask(picture.createHeuristicMask(true));
    QPixmapCache::insert(key, picture);
    return picture;
}

// ---------------------------------------------------------------------------------------------
// OdqPropPaletteDelegate

OdqPropPaletteDelegate::OdqPropPaletteDelegate(QTreeView *view)
    : OdqPropDelegate(view)
    , m_view(view)
{
}

OdqPropPaletteDelegate::~OdqPropPaletteDelegate() = default;

bool OdqPropPaletteDelegate::isTopLevel(const QModelIndex &index) const
{
    const QModelIndex parent = index.parent();
    if (!parent.isValid())
        return true;
    const auto *model = qobject_cast<const OdqPropertyModel *>(index.model());
    // Children of an OdqPropertyModel's root index also count as top level.
    return model && parent == model->rootIndex();
}

void OdqPropPaletteDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    paintCell(painter, option, index);
    painter->save();
    painter->setPen(Qt::gray);
    // Shrinking by one pixel keeps the right and bottom edges inside the cell.
    painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

void OdqPropPaletteDelegate::paintCell(QPainter *painter, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    QItemDelegate::paint(painter, option, index);
    const QAbstractItemModel *model = index.model();
    // Buttons go only on rows with children, in the last column. With two columns that is column
    // 1.
    if (!model || indexHasNoChildren(index) || index.column() + 1 != model->columnCount(QModelIndex()))
        return;
    painter->save();
    painter->setPen(Qt::black);
    QString pictureFile;
    // The second button is drawn only when the row has inline text; its picture is drawn over a
    // white square when it loads.
    if (inlineItemText(index, pictureFile)) {
        const QRect second = secondButtonRect(option.rect, index);
        painter->fillRect(second, Qt::white);
        painter->drawRect(second);
        const QPixmap picture = palettePicture(pictureFile);
        if (!picture.isNull())
            painter->drawPixmap(second, picture);
    }
    drawToggleButton(painter, toggleButtonRect(option.rect, index), index);
    painter->restore();
}

QSize OdqPropPaletteDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = OdqPropDelegate::sizeHint(option, index);
    if (itemTypeCode(index) != kPropTypeImage)
        return size;
    const QPixmap picture = palettePicture(index.data(Qt::DecorationRole).toString());
    // Image rows are as tall as their picture or the drag height, whichever is larger.
    if (!picture.isNull())
        size.setHeight(qMax(picture.height(), OdqPropPaletteView::pictureDragHeight(m_view, option, index)));
    return size;
}

QRect OdqPropPaletteDelegate::toggleButtonRect(const QRect &rect, const QModelIndex &) const
{
    // For a 100×20 rect at the origin, margin is 2 and the adjusted rect spans x 0..97, y 2..17
    // (height 16). The square then spans x 82..97 at the right edge.
    const int margin = rect.height() / 10;
    QRect square = rect.adjusted(0, margin, -margin, -margin);
    square.setLeft(square.right() - square.height() + 1);
    return square;
}

QRect OdqPropPaletteDelegate::secondButtonRect(const QRect &rect, const QModelIndex &index) const
{
    const QRect toggle = toggleButtonRect(rect, index);
    // Shifted left by one and a half button widths. A 16-wide toggle at 82..97 gives a second
    // button at 58..73.
    return toggle.translated(-(toggle.width() * 3 / 2), 0);
}

QVector<QLine> OdqPropPaletteDelegate::toggleButtonLines(const QRect &rect, bool expanded)
{
    const QPoint centre = rect.center();
    const int arm = rect.width() / 5;
    // Qt's y grows downward, so a positive slope puts the arm ends below the vertex and the
    // chevrons point up when expanded.
    const int slope = expanded ? arm : -arm;
    QVector<QLine> lines;
    // Offsets -2,-1 and 2,3 draw two chevrons, each two pixels thick, four pixels apart. The right
    // arm starts one pixel right of the left one, so each tip is two pixels wide.
    for (const int offset : {-2, -1, 2, 3}) {
        const int vertexY = centre.y() - offset - arm;
        lines << QLine(centre.x(), vertexY, centre.x() - arm, vertexY + slope)
              << QLine(centre.x() + 1, vertexY, centre.x() + 1 + arm, vertexY + slope);
    }
    return lines;
}

void OdqPropPaletteDelegate::drawToggleButton(QPainter *painter, const QRect &rect, const QModelIndex &index) const
{
    painter->save();
    // White on top-level rows, black on the rest.
    painter->setPen(isTopLevel(index) ? Qt::white : Qt::black);
    painter->drawLines(toggleButtonLines(rect, indexIsExpanded(index)));
    painter->restore();
}

bool OdqPropPaletteDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                         const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonPress) {
        m_pressedIndex = index;
        m_pressedButton = static_cast<QMouseEvent *>(event)->button();
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        // The second press of a double-click is no click: the tree itself folds on a double-click.
        m_pressedIndex = QPersistentModelIndex();
        m_pressedButton = Qt::NoButton;
    }
    // Presses, double-clicks, invalid indexes and leaf rows go to the base delegate.
    if (event->type() != QEvent::MouseButtonRelease || !index.isValid() || indexHasNoChildren(index))
        return OdqPropDelegate::editorEvent(event, model, option, index);

    // The buttons take a left click pressed and released in the same cell.
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const bool click = mouse->button() == Qt::LeftButton && m_pressedButton == Qt::LeftButton
                       && m_pressedIndex == index;
    // The press is forgotten after every release, so a later release without a new press is no
    // click.
    m_pressedIndex = QPersistentModelIndex();
    m_pressedButton = Qt::NoButton;
    if (!click)
        return false;
    const QPoint position = mouse->pos();
    if (secondButtonRect(option.rect, index).contains(position) && (index.flags() & Qt::ItemIsUserCheckable)) {
        QAbstractItemModel *target = model ? model : const_cast<QAbstractItemModel *>(index.model());
        // Any non-zero value becomes 0 and 0 becomes 2. For example, 1 gives 0. A null model
        // argument falls back to the index's own model.
        return target->setData(index, index.data(Qt::UserRole).toInt() == 0 ? 2 : 0, Qt::UserRole);
    }
    if (toggleButtonRect(option.rect, index).contains(position)) {
        if (!m_view)
            return false;
        const bool expand = !indexIsExpanded(index);
        m_view->setExpanded(index, expand);
        // When a click on another column did not change the row's state, column 0's sibling is set
        // as well.
        if (index.column() != 0 && indexIsExpanded(index) != expand)
            m_view->setExpanded(index.sibling(index.row(), 0), expand);
        return true;
    }
    // A category's check flag stands for its inline picture, never for a value of its own.
    return false;
}

QStyleOptionViewItem OdqPropPaletteDelegate::textOption(const QStyleOptionViewItem &option,
                                                        const QModelIndex &) const
{
    // The plain delegate draws text in the cell as given; the styled one overrides this.
    return option;
}

bool OdqPropPaletteDelegate::isNameElided(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid() || index.column() != 0)
        return false;
    const QString name = index.data(Qt::DisplayRole).toString();
    if (name.isEmpty())
        return false;
    const QStyleOptionViewItem shown = textOption(option, index);
    // The margins QItemDelegate keeps on either side of the text, and a picture before it.
    const QWidget *widget = shown.widget ? shown.widget : m_view.data();
    QStyle *style = widget ? widget->style() : QApplication::style();
    // For example, a metric of 2 gives a margin of 3, so a 100-wide cell leaves 94. A 16-wide
    // decoration leaves 94-16-6=72.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    int room = shown.rect.width() - 2 * margin;
    if (index.data(Qt::DecorationRole).isValid())
        room -= shown.decorationSize.width() + 2 * margin;
    return QFontMetrics(shown.font).horizontalAdvance(name) > room;
}

bool OdqPropPaletteDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                       const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event && event->type() == QEvent::ToolTip && isNameElided(option, index)) {
        QString tip = index.data(Qt::DisplayRole).toString();
        const QString comment = index.data(Qt::ToolTipRole).toString();
        // The tooltip role's text is added on a new line unless it is empty or repeats the name.
        if (!comment.isEmpty() && comment != tip)
            tip += QLatin1Char('\n') + comment;
        QToolTip::showText(event->globalPos(), tip, view, option.rect);
        return true;
    }
    return OdqPropDelegate::helpEvent(event, view, option, index);
}

// ---------------------------------------------------------------------------------------------
// OdqStyledPropPaletteDelegate

OdqStyledPropPaletteDelegate::OdqStyledPropPaletteDelegate(QTreeView *view)
    : OdqPropPaletteDelegate(view)
{
}

OdqStyledPropPaletteDelegate::~OdqStyledPropPaletteDelegate() = default;

QRect OdqStyledPropPaletteDelegate::contentRect(const QRect &rect, const QModelIndex &index) const
{
    QRect content = rect;
    // A top-level row loses its top third. For example, a 30-high row keeps 20. Then a quarter of
    // what is left, 5, comes off the outer side of the cell.
    if (isTopLevel(index))
        content.setTop(content.top() + content.height() / 3);
    const int margin = content.height() / 4;
    if (index.column() == 0)
        content.setLeft(content.left() + margin);
    else
        content.setRight(content.right() - margin);
    return content;
}

QPainterPath OdqStyledPropPaletteDelegate::cellPath(const QRect &rect, const QModelIndex &index) const
{
    // One pixel wider and taller, so QRect's right() and bottom() land on the cell's far edges.
    const QRect cell(rect.x(), rect.y(), rect.width() + 1, rect.height() + 1);
    const int left = cell.left();
    const int top = cell.top();
    const int right = cell.right();
    const int bottom = cell.bottom();
    QPolygon outline;
    if (!isTopLevel(index)) {
        outline << QPoint(left, bottom) << QPoint(left, top) << QPoint(right, top) << QPoint(right, bottom);
    } else {
        // Column 0 cuts the top-left corner and other columns cut the top-right, so a row's cells
        // form one tab. A 20-high cell gives a 5-pixel cut.
        const int cut = cell.height() / 4;
        if (index.column() == 0)
            outline << QPoint(left, bottom) << QPoint(left, top + cut) << QPoint(left + cut, top)
                    << QPoint(right, top) << QPoint(right, bottom);
        else
            outline << QPoint(left, bottom) << QPoint(left, top) << QPoint(right - cut, top)
                    << QPoint(right, top + cut) << QPoint(right, bottom);
    }
    // Back to the start point to close the outline.
    outline << QPoint(left, bottom);
    QPainterPath path;
    path.addPolygon(outline);
    return path;
}

void OdqStyledPropPaletteDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    QStyleOptionViewItem copy(option);
    // Cells take the button colour as their base, and focus is never drawn.
    copy.palette.setColor(QPalette::Base, QApplication::palette().color(QPalette::Button));
    copy.state &= ~QStyle::State_HasFocus;
    const bool selected = isSelectedIn(view(), index);
    // The active state follows the view's selection, not window focus.
    if (selected)
        copy.state |= QStyle::State_Active;
    else
        copy.state &= ~QStyle::State_Active;
    // A selected value cell keeps its own colours.
    const bool ownColours = index.column() != 0 && indexHasNoChildren(index);
    if (ownColours) {
        // A leaf value cell swaps the highlight for its own background, so selection does not
        // recolour it. When selected, it gets a highlight-coloured frame instead.
        copy.palette.setColor(QPalette::Highlight, backgroundColour(index));
        copy.palette.setColor(QPalette::HighlightedText, copy.palette.color(QPalette::Text));
    }

    if (!isTopLevel(index)) {
        paintCell(painter, copy, index);
        const QRect edges = option.rect.adjusted(0, 0, -1, -1);
        painter->save();
        painter->setPen(Qt::gray);
        painter->drawRect(edges);
        if (ownColours && selected) {
            painter->setPen(option.palette.color(QPalette::Highlight));
            painter->drawRect(edges);
        }
        painter->restore();
        return;
    }

    // A top-level row is a tab: the outline runs from the content top to the cell bottom, and bold
    // text is drawn in the content rectangle.
    copy.rect = contentRect(option.rect, index);
    copy.font.setWeight(QFont::Bold);
    QRect outline = option.rect;
    outline.setTop(copy.rect.top());
    const QColor pen = selected ? option.palette.color(QPalette::Highlight) : QColor(Qt::gray);
    const QColor fill = selected ? (view() ? view()->palette() : option.palette).color(QPalette::Highlight)
                                 : backgroundColour(index);
    const QPainterPath path = cellPath(outline, index);
    painter->save();
    // A cell without a background colour is outlined only.
    if (fill.isValid())
        painter->fillPath(path, fill);
    painter->setPen(pen);
    painter->drawPath(path);
    painter->restore();
    paintCell(painter, copy, index);
}

QSize OdqStyledPropPaletteDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = OdqPropPaletteDelegate::sizeHint(option, index);
    if (isTopLevel(index))
        size.setHeight(size.height() * 3 / 2);
    return size;
}

QWidget *OdqStyledPropPaletteDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                                    const QModelIndex &index) const
{
    // The editor keeps the application's colours, not the palette's window-coloured ones.
    QWidget *editor = OdqPropDelegate::createEditor(parent, option, index);
    if (editor)
        editor->setPalette(QApplication::palette());
    return editor;
}

QStyleOptionViewItem OdqStyledPropPaletteDelegate::textOption(const QStyleOptionViewItem &option,
                                                              const QModelIndex &index) const
{
    // As paint draws it: top-level names in bold within the tab's content rectangle.
    QStyleOptionViewItem shown(option);
    if (isTopLevel(index)) {
        shown.rect = contentRect(option.rect, index);
        shown.font.setWeight(QFont::Bold);
    }
    return shown;
}

QRect OdqStyledPropPaletteDelegate::toggleButtonRect(const QRect &rect, const QModelIndex &index) const
{
    // For top-level rows, paint and editorEvent already pass the content rectangle, so the inset
    // is not applied twice. Other rows get their horizontal margin here.
    return OdqPropPaletteDelegate::toggleButtonRect(isTopLevel(index) ? rect : contentRect(rect, index), index);
}

bool OdqStyledPropPaletteDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                               const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // A category tab is drawn, buttons included, in its content rectangle; clicks are measured there too.
    if (index.isValid() && isTopLevel(index) && !indexHasNoChildren(index)) {
        QStyleOptionViewItem content(option);
        content.rect = contentRect(option.rect, index);
        return OdqPropPaletteDelegate::editorEvent(event, model, content, index);
    }
    return OdqPropPaletteDelegate::editorEvent(event, model, option, index);
}
