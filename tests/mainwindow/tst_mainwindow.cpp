// The main window's console check at start and its close sequence.
#include "FakeConsole.h"
#include "OdqApplication.h"
#include "OdqMainWindow.h"

#include <QVeskMessageBox.h>
#include <EdCommand.h>
#include <RxDynamicLinker.h>
#include <RxSystemServices.h>

#include <QCloseEvent>
#include <QDir>
#include <QScreen>
#include <QSettings>
#include <QtTest>

namespace {

// Finds modules only in the folder given, so a test decides what exists.
class FolderServices : public OdRxSystemServices
{
public:
    // Folder that loadModule searches; each test sets it before constructing an OdqMainWindow,
    // because building the window loads modules through these services.
    QString folder;
    // Joins the requested name onto folder and hands the path to loadModuleLib only when that file
    // exists; otherwise it returns null, which is how a test makes a module absent. The silent
    // flag is passed through unchanged.
    OdRxModule *loadModule(const OdString &name, bool silent) override
    {
        const QString file = QDir(folder).filePath(QString::fromStdWString(name.str()));
        return QFile::exists(file) ? loadModuleLib(OdString(file.toStdWString()), silent) : nullptr;
    }
};

// Reads the dictionary stored under "order.stopped" in the system registry and returns the file
// name from each key, in the order keys() yields them; an absent entry gives an empty list.
QStringList stoppedModules()
{
    QStringList names;
    OdRxDictionaryPtr list = OdRxDictionary::cast(odrxSysRegistry()->getAt(OdString(L"order.stopped")));
    if (!list.isNull())
        for (const OdString &key : list->keys())
            names << QFileInfo(QString::fromStdWString(key.mid(4).str())).fileName();
    return names;
}

} // namespace

// Every test sets m_services.folder before it builds a window, and cleanup drops the console
// registration and the stopped-module record so one test or row cannot feed the next.
class MainWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void missingConsoleModule();
    void busyDrawingKeepsWindowOpen_data();
    void busyDrawingKeepsWindowOpen();
    void closeUnloadsModulesLastFirst();
    void widgetPlacement();
    void widgetPlacementCases_data();
    void widgetPlacementCases();
    void widgetPlacementFitsTheScreen_data();
    void widgetPlacementFitsTheScreen();
    void savedWindowGeometryFitsTheScreen();
    void windowDeletedWithoutCloseFreesCommands_data();
    void windowDeletedWithoutCloseFreesCommands();

private:
    // Passed to odInitialize by address, so it must outlive every window; it lives as long as the
    // test object.
    OdStaticRxObject<FolderServices> m_services;
    // Texts of every message box raised, in order; filled by the handler from initTestCase and
    // emptied in cleanup.
    QStringList m_boxes;
};

void MainWindowTest::initTestCase()
{
    // Qt's test mode switches the standard writable locations to test ones.
    QStandardPaths::setTestModeEnabled(true);
    // Placements stored by an earlier run would stand in for the defaults.
    QSettings().clear();
    // From here on every module load goes through FolderServices::loadModule.
    odInitialize(&m_services);
    // Each box is answered with Ok without being shown, so a test never blocks and can compare the
    // texts afterwards.
    vesk_qt_ui_core::setMessageBoxHandler([this](const vesk_qt_ui_core::MessageBoxRequest &r) {
        m_boxes << r.text;
        return QMessageBox::Ok;
    });
}

void MainWindowTest::cleanup()
{
    m_boxes.clear();
    // Tests register a FakeConsole that lives on their stack, so the registration is removed
    // before the next test builds a window.
    getIqApplication()->unregisterObject(QStringLiteral(IqConsole_iid), nullptr);
    // Without this, closeUnloadsModulesLastFirst would also see modules stopped by earlier tests.
    odrxSysRegistry()->remove(OdString(L"order.stopped"));
}

void MainWindowTest::missingConsoleModule()
{
    // A folder under the temp directory that the test never creates, so loadModule returns null
    // for every name.
    m_services.folder = QDir::tempPath() + "/no-modules-here";
    OdqMainWindow window;
    QVERIFY(!window.isInitialized());
    // Exactly one box, and only for the console module.
    QCOMPARE(m_boxes, QStringList{"File \"ztConsole.dll\" was not found."});
}

