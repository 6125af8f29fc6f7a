/*
 * Holds properties read from XML as a tree of items and shows them to Qt views as a two-column
 * model of names and values. setXml loads the text into the XML helper; updateFromXml then filters
 * its elements, removes items whose paths no longer show, and finds or creates the rest by path
 * before reading each element's attributes into its item. A path index and a per-parent insertion
 * anchor keep new rows in document order across refills. Edits from views or controls go through
 * setData, which hands the path and new text to the set-value callback and then to apply. When the
 * owner view is a palette, expanded rows and the name column width are remembered.
 */
#include "OdqPropertyModel.h"

#include "OdqValueTexts.h"
#include "OdqXmlUtils.h"
#include <SettingsFiles.h>

#include <IqAppProps.h>
#include <IqConsole.h>
#include <IqPropControl.h>
#include <IqViewSystem.h>

#include <QBitmap>
#include <QCoreApplication>
#include <QDomNamedNodeMap>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QPalette>
#include <QStyleOptionViewItem>
#include <QAbstractItemDelegate>
#include <QPushButton>
#include <QQueue>
#include <QScopedValueRollback>
#include <QSettings>
#include <QTreeView>
#include <QTreeWidgetItem>

namespace {

// Marker for a value that differs between sources: an element whose Value equals this translated
// text gets its varies flag, and data shows the marker in place of the value.
QString variesText()
{
    return QObject::tr("*VARIES*");
}

// "A/B/C" gives "A/B"; a path without a slash gives the empty string, which ends the ancestor walk
// in updateFromXml and findOrCreateItem.
QString parentPathOf(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

// Attributes the item reads itself; all others go into its extras.
bool isStandardAttribute(const QString &lowerName)
{
    // Built once; callers pass lower-case names, so "VisibleName" matches "visiblename".
    static const QSet<QString> names = {
        QStringLiteral("path"),    QStringLiteral("name"),     QStringLiteral("various"),
        QStringLiteral("type"),    QStringLiteral("visiblename"), QStringLiteral("value"),
        QStringLiteral("comment"), QStringLiteral("enabled"),  QStringLiteral("readonly"),
        QStringLiteral("image"),   QStringLiteral("iscurrent"), QStringLiteral("inlinewithparent")};
    return names.contains(lowerName);
}

// Null when there is no console, so colour icons and view updates then work without a database.
OdRxObject *currentDatabase()
{
    IqConsole *console = getIqConsole();
    return console ? console->currentDatabase() : nullptr;
}

// The executable's base name, e.g. "app" for ".../app.exe", names the settings store for the
// palette column width.
QString settingsApplicationName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).baseName();
}

// Fits the name column to every name below the view's root, collapsed rows included: the
// first fill shows the top-level rows only, and fitting to those alone would cut off the
// names of the properties one opens next.
void fitNameColumn(QTreeView *view)
{
    // Qt's own fit to the visible rows is the starting width, so the loop below can only widen it.
    view->resizeColumnToContents(0);
    const QAbstractItemModel *model = view->model();
    QAbstractItemDelegate *delegate = view->itemDelegate();
    if (!model || !delegate)
        return;
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.font = view->font();
    option.fontMetrics = view->fontMetrics();
    int width = view->columnWidth(0);
    QQueue<QPair<QModelIndex, int>> queue;
    // Each queued parent carries its depth in indentation steps; a decorated root indents
    // top-level rows by one step for the expander.
    queue.enqueue(qMakePair(view->rootIndex(), view->rootIsDecorated() ? 1 : 0));
    while (!queue.isEmpty()) {
        const QPair<QModelIndex, int> parent = queue.dequeue();
        const int rows = model->rowCount(parent.first);
        for (int row = 0; row < rows; ++row) {
            const QModelIndex index = model->index(row, 0, parent.first);
            // Example: at depth 2 with an indentation of 20 and a name hint of 100 pixels, the row
            // needs 140.
            width = qMax(width, parent.second * view->indentation() + delegate->sizeHint(option, index).width());
            if (model->hasChildren(index))
                queue.enqueue(qMakePair(index, parent.second + 1));
        }
    }
    view->setColumnWidth(0, width);
}

