// A user's session with the real program, its modules and widgets, offscreen:
// a drawing changed in the property palette is saved, discarded or rescued
// when the program is ended, and the program ends cleanly whatever command
// waits for input when it is closed. The test's own start-up module
// (driver_module.cpp) edits the palette and closes the window as a person would.
#include "CodePageDrawing.h"
#include "ProgramFolder.h"
#include "SampleDrawing.h"
#include "TestUsers.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include "EventWait.h"

namespace {

// The first value of a header variable of a drawing file ("$FILLMODE"); empty when the file
// cannot be read or has no such variable.
QString fileHeaderValue(const QString &path, const wchar_t *variable)
{
    OdStaticRxObject<OdDbHostAppServices> services;
    try {
        OdDbDatabasePtr database = services.readFile(OdString(path.toStdWString()));
        const OdDxfTagList value = database->headerVariable(OdString(variable));
        return value.empty() ? QString() : QString::fromStdString(value.front().value);
    } catch (const OdError &) {
        return QString();
    }
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class SessionTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void editSaveDiscardAndRescue();
    void outsideDrawingKeepsItsLines_data();
    void outsideDrawingKeepsItsLines();
    void oldDrawingInTheLocalesCodePage_data();
    void oldDrawingInTheLocalesCodePage();
    void newDrawingNamesItsCodePage_data();
    void newDrawingNamesItsCodePage();
    void outsideDrawingSavedAsItWas_data();
    void outsideDrawingSavedAsItWas();
    void saveAsFromTheDrawingPage_data();
    void saveAsFromTheDrawingPage();
    void rescueWhereTmpdirCannotTakeIt();
    void everyEndingSignalRescues_data();
    void everyEndingSignalRescues();
    void displayLostWithAChangedDrawing();
    void qsaveInAFolderThatTakesNoFile();
    void qsaveInAStickyFolder_data();
    void qsaveInAStickyFolder();
    void qsaveKeepsASharedFile();
    void batchRunShowsItsHistory();
    void batchSaveAsKeepsAnExistingFile();
    void closingWhileACommandWaits_data();
    void closingWhileACommandWaits();

private:
    struct Run
    {
        int exitCode = -1;
        QProcess::ExitStatus status = QProcess::CrashExit;
        QString output; // standard output
        QString errors; // standard error
        QMap<QString, QString> record;
    };
    // A folder that looks like the installed program and loads the driver module.
    QString makeProgramFolder();
    // `runAs`: setpriv's options to start the program as another user.
    void start(QProcess &process, const QString &script, const QStringList &env, const QStringList &runAs = {});
    // Runs the script to its end (the program quits by itself).
    Run run(const QString &script, const QStringList &env = {}, const QStringList &runAs = {});
    // Runs the script without a person as the user nobody (`groups`: setpriv's option for its
    // groups), with `home`, made here as nobody's own, for its home and its per-user folders.
    Run runAsNobody(const QString &script, const QString &home, const QString &groups);
    // Starts the script, waits until the driver has recorded `key`, then ends
    // the program with `signal`.
    Run terminateAfter(const QString &script, const QString &key, const QStringList &env = {}, int signal = SIGTERM);
    QMap<QString, QString> readRecord() const;
    void writeFile(const QString &path, const QByteArray &content);
    static void finish(QProcess &process, Run &result);

    QTemporaryDir m_temp;
    QString m_folder;
    QString m_bin;
};

void SessionTest::initTestCase()
{
    m_bin = qEnvironmentVariable("QD_BIN_DIR");
    QVERIFY2(QFile::exists(m_bin + "/quadrel"), qPrintable(m_bin));
    QVERIFY(m_temp.isValid());
    m_folder = makeProgramFolder();
    QVERIFY(!m_folder.isEmpty());
}

QString SessionTest::makeProgramFolder()
{
    const QString folder = m_temp.filePath(QStringLiteral("program"));
    if (!fillProgramFolder(m_bin, folder, {QStringLiteral("quadrel.ini")})
        || !addStartupModule(folder, QStringLiteral(DRIVER_DIR "/tstDriver.dll")))
        return QString();
    return folder;
}

void SessionTest::writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), qint64(content.size()));
}

void SessionTest::start(QProcess &process, const QString &script, const QStringList &env, const QStringList &runAs)
{
    QFile::remove(m_temp.filePath("record.txt"));
    writeFile(m_temp.filePath("session.scr"), script.toUtf8());
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("QT_QPA_PLATFORM", "offscreen");
    // Real dialogs, as a person has them: the driver answers the palette.
    e.remove("QD_MESSAGE_LOG");
    e.remove("QD_NONINTERACTIVE");
    e.insert("XDG_DATA_HOME", m_temp.filePath("data"));
    e.insert("QD_DRIVE_RECORD", m_temp.filePath("record.txt"));
    for (const QString &pair : env)
        e.insert(pair.section('=', 0, 0), pair.section('=', 1));
    // The leak checker's thread tracer can crash reading the thread storage of
    // threads that end while the program exits; it then checks without it.
    if (e.contains("LSAN_OPTIONS"))
        e.insert("LSAN_OPTIONS", e.value("LSAN_OPTIONS") + ":use_tls=0");
    process.setProcessEnvironment(e);
    process.setWorkingDirectory(m_temp.path());
    const QStringList arguments{"/b", m_temp.filePath("session.scr")};
    if (runAs.isEmpty())
        process.start(m_folder + "/quadrel", arguments);
    else
        process.start("setpriv", runAs + QStringList{m_folder + "/quadrel"} + arguments);
    process.waitForStarted(kEventWait);
}

