// Property palette in the window's colours: no header, top-level rows drawn as bold tabs, and columns
// resized by dragging the border between two cells.
#pragma once

#include "OdqPropPaletteView.h"

class OdqStyledPropPaletteView : public OdqPropPaletteView
{
    Q_OBJECT
public:
    explicit OdqStyledPropPaletteView(QWidget *parent = nullptr);
    ~OdqStyledPropPaletteView() override;

    // The column whose right border lies within the header's grip margin of viewport position
    // `x`; -1 for none and for the right border of the last column.
    static int columnBorderAt(const QTreeView *view, int x);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    bool m_columnDrag = false;
    int m_draggedColumn = -1;
    int m_lastX = 0;
};
