// Runs the launcher as the user would, offscreen, and checks how start-up ends.
#include "ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <sys/stat.h>
#include "EventWait.h"

class StartupTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void runsScriptAndQuits();
    void opensDrawingAndQuits();
    void earlyEnds_data();
    void earlyEnds();
    void terminationDuringOpen();
    void missingStartupModuleIsReported();
    void settingsFileModules();
    void modulesAlongPathPrefix();
    void startupLeavesItsState_data();
    void startupLeavesItsState();
    void terminationClosesTheWindow();
    void terminationCancelsModalDialogs();
    void scriptedSessionKeepsWindowState();
    void pipeNamedAsDrawing();
    void layoutThatStopsTheStartIsSetAside();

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
    // Starts the program of `folder` offscreen, its message boxes logged to
    // messages.log there; `env` adds NAME=value pairs.
    static void start(QProcess &process, const QString &folder, const QStringList &args, const QStringList &env);
    Run run(const QString &folder, const QStringList &args, const QStringList &env = {});
    // A program folder whose settings file loads the recording module.
    QString makeRecordingFolder();
    // Starts the program with the recording module, waits until it has
    // written its record, and returns the record's lines by key.
    QMap<QString, QString> startRecording(QProcess &process, const QString &folder, const QStringList &args,
                                          const QString &waitFor, const QStringList &env = {});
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
    return fillProgramFolder(m_bin, folder, omit) ? folder : QString();
}

void StartupTest::writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), qint64(content.size()));
}

void StartupTest::start(QProcess &process, const QString &folder, const QStringList &args, const QStringList &env)
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("QT_QPA_PLATFORM", "offscreen");
    e.insert("QD_MESSAGE_LOG", folder + "/messages.log");
    for (const QString &pair : env)
        e.insert(pair.section('=', 0, 0), pair.section('=', 1));
    // Under a locale made for the run the C library loads and unloads its own
    // modules, and the leak checker's thread tracer crashes reading their thread
    // storage at exit; it then checks without scanning thread storage.
    if (e.contains("QD_TEST_LOCALE") && e.contains("LSAN_OPTIONS"))
        e.insert("LSAN_OPTIONS", e.value("LSAN_OPTIONS") + ":use_tls=0");
    process.setProcessEnvironment(e);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(folder);
    process.start(folder + "/quadrel", args);
    process.waitForStarted(kEventWait);
}

