// The program ended from outside (signals, a lost display) or by a run that
// nobody can answer: every changed drawing ends up in exactly one recovery
// copy that only its user can read, in the recovery folder or, where that
// cannot take it, in the temporary folder, and the program always ends. The
// test's start-up module (rescue_module.cpp) changes drawings and raises
// signals from inside the running program.
#include "RescueProgram.h"
#include "SampleDrawing.h"

#include <DbDatabase.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char kRecoveryFolder[] = "Mereton/Quadrel/recovery";

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The permission bits of `path` (links followed); -1 when it does not exist.
int modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The paths the program names on standard error as recovery copies written.
QStringList reportedCopies(const QString &errors)
{
    const QLatin1String prefix("Recovery copy written: ");
    QStringList paths;
    for (const QString &line : errors.split(QLatin1Char('\n')))
        if (line.startsWith(prefix))
            paths << line.mid(prefix.size());
    return paths;
}

// A drawing of `lines` lines crossing a square, each of its own length and angle.
QByteArray drawingOfLines(int lines)
{
    QByteArray text = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < lines; ++i) {
        const QByteArray a = QByteArray::number(i % 997), b = QByteArray::number(i % 991);
        text += "0\nLINE\n8\n0\n10\n" + a + "\n20\n" + b + "\n11\n" + b + "\n21\n" + a + "\n";
    }
    return text + "0\nENDSEC\n0\nEOF\n";
}

} // namespace

class RescueTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void concurrentRescuesKeepEveryDrawing();
    void recoveryCopyPlaces_data();
    void recoveryCopyPlaces();
    void signalAtTheEndOfStartup_data();
    void signalAtTheEndOfStartup();
    void lostDisplayAfterAFileDialog();
    void runWithoutAPerson_data();
    void runWithoutAPerson();
    void signalsWhileACommandOutlivesTheCancel();
    void signalStopsAPlot();
    void escapeCancelsTheWaitForAPipe_data();
    void escapeCancelsTheWaitForAPipe();
    void hotKeyWaitsForTheScript();
    void hotKeyKeepsItsDrawing();
    void qsaveKeepsAnotherInstancesSave();

private:
    using Run = ProgramRun;
    // A new empty folder `name` for one run: the program's working folder,
    // with its record, its script, "data" (XDG_DATA_HOME) and "tmp" (TMPDIR).
    QString freshWork(const QString &name);
    // Starts the program in `work` on `script`; `env` ("NAME=value") is added.
    // `smallFolder`, when given, is a file system of one page, filled, mounted
    // at that folder for the program alone (a private mount namespace).
    void start(QProcess &process, const QString &work, const QString &script, const QStringList &env = {},
               const QString &smallFolder = QString());
    // Starts, runs to the end by itself and finishes.
    Run run(const QString &work, const QString &script, const QStringList &env = {});
    static QMap<QString, QString> record(const QString &work);
    // Waits until the program has recorded `key`; false when it ended first.
    static bool waitForRecord(QProcess &process, const QString &work, const QString &key);

    QTemporaryDir m_temp;
    QString m_folder;
};

void RescueTest::initTestCase()
{
    const QString bin = qEnvironmentVariable("QD_BIN_DIR");
    QVERIFY2(QFile::exists(bin + "/quadrel"), qPrintable(bin));
    QVERIFY(m_temp.isValid());
    m_folder = m_temp.filePath(QStringLiteral("program"));
    QVERIFY(makeRescueProgramFolder(bin, m_folder, QStringLiteral(RESCUE_DIR "/tstRescue.dll")));
}

QString RescueTest::freshWork(const QString &name)
{
    return freshRunFolder(m_temp.filePath(name));
}

