// Named dialogs of the property services: opening, layouts, running, refreshing,
// closing, message boxes over them, and the calls passed on to other modules.
#include "OdPropServicesImpl.h"
#include "OdPropServicesText.h"
#include "OdPropViewHooks.h"
#include "OdqPropDialogData.h"

#include <IqConsole.h>
#include <IqPropSystem.h>
#include <QVeskModal.h>

#include <DbHostAppServices.h>

#include <QDialog>
#include <QLayout>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <cstdarg>

namespace {

// Key under which a dialog's record is registered with the application for refresh events.
// createDialog registers under it only when asked, while closeDialog always unregisters under it,
// so both must use the same text.
QString refreshEventKey()
{
    return QStringLiteral("<event-refresh:setprop_ended>");
}

// A factor of the main window's size for a new dialog: between a twentieth
// and the whole window; half when it is not a number.
double saneFactor(double factor)
{
    if (!std::isfinite(factor))
        return 0.5;
    return std::min(1.0, std::max(0.05, factor));
}

// More buttons than this do not fit a message box; later texts are ignored.
const int kMaxMessageBoxButtons = 16;

// Deletes a dialog record; while a source's edit is on the stack it is deleted
// once control is back in the event loop, so the edit never returns into freed views.
void releaseDialogRecord(OdqPropDialogData *record)
{
    if (OdqPropSourceData::editInProgress())
        record->deleteLater();
    else
        delete record;
}

// The title is matched case-insensitively and in a fixed order: error, then warning, then "are
// you". For example, "Warning: error" gives Critical because error is tested first. A title with
// none of these words gets Information.
QMessageBox::Icon iconForTitle(const QString &title)
{
    const QString lower = title.toLower();
    if (lower.contains(QLatin1String("error")))
        return QMessageBox::Critical;
    if (lower.contains(QLatin1String("warning")))
        return QMessageBox::Warning;
    if (lower.contains(QLatin1String("are you")))
        return QMessageBox::Question;
    return QMessageBox::Information;
}

} // namespace

// Looks up without inserting. The pointer belongs to the shared record in m_dialogs and is valid
// only until closeDialog erases that entry, unless a caller holds its own shared copy.
OdqPropDialogData *OdPropServicesImpl::dialogData(const OdString &name) const
{
    auto it = m_dialogs.find(name);
    return it == m_dialogs.end() ? nullptr : it->second.get();
}

// Returns a fresh UUID text as the dialog's name, or an empty name when dialogs cannot be made.
// With a layout target the dialog is put into that layout and kept off the name stack. Otherwise
// it is parented to the active main window, sized from the factors and its saved placement, and
// pushed on m_dialogNames. Example: a 1600×900 window with factors 0.5 and 2.0 gives 800×900,
// because 2.0 is clamped to 1.0.
OdString OdPropServicesImpl::createDialog(const OdString &title, QObject *targetLayout, bool listenForRefresh,
                                          unsigned pageStyle, double widthFactor, double heightFactor)
{
    const OdPropViewHooks &views = propViewHooks();
    if (!views.dialogsAvailable())
        return OdString();
    IqApplication *app = getIqApplication();
    QMainWindow *mainWindow = app ? app->activeMainWindow() : nullptr;
    // Anything but a layout counts as no layout: the dialog becomes a window.
    QLayout *layout = qobject_cast<QLayout *>(targetLayout);
    // No parent when embedding, because the layout's addWidget takes the dialog in.
    QDialog *dialog = views.createDialog(layout ? nullptr : mainWindow, pageStyle);
    if (!dialog)
        return OdString();
    // When the last shared owner goes, the record is freed through releaseDialogRecord instead of
    // a plain delete.
    std::shared_ptr<OdqPropDialogData> record(new OdqPropDialogData(dialog, layout != nullptr), releaseDialogRecord);
    const OdString name = propToOdString(QUuid::createUuid().toString());
    // The raw record pointer is what gets registered. closeDialog unregisters it before erasing
    // the map entry.
    if (listenForRefresh && app)
        app->registerObject(refreshEventKey(), record.get());
    dialog->setWindowTitle(propTranslateWithAppName(propToQString(title)));
    if (layout) {
        layout->addWidget(dialog);
    } else {
        if (mainWindow) {
            // The clamped factor is applied and the result truncated by int(). For example, a
            // factor of 0.01 becomes 0.05 of the width. The size is handed to
            // restoreWidgetPlacement together with the title-derived settings key.
            const int width = int(mainWindow->width() * saneFactor(widthFactor));
            const int height = int(mainWindow->height() * saneFactor(heightFactor));
            app->restoreWidgetPlacement(dialog, dialogSettingsKey(dialog), width, height);
        }
        // Only dialogs opened as windows enter the name stack. messageBox parents itself to the
        // newest of them.
        m_dialogNames.push_back(name);
    }
    m_dialogs[name] = record;
    return name;
}