QMap<QString, QString> SessionTest::readRecord() const
{
    QMap<QString, QString> record;
    QFile file(m_temp.filePath("record.txt"));
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        for (const QString &line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts))
            record.insert(line.section('=', 0, 0), line.section('=', 1));
    return record;
}

void SessionTest::finish(QProcess &process, Run &result)
{
    if (!process.waitForFinished(kEventWait)) {
        process.kill();
        process.waitForFinished();
    }
    result.exitCode = process.exitCode();
    result.status = process.exitStatus();
    result.output = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.errors = QString::fromLocal8Bit(process.readAllStandardError());
}

SessionTest::Run SessionTest::run(const QString &script, const QStringList &env, const QStringList &runAs)
{
    Run result;
    QProcess process;
    start(process, script, env, runAs);
    finish(process, result);
    result.record = readRecord();
    return result;
}

SessionTest::Run SessionTest::runAsNobody(const QString &script, const QString &home, const QString &groups)
{
    const TestUsers users = testUsers();
    const QByteArray homeName = QFile::encodeName(home);
    Run result;
    if (!QDir().mkpath(home) || ::chmod(homeName.constData(), 0700) != 0
        || ::chown(homeName.constData(), users.nobody, users.nobodyGroup) != 0) {
        result.errors = QStringLiteral("the home \"%1\" of nobody could not be made").arg(home);
        return result;
    }
    // The test's folder is private: nobody needs its way to the program and the script.
    struct Opened
    {
        QByteArray folder;
        ~Opened() { ::chmod(folder.constData(), 0700); }
    } opened{QFile::encodeName(m_temp.path())};
    if (::chmod(opened.folder.constData(), 0755) != 0) {
        result.errors = QStringLiteral("the test's folder could not be opened to nobody");
        return result;
    }
    return run(script,
               {"QD_NONINTERACTIVE=1", "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                "XDG_DATA_HOME=" + home + "/data", "XDG_CACHE_HOME=" + home + "/cache", "XDG_RUNTIME_DIR=" + home},
               {QStringLiteral("--reuid=%1").arg(users.nobody), QStringLiteral("--regid=%1").arg(users.nobodyGroup),
                groups});
}

SessionTest::Run SessionTest::terminateAfter(const QString &script, const QString &key, const QStringList &env,
                                             int signal)
{
    Run result;
    QProcess process;
    start(process, script, env);
    QDeadlineTimer deadline(kEventWait);
    while (!deadline.hasExpired() && process.state() == QProcess::Running && !readRecord().contains(key))
        process.waitForFinished(50);
    result.record = readRecord();
    if (result.record.contains(key))
        ::kill(pid_t(process.processId()), signal);
    finish(process, result);
    return result;
}

// The whole loop: change a radius in the palette and qsave; start again and
// see the saved radius, change it and quit answering N; start again, change it
// and end with SIGTERM: the file keeps what was saved, a recovery copy what was not.
void SessionTest::editSaveDiscardAndRescue()
{
    const QString plan = m_temp.filePath("plan.dxf");
    QFile::remove(plan);
    QVERIFY(QFile::copy(samplePath(), plan));
    QVERIFY(QFile::setPermissions(plan, QFile::ReadOwner | QFile::WriteOwner));
    const QString open = QStringLiteral("open \"%1\"\nproperties\n").arg(plan);

    Run saved = run(open + "qsave\nquit\n", {"QD_DRIVE_RADIUS=7.5"});
    QVERIFY2(saved.status == QProcess::NormalExit && saved.exitCode == 0, qPrintable(saved.errors));
    QCOMPARE(saved.record.value("before"), QStringLiteral("5"));
    QCOMPARE(saved.record.value("edited"), QStringLiteral("7.5"));
    QCOMPARE(fileRadius(plan), 7.5);
    // The hot keys of the shipped world file all name commands that exist.
    const QString hotKeys = saved.record.value("hotkeys");
    for (const QString &key : {"new", "open", "qsave", "plot", "textscr"})
        QVERIFY2(hotKeys.contains(QStringLiteral("%1:1").arg(key)), qPrintable(hotKeys));
    QVERIFY2(!hotKeys.contains(":0"), qPrintable(hotKeys));

    Run discarded = run(open + "quit N\n", {"QD_DRIVE_RADIUS=9"});
    QVERIFY2(discarded.status == QProcess::NormalExit && discarded.exitCode == 0, qPrintable(discarded.errors));
    QCOMPARE(discarded.record.value("before"), QStringLiteral("7.5"));
    QCOMPARE(discarded.record.value("edited"), QStringLiteral("9"));
    QCOMPARE(fileRadius(plan), 7.5);

    const QByteArray before = [&] {
        QFile file(plan);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    Run rescued = terminateAfter(open, "edited", {"QD_DRIVE_RADIUS=11"});
    QVERIFY2(rescued.status == QProcess::NormalExit && rescued.exitCode == 0, qPrintable(rescued.errors));
    QCOMPARE(rescued.record.value("edited"), QStringLiteral("11"));
    QFile file(plan);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    const QDir recovery(m_temp.filePath("data/Mereton/Quadrel/recovery"));
    const QStringList copies = recovery.entryList({"plan-*.dxf"}, QDir::Files);
    QCOMPARE(copies.size(), 1);
    QCOMPARE(fileRadius(recovery.filePath(copies.first())), 11.0);
    QVERIFY2(rescued.errors.contains(recovery.filePath(copies.first())), qPrintable(rescued.errors));
}

void SessionTest::outsideDrawingKeepsItsLines_data()
{
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::addColumn<bool>("padded");
    QTest::newRow("LF, codes not padded") << QByteArray("\n") << false;
    QTest::newRow("CR LF, codes padded") << QByteArray("\r\n") << true;
}

// Another program's R2000 drawing in its code page: the palette shows its
// text and layer name decoded; a radius changed there and saved with qsave
// changes that value's line and no other, the text lines stay byte for byte.
void SessionTest::outsideDrawingKeepsItsLines()
{
    QFETCH(QByteArray, lineEnd);
    QFETCH(bool, padded);
    const QString path = m_temp.filePath("outside.dxf");
    const QByteArray original = codepagedrawing::drawing(lineEnd, padded);
    writeFile(path, original);
    Run saved = run(QStringLiteral("open \"%1\"\nproperties\nqsave\nquit\n").arg(path),
                    {"QD_DRIVE_RADIUS=7.5", "QD_DRIVE_SHOW=Contents,Layer"});
    QVERIFY2(saved.status == QProcess::NormalExit && saved.exitCode == 0, qPrintable(saved.errors));
    QCOMPARE(saved.record.value("edited"), QStringLiteral("7.5"));
    QCOMPARE(saved.record.value("shown-Contents"), codepagedrawing::decodedText());
    QVERIFY2(saved.record.value("shown-Layer").split('|').contains(codepagedrawing::decodedLayer()),
             qPrintable(saved.record.value("shown-Layer")));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> before = original.split('\n');
    const QList<QByteArray> after = file.readAll().split('\n');
    QCOMPARE(after.size(), before.size());
    const QByteArray cr = lineEnd.chopped(1);
    const int radius = before.indexOf("5.0" + cr); // the circle's; the text's height comes later
    QVERIFY(radius > 0 && before[radius - 1].trimmed() == "40");
    for (int i = 0; i < before.size(); ++i)
        QCOMPARE(after[i], i == radius ? "7.5" + cr : before[i]);
    QVERIFY(after.contains(codepagedrawing::storedText() + cr));
}

void SessionTest::oldDrawingInTheLocalesCodePage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("shown");
    const QString western = codepagedrawing::decodedText();
    const QString cyrillic = QString(western).replace(QString::fromUtf8("é"), QString::fromUtf8("й"));
    QTest::newRow("en_US.UTF-8: 1252") << "en_US.UTF-8" << western;
    QTest::newRow("ru_RU.UTF-8: 1251") << "ru_RU.UTF-8" << cyrillic;
    QTest::newRow("C.UTF-8: none, so 1251") << "C.UTF-8" << cyrillic;
}

void SessionTest::newDrawingNamesItsCodePage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QByteArray>("codePage");
    QTest::newRow("en_US.UTF-8") << "en_US.UTF-8" << QByteArray("ANSI_1252");
    QTest::newRow("ru_RU.UTF-8") << "ru_RU.UTF-8" << QByteArray("ANSI_1251");
    QTest::newRow("C.UTF-8: none, so 1251") << "C.UTF-8" << QByteArray("ANSI_1251");
}

