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
#include <QSettings>
#include <QtTest>

namespace {

// Finds modules only in the folder given, so a test decides what exists.
class FolderServices : public OdRxSystemServices
{
public:
    QString folder;
    OdRxModule *loadModule(const OdString &name, bool silent) override
    {
        const QString file = QDir(folder).filePath(QString::fromStdWString(name.str()));
        return QFile::exists(file) ? loadModuleLib(OdString(file.toStdWString()), silent) : nullptr;
    }
};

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
    void windowDeletedWithoutCloseFreesCommands();

private:
    OdStaticRxObject<FolderServices> m_services;
    QStringList m_boxes;
};

void MainWindowTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // Placements stored by an earlier run would stand in for the defaults.
    QSettings().clear();
    odInitialize(&m_services);
    vesk_qt_ui_core::setMessageBoxHandler([this](const vesk_qt_ui_core::MessageBoxRequest &r) {
        m_boxes << r.text;
        return QMessageBox::Ok;
    });
}

void MainWindowTest::cleanup()
{
    m_boxes.clear();
    getIqApplication()->unregisterObject(QStringLiteral(IqConsole_iid), nullptr);
    odrxSysRegistry()->remove(OdString(L"order.stopped"));
}

void MainWindowTest::missingConsoleModule()
{
    m_services.folder = QDir::tempPath() + "/no-modules-here";
    OdqMainWindow window;
    QVERIFY(!window.isInitialized());
    QCOMPARE(m_boxes, QStringList{"File \"ztConsole.dll\" was not found."});
}

void MainWindowTest::busyDrawingKeepsWindowOpen_data()
{
    QTest::addColumn<bool>("idle");
    QTest::addColumn<QStringList>("posted");
    QTest::newRow("drawing idle") << true << QStringList{};
    QTest::newRow("drawing busy") << false << QStringList{"^C^C quit"};
}

void MainWindowTest::busyDrawingKeepsWindowOpen()
{
    QFETCH(bool, idle);
    QFETCH(QStringList, posted);
    m_services.folder = QStringLiteral(ORDER_MODULE_DIR);
    FakeConsole console;
    console.drawingOpen = true;
    console.drawingIdle = idle;
    QVERIFY(getIqApplication()->registerObject(QStringLiteral(IqConsole_iid), &console));
    OdqMainWindow window;
    QCloseEvent event;
    QApplication::sendEvent(&window, &event);
    QVERIFY(!event.isAccepted());
    QCOMPARE(console.posted, posted);
}

void MainWindowTest::closeUnloadsModulesLastFirst()
{
    m_services.folder = QStringLiteral(ORDER_MODULE_DIR);
    FakeConsole console;
    QVERIFY(getIqApplication()->registerObject(QStringLiteral(IqConsole_iid), &console));
    OdRxDynamicLinker *linker = odrxDynamicLinker();
    QVERIFY(!linker->loadApp(OdString(L"tstOrderA.dll")).isNull());
    QVERIFY(!linker->loadApp(OdString(L"tstOrderB.dll")).isNull());
    {
        OdqMainWindow window;
        window.addModuleToUnload(L"tstOrderA.dll");
        window.addModuleToUnload(L"tstOrderB.dll");
        QCloseEvent event;
        QApplication::sendEvent(&window, &event);
        QVERIFY(event.isAccepted());
        QVERIFY(!QSettings().value("MainWindow/geometry").toByteArray().isEmpty());
    }
    QCOMPARE(stoppedModules(), (QStringList{"tstOrderB.dll", "tstOrderA.dll"}));
    QVERIFY(linker->getModule(OdString(L"tstOrderA.dll")).isNull());
}

void MainWindowTest::widgetPlacement()
{
    m_services.folder = QDir::tempPath() + "/no-modules-here";
    OdqMainWindow window;
    window.setGeometry(100, 100, 900, 700);
    QWidget dialog;
    // Nothing stored: centred on the main window at the default size.
    window.restoreWidgetPlacement(&dialog, "dlg", 300, 200);
    QCOMPARE(dialog.size(), QSize(300, 200));
    QCOMPARE(dialog.pos(), window.pos() + QPoint((window.frameGeometry().width() - 300) / 2,
                                                 (window.frameGeometry().height() - 200) / 2));
    // Saved and restored.
    dialog.setGeometry(20, 30, 400, 250);
    window.saveWidgetPlacement(&dialog, "dlg");
    QWidget other;
    window.restoreWidgetPlacement(&other, "dlg", 300, 200);
    QCOMPARE(other.size(), QSize(400, 250));
    QSettings settings;
    QVERIFY(settings.contains("dlgMainWindow/pos"));
    QVERIFY(!settings.value("dlgMainWindow/maximized").toBool());
}

void MainWindowTest::windowDeletedWithoutCloseFreesCommands()
{
    m_services.folder = QStringLiteral(SILENT_CONSOLE_DIR);
    {
        OdqMainWindow window;
        QVERIFY(window.isInitialized());
        QVERIFY(window.getAppModule());
        QVERIFY(!odedRegCmds()->lookupCmd(OdString(L"plot")).isNull());
    }
    QVERIFY(odedRegCmds()->lookupCmd(OdString(L"plot")).isNull());
    QVERIFY(odedRegCmds()->lookupCmd(OdString(L"about")).isNull());
    odrxDynamicLinker()->unloadModule(OdString(L"ztConsole.dll"));
}

int main(int argc, char *argv[])
{
    OdqApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Mereton");
    QCoreApplication::setApplicationName("QuadrelMainWindowTest");
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
