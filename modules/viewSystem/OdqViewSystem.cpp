#include "OdqViewSystem.h"

#include "OdqDrawingView.h"

#include <FileNameBytes.h>
#include <IqConsole.h>

#include <DbDatabase.h>

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScopedValueRollback>
#include <QSet>

namespace {

QString toQString(const OdString &text)
{
    return fileNameFromOd(text);
}

// The file name part of the drawing's path, for the window title.
QString drawingTitle(OdRxObject *database)
{
    QString path;
    if (IqConsole *console = getIqConsole())
        path = toQString(console->databaseFileName(database));
    if (path.isEmpty())
        if (OdDbDatabase *db = OdDbDatabase::cast(database))
            path = toQString(db->getFilename());
    QString name = QFileInfo(path).fileName();
    // A drawing never saved has no file: the console knows the name it shows
    // for it ("Drawing1.dxf").
    if (name.isEmpty())
        if (IqConsole *console = getIqConsole())
            name = console
                       ->servicesRequest(QVariantMap{{QStringLiteral("request"), QStringLiteral("title")},
                                                     {QStringLiteral("database"), QVariant::fromValue(quintptr(database))}})
                       .toString();
    return name.isEmpty() ? QObject::tr("Drawing") : name;
}

bool containsGlobal(QWidget *widget, const QPoint &globalPoint)
{
    return widget->isVisible() && widget->rect().contains(widget->mapFromGlobal(globalPoint));
}

} // namespace

OdqViewSystem::OdqViewSystem(QMainWindow *mainWindow)
    : m_mainWindow(mainWindow)
{
    if (QMdiArea *area = workspace())
        connect(area, &QMdiArea::subWindowActivated, this, &OdqViewSystem::onSubWindowActivated);
}

OdqViewSystem::~OdqViewSystem()
{
    // Nothing of the module may outlive it: every view and sub-window goes now.
    QScopedValueRollback<bool> guard(m_syncing, true);
    for (int i = m_views.size(); i-- > 0;)
        closeView(i);
}

QMdiArea *OdqViewSystem::workspace() const
{
    return m_mainWindow ? m_mainWindow->findChild<QMdiArea *>(QStringLiteral("workspace")) : nullptr;
}

OdqDrawingView *OdqViewSystem::findView(OdRxObject *database) const
{
    if (!database)
        return nullptr;
    return m_viewOf.value(database).data();
}

OdqDrawingView *OdqViewSystem::openView(OdRxObject *database)
{
    const QString title = drawingTitle(database);
    // Owned by its sub-window, or, without a workspace, deleted by closeView.
    auto *view = new OdqDrawingView(database);
    view->setWindowTitle(title);
    View entry{view, view};
    if (QMdiArea *area = workspace()) {
        QMdiSubWindow *window = area->addSubWindow(view);
        window->setWindowTitle(title);
        window->installEventFilter(this);
        entry.window = window;
        window->show();
    } else {
        view->installEventFilter(this);
        view->resize(640, 480);
        view->show();
    }
    m_views.append(entry);
    m_viewOf.insert(database, view);
    return view;
}

void OdqViewSystem::closeView(int index)
{
    const View entry = m_views.takeAt(index);
    if (entry.view) {
        const auto known = m_viewOf.constFind(entry.view->database());
        if (known != m_viewOf.constEnd() && known.value() == entry.view)
            m_viewOf.erase(known);
    }
    // Deleted, not closed: a close from the user asks the console first.
    delete entry.window.data();
    delete entry.view.data();
}

