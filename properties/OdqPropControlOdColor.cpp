/*
 * Shows a colour property as a combo box of colour texts, whose value is the text of the chosen
 * colour. The last entry can be "Select Color...", marked by the data -1, which opens the modal
 * chooser that selectColorDialog builds. onColorChanged handles every user choice: an ordinary
 * entry becomes the value at once, while the chooser entry first restores the earlier selection,
 * takes the control out of its parent while the chooser runs and puts it back afterwards.
 * selectColorDialog lays an index page and a true-colour page on tabs, allows OK according to the
 * tab, and answers kNone when cancelled or when the typed text names no colour.
 */
#include "OdqPropControlOdColor.h"

#include "IqConsole.h"
#include "OdqColorIndexDialog.h"
#include "OdqPropControls.h"
#include "OdqPropertyDialog.h"
#include "OdqValueTexts.h"

#include <QVeskModal.h>

#include <QAbstractItemView>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>

namespace {

// Null when there is no console; callers pass the null on as the database.
OdRxObject *consoleDatabase()
{
    IqConsole *console = getIqConsole();
    return console ? console->currentDatabase() : nullptr;
}

bool isSelectColorData(const QVariant &data)
{
    // Only an Int of -1 marks the chooser entry, while ordinary entries hold their text as data.
    return data.type() == QVariant::Int && data.toInt() == -1;
}

// The pages of the colour chooser are dialogs of their own: Return would click the page's own
// default button and Escape would hide the page and leave an empty tab. Watching each page, this
// hands those keys to the chooser instead, where Return reaches OK and Escape cancels.
class ChooserKeys : public QObject
{
public:
    // Parented to the chooser so it is freed with it, and the QPointer turns null if the chooser
    // goes first.
    explicit ChooserKeys(QDialog *chooser) : QObject(chooser), m_chooser(chooser) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !m_chooser)
            return false;
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            break;
        default:
            return false;
        }
        // The same key event is delivered to the chooser, whose OK default button or cancel then
        // acts.
        QCoreApplication::sendEvent(m_chooser, event);
        // Handled here either way: the page's own handling must not follow.
        event->accept();
        return true;
    }

private:
    QPointer<QDialog> m_chooser;
};

} // namespace

OdqPropControlOdColor::OdqPropControlOdColor(const QString &colorText, QWidget *parent)
    : QComboBox(parent), m_colorText(colorText)
{
    // activated is sent only for a user's choice, so a selection made by setValue runs no chooser.
    connect(this, QOverload<int>::of(&QComboBox::activated), this, &OdqPropControlOdColor::onColorChanged);
}

OdqPropControlOdColor::~OdqPropControlOdColor() = default;

QVariant OdqPropControlOdColor::value() const
{
    return m_colorText;
}

void OdqPropControlOdColor::setValue(const QVariant &value)
{
    m_colorText = value.toString();
    // A colour without an entry of its own shows its swatch on the "Select Color..." entry.
    const int last = selectColorEntry();
    // The icon is set only when no entry has this text, so the entry that selectComboData then
    // falls back to shows the colour.
    if (last >= 0 && findComboText(this, m_colorText) < 0)
        setItemIcon(last, colorIcon(m_colorText, consoleDatabase()));
    selectComboData();
    rememberShown(this->value());
}

// Edits are reported through colorChanged, wired to onColorChanged in the constructor.
void OdqPropControlOdColor::connectEditSignal() {}

void OdqPropControlOdColor::setVisible(bool visible)
{
    QComboBox::setVisible(visible);
}

void OdqPropControlOdColor::addColorItem(const QString &text, OdRxObject *database)
{
    // A text that is already listed adds nothing, so the first entry with a text stays.
    if (findComboText(this, text) >= 0)
        return;
    // The chooser entry shows the swatch of the current value.
    if (text == valueTextTr("Select Color..."))
        addItem(colorIcon(m_colorText, database), text, QVariant(-1));
    else
        addItem(colorIcon(text, database), text, text);
}

void OdqPropControlOdColor::selectComboData()
{
    const int found = findComboText(this, m_colorText);
    // An unlisted text selects the last entry, for example "12,34,56" selects "Select Color...";
    // an empty combo gives -1, which clears the selection.
    setCurrentIndex(found >= 0 ? found : count() - 1);
}

int OdqPropControlOdColor::selectColorEntry() const
{
    const int last = count() - 1;
    return last >= 0 && isSelectColorData(itemData(last)) ? last : -1;
}