// Empty when the view has no property model or its root path is empty, and then restore and save
// do nothing; otherwise the key embeds the lower-case root path, so each palette keeps its own
// width.
QString paletteWidthKey(QTreeView *view)
{
    auto *model = view ? qobject_cast<OdqPropertyModel *>(view->model()) : nullptr;
    const QString root = model ? model->rootItem()->path().toLower() : QString();
    return root.isEmpty() ? QString() : QStringLiteral("24.8/palette/%1/column0").arg(root);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// OdqPropertyItem

OdqPropertyItem::OdqPropertyItem(const QString &path, OdqPropertyModel *model, OdqPropertyItem *parent, int type)
    : m_path(path)
    , m_type(type)
    , m_model(model)
    , m_parent(parent)
    , m_level(parent ? parent->m_level + 1 : -1)
{
}

// The root's level is -1 (set by the constructor), so top-level rows are level 0.
OdqPropertyItem::~OdqPropertyItem()
{
    // Deep trees are freed from a work list: each item is emptied before it is deleted.
    QVector<OdqPropertyItem *> pending = m_children;
    // A hidden picture row is held only through m_inlineItem, not m_children, so it is added here;
    // a shown one is already among the children and must not be queued twice.
    if (m_inlineItem && !m_children.contains(m_inlineItem))
        pending.append(m_inlineItem);
    m_children.clear();
    m_inlineItem = nullptr;
    while (!pending.isEmpty()) {
        OdqPropertyItem *item = pending.takeLast();
        pending += item->m_children;
        if (item->m_inlineItem && !item->m_children.contains(item->m_inlineItem))
            pending.append(item->m_inlineItem);
        item->m_children.clear();
        item->m_inlineItem = nullptr;
        // The deleted item's own destructor finds no children and no inline item, so deletion
        // never recurses more than one level.
        delete item;
    }
}

// Rows from `row` on are renumbered, since each item caches its row; parent and level follow the
// new parent.
void OdqPropertyItem::insertChild(int row, OdqPropertyItem *item)
{
    m_children.insert(row, item);
    item->m_parent = this;
    item->m_level = m_level + 1;
    renumberFrom(row);
}

// Row -1 marks the item as outside the tree, which isInTree and isInlineShown rely on; the item is
// not deleted and stays with the caller.
void OdqPropertyItem::takeChild(int row)
{
    m_children[row]->m_row = -1;
    m_children.remove(row);
    renumberFrom(row);
}

void OdqPropertyItem::renumberFrom(int row)
{
    for (int i = row; i < m_children.size(); ++i)
        m_children[i]->m_row = i;
}

// Walks up to a parentless item: a detached item (row -1) at any level makes the answer false, and
// the top must be this model's root.
bool OdqPropertyItem::isInTree() const
{
    const OdqPropertyItem *item = this;
    while (item->m_parent) {
        if (item->m_row < 0)
            return false;
        item = item->m_parent;
    }
    return m_model && item == m_model->rootItem();
}

// The item itself counts, so a tree item answers true as well as everything below it.
bool OdqPropertyItem::inTreeType(int type) const
{
    for (const OdqPropertyItem *item = this; item; item = item->m_parent)
        if (item->m_type == type)
            return true;
    return false;
}

// An image text with no ':' after its first character is a single picture; otherwise it maps
// column texts to files. Example: ":On=a.png:Off=b.png" with column text "Off" finds ":Off=" and,
// with no later ':', returns "b.png"; with "On" it stops at the ':' of ":Off" and returns "a.png".
// A column text without an entry gives an empty string.
QString OdqPropertyItem::columnSubText(int column) const
{
    const QString image = m_images.value(column);
    if (image.isEmpty() || image.indexOf(QLatin1Char(':'), 1) < 0)
        return image;
    const QString key = QStringLiteral(":%1=").arg(columnText(column));
    const int at = image.indexOf(key);
    if (at < 0)
        return QString();
    const int start = at + key.size();
    const int end = image.indexOf(QLatin1Char(':'), start + 1);
    return end < 0 ? image.mid(start) : image.mid(start, end - start);
}

// ";key=value;key2=value2;" or empty; keys are stripped of ';' and '=' when read, values are not.
QString OdqPropertyItem::extrasText() const
{
    if (m_extras.isEmpty())
        return QString();
    QString text = QStringLiteral(";");
    for (const auto &extra : m_extras)
        text += extra.first + QLatin1Char('=') + extra.second + QLatin1Char(';');
    return text;
}

// Keys are stored in lower case, so the name is lowered first; the first matching pair wins, and
// `found` is cleared before the search.
QString OdqPropertyItem::option(const QString &name, const QString &defaultValue, bool *found) const
{
    if (found)
        *found = false;
    const QString key = name.toLower();
    for (const auto &extra : m_extras) {
        if (extra.first == key) {
            if (found)
                *found = true;
            return extra.second;
        }
    }
    return defaultValue;
}

// The old state is kept only to report whether anything shown changed, so the caller emits
// itemChanged just then; changes of the current or inline-with-parent flags alone are not
// reported.
bool OdqPropertyItem::setFromXmlElement(const QDomElement &element)
{
    const int oldType = m_type;
    const QStringList oldTexts = m_columnTexts;
    const QString oldComment = m_comment;
    const bool oldEnabled = m_enabled, oldReadOnly = m_readOnly, oldVaries = m_varies;
    const QStringList oldImages = m_images;
    const auto oldExtras = m_extras;

    // One pass over the attributes: the standard ones by their exact names, the others into the
    // extras (names in lower case; values keep their ";", merged choice lists use it as separator).
    QString typeName, name, visibleName, value, image, enabled, readOnly, current, inlineWithParent;
    // The flags tell a missing attribute from an empty one: no Enabled means enabled, no ReadOnly
    // means writable, no IsCurrent means not current.
    bool hasVisibleName = false, hasEnabled = false, hasReadOnly = false, hasCurrent = false;
    m_comment.clear();
    m_extras.clear();
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr attribute = attributes.item(i).toAttr();
        const QString attributeName = attribute.name();
        const QString text = attribute.value();
        if (attributeName == QLatin1String("Type")) {
            typeName = text;
        } else if (attributeName == QLatin1String("Name")) {
            name = text;
        } else if (attributeName == QLatin1String("VisibleName")) {
            visibleName = text;
            hasVisibleName = true;
        } else if (attributeName == QLatin1String("Value")) {
            value = text; // decoded once, by the DOM: "a&lt;b" stays as it is
        } else if (attributeName == QLatin1String("Comment")) {
            m_comment = text;
        } else if (attributeName == QLatin1String("Enabled")) {
            enabled = text;
            hasEnabled = true;
        } else if (attributeName == QLatin1String("ReadOnly")) {
            readOnly = text;
            hasReadOnly = true;
        } else if (attributeName == QLatin1String("Image")) {
            image = text;
        } else if (attributeName == QLatin1String("IsCurrent")) {
            current = text;
            hasCurrent = true;
        } else if (attributeName == QLatin1String("InlineWithParent")) {
            inlineWithParent = text;
        }
        // Every attribute goes through this test; a standard name in any letter case never reaches
        // the extras, while only the exact spelling is read above.
        QString key = attributeName.toLower();
        if (isStandardAttribute(key))
            continue;
        // ';' and '=' are removed because extrasText joins the pairs with them; an empty key or
        // value is not stored, so option() then returns its default.
        key.remove(QLatin1Char(';')).remove(QLatin1Char('='));
        if (!key.isEmpty() && !text.isEmpty())
            m_extras.append(qMakePair(key, text));
    }

    m_type = propTypeByName(typeName);
    // Column 0 is VisibleName when the attribute exists, even empty, else Name; column 1 is the
    // value.
    m_columnTexts = QStringList{hasVisibleName ? visibleName : name, value};
    m_varies = value == variesText();
    m_enabled = !hasEnabled || textToBool(enabled);
    m_readOnly = hasReadOnly && textToBool(readOnly);

    // A category directly under a palette shows its image as a separate picture row (path plus
    // "_image") instead of a decoration.
    if (m_type == kPropTypeCategory && m_parent && m_parent->m_type == kPropTypePalette) {
        if (image.isEmpty()) {
            // No image any more: the picture row is taken out, with notification when shown, and
            // deleted.
            setInlineItem(nullptr);
        } else if (m_inlineItem) {
            // The picture row stays, shown or hidden as the user left it; only its picture is brought up to date.
            if (m_inlineItem->columnText(1) != image) {
                m_inlineItem->m_columnTexts = QStringList{QString(), image};
                if (m_model && isInlineShown())
                    m_model->itemChanged(m_inlineItem);
            }
        } else {
            // The new row has this item as parent but is not yet a child; setInlineExpanded below
            // inserts it with notifications, so it starts shown.
            auto *item = new OdqPropertyItem(m_path + QLatin1String("_image"), m_model, this, kPropTypeImage);
            item->m_columnTexts = QStringList{QString(), image};
            setInlineItem(item);
            setInlineExpanded(true);
        }
    } else if (!image.isEmpty() && (m_children.isEmpty() || inTreeType(kPropTypeTree))) {
        while (m_images.size() < 2)
            m_images.append(QString());
        m_images[1] = image;
    }

    m_current = hasCurrent && textToBool(current);
    m_inlineWithParent = textToBool(inlineWithParent);

    // Only the compared fields decide the result; reading an identical element twice returns
    // false.
    return oldType != m_type || oldTexts != m_columnTexts || oldComment != m_comment || oldEnabled != m_enabled
           || oldReadOnly != m_readOnly || oldVaries != m_varies || oldImages != m_images || oldExtras != m_extras;
}

