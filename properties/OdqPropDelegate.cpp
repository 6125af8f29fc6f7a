#include "OdqPropDelegate.h"

#include "OdqGridProxyModel.h"
#include "OdqPropControlOdColor.h"
#include "OdqPropControls.h"
#include "OdqPropertyModel.h"
#include "OdqValueTexts.h"

#include <IqConsole.h>
#include <IqPropControl.h>

#include <QVeskModal.h>

#include <QBitmap>
#include <QFileDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QTimer>

#include <cmath>
#include <limits>

namespace {

// Type codes that choose a cell editor.
enum
{
    kTypeDouble = 5001,
    kTypeDistance = 1041,
    kTypeInt = 5010,
    kTypeFolder = 6006,
    kTypeCombo = 6005,
    kTypeLinetype = 6012,
    kTypeLineweight = 6013,
    kTypeTransparency = 6014
};

// The value an editor showed when it was filled, or last wrote: only a different value is a
// user's edit, so an untouched editor and a second commit of one pick write nothing.
const char kShownValue[] = "odqShownValue";
// Set while the opening of an editor's drop-down list waits for the editor to be shown.
const char kPopupQueued[] = "odqPopupQueued";

// Decimals of a double spin box: at least Qt's two, at most what a double holds.
constexpr int kLeastDecimals = 2;
constexpr int kMostDecimals = 17;
// The range of a float, which the real spin box editors accept.
constexpr double kFloatMax = 3.402823466e+38;

QString variesText()
{
    return valueTextTr("*VARIES*");
}

OdRxObject *currentDatabase()
{
    IqConsole *console = getIqConsole();
    return console ? console->currentDatabase() : nullptr;
}

const OdqPropertyItem *itemOf(const QModelIndex &index)
{
    const auto *model = qobject_cast<const OdqPropertyModel *>(index.model());
    return model ? model->itemOfIndex(index) : nullptr;
}

// Whether the item or one of its ancestors has `type`.
bool inTreeOfType(const OdqPropertyItem *item, int type)
{
    for (; item; item = item->parent())
        if (item->type() == type)
            return true;
    return false;
}

bool shownInPalette(const QModelIndex &index)
{
    const auto *model = qobject_cast<const OdqPropertyModel *>(index.model());
    return model && model->isPaletteOwned();
}

// Digits after the point that a number text needs, its exponent taken into account.
int decimalsOfText(const QString &text)
{
    QString mantissa = text.trimmed();
    int exponent = 0;
    const int e = mantissa.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive);
    if (e >= 0) {
        exponent = mantissa.mid(e + 1).toInt();
        mantissa.truncate(e);
    }
    const int point = mantissa.indexOf(QLatin1Char('.'));
    const int digits = (point < 0 ? 0 : mantissa.size() - point - 1) - exponent;
    return qBound(kLeastDecimals, digits, kMostDecimals);
}

// Shows a number text in a spin box editor without rounding it away: the real spin box gets
// as many decimals as the text (or its step) has, and both accept any value of their kind.
void showNumber(QWidget *editor, const QString &text)
{
    if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
        spin->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        spin->setValue(text.trimmed().toInt());
    } else if (auto *spin = qobject_cast<QDoubleSpinBox *>(editor)) {
        const int decimals = qMax(decimalsOfText(text), decimalsOfText(QString::number(spin->singleStep(), 'g', 17)));
        spin->setDecimals(decimals);
        spin->setRange(-kFloatMax, kFloatMax);
        spin->setValue(text.trimmed().toDouble());
    }
}

// The value an editor holds for the model; invalid for an editor that gives none, and for a
// combo box showing no entry and no edit field (its empty text is no value).
QVariant editorValue(QWidget *editor)
{
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        return line->text();
    if (auto *color = qobject_cast<OdqPropControlOdColor *>(editor))
        return color->value().toString();
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        if (!combo->isEditable() && combo->currentIndex() < 0)
            return QVariant();
        return combo->currentText();
    }
    if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
        spin->interpretText();
        return spin->value();
    }
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(editor)) {
        spin->interpretText();
        return spin->value();
    }
    return QVariant();
}

void rememberShown(QWidget *editor)
{
    const QVariant value = editorValue(editor);
    editor->setProperty(kShownValue, value.isValid() ? QVariant(value.toString()) : QVariant());
}