// False when the name is unknown or its record has no dialog. Otherwise the view hooks do the
// push. popDialogLayout also fails when the hook's pop fails.
bool OdPropServicesImpl::pushDialogLayout(const OdString &name)
{
    OdqPropDialogData *record = dialogData(name);
    if (!record || !record->dialog())
        return false;
    propViewHooks().pushLayout(record->dialog());
    return true;
}

bool OdPropServicesImpl::popDialogLayout(const OdString &name)
{
    OdqPropDialogData *record = dialogData(name);
    return record && record->dialog() && propViewHooks().popLayout(record->dialog());
}

bool OdPropServicesImpl::execDialog(const OdString &name)
{
    auto it = m_dialogs.find(name);
    if (it == m_dialogs.end() || !it->second || !it->second->dialog())
        return false;
    // A dialog placed into someone's layout is no window to run.
    if (it->second->isEmbedded())
        return false;
    // Held while it runs: a source may close the dialog from inside.
    std::shared_ptr<OdqPropDialogData> record = it->second;
    // True only for Accepted; a rejected or otherwise closed dialog gives false.
    return vesk_qt_ui_core::execDialog(record->dialog()) == QDialog::Accepted;
}

// Needs at least one source on the dialog. The source and force are handed on unchanged to
// refreshSources, with the record kept alive by the local copy.
bool OdPropServicesImpl::refreshDialog(const OdString &name, OdPropSource *source, bool force)
{
    auto it = m_dialogs.find(name);
    if (it == m_dialogs.end() || !it->second || it->second->sources.isEmpty())
        return false;
    std::shared_ptr<OdqPropDialogData> record = it->second;
    return refreshSources(record.get(), source, force);
}

// Steps run in this order: unregister from refresh events, save the placement (only with an active
// main window), close, erase, and remove the name. The local copy keeps the record alive to the
// end. After that, releaseDialogRecord frees it, deferred if an edit is on the stack.
bool OdPropServicesImpl::closeDialog(const OdString &name)
{
    auto it = m_dialogs.find(name);
    if (it == m_dialogs.end() || !it->second)
        return false;
    std::shared_ptr<OdqPropDialogData> record = it->second;
    IqApplication *app = getIqApplication();
    if (app)
        app->unregisterObject(refreshEventKey(), record.get());
    if (QDialog *dialog = record->dialog()) {
        if (app && app->activeMainWindow())
            app->saveWidgetPlacement(dialog, dialogSettingsKey(dialog));
        dialog->close();
    }
    m_dialogs.erase(it);
    // Wherever the name stands: a dialog closed out of order leaves no stale name.
    m_dialogNames.erase(std::remove(m_dialogNames.begin(), m_dialogNames.end(), name), m_dialogNames.end());
    return true;
}

// Always takes the first entry. closeDialog erases it, and the fallback erase ensures the loop
// advances when closeDialog returns false for a null record.
void OdPropServicesImpl::closeAllDialogs()
{
    while (!m_dialogs.empty()) {
        const OdString name = m_dialogs.begin()->first;
        if (!closeDialog(name))
            m_dialogs.erase(name);
    }
    m_dialogNames.clear();
}

