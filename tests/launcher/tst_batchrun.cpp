// Runs without a person, as scripts and converters start the program: a
// signal stops a script before its next line, every run ends by itself, and
// the exit code and standard error say how it went. The test's start-up
// module (rescue_module.cpp) changes drawings and raises signals from inside
// the program.
#include "FileSizeLimit.h"
#include "RescueProgram.h"
#include "SampleDrawing.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/stat.h>

namespace {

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

// The lines of `text` that start with `prefix`.
QStringList linesStartingWith(const QString &text, const QString &prefix)
{
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (line.startsWith(prefix))
            lines << line;
    return lines;
}

// Whether a process runs with `text` among its arguments.
bool processWithArgument(const QString &text)
{
    const QByteArray wanted = QFile::encodeName(text);
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (pid.toInt() <= 0)
            continue;
        for (const QByteArray &argument : contentOf(QStringLiteral("/proc/%1/cmdline").arg(pid)).split('\0'))
            if (argument == wanted)
                return true;
    }
    return false;
}

} // namespace

class BatchRunTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void signalStopsTheScript_data();
    void signalStopsTheScript();
    void failuresSetTheExitCode_data();
    void failuresSetTheExitCode();
    void runsWithNothingLeftEnd_data();
    void runsWithNothingLeftEnd();
    void scriptsDoWhatTheirLinesSay_data();
    void scriptsDoWhatTheirLinesSay();

private:
    using Run = ProgramRun;
    // A new empty folder for one run: the program's working folder, with
    // "data" (XDG_DATA_HOME) and "tmp" (TMPDIR).
    QString freshWork(const QString &name);
    // Starts `program` (the program of the test's folder when empty) with `args` in `work`,
    // nobody to answer (QD_NONINTERACTIVE=1); `env` ("NAME=value") is added.
    void start(QProcess &process, const QString &work, const QStringList &args, const QStringList &env = {},
               const QString &program = QString());

    QTemporaryDir m_temp;
    QString m_folder;
};

void BatchRunTest::initTestCase()
{
    const QString bin = qEnvironmentVariable("QD_BIN_DIR");
    QVERIFY2(QFile::exists(bin + "/quadrel"), qPrintable(bin));
    QVERIFY(m_temp.isValid());
    m_folder = m_temp.filePath(QStringLiteral("program"));
    QVERIFY(makeRescueProgramFolder(bin, m_folder, QStringLiteral(RESCUE_DIR "/tstRescue.dll")));
}

QString BatchRunTest::freshWork(const QString &name)
{
    return freshRunFolder(m_temp.filePath(name));
}

void BatchRunTest::start(QProcess &process, const QString &work, const QStringList &args, const QStringList &env,
                         const QString &program)
{
    QProcessEnvironment e = rescueRunEnvironment(work, true, env);
    if (!e.contains("QD_PROGRAM"))
        e.insert("QD_PROGRAM", m_folder + "/quadrel");
    process.setProcessEnvironment(e);
    process.setWorkingDirectory(work);
    process.start(program.isEmpty() ? m_folder + "/quadrel" : program, args);
    process.waitForStarted(kEventWait);
}

void BatchRunTest::signalStopsTheScript_data()
{
    // The signal, and whether it comes from outside while the script waits
    // for a pipe (else the script's own line raises it).
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("fromOutside");
    QTest::newRow("SIGINT") << int(SIGINT) << false;
    QTest::newRow("SIGTERM") << int(SIGTERM) << false;
    QTest::newRow("SIGHUP") << int(SIGHUP) << false;
    QTest::newRow("SIGTERM from outside, a pipe awaited") << int(SIGTERM) << true;
}

