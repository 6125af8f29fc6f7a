// The platform's example application services under the application
// services: warning forwarders, the text meter, the hatch-pattern manager
// from its module, the modeler service and the pattern-file look-up.
#include "FakeConsole.h"
#include "OdqApplication.h"
#include "OdqServices.h"

#include <DbObjectId.h>
#include <ExHostAppServices.h>
#include <OdError.h>
#include <RxDynamicLinker.h>

#include <QtTest>

#include <cstdarg>
#include <cwchar>

namespace {

// File name the entities module gets inside the "app" folder when start(true) copies the built
// module there, so the hatch-pattern manager can be loaded from the application folder.
const char *const kEntitiesModuleFile = "TD_DbEntities.tx";

// The lines printed through odPrintConsoleString while a capture lives.
QStringList g_printed;

// Print hook installed by PrintCapture: formats into a 512-wide-character buffer and appends the
// text to g_printed; a negative vswprintf result is clamped to 0, so an empty string is recorded
// while the raw count is still returned.
int capturePrint(const OdChar *format, va_list args)
{
    wchar_t buffer[512];
    const int written = std::vswprintf(buffer, 512, format, args);
    g_printed << QString::fromWCharArray(buffer, qMax(written, 0));
    return written;
}

// The constructor swaps in capturePrint and empties g_printed, and the destructor puts back the
// previous print function, so a capture must live on the stack for exactly the span whose output
// is checked.
struct PrintCapture
{
    PrintCapture() : previous(odExSetPrintConsoleInsideFunc(capturePrint)) { g_printed.clear(); }
    ~PrintCapture() { odExSetPrintConsoleInsideFunc(previous); }
    OdPrintConsoleFunc previous;
};

// The modeler service: remembers what reached it and answers 7.
struct ModelerCall
{
    // Incremented by each TestModeler constructor, so it counts how many service instances were
    // created.
    int created = 0;
    OdRxObject *builder = nullptr;
    // Stays -1 until a call reaches the service; the tests pass 3.
    int kind = -1;
};
ModelerCall g_modeler;

// Registered as a class under kModelerService in modelerService(); it records its arguments in
// g_modeler and returns 7, which differs from the 10 the services give when no service is
// registered.
class TestModeler : public OdModelerGeometryCreator
{
public:
    TestModeler() { ++g_modeler.created; }
    OdResult modelerGeometryCreator(OdRxObject *builder, int kind) override
    {
        g_modeler.builder = builder;
        g_modeler.kind = kind;
        return OdResult(7);
    }
};

// The service name and class name used in modelerService(); cleanup removes both, so every test
// starts without them.
const OdString kModelerService(L"OdModelerGeometryCreator");
const OdString kModelerClass(L"TstHostModeler");

} // namespace

class HostAppServicesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void warningForwarders_data();
    void warningForwarders();
    void meterLines_data();
    void meterLines();
    void meterOfTheServices();
    void hatchPatternManagerFromModule();
    void hatchPatternManagerWithoutModule();
    void unknownClassIsNotCreated();
    void modelerService();
    void patternLookUp_data();
    void patternLookUp();

private:
    // Starts the services with an application folder holding the entities
    // module when `withModule`, and "support" as the support folder.
    void start(bool withModule);

    // Registered with the application as the console in initTestCase; the services' warnings are
    // checked through its printed list, which cleanup empties.
    FakeConsole m_console;
    // Recreated for each test; it holds the "app" and "support" folders that start() points the
    // services at.
    QScopedPointer<QTemporaryDir> m_tree;
};

void HostAppServicesTest::initTestCase()
{
    // Test mode keeps QStandardPaths lookups away from the user's real folders.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(getIqApplication()->registerObject(QStringLiteral(IqConsole_iid), &m_console));
    // DB_ENTITIES_MODULE is a path given at build time; checking it here fails the run with that
    // path as the message instead of later in a copy.
    QVERIFY2(QFileInfo(QStringLiteral(DB_ENTITIES_MODULE)).isFile(), DB_ENTITIES_MODULE);
    // Cleared once for the whole run, so every test sees the same environment whatever the shell
    // had set.
    qunsetenv("ACAD");
}

void HostAppServicesTest::init()
{
    m_tree.reset(new QTemporaryDir);
    QVERIFY(m_tree->isValid());
    QVERIFY(QDir(m_tree->path()).mkpath(QStringLiteral("app")));
    QVERIFY(QDir(m_tree->path()).mkpath(QStringLiteral("support")));
}

