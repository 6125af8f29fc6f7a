#include "OdqMainWindow.h"
#include "OdqAppModule.h"
#include "OdqApplication.h"
#include "OdqPlotDialog.h"
#include "OdPropServicesImpl.h"
#include "SettingsFiles.h"
#include "StatusJournal.h"

#include "IqConsole.h"
#include "IqViewSystem.h"

#include <DbDatabase.h>
#include <EdCommand.h>
#include <FileNameBytes.h>
#include <IApp.h>
#include <IAppInterior.h>
#include <IHelpService.h>
#include <IParam.h>
#include <PlotOutput.h>
#include <QPageSetupDlg.h>
#include <QtitanDocking.h>
#include <QVeskMessageBox.h>
#include <RxDynamicLinker.h>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMimeData>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QTimer>

namespace {

const OdChar kConsoleModule[] = L"ztConsole.dll";

QString placementPrefix(const QString &key)
{
    return key.isEmpty() ? QString() : key + QLatin1String("MainWindow/");
}

// Keeps a widget placed from stored or default values within the available
// area of the screen that holds its centre (else the primary screen): a size
// larger than that area shrinks to it, then the widget moves inside it, so a
// placement saved on a larger or less scaled screen never puts the dialog's
// buttons out of reach.
void fitIntoScreen(QWidget *widget)
{
    QScreen *screen = QGuiApplication::screenAt(widget->geometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame, where the window system has told it, counts too; move()
    // places the frame's corner.
    const QRect area = screen->availableGeometry();
    const QSize frame = widget->frameGeometry().size() - widget->size();
    widget->resize(widget->size().boundedTo(area.size() - frame));
    const QSize outer = widget->frameGeometry().size();
    widget->move(qBound(area.left(), widget->x(), qMax(area.left(), area.right() + 1 - outer.width())),
                 qBound(area.top(), widget->y(), qMax(area.top(), area.bottom() + 1 - outer.height())));
}

QString clipboardFormat(int release)
{
    return QStringLiteral("application/x-qt-windows-mime;value=\"%1\"").arg(QStringLiteral("AutoCAD.r%1").arg(release));
}

// A text value of a hot-key item: wide or narrow text, anything else is empty.
QString itemText(IParam *item, const char *name)
{
    CKVVariant value;
    value.requestWide();
    if (!item->getValue(name, &value) || !value.isText())
        return QString();
    return QString::fromWCharArray(value.asStringW().c_str());
}

int itemInt(IParam *item, const char *name)
{
    CKVVariant value;
    if (!item->getValue(name, &value) || !value.isInteger())
        return 0;
    return value.asInt();
}

// The platform's own writable folder; empty when the platform gives none.
QString platformFolder()
{
    KVPtr<IAppInterior> interior = theOnlyIApp.query<IAppInterior>();
    if (!interior)
        return QString();
    const wchar_t *folder = interior->folder();
    return folder ? fileNameFromOd(OdString(folder)) : QString();
}

// Whether the platform forbids dropping geometry into views (mode value 1); asked once.
bool geometryDropsRefused()
{
    static const bool refused = [] {
        KVPtr<IAppInterior> interior = theOnlyIApp.query<IAppInterior>();
        return interior && interior->mode() == 1;
    }();
    return refused;
}

bool isOpenDatabase(IqConsole *console, OdRxObject *database)
{
    return database && console->openDatabases().contains(database);
}

// Opens the help viewer through the platform's help service, at `bookmark`.
void showHelpService(const QString &bookmark)
{
    if (IHelpService *help = Get_IHelpService()) {
        help->ShowHelp(bookmark.toStdWString().c_str());
        help->Release();
    }
}

// The local file a dropped URL names, as the bytes its path holds: toLocalFile()
// would turn bytes that are not UTF-8 into U+FFFD, the name of another file.
QString localFileBytes(const QUrl &url)
{
    if (!url.isLocalFile() || url.toLocalFile().isEmpty())
        return QString();
    const QString path = QFile::decodeName(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
    return url.host().isEmpty() ? path : QStringLiteral("//") + url.host() + path;
}

} // namespace

bool isDrawingFileSuffix(const QString &suffix)
{
    static const QStringList drawingSuffixes = {QStringLiteral("dwg"), QStringLiteral("dxf"), QStringLiteral("dxb"),
                                                QStringLiteral("dws"), QStringLiteral("dwt")};
    if (suffix.isEmpty())
        return false;
    if (drawingSuffixes.contains(suffix.toLower()))
        return true;
    IqApplication *app = getIqApplication();
    return app && app->moduleForExtension(app->toOdString(suffix)) != nullptr;
}

bool findClipboardGeometry(const QMimeData *mime, OdRxObject *database, QByteArray *data, QMimeData *copy)
{
    if (!mime || !database || !database->isKindOf(OdDbDatabase::desc()))
        return false;
    bool found = false;
    for (int release = 15; release <= 18; ++release) {
        const QString format = clipboardFormat(release);
        if (!mime->hasFormat(format))
            continue;
        found = true;
        if (!data && !copy)
            break;
        const QByteArray bytes = mime->data(format);
        if (data)
            *data = bytes;
        if (copy)
            copy->setData(format, bytes);
    }
    return found;
}

QString dropGeometryCommand(double x, double y, double z)
{
    auto text = [](double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); };
    QString command = QStringLiteral("dropgeom") + QStringLiteral(" %1,%2").arg(text(x), text(y));
    if (z > 1e-10 || z < -1e-10)
        command += QStringLiteral(",%1").arg(text(z));
    return command;
}

OdqMainWindow::OdqMainWindow()
{
    IqApplication *app = getIqApplication();
    setWindowTitle((app ? app->appName() : QCoreApplication::applicationName()) + QStringLiteral(" %1.%2").arg(1).arg(0));
    setWindowIcon(QIcon(QStringLiteral(":/main_resource_prefix/res/plexaProject.ico")));
    setAcceptDrops(true);
    // The drawing views open in this area; the console and other panels dock around it.
    auto *workspace = new QMdiArea(this);
    workspace->setObjectName(QStringLiteral("workspace"));
    workspace->setViewMode(QMdiArea::TabbedView);
    workspace->setTabsClosable(false);
    workspace->setDocumentMode(true);
    setCentralWidget(workspace);
    // The ribbon's own buttons run console commands.
    connect(this, &PxQtRibbonMainWindow::ribbonCommand, this, [](const QString &command) {
        if (IqConsole *console = getIqConsole())
            console->postCommand(command, true, nullptr, 0);
    });
    m_initialized = init();

    // Without a platform folder there is no layout file: never fall back to the root folder.
    const QString folder = platformFolder();
    if (!folder.isEmpty()) {
        m_dockingStateFile = QDir(folder).filePath(QStringLiteral("panel_state.xml"));
        Qtitan::DockPanelManager *docks = veskGetDockPanelManager();
        if (docks && QFileInfo::exists(m_dockingStateFile))
            m_layoutRestored = docks->loadStateFromFile(m_dockingStateFile);
    }
    loadHotKeys();
}

OdqMainWindow::~OdqMainWindow()
{
    vesk_plot::setCurrentDrawingProvider(nullptr);
    vesk_plot::setOpenDrawingOfFile(nullptr);
    vesk_plot::setViewUpdateHandler(nullptr);
    vesk_plot::setPageSetupDialogFactory(nullptr);
    // Deleted without an accepted close: the commands must not outlive the window.
    freeAppModule();
}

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

