// Item delegates that edit property-model cells in place: OdqPropDelegate for tree views and
// palettes, OdqGridProxyDelegate for grids, which hands each grid cell to an inner OdqPropDelegate.
#pragma once

#include <QItemDelegate>
#include <QPersistentModelIndex>
#include <QPointer>

class OdqGridProxyModel;

class OdqPropDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    explicit OdqPropDelegate(QObject *parent = nullptr);
    ~OdqPropDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

public slots:
    // Writes a combo-box or entity-colour editor's pick at once and closes the editor.
    void emitCommitData();

private:
    friend class OdqGridProxyDelegate;
    // The cell of the last left-button press; a release elsewhere, or after a double-click, is no click.
    QPersistentModelIndex m_pressedIndex;
};

class OdqGridProxyDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    // `parent` owns the delegate (the grid view that shows the proxy).
    explicit OdqGridProxyDelegate(OdqGridProxyModel *proxy, QObject *parent = nullptr);
    ~OdqGridProxyDelegate() override;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

    OdqPropDelegate *cellDelegate() const { return m_cellDelegate; }

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    QPointer<OdqGridProxyModel> m_proxy;
    OdqPropDelegate *m_cellDelegate;
};