// Replacing the picture row: a shown old row is first removed with notification so views drop it
// before it is deleted; the new row is owned but not inserted.
void OdqPropertyItem::setInlineItem(OdqPropertyItem *item)
{
    OdqPropertyItem *old = m_inlineItem;
    if (old == item)
        return;
    if (old) {
        if (isInlineShown())
            m_model->takeChildNotified(this, old->m_row);
        m_inlineItem = nullptr;
        delete old;
    }
    m_inlineItem = item;
    if (item)
        item->m_parent = this;
}

// Showing appends the picture row after the regular children; hiding takes it out without deleting
// it, since m_inlineItem still owns it.
void OdqPropertyItem::setInlineExpanded(bool show)
{
    if (!m_inlineItem || show == isInlineShown())
        return;
    if (show)
        m_model->insertChildNotified(this, m_children.size(), m_inlineItem);
    else
        m_model->takeChildNotified(this, m_inlineItem->m_row);
}

// A hidden picture row has row -1, and its cached row could point at another child, so the slot
// itself is compared.
bool OdqPropertyItem::isInlineShown() const
{
    return m_inlineItem && m_inlineItem->m_row >= 0 && m_inlineItem->m_row < m_children.size()
           && m_children[m_inlineItem->m_row] == m_inlineItem;
}

// ---------------------------------------------------------------------------------------------
// OdqPropertyModel

namespace {

// Counts the edits in progress, so that a model released inside one is deleted later.
class EditDepth
{
public:
    // Raises the model's counter for the lifetime of this object, covering every return path of an
    // edit.
    explicit EditDepth(int &depth)
        : m_depth(depth)
    {
        ++m_depth;
    }
    ~EditDepth() { --m_depth; }
    EditDepth(const EditDepth &) = delete;
    EditDepth &operator=(const EditDepth &) = delete;

private:
    // Refers to the model's counter, so the model must outlive this guard.
    int &m_depth;
};

} // namespace

// Deletion waits for the event loop while an edit is on the stack (depth above zero); code still
// running in setData or sendSetCurrent would otherwise touch a freed model.
struct PropertyModelDeleter
{
    void operator()(OdqPropertyModel *model) const
    {
        if (model->m_editDepth > 0)
            model->deleteLater();
        else
            delete model;
    }
};

// Models must be made here: weak_from_this in setData only finds an owner when a shared_ptr owns
// the model, and this deleter is what honours the edit depth.
std::shared_ptr<OdqPropertyModel> createPropertyModel(const QString &rootPath)
{
    return std::shared_ptr<OdqPropertyModel>(new OdqPropertyModel(rootPath), PropertyModelDeleter());
}

// The root is a plain item without parent, so its level is -1 and it never becomes a row.
OdqPropertyModel::OdqPropertyModel(const QString &rootPath)
    : m_root(new OdqPropertyItem(rootPath, this, nullptr, kPropTypeUnknown))
    , m_document(new OdqXmlUtils)
{
}

OdqPropertyModel::~OdqPropertyModel()
{
    // The width is saved only once the user has expanded or collapsed a row, which is what fills
    // m_expandedStates; deleting the root then frees the whole tree through its work list.
    if (!m_expandedStates.isEmpty() && isPaletteOwned())
        savePaletteColumnWidth(qobject_cast<QTreeView *>(m_ownerView.data()));
    delete m_root;
}