// Whether a combo box shows one of its own entries, picked from its list, whose text is empty:
// an empty choice the property offers, not an edit field the user emptied.
bool showsEmptyEntry(const QComboBox *combo)
{
    const int current = combo->currentIndex();
    return current >= 0 && combo->itemText(current).isEmpty() && combo->currentText().isEmpty();
}

// Whether writing `text` from the editor is a user's edit: it differs from what the editor
// showed or last wrote, and it is neither the varies text nor an empty combo-box text, either
// of which would overwrite the values of every selected object. An empty entry of the list of
// choices is a value like any other, written when the user picks it.
bool isUserEdit(QWidget *editor, const QString &text)
{
    const QVariant shown = editor->property(kShownValue);
    if (shown.isValid() && shown.toString() == text)
        return false;
    if (text == variesText())
        return false;
    if (!text.isEmpty())
        return true;
    const auto *combo = qobject_cast<QComboBox *>(editor);
    return !combo || showsEmptyEntry(combo);
}

// Opens the editor's drop-down list once it is shown; the view shows it after filling it.
void openPopupWhenShown(QComboBox *combo)
{
    if (combo->isVisible() || combo->property(kPopupQueued).toBool())
        return;
    combo->setProperty(kPopupQueued, true);
    QTimer::singleShot(0, combo, [combo]() {
        combo->setProperty(kPopupQueued, QVariant());
        if (combo->isVisible())
            combo->showPopup();
    });
}

QIcon maskedIcon(const QString &file)
{
    QPixmap picture(file);
    if (!picture.isNull())
        picture.setMask(picture.createHeuristicMask(true));
    return QIcon(picture);
}

void fillComboEditor(OdqPropControlComboBox *combo, const QModelIndex &index, const QString &text)
{
    QStringList values;
    QStringList iconTexts;
    if (!itemValueList(index, values, iconTexts) || values.isEmpty()) {
        values.clear();
        iconTexts.clear();
        switch (combo->type()) {
        case kTypeLinetype:
            linetypeNames(currentDatabase(), values);
            break;
        case kTypeLineweight:
            lineweightList(values);
            break;
        case kTypeTransparency:
            transparencyList(values);
            break;
        default:
            break;
        }
    }
    // The entries replace any already there: the view fills an open editor again on each refresh.
    combo->setItems(values);
    const QSignalBlocker block(combo);
    for (int i = 0; i < iconTexts.size() && i < combo->count(); ++i)
        if (!iconTexts.at(i).isEmpty())
            combo->setItemIcon(i, maskedIcon(iconTexts.at(i)));
    const int found = findComboText(combo, text);
    combo->setCurrentIndex(found);
    if (found < 0 && combo->isEditable())
        combo->setEditText(text);
    openPopupWhenShown(combo);
}

void fillColorEditor(OdqPropControlOdColor *control, const QModelIndex &index)
{
    QStringList values;
    QStringList iconTexts;
    if (!itemValueList(index, values, iconTexts) || values.isEmpty()) {
        values.clear();
        colorList(values);
    }
    OdRxObject *database = currentDatabase();
    const QString current = control->value().toString();
    const QString selectColor = valueTextTr("Select Color...");
    {
        const QSignalBlocker block(control);
        control->clear();
    }
    if (current == variesText())
        control->addColorItem(current, database);
    for (const QString &value : qAsConst(values)) {
        if (value == selectColor)
            control->addColorItem(current, database);
        control->addColorItem(value, database);
    }
    control->addColorItem(current, database);
    {
        const QSignalBlocker block(control);
        control->setValue(current);
    }
    openPopupWhenShown(control);
}

} // namespace

// Cell delegate ----------------------------------------------------------------

OdqPropDelegate::OdqPropDelegate(QObject *parent) : QItemDelegate(parent) {}

OdqPropDelegate::~OdqPropDelegate() = default;

void OdqPropDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QItemDelegate::paint(painter, option, index);
}

QSize OdqPropDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return QItemDelegate::sizeHint(option, index);
}

