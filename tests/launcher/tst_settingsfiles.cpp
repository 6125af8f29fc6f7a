// The Qt settings files as a person meets them: whatever stands in their place, the program
// starts and quits by itself and says what it set aside; a full disk leaves the file as it
// was; a file written before is read and kept as it is.
#include "FileSizeLimit.h"
#include "KVFileFixtures.h"
#include "ProgramFolder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <cerrno>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <vector>
#include <unistd.h>
#include "EventWait.h"

namespace {

// What stands in a settings file's place; DeviceLink is a link to a device node of the test's
// own (the numbers of /dev/zero), so that a program that wrote through it could not harm the
// system's node; LinkLoop is a link to itself.
enum Occupant { Pipe, DeviceLink, Folder, Oversized, LinkLoop };

QString configFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

bool isDevice(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISCHR(info.st_mode);
}

} // namespace

class SettingsFilesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void occupantIsSetAside_data();
    void occupantIsSetAside();
    void fullDiskKeepsTheFile();
    void earlierFileIsReadUnchanged();
    void everyFailedWriteIsReportedOnce();
    void instancesEndingTogether();
    void pipeAtTheLock();
    void signalWhileTheCloseWaitsForTheLock();

private:
    struct Run
    {
        int exitCode = -1;
        QProcess::ExitStatus status = QProcess::CrashExit;
        QString output;         // standard output, then standard error
        QString standardOutput; // a run without a person mirrors the command line here
        QString errors;         // standard error
    };
    // Starts the program of `folder` (the test's own when empty) offscreen with a script that
    // quits, and waits until it ends by itself; `env` adds NAME=value pairs.
    Run startAndQuit(const QStringList &env = {}, const QString &folder = QString());
    // The same in two steps: the start, and the wait for the end.
    bool startQuitting(QProcess &process, const QStringList &env = {}, const QString &folder = QString());
    static Run finish(QProcess &process);

    QString m_bin;
    QTemporaryDir m_temp;
    QString m_folder;
};

void SettingsFilesTest::initTestCase()
{
    m_bin = qEnvironmentVariable("QD_BIN_DIR");
    QVERIFY2(QFile::exists(m_bin + "/quadrel"), qPrintable(m_bin));
    QVERIFY(m_temp.isValid());
    m_folder = m_temp.filePath("program");
    QVERIFY(fillProgramFolder(m_bin, m_folder));
    QVERIFY(kvfixtures::putFile(m_folder + "/quit.scr", "quit\n"));
}

void SettingsFilesTest::init()
{
    // Each case starts from an empty configuration folder.
    QVERIFY(QDir(configFolder()).removeRecursively());
    QVERIFY(QDir().mkpath(configFolder()));
}

SettingsFilesTest::Run SettingsFilesTest::startAndQuit(const QStringList &env, const QString &folder)
{
    QProcess process;
    if (!startQuitting(process, env, folder))
        return Run();
    return finish(process);
}

bool SettingsFilesTest::startQuitting(QProcess &process, const QStringList &env, const QString &folder)
{
    const QString program = folder.isEmpty() ? m_folder : folder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("QD_MESSAGE_LOG", program + "/messages.log");
    for (const QString &pair : env)
        environment.insert(pair.section('=', 0, 0), pair.section('=', 1));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(program);
    process.start(program + "/quadrel", {"/b", m_folder + "/quit.scr"});
    return process.waitForStarted(-1);
}

SettingsFilesTest::Run SettingsFilesTest::finish(QProcess &process)
{
    Run run;
    // A run that does not end by itself fails the case instead of holding the whole test.
    if (!process.waitForFinished(kEventWait)) {
        process.kill();
        process.waitForFinished(-1);
    }
    run.exitCode = process.exitCode();
    run.status = process.exitStatus();
    run.standardOutput = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.errors = QString::fromLocal8Bit(process.readAllStandardError());
    run.output = run.standardOutput + run.errors;
    return run;
}

