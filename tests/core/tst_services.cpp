// Start-up and shut-down of the application services, and the platform hooks
// and warnings they install.
#include "ExAppServicesImpl.h"
#include "FakeConsole.h"
#include "OdqApplication.h"
#include "OdqServices.h"

#include <DbDatabase.h>
#include <OdError.h>
#include <OdHooks.h>
#include <RxSystemServices.h>
#include <veskPlot.h>
#include <veskQtNotImplemented.h>

#include <algorithm>

#include <QtTest>

// Every test works on the one object odqServices() returns, and cleanup() shuts it down after each
// test, so each test begins with the services not started and the console empty.
class ServicesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void initAndUninitOnce();
    void failedStartIsUndone();
    void failingShutdownStepDoesNotStopTheOthers();
    void extensionClassClashFailsTheStart();
    void missingExtensionClassIsReportedAtShutdown();
    void validatorAfterShutdown();
    void warnings_data();
    void warnings();
    void geometryErrors_data();
    void geometryErrors();
    void traceFromThreads();
    void productTexts();
    void notImplementedOperationsAreReported();

private:
    // Returns the application object that main() creates before the tests run; initTestCase()
    // registers the fake console with it.
    IqApplication *app() { return getIqApplication(); }
    // Collects in printed what the services print and holds in current the object the services see
    // as current; the warning and geometry-error tests check both.
    FakeConsole m_console;
};

void ServicesTest::initTestCase()
{
    // Test mode makes Qt's standard locations point at test folders instead of the user's own.
    QStandardPaths::setTestModeEnabled(true);
    // Registering the fake console under the console interface id makes the services print to it,
    // so tests can compare what was printed; the whole run stops here if the registration fails.
    QVERIFY(app()->registerObject(QStringLiteral(IqConsole_iid), &m_console));
}

void ServicesTest::cleanup()
{
    // Both failure switches are cleared before the shut-down below, so a test that set one cannot
    // make this uninit fail.
    qunsetenv("QD_TEST_VESKPLOT_INIT_THROWS");
    qunsetenv("QD_TEST_VESKPLOT_UNINIT_THROWS");
    // uninit() is also called after tests that never started the services or already shut them
    // down; initAndUninitOnce shows this is allowed.
    odqServices().uninit();
    // Clearing here means each test compares only its own output.
    m_console.printed.clear();
}

void ServicesTest::initAndUninitOnce()
{
    OdqServices &services = odqServices();
    services.init();
    QVERIFY(services.isInitialized());
    QVERIFY(odrxSystemServices());
    QVERIFY(exAppServicesRegistered());
    QVERIFY(veskPlotInitialized());
    services.uninit();
    QVERIFY(!services.isInitialized());
    QVERIFY(!odrxSystemServices());
    QVERIFY(!exAppServicesRegistered());
    QVERIFY(!veskPlotInitialized());
    // A second shut-down finds nothing to do and raises nothing.
    services.uninit();
    QVERIFY(!odrxSystemServices());
}

// A step that fails after the platform started leaves nothing started, and a
// later start succeeds.
void ServicesTest::failedStartIsUndone()
{
    OdqServices &services = odqServices();
    qputenv("QD_TEST_VESKPLOT_INIT_THROWS", "1");
    // The environment switch makes the plot module's start throw, and init() lets that OdError out
    // to the caller.
    QVERIFY_EXCEPTION_THROWN(services.init(), OdError);
    QVERIFY(!services.isInitialized());
    // The platform started before the failing step and was shut down again, so nothing stays
    // started.
    QVERIFY(!odrxSystemServices());
    QVERIFY(!exAppServicesRegistered());
    // Without clearing the switch, the retry would fail in the same way.
    qunsetenv("QD_TEST_VESKPLOT_INIT_THROWS");
    services.init();
    QVERIFY(services.isInitialized());
    QVERIFY(exAppServicesRegistered());
}

void ServicesTest::failingShutdownStepDoesNotStopTheOthers()
{
    OdqServices &services = odqServices();
    services.init();
    // The plot module's shut-down throws, yet uninit() itself must not throw; an escaping
    // exception would fail this test.
    qputenv("QD_TEST_VESKPLOT_UNINIT_THROWS", "1");
    services.uninit();
    QVERIFY(!services.isInitialized());
    // These two steps come after the failing one and still ran.
    QVERIFY(!exAppServicesRegistered());
    QVERIFY(!odrxSystemServices());
}

