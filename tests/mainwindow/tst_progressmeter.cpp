// The main window's progress meter: console echo lines, the meter window, delayed
// hiding, "Vars/meter" changing during a meter, and a meter driven from a worker thread.
#include "FakeConsole.h"
#include "NoModuleServices.h"
#include "IqAppProps.h"
#include "OdqApplication.h"
#include "OdqMainWindow.h"
#include "OdqServices.h"

#include <QVeskMessageBox.h>
#include <RxSystemServices.h>

#include <DbHostAppServices.h>

#include <QProgressBar>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include "EventWait.h"

namespace {

// Application variables with a settable "Vars/meter"; counts reads from other threads.
class FakeAppProps : public QObject, public IqAppProps
{
    Q_OBJECT
    Q_INTERFACES(IqAppProps)
public:
    std::atomic<int> meter{0};
    std::atomic<int> readsOffThread{0};

    OdArray<OdString> subPaths(const OdString &, bool) override { return {}; }
    int typeOf(const OdString &) override { return 0; }
    bool isHidden(const OdString &) override { return false; }
    bool set(const OdString &, const OdVariant &, const OdString &) override { return false; }
    OdString toString(const OdString &, const OdString &d) override { return d; }
    bool toBool(const OdString &, bool d) override { return d; }
    int toInt(const OdString &path, int d) override
    {
        if (QThread::currentThread() != thread())
            ++readsOffThread;
        return path == OdString(L"Vars/meter") ? meter.load() : d;
    }
    double toDouble(const OdString &, double d) override { return d; }
    unsigned toColorref(const OdString &, unsigned d) override { return d; }
};

QStringList progressLines(const QStringList &printed)
{
    QStringList lines;
    for (const QString &line : printed)
        if (line.startsWith("\nProgress: "))
            lines << line.mid(11);
    return lines;
}

// Writes down, for every paint of the meter's bar, the value it showed.
class BarPaints : public QObject
{
public:
    QList<int> values;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->objectName() == QLatin1String("meterBar"))
            values << static_cast<QProgressBar *>(watched)->value();
        return false;
    }
};

// A drawing of `lines` LINE entities.
QByteArray drawingOfLines(int lines)
{
    QByteArray text = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < lines; ++i)
        text += "0\nLINE\n8\n0\n10\n" + QByteArray::number(i) + "\n20\n0\n11\n" + QByteArray::number(i)
                + "\n21\n5\n";
    return text + "0\nENDSEC\n0\nEOF\n";
}

} // namespace

class ProgressMeterTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void echoLines_data();
    void echoLines();
    void nothingShownWithoutFlags();
    void windowFollowsTheMeter();
    void delayedHideSparesNewMeter();
    void secondLimitCompletesShownMeter();
    void flagsChangeDuringMeter_data();
    void flagsChangeDuringMeter();
    void workerThreadEchoesOnGuiThread();
    void resizeKeepsBottomCentre();
    void negativeLimitReadsAs100();
    void readingPaintsTheMeter_data();
    void readingPaintsTheMeter();
    void plotsDriveTheMeter();

private:
    QWidget *meterWindow() { return m_window->findChild<QWidget *>("meterWindow"); }
    QProgressBar *meterBar() { return m_window->findChild<QProgressBar *>("meterBar"); }

    OdStaticRxObject<NoModuleServices> m_services;
    FakeConsole m_console;
    FakeAppProps m_props;
    QScopedPointer<OdqMainWindow> m_window;
};

void ProgressMeterTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    odInitialize(&m_services);
    vesk_qt_ui_core::setMessageBoxHandler([](const vesk_qt_ui_core::MessageBoxRequest &) { return QMessageBox::Ok; });
    QVERIFY(getIqApplication()->registerObject(QStringLiteral(IqConsole_iid), &m_console));
    QVERIFY(getIqApplication()->registerObject(QStringLiteral(IqAppProps_iid), &m_props));
}

void ProgressMeterTest::cleanupTestCase()
{
    getIqApplication()->unregisterObject(QStringLiteral(IqAppProps_iid), &m_props);
    getIqApplication()->unregisterObject(QStringLiteral(IqConsole_iid), &m_console);
    odUninitialize();
}