void MainWindowTest::busyDrawingKeepsWindowOpen_data()
{
    // A drawing open: the state query decides whether "quit" is posted. No
    // drawing but a command running (waiting for input): it is cancelled and
    // the console closes the window once it has ended.
    QTest::addColumn<bool>("drawingOpen");
    QTest::addColumn<bool>("idle");
    QTest::addColumn<bool>("commandRuns");
    QTest::addColumn<QStringList>("posted");
    QTest::addColumn<QStringList>("requests");
    // Nothing posted and no requests, yet the close is still refused, as every row checks.
    QTest::newRow("drawing idle") << true << true << false << QStringList{} << QStringList{};
    QTest::newRow("drawing busy") << true << false << false << QStringList{"^C^C quit"} << QStringList{};
    // Both requests are expected in this order: first "busy", then "cancel+close".
    QTest::newRow("no drawing, a command runs") << false << true << true << QStringList{}
                                                << QStringList{"busy", "cancel+close"};
}

void MainWindowTest::busyDrawingKeepsWindowOpen()
{
    QFETCH(bool, drawingOpen);
    QFETCH(bool, idle);
    QFETCH(bool, commandRuns);
    QFETCH(QStringList, posted);
    QFETCH(QStringList, requests);
    // The console module is found here, unlike in the tests that use the empty folder.
    m_services.folder = QStringLiteral(ORDER_MODULE_DIR);
    FakeConsole console;
    console.drawingOpen = drawingOpen;
    console.drawingIdle = idle;
    console.busy = commandRuns;
    QVERIFY(getIqApplication()->registerObject(QStringLiteral(IqConsole_iid), &console));
    OdqMainWindow window;
    // Removed after construction so the last check sees only what a close would write.
    QSettings().remove("MainWindow/geometry");
    QCloseEvent event;
    // sendEvent delivers synchronously, so the event's accepted flag is final once it returns.
    QApplication::sendEvent(&window, &event);
    QVERIFY(!event.isAccepted());
    QCOMPARE(console.posted, posted);
    QCOMPARE(console.requests, requests);
    // Nothing of the close sequence ran.
    QVERIFY(!QSettings().contains("MainWindow/geometry"));
}

void MainWindowTest::closeUnloadsModulesLastFirst()
{
    m_services.folder = QStringLiteral(ORDER_MODULE_DIR);
    FakeConsole console;
    QVERIFY(getIqApplication()->registerObject(QStringLiteral(IqConsole_iid), &console));
    OdRxDynamicLinker *linker = odrxDynamicLinker();
    // Both modules are loaded before the window exists, so closing it has to stop modules it did
    // not load.
    QVERIFY(!linker->loadApp(OdString(L"tstOrderA.dll")).isNull());
    QVERIFY(!linker->loadApp(OdString(L"tstOrderB.dll")).isNull());
    {
        OdqMainWindow window;
        // A is added first and B second; the expected stop order below is B then A.
        window.addModuleToUnload(L"tstOrderA.dll");
        window.addModuleToUnload(L"tstOrderB.dll");
        QCloseEvent event;
        QApplication::sendEvent(&window, &event);
        QVERIFY(event.isAccepted());
        // The accepted close ran its full sequence, which includes saving the main window's
        // geometry.
        QVERIFY(!QSettings().value("MainWindow/geometry").toByteArray().isEmpty());
    }
    // Checked after the block so the window's destruction has also run.
    QCOMPARE(stoppedModules(), (QStringList{"tstOrderB.dll", "tstOrderA.dll"}));
    QVERIFY(linker->getModule(OdString(L"tstOrderA.dll")).isNull());
}

void MainWindowTest::widgetPlacement()
{
    m_services.folder = QDir::tempPath() + "/no-modules-here";
    OdqMainWindow window;
    // Main window at 900x700; if its frame adds nothing, the 300x200 dialog lands at window.pos()
    // + (300, 250).
    window.setGeometry(100, 100, 900, 700);
    QWidget dialog;
    // Nothing stored: centred on the main window at the default size.
    window.restoreWidgetPlacement(&dialog, "dlg", 300, 200);
    QCOMPARE(dialog.size(), QSize(300, 200));
    QCOMPARE(dialog.pos(), window.pos() + QPoint((window.frameGeometry().width() - 300) / 2,
                                                 (window.frameGeometry().height() - 200) / 2));
    // Saved and restored.
    dialog.setGeometry(20, 30, 400, 250);
    // The key "dlg" is stored under the "dlgMainWindow/" prefix, as the check below shows.
    window.saveWidgetPlacement(&dialog, "dlg");
    QWidget other;
    window.restoreWidgetPlacement(&other, "dlg", 300, 200);
    // The stored size wins over the 300x200 default passed to restore.
    QCOMPARE(other.size(), QSize(400, 250));
    QSettings settings;
    QVERIFY(settings.contains("dlgMainWindow/pos"));
    QVERIFY(!settings.value("dlgMainWindow/maximized").toBool());
}

