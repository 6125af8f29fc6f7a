/*
 * Builds the widgets of property pages from a property model. showPage either points an owning
 * palette at a page's root, or clears the owning widget and lays out a new page with
 * buildItemWidgets. That function gives each row a label and a control, or gives tree, grid and
 * file pages a single widget. Controls, trees and grids are named after their row's path. Later
 * builds find them again by that name and reuse them while their stored signature still matches,
 * so the widgets outlive rebuilds. A showPage call made during a build is kept and run once the
 * build is done.
 */
#include "OdqPropertyBuilders.h"

#include "OdqGridProxyModel.h"
#include "OdqPropControlChoosers.h"
#include "OdqPropControlFileDialog.h"
#include "OdqPropControls.h"
#include "OdqPropDelegate.h"
#include "OdqPropertyDialog.h"
#include "OdqPropertyModel.h"

#include <QBitmap>
#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QSpacerItem>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

// Widest range a decimal spin box is given: beyond it the box's size hint (every digit of
// the largest value) would make the page unreadable.
constexpr double kDoubleSpinLimit = 1e15;

// What a builder keeps on a control to tell whether a later build may reuse it.
const char kControlSignature[] = "odqControlSignature";

// An invalid index, or one with no internal pointer (such as the model root), counts as a string
// row.
int kindOf(const QModelIndex &index)
{
    return index.isValid() && index.internalPointer() ? itemTypeCode(index) : kPropTypeString;
}

OdqPropertyItem *itemOf(OdqPropertyModel *model, const QModelIndex &index)
{
    return model ? model->itemOfIndex(index) : nullptr;
}

// buildItemWidgets skips rows for which this is true; they are not built on the page.
bool hasOwnChildren(OdqPropertyModel *model, const QModelIndex &index)
{
    const OdqPropertyItem *item = itemOf(model, index);
    return item && item->childCount() > 0;
}

// Null when there is no model, or when its owner view is not a widget.
QWidget *ownerWidget(OdqPropertyModel *model)
{
    return model ? qobject_cast<QWidget *>(model->ownerView()) : nullptr;
}

// A checkable cell counts as editable, so check boxes and radio buttons stay enabled.
bool isEditableCell(const QAbstractItemModel *model, const QModelIndex &valueIndex)
{
    return model->flags(valueIndex) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
}

// These kinds get decimal spin boxes, and their ranges go into the control signature.
bool isDoubleKind(int kind)
{
    return kind == 5001 || kind == 1041 || kind == kPropTypeAngle;
}

// These kinds get combo boxes whose choices are refreshed on reuse.
bool isComboKind(int kind)
{
    return kind == 6005 || kind == 6012 || kind == 6013 || kind == 6014;
}

// Button kinds carry their own text, so createItemLabel gives them no label and the layout gives
// them no stretch.
bool isButtonKind(int kind)
{
    return kind == kPropTypeBoolPictured || kind == kPropTypeBoolNamed || kind == kPropTypeRadio;
}

// createHeuristicMask(true) clips tightly. A file that cannot be read gives a null pixmap, which
// is returned unmasked.
QPixmap maskedPicture(const QString &file)
{
    QPixmap picture(file);
    if (!picture.isNull())
        picture.setMask(picture.createHeuristicMask(true));
    return picture;
}

// Searches all descendants by object name. Without a container or a name nothing is found, so the
// caller builds a new widget.
QWidget *findNamedWidget(QWidget *container, const QString &name)
{
    if (!container || name.isEmpty())
        return nullptr;
    return container->findChild<QWidget *>(name, Qt::FindChildrenRecursively);
}

// The row's name is the display text of its column 0 cell.
QString nameOf(OdqPropertyModel *model, const QModelIndex &index)
{
    return model->data(index.sibling(index.row(), 0), Qt::DisplayRole).toString();
}

// The picture a "boolpictured" item shows for its current value, masked; null when it has none.
QPixmap boolPicture(OdqPropertyModel *model, const QModelIndex &valueIndex)
{
    // The picture's file name is the item's sub text for the value column. An empty file name
    // gives a null picture.
    const OdqPropertyItem *item = itemOf(model, valueIndex);
    const QString file = item ? item->columnSubText(valueIndex.column()) : QString();
    return file.isEmpty() ? QPixmap() : maskedPicture(file);
}

bool valueTextIsTrue(OdqPropertyModel *model, const QModelIndex &valueIndex)
{
    const OdqPropertyItem *item = itemOf(model, valueIndex);
    // The comparison ignores case, so "TRUE" and "True" count as true too.
    return item && item->columnText(valueIndex.column()).toLower() == QLatin1String("true");
}

