/*
 * Shows a property model as a dialog with a category tree beside a page of controls. setPageWidget
 * attaches a model and fills the tree with the model's rows that have children. Choosing a tree
 * item leads through currentCategoryChanged to showCategoryPage and buildPage, which put a label
 * and a control for each leaf row of that category into the page box, or a single grid for a grid
 * category. Controls and grids are named by their property path and kept in the page box, so a
 * rebuilt page reuses them. Layout changes and resets refill the tree, keeping expanded and
 * current paths, while m_busy and the queued refillWhenIdle stop a refill from running inside a
 * page build.
 */
#include "OdqPropertyPageDialog.h"

#include "IqApplication.h"
#include "IqPropControl.h"
#include "OdqGridProxyModel.h"
#include "OdqPropControlFileDialog.h"
#include "OdqPropDelegate.h"
#include "OdqPropertyBuilders.h"
#include "OdqPropertyModel.h"

#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTreeView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// Size of a page dialog opened while no main window is active.
const QSize kSizeWithoutMainWindow(640, 480);

// Sets `flag` for the life of the object and clears it again on every path.
class BusyScope
{
public:
    // The flag gets back its saved value rather than false, so a nested scope cannot end an outer
    // one early: when the flag was already true, the inner destructor puts true back.
    explicit BusyScope(bool &flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~BusyScope() { m_flag = m_old; }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    bool &m_flag;
    bool m_old;
};

// True when the value cell can be edited or checked; createPageLabel greys a row's name when this
// is false.
bool isEditableCell(const QModelIndex &valueIndex)
{
    return valueIndex.flags() & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
}

// Type code for which buildPage puts a file chooser in place of the usual control.
const int kPropTypeFileDialog = 1203;

// The file chooser of a "filedialog" row: the chooser itself sits on the page, starting at
// the row's file; it saves (any name, asking before overwriting) when the row's "save" is true.
QWidget *createPageFileChooser(OdqPropertyModel *model, const QModelIndex &valueIndex, QWidget *pageBox)
{
    // The path is the chooser's object name in the page box, so returning to the category finds
    // and reuses the same chooser.
    const QString path = indexPath(model, valueIndex);
    const QString file = valueIndex.data().toString();
    if (auto *chooser = pageBox->findChild<OdqPropControlFileDialog *>(path)) {
        // An empty value leaves the chooser's current selection as it is.
        if (!file.isEmpty())
            chooser->selectFile(file);
        chooser->show();
        return chooser;
    }
    const auto *item = static_cast<const OdqPropertyItem *>(valueIndex.internalPointer());
    // Only the text "true", in any letter case, turns on save mode; a missing option (empty by
    // default) or any other text gives an open chooser.
    const bool save = itemOption(item, QStringLiteral("save"), QString()).toLower() == QLatin1String("true");
    auto *chooser = new OdqPropControlFileDialog(pageBox, itemOption(item, QStringLiteral("filters"), QString()), save,
                                                 itemOption(item, QStringLiteral("acceptname"), QString()), QString(),
                                                 file);
    // The name is how the next build of this page finds the chooser again.
    chooser->setObjectName(path);
    chooser->setIndex(valueIndex);
    chooser->connectEditSignal();
    // Edits reach the model through its propEdited slot.
    QObject::connect(chooser, &OdqPropControlFileDialog::propEdited, model, &OdqPropertyModel::propEdited);
    return chooser;
}

} // namespace

