/*
 * Draws a grid of equal cells and tracks two cells in it: the current cell, moved by a left press
 * or the arrow keys and marked with a focus frame, and the selected cell, set by a left release
 * after a press on a cell or by Space. Rows run top to bottom; columns are mirrored in a
 * right-to-left layout, and cellX, cellAt and paintEvent each apply that mirroring, so grid
 * columns stay the same whatever the direction. paintCell draws each cell's sunken frame and focus
 * frame, then hands the inner rectangle to paintCellContents. currentChanged and selected report
 * the two cells as they change.
 */
#include "OdqWellArray.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

OdqWellArray::OdqWellArray(int rows, int cols, QWidget *parent)
    : QWidget(parent), m_rows(std::max(0, rows)), m_cols(std::max(0, cols))
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
}

OdqWellArray::~OdqWellArray() = default;

void OdqWellArray::setCellSize(int width, int height)
{
    // Sizes of at least one pixel keep the divisions in cellAt and paintEvent from dividing by
    // zero.
    m_cellWidth = std::max(1, width);
    m_cellHeight = std::max(1, height);
    updateGeometry();
    update();
}

int OdqWellArray::cellX(int col) const
{
    if (isRightToLeft())
        col = m_cols - col - 1;
    return col * m_cellWidth;
}

QRect OdqWellArray::cellRect(int row, int col) const
{
    return QRect(cellX(col), row * m_cellHeight, m_cellWidth, m_cellHeight);
}

bool OdqWellArray::cellAt(const QPoint &pos, int *row, int *col) const
{
    // Integer division rounds towards zero, so points left of or above the grid are checked first.
    if (pos.x() < 0 || pos.y() < 0)
        return false;
    int c = pos.x() / m_cellWidth;
    const int r = pos.y() / m_cellHeight;
    // The range check runs on screen columns, before the mirroring turns them into grid columns.
    if (!isInGrid(r, c))
        return false;
    if (isRightToLeft())
        c = m_cols - c - 1;
    *row = r;
    *col = c;
    return true;
}

void OdqWellArray::updateCell(int row, int col)
{
    if (isInGrid(row, col))
        update(cellRect(row, col));
}

QSize OdqWellArray::sizeHint() const
{
    // A grid of 100 columns of 20 pixels asks for 2000 pixels of width, which is capped at 640.
    return QSize(m_cellWidth * m_cols, m_cellHeight * m_rows).boundedTo(QSize(640, 480));
}

void OdqWellArray::moveCell(int &cellRow, int &cellCol, int row, int col)
{
    const int oldRow = cellRow;
    const int oldCol = cellCol;
    cellRow = row;
    cellCol = col;
    // Both the old and the new cell are repainted; updateCell ignores -1 and other cells outside
    // the grid.
    updateCell(oldRow, oldCol);
    updateCell(row, col);
}

void OdqWellArray::setCurrent(int row, int col)
{
    // A negative row or column clears both, so "no current cell" is always (-1, -1).
    if (row < 0 || col < 0)
        row = col = -1;
    if (row == m_currentRow && col == m_currentCol)
        return;
    moveCell(m_currentRow, m_currentCol, row, col);
    emit currentChanged(row, col);
}

void OdqWellArray::setSelected(int row, int col)
{
    if (row < 0 || col < 0)
        row = col = -1;
    // Unlike setCurrent, this repaints and emits even when the same cell is selected again, so a
    // repeated click reports again.
    moveCell(m_selectedRow, m_selectedCol, row, col);
    if (row >= 0)
        emit selected(row, col);
}

void OdqWellArray::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    int row = -1;
    int col = -1;
    // m_pressed records whether the press hit a cell, so a release after a press outside the grid
    // selects nothing.
    m_pressed = cellAt(event->pos(), &row, &col);
    if (m_pressed)
        setCurrent(row, col);
}

void OdqWellArray::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (!m_pressed)
        return;
    m_pressed = false;
    // The cell selected is the current one from the press, not the one under the pointer at
    // release.
    setSelected(m_currentRow, m_currentCol);
}