// The value a control shows, taken from the role its kind keeps it in.
QVariant controlValue(OdqPropertyModel *model, const QModelIndex &valueIndex, int kind)
{
    switch (kind) {
    case kPropTypeBool:
    // A check box takes the check state as it is. A radio button takes a bool: true only for
    // Qt::Checked, so partly checked reads as false.
    case kPropTypeRadio: {
        const QVariant state = model->data(valueIndex, Qt::CheckStateRole);
        return kind == kPropTypeRadio ? QVariant(state.toInt() == Qt::Checked) : state;
    }
    case kPropTypeColorref:
        return model->data(valueIndex, Qt::BackgroundRole);
    case kPropTypeOdColor:
        return model->data(valueIndex, Qt::UserRole);
    default:
        return model->data(valueIndex, Qt::DisplayRole);
    }
}

struct DoubleRange
{
    double step = 0, min = 0, max = 0;
};

// A step of 0 (the default) makes makeControl use no spin box. Min and Max are kept only while the
// value lies strictly between them; otherwise the range is open. Either way it is clamped to
// ±1e15. E.g. Min 0, Max 10 and value 5 give 0..10, but value 10 gives -1e15..1e15.
DoubleRange doubleRange(const QModelIndex &valueIndex, double value)
{
    DoubleRange range;
    range.step = std::abs(itemOptionDouble(valueIndex, QStringLiteral("Step"), 0.0));
    double min = itemOptionDouble(valueIndex, QStringLiteral("Min"), -1e100);
    double max = itemOptionDouble(valueIndex, QStringLiteral("Max"), 1e100);
    if (!(min < value && value < max)) {
        min = -1e100;
        max = 1e100;
    }
    range.min = std::max(min, -kDoubleSpinLimit);
    range.max = std::min(max, kDoubleSpinLimit);
    return range;
}

struct IntRange
{
    int step = 1, min = 0, max = 0;
};

// The step defaults to 1. Min and Max are used only if Min < Max and the value lies inside, ends
// included; otherwise the range is the whole int range. E.g. Min 0, Max 10 and value 10 give
// 0..10, value 11 gives the full range.
IntRange intRange(const QModelIndex &valueIndex, int value)
{
    IntRange range;
    range.step = std::abs(itemOptionInt(valueIndex, QStringLiteral("Step"), 1));
    range.min = itemOptionInt(valueIndex, QStringLiteral("Min"), std::numeric_limits<int>::min());
    range.max = itemOptionInt(valueIndex, QStringLiteral("Max"), std::numeric_limits<int>::max());
    if (!(range.min < range.max && range.min <= value && value <= range.max)) {
        range.min = std::numeric_limits<int>::min();
        range.max = std::numeric_limits<int>::max();
    }
    return range;
}

// What decides the control a row gets: its kind, whether the value varies, its parent's kind
// and a spin box's range. A control built for another signature is made anew.
QString controlSignature(OdqPropertyModel *model, const QModelIndex &valueIndex)
{
    const int kind = kindOf(valueIndex);
    const OdqPropertyItem *item = itemOf(model, valueIndex);
    const bool varies = item && item->varies();
    // A varying row is always a combo box, so only its kind, flag and parent's kind matter, and it
    // returns here.
    QString signature = QStringLiteral("%1|%2|%3").arg(kind).arg(varies).arg(kindOf(valueIndex.parent()));
    if (varies)
        return signature;
    const QVariant value = model->data(valueIndex, Qt::DisplayRole);
    if (isDoubleKind(kind)) {
        const DoubleRange range = doubleRange(valueIndex, value.toString().toDouble());
        // E.g. a 5010 row under a parent of kind K, not varying, with Step 1, Min 0 and Max 100,
        // gets the signature "5010|0|K|1|0|100".
        signature += QStringLiteral("|%1|%2|%3").arg(range.step).arg(range.min).arg(range.max);
    } else if (kind == 5010) {
        const IntRange range = intRange(valueIndex, value.toString().toInt());
        signature += QStringLiteral("|%1|%2|%3").arg(range.step).arg(range.min).arg(range.max);
    } else if (kind == kPropTypeBoolPictured) {
        signature += QStringLiteral("|%1").arg(itemOption(item, QStringLiteral("checkable"), QString()));
    }
    return signature;
}

