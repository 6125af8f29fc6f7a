/*
 * Implements two property controls that get their value from a chooser. The folder control lays a
 * line edit and a "..." button side by side. The button opens a directory chooser, and both the
 * chooser and finished typing end in notifyParent, which emits propEdited only when takeEdit finds
 * text other than the text last shown or reported. The colour-reference control is a button that
 * holds a QColor, turns it to and from a packed number, and reports every colour picked in a
 * colour chooser. Edit signals are wired only by connectEditSignal, through queued connections.
 */
#include "OdqPropControlChoosers.h"

#include "OdqValueTexts.h"

#include <QLineEdit>
#include <QResizeEvent>

#include <QVeskModal.h>

// Folder ---------------------------------------------------------------------

OdqPropControlFolder::OdqPropControlFolder(const QString &folder, QWidget *parent)
    : QWidget(parent), m_edit(new QLineEdit(folder, this)), m_button(new QPushButton(QStringLiteral("..."), this))
{
    // The control watches its own button so that eventFilter can swallow the button's
    // double-clicks.
    m_button->installEventFilter(this);
}

OdqPropControlFolder::~OdqPropControlFolder() = default;

bool OdqPropControlFolder::eventFilter(QObject *watched, QEvent *event)
{
    // The second press of a double-click would open the chooser a second time.
    if (watched == m_button && event->type() == QEvent::MouseButtonDblClick)
        return true;
    // Every other event, and every other watched object, goes on to the base handling.
    return QWidget::eventFilter(watched, event);
}

QVariant OdqPropControlFolder::value() const { return m_edit->text(); }

void OdqPropControlFolder::setValue(const QVariant &value)
{
    m_edit->setText(value.toString());
    // The text is read back through value(), so a value set from the model counts as shown and is
    // never reported as a user's edit.
    rememberShown(this->value());
}

void OdqPropControlFolder::connectEditSignal()
{
    connect(m_button, &QPushButton::clicked, this, &OdqPropControlFolder::selectDirectory, Qt::QueuedConnection);
    connect(m_edit, &QLineEdit::editingFinished, this, &OdqPropControlFolder::notifyParent, Qt::QueuedConnection);
}

void OdqPropControlFolder::selectDirectory()
{
    const QString folder = vesk_qt_ui_core::getExistingDirectory(parentWidget(), QString(), m_edit->text(),
                                                                 QFileDialog::ShowDirsOnly);
    // An empty answer means the chooser was cancelled: the text stays and nothing is reported.
    if (folder.isEmpty())
        return;
    m_edit->setText(folder);
    notifyParent();
}

void OdqPropControlFolder::notifyParent()
{
    // editingFinished can follow the chooser with the same text, for example when focus leaves the
    // edit, and takeEdit keeps that second call from reporting it again.
    if (takeEdit())
        emit propEdited(this);
}

void OdqPropControlFolder::resizeEvent(QResizeEvent *event)
{
    const int width = event->size().width();
    const int height = event->size().height();
    // The edit takes four fifths of the width and the button the rest, remainder included: at
    // width 203 the edit is 4*203/5 = 162 wide and the button 41.
    const int editWidth = 4 * width / 5;
    m_edit->setGeometry(0, 0, editWidth, height);
    m_button->setGeometry(editWidth, 0, width - editWidth, height);
    QWidget::resizeEvent(event);
}

// Colour reference -----------------------------------------------------------

QColor colorFromColorref(quint32 colorref)
{
    // For example 0x0080FF40 gives red 0x40, green 0xFF and blue 0x80; the top byte is ignored.
    return QColor(int(colorref & 0xFF), int((colorref >> 8) & 0xFF), int((colorref >> 16) & 0xFF));
}

quint32 colorrefFromColor(const QColor &color)
{
    // An opaque pure red gives 0xFF0000FF, since the alpha 255 fills the top byte.
    return quint32(color.alpha()) << 24 | quint32(color.blue()) << 16 | quint32(color.green()) << 8
           | quint32(color.red());
}

OdqPropControlColorref::OdqPropControlColorref(QWidget *parent) : QPushButton(parent) {}
OdqPropControlColorref::~OdqPropControlColorref() = default;

QVariant OdqPropControlColorref::value() const { return colorrefFromColor(m_color); }

void OdqPropControlColorref::setValue(const QVariant &value)
{
    QColor color;
    // Each number type is read as a 64-bit integer and cut to 32 bits, so an Int of -1 becomes
    // 0xFFFFFFFF and reads as white.
    switch (int(value.type())) {
    case QVariant::Color:
        color = value.value<QColor>();
        break;
    case QVariant::Int:
    case QVariant::UInt:
    case QVariant::LongLong:
    case QVariant::ULongLong:
        color = colorFromColorref(quint32(value.toLongLong()));
        break;
    default:
        // For example a colour name string; a value that converts to no colour leaves `color`
        // invalid, and setColor then clears the icon and the text.
        if (value.canConvert<QColor>())
            color = value.value<QColor>();
        break;
    }
    // Nothing is remembered as shown here, because notifyParent emits without going through
    // takeEdit.
    setColor(color);
}

void OdqPropControlColorref::setColor(const QColor &color)
{
    m_color = color;
    // Shown as the colour controls show a colour: its swatch and its name ("255,255,255").
    if (color.isValid()) {
        setIcon(colorSwatchIcon(color));
        // Only red, green and blue reach the text, so the alpha plays no part in it.
        setText(colorToText(OdCmEntityColor(OdUInt8(color.red()), OdUInt8(color.green()), OdUInt8(color.blue()))));
    } else {
        setIcon(QIcon());
        setText(QString());
    }
}

void OdqPropControlColorref::connectEditSignal()
{
    connect(this, &QPushButton::clicked, this, &OdqPropControlColorref::pickColor, Qt::QueuedConnection);
}

void OdqPropControlColorref::notifyParent() { emit propEdited(this); }

void OdqPropControlColorref::pickColor()
{
    // The chooser starts at the current colour; an invalid answer means it was cancelled, and the
    // colour stays.
    const QColor chosen = vesk_qt_ui_core::getColour(m_color, nullptr, QString());
    if (!chosen.isValid())
        return;
    setColor(chosen);
    notifyParent();
}

void OdqPropControlColorref::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The first click of a double-click has asked for the colour already.
    event->accept();
}

