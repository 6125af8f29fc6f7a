/*
 * Implements the property controls that each wrap one Qt input widget. Every setValue except the
 * push button's shows a value and then records, through rememberShown(), what value() reads back,
 * so the recorded value is what the widget really holds after lookup, clamping or rounding.
 * connectEditSignal() wires the widget's end-of-edit signal to notifyParent, which emits
 * propEdited(this) only when takeEdit() agrees. The push button is the exception and reports every
 * click.
 */
#include "OdqPropControls.h"

#include <QIcon>
#include <QSignalBlocker>

#include <cmath>
#include <limits>

int findComboText(const QComboBox *combo, const QString &text)
{
    // Qt::MatchFixedString compares the whole text, ignoring case: "bylayer" finds an entry
    // "ByLayer", but "ByLay" finds nothing.
    return combo->findText(text, Qt::MatchFixedString);
}

// Line edit ------------------------------------------------------------------

OdqPropControlLineEdit::OdqPropControlLineEdit(QWidget *parent) : QLineEdit(parent) {}
OdqPropControlLineEdit::~OdqPropControlLineEdit() = default;

QVariant OdqPropControlLineEdit::value() const { return text(); }

void OdqPropControlLineEdit::setValue(const QVariant &value)
{
    setText(value.toString());
    // Records value() as it reads back, which is a string, and not the QVariant passed in: an int
    // 5 is remembered as the text "5" that the field shows.
    rememberShown(this->value());
}

void OdqPropControlLineEdit::connectEditSignal()
{
    connect(this, &QLineEdit::editingFinished, this, &OdqPropControlLineEdit::notifyParent, Qt::QueuedConnection);
}

void OdqPropControlLineEdit::notifyParent()
{
    // Focus leaving an untouched field is no edit.
    if (takeEdit())
        emit propEdited(this);
}

// Combo box ------------------------------------------------------------------

OdqPropControlComboBox::OdqPropControlComboBox(QWidget *parent, int type) : QComboBox(parent), m_type(type) {}
OdqPropControlComboBox::~OdqPropControlComboBox() = default;

int OdqPropControlComboBox::type() const { return m_type; }

QVariant OdqPropControlComboBox::value() const { return currentText(); }

void OdqPropControlComboBox::setValue(const QVariant &value)
{
    const QString text = value.toString();
    const int found = findComboText(this, text);
    if (found >= 0)
        setCurrentIndex(found);
    else if (isEditable())
        setEditText(text);
    rememberShown(this->value());
}

void OdqPropControlComboBox::connectEditSignal()
{
    // This connection is not queued, unlike the other controls'. An editable box also reports when
    // its edit field finishes, so one edit may reach notifyParent twice, and takeEdit() decides.
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &OdqPropControlComboBox::notifyParent);
    if (QLineEdit *edit = lineEdit())
        connect(edit, &QLineEdit::editingFinished, this, &OdqPropControlComboBox::notifyParent);
}

void OdqPropControlComboBox::setItems(const QStringList &texts, const QStringList &iconTexts)
{
    // Blocked so that clear() and addItems(), which move the current index, emit no
    // currentIndexChanged and never reach notifyParent.
    const QSignalBlocker blockCombo(this);
    QSignalBlocker blockEdit(lineEdit());
    clear();
    addItems(texts);
    // Icons go to entries by position, up to the shorter list: 3 texts with 5 icon texts set icons
    // on entries 0 to 2 only.
    for (int i = 0; i < iconTexts.size() && i < count(); ++i)
        if (!iconTexts.at(i).isEmpty())
            setItemIcon(i, QIcon(iconTexts.at(i)));
}

void OdqPropControlComboBox::notifyParent()
{
    // A value that is not in the list and was not typed by the user (a varying value,
    // say) is no edit: focus leaving it must not write it, nor an empty text, back.
    if ((isEditable() || currentIndex() >= 0) && takeEdit())
        emit propEdited(this);
}

// Push button ----------------------------------------------------------------

OdqPropControlButton::OdqPropControlButton(const QString &text, QWidget *parent) : QPushButton(text, parent) {}
OdqPropControlButton::OdqPropControlButton(const QIcon &icon, QWidget *parent) : QPushButton(icon, QString(), parent) {}
OdqPropControlButton::~OdqPropControlButton() = default;

QVariant OdqPropControlButton::value() const { return isCheckable() ? isChecked() : true; }

void OdqPropControlButton::setValue(const QVariant &value)
{
    // A plain button ignores the value, and no button records a shown value, because its
    // notifyParent emits without asking takeEdit().
    if (isCheckable())
        setChecked(value.toInt() != 0);
}

void OdqPropControlButton::connectEditSignal()
{
    connect(this, &QPushButton::clicked, this, &OdqPropControlButton::notifyParent, Qt::QueuedConnection);
}

void OdqPropControlButton::notifyParent()
{
    // Every click is an action for the source, even when the value (true) stays the same.
    emit propEdited(this);
}

// Radio button ---------------------------------------------------------------