// The combo box of a "combo" row (also of any varying row): its choices, then the value.
// A value that is not a choice is added, so that it is shown and an untouched OK writes nothing.
QWidget *makeComboControl(OdqPropertyModel *model, const QModelIndex &valueIndex, bool varies)
{
    // The combo is made for any kind (kPropTypeUnknown); its choices come from the row's value
    // list.
    auto *combo = new OdqPropControlComboBox(nullptr, kPropTypeUnknown);
    combo->setIndex(valueIndex);
    QStringList values, icons;
    if (itemValueList(valueIndex, values, icons))
        combo->setItems(values, icons);
    // Only a varying row's combo takes typed text, since its value is none of the choices.
    combo->setEditable(varies);
    const QString text = model->data(valueIndex, Qt::DisplayRole).toString();
    if (!varies && !text.isEmpty() && findComboText(combo, text) < 0)
        combo->addItem(text);
    // The value is set after the choices, so it can select the one it matches.
    combo->setValue(text);
    return combo;
}

QWidget *makeControl(OdqPropertyModel *model, const QModelIndex &valueIndex, QWidget *container)
{
    const int kind = kindOf(valueIndex);
    const OdqPropertyItem *item = itemOf(model, valueIndex);
    // Picture rows get no control; createItemLabel shows their picture.
    if (kind == kPropTypeImage)
        return nullptr;
    // A varying row is a combo box whatever its kind, matching controlSignature's early return.
    if (item && item->varies())
        return makeComboControl(model, valueIndex, true);
    const QVariant display = model->data(valueIndex, Qt::DisplayRole);
    const bool inCategory = kindOf(valueIndex.parent()) == kPropTypeCategory;

    if (isDoubleKind(kind)) {
        const double value = display.toString().toDouble();
        const DoubleRange range = doubleRange(valueIndex, value);
        // With a step of 0 no spin box is made, and the row falls through to a line edit.
        if (range.step != 0) {
            auto *spin = new OdqPropControlDoubleSpinBox;
            spin->setSingleStep(range.step);
            spin->setRange(range.min, range.max);
            spin->setValue(value);
            return spin;
        }
    } else if (kind == 5010) {
        const int value = display.toString().toInt();
        const IntRange range = intRange(valueIndex, value);
        // A step below 1 (including an overflowing Step) falls through to a line edit.
        if (range.step >= 1) {
            auto *spin = new OdqPropControlSpinBox;
            spin->setSingleStep(range.step);
            spin->setRange(range.min, range.max);
            spin->setValue(value);
            return spin;
        }
    } else if (kind == kPropTypeBool) {
        auto *check = new OdqPropControlCheckBox(nameOf(model, valueIndex));
        check->setValue(controlValue(model, valueIndex, kind));
        return check;
    } else if (kind == kPropTypeBoolPictured && inCategory) {
        const QPixmap picture = boolPicture(model, valueIndex);
        // Without a readable picture the button shows the row's name.
        if (picture.isNull())
            return new OdqPropControlButton(nameOf(model, valueIndex));
        auto *button = new OdqPropControlButton(QIcon(picture));
        button->setIconSize(picture.size());
        QSize size = picture.size();
        // Beside a combo box the picture button takes the combo's height as a square.
        if (container) {
            for (QComboBox *combo : container->findChildren<QComboBox *>()) {
                combo->adjustSize();
                const int h = combo->height();
                // Only a combo between 6 and 49 pixels high sets the size, and the first one in
                // the container that qualifies is used.
                if (h > 5 && h < 50) {
                    size = QSize(h, h);
                    break;
                }
            }
        }
        button->setFixedSize(size);
        // The button is checkable only if its "checkable" option reads "true" in any case. Its
        // checked state then follows the value text.
        if (itemOption(item, QStringLiteral("checkable"), QStringLiteral("false")).toLower()
            == QLatin1String("true")) {
            button->setCheckable(true);
            button->setValue(valueTextIsTrue(model, valueIndex) ? 1 : 0);
        }
        return button;
    } else if (kind == kPropTypeBoolNamed) {
        return new OdqPropControlButton(nameOf(model, valueIndex));
    } else if (kind == kPropTypeRadio) {
        auto *radio = new OdqPropControlRadioButton(nameOf(model, valueIndex));
        radio->setValue(controlValue(model, valueIndex, kind));
        return radio;
    } else if (kind == 6006) {
        return new OdqPropControlFolder(display.toString());
    } else if (kind == kPropTypeColorref) {
        auto *button = new OdqPropControlColorref;
        button->setValue(model->data(valueIndex, Qt::BackgroundRole));
        return button;
    } else if (isComboKind(kind)) {
        return makeComboControl(model, valueIndex, false);
    }
    // Every kind not handled above, and a spin-box kind without a usable step, ends as a line edit
    // of the display text.
    auto *edit = new OdqPropControlLineEdit;
    edit->setValue(display.toString());
    return edit;
}