// A script of 400 saveas lines, the drawing changed after the 20th, a signal
// then: no line after it runs, the changed drawing goes to a recovery copy
// (the script's closing `close N` would have dropped it), and the program
// ends with 128 plus the signal's number, as shells report a program a signal ended.
void BatchRunTest::signalStopsTheScript()
{
    QFETCH(int, signal);
    QFETCH(bool, fromOutside);
    const QString work = freshWork(QStringLiteral("signal"));
    const QString plan = work + QStringLiteral("/plan.dxf");
    QVERIFY(QFile::copy(samplePath(), plan));
    const QString out = work + QStringLiteral("/out");
    QVERIFY(QDir().mkpath(out));
    const QString gate = work + QStringLiteral("/gate.scr");
    QCOMPARE(::mkfifo(QFile::encodeName(gate).constData(), 0600), 0);

    QString script = QStringLiteral("open \"%1\"\n").arg(plan);
    for (int i = 1; i <= 400; ++i) {
        script += QStringLiteral("saveas \"%1/f%2\"\n").arg(out).arg(i, 3, 10, QLatin1Char('0'));
        if (i == 20)
            script += QStringLiteral("tstradius 61\n")
                      + (fromOutside ? QStringLiteral("script \"%1\"\n").arg(gate) : QStringLiteral("tstraise %1\n").arg(signal));
    }
    script += QStringLiteral("close N\nquit\n");
    QVERIFY(writeFile(work + "/job.scr", script.toUtf8()));

    QProcess process;
    start(process, work, {"/b", work + "/job.scr"});
    if (fromOutside) {
        // After the 20th file the drawing is changed (the test's module records it); the
        // signal then comes before the script's next line or while it waits for the pipe.
        const QString record = work + QStringLiteral("/record.txt");
        while (process.state() == QProcess::Running && !contentOf(record).contains("edited=61"))
            process.waitForFinished(20);
        QVERIFY2(contentOf(record).contains("edited=61"), contentOf(record).constData());
        ::kill(pid_t(process.processId()), signal);
    }
    const Run r = finishProgram(process);
    QVERIFY2(r.status == QProcess::NormalExit && r.exitCode == 128 + signal, qPrintable(r.errors));
    QCOMPARE(QDir(out).entryList(QDir::Files).size(), 20);
    QVERIFY2(!r.output.contains("f021"), qPrintable(r.output));
    const QStringList copies = linesStartingWith(r.errors, QStringLiteral("Recovery copy written: "));
    QCOMPARE(copies.size(), 1);
    QCOMPARE(fileRadius(copies.first().section(": ", 1)), 61.0);
    QCOMPARE(fileRadius(out + "/f020.dxf"), 5.0);
    QCOMPARE(contentOf(plan), contentOf(samplePath()));
}

void BatchRunTest::failuresSetTheExitCode_data()
{
    // The script (<work>: the run's folder; <plan>: a copy of the sample
    // there), drawings given before it, a file size limit (0: none), the exit
    // code and the failures named on standard error at the end, in order.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("drawings");
    QTest::addColumn<int>("sizeLimit");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("failures");
    const QString open = QStringLiteral("open \"<plan>\"\n");
    QTest::newRow("nothing fails") << open + "saveas \"<work>/copy\"\nquit\n" << QStringList{} << 0 << 0
                                   << QStringList{};
    QTest::newRow("a missing drawing") << "quit\n" << QStringList{"<work>/missing.dxf"} << 0 << 2
                                       << QStringList{"Failed: Cannot open \"<work>/missing.dxf\": "};
    QTest::newRow("a drawing that cannot be opened")
        << "quit\n" << QStringList{"<work>/broken.dxf"} << 0 << 2
        << QStringList{"Failed: Cannot open \"<work>/broken.dxf\": "};
    QTest::newRow("saveas into a missing folder")
        << open + "saveas \"<work>/nowhere/copy\"\nquit\n" << QStringList{} << 0 << 2
        << QStringList{"Failed: Cannot save \"<work>/nowhere/copy.dxf\": the folder \"<work>/nowhere\" does not exist."};
    QTest::newRow("saveas onto an existing file") << open + "saveas \"<work>/taken\"\nquit\n" << QStringList{} << 0 << 2
                                                  << QStringList{"Failed: Cannot save as \"<work>/taken.dxf\": "};
    QTest::newRow("saveas onto a full disk") << open + "saveas \"<work>/copy\"\nquit\n" << QStringList{} << 1024 << 2
                                             << QStringList{"Failed: Cannot save \"<work>/copy.dxf\": "};
    QTest::newRow("qsave onto a full disk") << open + "qsave\nquit\n" << QStringList{} << 1024 << 2
                                            << QStringList{"Failed: Cannot save \"<plan>\": "};
    // The run stops at the failed save; the changed drawing's recovery copy finds no room either.
    QTest::newRow("qsave of a change onto a full disk") << open + "tstradius 9\nqsave\nquit N\n" << QStringList{} << 1024
                                                        << 1 << QStringList{"Failed: Cannot save \"<plan>\": "};
    QTest::newRow("one line per failure")
        << open + "quit\n" << QStringList{"<work>/a\"b.dxf", "<work>/c\"d.dxf"} << 0 << 2
        << QStringList{"Failed: Ignored the argument \"<work>/a\"b.dxf\"", "Failed: Ignored the argument \"<work>/c\"d.dxf\""};
    // Nobody answers the plot dialog: the command is cancelled, and the run ends as on a signal.
    QTest::newRow("a plot nobody can answer") << open + "plot \"<work>/sheet\"\nquit\n" << QStringList{} << 0 << 1
                                              << QStringList{};
}