    m_appModule = OdqAppModule::create();
    m_appModule->initApp();

    // The plotting dialogs find the current drawing and refresh its views through the shell.
    vesk_plot::setCurrentDrawingProvider([]() -> OdDbDatabase * {
        IqConsole *console = getIqConsole();
        OdRxObject *database = console ? console->currentDatabase() : nullptr;
        return database && database->isKindOf(OdDbDatabase::desc()) ? static_cast<OdDbDatabase *>(database) : nullptr;
    });
    // A plot never replaces an open drawing's file, found as saveas finds it.
    vesk_plot::setOpenDrawingOfFile([](const QString &fileName) {
        IqConsole *console = getIqConsole();
        const QVariantMap request{{QStringLiteral("request"), QStringLiteral("drawingOfFile")},
                                  {QStringLiteral("file"), fileName}};
        return console ? console->servicesRequest(request).toString() : QString();
    });
    vesk_plot::setViewUpdateHandler([](OdDbDatabase *database) {
        if (IqViewSystem *views = getIqViewSystem())
            views->updateViews(database);
    });
    // Page setup and plot edit their settings in the application's plot dialog.
    vesk_plot::setPageSetupDialogFactory(&createOdqPlotDialog);

    // The ribbon's command-line toggle follows the console panel however it is shown or hidden.
    if (auto *panel = findChild<QDockWidget *>(QStringLiteral("ztConsoleDock"))) {
        connect(panel, &QDockWidget::visibilityChanged, this, [this] {
            if (IqConsole *console = getIqConsole())
                setCommandLineChecked(console->isCommandLineVisible());
        });
    }

    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, [] { showHelpService(QString()); });
    return true;
}

void OdqMainWindow::freeAppModule()
{
    if (!m_appModule)
        return;
    OdqAppModule *module = m_appModule;
    m_appModule = nullptr;
    module->uninitApp();
    module->deleteModuleObject();
}