void HostAppServicesTest::cleanup()
{
    // The services are shut down before their folders are cleared and the modeler service and
    // class are removed; g_modeler is reset so the next test counts creations from 0.
    odqServices().uninit();
    OdqServices::applicationDir.clear();
    OdqServices::moduleSearchPaths.clear();
    OdqServices::supportPaths.clear();
    odrxServiceDictionary()->remove(kModelerService);
    // The class exists only after modelerService() has registered it, so the deletion is guarded.
    if (odrxClassDictionary()->has(kModelerClass))
        odrxDeleteClass(kModelerClass);
    g_modeler = ModelerCall();
    m_console.printed.clear();
    m_tree.reset();
}

void HostAppServicesTest::start(bool withModule)
{
    const QDir tree(m_tree->path());
    // With the module, a copy goes into "app"; without it, "app" stays empty, so loading the
    // hatch-pattern manager cannot find the module.
    if (withModule)
        QVERIFY(QFile::copy(QStringLiteral(DB_ENTITIES_MODULE), tree.filePath(QStringLiteral("app/")
                                                                               + QLatin1String(kEntitiesModuleFile))));
    // The module search path holds only the application folder, so the module can come only from
    // the copy made above.
    OdqServices::applicationDir = QDir::toNativeSeparators(tree.filePath(QStringLiteral("app")));
    OdqServices::moduleSearchPaths = QStringList{OdqServices::applicationDir};
    OdqServices::supportPaths = QStringList{tree.filePath(QStringLiteral("support"))};
    // The three paths are set before init() so the services start on this test's tree.
    odqServices().init();
    QVERIFY(odqServices().isInitialized());
}

// `form` picks the forwarder; each reaches OdqServices::warning with the
// code's text, shown unless a group is named.
void HostAppServicesTest::warningForwarders_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QStringList>("printed");
    const QString shown = QStringLiteral("Platform Warning: %1\n");
    // Rows naming a group expect no console line; the others expect the console line for
    // eInvalidInput.
    QTest::newRow("code") << "code" << QStringList{shown.arg("Invalid input")};
    QTest::newRow("null group and code") << "null group" << QStringList{shown.arg("Invalid input")};
    QTest::newRow("named group and code") << "named group" << QStringList{};
    // The object form appends the object's handle, "2A" from the id built in warningForwarders().
    QTest::newRow("code and object") << "object" << QStringList{shown.arg("Invalid input (object 2A)")};
    QTest::newRow("named group, code and object") << "named group object" << QStringList{};
}

void HostAppServicesTest::warningForwarders()
{
    QFETCH(QString, form);
    QFETCH(QStringList, printed);
    OdDbDatabasePtr database = OdDbDatabase::createObject();
    // Id built from a fresh database and the handle string "2A", the text expected in the object
    // rows.
    const OdDbObjectId object(database.get(), OdString(L"2A"));
    ExHostAppServices &services = odqServices();
    if (form == QLatin1String("code"))
        services.warning(eInvalidInput);
    else if (form == QLatin1String("null group"))
        services.warning(static_cast<const char *>(nullptr), eInvalidInput);
    else if (form == QLatin1String("named group"))
        services.warning("DWGdirect", eInvalidInput);
    else if (form == QLatin1String("object"))
        services.warning(eInvalidInput, object);
    else
        services.warning("DWGdirect", eInvalidInput, object);
    QCOMPARE(m_console.printed, printed);
}

// `steps` progress steps after setting `limit`; `lines` progress lines result.
void HostAppServicesTest::meterLines_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("steps");
    QTest::addColumn<bool>("disabled");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("last");
    QTest::newRow("limit 100: every step") << 100 << 100 << false << 100 << "> Progress: 100.00%\n";
    // With limit 1000 a progress line comes every seventh or eighth step: after 15 steps the last
    // is step 14 (14/1000 = 1.40%), and after 100 steps it is step 97 (9.70%), 13 lines in all.
    QTest::newRow("limit 1000: every seventh or eighth step") << 1000 << 15 << false << 2 << "> Progress: 1.40%\n";
    QTest::newRow("limit 1000: a hundred steps") << 1000 << 100 << false << 13 << "> Progress: 9.70%\n";
    // Disabled output prints nothing at all, so the last line is the empty string.
    QTest::newRow("output disabled") << 100 << 50 << true << 0 << "";
    // With limit 0 no progress line is printed, and the last line is the limit line itself.
    QTest::newRow("no limit") << 0 << 5 << false << 0 << "> Meter Limit: 0\n";
}

