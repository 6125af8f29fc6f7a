// A grid of equal cells that the user walks with the mouse and the arrow keys: a press makes a
// cell current, the release over the grid (or Space) selects it; subclasses paint the cells' insides.
#pragma once

#include <QRect>
#include <QWidget>

class OdqWellArray : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int selectedColumn READ selectedColumn)
    Q_PROPERTY(int selectedRow READ selectedRow)
public:
    OdqWellArray(int rows, int cols, QWidget *parent = nullptr);
    ~OdqWellArray() override;

    int rows() const { return m_rows; }
    int columns() const { return m_cols; }
    int cellWidth() const { return m_cellWidth; }
    int cellHeight() const { return m_cellHeight; }
    void setCellSize(int width, int height);

    int currentRow() const { return m_currentRow; }
    int currentColumn() const { return m_currentCol; }
    int selectedRow() const { return m_selectedRow; }
    int selectedColumn() const { return m_selectedCol; }

    // The cell's left edge; columns run from the right in a right-to-left layout.
    int cellX(int col) const;
    QRect cellRect(int row, int col) const;
    // The cell under `pos`; false for a point outside the painted cells.
    bool cellAt(const QPoint &pos, int *row, int *col) const;
    bool isInGrid(int row, int col) const { return row >= 0 && col >= 0 && row < m_rows && col < m_cols; }
    // Repaints one cell; nothing for a cell outside the grid.
    void updateCell(int row, int col);

    // The cells' whole size, at most 640 x 480.
    QSize sizeHint() const override;

    // A negative row or column means no cell.
    virtual void setCurrent(int row, int col);
    // Stores the cell and announces it (again when unchanged) unless it is no cell.
    virtual void setSelected(int row, int col);

signals:
    void selected(int row, int col);
    void currentChanged(int row, int col);

protected:
    // Only the left button picks cells; a press outside the cells picks nothing, and
    // the release selects only the cell its own press made current.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

    // The sunken frame, the focus rectangle of the current cell and then the contents.
    virtual void paintCell(QPainter *painter, int row, int col, const QRect &rect);
    // White with a black cross.
    virtual void paintCellContents(QPainter *painter, int row, int col, const QRect &rect);

private:
    // Stores a cell in the pair `cellRow`, `cellCol` and repaints the old and the new one.
    void moveCell(int &cellRow, int &cellCol, int row, int col);

    int m_rows;
    int m_cols;
    int m_cellWidth = 21;
    int m_cellHeight = 18;
    int m_currentRow = 0;
    int m_currentCol = 0;
    int m_selectedRow = -1;
    int m_selectedCol = -1;
    // Set by a left press on a cell, cleared by the release that selects it.
    bool m_pressed = false;
};