void MainWindowTest::widgetPlacementCases_data()
{
    // `stored`: "maximized" saves a maximised widget under the key first;
    // "off-screen" stores only a position outside every screen and a size;
    // "nothing" stores nothing.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::newRow("maximised") << "big" << "maximized";
    QTest::newRow("position off every screen") << "lost" << "off-screen";
    QTest::newRow("empty key, nothing stored") << "" << "nothing";
}

void MainWindowTest::widgetPlacementCases()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    m_services.folder = QDir::tempPath() + "/no-modules-here";
    OdqMainWindow window;
    window.setGeometry(100, 100, 900, 700);
    // An empty key stores entries with no prefix, e.g. plain "pos".
    const QString prefix = key.isEmpty() ? QString() : key + "MainWindow/";
    QSettings settings;
    // Values left by earlier rows or runs would change which branch restore takes.
    for (const char *name : {"geometry", "maximized", "pos", "size"})
        settings.remove(prefix + name);
    if (stored == QLatin1String("maximized")) {
        QWidget dialog;
        dialog.setGeometry(20, 30, 400, 250);
        window.saveWidgetPlacement(&dialog, key); // pos and size stored while not maximised
        dialog.showMaximized();
        // Saving again while maximised records the flag and removes pos and size, as the next
        // checks prove.
        window.saveWidgetPlacement(&dialog, key);
        QVERIFY(settings.value(prefix + "maximized").toBool());
        QVERIFY(!settings.contains(prefix + "pos"));
        QVERIFY(!settings.contains(prefix + "size"));
    } else if (stored == QLatin1String("off-screen")) {
        // Far outside any screen, so restore must not use it.
        settings.setValue(prefix + "pos", QPoint(-50000, -50000));
        settings.setValue(prefix + "size", QSize(300, 200));
    }
    QWidget other;
    // A known geometry, so the off-screen row can show that restore left the widget untouched.
    other.setGeometry(10, 20, 123, 77);
    const QRect before = other.geometry();
    window.restoreWidgetPlacement(&other, key, 300, 200);
    if (stored == QLatin1String("maximized")) {
        QVERIFY(other.windowState() & Qt::WindowMaximized);
    } else if (stored == QLatin1String("off-screen")) {
        QCOMPARE(other.geometry(), before);
    } else {
        // Centred on the primary screen at the default size.
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        QCOMPARE(other.size(), QSize(300, 200));
        QCOMPARE(other.pos(), QPoint((screen.width() - 300) / 2, (screen.height() - 200) / 2));
    }
}

void MainWindowTest::widgetPlacementFitsTheScreen_data()
{
    // A placement stored on a larger or less scaled screen, or a default size
    // taken from a main window larger than the screen, as fractions of the
    // available screen area: `stored` says what is stored ("geometry" saves a
    // widget placed there, "pos" stores only position and size, "nothing"
    // gives the default placement on a main window of that size).
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QRectF>("placed");
    QTest::newRow("default, main window larger than the screen") << "nothing" << QRectF(0, 0, 1.5, 1.5);
    QTest::newRow("stored position near the lower right corner") << "pos" << QRectF(0.9, 0.9, 0.5, 0.5);
    QTest::newRow("stored size larger than the screen") << "pos" << QRectF(0.1, 0.1, 1.2, 1.3);
    QTest::newRow("stored geometry larger than the screen") << "geometry" << QRectF(0.1, 0.1, 1.2, 1.3);
}

void MainWindowTest::widgetPlacementFitsTheScreen()
{
    QFETCH(QString, stored);
    QFETCH(QRectF, placed);
    m_services.folder = QDir::tempPath() + "/no-modules-here";
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Fractions become pixels: on an area of 1000x800 at (0,0), (0.9, 0.9, 0.5, 0.5) gives 900,720
    // with size 500x400.
    const QRect rect(area.x() + int(placed.x() * area.width()), area.y() + int(placed.y() * area.height()),
                     int(placed.width() * area.width()), int(placed.height() * area.height()));
    OdqMainWindow window;
    // The window fills the available area unless the "nothing" row resizes it.
    window.setGeometry(area.x(), area.y(), area.width(), area.height());
    QSettings settings;
    for (const char *name : {"geometry", "maximized", "pos", "size"})
        settings.remove(QStringLiteral("fitMainWindow/") + name);
    int defaultWidth = 300;
    int defaultHeight = 200;
    if (stored == QLatin1String("nothing")) {
        window.setGeometry(rect);
        // Default is four fifths of the oversized window: 1.5 x 1000x800 gives 1500x1200, so
        // 1200x960, which must then shrink to 1000x800.
        defaultWidth = rect.width() * 4 / 5;
        defaultHeight = rect.height() * 4 / 5;
    } else if (stored == QLatin1String("pos")) {
        settings.setValue("fitMainWindow/pos", rect.topLeft());
        settings.setValue("fitMainWindow/size", rect.size());
    } else {
        QWidget big;
        big.setGeometry(rect);
        window.saveWidgetPlacement(&big, "fit");
        // Only the geometry entry remains, so restore has to fit a placement read from it alone.
        settings.remove("fitMainWindow/pos");
        settings.remove("fitMainWindow/size");
    }
    QWidget dialog;
    window.restoreWidgetPlacement(&dialog, "fit", defaultWidth, defaultHeight);
    QVERIFY2(area.contains(dialog.geometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(dialog.x())
                            .arg(dialog.y())
                            .arg(dialog.width())
                            .arg(dialog.height())));
    // As large as it was asked to be, up to the screen's area.
    const QSize asked = stored == QLatin1String("nothing") ? QSize(defaultWidth, defaultHeight) : rect.size();
    // boundedTo takes the smaller width and the smaller height, so a placement that fits is not
    // shrunk.
    QCOMPARE(dialog.size(), asked.boundedTo(area.size()));
}

