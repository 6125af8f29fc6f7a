// Cell delegates of the property palettes: the property delegate's editors plus the fold and picture
// buttons of categories, drawn framed (OdqPropPaletteDelegate) or as tabs (OdqStyledPropPaletteDelegate).
#pragma once

#include "OdqPropDelegate.h"

#include <QLine>
#include <QPainterPath>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QPointer>
#include <QVector>

class QTreeView;

// The picture in `file`, masked with its heuristic mask; null when it cannot be read. Read once per file.
QPixmap palettePicture(const QString &file);

class OdqPropPaletteDelegate : public OdqPropDelegate
{
    Q_OBJECT
public:
    explicit OdqPropPaletteDelegate(QTreeView *view);
    ~OdqPropPaletteDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The square of the fold button at the right end of `rect`.
    virtual QRect toggleButtonRect(const QRect &rect, const QModelIndex &index) const;
    // The square of the inline-picture button, left of the fold button.
    virtual QRect secondButtonRect(const QRect &rect, const QModelIndex &index) const;
    // A double chevron in `rect`: up while the row is expanded, down while collapsed.
    virtual void drawToggleButton(QPainter *painter, const QRect &rect, const QModelIndex &index) const;

    // The eight strokes of the double chevron in `rect`.
    static QVector<QLine> toggleButtonLines(const QRect &rect, bool expanded);
    // A row directly below the model's root or the view's root.
    bool isTopLevel(const QModelIndex &index) const;
    QTreeView *view() const { return m_view.data(); }

    // Whether the name in the cell is drawn cut short (with dots) in `option`'s rectangle.
    bool isNameElided(const QStyleOptionViewItem &option, const QModelIndex &index) const;

public slots:
    // A name cut short shows itself whole, with the property's comment below it, as the tool tip.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

protected:
    // The rectangle and font the cell's text is drawn with.
    virtual QStyleOptionViewItem textOption(const QStyleOptionViewItem &option, const QModelIndex &index) const;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    // The cell as the tree draws it, with the category buttons in the last column.
    void paintCell(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;

private:
    QPointer<QTreeView> m_view;
    // The cell of the last press and its button: a button acts on a left click within one cell.
    QPersistentModelIndex m_pressedIndex;
    Qt::MouseButton m_pressedButton = Qt::NoButton;
};

class OdqStyledPropPaletteDelegate : public OdqPropPaletteDelegate
{
    Q_OBJECT
public:
    explicit OdqStyledPropPaletteDelegate(QTreeView *view);
    ~OdqStyledPropPaletteDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    QRect toggleButtonRect(const QRect &rect, const QModelIndex &index) const override;

    // Where a cell's content goes: top-level rows leave their upper third empty; the name
    // column keeps a margin on the left and the others one on the right.
    QRect contentRect(const QRect &rect, const QModelIndex &index) const;
    // The outline of a cell: a plain rectangle, or for top-level rows a tab with its outer top corner cut.
    QPainterPath cellPath(const QRect &rect, const QModelIndex &index) const;

protected:
    QStyleOptionViewItem textOption(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};