// Radio buttons of one property group exclude each other, and not those of other groups;
// the group is a child of the container, made again after a rebuild deleted it.
void addToRadioGroup(OdqPropertyModel *model, const QModelIndex &valueIndex, QWidget *container,
                     QAbstractButton *radio)
{
    // Without a container the radio button joins no group, and so excludes no other button.
    if (!container)
        return;
    // The group is named after the parent row's path, so rows with the same parent share a group.
    // Only direct children of the container are searched.
    const QString name = QStringLiteral("odqRadioGroup:") + indexPath(model, valueIndex.parent());
    QButtonGroup *group = container->findChild<QButtonGroup *>(name, Qt::FindDirectChildrenOnly);
    if (!group) {
        group = new QButtonGroup(container);
        group->setObjectName(name);
        group->setExclusive(true);
        // The button a click unchecks is written too, before the clicked one reports itself.
        QPointer<OdqPropertyModel> guardedModel(model);
        QObject::connect(group, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), group,
                         [group, guardedModel](QAbstractButton *clicked) {
                             // Nothing is written once the model is gone.
                             if (!guardedModel)
                                 return;
                             const QList<QAbstractButton *> buttons = group->buttons();
                             for (QAbstractButton *button : buttons) {
                                 IqPropControl *control = getIqPropControl(button);
                                 // Skipped are the clicked button (it reports itself), widgets
                                 // that are not controls, and buttons still checked.
                                 if (button == clicked || !control || button->isChecked())
                                     continue;
                                 const QModelIndex index = control->index();
                                 // Only buttons that the exclusive group just unchecked, and whose
                                 // row was checked in the model, are reported as edits.
                                 if (guardedModel->data(index, Qt::CheckStateRole).toInt() == Qt::Checked)
                                     guardedModel->propEdited(button);
                             }
                         });
    }
    // A reused button may still be in its group, and is not added twice.
    if (!group->buttons().contains(radio))
        group->addButton(radio);
}

// Brings a reused control up to date with its row, without reporting the update as an edit.
void updateControl(OdqPropertyModel *model, const QModelIndex &valueIndex, QWidget *widget)
{
    const int kind = kindOf(valueIndex);
    const bool editable = isEditableCell(model, valueIndex);
    // Read-only rows stay on the page, greyed out.
    widget->setVisible(true);
    widget->setEnabled(editable);
    IqPropControl *control = getIqPropControl(widget);
    // The widget's signals stay blocked until this function returns, so setting values reports no
    // edit.
    const QSignalBlocker blocker(widget);
    const OdqPropertyItem *item = itemOf(model, valueIndex);
    const bool varies = item && item->varies();
    // A checkable picture button gets its picture and checked state and returns here. A
    // non-checkable one falls through to the general update.
    if (!varies && kind == kPropTypeBoolPictured && kindOf(valueIndex.parent()) == kPropTypeCategory) {
        auto *button = qobject_cast<QAbstractButton *>(widget);
        const QPixmap picture = boolPicture(model, valueIndex);
        if (button && !picture.isNull()) {
            button->setIcon(QIcon(picture));
            if (button->isCheckable()) {
                if (control)
                    control->setValue(valueTextIsTrue(model, valueIndex) ? 1 : 0);
                return;
            }
        }
    }
    if (auto *combo = qobject_cast<OdqPropControlComboBox *>(widget)) {
        QStringList values, icons;
        // Choices are refreshed for varying rows and combo kinds; a combo of another kind keeps
        // its items.
        if ((varies || isComboKind(kind)) && itemValueList(valueIndex, values, icons))
            combo->setItems(values, icons);
        const QString text = model->data(valueIndex, Qt::DisplayRole).toString();
        // A value that is not a choice is added, as in makeComboControl, but only to non-editable
        // combos.
        if (!combo->isEditable() && !text.isEmpty() && findComboText(combo, text) < 0)
            combo->addItem(text);
    }
    if (control)
        control->setValue(varies ? model->data(valueIndex, Qt::DisplayRole) : controlValue(model, valueIndex, kind));
}

// Only new controls are bound, and reused ones keep their first connection, so propEdited is never
// connected twice. Widgets that are not controls stay unbound.
void bindControl(OdqPropertyModel *model, const QModelIndex &index, QWidget *widget)
{
    IqPropControl *control = getIqPropControl(widget);
    if (!control)
        return;
    control->setIndex(index);
    control->connectEditSignal();
    QObject::connect(widget, SIGNAL(propEdited(QWidget *)), model, SLOT(propEdited(QWidget *)));
}