// Example: title "App - Layer Settings" with application name "App" becomes " - Layer Settings".
// Dropping '/', '\' and blanks gives "-LayerSettings". Stripping leading ':' and '-' gives
// "dlgs/LayerSettings". The application name is removed wherever it occurs.
QString OdPropServicesImpl::dialogSettingsKey(QWidget *dialog)
{
    QString text = dialog ? dialog->windowTitle() : QString();
    const QString appName = propAppName();
    if (!appName.isEmpty())
        text.remove(appName);
    // '\' would open a settings group like '/'.
    text.remove(QLatin1Char('/')).remove(QLatin1Char('\\')).remove(QLatin1Char(' '));
    while (text.startsWith(QLatin1Char(':')) || text.startsWith(QLatin1Char('-')))
        text.remove(0, 1);
    return text.isEmpty() ? QStringLiteral("dlgs") : QStringLiteral("dlgs/") + text;
}

// The parent is the newest open window dialog, else the active main window. Button texts follow as
// const OdChar* arguments and end at a null or empty text; at most kMaxMessageBoxButtons are read.
// A leading '~' marks the default button. Returns the clicked button's index in the given order,
// or -1 when none was clicked. Example: "~Yes", "No", null makes Yes the default, and clicking No
// returns 1.
int OdPropServicesImpl::messageBox(const OdChar *title, const OdChar *text, ...)
{
    const QString titleText = propToQString(OdString(title ? title : L""));
    QWidget *parent = nullptr;
    if (IqApplication *app = getIqApplication())
        parent = app->activeMainWindow();
    if (!m_dialogNames.empty()) {
        OdqPropDialogData *record = dialogData(m_dialogNames.back());
        if (record && record->dialog())
            parent = record->dialog();
    }
    QMessageBox box(iconForTitle(titleText), propTranslateWithAppName(titleText),
                    propTranslateWithAppName(propToQString(OdString(text ? text : L""))), QMessageBox::NoButton,
                    parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    QList<QAbstractButton *> buttons;
    va_list args;
    va_start(args, text);
    while (buttons.size() < kMaxMessageBoxButtons) {
        const OdChar *buttonText = va_arg(args, const OdChar *);
        if (!buttonText || !*buttonText)
            break;
        QString label = propToQString(OdString(buttonText));
        const bool isDefault = label.startsWith(QLatin1Char('~'));
        if (isDefault)
            label.remove(0, 1);
        // Every button gets the same role, so only the returned index tells the caller which one
        // was chosen.
        QPushButton *button = box.addButton(QObject::tr(label.toUtf8().constData()), QMessageBox::ActionRole);
        if (isDefault)
            box.setDefaultButton(button);
        buttons << button;
    }
    va_end(args);
    // With no button texts, a single Close button at index 0 is added.
    if (buttons.isEmpty())
        buttons << box.addButton(QObject::tr("Close"), QMessageBox::ActionRole);
    vesk_qt_ui_core::execDialog(&box);
    return buttons.indexOf(box.clickedButton());
}

// The four arguments are passed on unchanged; null when there is no prop system.
void *OdPropServicesImpl::forwardToPropSystem(void *a, void *b, void *c, bool d)
{
    IqPropSystem *system = getIqPropSystem();
    return system ? system->forward(a, b, c, d) : nullptr;
}

// With a null dialog, reports whether any window dialog is still open. Otherwise the prop system
// decides; false when there is none.
bool OdPropServicesImpl::isDialogActive(void *dialog)
{
    if (!dialog)
        return !m_dialogNames.empty();
    IqPropSystem *system = getIqPropSystem();
    return system && system->isDialogActive(dialog);
}

OdRxObject *OdPropServicesImpl::getAppServices()
{
    IqApplication *app = getIqApplication();
    return app ? app->appServices() : nullptr;
}

// A null or empty text gives an empty string without calling tr.
OdString OdPropServicesImpl::tr(const char *text)
{
    if (!text || !*text)
        return OdString();
    return propToOdString(QObject::tr(text));
}

// Returns an empty QVariant when there is no console.
QVariant OdPropServicesImpl::forwardToConsole(const QVariant &request)
{
    IqConsole *console = getIqConsole();
    return console ? console->propServicesRequest(request) : QVariant();
}