bool OdqPropertyModel::isPaletteOwned() const
{
    // Decided by class name, so any subclass of the palette view counts as well.
    return m_ownerView && m_ownerView->inherits("OdqPropPaletteView");
}

// Empty xml keeps the loaded document and only applies the new filter; a load error is printed to
// the console and leaves the items as they were.
bool OdqPropertyModel::setXml(const QString &xml, const QString &basePath, const QString &rootTag,
                              const QString &filterPath, const QString &filterValue, const QString &filterName)
{
    if (!xml.isEmpty()) {
        const QString error = m_document->loadXmlText(xml, basePath, rootTag);
        if (!error.isEmpty()) {
            if (IqConsole *console = getIqConsole())
                console->printMessage(error, nullptr);
            return false;
        }
    }
    updateFromXml(filterValue, filterName, filterPath);
    return true;
}

// Skip always hides; Hidden hides unless hidden properties are asked for.
bool OdqPropertyModel::isShown(const QDomElement &element, bool showHidden) const
{
    if (textToBool(element.attribute(QStringLiteral("Skip"))))
        return false;
    return showHidden || !textToBool(element.attribute(QStringLiteral("Hidden")));
}

// Returns false, with no signals, when nothing has been loaded yet.
bool OdqPropertyModel::updateFromXml(const QString &filterValue, const QString &filterName, const QString &filterPath)
{
    if (!m_document->isLoaded())
        return false;
    emit refillStarted();
    // The finished signal is sent from a destructor, so every return after refillStarted is paired
    // with it.
    struct RefillEnd
    {
        OdqPropertyModel *model;
        ~RefillEnd() { emit model->refillFinished(); }
    } refillEnd{this};
    m_document->setFilter(filterValue, filterName, filterPath);
    const QString basePath = m_document->basePath();
    IqAppProps *props = getIqAppProps();
    // The application variable "showhiddenprops" decides whether Hidden elements show.
    const bool showHidden = props && props->toBool(OdString(L"Vars/showhiddenprops"), false);
    // Colour icons are rebuilt after each refill rather than reused from the previous one.
    m_colorIcons.clear();

    // The elements to show, and every path that must stay: each shown path and all its ancestors.
    const QStringList paths = m_document->paths();
    QVector<QPair<QString, QDomElement>> shown;
    shown.reserve(paths.size());
    QSet<QString> kept;
    m_inlineMap.clear();
    for (const QString &path : paths) {
        // Paths with maxPathDepth or more slashes are left out, and so are all paths below them,
        // which have more slashes still.
        if (path.count(QLatin1Char('/')) >= maxPathDepth)
            continue;
        const QDomElement element = m_document->findElement(path);
        if (!isShown(element, showHidden))
            continue;
        shown.append(qMakePair(path, element));
        m_inlineMap.insert(path, textToBool(element.attribute(QStringLiteral("InlineWithParent"))));
        // Ancestors of a kept path are kept already.
        for (QString ancestor = path; !ancestor.isEmpty() && !kept.contains(ancestor);
             ancestor = parentPathOf(ancestor))
            kept.insert(ancestor);
    }
    // The empty path, which the ancestor walk ends on, is kept too.
    kept.insert(QString());

    // Walk the tree: re-index what stays, take out what no longer shows.
    m_pathIndex.clear();
    // Anchors start empty on each refill, so placement follows this refill's document order only.
    m_insertionAnchors.clear();
    QQueue<OdqPropertyItem *> queue;
    queue.enqueue(m_root);
    while (!queue.isEmpty()) {
        OdqPropertyItem *item = queue.dequeue();
        // Items no longer kept are removed with their subtree, and their children are not queued;
        // items whose path is not longer than the base path stay even when not shown. Picture rows
        // are never queued, so they follow their owners.
        if (item != m_root && !kept.contains(item->path()) && item->path().size() > basePath.size()) {
            removeItem(item);
            continue;
        }
        m_pathIndex.insert(item->path(), item);
        for (OdqPropertyItem *child : item->children())
            if (child != item->inlineItem())
                queue.enqueue(child);
    }

    // Elements are visited in document order; remembering each found item as the anchor makes the
    // next new sibling go right after it.
    for (const auto &entry : qAsConst(shown)) {
        OdqPropertyItem *item = findOrCreateItem(entry.first, true);
        if (item->setFromXmlElement(entry.second))
            itemChanged(item);
        // The root is turned into a palette only after its own element has been read, since
        // reading resets its type.
        if (item == m_root && item->type() == kPropTypeCategory && isPaletteOwned())
            item->setType(kPropTypePalette);
    }
    return true;
}

QModelIndex OdqPropertyModel::rootIndex() const
{
    // The root item is not a row: its children are the top-level rows.
    return QModelIndex();
}

// Invalid for null, the root and detached items; the index carries the item as its internal
// pointer.
QModelIndex OdqPropertyModel::indexOfItem(const OdqPropertyItem *item, int column) const
{
    if (!item || item == m_root || item->row() < 0)
        return QModelIndex();
    return createIndex(item->row(), column, const_cast<OdqPropertyItem *>(item));
}

// An unknown path gives an invalid index, the same as the root.
QModelIndex OdqPropertyModel::indexOfPath(const QString &path) const
{
    OdqPropertyItem *item = m_pathIndex.value(path);
    return item ? indexOfItem(item) : QModelIndex();
}

// Indexes of other models are refused before their internal pointer is cast.
OdqPropertyItem *OdqPropertyModel::itemOfIndex(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<OdqPropertyItem *>(index.internalPointer());
}