void SettingsFilesTest::occupantIsSetAside_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("occupant");
    const QStringList files{"Mereton/Quadrel.conf", "Mereton/quadrel.conf", "Odq/quadrel.conf", "Mereton.conf",
                            "Odq.conf", "QtProject.conf"};
    const struct
    {
        const char *name;
        Occupant occupant;
    } occupants[] = {{"pipe", Pipe}, {"link to a device", DeviceLink}, {"folder", Folder}, {"over 4 MiB", Oversized}};
    for (const QString &file : files)
        for (const auto &each : occupants)
            QTest::addRow("%s, %s", qPrintable(file), each.name) << file << int(each.occupant);
    QTest::newRow("Mereton/Quadrel.conf, link to itself") << "Mereton/Quadrel.conf" << int(LinkLoop);
}

// The program never opens what stands there: it moves it aside whole (a link as a link), names
// it, and starts and quits as without it.
void SettingsFilesTest::occupantIsSetAside()
{
    QFETCH(QString, file);
    QFETCH(int, occupant);
    const QString path = configFolder() + "/" + file;
    const QString node = m_temp.filePath("zero-node");
    switch (Occupant(occupant)) {
    case Pipe:
        QVERIFY(kvfixtures::putOccupant(path, kvfixtures::Pipe));
        break;
    case DeviceLink:
        if (::geteuid() != 0)
            QSKIP("only the super-user makes device nodes");
        QFile::remove(node);
        if (::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0666, makedev(1, 5)) != 0)
            QSKIP("this system makes no device nodes here");
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVERIFY(QFile::link(node, path));
        break;
    case Folder:
        QVERIFY(kvfixtures::putOccupant(path, kvfixtures::Folder));
        break;
    case Oversized:
        QVERIFY(kvfixtures::putOccupant(path, kvfixtures::Oversized));
        break;
    case LinkLoop:
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVERIFY(QFile::link(QFileInfo(path).fileName(), path));
        break;
    }
    const QString before = kvfixtures::fingerprint(path);

    const Run run = startAndQuit();
    QVERIFY2(run.status == QProcess::NormalExit && run.exitCode == 0, qPrintable(run.output));
    QVERIFY2(run.output.contains(QStringLiteral("Settings file %1: ").arg(path))
                 && run.output.contains(QStringLiteral("; it is kept as %1.bad").arg(path)),
             qPrintable(run.output));
    if (Occupant(occupant) == LinkLoop) {
        // Named for what it is, and kept as a loop: not a link to the file written at the name since.
        QVERIFY2(run.output.contains(QStringLiteral("Settings file %1: is a loop of symbolic links").arg(path)),
                 qPrintable(run.output));
        QCOMPARE(QFileInfo(path + ".bad").symLinkTarget(), path + ".bad");
        QVERIFY(!QFileInfo(path).isSymLink());
        return;
    }
    QCOMPARE(kvfixtures::fingerprint(path + ".bad"), before);
    if (Occupant(occupant) == DeviceLink)
        QVERIFY(isDevice(node));
}

// Qt's writer puts a file cut short by a full disk in place; the program puts the file as it
// was back and says so, once.
void SettingsFilesTest::fullDiskKeepsTheFile()
{
    const QString path = configFolder() + "/Mereton/Quadrel.conf";
    QByteArray text = "[Recent]\n";
    for (int i = 0; i < 300; ++i)
        text += "key" + QByteArray::number(i) + "=a value that the user's last runs left here " + QByteArray::number(i)
                + "\n";
    QVERIFY(kvfixtures::putFile(path, text));

    Run run;
    {
        // Every file of the program stops at 4 KiB; this one is larger to begin with.
        FileSizeLimit limited(4096);
        QVERIFY(limited.isSet());
        run = startAndQuit();
    }
    QVERIFY2(run.status == QProcess::NormalExit, qPrintable(run.output));
    QCOMPARE(kvfixtures::contents(path), text);
    const QString told = QStringLiteral("The settings are not saved to \"%1\": ").arg(path);
    QVERIFY2(run.output.count(told) == 1, qPrintable(run.output));
    QVERIFY2(run.output.contains("; the file as it was is kept."), qPrintable(run.output));
    QVERIFY(!QFileInfo::exists(path + ".keep"));
}