void ProgressMeterTest::init()
{
    m_console.printed.clear();
    m_console.printedFromOtherThread = false;
    m_props.meter = 0;
    m_window.reset(new OdqMainWindow);
    m_window->resize(800, 600);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.data(), kEventWait));
}

void ProgressMeterTest::cleanup()
{
    m_window.reset();
}

void ProgressMeterTest::echoLines_data()
{
    QTest::addColumn<uint>("limit");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::newRow("0 is 100") << 0u << 100 << "1.00%" << "100.00%";
    QTest::newRow("142 every step") << 142u << 142 << "0.70%" << "100.00%";
    QTest::newRow("143 every second step") << 143u << 71 << "1.40%" << "99.30%";
    QTest::newRow("1000") << 1000u << 133 << "0.70%" << "99.90%";
}

void ProgressMeterTest::echoLines()
{
    QFETCH(uint, limit);
    QFETCH(int, lines);
    QFETCH(QString, first);
    QFETCH(QString, last);
    m_props.meter = 2;
    m_window->startMeter("Loading");
    m_window->setMeterLimit(limit);
    for (uint i = 0; i < (limit ? limit : 100) + 5; ++i) // steps beyond the limit are ignored
        m_window->stepMeter();
    m_window->stopMeter(0);
    const QStringList progress = progressLines(m_console.printed);
    QCOMPARE(progress.size(), lines);
    QCOMPARE(progress.first(), first);
    QCOMPARE(progress.last(), last);
    QCOMPARE(m_console.printed.first(), QString("\n------- Started Loading"));
    QCOMPARE(m_console.printed.at(1), QString("\nMeter Limit: %1").arg(limit ? limit : 100));
    QCOMPARE(m_console.printed.last(), QString("\n------- Stopped"));
    QVERIFY(!meterWindow());
}

void ProgressMeterTest::nothingShownWithoutFlags()
{
    m_window->startMeter("Quiet");
    m_window->setMeterLimit(10);
    for (int i = 0; i < 10; ++i)
        m_window->stepMeter();
    m_window->stopMeter(0);
    QCOMPARE(m_console.printed, QStringList{});
    QVERIFY(!meterWindow());
    // The counters advanced: the meter is complete, so the next start is a new meter
    // and reads the flags again.
    m_props.meter = 2;
    m_window->startMeter("Next");
    QCOMPARE(m_console.printed, QStringList{"\n------- Started Next"});
}

void ProgressMeterTest::windowFollowsTheMeter()
{
    m_props.meter = 1;
    m_window->startMeter("Reading");
    QVERIFY(meterWindow());
    QVERIFY(meterWindow()->isHidden());
    QCOMPARE(meterBar()->format(), QString("Reading: %p%"));
    m_window->setMeterLimit(4);
    QVERIFY(meterWindow()->isVisible());
    QCOMPARE(meterBar()->maximum(), 4);
    m_window->stepMeter();
    m_window->stepMeter();
    QCOMPARE(meterBar()->value(), 2);
    m_window->stopMeter(0);
    QCOMPARE(meterBar()->value(), 4);
    QVERIFY(meterWindow()->isHidden());
    QCOMPARE(m_console.printed, QStringList{});
}

void ProgressMeterTest::delayedHideSparesNewMeter()
{
    m_props.meter = 1;
    m_window->startMeter("First");
    m_window->setMeterLimit(2);
    m_window->stopMeter(50);
    QVERIFY(meterWindow()->isVisible());
    // Another meter starts and gets steps before the delayed hide fires.
    m_window->startMeter("Second");
    m_window->setMeterLimit(5);
    m_window->stepMeter();
    QTest::qWait(120);
    QVERIFY(meterWindow()->isVisible());
    // Its own delayed hide does hide it.
    m_window->stopMeter(30);
    QTRY_VERIFY_WITH_TIMEOUT(meterWindow()->isHidden(), kEventWait);
}

