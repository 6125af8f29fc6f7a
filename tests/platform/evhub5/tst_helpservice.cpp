// The help service: the viewer's command line for a bookmark, the viewer really started from
// a folder of our own, and a missing viewer answered without a word to the user.

#include "HelpLaunch.h"

#ifdef QD_HAVE_HELP_OPTIONS
#include "helpoptions.h"
#endif

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include "EventWait.h"

namespace {

// Returns false if the file cannot be opened or is written short; otherwise returns whether the
// permissions could be set. Callers wrap the result in `QVERIFY`.
bool writeProgram(const QString &path, const QByteArray &text, QFile::Permissions permissions)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        return false;
    f.close();
    return f.setPermissions(permissions);
}

// A stand-in viewer that writes its arguments, one a line, to "args.txt" beside itself;
// written under another name first, so the file is whole once it is there.
const char fakeViewer[] = "#!/bin/sh\n"
                          "dir=$(dirname \"$0\")\n"
                          "printf '%s\\n' \"$@\" > \"$dir/args.part\" && mv \"$dir/args.part\" \"$dir/args.txt\"\n";

// Owner read, write and execute. The missing-viewer test writes the same script without the
// execute bit.
const QFile::Permissions executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

} // namespace

class HelpServiceTest : public QObject
{
    Q_OBJECT

private slots:
    void commandLine_data();
    void commandLine();
    void environment_data();
    void environment();
    void viewerIsStarted_data();
    void viewerIsStarted();
    void missingViewerIsAnError_data();
    void missingViewerIsAnError();
    void serviceOfTheProgramFolder();
};

// The viewer is `<folder>/qdhelp`, started with `-f <folder>/help/QD.pdf`. `-b` and the bookmark
// are added only when a bookmark is given, always as one argument, exactly as given.
void HelpServiceTest::commandLine_data()
{
    QTest::addColumn<QString>("bookmark");
    QTest::addColumn<QStringList>("arguments");
    const QStringList manual{"-f", "/opt/quadrel/help/QD.pdf"};
    QTest::newRow("no bookmark") << QString() << manual;
    QTest::newRow("bookmark") << "Drawing commands" << manual + QStringList{"-b", "Drawing commands"};
    QTest::newRow("quotes and semicolons") << "\"Plot\"; page 2" << manual + QStringList{"-b", "\"Plot\"; page 2"};
    // A bookmark that looks like an option stays the value of `-b` and does not replace the
    // manual.
    QTest::newRow("looks like an option") << "-f other.pdf" << manual + QStringList{"-b", "-f other.pdf"};
    QTest::newRow("non-Latin") << QString::fromUtf8("Печать") << manual + QStringList{"-b", QString::fromUtf8("Печать")};
}

void HelpServiceTest::commandLine()
{
    QFETCH(QString, bookmark);
    QFETCH(QStringList, arguments);
    // `helpLaunch` only computes the command line; nothing is started here.
    const HelpLaunch launch = helpLaunch(QStringLiteral("/opt/quadrel"), bookmark);
    QCOMPARE(launch.program, QStringLiteral("/opt/quadrel/qdhelp"));
    QCOMPARE(launch.arguments, arguments);

#ifdef QD_HAVE_HELP_OPTIONS
    // The viewer reads back the manual and the bookmark, whatever the bookmark holds.
    QList<QByteArray> bytes{QFile::encodeName(launch.program)};
    // Program name first, then the arguments in local 8-bit, laid out as `main` would receive
    // them.
    for (const QString &a : launch.arguments)
        bytes << a.toLocal8Bit();
    // `argv` points into the buffers owned by `bytes`, which must stay alive and unchanged until
    // parsing ends.
    QVector<char *> argv;
    for (QByteArray &b : bytes)
        argv << b.data();
    const HelpOptions options = parseHelpOptions(argv.size(), argv.data());
    QCOMPARE(options.filename, QStringLiteral("/opt/quadrel/help/QD.pdf"));
    QCOMPARE(options.bookmark, bookmark);
#endif
}

// The viewer gets the program's environment, but never a home the program made for its run
// only: that folder goes when the program ends, and the viewer may outlive it.
void HelpServiceTest::environment_data()
{
    QTest::addColumn<QStringList>("given");  // NAME=value
    QTest::addColumn<QStringList>("passed"); // NAME=value
    QTest::newRow("a home of the user's") << QStringList{"HOME=/home/u", "LANG=C.UTF-8"}
                                          << QStringList{"HOME=/home/u", "LANG=C.UTF-8"};
    // `HOME` equals the run-only home, so both it and the marker variable are dropped.
    QTest::newRow("the program's home of its run only")
        << QStringList{"HOME=/tmp/quadrel-home-a", "QD_RUN_ONLY_HOME=/tmp/quadrel-home-a", "LANG=C.UTF-8"}
        << QStringList{"LANG=C.UTF-8"};
    // `HOME` differs from the run-only home, so it is kept and only the marker is dropped. In
    // every row the marker itself is never passed on.
    QTest::newRow("a home set since") << QStringList{"HOME=/home/u", "QD_RUN_ONLY_HOME=/tmp/quadrel-home-a"}
                                      << QStringList{"HOME=/home/u"};
}