OdqPropertyPageDialog::OdqPropertyPageDialog(QWidget *parent, Qt::WindowFlags flags, unsigned pageStyle,
                                             QDialogButtonBox::StandardButtons buttons)
    : OdqPropertyDialog(parent, flags)
{
    // Two thirds of the main window, centred on it.
    IqApplication *app = getIqApplication();
    QMainWindow *mainWindow = app ? app->activeMainWindow() : nullptr;
    // Two thirds of the main window, e.g. 1200x900 becomes 2400x1800 times one third, or 800x600;
    // with no application or no active main window the fixed size is used.
    const QSize size = mainWindow ? (mainWindow->size() * 2) * (1.0 / 3.0) : kSizeWithoutMainWindow;

    pushLayout(new QHBoxLayout, 0);

    m_tree = new QTreeWidget(this);
    // The category tree uses a fixed-pitch font.
    QFont treeFont = m_tree->font();
    treeFont.setFamily(QStringLiteral("Courier"));
    treeFont.setFixedPitch(true);
    m_tree->setFont(treeFont);
    m_tree->setColumnCount(1);
    m_tree->setHeaderHidden(true);

    auto *pane = new QVBoxLayout;
    auto *pageRow = new QHBoxLayout;
    pane->addLayout(pageRow);
    m_scrollArea = new QScrollArea(this);
    pageRow->addWidget(m_scrollArea, 0);
    m_pageBox = new QGroupBox(m_scrollArea);
    m_scrollArea->setWidget(m_pageBox);
    // The group box is stretched to the scroll area's size instead of keeping its own.
    m_scrollArea->setWidgetResizable(true);
    // A page wider than its pane (a file chooser on a small dialog) scrolls instead of being cut.
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *frame = new QFrame(this);
    frame->setFrameStyle(QFrame::StyledPanel);
    frame->setLayout(pane);

    m_splitter = new QSplitter(this);
    m_splitter->setOpaqueResize(false);
    m_splitter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // A pageStyle of 0 counts as 1. Styles 1 and 2 put the tree left or right of the page, 3 and 4
    // above or below it. With integer thirds, a width of 800 gives 266 for the tree and 532 for
    // the page.
    switch (pageStyle == 0 ? 1 : pageStyle) {
    case 1:
        m_splitter->addWidget(m_tree);
        m_splitter->addWidget(frame);
        m_splitter->setSizes({size.width() / 3, 2 * (size.width() / 3)});
        break;
    case 2:
        m_splitter->addWidget(frame);
        m_splitter->addWidget(m_tree);
        m_splitter->setSizes({2 * (size.width() / 3), size.width() / 3});
        break;
    case 3:
        m_splitter->setOrientation(Qt::Vertical);
        m_splitter->addWidget(m_tree);
        m_splitter->addWidget(frame);
        m_splitter->setSizes({size.height() / 3, 2 * (size.height() / 3)});
        break;
    case 4:
        m_splitter->setOrientation(Qt::Vertical);
        m_splitter->addWidget(frame);
        m_splitter->addWidget(m_tree);
        m_splitter->setSizes({2 * (size.height() / 3), size.height() / 3});
        break;
    default:
        // Neither tree nor page has a place: keep them out of sight.
        m_tree->hide();
        frame->hide();
        break;
    }
    addWidget(m_splitter, 0);

    // The status label exists only with this button row; valueRejected and valueAccepted do
    // nothing without it.
    if (buttons & (QDialogButtonBox::Ok | QDialogButtonBox::Close | QDialogButtonBox::Cancel)) {
        auto *buttonRow = new QHBoxLayout;
        pane->addLayout(buttonRow);
        m_statusLabel = new QLabel(frame);
        m_statusLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        buttonRow->addWidget(m_statusLabel, 0, Qt::AlignLeft | Qt::AlignVCenter);
        buttonRow->addStretch(1);
        if (buttons & QDialogButtonBox::Ok) {
            auto *ok = new QPushButton(tr("OK"), frame);
            connect(ok, &QPushButton::clicked, this, &OdqPropertyPageDialog::accept);
            ok->setDefault(true);
            buttonRow->addWidget(ok);
        }
        if (buttons & QDialogButtonBox::Close) {
            auto *close = new QPushButton(tr("Close"), frame);
            // Close ends the dialog through accept, as OK does.
            connect(close, &QPushButton::clicked, this, &OdqPropertyPageDialog::accept);
            close->setDefault(true);
            buttonRow->addWidget(close);
        }
        if (buttons & QDialogButtonBox::Cancel) {
            auto *cancel = new QPushButton(tr("Cancel"), frame);
            connect(cancel, &QPushButton::clicked, this, &OdqPropertyPageDialog::reject);
            // Cancel is the default button only when there is no OK button.
            if (!(buttons & QDialogButtonBox::Ok))
                cancel->setDefault(true);
            buttonRow->addWidget(cancel);
        }
    }

    // The tree is connected once, so attaching further models never doubles its reports.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &OdqPropertyPageDialog::currentCategoryChanged);
    connect(m_tree, &QTreeWidget::itemExpanded, this, &OdqPropertyPageDialog::emitExpanded);
    connect(m_tree, &QTreeWidget::itemCollapsed, this, &OdqPropertyPageDialog::emitCollapsed);

    resize(size);
    QPoint centre;
    if (mainWindow) {
        centre = mainWindow->mapToGlobal(QPoint(mainWindow->width() / 2, mainWindow->height() / 2));
    } else {
        // With no main window, the dialog centres on the parent's screen, else on the primary
        // screen. With no screen at all, the centre is half the size, so an 800x600 dialog lands
        // at (0, 0).
        QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
        centre = screen ? screen->availableGeometry().center() : QPoint(size.width() / 2, size.height() / 2);
    }
    move(centre - QPoint(size.width() / 2, size.height() / 2));
}