// A new drawing saved names the code page its texts are written in, so that a
// system of another code page reads them as they were typed.
void SessionTest::newDrawingNamesItsCodePage()
{
    QFETCH(QString, locale);
    QFETCH(QByteArray, codePage);
    const QString path = m_temp.filePath("new-" + locale + ".dxf");
    Run saved = run(QStringLiteral("new\nsaveas \"%1\"\nquit\n").arg(path), {"LC_ALL=" + locale});
    QVERIFY2(saved.status == QProcess::NormalExit && saved.exitCode == 0, qPrintable(saved.errors));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY2(bytes.contains("  9\r\n$ACADVER\r\n  1\r\nAC1015\r\n  9\r\n$DWGCODEPAGE\r\n  3\r\n" + codePage + "\r\n"),
             bytes.left(200).constData());
}

// The same R2000 drawing naming no code page, opened in the program under
// several locales (installed or not): its text shows as the system's code
// page reads it, and a radius changed and saved leaves the text's bytes.
void SessionTest::oldDrawingInTheLocalesCodePage()
{
    QFETCH(QString, locale);
    QFETCH(QString, shown);
    const QString path = m_temp.filePath("old.dxf");
    QByteArray original = codepagedrawing::drawing();
    original.replace("  9\r\n$DWGCODEPAGE\r\n  3\r\nANSI_1252\r\n", "");
    QVERIFY(!original.contains("DWGCODEPAGE"));
    writeFile(path, original);
    Run saved = run(QStringLiteral("open \"%1\"\nproperties\nqsave\nquit\n").arg(path),
                    {"LC_ALL=" + locale, "QD_DRIVE_RADIUS=7.5", "QD_DRIVE_SHOW=Contents"});
    QVERIFY2(saved.status == QProcess::NormalExit && saved.exitCode == 0, qPrintable(saved.errors));
    QCOMPARE(saved.record.value("shown-Contents"), shown);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray after = file.readAll();
    QVERIFY(after.contains("\r\n" + codepagedrawing::storedText() + "\r\n"));
    QVERIFY(after.contains("\r\n7.5\r\n"));
}