void RescueTest::start(QProcess &process, const QString &work, const QString &script, const QStringList &env,
                       const QString &smallFolder)
{
    writeFile(work + QStringLiteral("/session.scr"), script.toUtf8());
    process.setProcessEnvironment(rescueRunEnvironment(work, false, env));
    process.setWorkingDirectory(work);
    if (smallFolder.isEmpty()) {
        process.start(m_folder + "/quadrel", {"/b", work + "/session.scr"});
    } else {
        // The shell and then the program replace unshare in its process: the
        // program's process id is the one started.
        const QString mountThenRun = QStringLiteral("mount -t tmpfs -o size=4k,mode=0700 tmpfs \"$0\" || exit 3; "
                                                    "cat /dev/zero > \"$0/filler\" 2>/dev/null; "
                                                    "exec \"$1\" /b \"$2\"");
        process.start("unshare", {"-m", "sh", "-c", mountThenRun, smallFolder, m_folder + "/quadrel", work + "/session.scr"});
    }
    process.waitForStarted(kEventWait);
}

RescueTest::Run RescueTest::run(const QString &work, const QString &script, const QStringList &env)
{
    QProcess process;
    start(process, work, script, env);
    return finishProgram(process);
}

QMap<QString, QString> RescueTest::record(const QString &work)
{
    QMap<QString, QString> values;
    const QString text = QString::fromUtf8(contentOf(work + QStringLiteral("/record.txt")));
    for (const QString &line : text.split('\n', Qt::SkipEmptyParts))
        values.insert(line.section('=', 0, 0), line.section('=', 1));
    return values;
}

bool RescueTest::waitForRecord(QProcess &process, const QString &work, const QString &key)
{
    while (process.state() == QProcess::Running && !record(work).contains(key))
        process.waitForFinished(50);
    return record(work).contains(key);
}

// Instances on one home, each with its own change of a drawing of the same
// name, end together (as at log-out): each change is in exactly one copy, and
// each instance names the copy that holds its own change.
void RescueTest::concurrentRescuesKeepEveryDrawing()
{
    const int instances = 6;
    const QString data = m_temp.filePath(QStringLiteral("shared-data"));
    QDir(data).removeRecursively();
    std::vector<std::unique_ptr<QProcess>> processes;
    QStringList works;
    for (int i = 0; i < instances; ++i) {
        works << freshWork(QStringLiteral("instance%1").arg(i));
        processes.emplace_back(new QProcess);
        start(*processes.back(), works.last(), QStringLiteral("open \"%1\"\ntstradius %2\n").arg(samplePath()).arg(20 + i),
              {"XDG_DATA_HOME=" + data});
    }
    for (int i = 0; i < instances; ++i)
        QVERIFY2(waitForRecord(*processes[size_t(i)], works[i], "edited"), qPrintable(works[i]));
    for (const auto &process : processes)
        ::kill(pid_t(process->processId()), SIGTERM);
    std::vector<Run> runs;
    for (const auto &process : processes)
        runs.push_back(finishProgram(*process));

    const QDir recovery(data + QLatin1Char('/') + kRecoveryFolder);
    const QStringList copies = recovery.entryList({"sample-*.dxf"}, QDir::Files);
    QMap<double, int> changes;
    for (const QString &copy : copies)
        changes[fileRadius(recovery.filePath(copy))] += 1;
    QCOMPARE(copies.size(), instances);
    for (int i = 0; i < instances; ++i) {
        const Run &r = runs[size_t(i)];
        QVERIFY2(r.status == QProcess::NormalExit && r.exitCode == 0, qPrintable(r.errors));
        QCOMPARE(changes.value(20.0 + i), 1);
        const QStringList reported = reportedCopies(r.errors);
        QCOMPARE(reported.size(), 1);
        QCOMPARE(fileRadius(reported.first()), 20.0 + i);
    }
}

