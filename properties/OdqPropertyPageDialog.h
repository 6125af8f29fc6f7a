// Property dialog for large property sets: a category tree beside a scrolling page that shows the
// chosen category's properties as labels and editor controls, with a status line and buttons below.
#pragma once

#include "OdqPropertyDialog.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>
#include <QString>

class OdqPropertyModel;
class QGroupBox;
class QLabel;
class QScrollArea;
class QSplitter;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;

class OdqPropertyPageDialog : public OdqPropertyDialog
{
    Q_OBJECT
public:
    // `pageStyle` places tree and page: 0 or 1 tree left, 2 tree right, 3 tree above, 4 tree below,
    // anything else neither. OK, Close and Cancel among `buttons` make a button row with a status line.
    explicit OdqPropertyPageDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags(),
                                   unsigned pageStyle = 1,
                                   QDialogButtonBox::StandardButtons buttons = QDialogButtonBox::Close);
    ~OdqPropertyPageDialog() override;

    // Attaches the model whose categories the tree shows (anything but a property model counts as
    // none) and opens its first category; a model attached before is let go first.
    void setPageWidget(QObject *model);
    QObject *pageWidget() const;

    int exec() override;
    // Expands the first top-level category and opens its first child; false for an empty tree.
    bool selectFirstPage() override;

    QTreeWidget *categoryTree() const;
    QGroupBox *pageBox() const;
    QScrollArea *scrollArea() const;
    QSplitter *splitter() const;
    // Null when the dialog has no buttons.
    QLabel *statusLabel() const;
    // The category whose page is shown; invalid before the first page.
    QModelIndex currentCategory() const { return m_currentCategory; }

signals:
    void expanded(const QModelIndex &index);
    void collapsed(const QModelIndex &index);

public slots:
    void currentCategoryChanged(QTreeWidgetItem *current);
    void propertyEdited(QWidget *editor);
    void modelReset();
    void valueRejected(const QModelIndex &index, const QString &errorMessage);
    void valueAccepted();
    void layoutChanged();
    void expand(const QModelIndex &index);
    void collapse(const QModelIndex &index);

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void emitExpanded(QTreeWidgetItem *pItem);
    void emitCollapsed(QTreeWidgetItem *pItem);
    void accept() override;
    void reject() override;

private:
    void fillCategoryTree(const QModelIndex &index, QTreeWidgetItem *parentItem);
    void showCategoryPage(const QModelIndex &index);
    void buildPage(const QModelIndex &index, QBoxLayout *layout);
    QLabel *createPageLabel(const QModelIndex &index);
    QTreeView *createPageGrid(const QModelIndex &index);
    QTreeWidgetItem *findCategoryItem(const QModelIndex &index) const;
    QTreeWidgetItem *findCategoryItem(const QString &path) const;

    // Empties the page box: labels and layouts go, controls and grids are hidden for reuse,
    // or deleted as well with `dropControls` (they belong to a model no longer attached).
    void clearPage(bool dropControls);
    // Fills the tree again from the model, keeping expanded categories by path, and opens the
    // category shown before (by path) or else the first one.
    void refillCategoryTree();
    // Runs a refill asked for while a page was being built, once the build is over.
    void refillWhenIdle();
    void letModelGo();
    QString itemPath(const QTreeWidgetItem *item) const;
    // Moves the splitter so that the page pane is as wide as its page, taking the width from the
    // tree as far as its items stay whole; what is still missing is scrolled.
    void makeRoomForPage();

    QPointer<QTreeWidget> m_tree;
    QPointer<OdqPropertyModel> m_model;
    QPointer<QLabel> m_statusLabel;
    QPointer<QGroupBox> m_pageBox;
    QPointer<QScrollArea> m_scrollArea;
    QPointer<QSplitter> m_splitter;
    QPersistentModelIndex m_currentCategory;
    // The path of the category shown, which survives refills that make its index invalid.
    QString m_currentPath;
    bool m_hasCurrentPath = false;
    // A category chosen while a page was being built, opened once the build is over.
    QString m_wantedPath;
    bool m_hasWantedPath = false;
    // Set while the tree is refilled or a page is built: signals arriving then are held back.
    bool m_busy = false;
    bool m_refillPending = false;
    bool m_refillQueued = false;
};