// A settings file that Qt wrote before: nothing of it is set aside or lost, its values come back
// as they were, each line as it stood, and the window's placement is added to it.
void SettingsFilesTest::earlierFileIsReadUnchanged()
{
    const QString path = configFolder() + "/Mereton/Quadrel.conf";
    const QByteArray text = "[General]\n"
                            "plain=text\n"
                            "spaced=\" leading and trailing \"\n"
                            "list=one, two, three\n"
                            "%U041F%U0440%U0438%U0432%U0435%U0442=\\x43f\\x440\\x438\\x432\\x435\\x442\n"
                            "\n"
                            "[Links]\n"
                            "mereton=https://www.example.com/quadrel\n"
                            "\n"
                            "[OdqPlotDialogMainWindow]\n"
                            "maximized=false\n"
                            "pos=@Point(40 60)\n"
                            "size=@Size(640 480)\n"
                            "\n"
                            "[Vars]\n"
                            "count=12\n"
                            "ratio=0.125\n"
                            "blob=@ByteArray(\\0\\x1\\x2z)\n";
    QVERIFY(kvfixtures::putFile(path, text));
    QSettings before(path, QSettings::IniFormat);
    QMap<QString, QVariant> values;
    for (const QString &key : before.allKeys())
        values.insert(key, before.value(key));
    QCOMPARE(values.size(), 11);

    const Run run = startAndQuit();
    QVERIFY2(run.status == QProcess::NormalExit && run.exitCode == 0, qPrintable(run.output));
    QVERIFY2(!run.output.contains("Settings file") && !run.output.contains("The settings are not saved"),
             qPrintable(run.output));
    QVERIFY(!QFileInfo::exists(path + ".bad"));

    const QByteArray after = kvfixtures::contents(path);
    for (const QByteArray &line : text.split('\n'))
        QVERIFY2(after.contains(line + "\n"), line.constData());
    QVERIFY(kvfixtures::putFile(m_temp.filePath("copy.conf"), after));
    QSettings written(m_temp.filePath("copy.conf"), QSettings::IniFormat);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        QCOMPARE(written.value(it.key()), it.value());
    QVERIFY(written.contains("MainWindow/geometry"));
}

// No file the program keeps can be written at the close (a disk without room): each failure
// reaches the user once, each where it can: in the status journal, and on the command line while
// there is one (which a run without a person mirrors to standard output), else on standard
// error. Each channel is read by itself: the journal as the test's start-up module wrote it down
// when the application object went.
void SettingsFilesTest::everyFailedWriteIsReportedOnce()
{
    QVERIFY(QDir().mkpath(QDir::homePath() + "/Odq/prop")); // the category order is kept there
    const QString folder = m_temp.filePath("journal-program");
    if (!QFileInfo::exists(folder + "/quadrel")) {
        QVERIFY(fillProgramFolder(m_bin, folder, {"quadrel.ini"}));
        QVERIFY(addStartupModule(folder, QStringLiteral(JOURNAL_DIR "/tstJournal.dll")));
    }
    const QString journalFile = m_temp.filePath("journal.txt");
    QFile::remove(journalFile);
    Run run;
    {
        FileSizeLimit limited(64);
        QVERIFY(limited.isSet());
        run = startAndQuit({"QD_NONINTERACTIVE=1", "QD_JOURNAL_FILE=" + journalFile}, folder);
    }
    QVERIFY2(run.status == QProcess::NormalExit, qPrintable(run.output));
    const QString journal = QString::fromUtf8(kvfixtures::contents(journalFile));
    QVERIFY2(!journal.isEmpty(), qPrintable(journalFile));
    const QString config = configFolder();
    enum Channel { CommandLine, StandardError };
    const struct
    {
        QString text;
        Channel channel;
        bool journaled;
    } failures[] = {
        {QStringLiteral("The panel layout is not saved to \"%1/Mereton/Quadrel/panel_state.xml\": ").arg(config), CommandLine,
         true},
        {QStringLiteral("The settings are not saved to \"%1/Mereton/Quadrel.conf\": ").arg(config), CommandLine, true},
        {QStringLiteral("The category order is not saved to \"%1/Odq/prop/prop_categories.txt\": ").arg(QDir::homePath()),
         CommandLine, true},
        {QStringLiteral("kvicore: cannot write the profile %1/Mereton/Quadrel-profile.ini: ").arg(config), StandardError,
         false},
        {QStringLiteral("The system variables could not be saved to the profile; the previous profile is kept."),
         StandardError, true},
    };
    for (const auto &failure : failures) {
        const QString &where = failure.channel == CommandLine ? run.standardOutput : run.errors;
        const QString &elsewhere = failure.channel == CommandLine ? run.errors : run.standardOutput;
        QVERIFY2(where.count(failure.text) == 1, qPrintable(failure.text + "\n---\n" + where));
        QVERIFY2(!elsewhere.contains(failure.text), qPrintable(failure.text + "\n---\n" + elsewhere));
        QVERIFY2(journal.count(failure.text) == (failure.journaled ? 1 : 0), qPrintable(failure.text + "\n---\n" + journal));
    }
}