void SessionTest::outsideDrawingSavedAsItWas_data()
{
    QTest::addColumn<QByteArray>("drawing");
    QTest::addColumn<QString>("opened");
    // An old writer's: the header ended early after $HANDSEED and continued up
    // to a second 0/ENDSEC; a polyline of three vertices.
    QTest::newRow("old writer's header, a polyline")
        << QByteArray("999\ndxflib 2.0.4.8\n  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1009\n  9\n$HANDSEED\n"
                      "  5\nFFFF\n  0\nENDSEC\n  9\n$INSUNITS\n 70\n4\n  0\nENDSEC\n  0\nSECTION\n  2\nTABLES\n"
                      "  0\nTABLE\n  2\nLAYER\n  0\nLAYER\n  2\nWalls\n 62\n1\n  0\nENDTAB\n  0\nENDSEC\n"
                      "  0\nSECTION\n  2\nENTITIES\n  0\nPOLYLINE\n  8\nWalls\n 66\n1\n  0\nVERTEX\n 10\n0.0\n"
                      "  0\nVERTEX\n 10\n1.0\n  0\nVERTEX\n 10\n2.0\n  0\nSEQEND\n  0\nLINE\n  8\nWalls\n"
                      "  0\nENDSEC\n  0\nEOF\n")
        << "Opened \"outside-kept.dxf\": 1 layers, 2 entities.";
    // Hand-edited: mixed line ends, a tab before a code, a text ending in a
    // CR among LF lines, no line end after EOF but a DOS end-of-file mark.
    QTest::newRow("mixed lines, a text ending in a CR, a mark after EOF")
        << QByteArray("0\nSECTION\n2\nENTITIES\n0\r\nTEXT\r\n\t8\nNotes\n1\nSample room\r\n0\nENDSEC\n0\nEOF\n\x1A")
        << "Opened \"outside-kept.dxf\": 0 layers, 1 entities.";
}

// Another program's drawing opened and saved with qsave without a change is
// the same file, byte for byte; the open message counts its entities.
void SessionTest::outsideDrawingSavedAsItWas()
{
    QFETCH(QByteArray, drawing);
    QFETCH(QString, opened);
    const QString path = m_temp.filePath("outside-kept.dxf");
    writeFile(path, drawing);
    const Run r = run(QStringLiteral("open \"%1\"\nqsave\nquit\n").arg(path), {"QD_NONINTERACTIVE=1"});
    QVERIFY2(r.status == QProcess::NormalExit && r.exitCode == 0, qPrintable(r.errors));
    QVERIFY2(r.output.contains(opened), qPrintable(r.output));
    QVERIFY2(r.output.contains(QStringLiteral("Saved \"%1\".").arg(QDir::toNativeSeparators(path))), qPrintable(r.output));
    QCOMPARE(fileBytes(path), drawing);
}

// "File written by saveas" on the Drawing page of `propertypages`: the name typed into its file
// chooser goes to the console's saveas once the dialog is closed, which writes the file (or
// refuses the name) and renames the drawing's tab; the page then shows the console's name, and
// a later qsave writes to it.
void SessionTest::saveAsFromTheDrawingPage_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written"); // the drawing's file after the save, in the drawing's folder
    QTest::addColumn<QString>("said");
    QTest::newRow("a DXF name") << "other.dxf" << "other.dxf" << "Saved \"";
    QTest::newRow("another suffix refused") << "other.txt" << "plan.dxf" << "drawings are saved as DXF (*.dxf) only";
}