// A class of the extension services made by someone else stops the start
// with 314; nothing is left started, and the start succeeds once it is gone.
void ServicesTest::extensionClassClashFailsTheStart()
{
    OdqServices &services = odqServices();
    // Registering a class under the name of the implementation before the start makes the
    // services' own registration of that class clash.
    odrxCreateClass(OdString(L"ExAppServicesImpl"), OdRxObject::desc());
    try {
        services.init();
        QFAIL("the start succeeded over a class of the extension services");
    } catch (const OdError &error) {
        QCOMPARE(int(error.code()), 314);
    }
    QVERIFY(!services.isInitialized());
    QVERIFY(!odrxSystemServices());
    QVERIFY(!exAppServicesRegistered());
    // Once the stray class is removed, the services can register their own again.
    odrxDeleteClass(OdString(L"ExAppServicesImpl"));
    services.init();
    QVERIFY(exAppServicesRegistered());
}

// A class removed behind the services' back makes their removal fail with 255,
// which the shut-down reports; the later steps still run.
void ServicesTest::missingExtensionClassIsReportedAtShutdown()
{
    OdqServices &services = odqServices();
    services.init();
    // The services' own class is removed here, so removing it again at shut-down fails.
    odrxDeleteClass(OdString(L"ExAppServices"));
    // The whole of the platform's text, not its first character.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Shut-down step failed: \\w+ \\w+")));
    services.uninit();
    QVERIFY(!exAppServicesRegistered());
    QVERIFY(!odrxSystemServices());
    // The implementation class is gone as well, so the step after the failed one still ran.
    QVERIFY(!odrxClassDictionary()->has(OdString(L"ExAppServicesImpl")));
}

void ServicesTest::validatorAfterShutdown()
{
    OdqServices &services = odqServices();
    services.init();
    QVERIFY(services.plotSettingsValidator());
    services.uninit();
    QVERIFY(!veskPlotInitialized());
    // Asking for the validator after shut-down returns one without starting the plot module again,
    // as the next check shows.
    QVERIFY(services.plotSettingsValidator());
    QVERIFY(!veskPlotInitialized());
}

void ServicesTest::warnings_data()
{
    QTest::addColumn<QByteArray>("group");
    // Needed because QByteArray().constData() gives an empty string, not a null pointer, so the
    // null case cannot be carried in the group column itself.
    QTest::addColumn<bool>("nullGroup");
    QTest::addColumn<QStringList>("printed");
    QTest::newRow("no group") << QByteArray() << true << QStringList{"Platform Warning: disk nearly full\n"};
    QTest::newRow("empty group") << QByteArray("") << false << QStringList{"Platform Warning: disk nearly full\n"};
    // A warning in this named group prints nothing, while a null or empty group prints it.
    QTest::newRow("named group suppressed") << QByteArray("DWGdirect") << false << QStringList{};
}

void ServicesTest::warnings()
{
    QFETCH(QByteArray, group);
    QFETCH(bool, nullGroup);
    QFETCH(QStringList, printed);
    // The services are not started for this test; warning() prints without init().
    odqServices().warning(nullGroup ? nullptr : group.constData(), OdString(L"disk nearly full"));
    // The text gets the prefix "Platform Warning: " and a closing newline.
    QCOMPARE(m_console.printed, printed);
}

// A geometry error is reported only while a drawing database is current, also
// when it comes from a worker thread.
void ServicesTest::geometryErrors_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("fromWorker");
    QTest::addColumn<bool>("reported");
    QTest::newRow("nothing current") << "none" << false << false;
    QTest::newRow("another object current") << "other" << false << false;
    QTest::newRow("a drawing current") << "drawing" << false << true;
    QTest::newRow("a drawing current, from a worker") << "drawing" << true << true;
    QTest::newRow("another object current, from a worker") << "other" << true << false;
}