QWidget *OdqPropDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                       const QModelIndex &index) const
{
    const OdqPropertyItem *item = index.isValid() ? itemOf(index) : nullptr;
    if (!item || !item->isEnabled() || item->isReadOnly())
        return nullptr;
    auto *self = const_cast<OdqPropDelegate *>(this);
    const int type = item->type();
    const QString text = index.data(Qt::DisplayRole).toString();
    QWidget *editor = nullptr;
    bool filtered = true;

    auto makeCombo = [&](bool editable) {
        auto *combo = new OdqPropControlComboBox(parent, type);
        combo->setEditable(editable);
        connect(combo, QOverload<int>::of(&QComboBox::activated), self, &OdqPropDelegate::emitCommitData);
        return combo;
    };
    auto makeColor = [&](const QString &colorText) {
        auto *color = new OdqPropControlOdColor(colorText, parent);
        connect(color, &OdqPropControlOdColor::colorChanged, self, &OdqPropDelegate::emitCommitData);
        return color;
    };

    if (item->varies() && type == kPropTypeOdColor) {
        editor = makeColor(variesText());
        filtered = false;
    } else if (item->varies()) {
        editor = makeCombo(true);
    } else {
        switch (type) {
        case kPropTypeOdColor:
            editor = makeColor(index.data(Qt::UserRole).toString());
            break;
        case kPropTypePalette:
        case kPropTypeTree:
        case kPropTypeBoolPictured:
        case kTypeFolder:
        case kPropTypeColorref:
            return nullptr;
        case kPropTypeAngle:
        case kTypeDistance:
        case kTypeDouble: {
            const double step = itemOptionDouble(index, QStringLiteral("Step"), 0.0);
            if (step != 0.0) {
                auto *spin = new OdqPropControlDoubleSpinBox(parent);
                spin->setSingleStep(std::abs(step));
                editor = spin;
            }
            break;
        }
        case kTypeInt: {
            const int step = itemOptionInt(index, QStringLiteral("Step"), 1);
            if (step != 0) {
                auto *spin = new OdqPropControlSpinBox(parent);
                spin->setSingleStep(std::abs(step));
                editor = spin;
            }
            break;
        }
        case kTypeCombo:
        case kTypeLinetype:
        case kTypeLineweight:
        case kTypeTransparency:
            editor = makeCombo(false);
            break;
        default:
            break;
        }
    }
    if (!editor)
        editor = new QLineEdit(parent);
    showNumber(editor, text);
    // Every control editor knows its property, so a commit reaches the right cell even when
    // the view shows another model (a grid).
    if (IqPropControl *control = getIqPropControl(editor))
        control->setIndex(index);
    if (filtered)
        editor->installEventFilter(self);
    return editor;
}

void OdqPropDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (!editor)
        return;
    const QString text = index.data(Qt::DisplayRole).toString();
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setText(text);
    else if (auto *textEdit = qobject_cast<QTextEdit *>(editor))
        textEdit->setPlainText(text);
    else if (auto *color = qobject_cast<OdqPropControlOdColor *>(editor))
        fillColorEditor(color, index);
    else if (auto *combo = qobject_cast<OdqPropControlComboBox *>(editor))
        fillComboEditor(combo, index, text);
    else
        showNumber(editor, text);
    rememberShown(editor);
}

void OdqPropDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (!editor)
        return;
    const QVariant value = editorValue(editor);
    if (!value.isValid())
        return;
    const QString text = value.toString();
    if (!isUserEdit(editor, text))
        return;
    // Remembered before the write: the source may refill the model, and the view then commits
    // or fills the editor again while this edit is still running.
    editor->setProperty(kShownValue, text);
    if (model)
        model->setData(index, value, Qt::EditRole);
}

void OdqPropDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const
{
    if (!editor)
        return;
    editor->setGeometry(option.rect);
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (combo && inTreeOfType(itemOf(index), kPropTypePalette))
        openPopupWhenShown(combo);
}