OdqPropertyPageDialog::~OdqPropertyPageDialog()
{
    // The connections to the model are removed; the model itself is not deleted here.
    letModelGo();
}

void OdqPropertyPageDialog::letModelGo()
{
    // Both directions are disconnected: the model's signals into this dialog and this dialog's
    // signals into the model.
    if (!m_model)
        return;
    disconnect(m_model, nullptr, this, nullptr);
    disconnect(this, nullptr, m_model, nullptr);
    m_model = nullptr;
}

void OdqPropertyPageDialog::setPageWidget(QObject *model)
{
    // Any other kind of object becomes null, which leaves the tree and the page empty.
    auto *propertyModel = qobject_cast<OdqPropertyModel *>(model);
    // The controls and grids of the page are bound to the model they were made for.
    const bool otherModel = propertyModel != m_model;
    // Attaching the same model again keeps its controls for reuse; a different model drops them.
    letModelGo();
    if (otherModel)
        clearPage(true);
    m_model = propertyModel;
    m_currentCategory = QPersistentModelIndex();
    m_currentPath.clear();
    m_hasCurrentPath = false;
    m_hasWantedPath = false;
    m_refillPending = false;
    if (!m_tree)
        return;

    m_tree->setColumnCount(1);
    m_tree->setHeaderHidden(true);
    {
        // The tree is cleared and filled without signals, so no currentItemChanged builds a page
        // from a half-filled tree.
        const QSignalBlocker blocker(m_tree);
        m_tree->clear();
        if (m_model)
            fillCategoryTree(QModelIndex(), nullptr);
    }
    if (!m_model)
        return;

    connect(this, &OdqPropertyPageDialog::expanded, m_model.data(), &OdqPropertyModel::expanded);
    connect(this, &OdqPropertyPageDialog::collapsed, m_model.data(), &OdqPropertyModel::collapsed);
    connect(m_model.data(), &QAbstractItemModel::layoutChanged, this, &OdqPropertyPageDialog::layoutChanged);
    connect(m_model.data(), &QAbstractItemModel::modelReset, this, &OdqPropertyPageDialog::modelReset);
    connect(m_model.data(), &QObject::destroyed, this, [this]() {
        // The model went: its categories and controls mean nothing any more.
        if (m_tree) {
            const QSignalBlocker blocker(m_tree);
            m_tree->clear();
        }
        clearPage(true);
        m_hasCurrentPath = false;
    });

    // With no children under the top item, the top item itself becomes current, which shows its
    // own page.
    QTreeWidgetItem *first = m_tree->topLevelItem(0);
    selectFirstPage();
    if (first)
        m_tree->setCurrentItem(first->childCount() > 0 ? first->child(0) : first);
}

QObject *OdqPropertyPageDialog::pageWidget() const
{
    return m_model.data();
}

QTreeWidget *OdqPropertyPageDialog::categoryTree() const
{
    return m_tree.data();
}

QGroupBox *OdqPropertyPageDialog::pageBox() const
{
    return m_pageBox.data();
}