StartupTest::Run StartupTest::run(const QString &folder, const QStringList &args, const QStringList &env)
{
    Run result;
    const QString log = folder + "/messages.log";
    QFile::remove(log);
    QProcess process;
    start(process, folder, args, env);
    if (!process.waitForFinished(kEventWait)) {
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

void StartupTest::opensDrawingAndQuits()
{
    const QString folder = makeProgramFolder();
    const QString drawing = qEnvironmentVariable("QD_SOURCE_DIR") + "/drawings/sample.dxf";
    QVERIFY(QFile::exists(drawing));
    writeFile(folder + "/open.scr", QStringLiteral("open \"%1\"\nquit\n").arg(drawing).toUtf8());
    const Run r = run(folder, {"/b", folder + "/open.scr"});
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

// True while the process `pid` has the file `path` open or mapped.
static bool holdsFile(qint64 pid, const QString &path)
{
    const QString proc = QStringLiteral("/proc/%1/").arg(pid);
    for (const QFileInfo &fd : QDir(proc + "fd").entryInfoList(QDir::System | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget() == path)
            return true;
    QFile maps(proc + "maps");
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(path.toUtf8());
}

// SIGTERM while a big drawing is being read: the read stops, and the program
// ends normally. (A person's run: in a run without a person an open that
// ends before the signal would leave nothing to do and end the run itself.)
// The waits are bounds far beyond what the program needs, also on a loaded
// machine, not measures of its speed.
void StartupTest::terminationDuringOpen()
{
    const QString folder = makeProgramFolder();
    // The path as /proc shows it: no links in it.
    const QString drawing = QDir(folder).canonicalPath() + "/big.dxf";
    QByteArray text = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < 200000; ++i) {
        const QByteArray x = QByteArray::number(i % 1000), y = QByteArray::number(i / 1000);
        text += "0\nLINE\n8\n0\n10\n" + x + ".25\n20\n" + y + ".75\n30\n0.0\n11\n" + y + ".75\n21\n" + x
                + ".25\n31\n0.0\n";
    }
    writeFile(drawing, text + "0\nENDSEC\n0\nEOF\n");
    QProcess process;
    start(process, folder, {drawing}, {"QD_MESSAGE_LOG="});
    // The read is under way while the program holds the drawing's file.
    bool reading = false;
    QDeadlineTimer deadline(kEventWait);
    while (!reading && !deadline.hasExpired() && process.state() == QProcess::Running) {
        reading = holdsFile(process.processId(), drawing);
        if (!reading)
            QThread::msleep(1);
    }
    QVERIFY2(reading, qPrintable(QString::fromLocal8Bit(process.readAll())));
    process.terminate();
    QVERIFY(process.waitForFinished(kEventWait));
    const QString output = QString::fromLocal8Bit(process.readAll());
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, qPrintable(output));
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

QString StartupTest::makeRecordingFolder()
{
    const QString folder = makeProgramFolder({"quadrel.ini"});
    if (folder.isEmpty() || !addStartupModule(folder, QStringLiteral(RECORDER_DIR "/tstRecorder.dll")))
        return QString();
    return folder;
}

QMap<QString, QString> StartupTest::startRecording(QProcess &process, const QString &folder, const QStringList &args,
                                                   const QString &waitFor, const QStringList &env)
{
    start(process, folder, args,
          QStringList{"QD_RECORD_FILE=" + folder + "/record.txt", "QD_RECORD_WAIT_FOR=" + waitFor} + env);
    QMap<QString, QString> record;
    QFile file(folder + "/record.txt");
    QDeadlineTimer deadline(kEventWait);
    while (!deadline.hasExpired() && process.state() == QProcess::Running) {
        if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            const QByteArray text = file.readAll();
            file.close();
            if (text.endsWith("ready\n")) {
                for (const QString &line : QString::fromUtf8(text).split('\n', Qt::SkipEmptyParts))
                    record.insert(line.section('=', 0, 0), line.section('=', 1));
                break;
            }
        }
        process.waitForFinished(50);
    }
    return record;
}

// What start-up leaves behind once the event loop runs: the numeric locale
// is "C" (also when the tests run under a comma-decimal locale), OSMODE comes
// from the application variables, the status text reached the journal, and
// "open" is queued only when the command line queued nothing. A person's run:
// it stays until the test has looked.
void StartupTest::startupLeavesItsState_data()
{
    QTest::addColumn<bool>("withScript");
    QTest::addColumn<bool>("undoAsked");
    QTest::newRow("no arguments") << false << false;
    QTest::newRow("script") << true << false;
    QTest::newRow("undo module asked for") << false << true;
}

// A user copy of the application variables with "Vars/persistentundo" set,
// made for the shipped document (so start-up adopts it).
static bool writeUndoUserCopy(const QString &path)
{
    QFile shipped(qEnvironmentVariable("QD_SOURCE_DIR") + "/resources/odq_props.xml");
    if (!shipped.open(QIODevice::ReadOnly))
        return false;
    const QByteArray source = shipped.readAll();
    QByteArray copy = source;
    copy.replace("Name=\"persistentundo\" Type=\"bool\" Value=\"false\"", "Name=\"persistentundo\" Type=\"bool\" Value=\"true\"");
    copy.replace("<Properties", "<Properties BaseSize=\"" + QByteArray::number(source.size()) + "\" BaseTime=\"\" BaseHash=\""
                                     + QCryptographicHash::hash(source, QCryptographicHash::Sha256).toHex() + "\"");
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return copy != source && file.open(QIODevice::WriteOnly) && file.write(copy) == copy.size();
}

void StartupTest::startupLeavesItsState()
{
    QFETCH(bool, withScript);
    QFETCH(bool, undoAsked);
    const QString folder = makeRecordingFolder();
    QVERIFY(!folder.isEmpty());
    // The undo module is a copy of the recording module under its name; the
    // copy marks itself when start-up loads it.
    QVERIFY(QFile::copy(QStringLiteral(RECORDER_DIR "/tstRecorder.dll"), folder + "/TD_UndoHistory.tx"));
    const QString userCopy = QDir::homePath() + "/Odq/quadrel/24.8/odq_props.xml";
    QFile::remove(userCopy);
    if (undoAsked)
        QVERIFY(writeUndoUserCopy(userCopy));
    QVERIFY(QDir(folder).mkpath("dir with blank"));
    writeFile(folder + "/dir with blank/s.scr", "commandlinehide\ncommandline\n");
    QProcess process;
    const QStringList args = withScript ? QStringList{"/b", folder + "/dir with blank/s.scr"} : QStringList{};
    const QMap<QString, QString> record =
        startRecording(process, folder, args, withScript ? "commandline|" : "open", {"QD_MESSAGE_LOG="});
    process.kill();
    process.waitForFinished();
    QFile::remove(userCopy);
    QVERIFY2(record.contains("ready"), qPrintable(QString::fromLocal8Bit(process.readAll())));
    QCOMPARE(record.value("persistentundo"), QString::number(int(undoAsked)));
    QCOMPARE(record.value("undo"), QString::number(int(undoAsked)));
    QCOMPARE(record.value("number"), QStringLiteral("12.35"));
    QCOMPARE(record.value("osmode"), QStringLiteral("4133"));
    QVERIFY2(record.value("journal").contains("Please wait..."), qPrintable(record.value("journal")));
    const QString history = record.value("history");
    QCOMPARE(history.contains("open"), !withScript);
    QCOMPARE(history.contains("Script file"), false);
}

// SIGTERM closes the window as a person would: the close sequence runs, the
// window geometry is saved and the program ends normally. (A person's run: the
// open asks in its file dialog; with nobody to answer the run would end itself.)
void StartupTest::terminationClosesTheWindow()
{
    const QString folder = makeRecordingFolder();
    QVERIFY(!folder.isEmpty());
    const QString settings = QDir::homePath() + "/.config/Mereton/Quadrel.conf";
    QFile::remove(settings);
    QFile::remove(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Mereton/Quadrel.conf");
    QProcess process;
    const QMap<QString, QString> record = startRecording(process, folder, {}, "open", {"QD_MESSAGE_LOG="});
    QVERIFY2(record.contains("ready"), qPrintable(QString::fromLocal8Bit(process.readAll())));
    process.terminate();
    QVERIFY(process.waitForFinished(kEventWait));
    const QString output = QString::fromLocal8Bit(process.readAll());
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, qPrintable(output));
    QSettings written("Mereton", "Quadrel");
    QVERIFY2(written.contains("MainWindow/geometry"), qPrintable(written.fileName()));
}

// SIGTERM while a modal dialog is open (the `properties` palette): the dialog is
// cancelled, then the window closes and the program ends normally.
void StartupTest::terminationCancelsModalDialogs()
{
    const QString folder = makeRecordingFolder();
    QVERIFY(!folder.isEmpty());
    const QString drawing = qEnvironmentVariable("QD_SOURCE_DIR") + "/drawings/sample.dxf";
    writeFile(folder + "/palette.scr", QStringLiteral("open \"%1\"\nproperties\n").arg(drawing).toUtf8());
    QProcess process;
    // Without a message log the dialogs are modal for real, as for a person.
    const QMap<QString, QString> record = startRecording(process, folder, {"/b", folder + "/palette.scr"},
                                                         "properties", {"QD_MESSAGE_LOG="});
    QVERIFY2(record.contains("ready"), qPrintable(QString::fromLocal8Bit(process.readAll())));
    // The palette opens from the same script step that the record saw begin.
    QThread::msleep(500);
    process.terminate();
    QVERIFY(process.waitForFinished(kEventWait));
    const QString output = QString::fromLocal8Bit(process.readAll());
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, qPrintable(output));
}

// A whole session from a script: a drawing opened, variables reset, a plotting
// command run, then quit; the window's geometry and dock layout are written.
void StartupTest::scriptedSessionKeepsWindowState()
{
    const QString folder = makeProgramFolder();
    const QString drawing = qEnvironmentVariable("QD_SOURCE_DIR") + "/drawings/sample.dxf";
    const QString layout =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Mereton/Quadrel/panel_state.xml";
    QFile::remove(layout);
    QSettings settings("Mereton", "Quadrel");
    settings.remove("MainWindow/geometry");
    settings.sync();
    // The property services write their category order where the user keeps it.
    const QString categories = QDir::homePath() + "/Odq/prop/prop_categories.txt";
    QVERIFY(QDir().mkpath(QDir::homePath() + "/Odq/prop"));
    QFile::remove(categories);
    writeFile(folder + "/session.scr",
              QStringLiteral("open \"%1\"\nresetvars App\npreview\npagesetup\nquit\n").arg(drawing).toUtf8());
    const Run r = run(folder, {"/b", folder + "/session.scr"});
    QVERIFY2(r.status == QProcess::NormalExit, qPrintable(r.output));
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.messages.isEmpty(), qPrintable(r.messages.join('\n')));
    settings.sync();
    QVERIFY2(settings.contains("MainWindow/geometry"), qPrintable(settings.fileName()));
    QVERIFY2(QFileInfo(layout).size() > 0, qPrintable(layout));
    QVERIFY2(QFileInfo::exists(categories), qPrintable(categories));
}