OdqPropControlRadioButton::OdqPropControlRadioButton(const QString &text, QWidget *parent) : QRadioButton(text, parent) {}
OdqPropControlRadioButton::~OdqPropControlRadioButton() = default;

QVariant OdqPropControlRadioButton::value() const { return isChecked(); }

void OdqPropControlRadioButton::setValue(const QVariant &value)
{
    setChecked(value.toBool());
    rememberShown(this->value());
}

void OdqPropControlRadioButton::connectEditSignal()
{
    // clicked() never comes from setChecked(), so setValue never reports. A click on an already
    // checked button still reaches notifyParent, where takeEdit() decides.
    connect(this, &QRadioButton::clicked, this, &OdqPropControlRadioButton::notifyParent, Qt::QueuedConnection);
}

void OdqPropControlRadioButton::notifyParent()
{
    if (takeEdit())
        emit propEdited(this);
}

// Check box ------------------------------------------------------------------

OdqPropControlCheckBox::OdqPropControlCheckBox(const QString &text, QWidget *parent) : QCheckBox(text, parent) {}
OdqPropControlCheckBox::~OdqPropControlCheckBox() = default;

QVariant OdqPropControlCheckBox::value() const { return int(checkState()); }

void OdqPropControlCheckBox::setValue(const QVariant &value)
{
    const int state = value.toInt();
    // Only 1 turns tristate on, and nothing here turns it off. Any other non-zero value, say 5,
    // becomes Checked (2).
    if (state == Qt::PartiallyChecked)
        setTristate(true);
    setCheckState(state == Qt::PartiallyChecked ? Qt::PartiallyChecked : state ? Qt::Checked : Qt::Unchecked);
    rememberShown(this->value());
}

void OdqPropControlCheckBox::connectEditSignal()
{
    connect(this, &QCheckBox::stateChanged, this, &OdqPropControlCheckBox::notifyParent, Qt::QueuedConnection);
}

void OdqPropControlCheckBox::notifyParent()
{
    if (takeEdit())
        emit propEdited(this);
}

// Spin boxes -----------------------------------------------------------------

OdqPropControlSpinBox::OdqPropControlSpinBox(QWidget *parent) : QSpinBox(parent)
{
    // With QSpinBox's default range of 0 to 99, setValue(150) would show and record 99.
    setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}
OdqPropControlSpinBox::~OdqPropControlSpinBox() = default;

QVariant OdqPropControlSpinBox::value() const { return QSpinBox::value(); }

void OdqPropControlSpinBox::setValue(const QVariant &value)
{
    QSpinBox::setValue(value.toInt());
    rememberShown(this->value());
}

void OdqPropControlSpinBox::connectEditSignal()
{
    connect(this, &QSpinBox::editingFinished, this, &OdqPropControlSpinBox::notifyParent, Qt::QueuedConnection);
}

void OdqPropControlSpinBox::notifyParent()
{
    if (takeEdit())
        emit propEdited(this);
}

namespace {

// The fewest decimals (at least two, at most twelve) that show `value` without rounding it.
int decimalsFor(double value)
{
    // Tries 2, 3, … decimals and stops at the first whose rounding stays within 1e-14 of the
    // value's size. A value of 12 is returned untested. For 0.125, 2 decimals give 0.13, which is
    // 0.005 off, and 3 are exact, so 3 is returned; 0 gives 2.
    int decimals = 2;
    for (; decimals < 12; ++decimals) {
        const double scale = std::pow(10.0, decimals);
        if (std::abs(std::round(value * scale) / scale - value) <= std::abs(value) * 1e-14)
            break;
    }
    return decimals;
}

} // namespace

OdqPropControlDoubleSpinBox::OdqPropControlDoubleSpinBox(QWidget *parent) : QDoubleSpinBox(parent)
{
    // Wide enough for drawing values, yet narrow enough that the widest text stays readable.
    setRange(-1e15, 1e15);
}
OdqPropControlDoubleSpinBox::~OdqPropControlDoubleSpinBox() = default;

QVariant OdqPropControlDoubleSpinBox::value() const { return QDoubleSpinBox::value(); }

void OdqPropControlDoubleSpinBox::setValue(const QVariant &value)
{
    // The spin box rounds to its decimals: keep as many as the value has, so showing
    // a value and leaving the field does not change it.
    const double number = value.toDouble();
    const int decimals = decimalsFor(number);
    // Decimals only grow: after 0.125 sets 3, a later 1.5 shows as 1.500. They are set before
    // setValue, since at 2 decimals 0.125 would become 0.13.
    if (decimals > this->decimals())
        setDecimals(decimals);
    QDoubleSpinBox::setValue(number);
    // Records the value after the spin box's rounding and range clamp: 2e15 is remembered as 1e15.
    rememberShown(this->value());
}

void OdqPropControlDoubleSpinBox::connectEditSignal()
{
    connect(this, &QDoubleSpinBox::editingFinished, this, &OdqPropControlDoubleSpinBox::notifyParent,
            Qt::QueuedConnection);
}

void OdqPropControlDoubleSpinBox::notifyParent()
{
    if (takeEdit())
        emit propEdited(this);
}
