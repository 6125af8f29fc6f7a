// Runs the launcher as the user would, offscreen, and checks how start-up ends.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class StartupTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void runsScriptAndQuits();
    void earlyEnds_data();
    void earlyEnds();
    void missingStartupModuleIsReported();
    void settingsFileModules();
    void modulesAlongPathPrefix();

private:
    struct Run
    {
        int exitCode = -1;
        QProcess::ExitStatus status = QProcess::CrashExit;
        QStringList messages;
        QString output;
    };
    // Makes a folder that looks like the installed program: a copy of the
    // launcher and links to everything else of the output folder but `omit`.
    QString makeProgramFolder(const QStringList &omit = {});
    Run run(const QString &folder, const QStringList &args, const QStringList &env = {});
    static void writeFile(const QString &path, const QByteArray &content);

    QString m_bin;
    QTemporaryDir m_temp;
    int m_folders = 0;
};

void StartupTest::initTestCase()
{
    m_bin = qEnvironmentVariable("QD_BIN_DIR");
    QVERIFY2(QFile::exists(m_bin + "/quadrel"), qPrintable(m_bin));
    QVERIFY(m_temp.isValid());
}

QString StartupTest::makeProgramFolder(const QStringList &omit)
{
    const QString folder = m_temp.filePath(QString::number(++m_folders));
    QDir().mkpath(folder);
    for (const QString &name : QDir(m_bin).entryList(QDir::Files)) {
        if (omit.contains(name))
            continue;
        if (name == QLatin1String("quadrel"))
            QFile::copy(m_bin + "/" + name, folder + "/" + name);
        else
            QFile::link(m_bin + "/" + name, folder + "/" + name);
    }
    return folder;
}

void StartupTest::writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), qint64(content.size()));
}

StartupTest::Run StartupTest::run(const QString &folder, const QStringList &args, const QStringList &env)
{
    Run result;
    const QString log = folder + "/messages.log";
    QFile::remove(log);
    QProcess process;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("QT_QPA_PLATFORM", "offscreen");
    e.insert("QD_MESSAGE_LOG", log);
    for (const QString &pair : env)
        e.insert(pair.section('=', 0, 0), pair.section('=', 1));
    process.setProcessEnvironment(e);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(folder);
    process.start(folder + "/quadrel", args);
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
    }
    result.exitCode = process.exitCode();
    result.status = process.exitStatus();
    result.output = QString::fromLocal8Bit(process.readAll());
    QFile file(log);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        result.messages = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    return result;
}

void StartupTest::runsScriptAndQuits()
{
    const QString folder = makeProgramFolder();
    writeFile(folder + "/quit.scr", "quit\n");
    const Run r = run(folder, {"/b", folder + "/quit.scr"});
    QVERIFY2(r.status == QProcess::NormalExit, qPrintable(r.output));
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.messages.isEmpty(), qPrintable(r.messages.join('\n')));
}

void StartupTest::earlyEnds_data()
{
    QTest::addColumn<QStringList>("omit");
    QTest::addColumn<bool>("silentConsole");
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    QTest::newRow("console module missing") << QStringList{"ztConsole.dll"} << false << QStringList{} << 0
                                            << "File \"ztConsole.dll\" was not found.";
    QTest::newRow("console not registered") << QStringList{"ztConsole.dll"} << true << QStringList{} << 0 << "";
    QTest::newRow("platform application object fails")
        << QStringList{} << false << QStringList{"QD_TEST_NEW_IAPP_THROWS=1"} << 0 << "";
    // The error leaves main; the launcher reports it and fails.
    QTest::newRow("platform start fails") << QStringList{} << false
                                          << QStringList{"QD_TEST_SERVICES_INIT_THROWS=1"} << 1 << "Error\t";
}

void StartupTest::earlyEnds()
{
    QFETCH(QStringList, omit);
    QFETCH(bool, silentConsole);
    QFETCH(QStringList, env);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    const QString folder = makeProgramFolder(omit);
    if (silentConsole)
        QVERIFY(QFile::link(QStringLiteral(SILENT_CONSOLE_DIR "/ztConsole.dll"), folder + "/ztConsole.dll"));
    const Run r = run(folder, {}, env);
    QVERIFY2(r.status == QProcess::NormalExit, qPrintable(r.output));
    QCOMPARE(r.exitCode, exitCode);
    if (message.isEmpty()) {
        QVERIFY2(r.messages.isEmpty(), qPrintable(r.messages.join('\n')));
    } else {
        QCOMPARE(r.messages.size(), 1);
        QVERIFY2(r.messages.first().contains(message), qPrintable(r.messages.first()));
    }
}

void StartupTest::missingStartupModuleIsReported()
{
    const QString folder = makeProgramFolder({"attrsys.dll", "veskgrips.dll"});
    writeFile(folder + "/quit.scr", "quit\n");
    const Run r = run(folder, {"-b", "quit.scr"});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.messages.size(), 2);
    QVERIFY(r.messages.at(0).endsWith("\tError loading attrsys.dll library."));
    QVERIFY(r.messages.at(1).endsWith("\tError loading veskgrips.dll library."));
}

void StartupTest::settingsFileModules()
{
    const QString folder = makeProgramFolder({"quadrel.ini"});
    writeFile(folder + "/quadrel.ini", "[LoadModules]\nattrsys.dll\nnotThere.dll=1\n");
    writeFile(folder + "/quit.scr", "quit\n");
    const Run r = run(folder, {"/b", "quit.scr"});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.messages.size(), 1);
    QVERIFY2(r.messages.at(0).endsWith("\tError loading notThere.dll library."), qPrintable(r.messages.join('\n')));
}

// Start-up modules are also found in the folders the settings file names.
void StartupTest::modulesAlongPathPrefix()
{
    const QString folder = makeProgramFolder({"quadrel.ini", "attrsys.dll", "veskgrips.dll"});
    QVERIFY(QDir(folder).mkpath("extra/more"));
    QVERIFY(QFile::link(m_bin + "/attrsys.dll", folder + "/extra/attrsys.dll"));
    QVERIFY(QFile::link(m_bin + "/veskgrips.dll", folder + "/extra/more/veskgrips.dll"));
    writeFile(folder + "/quadrel.ini", "[Starter]\nPathPrefix = extra;;extra/more\n");
    writeFile(folder + "/quit.scr", "quit\n");
    const Run r = run(folder, {"/b", "quit.scr"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.messages.isEmpty(), qPrintable(r.messages.join('\n')));
}

QTEST_GUILESS_MAIN(StartupTest)
#include "tst_startup.moc"