void RescueTest::recoveryCopyPlaces_data()
{
    // What is at the recovery folder's place before the rescue; the drawing's
    // file name; whether the copy goes to the temporary folder; the recovery
    // folder's mode afterwards (-1: not checked).
    QTest::addColumn<QString>("occupant");
    QTest::addColumn<QString>("drawing");
    QTest::addColumn<bool>("temporary");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<QString>("says"); // a line standard error holds (<copy>: the copy's path, <drawing>: the drawing's)
    QTest::addColumn<QString>("env");  // NAME=value for the run, or empty
    QTest::newRow("nothing: made private") << "" << "plan.dxf" << false << 0700 << "" << "";
    QTest::newRow("a folder of ours: left as it is") << "folder 0750" << "plan.dxf" << false << 0750 << "" << "";
    QTest::newRow("a file") << "file" << "plan.dxf" << true << -1 << "" << "";
    QTest::newRow("a dangling link") << "dangling link" << "plan.dxf" << true << -1 << "" << "";
    QTest::newRow("a link to /dev/null") << "link to /dev/null" << "plan.dxf" << true << -1 << "" << "";
    QTest::newRow("a read-only folder") << "folder 0500" << "plan.dxf" << true << 0500 << "" << "";
    QTest::newRow("a full folder") << "full file system" << "plan.dxf" << true << -1
                                   << "The recovery folder cannot take the copy of \"<drawing>\" (" << "";
    // File names of 244 and 255 bytes of two- and three-byte characters: the
    // stamp would make them too long.
    QTest::newRow("a name of 244 bytes") << "" << QString(120, QChar(0x0436)) + ".dxf" << false << 0700 << "" << "";
    QTest::newRow("a name of 255 bytes") << "" << QString(83, QChar(0x20AC)) + "ab.dxf" << false << 0700 << "" << "";
    // The drawing is larger than the program opens (a limit lowered below the
    // sample's size): its copy is written all the same, and said to be so.
    QTest::newRow("larger than the program opens")
        << "" << "plan.dxf" << false << 0700
        << "The recovery copy of \"<drawing>\" is larger than 1024 bytes, which Quadrel does not open: <copy> keeps "
           "the drawing"
        << "QD_RESCUE_WRITE_LIMIT=1024";
}

// SIGTERM with a changed drawing: the copy is the user's alone (0600) and is
// named on standard error; where the recovery folder cannot take it, it goes
// to the temporary folder, and names too long for the stamp are shortened.
void RescueTest::recoveryCopyPlaces()
{
    QFETCH(QString, occupant);
    QFETCH(QString, drawing);
    QFETCH(bool, temporary);
    QFETCH(int, folderMode);
    QFETCH(QString, says);
    QFETCH(QString, env);
    const QString work = freshWork(QStringLiteral("places"));
    const QString folder = work + QStringLiteral("/data/") + kRecoveryFolder;
    QVERIFY(QDir().mkpath(QFileInfo(folder).path()));
    if (occupant == "file")
        QVERIFY(writeFile(folder, "x"));
    else if (occupant == "dangling link")
        QVERIFY(QFile::link(work + "/nowhere/recovery", folder));
    else if (occupant == "link to /dev/null")
        QVERIFY(QFile::link("/dev/null", folder));
    else if (occupant.startsWith("folder "))
        QVERIFY(QDir().mkdir(folder) && ::chmod(QFile::encodeName(folder).constData(), mode_t(occupant.mid(7).toInt(nullptr, 8))) == 0);
    else if (occupant == "full file system")
        QVERIFY(QDir().mkdir(folder));
    // A folder's mode does not stop root from writing into it; an immutable folder does.
    struct Immutable
    {
        QString folder;
        bool set = false;
        ~Immutable()
        {
            if (set)
                QProcess::execute("chattr", {"-i", folder});
        }
    } immutable{folder};
    if (occupant == "folder 0500" && ::geteuid() == 0) {
        immutable.set = QProcess::execute("chattr", {"+i", folder}) == 0;
        if (!immutable.set)
            QSKIP("Run as root on a file system without immutable folders: nothing keeps root from writing.");
    }
    const QString path = work + QLatin1Char('/') + drawing;
    QVERIFY(QFile::copy(samplePath(), path));
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    const mode_t mask = ::umask(022);

    QProcess process;
    const bool full = occupant == "full file system";
    start(process, work, QStringLiteral("open \"%1\"\ntstradius 31\n").arg(path), env.isEmpty() ? QStringList() : QStringList{env},
          full ? folder : QString());
    ::umask(mask);
    const bool edited = waitForRecord(process, work, "edited");
    if (!edited && full && process.state() == QProcess::NotRunning && record(work).isEmpty())
        QSKIP("No small file system can be mounted here (that needs root and a mount namespace).");
    QVERIFY(edited);
    ::kill(pid_t(process.processId()), SIGTERM);
    const Run r = finishProgram(process);
    QVERIFY2(r.status == QProcess::NormalExit && r.exitCode == 0, qPrintable(r.errors));

    const QStringList reported = reportedCopies(r.errors);
    QCOMPARE(reported.size(), 1);
    const QFileInfo copy(reported.first());
    if (!says.isEmpty())
        QVERIFY2(r.errors.contains(QString(says).replace("<copy>", copy.filePath()).replace("<drawing>", path)), qPrintable(r.errors));
    else
        QVERIFY2(!r.errors.contains("larger than"), qPrintable(r.errors));
    QCOMPARE(copy.path(), temporary ? work + "/tmp" : folder);
    QCOMPARE(fileRadius(copy.filePath()), 31.0);
    QCOMPARE(modeOf(copy.filePath()), 0600);
    QCOMPARE(fileRadius(path), 5.0);
    // The drawing's name, shortened on a character boundary to fit the stamp
    // into 255 bytes.
    const QByteArray name = copy.fileName().toUtf8();
    QVERIFY2(name.size() <= 255, name.constData());
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^(.+)-\\d{8}-\\d{6}\\.dxf$")).match(copy.fileName());
    QVERIFY2(match.hasMatch(), name.constData());
    const QString base = drawing.chopped(4);
    QVERIFY2(base.startsWith(match.captured(1)), name.constData());
    if (base.toUtf8().size() + int(sizeof "-20250101-120000.dxf") - 1 <= 255)
        QCOMPARE(match.captured(1), base);
    else
        QVERIFY2(name.size() > 255 - 3, name.constData()); // no more than a character short of 255
    if (folderMode >= 0)
        QCOMPARE(modeOf(folder), folderMode);
    // Whatever was in the recovery folder's place is left there as it was.
    if (occupant == "file")
        QCOMPARE(contentOf(folder), QByteArray("x"));
    if (occupant.endsWith("link"))
        QVERIFY(QFileInfo(folder).isSymLink() && !QFileInfo::exists(work + "/nowhere"));
}