void SessionTest::saveAsFromTheDrawingPage()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(QString, said);
    const QDir folder(m_temp.filePath(QStringLiteral("saveas-") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-')));
    QVERIFY(folder.mkpath("."));
    const QString plan = folder.filePath("plan.dxf");
    QFile::remove(plan);
    QVERIFY(QFile::copy(samplePath(), plan));
    QVERIFY(QFile::setPermissions(plan, QFile::ReadOwner | QFile::WriteOwner));
    const QByteArray original = fileBytes(plan);

    const Run r = run(QStringLiteral("open \"%1\"\npropertypages\n").arg(plan), {"QD_DRIVE_SAVEAS=" + typed});
    QVERIFY2(r.status == QProcess::NormalExit && r.exitCode == 0, qPrintable(r.errors));
    QCOMPARE(r.record.value("pagefile"), plan);
    QCOMPARE(r.record.value("field"), folder.filePath(typed));
    QVERIFY2(r.record.value("said").contains(said), qPrintable(r.record.value("said")));
    QCOMPARE(r.record.value("tab"), written);
    QCOMPARE(r.record.value("field2"), folder.filePath(written));
    // The qsave after FILLMODE was switched off wrote the drawing's file of the moment.
    QCOMPARE(fileHeaderValue(folder.filePath(written), L"$FILLMODE"), QStringLiteral("0"));
    if (written != QLatin1String("plan.dxf"))
        QCOMPARE(fileBytes(plan), original);
    QVERIFY(!QFileInfo::exists(folder.filePath("other.txt")));
}

// Log-out, Ctrl+C and a closed terminal end the program as SIGTERM does: a
// recovery copy of the changed drawing, the file untouched, exit code 0.
void SessionTest::everyEndingSignalRescues_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void SessionTest::everyEndingSignalRescues()
{
    QFETCH(int, signal);
    const QString plan = m_temp.filePath(QStringLiteral("signal%1.dxf").arg(signal));
    QFile::remove(plan);
    QVERIFY(QFile::copy(samplePath(), plan));
    QVERIFY(QFile::setPermissions(plan, QFile::ReadOwner | QFile::WriteOwner));
    const Run r = terminateAfter(QStringLiteral("open \"%1\"\nproperties\n").arg(plan), "edited",
                                 {"QD_DRIVE_RADIUS=12"}, signal);
    QVERIFY2(r.status == QProcess::NormalExit && r.exitCode == 0, qPrintable(r.errors));
    QCOMPARE(fileRadius(plan), 5.0);
    const QDir recovery(m_temp.filePath("data/Mereton/Quadrel/recovery"));
    const QStringList copies = recovery.entryList({QStringLiteral("signal%1-*.dxf").arg(signal)}, QDir::Files);
    QCOMPARE(copies.size(), 1);
    QCOMPARE(fileRadius(recovery.filePath(copies.first())), 12.0);
}

// SIGTERM when neither the data folder nor $TMPDIR can take the recovery copy
// (both lie under a plain file): the copy goes to /tmp, where standard error
// says it went; the drawing's own file is left as it was.
void SessionTest::rescueWhereTmpdirCannotTakeIt()
{
    const QString plan = m_temp.filePath("stuck.dxf");
    QFile::remove(plan);
    QVERIFY(QFile::copy(samplePath(), plan));
    writeFile(m_temp.filePath("not-a-folder"), "x");
    const Run r = terminateAfter(QStringLiteral("open \"%1\"\nproperties\n").arg(plan), "edited",
                                 {"QD_DRIVE_RADIUS=12", "XDG_DATA_HOME=" + m_temp.filePath("not-a-folder/data"),
                                  "TMPDIR=" + m_temp.filePath("not-a-folder/tmp")});
    const QRegularExpression written(QStringLiteral("Recovery copy written: (/tmp/stuck-[^/\n]+\\.dxf)"));
    const QString copy = written.match(r.errors).captured(1);
    // The copy in /tmp is the test's to take away.
    const double copyRadius = copy.isEmpty() ? 0.0 : fileRadius(copy);
    if (!copy.isEmpty())
        QFile::remove(copy);
    QCOMPARE(r.record.value("edited"), QStringLiteral("12"));
    QCOMPARE(r.status, QProcess::NormalExit);
    QVERIFY2(r.exitCode == 0 && !copy.isEmpty(), qPrintable(r.errors));
    QCOMPARE(copyRadius, 12.0);
    QCOMPARE(fileRadius(plan), 5.0);
}

// The display goes away while a changed drawing is open: Qt ends the program
// with exit(1) from inside the event loop. It ends with 1 without aborting,
// the change in a recovery copy and the drawing's own file as it was.
void SessionTest::displayLostWithAChangedDrawing()
{
    const QString plan = m_temp.filePath("lost.dxf");
    QFile::remove(plan);
    QVERIFY(QFile::copy(samplePath(), plan));
    const Run r = run(QStringLiteral("open \"%1\"\nproperties\n").arg(plan), {"QD_DRIVE_RADIUS=13", "QD_DRIVE_EXIT=1"});
    QCOMPARE(r.record.value("edited"), QStringLiteral("13"));
    QVERIFY2(r.status == QProcess::NormalExit, qPrintable(r.errors));
    QVERIFY2(!r.errors.contains("pure virtual"), qPrintable(r.errors));
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(fileRadius(plan), 5.0);
    const QDir recovery(m_temp.filePath("data/Mereton/Quadrel/recovery"));
    const QStringList copies = recovery.entryList({"lost-*.dxf"}, QDir::Files);
    QCOMPARE(copies.size(), 1);
    QCOMPARE(fileRadius(recovery.filePath(copies.first())), 13.0);
    QVERIFY2(r.errors.contains(recovery.filePath(copies.first())), qPrintable(r.errors));
}

// A drawing in a folder that takes no new file (one the user may not write to,
// as a shared project folder; for root, which writes anywhere, an immutable
// folder) is not rewritten in place: qsave is refused with the folder named
// and the file keeps every byte.
void SessionTest::qsaveInAFolderThatTakesNoFile()
{
    const QString folder = m_temp.filePath("shared");
    QVERIFY(QDir().mkpath(folder));
    const QString plan = folder + "/plan.dxf";
    QFile::remove(plan);
    QVERIFY(QFile::copy(samplePath(), plan));
    QVERIFY(QFile::setPermissions(plan, QFile::ReadOwner | QFile::WriteOwner));
    const bool root = ::geteuid() == 0;
    struct FolderLock
    {
        QString folder;
        bool root;
        bool locked;
        ~FolderLock()
        {
            if (root)
                QProcess::execute("chattr", {"-i", folder});
            else
                QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    } lock{folder, root,
           root ? QProcess::execute("chattr", {"+i", folder}) == 0
                : QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner)};
    if (!lock.locked)
        QSKIP("This file system cannot make a folder that takes no new file.");
    QFile file(plan);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    const Run r = run(QStringLiteral("open \"%1\"\nqsave\nquit\n").arg(plan), {"QD_NONINTERACTIVE=1"});
    const QString refusal = QStringLiteral("cannot write in the folder \"%1\" (%2); the file is left as it was: "
                                           "save it elsewhere with saveas")
                                .arg(folder, root ? "Operation not permitted" : "Permission denied");
    QVERIFY2(r.output.contains(refusal), qPrintable(r.output));
    QVERIFY(!r.output.contains("Saved"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"plan.dxf"});
}

void SessionTest::qsaveInAStickyFolder_data()
{
    // A folder anyone may write to and only owners may remove from (sticky, as
    // /tmp), of `folderOwner`, holds plan.dxf of `fileOwner`; the user
    // "nobody" opens it and runs qsave, which the system lets replace the
    // file (`saved`) only for the file's or the folder's owner.
    QTest::addColumn<QString>("folderOwner");
    QTest::addColumn<QString>("fileOwner");
    QTest::addColumn<bool>("saved");
    QTest::newRow("another user's file") << "root" << "root" << false;
    QTest::newRow("the user's own file") << "root" << "nobody" << true;
    QTest::newRow("another user's file in the user's folder") << "nobody" << "root" << true;
}

// Another user's file in a sticky folder cannot be replaced: qsave says so,
// and that saveas can save it elsewhere, before it writes anything, and the
// file keeps every byte. The run drops to the user "nobody".
void SessionTest::qsaveInAStickyFolder()
{
    QFETCH(QString, folderOwner);
    QFETCH(QString, fileOwner);
    QFETCH(bool, saved);
    if (::geteuid() != 0)
        QSKIP("Another user's file and a run as another user need root.");
    const TestUsers users = testUsers();
    if (!users.found)
        QSKIP("The users daemon and nobody and the group users are needed.");
    const auto uidOf = [&users](const QString &user) { return user == QLatin1String("root") ? uid_t(0) : users.nobody; };
    const QString folder = m_temp.filePath("sticky");
    const QString home = folder + "/home";
    const QString plan = folder + "/plan.dxf";
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 01777), 0);
    QCOMPARE(::chown(QFile::encodeName(folder).constData(), uidOf(folderOwner), 0), 0);
    QVERIFY(QFile::copy(samplePath(), plan));
    QCOMPARE(::chmod(QFile::encodeName(plan).constData(), 0666), 0);
    QCOMPARE(::chown(QFile::encodeName(plan).constData(), uidOf(fileOwner), 0), 0);
    const QByteArray before = fileBytes(plan);

    const Run r = runAsNobody(QStringLiteral("open \"%1\"\nqsave\nquit\n").arg(plan), home, "--clear-groups");

    // A refused save is a failure of the run: exit code 2.
    QVERIFY2(r.status == QProcess::NormalExit && r.exitCode == (saved ? 0 : 2), qPrintable(r.output + r.errors));
    if (saved) {
        QVERIFY2(r.output.contains(QStringLiteral("Saved \"%1\".").arg(plan)), qPrintable(r.output));
    } else {
        const QString refusal = QStringLiteral("Cannot save \"%1\": the folder \"%2\" is sticky and the file is another "
                                               "user's (root), so only its owner may replace it; the file is left as "
                                               "it was: save it elsewhere with saveas")
                                    .arg(plan, folder);
        QVERIFY2(r.output.contains(refusal), qPrintable(r.output));
        QVERIFY(!r.output.contains("Saved"));
        QCOMPARE(fileBytes(plan), before);
    }
    // No hidden copy of a write is left beside it.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"home", "plan.dxf"}));
}