void setPicture(QLabel *label, const QVariant &decoration)
{
    // The decoration is either a pixmap or a file name. If neither gives a picture, the label
    // stays empty and keeps its default size.
    QPixmap picture = decoration.value<QPixmap>();
    if (picture.isNull())
        picture = maskedPicture(decoration.toString());
    if (picture.isNull())
        return;
    label->setPixmap(picture);
    label->setFixedSize(picture.size());
}

// Deletes what a build left in `view` except the controls and trees, which later builds reuse.
void clearForRebuild(QWidget *view)
{
    view->hide();
    const QObjectList children = view->children();
    for (QObject *child : children) {
        if (getIqPropControl(child) || qobject_cast<QTreeView *>(child)) {
            static_cast<QWidget *>(child)->hide();
            continue;
        }
        if (child->isWidgetType() || qobject_cast<QLayout *>(child) || qobject_cast<QButtonGroup *>(child))
            delete child;
    }
    delete view->layout();
}

} // namespace

// The words are tried in the order right, left, center, so "center-right" gives Qt::AlignRight.
// Text with none of them gives no alignment.
Qt::Alignment alignmentFromText(const QString &text)
{
    const QString lower = text.toLower();
    if (lower.contains(QLatin1String("right")))
        return Qt::AlignRight;
    if (lower.contains(QLatin1String("left")))
        return Qt::AlignLeft;
    if (lower.contains(QLatin1String("center")))
        return Qt::AlignHCenter;
    return Qt::Alignment();
}

// An empty combo is left alone. A text that is not found selects the last item, where an added
// value ends up.
void selectComboData(QComboBox *combo, const QString &text)
{
    if (!combo || combo->count() == 0)
        return;
    const int found = findComboText(combo, text);
    combo->setCurrentIndex(found >= 0 ? found : combo->count() - 1);
}

QLabel *createItemLabel(OdqPropertyModel *model, const QModelIndex &nameIndex)
{
    if (!model)
        return nullptr;
    const int kind = kindOf(nameIndex);
    // Check boxes and buttons show the name themselves, so they get no separate label.
    if (kind == kPropTypeBool || isButtonKind(kind))
        return nullptr;
    if (kind == kPropTypeImage) {
        auto *label = new QLabel;
        setPicture(label, model->data(nameIndex, Qt::DecorationRole));
        return label;
    }
    const QString text = model->data(nameIndex, Qt::DisplayRole).toString();
    // A row with an empty name gets no label.
    if (text.isEmpty())
        return nullptr;
    auto *label = new QLabel(text);
    // The label is greyed out together with the row's value cell.
    label->setEnabled(isEditableCell(model, nameIndex.sibling(nameIndex.row(), 1)));
    return label;
}

QWidget *createPropControl(OdqPropertyModel *model, const QModelIndex &valueIndex, QWidget *container)
{
    if (!model)
        return nullptr;
    // With no container given, controls go to the model's owner view and are looked up there.
    if (!container)
        container = ownerWidget(model);
    const QString path = indexPath(model, valueIndex);
    const QString signature = controlSignature(model, valueIndex);
    QWidget *widget = findNamedWidget(container, path);
    if (widget && widget->property(kControlSignature).toString() != signature) {
        // Built for another kind, varies state or range: it makes way for a new control.
        widget->hide();
        // The name is cleared at once so that lookups made before deleteLater runs cannot find the
        // old control.
        widget->setObjectName(QString());
        widget->deleteLater();
        widget = nullptr;
    }
    // A reused control is refreshed. Its radio group is joined again, since clearForRebuild
    // deleted the groups.
    if (widget) {
        updateControl(model, valueIndex, widget);
        if (auto *radio = qobject_cast<QRadioButton *>(widget))
            addToRadioGroup(model, valueIndex, container, radio);
        return widget;
    }
    widget = makeControl(model, valueIndex, container);
    if (!widget)
        return nullptr;
    // Without a container the control is left without a parent; buildItemWidgets later parents it
    // to the owner.
    if (container)
        widget->setParent(container);
    bindControl(model, valueIndex, widget);
    // A varying radio row is a combo box and joins no group.
    if (auto *radio = qobject_cast<QRadioButton *>(widget))
        addToRadioGroup(model, valueIndex, container, radio);
    widget->setEnabled(isEditableCell(model, valueIndex));
    // The path and signature make the control findable and reusable by the next build.
    widget->setObjectName(path);
    widget->setProperty(kControlSignature, signature);
    return widget;
}

