// Item model of one property source: a tree of properties built from the source's property XML,
// through which tree views, palettes, grids and dialog pages show and edit it; edits go back as path and text.
#pragma once

#include <QAbstractItemModel>
#include <QDomElement>
#include <QHash>
#include <QIcon>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVector>

#include <memory>

class OdqPropertyModel;
class OdqXmlUtils;
struct OdPropViewHooks;
class QTreeView;
class QTreeWidgetItem;

// Property type codes the model treats specially (the full table is propTypeByName).
enum OdqPropType
{
    kPropTypeAngle = 50,
    kPropTypeBool = 290,
    kPropTypeGrid = 1200,
    kPropTypeTree = 1201,
    kPropTypePalette = 1202,
    kPropTypeImage = 1204,
    kPropTypeCategory = 1205,
    kPropTypeBoolPictured = 1290,
    kPropTypeBoolNamed = 1291,
    kPropTypeRadio = 1292,
    kPropTypeUnknown = 5000,
    kPropTypeString = 5005,
    kPropTypeOdColor = 5011,
    kPropTypeColorref = 6011
};

// One property of the tree. Owns its children and its inline item.
class OdqPropertyItem
{
public:
    OdqPropertyItem(const QString &path, OdqPropertyModel *model, OdqPropertyItem *parent,
                    int type = kPropTypeUnknown);
    // Frees the subtree without recursing once per level.
    virtual ~OdqPropertyItem();
    OdqPropertyItem(const OdqPropertyItem &) = delete;
    OdqPropertyItem &operator=(const OdqPropertyItem &) = delete;

    const QString &path() const { return m_path; }
    int type() const { return m_type; }
    void setType(int type) { m_type = type; }
    OdqPropertyModel *model() const { return m_model; }
    OdqPropertyItem *parent() const { return m_parent; }
    int level() const { return m_level; }

    int childCount() const { return m_children.size(); }
    OdqPropertyItem *child(int row) const { return m_children.value(row); }
    const QVector<OdqPropertyItem *> &children() const { return m_children; }
    // Position among the parent's children, kept up to date by the parent; -1 when not listed.
    int row() const { return m_row; }

    // The column text; empty past the end of the list.
    QString columnText(int column) const { return m_columnTexts.value(column); }
    const QStringList &columnTexts() const { return m_columnTexts; }
    void setColumnTexts(const QStringList &texts) { m_columnTexts = texts; }
    // The image of a column: the image text itself, or from a ":value=image:..." list the entry of the column's text.
    QString columnSubText(int column) const;

    bool isEnabled() const { return m_enabled; }
    bool isReadOnly() const { return m_readOnly; }
    bool varies() const { return m_varies; }
    bool isCurrent() const { return m_current; }
    bool isInlineWithParent() const { return m_inlineWithParent; }
    const QString &comment() const { return m_comment; }
    // The other attributes of the element, names in lower case, in the element's order.
    const QVector<QPair<QString, QString>> &extras() const { return m_extras; }
    // The extras as one text: ";name=value" for each, closed by ";".
    QString extrasText() const;
    // The extra attribute `name` (looked up in lower case); `found` tells whether it is there.
    QString option(const QString &name, const QString &defaultValue = QString(), bool *found = nullptr) const;

    // Fills the item from a property element; true when anything shown changed.
    bool setFromXmlElement(const QDomElement &element);

    OdqPropertyItem *inlineItem() const { return m_inlineItem; }
    // Replaces the inline item (null clears it); the model is told about rows that come or go.
    void setInlineItem(OdqPropertyItem *item);
    // Shows the inline item as the last child, or hides it.
    void setInlineExpanded(bool show);
    bool isInlineShown() const;

private:
    friend class OdqPropertyModel;
    void insertChild(int row, OdqPropertyItem *item);
    void takeChild(int row);
    void renumberFrom(int row);
    bool isInTree() const;
    bool inTreeType(int type) const;

    QString m_path;
    int m_type;
    QStringList m_columnTexts;
    OdqPropertyModel *m_model;
    OdqPropertyItem *m_parent;
    QVector<OdqPropertyItem *> m_children;
    int m_row = -1;
    int m_level;
    bool m_enabled = true;
    bool m_readOnly = false;
    QString m_comment;
    QStringList m_images;
    OdqPropertyItem *m_inlineItem = nullptr;
    bool m_inlineWithParent = false;
    bool m_varies = false;
    bool m_current = false;
    QVector<QPair<QString, QString>> m_extras;
};

class OdqPropertyModel : public QAbstractItemModel, public std::enable_shared_from_this<OdqPropertyModel>
{
    Q_OBJECT
public:
    typedef bool (*ApplyCallback)(void *context);
    typedef bool (*SetValueCallback)(void *context, const QString &path, const QString &text);
    typedef bool (*GetValuesCallback)(void *context, const QString &path, QStringList &values,
                                      QStringList &iconTexts);

    explicit OdqPropertyModel(const QString &rootPath = QString());
    ~OdqPropertyModel() override;

    // Loads the XML text (empty: keeps the document) and shows it filtered; false, with the
    // error on the console and the tree untouched, when the text does not parse.
    bool setXml(const QString &xml, const QString &basePath = QString(), const QString &rootTag = QString(),
                const QString &filterPath = QString(), const QString &filterValue = QString(),
                const QString &filterName = QString());
    // Brings the tree up to date with the document; false when nothing is loaded.
    bool updateFromXml(const QString &filterValue = QString(), const QString &filterName = QString(),
                       const QString &filterPath = QString());