void RescueTest::signalAtTheEndOfStartup_data()
{
    QTest::addColumn<bool>("changed");
    QTest::newRow("a changed drawing") << true;
    QTest::newRow("no drawing") << false;
}

// SIGTERM while start-up finishes (the splash screen runs events before the
// event loop): the program still ends, with the changed drawing in a copy.
void RescueTest::signalAtTheEndOfStartup()
{
    QFETCH(bool, changed);
    const QString work = freshWork(QStringLiteral("startup"));
    const QString path = work + QStringLiteral("/early.dxf");
    QVERIFY(QFile::copy(samplePath(), path));
    QStringList env{"QD_RESCUE_TERM_AT_SHOW=1", "QD_RESCUE_RADIUS=17"};
    if (changed)
        env << "QD_RESCUE_OPEN=" + path;
    const Run r = run(work, QString(), env);
    QCOMPARE(record(work).value("raised"), QStringLiteral("1"));
    QCOMPARE(record(work).value("loop"), QStringLiteral("0"));
    QVERIFY2(r.status == QProcess::NormalExit && r.exitCode == 0, qPrintable(r.errors));
    const QStringList reported = reportedCopies(r.errors);
    QCOMPARE(reported.size(), changed ? 1 : 0);
    if (changed)
        QCOMPARE(fileRadius(reported.first()), 17.0);
    QCOMPARE(fileRadius(path), 5.0);
}

// A file dialog was shown and closed; then the display goes away (Qt ends the
// program with exit() from the event loop): the copy still has its time stamp.
void RescueTest::lostDisplayAfterAFileDialog()
{
    const QString work = freshWork(QStringLiteral("lost"));
    const QString path = work + QStringLiteral("/plan.dxf");
    QVERIFY(QFile::copy(samplePath(), path));
    const Run r = run(work, QStringLiteral("open \"%1\"\ntstradius 13\nsaveas\n").arg(path), {"QD_RESCUE_DIALOG_EXIT=1"});
    QCOMPARE(record(work).value("dialog"), QStringLiteral("1"));
    QVERIFY2(r.status == QProcess::NormalExit && r.exitCode == 1, qPrintable(r.errors));
    const QStringList reported = reportedCopies(r.errors);
    QCOMPARE(reported.size(), 1);
    QVERIFY2(QRegularExpression(QStringLiteral("^plan-\\d{8}-\\d{6}\\.dxf$")).match(QFileInfo(reported.first()).fileName()).hasMatch(),
             qPrintable(reported.first()));
    QCOMPARE(QFileInfo(reported.first()).path(), work + "/data/" + kRecoveryFolder);
    QCOMPARE(fileRadius(reported.first()), 13.0);
}