// Returns the item for `path`, creating it and any missing ancestors; empty or root path returns
// the root.
OdqPropertyItem *OdqPropertyModel::findOrCreateItem(const QString &path, bool remember)
{
    if (path.isEmpty() || path == m_root->path())
        return m_root;

    // The missing paths from `path` up to the nearest existing ancestor, made top-down.
    QStringList missing;
    QString at = path;
    OdqPropertyItem *found = nullptr;
    while (!at.isEmpty() && at != m_root->path()) {
        found = m_pathIndex.value(at);
        if (found)
            break;
        missing.prepend(at);
        at = parentPathOf(at);
    }
    OdqPropertyItem *item = found ? found : m_root;
    if (missing.isEmpty()) {
        // An existing item still becomes its parent's anchor when asked, so a new sibling read
        // after it lands below it.
        if (remember && item->parent())
            m_insertionAnchors.insert(item->parent()->path(), path);
        return item;
    }

    for (const QString &newPath : qAsConst(missing)) {
        OdqPropertyItem *parent = item;
        // An InlineWithParent item is placed beside its parent instead of under it, skipping
        // further inline ancestors; e.g. inline "A/B/C" goes under "A" when "A/B" is not inline.
        if (m_inlineMap.value(newPath) && parent != m_root) {
            parent = parent->parent();
            while (parent != m_root && m_inlineMap.value(parent->path()))
                parent = parent->parent();
        }
        OdqPropertyItem *anchor = m_pathIndex.value(m_insertionAnchors.value(parent->path()));
        // Right after the parent's anchor when that anchor is still one of its rows, else first;
        // e.g. an anchor at row 2 gives row 3.
        const int row = anchor && anchor->parent() == parent && anchor->row() >= 0 ? anchor->row() + 1 : 0;
        item = new OdqPropertyItem(newPath, this, parent, kPropTypeUnknown);
        insertChildNotified(parent, row, item);
        m_pathIndex.insert(newPath, item);
        // The new item becomes the anchor, so the next missing sibling follows it.
        m_insertionAnchors.insert(parent->path(), newPath);
    }
    return item;
}

void OdqPropertyModel::insertChildNotified(OdqPropertyItem *parent, int row, OdqPropertyItem *item)
{
    // Views hear of rows only under items attached to the root; the root's own index is invalid,
    // which Qt reads as the top level.
    const bool notify = parent->isInTree();
    if (notify)
        beginInsertRows(indexOfItem(parent), row, row);
    parent->insertChild(row, item);
    if (notify)
        endInsertRows();
}

void OdqPropertyModel::takeChildNotified(OdqPropertyItem *parent, int row)
{
    // The same rule as for insertion: rows under detached items change silently.
    const bool notify = parent->isInTree();
    if (notify)
        beginRemoveRows(indexOfItem(parent), row, row);
    parent->takeChild(row);
    if (notify)
        endRemoveRows();
}

void OdqPropertyModel::forgetSubtree(OdqPropertyItem *item)
{
    // Walks the subtree itself: a path that merely starts with the same text ("A/BC" against "A/B") stays.
    QVector<OdqPropertyItem *> pending{item};
    while (!pending.isEmpty()) {
        OdqPropertyItem *next = pending.takeLast();
        auto found = m_pathIndex.find(next->path());
        // An entry is dropped only when it maps to this very item, so a newer item under the same
        // path keeps its entry.
        if (found != m_pathIndex.end() && found.value() == next)
            m_pathIndex.erase(found);
        pending += next->children();
    }
}

// Takes the item out with notification, clears its parent's picture-row pointer so the item is not
// deleted twice, drops its path entries and deletes the subtree.
bool OdqPropertyModel::removeItem(OdqPropertyItem *item)
{
    if (!item || item == m_root)
        return false;
    OdqPropertyItem *parent = item->parent();
    if (parent && item->row() >= 0)
        takeChildNotified(parent, item->row());
    if (parent && parent->m_inlineItem == item)
        parent->m_inlineItem = nullptr;
    forgetSubtree(item);
    delete item;
    return true;
}

void OdqPropertyModel::itemChanged(OdqPropertyItem *item)
{
    // The root and detached items have no rows, so nothing is sent for them; otherwise both
    // columns of the row are reported.
    if (item == m_root || !item->isInTree())
        return;
    emit dataChanged(indexOfItem(item, 0), indexOfItem(item, columnCount() - 1));
}

// On the first fill (no state recorded) every top-level item with children is expanded and the
// name column is fitted once; on later fills every item with children gets its recorded state,
// collapsed when none was recorded.
void OdqPropertyModel::restoreExpandedState()
{
    auto *view = qobject_cast<QTreeView *>(m_ownerView.data());
    if (!view || !isPaletteOwned() || m_root->childCount() == 0)
        return;
    const bool firstFill = m_expandedStates.isEmpty();
    bool fitted = false;
    QQueue<OdqPropertyItem *> queue;
    queue.enqueue(m_root);
    while (!queue.isEmpty()) {
        OdqPropertyItem *item = queue.dequeue();
        if (item->childCount() == 0)
            continue;
        if (item != m_root) {
            const QModelIndex index = indexOfItem(item);
            if (!firstFill) {
                view->setExpanded(index, m_expandedStates.value(item->path(), false));
            } else {
                view->expand(index);
                if (!fitted) {
                    // The first fill opens the top-level categories and fits the name column once.
                    fitted = true;
                    fitNameColumn(view);
                    restorePaletteColumnWidth(view);
                }
            }
        }
        // After the first fit, children are no longer queued, so only top-level items already in
        // the queue are still expanded.
        if (fitted)
            continue;
        for (OdqPropertyItem *child : item->children())
            queue.enqueue(child);
    }
}