// A run without a person in which an open, save or plot failed ends with 2
// and names each failure on standard error at the end.
void BatchRunTest::failuresSetTheExitCode()
{
    QFETCH(QString, script);
    QFETCH(QStringList, drawings);
    QFETCH(int, sizeLimit);
    QFETCH(int, exitCode);
    QFETCH(QStringList, failures);
    const QString work = freshWork(QStringLiteral("failures"));
    const QString plan = work + QStringLiteral("/plan.dxf");
    QVERIFY(QFile::copy(samplePath(), plan));
    QVERIFY(QFile::setPermissions(plan, QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(writeFile(work + "/broken.dxf", "not a drawing\n"));
    QVERIFY(writeFile(work + "/taken.dxf", "taken\n"));
    auto fill = [&](QString text) { return text.replace("<plan>", plan).replace("<work>", work); };
    QVERIFY(writeFile(work + "/job.scr", fill(script).toUtf8()));
    QStringList args;
    for (const QString &drawing : drawings)
        args << fill(drawing);
    args << "/b" << work + "/job.scr";

    QProcess process;
    {
        // The program inherits the limit; the test only starts it meanwhile.
        std::unique_ptr<FileSizeLimit> limit(sizeLimit ? new FileSizeLimit(rlim_t(sizeLimit)) : nullptr);
        QVERIFY(!limit || limit->isSet());
        start(process, work, args);
    }
    const Run r = finishProgram(process);
    QVERIFY2(r.status == QProcess::NormalExit && r.exitCode == exitCode, qPrintable(r.errors));
    const QStringList named = linesStartingWith(r.errors, QStringLiteral("Failed: "));
    QCOMPARE(named.size(), failures.size());
    for (int i = 0; i < failures.size(); ++i)
        QVERIFY2(named[i].startsWith(fill(failures[i])), qPrintable(named[i]));
    // Standard error names them at the end, after everything else the run said there.
    if (!named.isEmpty())
        QVERIFY2(r.errors.trimmed().endsWith(named.last()), qPrintable(r.errors));
    QCOMPARE(contentOf(work + "/taken.dxf"), QByteArray("taken\n"));
    QCOMPARE(fileRadius(plan), 5.0);
    QVERIFY(!QFileInfo::exists(work + "/sheet.pdf"));
}

void BatchRunTest::runsWithNothingLeftEnd_data()
{
    // The arguments (<work>: the run's folder; <plan>: a copy of the sample
    // there), through bash when `shell` (for a pipe); the exit code, what
    // standard error and the command line say, the radius of the recovery
    // copy (0: none).
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("shell");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("errors");
    QTest::addColumn<QString>("output");
    QTest::addColumn<double>("rescued");
    const QString nothingLeft = QStringLiteral("Nothing is left to do in this run without a person");
    QTest::newRow("a missing script") << QStringList{"<plan>", "/b", "<work>/no-such.scr"} << false << 2
                                      << "Failed: Script file \"<work>/no-such.scr\" was not found."
                                      << "Script file \"<work>/no-such.scr\" was not found." << 0.0;
    QTest::newRow("a script that is no text") << QStringList{"<plan>", "/b", "<work>/binary.scr"} << false << 2
                                              << "Failed: The script" << "is not run: it is not text" << 0.0;
    QTest::newRow("a script that ends without quit") << QStringList{"/b", "<work>/new.scr"} << false << 1 << nothingLeft
                                                     << "New drawing" << 0.0;
    QTest::newRow("a script that ends with a changed drawing")
        << QStringList{"<plan>", "/b", "<work>/change.scr"} << false << 1 << nothingLeft << "Command: tstradius 7" << 7.0;
    QTest::newRow("a missing drawing") << QStringList{"<work>/missing.dxf"} << false << 2
                                       << "Failed: Cannot open \"<work>/missing.dxf\"" << "Cannot open \"<work>/missing.dxf\""
                                       << 0.0;
    QTest::newRow("a drawing and nothing else") << QStringList{"<plan>"} << false << 1 << nothingLeft << "Opened \"plan.dxf\""
                                                << 0.0;
    QTest::newRow("no arguments") << QStringList{} << false << 1 << nothingLeft << "Command: open" << 0.0;
    QTest::newRow("--version") << QStringList{"--version"} << false << 1 << "Unknown option \"--version\"" << "" << 0.0;
    QTest::newRow("--version after a drawing") << QStringList{"<plan>", "--version"} << false << 1
                                               << "Unknown option \"--version\"" << "" << 0.0;
    QTest::newRow("a script from a pipe")
        << QStringList{"-c", "exec \"$QD_PROGRAM\" \"<plan>\" /b <(printf 'tstradius 8\\nsaveas \"<work>/piped\"\\nquit\\n')"}
        << true << 0 << "" << "Saved \"<work>/piped.dxf\"" << 0.0;
    QTest::newRow("help, quit") << QStringList{"/b", "<work>/help.scr"} << false << 0 << ""
                                << "Nobody can read the manual in this run: the help viewer is not started." << 0.0;
    QTest::newRow("Mereton_link, quit") << QStringList{"/b", "<work>/link.scr"} << false << 0 << ""
                                        << "Nobody can read the web site in this run: no browser is started." << 0.0;
    // Standard output is a pipe whose reader has gone before the program starts: every line
    // the command line writes there fails, and the run goes on to its end all the same.
    QTest::newRow("standard output closed")
        << QStringList{"-c", "mkfifo gone && { : < gone & } && exec > gone && wait $! && "
                             "exec \"$QD_PROGRAM\" \"<plan>\" /b \"<work>/change.scr\""}
        << true << 1 << nothingLeft << "" << 7.0;
}

// A run without a person whose scripts have ended (or never started) ends by
// itself with 1, as on a signal, and one whose start-up open or script failed
// with 2; an option the command line does not know starts nothing. `help` and
// `Mereton_link` start no viewer or browser that would outlive the run.
void BatchRunTest::runsWithNothingLeftEnd()
{
    QFETCH(QStringList, args);
    QFETCH(bool, shell);
    QFETCH(int, exitCode);
    QFETCH(QString, errors);
    QFETCH(QString, output);
    QFETCH(double, rescued);
    const QString work = freshWork(QStringLiteral("ends"));
    const QString plan = work + QStringLiteral("/plan.dxf");
    QVERIFY(QFile::copy(samplePath(), plan));
    QVERIFY(QFile::setPermissions(plan, QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(writeFile(work + "/binary.scr", QByteArray("quit\n\0", 6)));
    QVERIFY(writeFile(work + "/new.scr", "new\n"));
    QVERIFY(writeFile(work + "/change.scr", "tstradius 7\n"));
    QVERIFY(writeFile(work + "/help.scr", "help\nquit\n"));
    QVERIFY(writeFile(work + "/link.scr", "Mereton_link\nquit\n"));
    auto fill = [&](QString text) { return text.replace("<plan>", plan).replace("<work>", work); };
    for (QString &arg : args)
        arg = fill(arg);

    QProcess process;
    start(process, work, args, {}, shell ? QStringLiteral("bash") : QString());
    const Run r = finishProgram(process);
    QVERIFY2(r.status == QProcess::NormalExit && r.exitCode == exitCode, qPrintable(r.errors + r.output));
    QVERIFY2(r.errors.contains(fill(errors)), qPrintable(r.errors));
    QVERIFY2(r.output.contains(fill(output)), qPrintable(r.output));
    const QStringList copies = linesStartingWith(r.errors, QStringLiteral("Recovery copy written: "));
    QCOMPARE(copies.size(), rescued > 0 ? 1 : 0);
    if (rescued > 0)
        QCOMPARE(fileRadius(copies.first().section(": ", 1)), rescued);
    QCOMPARE(fileRadius(plan), 5.0);
    QVERIFY(!processWithArgument(m_folder + "/help/QD.pdf"));
    if (QTest::currentDataTag() == QLatin1String("a script from a pipe"))
        QCOMPARE(fileRadius(work + "/piped.dxf"), 8.0);
}

void BatchRunTest::scriptsDoWhatTheirLinesSay_data()
{
    // The script job.scr (<work>: the run's folder, the program's working
    // folder; <plan>: a copy of the sample there, other.dxf another), the
    // arguments before "/b job.scr", or the whole command of bash when
    // `shell`; the exit code, the failures named on standard error, and files
    // that must not be there. plan.dxf and other.dxf always keep their inode
    // and bytes.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("shell");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("failures");
    QTest::addColumn<QStringList>("absent");
    const QString open = QStringLiteral("open \"<plan>\"\ntstradius 9\n");
    const QString cut = QStringLiteral("Failed: The line \"saveas \"plan\" is refused: it ends inside a quote");
    QTest::newRow("a quote cut at the end of the file")
        << open + "saveas \"plan" << QStringList{} << false << 2 << QStringList{cut} << QStringList{};
    QTest::newRow("a quote cut where the pipe's writer was killed")
        << "" << QStringList{"-c", "exec \"$QD_PROGRAM\" /b <(printf 'open \"<plan>\"\\ntstradius 9\\nsaveas \"plan'; "
                                   "kill -KILL $BASHPID)"}
        << true << 2 << QStringList{cut} << QStringList{};
    QTest::newRow("a cut quote stops the scripts that called it")
        << open + "script \"<work>/cut.scr\"\nsaveas \"<work>/after\"\nquit N\n" << QStringList{} << false << 2
        << QStringList{"Failed: The line \"saveas \"<work>/x\" is refused: it ends inside a quote"}
        << QStringList{"x.dxf", "y.dxf", "after.dxf"};
    QTest::newRow("a line of a lone quote")
        << open + "\"\nsaveas \"<work>/after\"\nquit N\n" << QStringList{} << false << 2
        << QStringList{"Failed: The line \"\"\" is refused: it ends inside a quote"} << QStringList{"after.dxf"};
    QTest::newRow("words after an empty name")
        << open + "\"\" qsave\nquit N\n" << QStringList{} << false << 2
        << QStringList{"Failed: Unknown command \"\"."} << QStringList{};
    QTest::newRow("saveas onto its own file")
        << open + "saveas \"plan\"\nquit N\n" << QStringList{} << false << 2
        << QStringList{"Failed: Cannot save as \"<plan>\": it is the drawing's own file, and nobody can answer whether "
                       "to replace it; qsave writes the drawing to its own file."}
        << QStringList{};
    QTest::newRow("quit ends its script and the one that called it")
        << "open \"<plan>\"\nscript \"<work>/quit.scr\"\nopen \"<work>/other.dxf\"\ntstradius 8\nqsave\n"
        << QStringList{} << false << 0 << QStringList{} << QStringList{"more.dxf"};
    // The drawing opened by a relative name; another program appends to its
    // file while the script waits for the pipe "gate": the refusal names the
    // file by its full path.
    QTest::newRow("qsave refused for a drawing opened by a relative name")
        << "open \"x.dxf\"\ntstradius 9\nscript \"gate\"\n"
        << QStringList{"-c", "cp plan.dxf x.dxf && mkfifo gate || exit 9; \"$QD_PROGRAM\" /b job.scr & "
                             "for i in $(seq 400); do grep -qs edited=9 record.txt && break; sleep 0.05; done; "
                             "printf 'more\\n' >> x.dxf; printf 'qsave\\nquit N\\n' > gate; wait $!"}
        << true << 2
        << QStringList{"Failed: Cannot save \"<work>/x.dxf\": \"x.dxf\" was changed by another program since it was "
                       "opened or last saved (its content was rewritten)"}
        << QStringList{};
    QTest::newRow("qsave with no drawing open") << "qsave\nquit\n" << QStringList{} << false << 2
                                                << QStringList{"Failed: No drawing is open."} << QStringList{};
    QTest::newRow("saveas with no drawing open") << "saveas \"<work>/out\"\nquit\n" << QStringList{} << false << 2
                                                 << QStringList{"Failed: No drawing is open."} << QStringList{"out.dxf"};
    QTest::newRow("plot with no drawing open") << "plot \"<work>/sheet\"\nquit\n" << QStringList{} << false << 2
                                               << QStringList{"Failed: "} << QStringList{"sheet.pdf"};
    QTest::newRow("a misspelt command") << "open \"<plan>\"\nqsav\nquit\n" << QStringList{} << false << 2
                                        << QStringList{"Failed: Unknown command \"qsav\"."} << QStringList{};
    QTest::newRow("saveas with two names")
        << open + "saveas \"<work>/x.dxf\" \"<work>/y.dxf\"\nquit N\n" << QStringList{} << false << 2
        << QStringList{"Failed: The line is refused: saveas takes one file name, and 2 words follow it"}
        << QStringList{"x.dxf", "y.dxf"};
    QTest::newRow("open with two names") << "open \"<plan>\" \"<work>/other.dxf\"\nquit\n" << QStringList{} << false
                                         << 2 << QStringList{"Failed: The line is refused: open takes one file name"}
                                         << QStringList{};
    QTest::newRow("script with two names")
        << "open \"<plan>\"\nscript \"<work>/quit.scr\" more\nsaveas \"<work>/after\"\nquit\n" << QStringList{}
        << false << 2 << QStringList{"Failed: The line is refused: script takes one file name"} << QStringList{};
    QTest::newRow("an argument ignored for its quote")
        << "quit\n" << QStringList{"<work>/a\"b.dxf"} << false << 2
        << QStringList{"Failed: Ignored the argument \"<work>/a\"b.dxf\": it contains a double quote"}
        << QStringList{};
    QTest::newRow("an answer to a question that did not arise")
        << "open \"<plan>\"\nquit N\n" << QStringList{} << false << 0 << QStringList{} << QStringList{};
    QTest::newRow("scripts that call each other too deep")
        << "open \"<plan>\"\nscript \"<work>/self.scr\"\nquit\n" << QStringList{} << false << 2
        << QStringList{"Failed: The script \"<work>/self.scr\" is not run: scripts call each other more than 16 deep."}
        << QStringList{};

    // A failure stops the script and every script that called it: the change
    // and the qsave after the failing line are not done.
    const QString thenSave = QStringLiteral("tstradius 8\nqsave\nquit N\n");
    QTest::newRow("an open that fails") << "open \"<plan>\"\nopen \"<work>/missing.dxf\"\n" + thenSave << QStringList{}
                                        << false << 2 << QStringList{"Failed: Cannot open \"<work>/missing.dxf\": "}
                                        << QStringList{};
    QTest::newRow("an open refused for a word too many")
        << open + "open \"<work>/other.dxf\" x\n" + thenSave << QStringList{} << false << 2
        << QStringList{"Failed: The line is refused: open takes one file name, and 2 words follow it"} << QStringList{};
    QTest::newRow("saveas refused, the file exists")
        << open + "saveas \"<work>/other\"\n" + thenSave << QStringList{} << false << 2
        << QStringList{"Failed: Cannot save as \"<work>/other.dxf\": "} << QStringList{};
    QTest::newRow("a missing nested script")
        << open + "script \"<work>/missing.scr\"\n" + thenSave << QStringList{} << false << 2
        << QStringList{"Failed: Script file \"<work>/missing.scr\" was not found."} << QStringList{};
    QTest::newRow("qsave with a name") << open + "qsave \"<work>/other.dxf\"\n" + thenSave << QStringList{} << false << 2
                                       << QStringList{"Failed: The line is refused: qsave takes no words"} << QStringList{};
    QTest::newRow("new with a word") << open + "new x\n" + thenSave << QStringList{} << false << 2
                                     << QStringList{"Failed: The line is refused: new takes no words"} << QStringList{};
    QTest::newRow("close with an answer too many")
        << open + "close N extra\n" + thenSave << QStringList{} << false << 2
        << QStringList{"Failed: The line is refused: close takes one answer"} << QStringList{};
    QTest::newRow("a command that leaves a word")
        << open + "resetvars App x\n" + thenSave << QStringList{} << false << 2
        << QStringList{"Failed: The line \"resetvars App x\" is refused: resetvars did not take \"x\""} << QStringList{};
    QTest::newRow("a view not restored")
        << open + "view restore Top\n" + thenSave << QStringList{} << false << 2
        << QStringList{"Failed: Cannot restore the view \"Top\": the drawing has no saved views."} << QStringList{};
    QTest::newRow("undo with nothing to undo") << "open \"<plan>\"\nundo\n" + thenSave << QStringList{} << false << 2
                                               << QStringList{"Failed: Nothing to undo in \"plan.dxf\"."} << QStringList{};
    QTest::newRow("close with no drawing") << "close\nopen \"<plan>\"\n" + thenSave << QStringList{} << false << 2
                                           << QStringList{"Failed: No drawing is open."} << QStringList{};
    QTest::newRow("properties with no drawing") << "properties\nopen \"<plan>\"\n" + thenSave << QStringList{} << false
                                                << 2 << QStringList{"Failed: No drawing with entities is open."}
                                                << QStringList{};
    // The command line's drawings, scripts and view run as one script.
    QTest::newRow("a drawing argument that fails")
        << thenSave << QStringList{"<plan>", "<work>/missing.dxf"} << false << 2
        << QStringList{"Failed: Cannot open \"<work>/missing.dxf\": "} << QStringList{};
    QTest::newRow("a view argument not restored")
        << thenSave << QStringList{"<plan>", "/v", "Top"} << false << 2
        << QStringList{"Failed: Cannot restore the view \"Top\": the drawing has no saved views."} << QStringList{};
    QTest::newRow("scripts named together")
        << "open \"<plan>\"\nopen \"<work>/missing.dxf\"\n" << QStringList{"/b", "<work>/job.scr;<work>/change.scr"}
        << false << 2 << QStringList{"Failed: Cannot open \"<work>/missing.dxf\": "} << QStringList{};
    // An argument the command line cannot take (a quote in it) is a refused line of that script:
    // none of its commands runs.
    QTest::newRow("an argument ignored after a drawing")
        << thenSave << QStringList{"<plan>", "<work>/a\"b.dxf"} << false << 2
        << QStringList{"Failed: Ignored the argument \"<work>/a\"b.dxf\": it contains a double quote"} << QStringList{};
    QTest::newRow("a script name ignored before another script")
        << thenSave << QStringList{"<plan>", "/b", "<work>/a\"b.scr;<work>/change.scr"} << false << 2
        << QStringList{"Failed: Ignored the argument \"<work>/a\"b.scr\": it contains a double quote"} << QStringList{};
    // Standard input, output and error closed: what the run writes there is lost, and the
    // script runs to its failed line (standard error names nothing, being closed).
    QTest::newRow("standard input, output and error closed")
        << open + "qsav\n" + thenSave << QStringList{"-c", "exec \"$QD_PROGRAM\" /b job.scr <&- >&- 2>&-"} << true << 2
        << QStringList{} << QStringList{};
}

// A run without a person does what its script's lines say and no more, and
// its exit code and standard error tell each failure: a line cut inside a
// quote, a word too many, a command that is not there or has no drawing to
// work on, the drawing's own file for saveas, lines after an accepted quit.
// A failure stops the script, the scripts that called it and the command
// line's other commands: nothing after it changes or saves a drawing.
void BatchRunTest::scriptsDoWhatTheirLinesSay()
{
    QFETCH(QString, script);
    QFETCH(QStringList, args);
    QFETCH(bool, shell);
    QFETCH(int, exitCode);
    QFETCH(QStringList, failures);
    QFETCH(QStringList, absent);
    const QString work = freshWork(QStringLiteral("lines"));
    const QString plan = work + QStringLiteral("/plan.dxf");
    const QString other = work + QStringLiteral("/other.dxf");
    QVERIFY(QFile::copy(samplePath(), plan));
    QVERIFY(QFile::copy(samplePath(), other));
    auto fill = [&](QString text) { return text.replace("<plan>", plan).replace("<work>", work); };
    QVERIFY(writeFile(work + "/job.scr", fill(script).toUtf8()));
    QVERIFY(writeFile(work + "/cut.scr", fill("saveas \"<work>/x\nsaveas \"<work>/y\"\n").toUtf8()));
    QVERIFY(writeFile(work + "/quit.scr",
                      fill("quit N\nopen \"<work>/other.dxf\"\ntstradius 7\nqsave\nscript \"<work>/more.scr\"\n").toUtf8()));
    QVERIFY(writeFile(work + "/more.scr", fill("new\nsaveas \"<work>/more\"\n").toUtf8()));
    QVERIFY(writeFile(work + "/self.scr", fill("script \"<work>/self.scr\"\n").toUtf8()));
    QVERIFY(writeFile(work + "/change.scr", "tstradius 8\nqsave\nquit N\n"));
    for (QString &arg : args)
        arg = fill(arg);
    if (!shell && !args.contains("/b"))
        args << "/b" << work + "/job.scr";
    struct stat before[2];
    QCOMPARE(::stat(QFile::encodeName(plan).constData(), &before[0]), 0);
    QCOMPARE(::stat(QFile::encodeName(other).constData(), &before[1]), 0);

    QProcess process;
    start(process, work, args, {}, shell ? QStringLiteral("bash") : QString());
    const Run r = finishProgram(process);
    QVERIFY2(r.status == QProcess::NormalExit && r.exitCode == exitCode, qPrintable(r.errors + r.output));
    const QStringList named = linesStartingWith(r.errors, QStringLiteral("Failed: "));
    QCOMPARE(named.size(), failures.size());
    for (int i = 0; i < failures.size(); ++i)
        QVERIFY2(named[i].startsWith(fill(failures[i])), qPrintable(named[i]));
    int i = 0;
    for (const QString &path : {plan, other}) {
        struct stat after;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
        QCOMPARE(after.st_ino, before[i++].st_ino);
        QCOMPARE(contentOf(path), contentOf(samplePath()));
    }
    for (const QString &name : absent)
        QVERIFY2(!QFileInfo::exists(work + "/" + name), qPrintable(name));
}

QTEST_GUILESS_MAIN(BatchRunTest)
#include "tst_batchrun.moc"