// A drawing the team shares (daemon's, of the group users, 0664, with an attribute of the
// team's): a member of the group, not its owner, opens it and runs qsave. The file keeps its
// group, its mode and its attribute, the program says whose the file was, since only root
// can give a file away, and the unchanged drawing keeps every byte.
void SessionTest::qsaveKeepsASharedFile()
{
    if (::geteuid() != 0)
        QSKIP("Another user's file and a run as another user need root.");
    const TestUsers users = testUsers();
    if (!users.found)
        QSKIP("The users daemon and nobody and the group users are needed.");
    const QString folder = m_temp.filePath("team");
    const QString home = folder + "/home";
    const QString plan = folder + "/plan.dxf";
    const QByteArray native = QFile::encodeName(plan);
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    QVERIFY(QFile::copy(samplePath(), plan));
    QCOMPARE(::chown(native.constData(), users.daemon, users.users), 0);
    QCOMPARE(::chmod(native.constData(), 0664), 0);
    if (::setxattr(native.constData(), "user.project", "bridge", 6, 0) != 0)
        QSKIP("The test folder's file system takes no extended attributes.");
    const QByteArray before = fileBytes(plan);

    const Run r = runAsNobody(QStringLiteral("open \"%1\"\nqsave\nquit\n").arg(plan), home,
                              QStringLiteral("--groups=%1").arg(users.users));

    QVERIFY2(r.status == QProcess::NormalExit && r.exitCode == 0, qPrintable(r.output + r.errors));
    QVERIFY2(r.output.contains(QStringLiteral("Saved \"%1\".").arg(plan)), qPrintable(r.output));
    QVERIFY2(r.output.contains(QStringLiteral("\"%1\" is saved, but not all it was is kept: its owner was daemon, "
                                              "now it is nobody.").arg(plan)),
             qPrintable(r.output));
    struct stat st;
    QCOMPARE(::stat(native.constData(), &st), 0);
    QCOMPARE(st.st_uid, users.nobody);
    QCOMPARE(st.st_gid, users.users);
    QCOMPARE(st.st_mode & 07777, mode_t(0664));
    char project[16] = {};
    QCOMPARE(::getxattr(native.constData(), "user.project", project, sizeof project), ssize_t(6));
    QCOMPARE(QByteArray(project), QByteArray("bridge"));
    QCOMPARE(fileBytes(plan), before);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"home", "plan.dxf"}));
}