QModelIndex OdqPropertyModel::index(int row, int column, const QModelIndex &parent) const
{
    // Only column 0 has children, as the tree views expect.
    if (row < 0 || column < 0 || column >= columnCount() || parent.column() > 0)
        return QModelIndex();
    const OdqPropertyItem *parentItem = parent.isValid() ? itemOfIndex(parent) : m_root;
    if (!parentItem || row >= parentItem->childCount())
        return QModelIndex();
    return createIndex(row, column, parentItem->child(row));
}

QModelIndex OdqPropertyModel::parent(const QModelIndex &index) const
{
    const OdqPropertyItem *item = itemOfIndex(index);
    // A top-level row's parent is the root, whose index is invalid.
    return item ? indexOfItem(item->parent()) : QModelIndex();
}

int OdqPropertyModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    const OdqPropertyItem *item = parent.isValid() ? itemOfIndex(parent) : m_root;
    return item ? item->childCount() : 0;
}

int OdqPropertyModel::columnCount(const QModelIndex &) const
{
    // Column 0 is the name, column 1 the value.
    return 2;
}

bool OdqPropertyModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

// The checks run in order: tree items use the next column's image text, a varying value has none,
// a picture row shows its image text, colours get an icon, and other leaves a picture file.
QVariant OdqPropertyModel::decoration(const OdqPropertyItem *item, int column) const
{
    const bool lastColumn = column == columnCount() - 1;
    const int type = item->type();
    if (item->inTreeType(kPropTypeTree))
        return item->columnSubText(column + 1);
    if (lastColumn && item->varies())
        return QVariant();
    if (type == kPropTypeImage)
        return item->columnText(columnCount() - 1);
    if (type == kPropTypeOdColor && lastColumn) {
        OdRxObject *database = currentDatabase();
        const QString text = item->columnText(column);
        // Icons are cached by database and colour text, because the same text can give a different
        // icon for another database.
        const auto key = qMakePair(quintptr(database), text);
        auto found = m_colorIcons.constFind(key);
        if (found == m_colorIcons.constEnd())
            found = m_colorIcons.insert(key, colorIcon(text, database));
        return found.value();
    }
    if (item->childCount() == 0) {
        const QString file = item->columnSubText(column);
        if (file.isEmpty())
            return QVariant();
        auto found = m_pictures.constFind(file);
        if (found == m_pictures.constEnd()) {
            // A file is loaded once and cached even when loading fails, so a missing file is not
            // tried again on each paint; the heuristic mask takes a corner pixel's colour as
            // transparent.
            QPixmap picture(file);
            if (!picture.isNull())
                picture.setMask(picture.createHeuristicMask(true));
            found = m_pictures.insert(file, picture);
        }
        return found->isNull() ? QVariant() : QVariant(*found);
    }
    return QVariant();
}

QVariant OdqPropertyModel::data(const QModelIndex &index, int role) const
{
    const OdqPropertyItem *item = itemOfIndex(index);
    if (!item)
        return QVariant();
    const int column = index.column();
    const bool lastColumn = column == columnCount() - 1;
    const int type = item->type();
    switch (role) {
    case Qt::DisplayRole:
        if (lastColumn) {
            // Check-like types show no value text, their state comes from the check state or the
            // picture.
            if (type == kPropTypeBool || type == kPropTypeBoolNamed || type == kPropTypeRadio
                || type == kPropTypeColorref)
                return QVariant();
            if (type == kPropTypeBoolPictured)
                return item->varies() ? QVariant(variesText()) : QVariant();
            if (item->varies())
                return variesText();
        }
        return item->columnText(column);
    case Qt::EditRole:
        return item->columnText(column);
    case Qt::DecorationRole:
        return decoration(item, column);
    case Qt::ToolTipRole:
    case Qt::WhatsThisRole:
        return item->comment();
    case Qt::BackgroundRole:
        if (item->parent() == m_root)
            return QColor(Qt::gray);
        if (column != 1)
            return QVariant();
        if (type == kPropTypeColorref) {
            // The value is a BGR number in any C base: "0x0000FF" gives 255, so red is 255 and
            // green and blue 0.
            const uint bgr = item->columnText(column).toUInt(nullptr, 0);
            return QColor(bgr & 0xff, (bgr >> 8) & 0xff, (bgr >> 16) & 0xff);
        }
        // Top-level rows are gray in both columns; other rows colour only the value cell.
        if (!item->isEnabled())
            return QGuiApplication::palette().color(QPalette::Disabled, QPalette::Base);
        return QColor(Qt::white);
    case Qt::CheckStateRole:
        if (lastColumn && (type == kPropTypeBool || type == kPropTypeRadio)) {
            // A varying check shows as partly checked.
            if (item->varies())
                return Qt::PartiallyChecked;
            return textToBool(item->columnText(column)) ? Qt::Checked : Qt::Unchecked;
        }
        return QVariant();
    case Qt::UserRole:
        // Rows owning a picture row report 2 when it shows and 0 when it is hidden.
        if (item->inlineItem())
            return item->isInlineShown() ? 2 : 0;
        if (item->childCount() == 0 && type == kPropTypeOdColor)
            return item->columnText(column);
        if (lastColumn && type == kPropTypeBoolPictured)
            return textToBool(item->columnText(column));
        return QVariant();
    default:
        return QVariant();
    }
}