    void setCallbackContext(void *context) { m_context = context; }
    void setApplyCallback(ApplyCallback callback) { m_apply = callback; }
    void setSetValueCallback(SetValueCallback callback) { m_setValue = callback; }
    void setGetValuesCallback(GetValuesCallback callback) { m_getValues = callback; }
    void *callbackContext() const { return m_context; }
    GetValuesCallback getValuesCallback() const { return m_getValues; }
    // The widget that shows the model; held weakly.
    void setOwnerView(QObject *view) { m_ownerView = view; }
    QObject *ownerView() const { return m_ownerView.data(); }
    // Whether the owner view is a property palette.
    bool isPaletteOwned() const;

    OdqPropertyItem *rootItem() const { return m_root; }
    QModelIndex rootIndex() const;
    QModelIndex indexOfPath(const QString &path) const;
    QModelIndex indexOfItem(const OdqPropertyItem *item, int column = 0) const;
    OdqPropertyItem *itemOfIndex(const QModelIndex &index) const;
    OdqPropertyItem *findOrCreateItem(const QString &path, bool remember = false);
    bool removeItem(OdqPropertyItem *item);
    void restoreExpandedState();
    // Shows the page of `path` in the owner view: a palette is rooted at it, any other
    // widget gets its contents rebuilt (only for a new page unless `force`).
    void showPage(const QString &path, bool force);
    QModelIndex currentIndex() const { return m_currentIndex; }
    bool isExpandedPath(const QString &path) const { return m_expandedStates.value(path, false); }
    bool hasExpandedStates() const { return !m_expandedStates.isEmpty(); }

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Paths deeper than this many levels are not shown.
    static constexpr int maxPathDepth = 128;

signals:
    // Around each refill from the document: models that rebuild from this one follow
    // the refill once at its end instead of after every row inserted or removed.
    void refillStarted();
    void refillFinished();

public slots:
    void currentChanged(const QModelIndex &index);
    void propEdited(QWidget *pPropControl);
    void currentTreeItemChanged(QTreeWidgetItem *pTreeItem);
    void currentGridRowChanged(const QModelIndex &index);
    void expanded(const QModelIndex &index);
    void collapsed(const QModelIndex &index);

private:
    friend class OdqPropertyItem;
    // Sends "<setCurrent>" for `path` once control is back in the event loop.
    void queueSetCurrent(const QString &path);
    void sendSetCurrent(const QString &path);
    void forgetSubtree(OdqPropertyItem *item);
    void itemChanged(OdqPropertyItem *item);
    void insertChildNotified(OdqPropertyItem *parent, int row, OdqPropertyItem *item);
    void takeChildNotified(OdqPropertyItem *parent, int row);
    QVariant decoration(const OdqPropertyItem *item, int column) const;
    bool isShown(const QDomElement &element, bool showHidden) const;

    OdqPropertyItem *m_root;
    QPointer<QObject> m_ownerView;
    QPersistentModelIndex m_currentIndex;
    std::unique_ptr<OdqXmlUtils> m_document;
    void *m_context = nullptr;
    ApplyCallback m_apply = nullptr;
    SetValueCallback m_setValue = nullptr;
    GetValuesCallback m_getValues = nullptr;
    QHash<QString, bool> m_expandedStates;
    QHash<QString, OdqPropertyItem *> m_pathIndex;
    QHash<QString, QString> m_insertionAnchors;
    QHash<QString, bool> m_inlineMap;
    // Pictures read for decorations, by file; a picture is read once.
    mutable QHash<QString, QPixmap> m_pictures;
    // Colour swatches by database and colour text, made again after each refill.
    mutable QHash<QPair<quintptr, QString>, QIcon> m_colorIcons;
    int m_editDepth = 0;
    // A page build in progress, and the page asked for meanwhile (shown when it is done).
    bool m_buildingPage = false;
    // Set while a push button's click is written: the click reaches the source even when unchanged.
    bool m_writeUnchanged = false;
    QString m_pendingPage;
    bool m_pendingForce = false;

    friend struct PropertyModelDeleter;
};

// A model with one reference, held by its dialog data; views only point to it.
// Released while it runs an edit's callbacks, the model is deleted once control is back in the event loop.
std::shared_ptr<OdqPropertyModel> createPropertyModel(const QString &rootPath = QString());

// Fills the model's entries of the property services' view table (creating, feeding and
// pointing a model to its view); the dialog and palette entries are left as they are.
void setPropertyModelHooks(OdPropViewHooks &hooks);

// Position of `item` among its parent's children; 0 without parent, -1 when the parent does not list it.
int itemRow(const OdqPropertyItem *item);
int itemTypeCode(const QModelIndex &index);
QString indexPath(const QAbstractItemModel *model, const QModelIndex &index);
bool indexHasNoChildren(const QModelIndex &index);
bool indexIsEnabled(const QModelIndex &index);
bool indexIsReadOnly(const QModelIndex &index);
bool indexIsExpanded(const QModelIndex &index);
int indexDepth(const QModelIndex &index);
bool inlineItemText(const QModelIndex &index, QString &text);
QString itemOption(const OdqPropertyItem *item, const QString &name, const QString &defaultValue,
                   bool *found = nullptr);
double itemOptionDouble(const QModelIndex &index, const QString &name, double defaultValue);
int itemOptionInt(const QModelIndex &index, const QString &name, int defaultValue);
bool itemValueList(const QModelIndex &index, QStringList &values, QStringList &iconTexts);

// Width of a palette's name column, kept per model root path in the settings
// ("24.8/palette/<root path in lower case>/column0").
void restorePaletteColumnWidth(QTreeView *view);
void savePaletteColumnWidth(QTreeView *view);