// QD_NONINTERACTIVE=1: the command line's history reaches standard output,
// prompts with their answers included.
void SessionTest::batchRunShowsItsHistory()
{
    const QString plan = m_temp.filePath("batch.dxf");
    QFile::remove(plan);
    QVERIFY(QFile::copy(samplePath(), plan));
    const QString copy = m_temp.filePath("batch-copy");
    const Run r = run(QStringLiteral("open \"%1\"\nresetvars App\nsaveas \"%2\"\nquit\n").arg(plan, copy),
                      {"QD_NONINTERACTIVE=1"});
    QVERIFY2(r.status == QProcess::NormalExit && r.exitCode == 0, qPrintable(r.errors));
    const QStringList expected{QStringLiteral("Command: open \"%1\"").arg(plan),
                               QStringLiteral("Opened \"batch.dxf\": 4 layers, 13 entities."),
                               QStringLiteral("Command: resetvars App"),
                               QStringLiteral("Command: saveas \"%1\"").arg(copy),
                               QStringLiteral("Saved \"%1.dxf\".").arg(copy),
                               QStringLiteral("Command: quit"),
                               QStringLiteral("Closed \"batch-copy.dxf\".")};
    int at = 0;
    for (const QString &line : expected) {
        const int found = r.output.indexOf(line, at);
        QVERIFY2(found >= 0, qPrintable(line + "\n---\n" + r.output));
        at = found + line.size();
    }
    QCOMPARE(fileRadius(copy + ".dxf"), 5.0);
}