void OdqWellArray::keyPressEvent(QKeyEvent *event)
{
    // Left and Right follow the screen, so in a right-to-left layout they run the other way.
    const int forward = isRightToLeft() ? -1 : 1;
    int row = m_currentRow;
    int col = m_currentCol;
    switch (event->key()) {
    case Qt::Key_Left:
        col -= forward;
        break;
    case Qt::Key_Right:
        col += forward;
        break;
    case Qt::Key_Up:
        --row;
        break;
    case Qt::Key_Down:
        ++row;
        break;
    case Qt::Key_Space:
        setSelected(m_currentRow, m_currentCol);
        return;
    default:
        // Ignored keys pass on to the parent widget.
        event->ignore();
        return;
    }
    // The first arrow key without a current cell only makes (0, 0) current; it does not move from
    // there.
    if (!isInGrid(m_currentRow, m_currentCol)) {
        // Without a current cell the arrows start at the first one.
        if (isInGrid(0, 0))
            setCurrent(0, 0);
        return;
    }
    // A move past an edge is dropped, so the current cell stays at the edge without wrapping.
    if (isInGrid(row, col))
        setCurrent(row, col);
}

void OdqWellArray::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    updateCell(m_currentRow, m_currentCol);
    // The signal is sent on every focus gain even if the cell did not change, so listeners learn
    // the current cell again.
    emit currentChanged(m_currentRow, m_currentCol);
}

void OdqWellArray::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // Repainting removes the focus frame, which paintCell draws only while the widget has focus.
    updateCell(m_currentRow, m_currentCol);
}

void OdqWellArray::paintEvent(QPaintEvent *event)
{
    if (m_rows == 0 || m_cols == 0)
        return;
    const QRect exposed = event->rect();
    const int rowFirst = std::max(0, exposed.top() / m_cellHeight);
    // For example, an exposed area starting at y = 25 with height 30 and cells 20 high covers rows
    // 1 (25 / 20) to 2 (55 / 20).
    const int rowLast = std::min(m_rows - 1, (exposed.top() + exposed.height()) / m_cellHeight);
    // Columns counted on the screen from the left, turned into grid columns below.
    const int screenFirst = std::max(0, exposed.left() / m_cellWidth);
    const int screenLast = std::min(m_cols - 1, (exposed.left() + exposed.width()) / m_cellWidth);
    QPainter painter(this);
    for (int row = rowFirst; row <= rowLast; ++row) {
        for (int screenCol = screenFirst; screenCol <= screenLast; ++screenCol) {
            const int col = isRightToLeft() ? m_cols - screenCol - 1 : screenCol;
            paintCell(&painter, row, col, cellRect(row, col));
        }
    }
}

void OdqWellArray::paintCell(QPainter *painter, int row, int col, const QRect &rect)
{
    const int frameWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);

    QStyleOptionFrame frame;
    frame.initFrom(this);
    // The frame is inset by one pixel, leaving a gap between neighbouring cells.
    frame.rect = rect.adjusted(1, 1, -1, -1);
    frame.lineWidth = frameWidth;
    frame.midLineWidth = 1;
    frame.state = QStyle::State_Enabled | QStyle::State_Sunken;
    style()->drawPrimitive(QStyle::PE_Frame, &frame, painter, this);

    if (row == m_currentRow && col == m_currentCol && hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect;
        focus.state = QStyle::State_None | QStyle::State_KeyboardFocusChange;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, this);
    }
    // The contents get the cell less the frame width on each side, so they stay inside the sunken
    // frame.
    paintCellContents(painter, row, col, rect.adjusted(frameWidth, frameWidth, -frameWidth, -frameWidth));
}

void OdqWellArray::paintCellContents(QPainter *painter, int, int, const QRect &rect)
{
    // Default contents: a white cell crossed by its two diagonals.
    painter->fillRect(rect, Qt::white);
    painter->setPen(Qt::black);
    painter->drawLine(rect.topLeft(), rect.bottomRight());
    painter->drawLine(rect.topRight(), rect.bottomLeft());
}
