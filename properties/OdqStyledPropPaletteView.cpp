/*
 * Shows a property palette with its own item delegate and the window's colours, without a header,
 * and lets the user resize columns by dragging the border between two cells. The three mouse
 * handlers share one drag state: a press on a border starts the drag, each move resizes the
 * dragged column by the pointer's travel, and the release ends it without passing the release on
 * to the tree view. When no drag runs, moves only switch the cursor shape over borders.
 */
#include "OdqStyledPropPaletteView.h"

#include "OdqPropPaletteDelegate.h"

#include <IqApplication.h>

#include <QApplication>
#include <QHeaderView>
#include <QMainWindow>
#include <QMouseEvent>

namespace {

// The colours of the application's main window, or the application's own when there is none.
QPalette mainWindowPalette()
{
    IqApplication *app = getIqApplication();
    const QMainWindow *window = app ? app->activeMainWindow() : nullptr;
    return window ? window->palette() : QApplication::palette();
}

} // namespace

OdqStyledPropPaletteView::OdqStyledPropPaletteView(QWidget *parent)
    : OdqPropPaletteView(parent)
{
    // The default delegate is deleted only after the new one is installed, so the view never
    // refers to a deleted delegate.
    QAbstractItemDelegate *plain = itemDelegate();
    setItemDelegate(new OdqStyledPropPaletteDelegate(this));
    delete plain;

    // Base takes the Window colour so that cell backgrounds blend with the surrounding window.
    QPalette colours = parent ? parent->palette() : mainWindowPalette();
    const QColor window = colours.color(QPalette::Window);
    colours.setColor(QPalette::Base, window);
    colours.setColor(QPalette::Window, window);
    setPalette(colours);
    header()->hide();
    // The cursor shows the column borders while the pointer hovers over them.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
}

OdqStyledPropPaletteView::~OdqStyledPropPaletteView() = default;

int OdqStyledPropPaletteView::columnBorderAt(const QTreeView *view, int x)
{
    const QHeaderView *header = view->header();
    const int visual = header->visualIndexAt(x);
    if (visual == -1)
        return -1;
    const int logical = header->logicalIndex(visual);
    const int start = header->sectionViewportPosition(logical);
    const int grip = view->style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, header);
    // A point in the first grip-margin pixels of a section belongs to the border of the section
    // before it; the first visual section has none before it.
    const int previous = visual > 0 && x < start + grip ? header->logicalIndex(visual - 1) : -1;
    const int candidate = start + header->sectionSize(logical) - grip < x ? logical : previous;
    // With a margin of 4 and two 100-pixel columns out of three, x = 98 and x = 102 both give
    // column 0, x = 150 gives -1, and the last column's right border gives -1 because candidate +
    // 1 equals the count.
    return candidate + 1 == header->count() ? -1 : candidate;
}

void OdqStyledPropPaletteView::mousePressEvent(QMouseEvent *event)
{
    const int column = columnBorderAt(this, event->x());
    if (column != -1) {
        m_columnDrag = true;
        m_draggedColumn = column;
        m_lastX = event->x();
    }
    // The press still reaches the base view even when it starts a border drag.
    OdqPropPaletteView::mousePressEvent(event);
}

void OdqStyledPropPaletteView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_columnDrag) {
        const int size = header()->sectionSize(m_draggedColumn);
        // The new width goes through boundedColumnWidth before it is applied.
        const int resized = boundedColumnWidth(m_draggedColumn, size + event->x() - m_lastX);
        header()->resizeSection(m_draggedColumn, resized);
        // Past a bound the border stays put until the pointer comes back to it.
        m_lastX += resized - size;
    } else {
        viewport()->setCursor(columnBorderAt(this, event->x()) != -1 ? Qt::SplitHCursor : Qt::ArrowCursor);
    }
    OdqPropPaletteView::mouseMoveEvent(event);
}

void OdqStyledPropPaletteView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_columnDrag) {
        OdqPropPaletteView::mouseReleaseEvent(event);
        return;
    }
    // The border drag ends here; the tree view never saw it as a click.
    m_columnDrag = false;
    m_draggedColumn = -1;
    endPictureDrag();
}

void OdqStyledPropPaletteView::drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    // The option is copied so that the caller's option stays untouched for other rows.
    QStyleOptionViewItem row(option);
    // With this off, a selected row's highlight does not cover its decoration area.
    row.showDecorationSelected = false;
    OdqPropPaletteView::drawRow(painter, row, index);
}