void HostAppServicesTest::meterLines()
{
    QFETCH(int, limit);
    QFETCH(int, steps);
    QFETCH(bool, disabled);
    QFETCH(int, lines);
    QFETCH(QString, last);
    OdStaticRxObject<ExHostAppServices> services;
    // ExHostAppServices acts as its own progress meter; the prefix starts empty and output starts
    // enabled.
    QCOMPARE(services.progressMeter(), static_cast<OdDbHostAppProgressMeter *>(&services));
    QVERIFY(services.meterPrefix().isEmpty());
    QVERIFY(!services.isMeterOutputDisabled());
    services.setMeterPrefix(OdString(L"> "));
    services.setMeterOutputDisabled(disabled);
    // The capture begins after set-up, so only what startMeter and the later calls print is
    // recorded.
    PrintCapture capture;
    services.startMeter(OdString(L"Loading"));
    services.setMeterLimit(limit);
    for (int i = 0; i < steps; ++i)
        services.stepMeter();
    QCOMPARE(services.meterCurrent(), steps);
    const QStringList progress = g_printed.filter(QStringLiteral("Progress:"));
    QCOMPARE(progress.size(), lines);
    // When output is enabled the first two lines are always the start line and the limit line,
    // both carrying the prefix.
    if (!disabled) {
        QCOMPARE(g_printed.value(0), QStringLiteral("> ------- Started Loading\n"));
        QCOMPARE(g_printed.value(1), QStringLiteral("> Meter Limit: %1\n").arg(limit));
    }
    // Last line printed before stopping, or an empty string when nothing was printed.
    QCOMPARE(g_printed.isEmpty() ? QString() : g_printed.last(), last);
    services.stopMeter();
    QCOMPARE(g_printed.isEmpty() ? QString() : g_printed.last(), disabled ? QString() : QStringLiteral("> ------- Stopped\n"));
    // A new limit starts the counts again.
    services.setMeterLimit(100);
    QCOMPARE(services.meterCurrent(), 0);
}

// The application services are their own meter and keep forwarding it to the
// application instead of printing.
void HostAppServicesTest::meterOfTheServices()
{
    OdqServices &services = odqServices();
    // The running application services also hand themselves out as the meter; the whole start,
    // step, stop and release sequence runs under a capture.
    QCOMPARE(services.progressMeter(), static_cast<OdDbHostAppProgressMeter *>(&services));
    PrintCapture capture;
    services.startMeter(OdString(L"Loading"));
    services.setMeterLimit(10);
    services.stepMeter();
    services.stopMeter();
    services.releaseProgressMeter(services.progressMeter());
    QVERIFY(g_printed.isEmpty());
}

void HostAppServicesTest::hatchPatternManagerFromModule()
{
    start(true);
    // Counts the loaded modules before the first request: the first call loads exactly one, and
    // the second returns the same manager without loading another.
    const int loadedBefore = odrxDynamicLinker()->modules().size();
    OdHatchPatternManager *manager = odqServices().hatchPatternManager();
    QVERIFY(manager);
    // The manager is bound to the application services that created it.
    QCOMPARE(manager->applicationService(), static_cast<OdDbHostAppServices *>(&odqServices()));
    QCOMPARE(odrxDynamicLinker()->modules().size(), loadedBefore + 1);
    QCOMPARE(odqServices().hatchPatternManager(), manager);
    QCOMPARE(odrxDynamicLinker()->modules().size(), loadedBefore + 1);
    QVERIFY(odrxClassDictionary()->has(OdString(L"OdHatchPatternManager")));
}

void HostAppServicesTest::hatchPatternManagerWithoutModule()
{
    start(false);
    // Two attempts show that a failed load is not remembered as a success: the second request
    // raises again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool raised = false;
        try {
            odqServices().hatchPatternManager();
        } catch (const OdError &) {
            raised = true;
        }
        QVERIFY(raised);
    }
}

void HostAppServicesTest::unknownClassIsNotCreated()
{
    try {
        // An unknown class name raises an OdError whose description names the class.
        createObjectByClassName(OdString(L"TstNoSuchClass"), OdString());
        QFAIL("no error raised");
    } catch (const OdError &error) {
        QCOMPARE(QString::fromStdWString(error.description().str()), QStringLiteral("TstNoSuchClass class was not found"));
    }
}

