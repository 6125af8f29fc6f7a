// The real program with names and places as the system gives them, in runs without a person:
// a name whose bytes are not UTF-8 reaches the system as those bytes, from every source
// (arguments, typed names, the file dialog, support folders, the program's folder, HOME,
// XDG_CONFIG_HOME, XDG_DATA_HOME, TMPDIR), and its U+FFFD twin beside it is never read,
// written or loaded; drawings and plots under such names are refused before anything is read
// or written; a dangling link as the plot's target counts as an existing file; the settings
// and recovery copies go where the environment says, or to the defaults where it says nothing
// valid, never under the working folder or "/"; a home made for a run only goes with the run
// and is not handed to the help viewer; commands keep the blanks of a name and name files in
// full. The program folder loads the rescue test module (tstradius changes a drawing, a file
// dialog can be answered) and the plot driver (answers the plot dialog); the marker module
// writes down where it was loaded from.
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

#include <fcntl.h>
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

// Whether `path` (bytes, relative) lies in a U+FFFD twin: the name of another file that a
// name's odd bytes turned into U+FFFD would give.
bool inTwin(const QByteArray &path)
{
    return path.contains("\xef\xbf\xbd");
}

// Sets the access time of every file and folder of the twins under `folder` to the start of
// 1970, so that a read of any of them (which brings the time up to date where the file system
// keeps access times at all) shows. False when a time could not be set.
bool ageTwins(const QByteArray &folder, const QList<QByteArray> &entries)
{
    const struct timespec times[2] = {{1, 0}, {0, UTIME_OMIT}};
    for (const QByteArray &entry : entries)
        if (inTwin(entry) && ::utimensat(AT_FDCWD, (folder + '/' + entry).constData(), times, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
    return true;
}

// The entries of the twins under `folder` that were read since ageTwins.
QList<QByteArray> readTwins(const QByteArray &folder, const QList<QByteArray> &entries)
{
    QList<QByteArray> read;
    for (const QByteArray &entry : entries) {
        struct stat st;
        if (inTwin(entry) && ::lstat((folder + '/' + entry).constData(), &st) == 0 && !S_ISLNK(st.st_mode)
            && st.st_atim.tv_sec != 1)
            read << entry;
    }
    return read;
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
    void runOnlyHomeStaysWithTheRun_data();
    void runOnlyHomeStaysWithTheRun();
    void commandsKeepTheNameTyped();

private:
    QProcessEnvironment environment(const QString &work, const QStringList &env) const;
    // Fills the scratch folder `work` of namesAreTheSystemsBytes (see there). False on failure.
    bool makeNameSources(const QByteArray &work) const;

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
    QVERIFY(QFile::exists(QStringLiteral(MARKER_MODULE)));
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
    // A HOME that is not there counts as none: the run's own is made.
    QDir().mkpath(work + "/home");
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

// The scratch folder of one run of namesAreTheSystemsBytes (<w>), names as bytes; each name
// that is not UTF-8 has its U+FFFD twin beside it:
// - plan.dxf, other.dxf and sheet.pdf, a link to plan.dxf; Pl\xe4ne.dxf and \xff\xfe.dxf (their
//   twin: two U+FFFD); a dangling link out.pdf;
// - Pl\xe4ne/plan.dxf, a folder to run in (its twin holds plan.dxf, copy.dxf and sheet.pdf);
// - real\xe4/plan.dxf, reached through the link "link";
// - s\xe4/TD_MarkDb_kvd.tx, a support folder with the marker module as a database module;
// - h\xe4, c\xe4, d\xe4 and t\xe4: a home, configuration, data and temporary folder, their
//   twins holding what the program would read or write there;
// - prog\xe4, a program folder that also loads the marker module; its twin holds a
//   quadrel.ini and a marker module of its own;
// - home (HOME), home/.config, home/.local/share and tmp of the run.
bool FileNamesTest::makeNameSources(const QByteArray &work) const
{
    const QByteArray twin = "\xef\xbf\xbd";
    const QByteArray sample = contentOf(samplePath());
    const QByteArray marker = contentOf(QStringLiteral(MARKER_MODULE));
    bool made = !sample.isEmpty() && !marker.isEmpty();
    for (const QByteArray folder : {QByteArray("Pl\xe4ne"), "Pl" + twin + "ne", QByteArray("real\xe4"), "real" + twin,
                                    QByteArray("s\xe4"), "s" + twin, QByteArray("h\xe4"),
                                    "h" + twin + "/.config/Mereton", "h" + twin + "/.local/share/Mereton/Quadrel/recovery",
                                    QByteArray("c\xe4"), "c" + twin + "/Mereton/Quadrel", QByteArray("d\xe4"),
                                    "d" + twin + "/Mereton/Quadrel/recovery", QByteArray("t\xe4"), "t" + twin,
                                    "prog" + twin, QByteArray("elsewhere"), QByteArray("home/.config"),
                                    QByteArray("home/.local/share")})
        made = made && QDir().mkpath(bytePath(work + '/' + folder));
    const QList<QPair<QByteArray, QByteArray>> files{
        {"plan.dxf", sample},
        {"other.dxf", sample},
        {"Pl\xe4ne.dxf", sample},
        {"Pl" + twin + "ne.dxf", sample + "999\nEOF\n"},
        {"\xff\xfe.dxf", sample},
        {twin + twin + ".dxf", sample + "999\nEOF\n"},
        {"Pl\xe4ne/plan.dxf", sample},
        {"Pl" + twin + "ne/plan.dxf", sample},
        {"Pl" + twin + "ne/copy.dxf", sample},
        {"Pl" + twin + "ne/sheet.pdf", "%PDF-1.4 of another\n"},
        {"real\xe4/plan.dxf", sample},
        {"real" + twin + "/plan.dxf", sample},
        {"s\xe4/TD_MarkDb_kvd.tx", marker},
        {"s" + twin + "/TD_MarkDb_kvd.tx", marker},
        {"h" + twin + "/.config/Mereton/Quadrel.conf", "[General]\n"},
        {"c" + twin + "/Mereton/Quadrel.conf", "[General]\n"},
        {"c" + twin + "/Mereton/Quadrel-profile.ini", ""},
        {"c" + twin + "/Mereton/Quadrel/panel_state.xml", ""},
        {"prog" + twin + "/quadrel.ini", "[LoadModules]\ntstRescue.dll\ntstPlotDriver.dll\ntstMarker.dll\n"},
        {"prog" + twin + "/tstMarker.dll", marker},
    };
    for (const auto &file : files)
        made = made && writeFile(bytePath(work + '/' + file.first), file.second);
    // The marker module is copied, not linked: it says the path it was opened by.
    const QString program = bytePath(work + "/prog\xe4");
    made = made && fillProgramFolder(qEnvironmentVariable("QD_BIN_DIR"), program, {QStringLiteral("quadrel.ini")})
           && QFile::link(QStringLiteral(RESCUE_DIR "/tstRescue.dll"), program + "/tstRescue.dll")
           && QFile::link(QStringLiteral(PLOT_DRIVER_DIR "/tstPlotDriver.dll"), program + "/tstPlotDriver.dll")
           && writeFile(program + "/tstMarker.dll", marker)
           && writeFile(program + "/quadrel.ini", "[LoadModules]\ntstRescue.dll\ntstPlotDriver.dll\ntstMarker.dll\n");
    made = made && ::symlink("real\xe4", (work + "/link").constData()) == 0
           && ::symlink("elsewhere/target.pdf", (work + "/out.pdf").constData()) == 0
           && ::symlink("plan.dxf", (work + "/sheet.pdf").constData()) == 0;
    return made;
}

void FileNamesTest::namesAreTheSystemsBytes_data()
{
    // Bytes, <w> the scratch folder (makeNameSources). The program's folder ("": the test's,
    // else below <w>), the folder it runs in, its arguments (a script there with `script` is
    // run last), the environment (as placesComeFromTheEnvironment's), its exit code, the
    // failures named at the end in order (their starts, UTF-8), texts on standard error, what
    // is there afterwards (below <w>; "x/*": a folder with something in it), and the marker
    // modules loaded (below <w>).
    QTest::addColumn<QByteArray>("program");
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<QList<QByteArray>>("args");
    QTest::addColumn<QList<QByteArray>>("env");
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("failures");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<QList<QByteArray>>("made");
    QTest::addColumn<QList<QByteArray>>("loaded");
    const QString notUtf8 = QStringLiteral("is not valid UTF-8");
    const QByteArray quit = "quit\n";
    QTest::newRow("an argument") << QByteArray() << QByteArray("<w>") << QList<QByteArray>{"Pl\xe4ne.dxf"}
                                 << QList<QByteArray>{} << QByteArray("qsave\ntstradius 9\nqsave\nquit Y\n") << 2
                                 << QStringList{"Failed: Cannot open \"<w>/Pl\\xE4ne.dxf\": the name \"<w>/Pl\\xE4ne.dxf\" "
                                                    + notUtf8}
                                 << QStringList{} << QList<QByteArray>{} << QList<QByteArray>{};
    QTest::newRow("an argument of bytes of no character")
        << QByteArray() << QByteArray("<w>") << QList<QByteArray>{"<w>/\xff\xfe.dxf"} << QList<QByteArray>{}
        << QByteArray("tstradius 9\nqsave\nquit Y\n") << 2
        << QStringList{"Failed: Cannot open \"<w>/\\xFF\\xFE.dxf\": the name \"<w>/\\xFF\\xFE.dxf\" " + notUtf8}
        << QStringList{} << QList<QByteArray>{} << QList<QByteArray>{};
    // Names relative to the folder the program runs in, each refusal stopping its script; the
    // drawing from elsewhere.
    QTest::newRow("a name given relative to the folder")
        << QByteArray() << QByteArray("<w>/Pl\xe4ne") << QList<QByteArray>{"plan.dxf"} << QList<QByteArray>{} << quit << 2
        << QStringList{"Failed: Cannot open \"<w>/Pl\\xE4ne/plan.dxf\": the name \"<w>/Pl\\xE4ne/plan.dxf\" " + notUtf8}
        << QStringList{} << QList<QByteArray>{} << QList<QByteArray>{};
    QTest::newRow("a name typed to open")
        << QByteArray() << QByteArray("<w>/Pl\xe4ne") << QList<QByteArray>{} << QList<QByteArray>{}
        << QByteArray("open \"plan.dxf\"\n" + quit) << 2
        << QStringList{"Failed: Cannot open \"<w>/Pl\\xE4ne/plan.dxf\": the name \"<w>/Pl\\xE4ne/plan.dxf\" " + notUtf8}
        << QStringList{} << QList<QByteArray>{} << QList<QByteArray>{};
    QTest::newRow("a name typed to saveas")
        << QByteArray() << QByteArray("<w>/Pl\xe4ne") << QList<QByteArray>{} << QList<QByteArray>{}
        << QByteArray("open \"<w>/plan.dxf\"\nsaveas \"copy\"\n" + quit) << 2
        << QStringList{"Failed: Cannot save as \"<w>/Pl\\xE4ne/copy\": the name \"<w>/Pl\\xE4ne/copy.dxf\" " + notUtf8}
        << QStringList{} << QList<QByteArray>{} << QList<QByteArray>{};
    QTest::newRow("a name typed to plot")
        << QByteArray() << QByteArray("<w>/Pl\xe4ne") << QList<QByteArray>{} << QList<QByteArray>{}
        << QByteArray("open \"<w>/plan.dxf\"\nplot \"sheet\"\n" + quit) << 2
        << QStringList{"Failed: <w>/Pl\\xE4ne/sheet.pdf: the name \"<w>/Pl\\xE4ne/sheet.pdf\" " + notUtf8}
        << QStringList{} << QList<QByteArray>{} << QList<QByteArray>{};
    // The dialog answers where the link leads: refused, the open cancelled, the run ended.
    QTest::newRow("the file dialog's answer through a linked folder")
        << QByteArray() << QByteArray("<w>") << QList<QByteArray>{} << QList<QByteArray>{"QD_RESCUE_CHOOSE=<w>/link/plan.dxf"}
        << QByteArray("open\nquit\n") << 1 << QStringList{}
        << QStringList{"Cannot use \"<w>/link/plan.dxf\": the name \"<w>/real\\xE4/plan.dxf\" " + notUtf8}
        << QList<QByteArray>{} << QList<QByteArray>{};
    QTest::newRow("a support folder") << QByteArray() << QByteArray("<w>")
                                      << QList<QByteArray>{"/s", "<w>/s\xe4", "<w>/plan.dxf"} << QList<QByteArray>{}
                                      << QByteArray("resetvars App\n" + quit) << 0 << QStringList{} << QStringList{}
                                      << QList<QByteArray>{} << QList<QByteArray>{"s\xe4/TD_MarkDb_kvd.tx"};
    QTest::newRow("the program's folder")
        << QByteArray("prog\xe4") << QByteArray("<w>") << QList<QByteArray>{"<w>/plan.dxf"} << QList<QByteArray>{}
        << QByteArray("tstradius 9\nquit N\n") << 0 << QStringList{} << QStringList{} << QList<QByteArray>{}
        << QList<QByteArray>{"prog\xe4/tstMarker.dll"};
    // The default plot name of a new drawing lies in the home folder.
    QTest::newRow("HOME") << QByteArray() << QByteArray("<w>") << QList<QByteArray>{"<w>/plan.dxf"}
                          << QList<QByteArray>{"HOME=<w>/h\xe4", "XDG_CONFIG_HOME-", "XDG_DATA_HOME-"}
                          << QByteArray("tstradius 9\nnew\nplot \"\"\n") << 2
                          << QStringList{"Failed: <w>/h\\xE4/Drawing.pdf: the name \"<w>/h\\xE4/Drawing.pdf\" " + notUtf8}
                          << QStringList{}
                          << QList<QByteArray>{"h\xe4/.config/Mereton/Quadrel.conf",
                                               "h\xe4/.local/share/Mereton/Quadrel/recovery/*"}
                          << QList<QByteArray>{};
    QTest::newRow("XDG_CONFIG_HOME")
        << QByteArray() << QByteArray("<w>") << QList<QByteArray>{"<w>/plan.dxf"}
        << QList<QByteArray>{"XDG_CONFIG_HOME=<w>/c\xe4"} << quit << 0 << QStringList{} << QStringList{}
        << QList<QByteArray>{"c\xe4/Mereton/Quadrel.conf", "c\xe4/Mereton/Quadrel-profile.ini",
                             "c\xe4/Mereton/Quadrel/panel_state.xml"}
        << QList<QByteArray>{};
    QTest::newRow("XDG_DATA_HOME") << QByteArray() << QByteArray("<w>") << QList<QByteArray>{"<w>/plan.dxf"}
                                   << QList<QByteArray>{"XDG_DATA_HOME=<w>/d\xe4"} << QByteArray("tstradius 9\n") << 1
                                   << QStringList{} << QStringList{}
                                   << QList<QByteArray>{"d\xe4/Mereton/Quadrel/recovery/*"} << QList<QByteArray>{};
    QTest::newRow("TMPDIR") << QByteArray() << QByteArray("<w>") << QList<QByteArray>{"<w>/plan.dxf"}
                            << QList<QByteArray>{"XDG_DATA_HOME=<w>/plan.dxf/data", "TMPDIR=<w>/t\xe4"}
                            << QByteArray("tstradius 9\n") << 1 << QStringList{} << QStringList{}
                            << QList<QByteArray>{"t\xe4/*"} << QList<QByteArray>{};
    QTest::newRow("a dangling link as the plot's target")
        << QByteArray() << QByteArray("<w>") << QList<QByteArray>{"plan.dxf"} << QList<QByteArray>{}
        << QByteArray("plot \"out\"\n" + quit) << 2
        << QStringList{"Failed: <w>/out.pdf exists; a run without a person to ask never replaces it"} << QStringList{}
        << QList<QByteArray>{} << QList<QByteArray>{};
    // sheet.pdf is a link to plan.dxf, open as another drawing than the one plotted.
    QTest::newRow("a plot through a link to another open drawing's file")
        << QByteArray() << QByteArray("<w>") << QList<QByteArray>{"plan.dxf"} << QList<QByteArray>{}
        << QByteArray("open \"other.dxf\"\nplot \"sheet\"\n" + quit) << 2
        << QStringList{"Failed: <w>/sheet.pdf is the file of the open drawing \"<w>/plan.dxf\"; a plot never replaces it."}
        << QStringList{} << QList<QByteArray>{} << QList<QByteArray>{};
}

// Each name reaches the system as its bytes: the twins keep their inodes and bytes and are
// not read (where the file system keeps access times), no marker module is loaded from them,
// and nothing else in the folder changes but the places the row names; each refusal is named,
// as the run's failure, with the bytes of the name.
void FileNamesTest::namesAreTheSystemsBytes()
{
    QFETCH(QByteArray, program);
    QFETCH(QByteArray, folder);
    QFETCH(QList<QByteArray>, args);
    QFETCH(QList<QByteArray>, env);
    QFETCH(QByteArray, script);
    QFETCH(int, exitCode);
    QFETCH(QStringList, failures);
    QFETCH(QStringList, said);
    QFETCH(QList<QByteArray>, made);
    QFETCH(QList<QByteArray>, loaded);
    const QString workName = freshRunFolder(m_temp.filePath(QStringLiteral("names")));
    QVERIFY(!workName.isEmpty());
    const QByteArray work = QFile::encodeName(workName);
    QVERIFY(makeNameSources(work));
    auto fill = [&](QByteArray text) { return text.replace("<w>", work); };
    // The script is named relative to the folder the program runs in, by a name that is not
    // UTF-8: a script is read by the bytes of its name.
    QVERIFY(writeFile(bytePath(fill(folder) + "/j\xf6" "b.scr"), fill(script)));
    QStringList arguments;
    for (const QByteArray &arg : args)
        arguments << bytePath(fill(arg));
    arguments << "/b" << bytePath("j\xf6" "b.scr");
    QStringList environmentPairs{"TMPDIR=" + bytePath(work + "/tmp"), "QD_MARKER_RECORD=" + bytePath(work + "/marker.txt")};
    for (const QByteArray &pair : env)
        environmentPairs << bytePath(fill(pair));
    const auto before = snapshot(work);
    QVERIFY(ageTwins(work, before.keys()));

    QProcess process;
    process.setProcessEnvironment(environment(workName, environmentPairs));
    process.setWorkingDirectory(bytePath(fill(folder)));
    process.start(program.isEmpty() ? m_folder + "/quadrel" : bytePath(work + '/' + program + "/quadrel"), arguments);
    QVERIFY(process.waitForStarted(kEventWait));
    const ProgramRun r = finishProgram(process);
    QVERIFY2(r.status == QProcess::NormalExit && r.exitCode == exitCode, qPrintable(r.errors + r.output));
    const QStringList named = linesStartingWith(r.errors, QStringLiteral("Failed: "));
    QVERIFY2(named.size() == failures.size(), qPrintable(named.join("\n")));
    for (int i = 0; i < failures.size(); ++i)
        QVERIFY2(named[i].startsWith(QString(failures[i]).replace("<w>", workName)), qPrintable(named[i]));
    for (const QString &text : said)
        QVERIFY2(r.errors.contains(QString(text).replace("<w>", workName)), qPrintable(r.errors));

    // No twin was read; then none was written, and what was loaded came from the right place.
    const QList<QByteArray> read = readTwins(work, before.keys());
    QVERIFY2(read.isEmpty(), read.join(", ").constData());
    QList<QByteArray> markers = contentOf(bytePath(work + "/marker.txt")).split('\n');
    markers.removeAll(QByteArray());
    for (const QByteArray &marker : markers)
        QVERIFY2(!inTwin(marker), marker.constData());
    for (const QByteArray &module : loaded)
        QVERIFY2(markers.contains(work + '/' + module), markers.join(", ").constData());
    for (const QByteArray &path : made) {
        if (path.endsWith("/*"))
            QVERIFY2(!QDir(bytePath(work + '/' + path.chopped(2))).isEmpty(), path.constData());
        else
            QVERIFY2(QFileInfo::exists(bytePath(work + '/' + path)), path.constData());
    }
    // The program's own places aside, the folder is as it was.
    const auto own = [](const QByteArray &name) {
        for (const QByteArray place : {"home", "tmp", "record.txt", "marker.txt", "h\xe4", "c\xe4", "d\xe4", "t\xe4"})
            if (name == place || name.startsWith(place + '/'))
                return true;
        return false;
    };
    const auto after = snapshot(work);
    for (const QByteArray &name : after.keys() + before.keys())
        QVERIFY2(own(name) || after.value(name) == before.value(name), name.constData());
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
    // A HOME of "/" counts as none, as the password database's "/" does; one that is not
    // there is not made.
    QTest::newRow("HOME the root folder")
        << QStringList{"HOME=/", "XDG_CONFIG_HOME-", "XDG_DATA_HOME-", "QD_TEST_PASSWD_HOME=<w>/passwd-home"}
        << "<w>/passwd-home/.config" << "<w>/passwd-home/.local/share/Mereton/Quadrel/recovery";
    QTest::newRow("HOME missing")
        << QStringList{"HOME=<w>/missing", "XDG_CONFIG_HOME-", "XDG_DATA_HOME-", "QD_TEST_PASSWD_HOME=<w>/passwd-home"}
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
    QVERIFY(!QFileInfo::exists(work + "/missing"));
    QCOMPARE(rootAfter, rootBefore);
    QCOMPARE(fileRadius(plan), 5.0);
}

void FileNamesTest::runOnlyHomeStaysWithTheRun_data()
{
    // A run with a person and without a home: its script; the exit code (-1: ended by a
    // signal); whether the help viewer (a stand-in that writes down its HOME) is started; the
    // display (empty: the offscreen one).
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("viewer");
    QTest::addColumn<QString>("display");
    QTest::newRow("the help viewer started, then quit") << "help\nquit\n" << 0 << true << "";
    // A file dialog is closed, then the display goes away: Qt ends the program at once.
    QTest::newRow("the display gone") << "open \"<w>/plan.dxf\"\ntstradius 13\nsaveas\n" << 1 << false << "";
    // Qt's fatal message ends the program before anything runs (abort()).
    QTest::newRow("no display to start on") << "quit\n" << -1 << false << "no display here";
}

// The home a run makes for itself when it knows none goes when the program ends, also when
// the display goes away or is not there to start on, and the help viewer, which may outlive
// the program, never gets it.
void FileNamesTest::runOnlyHomeStaysWithTheRun()
{
    QFETCH(QString, script);
    QFETCH(int, exitCode);
    QFETCH(bool, viewer);
    QFETCH(QString, display);
    if (!m_passwdPreloaded)
        QSKIP("The password database cannot be set for the program here.");
    const QString work = freshRunFolder(m_temp.filePath(QStringLiteral("runhome")));
    QVERIFY(!work.isEmpty());
    QVERIFY(QFile::copy(samplePath(), work + "/plan.dxf"));
    QVERIFY(QFile::setPermissions(work + "/plan.dxf", QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(writeFile(work + "/session.scr", script.replace("<w>", work).toUtf8()));
    // A program folder whose help viewer writes down the HOME it was given.
    const QString folder = m_temp.filePath(QStringLiteral("helpprogram"));
    if (!QFileInfo::exists(folder + "/qdhelp")) {
        QVERIFY(fillProgramFolder(qEnvironmentVariable("QD_BIN_DIR"), folder, {"quadrel.ini", "qdhelp"}));
        QVERIFY(QFile::link(QStringLiteral(RESCUE_DIR "/tstRescue.dll"), folder + "/tstRescue.dll"));
        QVERIFY(writeFile(folder + "/quadrel.ini", "[LoadModules]\ntstRescue.dll\n"));
        QVERIFY(writeFile(folder + "/qdhelp", "#!/bin/sh\n"
                                              "printf 'HOME=%s\\n' \"${HOME-<unset>}\" > \"$QD_VIEWER_RECORD.part\"\n"
                                              "mv \"$QD_VIEWER_RECORD.part\" \"$QD_VIEWER_RECORD\"\n"));
        QVERIFY(QFile::setPermissions(folder + "/qdhelp", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    QProcessEnvironment env = rescueRunEnvironment(work, false, {"QD_RESCUE_DIALOG_EXIT=1"});
    env.remove("HOME");
    env.remove("XDG_CONFIG_HOME");
    env.insert("LD_PRELOAD", QStringLiteral(PASSWD_HOME_LIBRARY));
    env.insert("QD_TEST_PASSWD_HOME", QString());
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    env.insert("QD_VIEWER_RECORD", work + "/viewer.txt");
    if (!display.isEmpty()) {
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", display);
    }

    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(work);
    process.start(folder + "/quadrel", {"/b", work + "/session.scr"});
    QVERIFY(process.waitForStarted(kEventWait));
    const ProgramRun r = finishProgram(process);
    if (exitCode < 0)
        QVERIFY2(r.status == QProcess::CrashExit, qPrintable(r.errors));
    else
        QVERIFY2(r.status == QProcess::NormalExit && r.exitCode == exitCode, qPrintable(r.errors));
    QVERIFY2(r.errors.contains(QLatin1String("No home folder is known")), qPrintable(r.errors));
    QCOMPARE(QDir(work + "/tmp").entryList({"quadrel-home-*"}, QDir::AllEntries | QDir::Hidden), QStringList());
    if (viewer) {
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(work + "/viewer.txt"), kEventWait);
        QCOMPARE(contentOf(work + "/viewer.txt"), QByteArray("HOME=<unset>\n"));
    } else if (exitCode > 0) {
        QCOMPARE(linesStartingWith(r.errors, QStringLiteral("Recovery copy written: ")).size(), 1);
    }
}

// Blanks at either end of a name belong to it in every command, as they do for open, and
// the files a command names are named in full.
void FileNamesTest::commandsKeepTheNameTyped()
{
    const QString work = freshRunFolder(m_temp.filePath(QStringLiteral("typed")));
    QVERIFY(!work.isEmpty());
    QVERIFY(QDir().mkpath(work + "/sub"));
    QVERIFY(QFile::copy(samplePath(), work + "/sub/plan.dxf"));
    QVERIFY(QFile::setPermissions(work + "/sub/plan.dxf", QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(writeFile(work + "/session.scr", "tstradius 9\nqsave\nsaveas \" lead\"\nplot \"sheet \"\nquit\n"));
    QProcess process;
    process.setProcessEnvironment(environment(work, {}));
    process.setWorkingDirectory(work);
    process.start(m_folder + "/quadrel", {"sub/plan.dxf", "/b", "session.scr"});
    QVERIFY(process.waitForStarted(kEventWait));
    const ProgramRun r = finishProgram(process);
    QVERIFY2(r.status == QProcess::NormalExit && r.exitCode == 0, qPrintable(r.errors + r.output));
    QVERIFY2(r.output.contains(QStringLiteral("Saved \"%1/sub/plan.dxf\".").arg(work)), qPrintable(r.output));
    QVERIFY2(r.output.contains(QStringLiteral("Saved \"%1/ lead.dxf\".").arg(work)), qPrintable(r.output));
    QCOMPARE(fileRadius(work + "/sub/plan.dxf"), 9.0);
    QCOMPARE(fileRadius(work + "/ lead.dxf"), 9.0);
    QVERIFY(QFileInfo(work + "/sheet .pdf").size() > 0);
    QVERIFY(!QFileInfo::exists(work + "/lead.dxf"));
    QVERIFY(!QFileInfo::exists(work + "/sheet.pdf"));
}

QTEST_GUILESS_MAIN(FileNamesTest)
#include "tst_filenames.moc"