void RescueTest::runWithoutAPerson_data()
{
    // `script` (<drawing>: the drawing, <work>: the run's folder) runs with
    // nobody to answer, made so by `env`; the program ends by itself with
    // `exitCode`, standard error says `says`, the recovery copy holds
    // `rescued` (0: no copy), the drawing's file `saved`.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("env");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");
    QTest::addColumn<double>("rescued");
    QTest::addColumn<double>("saved");
    const QString change = QStringLiteral("open \"<drawing>\"\ntstradius %1\n");
    QTest::newRow("qsave of a new drawing, no name to save under")
        << change.arg(41) + "new\nqsave\nquit\n" << "QD_NONINTERACTIVE=1" << 1
        << "the script \"<work>/session.scr\" stopped at the cancelled command \"qsave\"" << 41.0 << 5.0;
    QTest::newRow("quit with a changed drawing")
        << change.arg(42) + "quit\nqsave\n" << "QD_MESSAGE_LOG=<work>/messages.log" << 1
        << "Nobody can answer in this run: \"plan.dxf\" was not closed" << 42.0 << 5.0;
    QTest::newRow("close with a changed drawing")
        << change.arg(44) + "close\nqsave\n" << "QD_NONINTERACTIVE=1" << 1
        << "Nobody can answer in this run: \"plan.dxf\" was not closed" << 44.0 << 5.0;
    // The plot dialog that nobody answers cancels the command.
    QTest::newRow("plot, its dialog unanswered")
        << change.arg(43) + "plot \"<work>/sheet\"\nqsave\nquit\n" << "QD_NONINTERACTIVE=1" << 1
        << "the script \"<work>/session.scr\" stopped at the cancelled command \"plot \"<work>/sheet\"\"" << 43.0 << 5.0;
}

// A batch run never waits for a person: a script stopped on a cancelled
// command, or a close refused for want of an answer, ends the program as
// SIGTERM does, with exit code 1.
void RescueTest::runWithoutAPerson()
{
    QFETCH(QString, script);
    QFETCH(QString, env);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    QFETCH(double, rescued);
    QFETCH(double, saved);
    const QString work = freshWork(QStringLiteral("batch"));
    const QString path = work + QStringLiteral("/plan.dxf");
    QVERIFY(QFile::copy(samplePath(), path));
    auto fill = [&](QString text) { return text.replace("<drawing>", path).replace("<work>", work); };
    const Run r = run(work, fill(script), {fill(env)});
    QVERIFY2(r.status == QProcess::NormalExit && r.exitCode == exitCode, qPrintable(r.errors));
    QVERIFY2(r.errors.contains(fill(says)), qPrintable(r.errors));
    const QStringList reported = reportedCopies(r.errors);
    QCOMPARE(reported.size(), rescued > 0 ? 1 : 0);
    if (rescued > 0)
        QCOMPARE(fileRadius(reported.first()), rescued);
    QCOMPARE(fileRadius(path), saved);
}