QScrollArea *OdqPropertyPageDialog::scrollArea() const
{
    return m_scrollArea.data();
}

QSplitter *OdqPropertyPageDialog::splitter() const
{
    return m_splitter.data();
}

QLabel *OdqPropertyPageDialog::statusLabel() const
{
    return m_statusLabel.data();
}

int OdqPropertyPageDialog::exec()
{
    return OdqPropertyDialog::exec();
}

// Returns false without a tree or with an empty tree. An already expanded top item means the tree
// is set up, and nothing changes.
bool OdqPropertyPageDialog::selectFirstPage()
{
    if (!m_tree || m_tree->topLevelItemCount() == 0)
        return false;
    QTreeWidgetItem *first = m_tree->topLevelItem(0);
    if (first->isExpanded())
        return true;
    first->setExpanded(true);
    // A category already shown stays: a refresh that expands the tree again must not move the page.
    const bool showing = m_hasCurrentPath && findCategoryItem(m_currentPath);
    if (!showing && first->childCount() > 0)
        m_tree->setCurrentItem(first->child(0));
    return true;
}

QString OdqPropertyPageDialog::itemPath(const QTreeWidgetItem *item) const
{
    // Tree items keep their model path in column 0 under Qt::UserRole; no item gives an empty
    // path.
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

// Recurses from the model root, whose invalid index makes no item of its own. Only rows that have
// children become tree items, and a grid's rows stay out of the tree because its page shows them.
void OdqPropertyPageDialog::fillCategoryTree(const QModelIndex &index, QTreeWidgetItem *parentItem)
{
    if (!m_model || !m_tree)
        return;
    QTreeWidgetItem *item = nullptr;
    if (index.isValid()) {
        // Top-level items stand for the model's top items and show no name.
        if (parentItem)
            item = new QTreeWidgetItem(parentItem, QStringList(index.data().toString()));
        else
            item = new QTreeWidgetItem(m_tree.data(), QStringList(QString()));
        // Items are told apart by path: siblings may well share a name.
        item->setData(0, Qt::UserRole, indexPath(m_model, index));
        if (itemTypeCode(index) == kPropTypeGrid)
            return;
    }
    const int rows = m_model->rowCount(index);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex child = m_model->index(row, 0, index);
        if (!indexHasNoChildren(child))
            fillCategoryTree(child, item);
    }
}

void OdqPropertyPageDialog::currentCategoryChanged(QTreeWidgetItem *current)
{
    if (!current || !m_model)
        return;
    // The path is remembered and the refill is queued; when it runs, it makes this path current
    // and reopens its page.
    if (m_busy) {
        // A page is being built: open the chosen category once that is over.
        m_wantedPath = itemPath(current);
        m_hasWantedPath = true;
        m_refillPending = true;
        refillWhenIdle();
        return;
    }
    // The tree item's stored path is turned back into a model index for the page.
    showCategoryPage(m_model->indexOfPath(itemPath(current)));
}

// Removes the page's children except property controls and grid views. Those are hidden, and also
// scheduled for deletion when dropControls is true. The layout is deleted last.
void OdqPropertyPageDialog::clearPage(bool dropControls)
{
    if (!m_pageBox)
        return;
    // Children are copied into guarded pointers first, so one that is already gone when the loop
    // reaches it is skipped instead of deleted twice.
    QList<QPointer<QObject>> children;
    for (QObject *child : m_pageBox->children())
        children << child;
    for (const QPointer<QObject> &child : children) {
        if (!child)
            continue;
        auto *widget = qobject_cast<QWidget *>(child.data());
        // Labels, layouts and any other children are deleted outright; only property controls and
        // grid views may be kept.
        const bool kept = widget && (getIqPropControl(widget) || qobject_cast<QTreeView *>(widget));
        if (!kept) {
            delete child.data();
            continue;
        }
        // Kept widgets stay hidden until a build for their category finds them again by name.
        widget->hide();
        if (dropControls) {
            // The control may be the very one whose edit led here: it goes once its signal is over,
            // and meanwhile no later page finds it by name.
            widget->setObjectName(QString());
            widget->disconnect();
            widget->deleteLater();
        }
    }
    // The box must lose its layout before showCategoryPage can give it a new one.
    delete m_pageBox->layout();
}