QTreeView *createGridView(OdqPropertyModel *model, const QModelIndex &index)
{
    QWidget *owner = ownerWidget(model);
    const QString path = indexPath(model, index);
    const OdqPropertyItem *item = itemOf(model, index);
    const bool enabled = item && item->isEnabled();
    // A grid found by path is reused. It is shown, re-enabled, pointed at the row again, and its
    // columns are fitted anew.
    if (auto *view = qobject_cast<QTreeView *>(findNamedWidget(owner, path))) {
        view->show();
        view->setEnabled(enabled);
        if (auto *proxy = qobject_cast<OdqGridProxyModel *>(view->model()))
            proxy->setSourceIndex(index);
        for (int column = 0; column < view->header()->count(); ++column)
            view->resizeColumnToContents(column);
        return view;
    }
    auto *view = new QTreeView(owner);
    // The proxy follows the model's layout changes itself; connecting them here again would rebuild it twice.
    auto *proxy = new OdqGridProxyModel(view, model);
    proxy->setSourceIndex(index);
    view->setModel(proxy);
    view->setRootIsDecorated(true);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->header()->setStretchLastSection(true);
    view->setAllColumnsShowFocus(true);
    // The last connection is made only if the first three succeed.
    if (QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, proxy,
                         &OdqGridProxyModel::setCurrentIndex)
        && QObject::connect(proxy, &OdqGridProxyModel::notifyGridSourceChanged, model,
                            &OdqPropertyModel::currentChanged)
        && QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, proxy,
                            &OdqGridProxyModel::currentRowChanged)) {
        QObject::connect(proxy, &OdqGridProxyModel::notifyGridRowChanged, model,
                         &OdqPropertyModel::currentGridRowChanged);
    }
    for (int column = 0; column < view->header()->count(); ++column)
        view->resizeColumnToContents(column);
    view->setObjectName(path);
    view->setItemDelegate(new OdqGridProxyDelegate(proxy, view));
    // Edit triggers are set only for enabled, writable items; other grids keep the view's default
    // triggers.
    if (item && item->isEnabled() && !item->isReadOnly())
        view->setEditTriggers(QAbstractItemView::AllEditTriggers);
    return view;
}

QTreeWidget *createTreeWidget(OdqPropertyModel *model, const QModelIndex &index)
{
    QWidget *owner = ownerWidget(model);
    const QString path = indexPath(model, index);
    // A reused tree keeps its first connection to the model, so the connection is never doubled.
    if (auto *tree = qobject_cast<QTreeWidget *>(findNamedWidget(owner, path))) {
        tree->show();
        return tree;
    }
    auto *tree = new QTreeWidget(owner);
    tree->setObjectName(path);
    tree->setColumnCount(1);
    tree->setHeaderHidden(true);
    QObject::connect(tree, &QTreeWidget::currentItemChanged, model, &OdqPropertyModel::currentTreeItemChanged);
    return tree;
}

// The top call finds its tree by the row's path. Nested calls reach it through their parent item.
// The tree's signals stay blocked for the whole top call, so selecting items here reports nothing
// to the model.
void fillTreeWidgetItems(OdqPropertyModel *model, const QModelIndex &index, QTreeWidgetItem *parentItem)
{
    if (!model)
        return;
    QTreeWidget *tree = parentItem ? parentItem->treeWidget()
                                   : qobject_cast<QTreeWidget *>(findNamedWidget(ownerWidget(model),
                                                                                 indexPath(model, index)));
    if (!tree)
        return;
    const bool top = !parentItem;
    if (top)
        tree->blockSignals(true);
    const int rows = model->rowCount(index);
    // Items are matched by path, then by position, so that siblings of the same name stay apart.
    auto childAt = [&](int i) { return top ? tree->topLevelItem(i) : parentItem->child(i); };
    auto childCount = [&]() { return top ? tree->topLevelItemCount() : parentItem->childCount(); };
    for (int i = 0; i < rows; ++i) {
        const QModelIndex child = model->index(i, 0, index);
        const QString text = model->data(child, Qt::DisplayRole).toString();
        const QString path = indexPath(model, child);
        QTreeWidgetItem *item = nullptr;
        // Only items from position i on are searched, and a match is moved to i. E.g. items [a, b,
        // c] against rows [b, c] become [b, a, c], then [b, c, a]. The leftover a is deleted
        // below.
        for (int k = i; k < childCount() && !item; ++k) {
            if (childAt(k)->data(0, Qt::UserRole).toString() == path) {
                item = childAt(k);
                if (k != i) {
                    // Keeps the tree in the model's order.
                    if (top) {
                        tree->takeTopLevelItem(k);
                        tree->insertTopLevelItem(i, item);
                    } else {
                        parentItem->takeChild(k);
                        parentItem->insertChild(i, item);
                    }
                }
            }
        }
        // With no match by path, the item already at position i is reused and renamed.
        if (!item && i < childCount())
            item = childAt(i);
        if (!item) {
            item = new QTreeWidgetItem;
            if (top)
                tree->addTopLevelItem(item);
            else
                parentItem->addChild(item);
        }
        item->setText(0, text);
        item->setData(0, Qt::UserRole, path);
        const QVariant decoration = model->data(child, Qt::DecorationRole);
        // Only a string decoration is a file name. Any other decoration leaves the item without an
        // icon.
        const QString picture = decoration.type() == QVariant::String ? decoration.toString() : QString();
        item->setIcon(0, picture.isEmpty() ? QIcon() : QIcon(maskedPicture(picture)));
        item->setExpanded(true);
        if (model->rowCount(child) > 0)
            fillTreeWidgetItems(model, child, item);
        else
            qDeleteAll(item->takeChildren());
        const OdqPropertyItem *childItem = model->itemOfIndex(child);
        // The model's current row is told to the model and selected in the tree, while the tree's
        // signals are still blocked.
        if (childItem && childItem->isCurrent()) {
            model->currentChanged(child);
            tree->setCurrentItem(item);
        }
    }
    // Rows that are gone take their items with them.
    while (childCount() > rows)
        delete childAt(childCount() - 1);
    if (top) {
        tree->blockSignals(false);
        // Signals are on again, so selecting the first item when nothing is current does reach the
        // model through currentItemChanged.
        if (!model->currentIndex().isValid() && tree->topLevelItemCount() > 0)
            tree->setCurrentItem(tree->topLevelItem(0));
    }
}