// SIGTERM while a command keeps running after it was cancelled: the rescue
// waits for the command to end and then writes one copy of what it left; a
// second signal meanwhile changes nothing.
void RescueTest::signalsWhileACommandOutlivesTheCancel()
{
    const QString work = freshWork(QStringLiteral("busy"));
    const QString path = work + QStringLiteral("/plan.dxf");
    QVERIFY(QFile::copy(samplePath(), path));
    QProcess process;
    start(process, work, QStringLiteral("open \"%1\"\ntstradius 51\ntstbusy\n").arg(path),
          {"QD_RESCUE_RELEASE=" + work + "/release", "QD_RESCUE_LATE_RADIUS=52"});
    QVERIFY(waitForRecord(process, work, "busy"));
    ::kill(pid_t(process.processId()), SIGTERM);
    QVERIFY(waitForRecord(process, work, "cancelled"));
    ::kill(pid_t(process.processId()), SIGTERM);
    QVERIFY(writeFile(work + "/release", "go"));
    const Run r = finishProgram(process);
    QCOMPARE(record(work).value("released"), QStringLiteral("1"));
    QVERIFY2(r.status == QProcess::NormalExit && r.exitCode == 0, qPrintable(r.errors));
    const QStringList reported = reportedCopies(r.errors);
    QCOMPARE(reported.size(), 1);
    QCOMPARE(fileRadius(reported.first()), 52.0);
    QCOMPARE(QDir(work + "/data/" + kRecoveryFolder).entryList(QDir::Files).size(), 1);
    QCOMPARE(fileRadius(path), 5.0);
}

// Two instances have a.dxf open. One is held in a command while the other
// saves a.dxf twice (on ext4 the second save may get the inode number the file
// had when both opened it). The held one's qsave then finds another's work in
// the file: with nobody to ask it is refused and that work stays; its own
// change ends in a recovery copy when the run ends unanswered.
// A person's script waits for a pipe, and Ctrl+N (the hot key of `new`) is
// pressed meanwhile: the new drawing is made after the script, whose saveas
// writes the drawing it opened and changed.
void RescueTest::hotKeyWaitsForTheScript()
{
    const QString work = freshWork(QStringLiteral("hotkey"));
    const QString plan = work + QStringLiteral("/plan.dxf");
    QVERIFY(QFile::copy(samplePath(), plan));
    const QString gate = work + QStringLiteral("/gate.fifo");
    QCOMPARE(::mkfifo(QFile::encodeName(gate).constData(), 0600), 0);
    QProcess process;
    start(process, work, QStringLiteral("open \"%1\"\ntstradius 9\nscript \"%2\"\n").arg(plan, gate),
          {"QD_RESCUE_ESCAPE=4"});
    QVERIFY(waitForRecord(process, work, "keyed"));
    QVERIFY(writeFile(gate, QStringLiteral("saveas \"%1/out\"\n").arg(work).toUtf8()));
    QVERIFY(waitForRecord(process, work, "idle"));
    QCOMPARE(record(work).value("current"), QStringLiteral("Drawing1.dxf"));
    process.terminate();
    const Run r = finishProgram(process);
    QVERIFY2(r.status == QProcess::NormalExit && r.exitCode == 0, qPrintable(r.errors));
    QCOMPARE(fileRadius(work + "/out.dxf"), 9.0);
    QCOMPARE(contentOf(plan), contentOf(samplePath()));
}

// A person's script waits for a pipe with plan.dxf current, and Ctrl+S (the
// hot key of qsave, which belongs to the drawing current at the key press) is
// pressed meanwhile; the script then opens other.dxf and changes it. The save
// comes after the script and writes plan.dxf; other.dxf keeps its bytes, and
// its change goes to a recovery copy when the program is ended.
void RescueTest::hotKeyKeepsItsDrawing()
{
    const QString work = freshWork(QStringLiteral("hotkeydrawing"));
    const QString plan = work + QStringLiteral("/plan.dxf");
    const QString other = work + QStringLiteral("/other.dxf");
    QVERIFY(QFile::copy(samplePath(), plan));
    QVERIFY(QFile::copy(samplePath(), other));
    const QString gate = work + QStringLiteral("/gate.fifo");
    QCOMPARE(::mkfifo(QFile::encodeName(gate).constData(), 0600), 0);
    const auto inode = [](const QString &path) {
        struct stat info = {};
        ::stat(QFile::encodeName(path).constData(), &info);
        return info.st_ino;
    };
    const ino_t planBefore = inode(plan);
    const ino_t otherBefore = inode(other);
    QProcess process;
    start(process, work, QStringLiteral("open \"%1\"\nscript \"%2\"\n").arg(plan, gate), {"QD_RESCUE_ESCAPE=5"});
    QVERIFY(waitForRecord(process, work, "keyed"));
    QVERIFY(writeFile(gate, QStringLiteral("open \"%1\"\ntstradius 9\n").arg(other).toUtf8()));
    // A save puts a new file in place.
    const QDeadlineTimer deadline(kEventWait);
    while (process.state() == QProcess::Running && inode(plan) == planBefore && inode(other) == otherBefore
           && !deadline.hasExpired())
        process.waitForFinished(50);
    process.terminate();
    const Run r = finishProgram(process);
    QVERIFY2(r.status == QProcess::NormalExit && r.exitCode == 0, qPrintable(r.errors));
    QVERIFY(inode(plan) != planBefore);
    QCOMPARE(contentOf(plan), contentOf(samplePath()));
    QCOMPARE(inode(other), otherBefore);
    QCOMPARE(contentOf(other), contentOf(samplePath()));
    const QStringList reported = reportedCopies(r.errors);
    QCOMPARE(reported.size(), 1);
    QCOMPARE(fileRadius(reported.first()), 9.0);
}