void ProgressMeterTest::secondLimitCompletesShownMeter()
{
    m_props.meter = 1;
    m_window->startMeter("Steps");
    m_window->setMeterLimit(10);
    m_window->stepMeter();
    QVERIFY(meterWindow()->isVisible());
    m_window->setMeterLimit(20);
    QVERIFY(meterWindow()->isHidden());
    m_window->stepMeter();
    QVERIFY(meterWindow()->isHidden());
    QCOMPARE(meterBar()->maximum(), 20);
}

void ProgressMeterTest::flagsChangeDuringMeter_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::newRow("0 to 1") << 0 << 1;
    QTest::newRow("1 to 0") << 1 << 0;
    QTest::newRow("3 to 0") << 3 << 0;
}

void ProgressMeterTest::flagsChangeDuringMeter()
{
    QFETCH(int, before);
    QFETCH(int, after);
    m_props.meter = before;
    m_window->startMeter("Changing");
    m_window->setMeterLimit(3);
    m_props.meter = after;
    m_window->setMeterLimit(6); // reads the flags again
    for (int i = 0; i < 6; ++i)
        m_window->stepMeter();
    m_window->stopMeter(0);
    // Whatever was made is hidden at the end; nothing was made that was never asked for.
    if (QWidget *window = meterWindow())
        QVERIFY(window->isHidden());
    else
        QVERIFY(!(before & 1));
    // The meter is complete: a new one starts cleanly with the current flags.
    m_props.meter = 1;
    m_window->startMeter("Clean");
    m_window->setMeterLimit(2);
    QVERIFY(meterWindow() && meterWindow()->isVisible());
    m_window->stopMeter(0);
    QVERIFY(meterWindow()->isHidden());
}

void ProgressMeterTest::workerThreadEchoesOnGuiThread()
{
    m_props.meter = 3;
    // The GUI thread reads the flags once; the worker keeps that copy.
    m_window->startMeter("Gui");
    m_window->stopMeter(0);
    m_console.printed.clear();
    OdqMainWindow *window = m_window.data();
    QThread *worker = QThread::create([window] {
        window->startMeter("Worker");
        window->setMeterLimit(50);
        for (int i = 0; i < 50; ++i)
            window->stepMeter();
        window->stopMeter(500);
    });
    worker->start();
    QVERIFY(worker->wait(10000));
    delete worker;
    QCOMPARE(m_props.readsOffThread.load(), 0);
    QVERIFY(!meterWindow() || meterWindow()->isHidden());
    QTRY_COMPARE_WITH_TIMEOUT(m_console.printed.size(), 2 + 50 + 1, kEventWait);
    QVERIFY(!m_console.printedFromOtherThread);
    QCOMPARE(m_console.printed.first(), QString("\n------- Started Worker"));
    QCOMPARE(m_console.printed.last(), QString("\n------- Stopped"));
    // The worker completed its meter: the GUI starts a new one and shows it.
    m_window->startMeter("After");
    m_window->setMeterLimit(3);
    QVERIFY(meterWindow()->isVisible());
    m_window->stopMeter(0);
}

void ProgressMeterTest::resizeKeepsBottomCentre()
{
    m_props.meter = 1;
    m_window->startMeter("Placed");
    m_window->setMeterLimit(3);
    QWidget *meter = meterWindow();
    QVERIFY(meter);
    auto expected = [&] {
        return m_window->mapToGlobal(
            QPoint(m_window->width() / 2 - meter->width() / 2, m_window->height() - meter->height()));
    };
    QCOMPARE(meter->pos(), expected());
    m_window->resize(1000, 700);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->size(), QSize(1000, 700), kEventWait);
    QCOMPARE(meter->pos(), expected());
    m_window->stopMeter(0);
}

// The services take the platform's signed limit; the window counts unsigned steps.
void ProgressMeterTest::negativeLimitReadsAs100()
{
    static_cast<OdqApplication *>(getIqApplication())->setActiveMainWindow(m_window.data());
    m_props.meter = 2;
    IqApplication *app = getIqApplication();
    app->startMeter("Negative");
    app->setMeterLimit(-1);
    for (int i = 0; i < 150; ++i)
        app->stepMeter();
    QCOMPARE(m_console.printed.at(1), QString("\nMeter Limit: 100"));
    QCOMPARE(progressLines(m_console.printed).size(), 100);
}