// Instances that end together (SIGTERM to each, as at log-out) write one settings file in
// turns: none takes another's kept copy of the file for one left by a run that crashed, none
// sets one aside or says so, and the file keeps what it held.
void SettingsFilesTest::instancesEndingTogether()
{
    const QString path = configFolder() + "/Mereton/Quadrel.conf";
    QByteArray text = "[Recent]\n";
    for (int i = 0; i < 20; ++i)
        text += "key" + QByteArray::number(i) + "=kept " + QByteArray::number(i) + "\n";
    QVERIFY(kvfixtures::putFile(path, text));
    // Each instance runs one command that answers on the command line, then waits for the
    // rest of its script from a pipe that nobody writes (a run without a person that has
    // nothing left to do would end by itself).
    const QString hold = m_folder + "/hold.fifo";
    QVERIFY(::mkfifo(QFile::encodeName(hold).constData(), 0600) == 0 || errno == EEXIST);
    QVERIFY(kvfixtures::putFile(m_folder + "/idle.scr", "help\nscript \"" + hold.toUtf8() + "\"\n"));
    const int instances = 8;
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < instances; ++i) {
        processes.emplace_back(new QProcess);
        QProcess &process = *processes.back();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("QD_NONINTERACTIVE", "1"); // the command line's lines on standard output
        environment.remove("QD_MESSAGE_LOG");
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setWorkingDirectory(m_folder);
        process.start(m_folder + "/quadrel", {"/b", m_folder + "/idle.scr"});
        QVERIFY(process.waitForStarted(-1));
    }
    // Every instance has started and run its script before any is ended.
    std::vector<QString> outputs(instances);
    const QDeadlineTimer deadline(kEventWait);
    for (int i = 0; i < instances; ++i) {
        QProcess &process = *processes[size_t(i)];
        while (!outputs[size_t(i)].contains("Nobody can read the manual") && process.state() == QProcess::Running
               && !deadline.hasExpired()) {
            process.waitForReadyRead(1000);
            outputs[size_t(i)] += QString::fromLocal8Bit(process.readAll());
        }
        QVERIFY2(outputs[size_t(i)].contains("Nobody can read the manual"), qPrintable(outputs[size_t(i)]));
    }
    for (const auto &process : processes)
        ::kill(pid_t(process->processId()), SIGTERM);
    for (int i = 0; i < instances; ++i) {
        QProcess &process = *processes[size_t(i)];
        QVERIFY(process.waitForFinished(-1));
        const QString output = outputs[size_t(i)] + QString::fromLocal8Bit(process.readAll());
        // A run without a person that a signal ended says so in its exit code.
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 128 + SIGTERM, qPrintable(output));
        QVERIFY2(!output.contains("an earlier run ended") && !output.contains("The settings are not saved"),
                 qPrintable(output));
    }
    const QStringList left = QDir(QFileInfo(path).path()).entryList({"Quadrel.conf.*"}, QDir::AllEntries | QDir::Hidden);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));
    const QByteArray after = kvfixtures::contents(path);
    for (const QByteArray &line : text.split('\n'))
        QVERIFY2(after.contains(line), line.constData());
}

