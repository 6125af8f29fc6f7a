// Property palette: a property model shown as a two-column tree of names and values, edited in place,
// with fold buttons on categories and picture rows that grow with the pointer while they are held.
#pragma once

#include <QPersistentModelIndex>
#include <QPoint>
#include <QTreeWidget>

class QStyleOptionViewItem;

class OdqPropPaletteView : public QTreeWidget
{
    Q_OBJECT
public:
    explicit OdqPropPaletteView(QWidget *parent = nullptr);
    ~OdqPropPaletteView() override;

    // Shows `model` through the tree view (the tree widget's own items are not used); a property
    // model also hears of expanded, collapsed and current rows.
    void setModel(QAbstractItemModel *model) override;

    // How high the pressed picture row of `view` is to be while its picture follows the pointer;
    // 0 for any other row or when no picture is being dragged.
    static int pictureDragHeight(const QAbstractItemView *view, const QStyleOptionViewItem &option,
                                 const QModelIndex &index);
    // Where a picture of `picture` size is drawn in `row`: centred, from the row's top; a drag
    // bottom below the top stretches it down to there, keeping its proportions.
    static QRect pictureRect(const QRect &row, const QSize &picture, int dragBottom = -1);

    // The stored width of the name column, kept per model root path in the settings.
    static void restoreColumnWidth(QTreeView *view);
    static void saveColumnWidth(QTreeView *view);

    // No column becomes narrower than this (or the header's least section size) by a drag or a stored width.
    static constexpr int minColumnWidth = 8;
    // Room that a dragged or stored width leaves right of the column in the viewport.
    static constexpr int minValueRoom = 24;
    // `width` for `column` kept between the least width and the viewport's width less minValueRoom
    // (measured from the column's left edge); a hidden view only gets the lower bound.
    int boundedColumnWidth(int column, int width) const;

    bool isPictureDrag() const { return m_pictureDrag; }

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const override;
    // Ends a running picture drag; the picture returns to its own size.
    void endPictureDrag();

private:
    // Gives the name column the width last asked for, as far as the viewport leaves room for it.
    void keepNameColumnInView();

    QPersistentModelIndex m_pressedPicture;
    QPoint m_lastMousePos;
    // Viewport top of the pressed picture row when it was pressed; rows above it keep their size.
    int m_pressedPictureTop = 0;
    bool m_pictureDrag = false;
    // The name column's width as last set or dragged; while the viewport is too narrow for it the
    // column shows narrower, and gets this width back when the viewport grows.
    int m_wantedNameWidth = 0;
    bool m_boundingColumn = false;
};