bool OdqPropertyModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    OdqPropertyItem *item = itemOfIndex(index);
    if (!item)
        return false;
    // The callbacks may refill this model or close the dialog that holds it: the model
    // stays alive until the edit is over, and nothing below uses `item` after them.
    const EditDepth depth(m_editDepth);
    // Declared after the depth guard, so when this is the last owner it is released while the
    // depth is still raised and the model goes through deleteLater.
    const std::shared_ptr<OdqPropertyModel> keepAlive = weak_from_this().lock();

    // The UserRole toggle of a picture row never reaches the callbacks.
    if (role == Qt::UserRole && item->inlineItem()) {
        // The row comes or goes with its own notifications; views that rebuild on a
        // layout change hear of it as well, once the rows are in place.
        item->setInlineExpanded(!item->isInlineShown());
        emit layoutAboutToBeChanged();
        emit layoutChanged();
        return true;
    }
    // A check state's variant turns into "true" or "false": Checked (2) and PartiallyChecked (1)
    // both read as true.
    const QString text = role == Qt::CheckStateRole
                             ? (value.toBool() ? QStringLiteral("true") : QStringLiteral("false"))
                             : value.toString();
    // An unchanged value is not written again, except a push button's click, which is an action.
    if (text == item->columnText(index.column()) && !m_writeUnchanged)
        return true;
    // Without a set-value callback the edit fails; a failing callback skips apply.
    if (!m_setValue)
        return false;
    const QString path = item->path();
    if (!m_setValue(m_context, path, text))
        return false;
    if (m_apply && !m_apply(m_context))
        return false;
    // After a successful edit in a palette the views of the current database are redrawn.
    if (isPaletteOwned()) {
        if (IqViewSystem *views = getIqViewSystem())
            views->updateViews(currentDatabase());
    }
    return true;
}

// The orientation is ignored; only display text is given.
QVariant OdqPropertyModel::headerData(int section, Qt::Orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (section == 0)
        return tr("Name");
    if (section == 1)
        return tr("Value");
    return QVariant();
}

Qt::ItemFlags OdqPropertyModel::flags(const QModelIndex &index) const
{
    const OdqPropertyItem *item = itemOfIndex(index);
    // The invisible root takes no flags, as Qt's item views expect of it.
    if (!item)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const bool editable = item->isEnabled() && !item->isReadOnly();
    // Only the value cell of a leaf is editable, and only when enabled and not read-only.
    if (item->childCount() == 0 && index.column() == columnCount() - 1 && editable)
        flags |= Qt::ItemIsEditable;
    if (item->type() == kPropTypeBool) {
        // Only the value cell holds the check state: a click on the name would otherwise write
        // a check read from a cell that has none, which is "true" every time.
        if (editable && index.column() == columnCount() - 1)
            flags |= Qt::ItemIsUserCheckable;
        flags &= ~Qt::ItemIsEditable;
    }
    if (item->type() == kPropTypeImage)
        flags &= ~Qt::ItemIsEditable;
    // Rows owning a picture row are checkable in either column.
    if (item->inlineItem())
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

void OdqPropertyModel::currentChanged(const QModelIndex &index)
{
    // Only stored; nothing is sent to the source.
    m_currentIndex = index;
}

void OdqPropertyModel::propEdited(QWidget *pPropControl)
{
    IqPropControl *control = getIqPropControl(pPropControl);
    if (!control)
        return;
    const QModelIndex index = control->index();
    const OdqPropertyItem *item = itemOfIndex(index);
    if (!item)
        return;
    // Bool and radio rows go through the check-state role, so setData writes "true" or "false".
    const int role =
        item->type() == kPropTypeBool || item->type() == kPropTypeRadio ? Qt::CheckStateRole : Qt::EditRole;
    auto *button = qobject_cast<QPushButton *>(pPropControl);
    const bool action = button && !button->isCheckable();
    // The flag is restored when this call returns, so only this edit writes an unchanged value.
    const QScopedValueRollback<bool> writeUnchanged(m_writeUnchanged, action);
    setData(index, control->value(), role);
}

void OdqPropertyModel::currentTreeItemChanged(QTreeWidgetItem *pTreeItem)
{
    if (!pTreeItem || !m_setValue)
        return;
    // The tree item carries its property path in column 0's user data; an unknown path leaves an
    // invalid current index.
    const QString path = pTreeItem->data(0, Qt::UserRole).toString();
    m_currentIndex = indexOfPath(path);
    queueSetCurrent(path);
}

void OdqPropertyModel::currentGridRowChanged(const QModelIndex &index)
{
    if (!m_setValue)
        return;
    const OdqPropertyItem *item = itemOfIndex(index);
    // The row's parent path is sent: e.g. "Grid/Row3/Col1" becomes "Grid/Row3"; an invalid index
    // uses the root path.
    QString path = item ? item->path() : m_root->path();
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash > 0)
        path.truncate(slash);
    if (!path.isEmpty())
        queueSetCurrent(path);
}

void OdqPropertyModel::queueSetCurrent(const QString &path)
{
    // The source may close or rebuild the dialog whose widget reported the change:
    // the call waits until that widget's own handler has returned.
    QMetaObject::invokeMethod(this, [this, path] { sendSetCurrent(path); }, Qt::QueuedConnection);
}

// Sends the text "<setCurrent>" for the path, and applies only when the setter accepts it.
void OdqPropertyModel::sendSetCurrent(const QString &path)
{
    if (!m_setValue)
        return;
    // Guarded like setData, since this too may release the model.
    const EditDepth depth(m_editDepth);
    const std::shared_ptr<OdqPropertyModel> keepAlive = weak_from_this().lock();
    if (m_setValue(m_context, path, QStringLiteral("<setCurrent>")) && m_apply)
        m_apply(m_context);
}

void OdqPropertyModel::expanded(const QModelIndex &index)
{
    const OdqPropertyItem *item = itemOfIndex(index);
    // States are kept by path, because a refill can recreate items; an invalid index records the
    // root path.
    m_expandedStates.insert(item ? item->path() : m_root->path(), true);
}

void OdqPropertyModel::collapsed(const QModelIndex &index)
{
    const OdqPropertyItem *item = itemOfIndex(index);
    m_expandedStates.insert(item ? item->path() : m_root->path(), false);
}

// ---------------------------------------------------------------------------------------------
// Helpers on indexes