void HostAppServicesTest::modelerService()
{
    ExHostAppServices &services = odqServices();
    OdRxObjectPtr builder = OdDbDatabase::createObject();
    // With no service registered the call returns 10 and creates no TestModeler.
    QCOMPARE(int(services.modelerGeometryCreator(builder.get(), 3)), 10);
    QCOMPARE(g_modeler.created, 0);

    // The factory makes an OdRxObjectImpl<TestModeler>; once the class is registered under the
    // service name, the next call creates one instance and passes it the builder and kind.
    OdRxClass *cls = odrxCreateClass(kModelerClass, OdRxObject::desc(),
                                     []() -> OdRxObject * { return new OdRxObjectImpl<TestModeler>; });
    odrxServiceDictionary()->putAt(kModelerService, cls);
    QCOMPARE(int(services.modelerGeometryCreator(builder.get(), 3)), 7);
    QCOMPARE(g_modeler.created, 1);
    QCOMPARE(g_modeler.builder, builder.get());
    QCOMPARE(g_modeler.kind, 3);

    // A service entry that is an object rather than a class makes the call throw
    // OdError_NotThatKindOfClass.
    OdRxObjectPtr notAClass = OdRxObjectImpl<TestModeler>::createObject();
    odrxServiceDictionary()->putAt(kModelerService, notAClass.get());
    QVERIFY_EXCEPTION_THROWN(services.modelerGeometryCreator(builder.get(), 3), OdError_NotThatKindOfClass);
}

// `files` are made in the tree ("app" the application folder, "support" the
// support folder); "@" in `name` stands for the tree. `found` is relative to the tree.
void HostAppServicesTest::patternLookUp_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("found");
    // A bare name is found with ".pat" appended.
    QTest::newRow("plain name") << "brick" << QStringList{"support/brick.pat"} << "support/brick.pat";
    // The application folder is searched before the support folder.
    QTest::newRow("application folder first") << "brick.pat" << QStringList{"support/brick.pat", "app/brick.pat"}
                                              << "app/brick.pat";
    // The parent-folder part is not followed: x.pat at the tree root is not found, but the same
    // name resolves in support when a copy is there.
    QTest::newRow("parent folder not read") << "../x.pat" << QStringList{"x.pat"} << "";
    QTest::newRow("parent folder part dropped") << "../x.pat" << QStringList{"x.pat", "support/x.pat"}
                                                << "support/x.pat";
    // An absolute path is reduced to its file part: the root copy is ignored and support/x.pat is
    // found.
    QTest::newRow("absolute path outside not read") << "@/x.pat" << QStringList{"x.pat"} << "";
    QTest::newRow("absolute path by its file part") << "@/x.pat" << QStringList{"x.pat", "support/x.pat"}
                                                    << "support/x.pat";
    // Names with no usable file part find nothing, even when ".pat" or "..pat" exists in support.
    QTest::newRow("empty file part") << "support/" << QStringList{"support/.pat"} << "";
    QTest::newRow("dot") << "." << QStringList{"support/.pat"} << "";
    QTest::newRow("dot dot") << ".." << QStringList{"support/..pat", "support/.pat"} << "";
    QTest::newRow("dot dot after a folder") << "support/.." << QStringList{"support/..pat"} << "";
}

void HostAppServicesTest::patternLookUp()
{
    QFETCH(QString, name);
    QFETCH(QStringList, files);
    QFETCH(QString, found);
    const QDir tree(m_tree->path());
    // The files are created empty; only their existence matters.
    for (const QString &file : files) {
        QFile out(tree.filePath(file));
        QVERIFY(out.open(QIODevice::WriteOnly));
    }
    start(true);
    // "@" is replaced only after the files are written, as a full path to the tree.
    name.replace(QLatin1Char('@'), tree.path());
    OdHatchPatternManager *manager = odqServices().hatchPatternManager();
    QVERIFY(manager);
    const QString path = QString::fromStdWString(manager->patternFilePath(OdString(name.toStdWString())).str());
    // Compared with forward slashes; an empty path means nothing was found.
    QCOMPARE(QDir::fromNativeSeparators(path), found.isEmpty() ? QString() : tree.filePath(found));
}

int main(int argc, char *argv[])
{
    // The application is built before the test object so that getIqApplication() in initTestCase
    // has an application to register the console with.
    OdqApplication application(argc, argv);
    HostAppServicesTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_hostappservices.moc"