bool OdqPropDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    if (!index.isValid() || !model)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // A click is a left press and a left release in one cell: remember where it began.
        m_pressedIndex = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton ? QPersistentModelIndex(index)
                                                                                      : QPersistentModelIndex();
        return false;
    case QEvent::MouseButtonDblClick:
        // The release after a double-click is not a second click.
        m_pressedIndex = QPersistentModelIndex();
        return false;
    case QEvent::MouseButtonRelease:
        break;
    default:
        return false;
    }
    auto *mouse = static_cast<QMouseEvent *>(event);
    const bool clicked = mouse->button() == Qt::LeftButton && m_pressedIndex.isValid() && m_pressedIndex == index;
    m_pressedIndex = QPersistentModelIndex();
    if (!clicked)
        return false;

    const Qt::ItemFlags flags = model->flags(index);
    const bool lastColumn = index.column() == model->columnCount(index.parent()) - 1;
    if (lastColumn && flags.testFlag(Qt::ItemIsEditable)) {
        switch (itemTypeCode(index)) {
        case kPropTypeBoolPictured:
            model->setData(index, !index.data(Qt::UserRole).toBool(), Qt::UserRole);
            break;
        case kTypeFolder: {
            const QString folder = vesk_qt_ui_core::getExistingDirectory(
                nullptr, QString(), index.data(Qt::DisplayRole).toString(), QFileDialog::ShowDirsOnly);
            if (!folder.isEmpty())
                model->setData(index, folder, Qt::EditRole);
            break;
        }
        case kPropTypeColorref: {
            const QColor initial = index.data(Qt::BackgroundRole).value<QColor>();
            const QColor color = vesk_qt_ui_core::getColour(initial, nullptr, QString());
            if (color.isValid()) {
                const quint32 number = (quint32(color.alpha()) << 24) | (quint32(color.blue()) << 16)
                                       | (quint32(color.green()) << 8) | quint32(color.red());
                model->setData(index, number, Qt::EditRole);
            }
            break;
        }
        default:
            break;
        }
    }
    if (flags.testFlag(Qt::ItemIsUserCheckable)) {
        if (option.rect.contains(mouse->pos())) {
            const int state = index.data(Qt::CheckStateRole).toInt();
            return model->setData(index, state == Qt::Unchecked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        }
        return QItemDelegate::editorEvent(event, model, option, index);
    }
    return false;
}

void OdqPropDelegate::emitCommitData()
{
    auto *editor = qobject_cast<QWidget *>(sender());
    IqPropControl *control = getIqPropControl(editor);
    if (!control)
        return;
    const QModelIndex index = control->index();
    // A palette commits a combo box itself when it hears commitData; elsewhere the pick is
    // written here. Either way the editor writes it once (setModelData skips a value it wrote).
    if (qobject_cast<OdqPropControlOdColor *>(editor) || !shownInPalette(index))
        setModelData(editor, const_cast<QAbstractItemModel *>(index.model()), index);
    const QPointer<QWidget> alive(editor);
    emit commitData(editor);
    if (alive)
        emit closeEditor(editor);
}

// Grid delegate ----------------------------------------------------------------

namespace {

// The property-model index of a grid cell; invalid when the grid index has no cell.
QModelIndex sourceOfCell(const OdqGridProxyModel *proxy, const QModelIndex &index)
{
    if (!proxy || !index.isValid() || index.model() != proxy)
        return QModelIndex();
    const auto *cell = static_cast<const OdqGridProxyRow *>(index.internalPointer());
    return cell ? QModelIndex(cell->sourceIndex) : QModelIndex();
}

} // namespace

OdqGridProxyDelegate::OdqGridProxyDelegate(OdqGridProxyModel *proxy, QObject *parent)
    : QItemDelegate(parent ? parent : proxy), m_proxy(proxy), m_cellDelegate(new OdqPropDelegate(this))
{
    // The view listens to this delegate only: the cell delegate's commits of its editors reach it here.
    connect(m_cellDelegate, &QAbstractItemDelegate::commitData, this, &QAbstractItemDelegate::commitData);
    connect(m_cellDelegate, &QAbstractItemDelegate::closeEditor, this, &QAbstractItemDelegate::closeEditor);
}

OdqGridProxyDelegate::~OdqGridProxyDelegate() = default;

QWidget *OdqGridProxyDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                            const QModelIndex &index) const
{
    QWidget *editor = m_cellDelegate->createEditor(parent, option, sourceOfCell(m_proxy, index));
    // The view filters the editor's events through this delegate; a second filter would commit twice.
    if (editor)
        editor->removeEventFilter(m_cellDelegate);
    return editor;
}

void OdqGridProxyDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    m_cellDelegate->setEditorData(editor, sourceOfCell(m_proxy, index));
}

void OdqGridProxyDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const
{
    const QModelIndex source = sourceOfCell(m_proxy, index);
    m_cellDelegate->setModelData(editor, const_cast<QAbstractItemModel *>(source.model()), source);
}

void OdqGridProxyDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                const QModelIndex &index) const
{
    m_cellDelegate->updateEditorGeometry(editor, option, sourceOfCell(m_proxy, index));
}

bool OdqGridProxyDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    const QModelIndex source = sourceOfCell(m_proxy, index);
    return m_cellDelegate->editorEvent(event, const_cast<QAbstractItemModel *>(source.model()), option, source);
}