// A plot of three sheets, as the plotting library reports it (start, each
// sheet, end), starts the meter with its own text, steps it once a sheet and
// stops it.
void ProgressMeterTest::plotsDriveTheMeter()
{
    static_cast<OdqApplication *>(getIqApplication())->setActiveMainWindow(m_window.data());
    m_props.meter = 2;
    auto *services = dynamic_cast<OdDbHostAppServices *>(getIqApplication()->appServices());
    QVERIFY(services);
    const std::function<void(int, int)> report = plotMeterHandler(services);
    for (int done : {0, 1, 2, 3, -1})
        report(done, 3);
    QCOMPARE(m_console.printed.value(0), QString("\n------- Started Plotting"));
    QCOMPARE(m_console.printed.value(1), QString("\nMeter Limit: 3"));
    QCOMPARE(progressLines(m_console.printed).size(), 3);
    QCOMPARE(m_console.printed.last(), QString("\n------- Stopped"));
}

void ProgressMeterTest::readingPaintsTheMeter_data()
{
    // The least time between two paints at the meter's steps, and the paints
    // the read makes at most (0: no limit): without an interval every step
    // paints; with one far beyond the read, the bar paints when it shows and
    // at the end, and the echoed lines stay the same.
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("mostPaints");
    QTest::newRow("a paint at every step") << 0 << 0;
    QTest::newRow("a paint an hour") << 3600 * 1000 << 2;
}

// A drawing read on the GUI thread drives the meter through the application's
// services: the bar is painted at its steps while the read runs, although the
// event loop does not run inside the read; a posted call and a timer wait until
// the read has ended.
void ProgressMeterTest::readingPaintsTheMeter()
{
    QFETCH(int, interval);
    QFETCH(int, mostPaints);
    static_cast<OdqApplication *>(getIqApplication())->setActiveMainWindow(m_window.data());
    m_window->setMeterPaintInterval(interval);
    m_props.meter = 3;
    QTemporaryDir dir;
    QFile file(dir.filePath("lines.dxf"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(drawingOfLines(5000));
    file.close();
    auto *services = dynamic_cast<OdDbHostAppServices *>(getIqApplication()->appServices());
    QVERIFY(services);

    BarPaints paints;
    qApp->installEventFilter(&paints);
    bool reading = true;
    QStringList ranInside;
    int ranAfter = 0;
    auto ran = [&](const QString &what) {
        if (reading)
            ranInside << what;
        else
            ++ranAfter;
    };
    QMetaObject::invokeMethod(this, [&] { ran("posted call"); }, Qt::QueuedConnection);
    QTimer::singleShot(0, this, [&] { ran("timer"); });
    OdDbDatabasePtr database = services->readFile(OdString(file.fileName().toStdWString()));
    reading = false;
    qApp->removeEventFilter(&paints);

    QCOMPARE(database->numEntities(), 5000);
    QCOMPARE(ranInside, QStringList{});
    // The bar showed the read's progress as it went, step by step up to the end.
    if (mostPaints == 0)
        QVERIFY2(paints.values.size() >= 50, qPrintable(QString::number(paints.values.size())));
    else
        QVERIFY2(!paints.values.isEmpty() && paints.values.size() <= mostPaints,
                 qPrintable(QString::number(paints.values.size())));
    QVERIFY(std::is_sorted(paints.values.begin(), paints.values.end()));
    QCOMPARE(paints.values.last(), 100);
    QCOMPARE(m_console.printed.first(), QString("\n------- Started Reading lines.dxf"));
    QCOMPARE(m_console.printed.at(1), QString("\nMeter Limit: 100"));
    QCOMPARE(progressLines(m_console.printed).size(), 100);
    QCOMPARE(m_console.printed.last(), QString("\n------- Stopped"));
    // The window goes after the services' delay of 500 ms.
    QVERIFY(meterWindow()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(meterWindow()->isHidden(), kEventWait);
    QCOMPARE(ranAfter, 2);
}

int main(int argc, char *argv[])
{
    OdqApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Mereton");
    QCoreApplication::setApplicationName("QuadrelProgressMeterTest");
    ProgressMeterTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_progressmeter.moc"