// A batch run has nobody to ask whether to replace a file: saveas onto an
// existing one is refused, says so, and the script goes on. (A batch run shows
// no palette to edit in; the refusal does not depend on a change.)
void SessionTest::batchSaveAsKeepsAnExistingFile()
{
    const QString plan = m_temp.filePath("keep-plan.dxf");
    const QString other = m_temp.filePath("other.dxf");
    const QString fresh = m_temp.filePath("fresh.dxf");
    for (const QString &file : {plan, other, fresh})
        QFile::remove(file);
    QVERIFY(QFile::copy(samplePath(), plan));
    writeFile(other, "precious\n");
    const Run r = run(QStringLiteral("open \"%1\"\nsaveas \"other.dxf\"\nsaveas \"fresh.dxf\"\nquit\n").arg(plan),
                      {"QD_NONINTERACTIVE=1"});
    // The refused save is a failure of the run: named at the end, exit code 2;
    // it stops the script, so the next saveas is not done.
    QVERIFY2(r.status == QProcess::NormalExit && r.exitCode == 2, qPrintable(r.errors));
    QVERIFY2(r.errors.contains(QStringLiteral("Failed: Cannot save as \"%1\": ").arg(other)), qPrintable(r.errors));
    QVERIFY2(r.output.contains(QStringLiteral("Cannot save as \"%1\": \"%1\" exists already, and nobody can "
                                              "answer whether to replace it.\n")
                                   .arg(other)),
             qPrintable(r.output));
    QFile file(other);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("precious\n"));
    QVERIFY(!QFileInfo::exists(fresh));
}

void SessionTest::closingWhileACommandWaits_data()
{
    // `script` runs until the driver sees `waitFor` in the command line (or a
    // modal dialog for "<modal>"); then the window is closed (`closeWindow`) or
    // the program gets SIGTERM. It must end normally, with exit code 0.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("waitFor");
    QTest::addColumn<bool>("closeWindow");
    QTest::addColumn<QString>("radius"); // typed into the palette first, when not empty
    const QString sample = QStringLiteral("open \"%1\"\n").arg(samplePath());
    const QString resetvars = QStringLiteral("Enter group of registry variables");
    for (const bool close : {false, true}) {
        const char *how = close ? "window closed" : "SIGTERM";
        QTest::addRow("resetvars, no drawing, %s", how) << "resetvars\n" << resetvars << close << "";
        QTest::addRow("resetvars with a drawing, %s", how) << sample + "resetvars\n" << resetvars << close << "";
        QTest::addRow("view, %s", how) << "view\n" << "Enter an option [Restore]" << close << "";
        QTest::addRow("script, %s", how) << "script\n" << "Enter script file name" << close << "";
    }
    QTest::newRow("open's file dialog, SIGTERM") << "open\n" << "<modal>" << false << "";
    QTest::newRow("saveas' file dialog, SIGTERM") << sample + "saveas\n" << "<modal>" << false << "";
    QTest::newRow("palette, SIGTERM") << sample + "properties\n" << "<modal>" << false << "";
    QTest::newRow("quit's save question, SIGTERM")
        << QStringLiteral("open \"<copy>\"\nproperties\nquit\n") << "Save changes to" << false << "6";
}

void SessionTest::closingWhileACommandWaits()
{
    QFETCH(QString, script);
    QFETCH(QString, waitFor);
    QFETCH(bool, closeWindow);
    QFETCH(QString, radius);
    const QString copy = m_temp.filePath("waiting.dxf");
    QFile::remove(copy);
    QVERIFY(QFile::copy(samplePath(), copy));
    script.replace("<copy>", copy);
    QDir(m_temp.filePath("data/Mereton/Quadrel/recovery")).removeRecursively();
    QStringList env{"QD_DRIVE_WAIT_FOR=" + waitFor, QStringLiteral("QD_DRIVE_CLOSE=%1").arg(int(closeWindow))};
    if (!radius.isEmpty())
        env << "QD_DRIVE_RADIUS=" + radius;
    const Run r = closeWindow ? run(script, env) : terminateAfter(script, "prompted", env);
    QCOMPARE(r.record.value("prompted"), QStringLiteral("1"));
    QVERIFY2(r.status == QProcess::NormalExit, qPrintable(r.errors));
    QVERIFY2(r.exitCode == 0, qPrintable(r.errors));
    QVERIFY2(!r.errors.contains("pure virtual"), qPrintable(r.errors));
    // A change waiting for its save question is rescued, the file left as it was.
    QCOMPARE(fileRadius(copy), 5.0);
    const QStringList copies =
        QDir(m_temp.filePath("data/Mereton/Quadrel/recovery")).entryList({"waiting-*.dxf"}, QDir::Files);
    QCOMPARE(copies.size(), radius.isEmpty() ? 0 : 1);
}

QTEST_GUILESS_MAIN(SessionTest)
#include "tst_session.moc"