// A pipe at the lock of the settings file the close writes: the program does not open it (which
// would wait for a writer for good), ends by itself, says what stands there, and leaves the
// settings file as it was, bytes and inode.
void SettingsFilesTest::pipeAtTheLock()
{
    const QString path = configFolder() + "/Mereton/Quadrel.conf";
    const QString lock = path + ".keep.lock";
    QVERIFY(kvfixtures::putFile(path, "[Recent]\nkey=kept\n"));
    QVERIFY(kvfixtures::putOccupant(lock, kvfixtures::Pipe));
    struct stat before;
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &before), 0);

    const Run run = startAndQuit();
    QVERIFY2(run.status == QProcess::NormalExit && run.exitCode == 0, qPrintable(run.output));
    QVERIFY2(run.output.contains(QStringLiteral("The settings are not saved to \"%1\": \"%2\", where its lock is made, "
                                                "is a pipe; it is left as it is; the changes of this run are dropped.")
                                     .arg(path, lock)),
             qPrintable(run.output));
    QCOMPARE(kvfixtures::fingerprint(lock), QStringLiteral("pipe"));
    QCOMPARE(kvfixtures::contents(path), QByteArray("[Recent]\nkey=kept\n"));
    struct stat after;
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
}

// Another instance holds the lock of the settings file the close writes (the test itself here,
// with an flock of its own): a SIGTERM that comes while the program waits for its turn ends the
// wait and the run at once, instead of a minute later. The settings are not written, and that
// is said; the file stays as it was.
void SettingsFilesTest::signalWhileTheCloseWaitsForTheLock()
{
    const QString path = configFolder() + "/Mereton/Quadrel.conf";
    const QString lock = path + ".keep.lock";
    QVERIFY(kvfixtures::putFile(path, "[Recent]\nkey=kept\n"));
    QVERIFY(kvfixtures::putFile(lock, QByteArray::number(QCoreApplication::applicationPid()) + "\ntst_settingsfiles\n"
                                          + QSysInfo::machineHostName().toUtf8() + "\n"));
    const int hold = ::open(QFile::encodeName(lock).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(hold >= 0);
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closeHold{hold};
    QVERIFY(::flock(hold, LOCK_EX | LOCK_NB) == 0);
    // The program opens the lock only to look at it, once it has found it taken: from then on it waits.
    const int watch = ::inotify_init1(IN_CLOEXEC);
    QVERIFY(watch >= 0);
    const Closer closeWatch{watch};
    QVERIFY(::inotify_add_watch(watch, QFile::encodeName(lock).constData(), IN_OPEN) >= 0);

    QProcess process;
    QVERIFY(startQuitting(process));
    pollfd opened = {watch, POLLIN, 0};
    QVERIFY2(::poll(&opened, 1, kEventWait) == 1, "the program never looked at the lock");
    ::kill(pid_t(process.processId()), SIGTERM);
    const Run run = finish(process);
    QVERIFY2(run.status == QProcess::NormalExit && run.exitCode == 128 + SIGTERM, qPrintable(run.output));
    QVERIFY2(run.output.contains(QStringLiteral("The settings are not saved to \"%1\": the program was asked to end "
                                                "while it waited ")
                                     .arg(path)),
             qPrintable(run.output));
    QVERIFY2(!run.output.contains(QStringLiteral("for 60 s")), qPrintable(run.output));
    QCOMPARE(kvfixtures::contents(path), QByteArray("[Recent]\nkey=kept\n"));
}

QTEST_GUILESS_MAIN(SettingsFilesTest)
#include "tst_settingsfiles.moc"