// The main window's geometry saved on a larger screen: the first show puts the
// whole window, its command line at the bottom included, on this screen.
void MainWindowTest::savedWindowGeometryFitsTheScreen()
{
    m_services.folder = QDir::tempPath() + "/no-modules-here";
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    {
        QWidget big;
        // One and a half times the available area, shifted by (40, 30), so it overruns both the
        // right and the bottom edge.
        big.setGeometry(area.x() + 40, area.y() + 30, area.width() * 3 / 2, area.height() * 3 / 2);
        // Written before the window is built, so the window's first show reads it.
        QSettings().setValue("MainWindow/geometry", big.saveGeometry());
    }
    OdqMainWindow window;
    window.show();
    const auto text = [](const QRect &r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    QVERIFY(!window.isMaximized());
    QVERIFY2(area.contains(window.frameGeometry()), qPrintable(text(window.frameGeometry()) + " in " + text(area)));
    window.hide();
    // Removed so later tests start without this oversized placement.
    QSettings().remove("MainWindow/geometry");
}

void MainWindowTest::windowDeletedWithoutCloseFreesCommands_data()
{
    QTest::addColumn<bool>("closed");
    QTest::newRow("deleted without a close") << false;
    QTest::newRow("closed") << true;
}

// The ten commands of the command module are on the stack while the window
// lives, and gone once it has closed or was deleted.
void MainWindowTest::windowDeletedWithoutCloseFreesCommands()
{
    QFETCH(bool, closed);
    const OdChar *const commands[] = {L"plot",   L"pagesetup", L"print", L"preview", L"plotstylemanager",
                                      L"layoutsmanager", L"publish", L"resetvars", L"about", L"Mereton_link"};
    // The console module is looked up in this folder for these rows.
    m_services.folder = QStringLiteral(SILENT_CONSOLE_DIR);
    FakeConsole console;
    QVERIFY(getIqApplication()->registerObject(QStringLiteral(IqConsole_iid), &console));
    {
        OdqMainWindow window;
        QVERIFY(window.isInitialized());
        // The app module is what registered the commands checked next.
        QVERIFY(window.getAppModule());
        for (const OdChar *name : commands)
            QVERIFY2(!odedRegCmds()->lookupCmd(OdString(name)).isNull(), qPrintable(QString::fromWCharArray(name)));
        if (closed) {
            QCloseEvent event;
            QApplication::sendEvent(&window, &event);
            QVERIFY(event.isAccepted());
            // After an accepted close the window no longer holds the app module.
            QVERIFY(!window.getAppModule());
            for (const OdChar *name : commands)
                QVERIFY2(odedRegCmds()->lookupCmd(OdString(name)).isNull(), qPrintable(QString::fromWCharArray(name)));
        }
    }
    // In the "deleted without a close" row only the window's destructor ran, so it alone must have
    // removed the commands.
    for (const OdChar *name : commands)
        QVERIFY2(odedRegCmds()->lookupCmd(OdString(name)).isNull(), qPrintable(QString::fromWCharArray(name)));
    // Unloading the console lets the next row start from a fresh load.
    odrxDynamicLinker()->unloadModule(OdString(L"ztConsole.dll"));
}

int main(int argc, char *argv[])
{
    // Built first, because getIqApplication and the window code rely on the application object.
    OdqApplication app(argc, argv);
    // Organisation and application names decide where every QSettings() in these tests reads and
    // writes.
    QCoreApplication::setOrganizationName("Mereton");
    QCoreApplication::setApplicationName("QuadrelMainWindowTest");
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
