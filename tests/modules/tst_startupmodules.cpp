// Every module of the start-up table has a file in the output folder that the
// platform's dynamic linker loads and unloads; a missing one does not load.
#include <OdqStartup.h>

#include <RxDynamicLinker.h>

#include <QFileInfo>
#include <QtTest>

class StartupModulesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void loads_data();
    void loads();
    void missingModuleDoesNotLoad();

private:
    // Output folder, read from QD_BIN_DIR; each module's file path is this folder joined with the
    // module's table name.
    QString m_bin;
};

void StartupModulesTest::initTestCase()
{
    m_bin = qEnvironmentVariable("QD_BIN_DIR");
    QVERIFY(!m_bin.isEmpty());
    int count = 0;
    // Only the count that startupModules writes is checked here; the returned name table is used
    // by loads_data.
    startupModules(&count);
    QCOMPARE(count, 29);
}

void StartupModulesTest::loads_data()
{
    QTest::addColumn<QString>("name");
    int count = 0;
    const OdChar *const *names = startupModules(&count);
    for (int i = 0; i < count; ++i) {
        const QString name = QString::fromWCharArray(names[i]);
        // Each table entry becomes one data row named after its module, so loads runs once per
        // module and a failure names it.
        QTest::newRow(qPrintable(name)) << name;
    }
}

void StartupModulesTest::loads()
{
    QFETCH(QString, name);
    const QString path = m_bin + QLatin1Char('/') + name;
    // The path is the message, so a failure names the file that is absent from the output folder.
    QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));

    OdRxDynamicLinker *linker = odrxDynamicLinker();
    OdRxModulePtr module = linker->loadApp(OdString(path.toStdWString()), false);
    QVERIFY(!module.isNull());
    QVERIFY(!linker->getModule(OdString(name.toStdWString())).isNull());
    // The test's own reference is dropped before the unload is asked for; the lookup after it must
    // then find nothing.
    module.release();
    QVERIFY(linker->unloadModule(OdString(name.toStdWString())));
    QVERIFY(linker->getModule(OdString(name.toStdWString())).isNull());
}

void StartupModulesTest::missingModuleDoesNotLoad()
{
    const QString path = m_bin + QStringLiteral("/notThere.dll");
    // The file is confirmed absent first, so a null result from loadApp comes from the missing
    // file and nothing else.
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(odrxDynamicLinker()->loadApp(OdString(path.toStdWString()), true).isNull());
}

QTEST_GUILESS_MAIN(StartupModulesTest)
#include "tst_startupmodules.moc"
