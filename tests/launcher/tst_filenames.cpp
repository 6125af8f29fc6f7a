// The real program with names and places as the system gives them, in runs without a person:
// names whose bytes are not UTF-8 are refused before anything is read or written, never taken
// for another file's name; a dangling link as the plot's target counts as an existing file; and
// the settings and recovery copies go where the environment says, or to the defaults where it
// says nothing valid, never under the working folder or "/". The program folder loads the
// rescue test module (tstradius changes a drawing) and the plot driver (answers the plot dialog).
#include "RescueProgram.h"
#include "SampleDrawing.h"

#include <FileNameBytes.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A path of the test from bytes: the test names files by their bytes, whatever the locale.
QString bytePath(const QByteArray &bytes)
{
    return QFile::decodeName(bytes);
}

// Every name under `folder` (its bytes, relative) with its inode and its bytes (a link's target).
QMap<QByteArray, QByteArray> snapshot(const QByteArray &folder)
{
    QMap<QByteArray, QByteArray> entries;
    QDirIterator it(bytePath(folder), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QByteArray path = QFile::encodeName(it.next());
        struct stat st;
        if (::lstat(path.constData(), &st) != 0)
            continue;
        QByteArray state = QByteArray::number(qulonglong(st.st_ino)) + ' ';
        if (S_ISLNK(st.st_mode)) {
            QByteArray target(4096, '\0');
            const ssize_t length = ::readlink(path.constData(), target.data(), size_t(target.size()));
            state += "-> " + target.left(int(qMax<ssize_t>(length, 0)));
        } else if (S_ISREG(st.st_mode)) {
            state += contentOf(QFile::decodeName(path));
        }
        entries.insert(path.mid(folder.size() + 1), state);
    }
    return entries;
}

// The lines of `text` that start with `prefix`.
QStringList linesStartingWith(const QString &text, const QString &prefix)
{
    return text.split(QLatin1Char('\n')).filter(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(prefix)));
}

// What stands under "/" where a program without a home would put the user's files: each
// folder's entries with their inodes and bytes, and which of them are there at all.
QMap<QByteArray, QByteArray> userFilesUnderRoot()
{
    QMap<QByteArray, QByteArray> state;
    for (const QByteArray folder : {"/.config", "/.local", "/Odq"}) {
        if (!QFileInfo::exists(QFile::decodeName(folder)))
            continue;
        state.insert(folder, "there");
        const auto entries = snapshot(folder);
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            state.insert(folder + '/' + it.key(), it.value());
    }
    return state;
}

} // namespace

class FileNamesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void namesAreTheSystemsBytes_data();
    void namesAreTheSystemsBytes();
    void placesComeFromTheEnvironment_data();
    void placesComeFromTheEnvironment();

private:
    QProcessEnvironment environment(const QString &work, const QStringList &env) const;

    QTemporaryDir m_temp;
    QString m_folder;
    bool m_passwdPreloaded = false; // the preloaded library hides the user's entry
};

void FileNamesTest::initTestCase()
{
    // The test names files by their bytes, as the program does; its locale speaks UTF-8.
    installFileNameCodec();
    QVERIFY2(hasBytesNotUtf8(QFile::decodeName("\xe4")), QTextCodec::codecForLocale()->name().constData());
    const QString bin = qEnvironmentVariable("QD_BIN_DIR");
    QVERIFY2(QFile::exists(bin + "/quadrel"), qPrintable(bin));
    QVERIFY(m_temp.isValid());
    m_folder = m_temp.filePath(QStringLiteral("program"));
    QVERIFY(fillProgramFolder(bin, m_folder, {QStringLiteral("quadrel.ini")}));
    QVERIFY(QFile::link(QStringLiteral(RESCUE_DIR "/tstRescue.dll"), m_folder + "/tstRescue.dll"));
    QVERIFY(QFile::link(QStringLiteral(PLOT_DRIVER_DIR "/tstPlotDriver.dll"), m_folder + "/tstPlotDriver.dll"));
    QVERIFY(writeFile(m_folder + "/quadrel.ini", "[LoadModules]\ntstRescue.dll\ntstPlotDriver.dll\n"));
    // id names the user from the password database.
    QProcess id;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("LD_PRELOAD", QStringLiteral(PASSWD_HOME_LIBRARY));
    e.insert("QD_TEST_PASSWD_HOME", QString());
    id.setProcessEnvironment(e);
    id.start(QStringLiteral("id"), {QStringLiteral("-un")});
    m_passwdPreloaded = id.waitForFinished(kEventWait) && id.exitStatus() == QProcess::NormalExit && id.exitCode() != 0;
}