void OdqPropertyPageDialog::showCategoryPage(const QModelIndex &index)
{
    if (!m_pageBox || !m_model)
        return;
    {
        // While m_busy is set, tree changes and layout changes are only queued and cannot start a
        // second build.
        const BusyScope busy(m_busy);
        m_pageBox->hide();
        // Controls are hidden but kept, so buildPage can look them up by path and reuse them.
        clearPage(false);
        auto *layout = new QVBoxLayout(m_pageBox);
        buildPage(index, layout);
        m_pageBox->show();
        // Before the dialog is shown the widths are not laid out yet; showEvent handles the first
        // page.
        if (isVisible())
            makeRoomForPage();
        m_currentCategory = index;
        m_currentPath = indexPath(m_model, index);
        m_hasCurrentPath = index.isValid();
    }
    // A refill asked for during the build runs now. If an outer scope still holds m_busy, the
    // request stays pending until a build finishes with m_busy clear.
    if (m_refillPending && !m_busy)
        refillWhenIdle();
}

// Only for side-by-side splitters. When the page needs more width than the viewport has, width
// moves from the tree to the pane, but never below what the tree needs. E.g. a 500-wide page in a
// 420-wide viewport is 80 short; a 266-wide tree that needs 200 gives up 66.
void OdqPropertyPageDialog::makeRoomForPage()
{
    if (!m_splitter || !m_tree || !m_scrollArea || !m_pageBox || m_splitter->orientation() != Qt::Horizontal)
        return;
    const int treeIndex = m_splitter->indexOf(m_tree);
    // The frame holding the scroll area is the splitter's other pane.
    const int paneIndex = m_splitter->indexOf(m_scrollArea->parentWidget());
    if (treeIndex < 0 || paneIndex < 0)
        return;
    const int missing = m_pageBox->minimumSizeHint().width() - m_scrollArea->viewport()->width();
    if (missing <= 0)
        return;
    QList<int> sizes = m_splitter->sizes();
    // The tree keeps the width of its widest item shown.
    const QAbstractItemView *tree = m_tree.data();
    const int treeNeeds = tree->sizeHintForColumn(0) + 2 * m_tree->frameWidth()
                          + m_tree->verticalScrollBar()->sizeHint().width();
    const int taken = qMin(missing, sizes.at(treeIndex) - treeNeeds);
    if (taken <= 0)
        return;
    sizes[treeIndex] -= taken;
    sizes[paneIndex] += taken;
    m_splitter->setSizes(sizes);
}

void OdqPropertyPageDialog::showEvent(QShowEvent *event)
{
    OdqPropertyDialog::showEvent(event);
    // Once the first page has its laid-out width.
    QMetaObject::invokeMethod(this, [this]() { makeRoomForPage(); }, Qt::QueuedConnection);
}

// A grid category fills the whole page with one grid. Otherwise each leaf row gets its own row
// layout of name and control, and the final stretch keeps the rows at the top.
void OdqPropertyPageDialog::buildPage(const QModelIndex &index, QBoxLayout *layout)
{
    if (!m_model || !layout)
        return;
    if (itemTypeCode(index) == kPropTypeGrid) {
        layout->addWidget(createPageGrid(index), 0);
        return;
    }
    const int rows = m_model->rowCount(index);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex nameIndex = m_model->index(row, 0, index);
        // Nested categories and grids are reached through the tree.
        if (!indexHasNoChildren(nameIndex))
            continue;
        const QModelIndex valueIndex = m_model->index(row, 1, index);
        auto *rowLayout = new QHBoxLayout;
        layout->addLayout(rowLayout, 0);
        // No label is made for types whose control shows the name itself.
        if (QLabel *label = createPageLabel(nameIndex)) {
            // Whatever parent the label came with, it ends up in the page box, where clearPage
            // finds it on the next build.
            if (label->parentWidget() != m_pageBox)
                label->setParent(m_pageBox);
            rowLayout->addWidget(label, 1);
        }
        // Controls are looked up and kept in the page box, so each path has one control there.
        const bool fileChooser = itemTypeCode(nameIndex) == kPropTypeFileDialog;
        QWidget *control = fileChooser ? createPageFileChooser(m_model, valueIndex, m_pageBox)
                                       : createPropControl(m_model, valueIndex, m_pageBox);
        if (control) {
            if (control->parentWidget() != m_pageBox)
                control->setParent(m_pageBox);
            // A file chooser takes the page's whole width, below its label.
            if (fileChooser)
                layout->addWidget(control, 0);
            else
                rowLayout->addWidget(control, 1);
        }
    }
    layout->addStretch(1);
}