void OdqMainWindow::loadHotKeys()
{
    KVPtr<IParam> root = theOnlyIApp.query<IParam>();
    if (!root)
        return;
    KVPtr<IParam> hotKeys(root->child("HotKeys", 0));
    if (!hotKeys)
        return;
    KVPtr<IKVEnumNames> names(hotKeys->children());
    if (!names)
        return;
    CXString name;
    while (names->Next(1, &name, nullptr) == 1) {
        KVPtr<IParam> item(hotKeys->child(name.c_str(), 0));
        if (!item)
            continue;
        const QString keyText = itemText(item.get(), "HotKey");
        const QString command = itemText(item.get(), "Command");
        const int type = itemInt(item.get(), "Type");
        if (keyText.isEmpty() || command.isEmpty() || type < 0 || type > 2)
            continue;
        const QKeySequence sequence(keyText, QKeySequence::NativeText);
        // A key text Qt cannot read gives an empty or unknown key: no shortcut.
        if (sequence.isEmpty() || sequence[0] == Qt::Key_unknown || (sequence[0] & ~Qt::KeyboardModifierMask) == Qt::Key_unknown)
            continue;
        auto *shortcut = new QShortcut(sequence, this);
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setObjectName(QStringLiteral("hotkey:") + command);
        connect(shortcut, &QShortcut::activated, this, [this, command, type] { runHotKey(command, type); });
    }
}

void OdqMainWindow::runHotKey(const QString &command, int type)
{
    if (type == 0) {
        // Runs with whatever drawing is current when the command actually starts.
        QTimer::singleShot(0, this, [command] {
            if (IqConsole *console = getIqConsole())
                console->executeCommand(command, true, console->currentDatabase());
        });
        return;
    }
    // Types 1 and 2 belong to the drawing that was current at the key press.
    IqConsole *console = getIqConsole();
    OdRxObject *database = console ? console->currentDatabase() : nullptr;
    if (!database)
        return;
    QTimer::singleShot(0, this, [command, database] {
        IqConsole *console = getIqConsole();
        if (console && isOpenDatabase(console, database))
            console->executeCommand(command, true, database);
    });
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
    // A command still runs (one waiting for input, say): closing now would free
    // the code it runs in. It is cancelled, and the close follows once it has ended.
    const QVariantMap cancel{{QStringLiteral("request"), QStringLiteral("cancel")},
                             {QStringLiteral("closeWhenIdle"), true}};
    if (console->servicesRequest(QVariantMap{{QStringLiteral("request"), QStringLiteral("busy")}}).toBool()) {
        console->servicesRequest(cancel);
        event->ignore();
        return;
    }
    {
        QSettings settings;
        syncSettings(settings, [&] { settings.setValue(QStringLiteral("MainWindow/geometry"), saveGeometry()); });
    }
    if (Qtitan::DockPanelManager *docks = veskGetDockPanelManager(); docks && !m_dockingStateFile.isEmpty()) {
        QString error;
        if (!docks->saveStateToFile(m_dockingStateFile, true, &error))
            reportFileFailure(tr("The panel layout is not saved to \"%1\": %2").arg(m_dockingStateFile, error));
    }

    OdRxDynamicLinker *linker = odrxDynamicLinker();
    OdRxModulePtr held[] = {linker->getModule(OdString(kConsoleModule)), linker->getModule(OdString(L"TD_DgnDb.tx")),
                            linker->getModule(OdString(L"TD_BimDb.tx")), linker->getModule(OdString(L"TD_TigDb.tx"))};
    for (int i = m_modulesToUnload.size(); i-- > 0;)
        linker->unloadModule(m_modulesToUnload[i]);
    linker->unloadUnreferenced();
    for (int i = 3; i >= 0; --i)
        held[i].release();
    if (m_appModule) {
        freeAppModule();
        // The property services keep the order the user gave the categories.
        OdEdCommandContext *context = console->commandContext();
        OdRxClass *services = OdPropServices::desc();
        if (context && services) {
            if (OdRxObject *found = context->queryX(services)) {
                OdSmartPtr<OdPropServices> held(static_cast<OdPropServices *>(found), kOdRxObjAttach);
                static_cast<OdPropServicesImpl *>(held.get())->saveCategoryOrder();
            }
        }
        linker->unloadModule(OdString(kConsoleModule));
    }
    PxQtRibbonMainWindow::closeEvent(event);
}

void OdqMainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (m_geometryDrag) {
        PxQtRibbonMainWindow::dragEnterEvent(event);
        event->acceptProposedAction();
        return;
    }
    const QMimeData *mime = event->mimeData();
    if (!mime) {
        event->ignore();
        return;
    }
    IqConsole *console = getIqConsole();
    OdRxObject *database = console ? console->currentDatabase() : nullptr;
    if (!findClipboardGeometry(mime, database)) {
        const QList<QUrl> urls = mime->urls();
        const bool anyDrawing = std::any_of(urls.begin(), urls.end(), [](const QUrl &url) {
            return url.isLocalFile() && isDrawingFileSuffix(QFileInfo(url.toLocalFile()).suffix());
        });
        if (anyDrawing)
            event->acceptProposedAction();
        else
            event->ignore();
        return;
    }
    // The outside "dropgeom" command takes the geometry from the system clipboard.
    if (QApplication::clipboard()->mimeData() != mime) {
        auto *copy = new QMimeData;
        findClipboardGeometry(mime, database, nullptr, copy);
        QApplication::clipboard()->setMimeData(copy);
    }
    m_geometryDrag = true;
    event->acceptProposedAction();
}

void OdqMainWindow::dragLeaveEvent(QDragLeaveEvent *event)
{
    // A geometry drag that leaves must not turn a later file drop into a paste.
    m_geometryDrag = false;
    PxQtRibbonMainWindow::dragLeaveEvent(event);
}

void OdqMainWindow::dropEvent(QDropEvent *event)
{
    if (m_geometryDrag) {
        dropGeometry(event);
        // Whatever became of it, this drag is over.
        m_geometryDrag = false;
        return;
    }
    const QMimeData *mime = event->mimeData();
    IqConsole *console = getIqConsole();
    if (!mime || !mime->hasUrls() || !console) {
        event->ignore();
        return;
    }
    bool posted = false;
    for (const QUrl &url : mime->urls()) {
        // The name's own bytes, as the URL holds them: toLocalFile() would turn bytes that are
        // not UTF-8 into U+FFFD, the name of another file; the open refuses such a name.
        const QString path = localFileBytes(url);
        if (path.isEmpty() || !isDrawingFileSuffix(QFileInfo(path).suffix()))
            continue;
        // The name goes into a quoted command: a quote or line break would change the command.
        if (path.contains(QLatin1Char('"')) || path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r'))) {
            console->printMessage(tr("Cannot open \"%1\": the file name contains a quote or a line break.")
                                      .arg(QDir::toNativeSeparators(path).replace(QLatin1Char('\n'), QLatin1Char(' '))
                                               .replace(QLatin1Char('\r'), QLatin1Char(' '))));
            continue;
        }
        console->postCommand(QStringLiteral("open \"%1\"").arg(path), true,
                             reinterpret_cast<OdRxObject *>(~quintptr(0)), 0);
        posted = true;
    }
    if (posted)
        event->acceptProposedAction();
    else
        PxQtRibbonMainWindow::dropEvent(event);
}

bool OdqMainWindow::dropGeometry(QDropEvent *event)
{
    IqViewSystem *views = getIqViewSystem();
    IqConsole *console = getIqConsole();
    if (!views || !console)
        return false;
    const QPoint global = mapToGlobal(event->pos());
    IqView *view = views->viewAtPoint(global, true, true);
    if (!view || geometryDropsRefused())
        return false;
    OdRxObject *database = view->database();
    double point[3] = {0.0, 0.0, 0.0};
    if (!view->screenToWorld(global, 0, point, 0))
        return false;
    console->executeCommand(dropGeometryCommand(point[0], point[1], point[2]), false, database);
    if (database == console->activeDatabase())
        console->activateDatabase(database);
    event->acceptProposedAction();
    return true;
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
        else if (!isMaximized())
            fitIntoScreen(this); // saved on a larger or less scaled screen
        if (!m_layoutRestored) {
            // No saved layout: panels below the drawings start low, so the drawings get the room.
            QList<QDockWidget *> bottom;
            for (QDockWidget *dock : findChildren<QDockWidget *>())
                if (dock->parentWidget() == this && dockWidgetArea(dock) == Qt::BottomDockWidgetArea && !dock->isFloating())
                    bottom << dock;
            if (!bottom.isEmpty())
                resizeDocks(bottom, QVector<int>(bottom.size(), qMax(120, height() / 5)).toList(), Qt::Vertical);
        }
    }
    PxQtRibbonMainWindow::showEvent(event);
}

void OdqMainWindow::saveWidgetPlacement(QWidget *widget, const QString &key) const
{
    if (!widget)
        return;
    QSettings settings;
    const QString prefix = placementPrefix(key);
    syncSettings(settings, [&] {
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
    });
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
        else
            fitIntoScreen(widget);
        return;
    }
    if (settings.contains(prefix + QLatin1String("pos")) && settings.contains(prefix + QLatin1String("size"))) {
        const QPoint pos = settings.value(prefix + QLatin1String("pos")).toPoint();
        const QSize size = settings.value(prefix + QLatin1String("size")).toSize();
        for (QScreen *screen : QGuiApplication::screens()) {
            if (screen->geometry().contains(pos)) {
                widget->move(pos);
                widget->resize(size);
                fitIntoScreen(widget);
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
    fitIntoScreen(widget);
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