QProcessEnvironment FileNamesTest::environment(const QString &work, const QStringList &env) const
{
    QProcessEnvironment e = rescueRunEnvironment(work, true, {});
    // The password database as a row sets it; the library has no sanitizer to come first.
    e.insert("LD_PRELOAD", QStringLiteral(PASSWD_HOME_LIBRARY));
    e.insert("ASAN_OPTIONS", e.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    e.insert("HOME", work + "/home");
    e.insert("XDG_CONFIG_HOME", work + "/home/.config");
    e.insert("XDG_DATA_HOME", work + "/home/.local/share");
    for (const QString &pair : env) {
        if (pair.endsWith(QLatin1Char('-')))
            e.remove(pair.chopped(1));
        else
            e.insert(pair.section('=', 0, 0), pair.section('=', 1));
    }
    return e;
}

void FileNamesTest::namesAreTheSystemsBytes_data()
{
    // Bytes: <w> the scratch folder. The folder the program runs in, its arguments (a script
    // there with `script` is run last), the failures named at the end, in order.
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<QList<QByteArray>>("args");
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QStringList>("failures");
    const QString notUtf8 = QStringLiteral("is not valid UTF-8");
    // A refused open stops the command line: its script does not run.
    QTest::newRow("a Latin-1 file") << QByteArray("<w>") << QList<QByteArray>{"Pl\xe4ne.dxf"}
                                    << QByteArray("qsave\ntstradius 9\nqsave\nquit Y\n")
                                    << QStringList{"Failed: Cannot open \"Pl\\xE4ne.dxf\": the name \"<w>/Pl\\xE4ne.dxf\" "
                                                   + notUtf8};
    QTest::newRow("bytes that decode to a name that exists")
        << QByteArray("<w>") << QList<QByteArray>{"<w>/\xff\xfe.dxf"} << QByteArray("tstradius 9\nqsave\nquit Y\n")
        << QStringList{"Failed: Cannot open \"<w>/\\xFF\\xFE.dxf\": the name \"<w>/\\xFF\\xFE.dxf\" " + notUtf8};
    // Names relative to the folder the program runs in; the drawing from elsewhere.
    QTest::newRow("a Latin-1 folder")
        << QByteArray("<w>/Pl\xe4ne") << QList<QByteArray>{"plan.dxf"} << QByteArray("quit\n")
        << QStringList{"Failed: Cannot open \"plan.dxf\": the name \"<w>/Pl\\xE4ne/plan.dxf\" " + notUtf8};
    QTest::newRow("a Latin-1 folder, saveas")
        << QByteArray("<w>/Pl\xe4ne") << QList<QByteArray>{}
        << QByteArray("open \"<w>/plan.dxf\"\nsaveas \"copy\"\nquit N\n")
        << QStringList{"Failed: Cannot save as \"copy\": the name \"<w>/Pl\\xE4ne/copy.dxf\" " + notUtf8};
    QTest::newRow("a Latin-1 folder, plot")
        << QByteArray("<w>/Pl\xe4ne") << QList<QByteArray>{} << QByteArray("open \"<w>/plan.dxf\"\nplot \"sheet\"\nquit N\n")
        << QStringList{"Failed: sheet.pdf: the name \"<w>/Pl\\xE4ne/sheet.pdf\" " + notUtf8};
    QTest::newRow("a dangling link as the plot's target")
        << QByteArray("<w>") << QList<QByteArray>{"plan.dxf"} << QByteArray("plot \"out\"\nquit\n")
        << QStringList{"Failed: out.pdf exists; a run without a person to ask never replaces it"};
    // sheet.pdf is a link to plan.dxf, open as another drawing than the one plotted.
    QTest::newRow("a plot through a link to another open drawing's file")
        << QByteArray("<w>") << QList<QByteArray>{"plan.dxf"} << QByteArray("open \"other.dxf\"\nplot \"sheet\"\nquit\n")
        << QStringList{"Failed: sheet.pdf is the file of the open drawing \"plan.dxf\"; a plot never replaces it."};
}

// Every file in the folder keeps its inode and its bytes, nothing is added, and each refusal
// is named, as the run's failure, with the bytes of the name.
void FileNamesTest::namesAreTheSystemsBytes()
{
    QFETCH(QByteArray, folder);
    QFETCH(QList<QByteArray>, args);
    QFETCH(QByteArray, script);
    QFETCH(QStringList, failures);
    const QString workName = freshRunFolder(m_temp.filePath(QStringLiteral("names")));
    QVERIFY(!workName.isEmpty());
    const QByteArray work = QFile::encodeName(workName);
    const QByteArray sample = contentOf(samplePath());
    // The scratch folder: drawings under names that are and are not UTF-8, a Latin-1 folder
    // with a drawing, a link to a file not yet there, and the script.
    QVERIFY(writeFile(bytePath(work + "/plan.dxf"), sample));
    QVERIFY(writeFile(bytePath(work + "/Pl\xe4ne.dxf"), sample));
    QVERIFY(writeFile(bytePath(work + "/\xff\xfe.dxf"), sample));
    QVERIFY(writeFile(bytePath(work + "/\xef\xbf\xbd\xef\xbf\xbd.dxf"), sample + "999\nEOF\n"));
    QVERIFY(QDir().mkpath(bytePath(work + "/Pl\xe4ne")));
    QVERIFY(writeFile(bytePath(work + "/Pl\xe4ne/plan.dxf"), sample));
    QVERIFY(QDir().mkpath(bytePath(work + "/elsewhere")));
    QCOMPARE(::symlink("elsewhere/target.pdf", (work + "/out.pdf").constData()), 0);
    QVERIFY(writeFile(bytePath(work + "/other.dxf"), sample));
    QCOMPARE(::symlink("plan.dxf", (work + "/sheet.pdf").constData()), 0);
    auto fill = [&](QByteArray text) { return text.replace("<w>", work); };
    // The script is named relative to the folder the program runs in, by a name that is not
    // UTF-8: a script is read by the bytes of its name.
    QVERIFY(writeFile(bytePath(fill(folder) + "/j\xf6" "b.scr"), fill(script)));
    QStringList arguments;
    for (const QByteArray &arg : args)
        arguments << bytePath(fill(arg));
    arguments << "/b" << bytePath("j\xf6" "b.scr");
    const QByteArray tmp = work + "/tmp";
    const auto before = snapshot(work);

    QProcess process;
    process.setProcessEnvironment(environment(workName, {"TMPDIR=" + bytePath(tmp)}));
    process.setWorkingDirectory(bytePath(fill(folder)));
    process.start(m_folder + "/quadrel", arguments);
    QVERIFY(process.waitForStarted(kEventWait));
    const ProgramRun r = finishProgram(process);
    QVERIFY2(r.status == QProcess::NormalExit && r.exitCode == 2, qPrintable(r.errors + r.output));
    const QStringList named = linesStartingWith(r.errors, QStringLiteral("Failed: "));
    QVERIFY2(named.size() == failures.size(), qPrintable(named.join("\n")));
    for (int i = 0; i < failures.size(); ++i)
        QVERIFY2(named[i].startsWith(QString(failures[i]).replace("<w>", workName)), qPrintable(named[i]));

    // The program's own folders aside, the folder is as it was.
    auto after = snapshot(work);
    for (const QByteArray &own : after.keys())
        if (own.startsWith("home") || own.startsWith("data") || own.startsWith("record.txt"))
            after.remove(own);
    for (const QByteArray &name : after.keys() + before.keys())
        QVERIFY2(after.value(name) == before.value(name), name.constData());
}

void FileNamesTest::placesComeFromTheEnvironment_data()
{
    // The environment on top of the run's (HOME=<w>/home, XDG_CONFIG_HOME and XDG_DATA_HOME
    // under it, TMPDIR=<w>/tmp; "NAME-" unsets); where the settings file Mereton/Quadrel.conf
    // and the recovery copy of the changed drawing are to be found; <w>: the scratch folder.
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("recovery");
    QTest::newRow("relative XDG_CONFIG_HOME, XDG_DATA_HOME and TMPDIR")
        << QStringList{"XDG_CONFIG_HOME=rel/cfg", "XDG_DATA_HOME=rel/data", "TMPDIR=rel/tmp"}
        << "<w>/home/.config" << "<w>/home/.local/share/Mereton/Quadrel/recovery";
    QTest::newRow("missing TMPDIR, the recovery folder unusable")
        << QStringList{"XDG_DATA_HOME=<w>/plan.dxf/data", "TMPDIR=<w>/none"} << "<w>/home/.config" << "/tmp";
    // The password database (as the preloaded library makes it) names the home folder.
    QTest::newRow("HOME unset")
        << QStringList{"HOME-", "XDG_CONFIG_HOME-", "XDG_DATA_HOME-", "QD_TEST_PASSWD_HOME=<w>/passwd-home"}
        << "<w>/passwd-home/.config" << "<w>/passwd-home/.local/share/Mereton/Quadrel/recovery";
    QTest::newRow("relative HOME")
        << QStringList{"HOME=rel/home", "XDG_CONFIG_HOME-", "XDG_DATA_HOME-", "QD_TEST_PASSWD_HOME=<w>/passwd-home"}
        << "<w>/passwd-home/.config" << "<w>/passwd-home/.local/share/Mereton/Quadrel/recovery";
    // It knows no home: the settings are kept for the run only.
    QTest::newRow("HOME unset, no home known")
        << QStringList{"HOME-", "XDG_CONFIG_HOME-", "XDG_DATA_HOME-", "QD_TEST_PASSWD_HOME="} << "" << "<w>/tmp";
}

// A run whose script ends with a changed drawing: the settings and the recovery copy go where
// the row says, each place named is absolute, and nothing goes to the working folder or "/".
void FileNamesTest::placesComeFromTheEnvironment()
{
    QFETCH(QStringList, env);
    QFETCH(QString, settings);
    QFETCH(QString, recovery);
    // Where the preloaded library does not take the password database's place, the program
    // would write into the real home.
    if (env.filter(QStringLiteral("QD_TEST_PASSWD_HOME=")).size() > 0 && !m_passwdPreloaded)
        QSKIP("The password database cannot be set for the program here.");
    const QString work = freshRunFolder(m_temp.filePath(QStringLiteral("places")));
    QVERIFY(!work.isEmpty());
    const QString plan = work + "/plan.dxf";
    QVERIFY(QFile::copy(samplePath(), plan));
    QVERIFY(QFile::setPermissions(plan, QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(writeFile(work + "/change.scr", "tstradius 7\n"));
    QVERIFY(QDir().mkpath(work + "/passwd-home"));
    for (QString &pair : env)
        pair.replace("<w>", work);
    settings.replace("<w>", work);
    recovery.replace("<w>", work);
    const auto rootBefore = userFilesUnderRoot();

    QProcess process;
    process.setProcessEnvironment(environment(work, env));
    process.setWorkingDirectory(work);
    process.start(m_folder + "/quadrel", {plan, "/b", work + "/change.scr"});
    QVERIFY(process.waitForStarted(kEventWait));
    const ProgramRun r = finishProgram(process);
    // What a run put under "/" is compared below and taken away at once.
    const auto rootAfter = userFilesUnderRoot();
    for (const QByteArray folder : {"/.config", "/.local", "/Odq"})
        if (!rootBefore.contains(folder))
            QDir(QFile::decodeName(folder)).removeRecursively();
    const QStringList copies = linesStartingWith(r.errors, QStringLiteral("Recovery copy written: "));
    const QString copy = copies.isEmpty() ? QString() : copies.first().section(": ", 1);
    if (recovery == QLatin1String("/tmp") && copy.startsWith(QLatin1String("/tmp/")))
        QFile::remove(copy);
    QVERIFY2(r.status == QProcess::NormalExit && r.exitCode == 1, qPrintable(r.errors));

    QCOMPARE(copies.size(), 1);
    QCOMPARE(QFileInfo(copy).path(), recovery);
    if (settings.isEmpty()) {
        // Said so; the run's private settings folder went with it.
        QVERIFY2(r.errors.contains(QLatin1String("No home folder is known")), qPrintable(r.errors));
        QCOMPARE(QDir(work + "/tmp").entryList({"quadrel-home-*"}, QDir::AllEntries | QDir::Hidden), QStringList());
    } else {
        QVERIFY2(QFileInfo::exists(settings + "/Mereton/Quadrel.conf"), qPrintable(r.errors));
    }
    // The places named are absolute.
    for (const QString &line : r.errors.split('\n'))
        QVERIFY2(!line.contains(QLatin1String("\"rel/")) && !line.contains(QLatin1String(": rel/")), qPrintable(line));
    QVERIFY(!QFileInfo::exists(work + "/rel"));
    QCOMPARE(rootAfter, rootBefore);
    QCOMPARE(fileRadius(plan), 5.0);
}

QTEST_GUILESS_MAIN(FileNamesTest)
#include "tst_filenames.moc"