QLabel *OdqPropertyPageDialog::createPageLabel(const QModelIndex &index)
{
    // Checkbox-like and radio types get no label. Image rows get the model's item label. Every
    // other type gets a plain label.
    switch (itemTypeCode(index)) {
    case kPropTypeBool:
    case kPropTypeBoolPictured:
    case kPropTypeBoolNamed:
    case kPropTypeRadio:
        // These controls carry the name themselves.
        return nullptr;
    case kPropTypeImage:
        return createItemLabel(m_model, index);
    default:
        break;
    }
    // An empty name still takes its place in the row.
    auto *label = new QLabel(index.data().toString(), m_pageBox);
    // The name is greyed when its value can be neither edited nor checked.
    label->setEnabled(isEditableCell(index.sibling(index.row(), 1)));
    return label;
}

QTreeView *OdqPropertyPageDialog::createPageGrid(const QModelIndex &index)
{
    // Rows the model loads on demand are fetched before the grid is built or refreshed.
    if (m_model && m_model->canFetchMore(index))
        m_model->fetchMore(index);
    const QString path = indexPath(m_model, index);
    // A grid already made for this path is reused. Its enabled state and source index are set
    // again because they may have changed since it was made.
    QTreeView *view = m_pageBox->findChild<QTreeView *>(path);
    if (view) {
        view->show();
        view->setEnabled(indexIsEnabled(index));
        if (auto *proxy = qobject_cast<OdqGridProxyModel *>(view->model()))
            proxy->setSourceIndex(index);
    } else {
        view = new QTreeView(m_pageBox);
        // The proxy is parented to the view, so it goes when the view goes.
        auto *proxy = new OdqGridProxyModel(view, m_model);
        proxy->setSourceIndex(index);
        view->setModel(proxy);
        view->setRootIsDecorated(true);
        view->setSelectionMode(QAbstractItemView::NoSelection);
        view->header()->setStretchLastSection(true);
        view->setAllColumnsShowFocus(true);
        view->setEnabled(indexIsEnabled(index));
        // A clicked cell makes its property the model's current one.
        connect(view->selectionModel(), &QItemSelectionModel::currentChanged, proxy,
                &OdqGridProxyModel::setCurrentIndex);
        connect(proxy, &OdqGridProxyModel::notifyGridSourceChanged, m_model.data(),
                &OdqPropertyModel::currentChanged);
        view->setObjectName(path);
        view->setItemDelegate(new OdqGridProxyDelegate(proxy));
    }
    // Columns are fitted to their contents on each showing, so refreshed values are not cut.
    for (int column = 0; column < view->model()->columnCount(); ++column)
        view->resizeColumnToContents(column);
    return view;
}

void OdqPropertyPageDialog::refillCategoryTree()
{
    if (!m_tree)
        return;
    // Expanded state is saved by path, because the clear below deletes every item.
    QSet<QString> expandedPaths;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if ((*it)->isExpanded())
            expandedPaths.insert(itemPath(*it));
    {
        const BusyScope busy(m_busy);
        const QSignalBlocker blocker(m_tree);
        m_tree->clear();
        fillCategoryTree(QModelIndex(), nullptr);
        for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
            if (expandedPaths.contains(itemPath(*it)))
                (*it)->setExpanded(true);
    }
    // The tree's current item is gone with the clear; choosing one now rebuilds the page with
    // the refreshed values.
    QTreeWidgetItem *current = m_hasCurrentPath ? findCategoryItem(m_currentPath) : nullptr;
    // If the current category is gone, the first top item is chosen. An empty tree clears the page
    // and forgets the current category.
    if (!current)
        current = m_tree->topLevelItem(0);
    if (current) {
        m_tree->setCurrentItem(current);
    } else {
        clearPage(false);
        m_currentCategory = QPersistentModelIndex();
        m_hasCurrentPath = false;
    }
}