void HelpServiceTest::environment()
{
    QFETCH(QStringList, given);
    QFETCH(QStringList, passed);
    QProcessEnvironment environment;
    // Splits at the first '=', so a value that itself holds '=' stays whole.
    for (const QString &pair : given)
        environment.insert(pair.section('=', 0, 0), pair.section('=', 1));
    QStringList got = helpLaunch(QStringLiteral("/opt/quadrel"), QString(), environment).environment.toStringList();
    // Both lists are sorted, so the comparison does not depend on the order the environment lists
    // its variables.
    got.sort();
    passed.sort();
    QCOMPARE(got, passed);
}

void HelpServiceTest::viewerIsStarted_data()
{
    QTest::addColumn<QString>("bookmark");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no bookmark") << QString() << QStringList{"-f", "<folder>/help/QD.pdf"};
    QTest::newRow("bookmark with blanks") << "Page setup" << QStringList{"-f", "<folder>/help/QD.pdf", "-b", "Page setup"};
}

void HelpServiceTest::viewerIsStarted()
{
    QFETCH(QString, bookmark);
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeProgram(dir.filePath(QStringLiteral("qdhelp")), fakeViewer, executable));
    // Puts the temporary folder's real path in place of the "<folder>" token in the expected
    // arguments.
    arguments.replaceInStrings(QStringLiteral("<folder>"), dir.path());

    KVPtr<IHelpService> service(newHelpService(dir.path()));
    QVERIFY(service);
    // Kept in a named variable so the pointer from `c_str()` stays valid for the whole call.
    const std::wstring wide = bookmark.toStdWString();
    // A null bookmark is passed as `nullptr`, meaning no bookmark; 1 means the viewer was started.
    QCOMPARE(service->ShowHelp(bookmark.isNull() ? nullptr : wide.c_str()), 1);

    QFile args(dir.filePath(QStringLiteral("args.txt")));
    // The viewer runs on its own, so the test polls. The script renames `args.txt` into place only
    // after writing it, so once the file exists it is complete.
    QTRY_VERIFY_WITH_TIMEOUT(args.exists(), kEventWait);
    QVERIFY(args.open(QIODevice::ReadOnly));
    // `SkipEmptyParts` drops the empty piece after the final newline.
    QCOMPARE(QString::fromUtf8(args.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts), arguments);
}

void HelpServiceTest::missingViewerIsAnError_data()
{
    QTest::addColumn<QByteArray>("viewer"); // empty: no file named qdhelp
    QTest::newRow("no viewer") << QByteArray();
    QTest::newRow("viewer not executable") << QByteArray(fakeViewer);
}

void HelpServiceTest::missingViewerIsAnError()
{
    QFETCH(QByteArray, viewer);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    if (!viewer.isEmpty())
        QVERIFY(writeProgram(dir.filePath(QStringLiteral("qdhelp")), viewer, QFile::ReadOwner | QFile::WriteOwner));
    KVPtr<IHelpService> service(newHelpService(dir.path()));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("help viewer .*qdhelp is missing")));
    QCOMPARE(service->ShowHelp(L"Plot"), 0);
    // No `args.txt` proves that no viewer ran.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("args.txt"))));
}

void HelpServiceTest::serviceOfTheProgramFolder()
{
    // `Get_IHelpService` serves the test program's own folder.
    KVPtr<IHelpService> service(Get_IHelpService());
    QVERIFY(service);
    void *p = nullptr;
    // A successful query hands out one more reference, which `again` takes over, and must return
    // the same object.
    QCOMPARE(service->QueryInterface(KV_TYPEOF(IHelpService), &p), 1);
    KVPtr<IHelpService> again(static_cast<IHelpService *>(p));
    QCOMPARE(again.get(), service.get());
    // The test program's folder has no viewer: the service says so and starts nothing.
    QVERIFY(!QFile::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/qdhelp")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("qdhelp is missing")));
    // A null bookmark takes the same missing-viewer path.
    QCOMPARE(service->ShowHelp(nullptr), 0);
}

QTEST_GUILESS_MAIN(HelpServiceTest)
#include "tst_helpservice.moc"