void ServicesTest::geometryErrors()
{
    QFETCH(QString, current);
    QFETCH(bool, fromWorker);
    QFETCH(bool, reported);
    // The drawing lives for the whole row, since the console holds only a raw pointer to it.
    OdDbDatabasePtr drawing = OdRxObjectImpl<OdDbDatabase>::createObject();
    // Three cases: the drawing database, another platform object (the system registry), or nothing
    // at all.
    m_console.current = current == QLatin1String("drawing") ? static_cast<OdRxObject *>(drawing.get())
                        : current == QLatin1String("other") ? static_cast<OdRxObject *>(odrxSysRegistry())
                                                            : nullptr;
    odqServices().init();
    if (fromWorker) {
        // Raises the error on a thread other than the one that owns the console.
        QScopedPointer<QThread> worker(QThread::create([] { odGeError(eInvalidInput); }));
        worker->start();
        QVERIFY(worker->wait(30000));
    } else {
        odGeError(eInvalidInput);
    }
    // Pending events are processed, so a report that reaches the console through the event loop is
    // printed before the check.
    QCoreApplication::processEvents();
    // Cleared before drawing goes out of scope, so the console never holds a pointer to a freed
    // database.
    m_console.current = nullptr;
    // The expected text uses the platform's own description of eInvalidInput, so the test does not
    // depend on its wording.
    const QString text = QStringLiteral("Platform Ge error: %1\n")
                             .arg(QString::fromStdWString(OdError(eInvalidInput).description().str()));
    QCOMPARE(m_console.printed, reported ? QStringList{text} : QStringList{});
}

// Traces may come from any thread; every line reaches the trace file whole.
void ServicesTest::traceFromThreads()
{
    // The trace file is written under the home folder, in Odq/trace/trace.txt, so the folder must
    // exist first.
    QVERIFY(QDir().mkpath(QDir::homePath() + "/Odq/trace"));
    odqServices().init();
    QList<QThread *> threads;
    // Four threads each write 200 lines, 800 lines in all.
    for (int t = 0; t < 4; ++t) {
        threads << QThread::create([t] {
            for (int i = 0; i < 200; ++i)
                odTrace(L"thread %d line %d", t, i);
        });
        threads.last()->start();
    }
    for (QThread *thread : threads) {
        QVERIFY(thread->wait(30000));
        delete thread;
    }
    QFile file(QDir::homePath() + "/Odq/trace/trace.txt");
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    // SkipEmptyParts drops the empty piece after the final newline.
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    // 4 × 200 = 800; a lost line gives fewer, and a line split by another thread's write gives
    // more.
    QCOMPARE(lines.size(), 800);
    for (const QString &line : lines)
        QVERIFY2(QRegularExpression("^thread \\d line \\d+$").match(line).hasMatch(), qPrintable(line));
}

void ServicesTest::productTexts()
{
    OdqServices &services = odqServices();
    QCOMPARE(QString::fromWCharArray(services.program().c_str()), QStringLiteral("Quadrel"));
    QCOMPARE(QString::fromWCharArray(services.companyName().c_str()), QStringLiteral("Mereton"));
    // The product text is one ProductInformation element with its attributes in this fixed order.
    QCOMPARE(QString::fromWCharArray(services.product().c_str()),
             QStringLiteral("<ProductInformation name =\"Quadrel\" build_version=\"1.0.7182.4217\" "
                            "registry_version=\"0.0\" install_id_string=\"\" registry_localeID=\"1033\"/>"));
    // The services object serves as its own progress meter.
    QCOMPARE(services.progressMeter(), static_cast<OdDbHostAppProgressMeter *>(&services));
    // Without a drawing database in the console there is no current database.
    QVERIFY(!services.currentDatabase());
}

void ServicesTest::notImplementedOperationsAreReported()
{
    OdqServices &services = odqServices();
    // Calling these operations records their qualified names in reportedOperations();
    // createDatabaseNotFire also returns a null database.
    services.reinitRegSysVarsValues();
    QVERIFY(!services.createDatabaseNotFire());
    const std::vector<std::wstring> reported = reportedOperations();
    QVERIFY(std::find(reported.begin(), reported.end(), L"OdqServices::reinitRegSysVarsValues") != reported.end());
    QVERIFY(std::find(reported.begin(), reported.end(), L"OdqServices::createDatabaseNotFire") != reported.end());
}

int main(int argc, char *argv[])
{
    // Must exist before the test object, because getIqApplication() must find it when
    // initTestCase() registers the console.
    OdqApplication application(argc, argv);
    ServicesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_services.moc"