QWidget *createFileDialogControl(OdqPropertyModel *model, const QModelIndex &index)
{
    QWidget *owner = ownerWidget(model);
    const QString path = indexPath(model, index);
    // Any widget found under the row's path is reused as it is, without a check of its class.
    if (QWidget *widget = findNamedWidget(owner, path)) {
        widget->show();
        return widget;
    }
    const OdqPropertyItem *item = itemOf(model, index);
    auto *dialog = new OdqPropControlFileDialog(owner, itemOption(item, QStringLiteral("filters"), QString()), false,
                                                itemOption(item, QStringLiteral("acceptname"), QString()),
                                                QString(), QString());
    dialog->setObjectName(path);
    bindControl(model, index, dialog);
    return dialog;
}

void buildItemWidgets(OdqPropertyModel *model, const QModelIndex &page, QBoxLayout *layout)
{
    if (!model || !layout)
        return;
    QWidget *owner = ownerWidget(model);
    Qt::Alignment pageAlignment;
    QBoxLayout *current = layout;
    const OdqPropertyItem *pageItem = itemOf(model, page);
    // A category page reads its alignment and layout options. Tree, grid and 1203 pages are a
    // single widget and return at once.
    switch (kindOf(page)) {
    case kPropTypeCategory: {
        const QString alignment = itemOption(pageItem, QStringLiteral("alignment"), QString());
        if (!alignment.isEmpty())
            pageAlignment = alignmentFromText(alignment);
        const QString arrangement = itemOption(pageItem, QStringLiteral("layout"), QString()).toLower();
        // A "hor…" layout nests a horizontal row unless the current layout is already horizontal.
        // Right alignment then puts an expanding spacer first, pushing the controls right.
        if (arrangement.startsWith(QLatin1String("hor")) && !qobject_cast<QHBoxLayout *>(current)) {
            auto *row = new QHBoxLayout;
            current->addLayout(row, 0);
            current = row;
            if (pageAlignment & Qt::AlignRight)
                current->addItem(new QSpacerItem(1000, 1, QSizePolicy::Expanding, QSizePolicy::Fixed));
        } else if (arrangement.startsWith(QLatin1String("ver")) && !qobject_cast<QVBoxLayout *>(current)) {
            auto *column = new QVBoxLayout;
            current->addLayout(column, 0);
            current = column;
        }
        break;
    }
    case kPropTypeTree:
        if (QTreeWidget *tree = createTreeWidget(model, page)) {
            tree->setParent(owner);
            current->addWidget(tree, 0);
            fillTreeWidgetItems(model, page, nullptr);
        }
        return;
    case kPropTypeGrid:
        current->addWidget(createGridView(model, page), 0);
        return;
    // kPropTypeTree and kPropTypeGrid pages are handled above; 1203 pages are a single file dialog
    // control.
    case 1203:
        current->addWidget(createFileDialogControl(model, page), 0);
        return;
    default:
        break;
    }

    Qt::Alignment lastAlignment = pageAlignment;
    const int rows = model->rowCount(page);
    for (int i = 0; i < rows; ++i) {
        const QModelIndex nameIndex = model->index(i, 0, page);
        const QModelIndex valueIndex = model->index(i, 1, page);
        const int kind = kindOf(nameIndex);
        if (kind == kPropTypeTree) {
            if (QTreeWidget *tree = createTreeWidget(model, nameIndex)) {
                tree->setParent(owner);
                current->addWidget(tree, 0);
                // A tree on a page takes no more height than it needs.
                tree->setSizePolicy(tree->sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
                fillTreeWidgetItems(model, nameIndex, nullptr);
            }
            continue;
        }
        // Palette rows and rows with children of their own get nothing on the page.
        if (kind == kPropTypePalette || hasOwnChildren(model, nameIndex))
            continue;
        QLabel *label = createItemLabel(model, nameIndex);
        QWidget *control = createPropControl(model, valueIndex);
        QBoxLayout *target = current;
        // A label gets its own horizontal row, stretched with factor 1, and the row's control goes
        // beside it.
        if (label) {
            auto *row = new QHBoxLayout;
            current->addLayout(row, 0);
            label->setParent(owner);
            row->addWidget(label, 1);
            target = row;
        }
        // A row with a label but no control keeps just its label.
        if (!control)
            continue;
        const QString ownAlignment = itemOption(itemOf(model, nameIndex), QStringLiteral("alignment"), QString());
        // A row's own alignment overrides the page's. The last row's alignment decides the closing
        // stretch.
        lastAlignment = ownAlignment.isEmpty() ? pageAlignment : alignmentFromText(ownAlignment);
        control->setParent(owner);
        target->addWidget(control, isButtonKind(kind) ? 0 : 1, lastAlignment);
    }
    // Unless the last control is right-aligned, a closing stretch keeps the rows packed at the
    // start.
    if (!(lastAlignment & Qt::AlignRight))
        current->addStretch(1);
}

void OdqPropertyModel::showPage(const QString &path, bool force)
{
    QObject *ownerObject = ownerView();
    if (!ownerObject)
        return;
    OdqPropertyItem *pageItem = path.isEmpty() ? nullptr : m_pathIndex.value(path);
    const QModelIndex page = pageItem ? indexOfItem(pageItem, 0) : QModelIndex();

    // A palette only changes its root. An empty path gives the model root, so the whole model is
    // shown if it has rows. A page without rows hides the palette.
    if (isPaletteOwned()) {
        auto *palette = qobject_cast<QTreeView *>(ownerObject);
        if (!palette)
            return;
        if (rowCount(page) > 0) {
            m_currentIndex = page;
            if (palette->model() != this)
                palette->setModel(this);
            palette->setRootIndex(page);
            restoreExpandedState();
            palette->show();
        } else {
            palette->hide();
        }
        return;
    }

    auto *owner = qobject_cast<QWidget *>(ownerObject);
    // A dialog needs a valid page. The page already shown is built again only when forced.
    if (!owner || !page.isValid() || (!force && page == m_currentIndex))
        return;
    // A source refreshed from inside a build (a control's update reaching the source, or
    // events processed meanwhile) asks again once the build in progress is done.
    if (m_buildingPage) {
        m_pendingPage = path;
        // Pending requests keep the last path, and force if any of them asked for it.
        m_pendingForce = m_pendingForce || force;
        return;
    }
    m_buildingPage = true;
    // The guard lets the steps below check whether the owner still exists after the build.
    QPointer<QWidget> guardedOwner(owner);
    clearForRebuild(owner);
    auto *layout = new QVBoxLayout(owner);
    buildItemWidgets(this, page, layout);
    m_currentIndex = page;
    if (kindOf(page) == kPropTypeCategory && guardedOwner) {
        if (auto *dialog = qobject_cast<OdqPropertyDialog *>(owner->parentWidget())) {
            // When the dialog's selectFirstPage reports true, views are told of a layout change
            // and the first page is chosen once more.
            if (dialog->selectFirstPage()) {
                emit layoutChanged();
                dialog->selectFirstPage();
            }
        }
    }
    if (guardedOwner)
        guardedOwner->show();
    m_buildingPage = false;
    // The flag is cleared first, so the pending request really builds. It is read and reset before
    // the call, so that call can queue another.
    if (!m_pendingPage.isNull()) {
        const QString pending = m_pendingPage;
        const bool pendingForce = m_pendingForce;
        m_pendingPage = QString();
        m_pendingForce = false;
        showPage(pending, pendingForce);
    }
}