void OdqPropControlOdColor::onColorChanged()
{
    const QVariant data = itemData(currentIndex());
    if (!isSelectColorData(data)) {
        // The entry's data is its text, so setValue takes it as the new value and as the value
        // shown.
        setValue(data);
        emit colorChanged();
        return;
    }

    OdRxObject *database = consoleDatabase();
    // The colour before the chooser, compared with the chosen one to see whether anything changed.
    const OdCmEntityColor oldColor = colorFromText(m_colorText, nullptr, database);
    {
        // The earlier entry comes back without currentIndexChanged reaching any listener.
        const QSignalBlocker blocker(this);
        selectComboData();
    }
    hidePopup();

    // The control leaves its parent while the chooser runs; either may be destroyed meanwhile.
    const QPointer<QWidget> parent = parentWidget();
    const bool hadParent = parent;
    const QRect geometry = this->geometry();
    const bool wasShown = !isHidden();
    const QPointer<OdqPropControlOdColor> self(this);
    // setParent hides the widget, which is why its geometry and visibility were saved just above.
    setParent(nullptr);

    OdCmEntityColor chosen;
    selectColorDialog(chosen, oldColor, database, true, true);
    // The control was destroyed while the chooser ran, so no member may be touched.
    if (!self)
        return;

    // kNone means cancelled or unreadable, and choosing the same colour changes nothing either.
    if (chosen.colorMethod() != OdCmEntityColor::kNone && chosen != oldColor) {
        m_colorText = colorToText(chosen, database);
        const int last = count() - 1;
        // The last entry shows the new swatch, and selectComboData then lands on it unless the
        // text matches a listed entry.
        if (last >= 0)
            setItemIcon(last, colorSwatchIcon(colorToQColor(colorFromText(m_colorText, nullptr, database), database)));
        const QSignalBlocker blocker(this);
        selectComboData();
    }
    if (hadParent && !parent) {
        // Its owner is gone: nobody is left to take the edit, and nobody would free the control.
        deleteLater();
        return;
    }
    if (parent) {
        setParent(parent);
        setGeometry(geometry);
        // Restores the visibility from before the chooser, since setParent left the control
        // hidden.
        setVisible(wasShown);
    }
    // Sent after every run of the chooser, including a cancel or an unchanged colour.
    emit colorChanged();
}

void selectColorDialog(OdCmEntityColor &result, const OdCmEntityColor &current, OdRxObject *database,
                       bool allowByLayer, bool allowByBlock)
{
    // A null database is replaced by the console's, which can itself be null.
    if (!database)
        database = consoleDatabase();

    OdqPropertyDialog dialog;
    dialog.setContentsMargins(0, 0, 0, 0);
    dialog.setWindowTitle(valueTextTr("Select Color"));
    auto *tabs = new QTabWidget(&dialog);
    tabs->setObjectName(QStringLiteral("colorTabs"));
    tabs->setTabPosition(QTabWidget::North);
    dialog.addWidget(tabs);

    auto *indexPage = new OdqColorIndexDialog(database, &current, tabs);
    // The pages live inside tabs, so neither may be modal on its own.
    indexPage->setModal(false);
    if (QPushButton *button = indexPage->byLayerButton())
        button->setEnabled(allowByLayer);
    if (QPushButton *button = indexPage->byBlockButton())
        button->setEnabled(allowByBlock);
    tabs->addTab(indexPage, valueTextTr("Index Color"));

    auto *truePage = new QColorDialog(tabs);
    truePage->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
    truePage->setModal(false);
    truePage->setCurrentColor(colorToQColor(current, database));
    tabs->addTab(truePage, valueTextTr("True Color"));

    // By-layer, by-block and indexed colours open on the index page; any other method opens on the
    // true-colour page.
    switch (current.colorMethod()) {
    case OdCmEntityColor::kByLayer:
    case OdCmEntityColor::kByBlock:
    case OdCmEntityColor::kByACI:
        tabs->setCurrentWidget(indexPage);
        break;
    default:
        tabs->setCurrentWidget(truePage);
        break;
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept, Qt::QueuedConnection);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject, Qt::QueuedConnection);
    dialog.addWidget(buttons);
    // On the index tab OK takes only a text that names a colour.
    QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
    // Being the default button, OK receives the Return key that ChooserKeys passes on from a page.
    ok->setDefault(true);
    auto *keys = new ChooserKeys(&dialog);
    indexPage->installEventFilter(keys);
    truePage->installEventFilter(keys);
    const auto updateOk = [ok, tabs, indexPage] {
        ok->setEnabled(tabs->currentWidget() != indexPage || indexPage->hasColorText());
    };
    QObject::connect(tabs, &QTabWidget::currentChanged, ok, updateOk);
    QObject::connect(indexPage->colorLineEdit(), &QLineEdit::textChanged, ok, updateOk);
    // Sets OK for the starting tab: on the index page with an empty colour text it starts
    // disabled.
    updateOk();

    // Preset so that a cancel leaves kNone in `result`.
    result = OdCmEntityColor(OdCmEntityColor::kNone);
    if (vesk_qt_ui_core::execDialog(&dialog) != QDialog::Accepted)
        return;
    if (tabs->currentWidget() == truePage) {
        const QColor chosen = truePage->currentColor();
        // Only red, green and blue are taken; the picked alpha is dropped.
        result = OdCmEntityColor(OdUInt8(chosen.red()), OdUInt8(chosen.green()), OdUInt8(chosen.blue()));
        return;
    }
    bool readable = false;
    const OdCmEntityColor typed = colorFromText(indexPage->colorLineEdit()->text(), &readable, database);
    // Text that names no colour leaves the kNone preset in place.
    if (readable)
        result = typed;
}