void RescueTest::qsaveKeepsAnotherInstancesSave()
{
    const QString shared = freshWork(QStringLiteral("shared"));
    const QString path = shared + QStringLiteral("/a.dxf");
    QVERIFY(QFile::copy(samplePath(), path));
    const QString heldWork = freshWork(QStringLiteral("held"));
    QProcess held;
    start(held, heldWork, QStringLiteral("open \"%1\"\ntstbusy\nqsave\nquit\n").arg(path),
          {"QD_NONINTERACTIVE=1", "QD_RESCUE_RELEASE=" + heldWork + "/release", "QD_RESCUE_LATE_RADIUS=9"});
    QVERIFY(waitForRecord(held, heldWork, "busy"));

    const Run saver = run(freshWork(QStringLiteral("saver")),
                          QStringLiteral("open \"%1\"\ntstradius 6\nqsave\ntstradius 7\nqsave\nquit\n").arg(path),
                          {"QD_NONINTERACTIVE=1"});
    QVERIFY2(saver.status == QProcess::NormalExit && saver.exitCode == 0, qPrintable(saver.errors));
    QCOMPARE(fileRadius(path), 7.0);
    QVERIFY(writeFile(heldWork + "/release", "go"));
    const Run r = finishProgram(held);

    QCOMPARE(record(heldWork).value("released"), QStringLiteral("1"));
    // What differs depends on whether the file system gave the inode number back.
    const QString refusal = QStringLiteral("Cannot save \"%1\": \"a.dxf\" was changed by another program since it was "
                                           "opened or last saved (%2), and nobody can answer whether to replace it.");
    QVERIFY2(r.output.contains(refusal.arg(path, QStringLiteral("another file is at its name")))
                 || r.output.contains(refusal.arg(path, QStringLiteral("its content was rewritten"))),
             qPrintable(r.output));
    QVERIFY2(!r.output.contains("Saved"), qPrintable(r.output));
    QCOMPARE(fileRadius(path), 7.0);
    // The refused save stops the script: the run ends with its failure, the change in a recovery copy.
    QVERIFY2(r.status == QProcess::NormalExit && r.exitCode == 2, qPrintable(r.errors));
    const QStringList reported = reportedCopies(r.errors);
    QCOMPARE(reported.size(), 1);
    QCOMPARE(fileRadius(reported.first()), 9.0);
}