void OdqViewSystem::syncWithConsole(bool retitle)
{
    if (m_syncing)
        return;
    QScopedValueRollback<bool> guard(m_syncing, true);
    IqConsole *console = getIqConsole();
    const QList<OdRxObject *> open = console ? console->openDatabases() : QList<OdRxObject *>();
    const QSet<OdRxObject *> openSet(open.begin(), open.end());
    for (int i = m_views.size(); i-- > 0;) {
        const View &entry = m_views[i];
        if (!entry.view || !entry.window || !openSet.contains(entry.view->database()))
            closeView(i);
    }
    for (OdRxObject *database : open)
        if (database && !findView(database))
            openView(database);
    // A drawing saved under another name shows its new name.
    if (retitle) {
        for (const View &entry : qAsConst(m_views)) {
            const QString title = drawingTitle(entry.view->database());
            if (entry.view->windowTitle() != title) {
                entry.view->setWindowTitle(title);
                if (entry.window)
                    entry.window->setWindowTitle(title);
            }
        }
    }

    OdqDrawingView *current = activeView();
    QMdiArea *area = workspace();
    if (current && area)
        for (const View &entry : qAsConst(m_views))
            if (entry.view == current)
                if (auto *window = qobject_cast<QMdiSubWindow *>(entry.window.data()))
                    area->setActiveSubWindow(window);
}

void OdqViewSystem::refresh(const QString &, const QString &argument)
{
    // A drawing opened or closed renames none: a new view has its title already.
    syncWithConsole(argument != QLatin1String("open") && argument != QLatin1String("close"));
}

OdqDrawingView *OdqViewSystem::activeView() const
{
    if (IqConsole *console = getIqConsole())
        return findView(console->activeDatabase());
    if (QMdiArea *area = workspace())
        if (QMdiSubWindow *window = area->activeSubWindow())
            return qobject_cast<OdqDrawingView *>(window->widget());
    return nullptr;
}

void OdqViewSystem::onSubWindowActivated(QMdiSubWindow *window)
{
    if (m_syncing || !window)
        return;
    auto *view = qobject_cast<OdqDrawingView *>(window->widget());
    IqConsole *console = getIqConsole();
    if (!view || !findView(view->database()) || !console)
        return;
    // The console announces the change, which comes back here as a sync;
    // the guard keeps that from activating windows in turn.
    QScopedValueRollback<bool> guard(m_syncing, true);
    if (console->activeDatabase() != view->database())
        console->activateDatabase(view->database());
}

bool OdqViewSystem::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Close)
        return QObject::eventFilter(watched, event);
    // A view closed by the user closes its drawing through the console, which
    // keeps it open (and the view with it) while it has unsaved changes.
    for (const View &entry : qAsConst(m_views)) {
        if (entry.window != watched || !entry.view)
            continue;
        event->ignore();
        if (IqConsole *console = getIqConsole()) {
            console->activateDatabase(entry.view->database());
            console->postCommand(QStringLiteral("close"), true, entry.view->database());
        }
        return true;
    }
    return QObject::eventFilter(watched, event);
}

IqView *OdqViewSystem::viewAtPoint(const QPoint &globalPoint, bool topLevelOnly, bool activeOnly)
{
    OdqDrawingView *found = nullptr;
    if (topLevelOnly) {
        // The widget on top at the point, and the view it belongs to.
        for (QWidget *widget = QApplication::widgetAt(globalPoint); widget && !found; widget = widget->parentWidget())
            if (auto *view = qobject_cast<OdqDrawingView *>(widget))
                if (findView(view->database()) == view)
                    found = view;
    } else if (activeOnly) {
        OdqDrawingView *active = activeView();
        found = active && containsGlobal(active, globalPoint) ? active : nullptr;
    } else {
        for (const View &entry : qAsConst(m_views))
            if (entry.view && containsGlobal(entry.view, globalPoint)) {
                found = entry.view;
                break;
            }
    }
    if (found && activeOnly && found != activeView())
        return nullptr;
    return found;
}

IqView *OdqViewSystem::viewOfDatabase(OdRxObject *database, const QString &, int create)
{
    if (OdqDrawingView *view = findView(database))
        return view;
    if (!create || OdDbDatabase::cast(database).isNull())
        return nullptr;
    // Only drawings the console has open get a view: any other would be
    // closed again by the next sync.
    IqConsole *console = getIqConsole();
    if (console && !console->openDatabases().contains(database))
        return nullptr;
    return openView(database);
}

void OdqViewSystem::updateViews(OdRxObject *database)
{
    for (const View &entry : qAsConst(m_views))
        if (entry.view && (!database || entry.view->database() == database))
            entry.view->refresh();
}