// A named pipe given as the drawing: the open is refused at once with a message on the
// command line that says what stands there, and the program goes on (a person's run) and
// ends normally.
void StartupTest::pipeNamedAsDrawing()
{
    const QString folder = makeRecordingFolder();
    QVERIFY(!folder.isEmpty());
    const QString pipe = folder + "/x.dxf";
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QProcess process;
    const QMap<QString, QString> record = startRecording(process, folder, {pipe}, "Cannot open", {"QD_MESSAGE_LOG="});
    process.terminate();
    QVERIFY(process.waitForFinished(kEventWait));
    const QString output = QString::fromLocal8Bit(process.readAll());
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, qPrintable(output));
    const QString history = record.value("history");
    QVERIFY2(history.contains(QStringLiteral("Cannot open \"%1\": ").arg(pipe)) && history.contains("it is a pipe, not a file"),
             qPrintable(history + output));
    struct stat st;
    QVERIFY(::stat(QFile::encodeName(pipe).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
}

// A dock layout whose checksum matches but whose state makes Qt's restore crash: the start
// that crashes leaves its mark; the next start skips the layout, sets it aside and ends
// normally, writing a fresh layout at its close.
void StartupTest::layoutThatStopsTheStartIsSetAside()
{
    const QString folder = makeProgramFolder();
    const QString layout =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Mereton/Quadrel/panel_state.xml";
    QFile::remove(layout);
    QFile::remove(layout + ".bad");
    writeFile(folder + "/quit.scr", "quit\n");
    Run r = run(folder, {"/b", folder + "/quit.scr"});
    QVERIFY2(r.status == QProcess::NormalExit && r.exitCode == 0, qPrintable(r.output));

    // Byte 15 of the saved state from 0x00 to 0xFF, under a checksum made for it.
    QFile file(layout);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    file.close();
    const QRegularExpressionMatch match = QRegularExpression("<MainWindow>\\s*([A-Za-z0-9+/=]+)\\s*</MainWindow>").match(text);
    QVERIFY2(match.hasMatch(), qPrintable(text));
    QByteArray state = QByteArray::fromBase64(match.captured(1).toLatin1());
    QCOMPARE(int(state.at(15)), 0);
    state[15] = char(0xFF);
    const QString sum = QString::fromLatin1(QCryptographicHash::hash(state, QCryptographicHash::Sha256).toHex());
    const QByteArray crashing = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                               "<DockPanelState version=\"1\" checksum=\"%1\">\n"
                                               "    <MainWindow>%2</MainWindow>\n</DockPanelState>\n")
                                    .arg(sum, QString::fromLatin1(state.toBase64()))
                                    .toUtf8();
    writeFile(layout, crashing);

    // The restore's marker is the crashed instance's own: its process id in its name.
    const auto markers = [&layout] {
        return QFileInfo(layout).dir().entryList({"panel_state.xml.restoring*"}, QDir::Files | QDir::Hidden);
    };
    r = run(folder, {"/b", folder + "/quit.scr"});
    QVERIFY2(!(r.status == QProcess::NormalExit && r.exitCode == 0), qPrintable(r.output));
    QCOMPARE(markers().size(), 1);
    QVERIFY2(QRegularExpression("^panel_state\\.xml\\.restoring\\.\\d+$").match(markers().first()).hasMatch(),
             qPrintable(markers().first()));

    r = run(folder, {"/b", folder + "/quit.scr"});
    QVERIFY2(r.status == QProcess::NormalExit, qPrintable(r.output));
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.output.contains("kept as " + layout + ".bad"), qPrintable(r.output));
    QCOMPARE(markers(), QStringList());
    QFile aside(layout + ".bad");
    QVERIFY(aside.open(QIODevice::ReadOnly));
    QCOMPARE(aside.readAll(), crashing);
    QVERIFY(QFileInfo(layout).size() > 0);
    QFile fresh(layout);
    QVERIFY(fresh.open(QIODevice::ReadOnly));
    QVERIFY(fresh.readAll() != crashing);
}

QTEST_GUILESS_MAIN(StartupTest)
#include "tst_startup.moc"