// SIGTERM while a person's run plots a large drawing over an existing PDF:
// the plot stops as it draws, so the program ends in less than half the time
// that the whole plot and the end of the program take on the same machine in
// the same test; no part of the plot is left beside the PDF, which keeps its
// bytes.
void RescueTest::signalStopsAPlot()
{
    const QByteArray before = "%PDF-1.4\n% the plot of yesterday\n";
    const QByteArray drawing = drawingOfLines(200000);
    // Starts a run in a fresh folder that plots over `sheet.pdf` and quits;
    // answers the folder, once the plot dialog has been answered.
    auto startPlot = [&](QProcess &process, const QString &name) {
        const QString work = freshWork(name);
        if (work.isEmpty() || !QDir().mkpath(work + "/out") || !writeFile(work + "/big.dxf", drawing)
            || !writeFile(work + "/out/sheet.pdf", before))
            return QString();
        start(process, work, QStringLiteral("open \"%1/big.dxf\"\nplot \"%1/out/sheet.pdf\"\nquit N\n").arg(work),
              {"QD_RESCUE_PLOT=1"});
        return waitForRecord(process, work, "plotting") ? work : QString();
    };

    QProcess whole;
    const QString wholeWork = startPlot(whole, QStringLiteral("plot-whole"));
    QVERIFY(!wholeWork.isEmpty());
    QElapsedTimer clock;
    clock.start();
    const Run done = finishProgram(whole);
    const qint64 wholeMs = clock.elapsed();
    QVERIFY2(done.status == QProcess::NormalExit && done.exitCode == 0, qPrintable(done.errors));
    const QByteArray plotted = contentOf(wholeWork + "/out/sheet.pdf");
    QVERIFY2(plotted.startsWith("%PDF") && plotted != before, qPrintable(done.errors));

    QProcess stopped;
    const QString work = startPlot(stopped, QStringLiteral("plot-stopped"));
    QVERIFY(!work.isEmpty());
    clock.restart();
    ::kill(pid_t(stopped.processId()), SIGTERM);
    const Run r = finishProgram(stopped);
    const qint64 stoppedMs = clock.elapsed();
    QVERIFY2(r.status == QProcess::NormalExit && r.exitCode == 0, qPrintable(r.errors));
    QVERIFY2(stoppedMs * 2 < wholeMs, qPrintable(QStringLiteral("%1 ms after the signal, %2 ms for the whole plot")
                                                     .arg(stoppedMs)
                                                     .arg(wholeMs)));
    QCOMPARE(contentOf(work + "/out/sheet.pdf"), before);
    QCOMPARE(QDir(work + "/out").entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{"sheet.pdf"});
}

void RescueTest::escapeCancelsTheWaitForAPipe_data()
{
    // What the person does (QD_RESCUE_ESCAPE), and whether the program ends then.
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("ends");
    QTest::newRow("Escape") << "1" << false;
    QTest::newRow("the window closed") << "2" << true;
    QTest::newRow("^C typed at the command line") << "3" << false;
}

// A person's script waits for a pipe that nobody writes: the window stays
// live (it paints after a resize) and says which script it waits for, and
// Escape in the main window (or "^C" typed at the command line) cancels the
// script, not the program: no line after it runs, and the program goes on
// until it is ended. Closing the window ends the wait and the program.
void RescueTest::escapeCancelsTheWaitForAPipe()
{
    QFETCH(QString, action);
    QFETCH(bool, ends);
    const QString work = freshWork(QStringLiteral("pipe"));
    const QString pipe = work + QStringLiteral("/job.fifo");
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QProcess process;
    start(process, work, QStringLiteral("script \"%1\"\ntstradius 7\n").arg(pipe), {"QD_RESCUE_ESCAPE=" + action});
    // Until the program is idle again, or has ended when it ends; bounded, as
    // a window that freezes never records.
    const QDeadlineTimer deadline(kEventWait);
    while (process.state() == QProcess::Running && (ends || !record(work).contains("idle")) && !deadline.hasExpired())
        process.waitForFinished(50);
    const QMap<QString, QString> values = record(work);
    QCOMPARE(values.value("waiting"), QStringLiteral("Waiting for the script \"%1\"; Esc cancels it.").arg(pipe));
    QVERIFY2(values.contains("painted"), qPrintable(QStringList(values.keys()).join(' ')));
    QCOMPARE(process.state() == QProcess::Running, !ends);
    if (!ends) {
        QVERIFY2(values.contains("idle"), qPrintable(QStringList(values.keys()).join(' ')));
        process.terminate();
    }
    const Run r = finishProgram(process);
    QVERIFY2(r.status == QProcess::NormalExit && r.exitCode == 0, qPrintable(r.errors));
    QVERIFY(!record(work).contains("edited"));
}

QTEST_GUILESS_MAIN(RescueTest)
#include "tst_rescue.moc"
