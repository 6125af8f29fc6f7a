#include "OdqMainWindow.h"
#include "OdqApplication.h"

#include "IqConsole.h"

#include <QVeskMessageBox.h>
#include <RxDynamicLinker.h>

#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QScreen>
#include <QSettings>

namespace {

const OdChar kConsoleModule[] = L"ztConsole.dll";

QString placementPrefix(const QString &key)
{
    return key.isEmpty() ? QString() : key + QLatin1String("MainWindow/");
}

} // namespace

OdqMainWindow::OdqMainWindow()
{
    IqApplication *app = getIqApplication();
    setWindowTitle((app ? app->appName() : QCoreApplication::applicationName()) + QStringLiteral(" %1.%2").arg(1).arg(0));
    setWindowIcon(QIcon(QStringLiteral(":/main_resource_prefix/res/plexaProject.ico")));
    setAcceptDrops(true);
    // The drawing views open in this area; the console and other panels dock around it.
    auto *workspace = new QMdiArea(this);
    workspace->setObjectName(QStringLiteral("workspace"));
    setCentralWidget(workspace);
    m_initialized = init();
}

OdqMainWindow::~OdqMainWindow() = default;

bool OdqMainWindow::init()
{
    QApplication::setActiveWindow(this);
    if (auto *app = qobject_cast<OdqApplication *>(QCoreApplication::instance()))
        app->setActiveMainWindow(this);
    OdRxModulePtr console = odrxDynamicLinker()->loadModule(OdString(kConsoleModule), true);
    if (console.isNull()) {
        vesk_qt_ui_core::QVeskMessageBox::critical(
            this, QCoreApplication::applicationName(),
            tr("File \"%1\" was not found.").arg(QString::fromWCharArray(kConsoleModule)), QMessageBox::Ok);
        return false;
    }
    odrxDynamicLinker()->loadModule(OdString(L"DbConstraints"), true);
    odrxDynamicLinker()->loadModule(OdString(L"OdOleItemHandler"), true);
    return true;
}

void OdqMainWindow::addModuleToUnload(const OdChar *moduleName)
{
    m_modulesToUnload.append(OdString(moduleName));
}

void OdqMainWindow::closeEvent(QCloseEvent *event)
{
    IqConsole *console = getIqConsole();
    if (!console)
        return;
    const QList<OdRxObject *> open = console->openDatabases();
    if (!open.isEmpty()) {
        if (!console->queryDatabaseState(open.first()))
            console->postCommand(QStringLiteral("^C^C quit"), true, nullptr, 0);
        event->ignore();
        return;
    }
    QSettings().setValue(QStringLiteral("MainWindow/geometry"), saveGeometry());

    OdRxDynamicLinker *linker = odrxDynamicLinker();
    OdRxModulePtr held[] = {linker->getModule(OdString(kConsoleModule)), linker->getModule(OdString(L"TD_DgnDb.tx")),
                            linker->getModule(OdString(L"TD_BimDb.tx")), linker->getModule(OdString(L"TD_TigDb.tx"))};
    for (int i = m_modulesToUnload.size(); i-- > 0;)
        linker->unloadModule(m_modulesToUnload[i]);
    linker->unloadUnreferenced();
    for (int i = 3; i >= 0; --i)
        held[i].release();
    linker->unloadModule(OdString(kConsoleModule));
    QMainWindow::closeEvent(event);
}

void OdqMainWindow::showEvent(QShowEvent *event)
{
    static bool firstShow = true;
    if (firstShow) {
        firstShow = false;
        resize(800, 600);
        const QByteArray geometry = QSettings().value(QStringLiteral("MainWindow/geometry")).toByteArray();
        if (geometry.isEmpty() || !restoreGeometry(geometry))
            setWindowState(windowState() | Qt::WindowMaximized);
    }
    QMainWindow::showEvent(event);
}

void OdqMainWindow::saveWidgetPlacement(QWidget *widget, const QString &key) const
{
    if (!widget)
        return;
    QSettings settings;
    const QString prefix = placementPrefix(key);
    settings.setValue(prefix + QLatin1String("geometry"), widget->saveGeometry());
    const bool maximized = widget->isMaximized();
    settings.setValue(prefix + QLatin1String("maximized"), maximized);
    if (maximized) {
        settings.remove(prefix + QLatin1String("pos"));
        settings.remove(prefix + QLatin1String("size"));
    } else {
        settings.setValue(prefix + QLatin1String("pos"), widget->pos());
        settings.setValue(prefix + QLatin1String("size"), widget->size());
    }
}

void OdqMainWindow::restoreWidgetPlacement(QWidget *widget, const QString &key, int defaultWidth,
                                           int defaultHeight) const
{
    if (!widget)
        return;
    QSettings settings;
    const QString prefix = placementPrefix(key);
    const QByteArray geometry = settings.value(prefix + QLatin1String("geometry")).toByteArray();
    if (!geometry.isEmpty()) {
        widget->restoreGeometry(geometry);
        if (settings.value(prefix + QLatin1String("maximized")).toBool())
            widget->showMaximized();
        return;
    }
    if (settings.contains(prefix + QLatin1String("pos")) && settings.contains(prefix + QLatin1String("size"))) {
        const QPoint pos = settings.value(prefix + QLatin1String("pos")).toPoint();
        const QSize size = settings.value(prefix + QLatin1String("size")).toSize();
        for (QScreen *screen : QGuiApplication::screens()) {
            if (screen->geometry().contains(pos)) {
                widget->move(pos);
                widget->resize(size);
                break;
            }
        }
        return;
    }
    QRect reference;
    if (!key.isEmpty())
        reference = QRect(pos(), frameGeometry().size());
    else if (QScreen *primary = QGuiApplication::primaryScreen())
        reference = QRect(QPoint(0, 0), primary->geometry().size());
    widget->resize(defaultWidth, defaultHeight);
    widget->move(reference.x() + (reference.width() - defaultWidth) / 2,
                 reference.y() + (reference.height() - defaultHeight) / 2);
}

void OdqMainWindow::revertConsoleVisibility()
{
    if (IqConsole *console = getIqConsole())
        console->postCommand(console->isCommandLineVisible() ? QStringLiteral("commandlinehide")
                                                             : QStringLiteral("commandline"),
                             true, nullptr, 0);
}

void OdqMainWindow::showHelp()
{
    if (IqConsole *console = getIqConsole())
        console->postCommand(QStringLiteral("help"), true, nullptr, 0);
}

// The help browser these slots served is never created by this window.
void OdqMainWindow::changedBrowserSource(const QUrl &) {}
void OdqMainWindow::clickedBrowserAnchor(const QUrl &) {}
void OdqMainWindow::clickedBrowserCloseButton() {}
void OdqMainWindow::unlockCommandViaBrowser() {}

// The window shows no progress meter: the meter operations have nothing to drive.
void OdqMainWindow::setMeterLimit(uint) {}
void OdqMainWindow::startMeter(const QString &) {}
void OdqMainWindow::stopMeter(int) {}
void OdqMainWindow::hideMeter() {}
void OdqMainWindow::stepMeter() {}

bool showAboutDialog(QWidget *)
{
    return false;
}