namespace {

const OdqPropertyModel *propertyModelOf(const QModelIndex &index)
{
    // Null for indexes of any other model.
    return qobject_cast<const OdqPropertyModel *>(index.model());
}

OdqPropertyItem *propertyItemOf(const QModelIndex &index)
{
    const OdqPropertyModel *model = propertyModelOf(index);
    return model ? model->itemOfIndex(index) : nullptr;
}

} // namespace

int itemRow(const OdqPropertyItem *item)
{
    // Null items and the root count as row 0.
    if (!item || !item->parent())
        return 0;
    return item->row();
}

int itemTypeCode(const QModelIndex &index)
{
    const OdqPropertyItem *item = propertyItemOf(index);
    // Indexes outside a property model are treated as strings.
    return item ? item->type() : kPropTypeString;
}

QString indexPath(const QAbstractItemModel *model, const QModelIndex &index)
{
    const auto *propertyModel = qobject_cast<const OdqPropertyModel *>(model);
    if (!propertyModel)
        return QString();
    const OdqPropertyItem *item = propertyModel->itemOfIndex(index);
    // An invalid index gives the root path; another model gives an empty string.
    return item ? item->path() : propertyModel->rootItem()->path();
}

bool indexHasNoChildren(const QModelIndex &index)
{
    const OdqPropertyItem *item = propertyItemOf(index);
    // True also for indexes without an item.
    return !item || item->childCount() == 0;
}

bool indexIsEnabled(const QModelIndex &index)
{
    const OdqPropertyItem *item = propertyItemOf(index);
    return item && item->isEnabled();
}

bool indexIsReadOnly(const QModelIndex &index)
{
    const OdqPropertyItem *item = propertyItemOf(index);
    // True when there is no item, or it is disabled or read-only.
    return !(item && item->isEnabled() && !item->isReadOnly());
}

bool indexIsExpanded(const QModelIndex &index)
{
    const OdqPropertyModel *model = propertyModelOf(index);
    if (!model)
        return false;
    return model->isExpandedPath(indexPath(model, index));
}

int indexDepth(const QModelIndex &index)
{
    const OdqPropertyModel *model = propertyModelOf(index);
    const OdqPropertyItem *item = model ? model->itemOfIndex(index) : nullptr;
    if (!item || item == model->rootItem())
        return -1;
    // Top-level rows are depth 0: level 0 minus the root's -1 minus 1; their children are 1.
    return item->level() - model->rootItem()->level() - 1;
}

bool inlineItemText(const QModelIndex &index, QString &text)
{
    text.clear();
    const OdqPropertyItem *item = propertyItemOf(index);
    if (!item || !item->inlineItem())
        return false;
    // The picture row's value column, whether it is shown or hidden.
    text = item->inlineItem()->columnText(1);
    return true;
}

QString itemOption(const OdqPropertyItem *item, const QString &name, const QString &defaultValue, bool *found)
{
    if (found)
        *found = false;
    // A null item gives the default and leaves `found` false.
    return item ? item->option(name, defaultValue, found) : defaultValue;
}

double itemOptionDouble(const QModelIndex &index, const QString &name, double defaultValue)
{
    bool found = false;
    const QString text = itemOption(propertyItemOf(index), name, QString(), &found);
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Only a present and parsable option counts: "1.5" gives 1.5, "abc" the default.
    return found && ok ? value : defaultValue;
}

int itemOptionInt(const QModelIndex &index, const QString &name, int defaultValue)
{
    bool found = false;
    const QString text = itemOption(propertyItemOf(index), name, QString(), &found);
    bool ok = false;
    // Decimal only: "0x10" fails and gives the default.
    const int value = text.toInt(&ok, 10);
    return found && ok ? value : defaultValue;
}

bool itemValueList(const QModelIndex &index, QStringList &values, QStringList &iconTexts)
{
    values.clear();
    iconTexts.clear();
    const OdqPropertyModel *model = propertyModelOf(index);
    const OdqPropertyItem *item = model ? model->itemOfIndex(index) : nullptr;
    if (!item)
        return false;
    const QString list = item->option(QStringLiteral("Values"));
    if (!list.isEmpty()) {
        // The first character is the separator: "|a|b||c" gives "a", "b", "" and "c"; a varying
        // value gets the varies marker first.
        values = list.mid(1).split(list.at(0), Qt::KeepEmptyParts);
        if (item->varies())
            values.prepend(variesText());
        return true;
    }
    // Without a Values option the callback supplies the list; only it fills the icon texts.
    OdqPropertyModel::GetValuesCallback getValues = model->getValuesCallback();
    return getValues && getValues(model->callbackContext(), item->path(), values, iconTexts);
}

void restorePaletteColumnWidth(QTreeView *view)
{
    const QString key = paletteWidthKey(view);
    if (key.isEmpty())
        return;
    bool ok = false;
    QSettings settings(QStringLiteral("Odq"), settingsApplicationName());
    // A missing, unparsable or -1 value falls back to two thirds of the fitted width, e.g. 300
    // gives 200; widths of 1 or less are not applied.
    int width = settings.value(key, QStringLiteral("-1")).toString().toInt(&ok);
    if (!ok || width == -1)
        width = view->columnWidth(0) * 2 / 3;
    if (width > 1)
        view->setColumnWidth(0, width);
}

void savePaletteColumnWidth(QTreeView *view)
{
    const QString key = paletteWidthKey(view);
    // Nothing is stored for a view without a key or with a collapsed column of 1 pixel or less.
    if (key.isEmpty() || view->columnWidth(0) <= 1)
        return;
    QSettings settings(QStringLiteral("Odq"), settingsApplicationName());
    syncSettings(settings, [&] { settings.setValue(key, view->columnWidth(0)); });
}