void OdqPropertyPageDialog::refillWhenIdle()
{
    // Any number of requests before the queued call runs lead to a single refill.
    if (m_refillQueued)
        return;
    m_refillQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this]() {
            m_refillQueued = false;
            // A build still running asks again when it is over.
            if (!m_refillPending || m_busy)
                return;
            m_refillPending = false;
            // A category chosen during a build wins over the one shown before it.
            if (m_hasWantedPath) {
                m_currentPath = m_wantedPath;
                m_hasCurrentPath = true;
                m_hasWantedPath = false;
            }
            refillCategoryTree();
        },
        Qt::QueuedConnection);
}

void OdqPropertyPageDialog::layoutChanged()
{
    // Pending events are not processed here: they could start another page build inside this one.
    if (m_busy) {
        m_refillPending = true;
        refillWhenIdle();
        return;
    }
    refillCategoryTree();
}

void OdqPropertyPageDialog::modelReset()
{
    // A reset is handled like a layout change: the tree is refilled, or queued while a build runs.
    layoutChanged();
}

void OdqPropertyPageDialog::emitExpanded(QTreeWidgetItem *pItem)
{
    if (pItem && m_model)
        emit expanded(m_model->indexOfPath(itemPath(pItem)));
}

void OdqPropertyPageDialog::emitCollapsed(QTreeWidgetItem *pItem)
{
    if (pItem && m_model)
        emit collapsed(m_model->indexOfPath(itemPath(pItem)));
}

void OdqPropertyPageDialog::expand(const QModelIndex &index)
{
    // Does nothing when the index has no category item, e.g. a leaf row or a row inside a grid.
    if (QTreeWidgetItem *item = findCategoryItem(index))
        item->setExpanded(true);
}

void OdqPropertyPageDialog::collapse(const QModelIndex &index)
{
    if (QTreeWidgetItem *item = findCategoryItem(index))
        item->setExpanded(false);
}

// Compares stored paths over the whole tree and returns the first match.
QTreeWidgetItem *OdqPropertyPageDialog::findCategoryItem(const QModelIndex &index) const
{
    if (!m_model)
        return nullptr;
    return findCategoryItem(indexPath(m_model, index));
}

// Linear search over all items, in tree order.
QTreeWidgetItem *OdqPropertyPageDialog::findCategoryItem(const QString &path) const
{
    if (!m_tree)
        return nullptr;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if (itemPath(*it) == path)
            return *it;
    return nullptr;
}

void OdqPropertyPageDialog::propertyEdited(QWidget *editor)
{
    // Only controls bound to the current model write back. Rows of type kPropTypeBool are written
    // with Qt::CheckStateRole, all others with Qt::EditRole.
    IqPropControl *control = getIqPropControl(editor);
    if (!control || !m_model)
        return;
    const QModelIndex index = control->index();
    if (index.model() != m_model)
        return;
    const int role = itemTypeCode(index) == kPropTypeBool ? Qt::CheckStateRole : Qt::EditRole;
    m_model->setData(index, control->value(), role);
}

// The error text stays shown until valueAccepted hides it. Without a button row there is no label,
// and nothing is shown.
void OdqPropertyPageDialog::valueRejected(const QModelIndex &, const QString &errorMessage)
{
    if (!m_statusLabel)
        return;
    m_statusLabel->setText(errorMessage);
    m_statusLabel->show();
}

void OdqPropertyPageDialog::valueAccepted()
{
    if (m_statusLabel)
        m_statusLabel->hide();
}

void OdqPropertyPageDialog::accept()
{
    // Sets the dialog's result, then closes the window.
    QDialog::accept();
    close();
}

void OdqPropertyPageDialog::reject()
{
    QDialog::reject();
    close();
}
