// The Qt settings files: the check before the first QSettings leaves files and links to files
// alone and keeps QSettings away from anything else; the checked sync writes through links and
// puts the file as it was back when Qt's writer could not write it whole.
#include "SettingsFiles.h"

#include "FileSizeLimit.h"
#include "KVFileFixtures.h"

#include <OdCancelRequest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A settings file's text of `count` keys in one group.
QByteArray manyKeys(int count)
{
    QByteArray text = "[Recent]\n";
    for (int i = 0; i < count; ++i)
        text += "key" + QByteArray::number(i) + "=value " + QByteArray::number(i) + " of an earlier run\n";
    return text;
}

// The test program run as one more instance of the application: writes its own key and a key
// every instance writes (as the main window's placement is) `rounds` times through the checked
// sync, and answers how many of those syncs failed.
int writeAsAnotherInstance(const QString &path, int rounds)
{
    const QString me = QString::number(QCoreApplication::applicationPid());
    int failed = 0;
    for (int i = 0; i < rounds; ++i) {
        QSettings settings(path, QSettings::IniFormat);
        settings.setValue(QStringLiteral("MainWindow/geometry"), me + QLatin1Char('-') + QString::number(i));
        settings.setValue(QStringLiteral("Instance%1/round").arg(me), i);
        if (!syncSettings(settings))
            ++failed;
    }
    return failed;
}

// The identity and bytes of what stands at `path`: a run that does not write leaves both as they were.
QString identity(const QString &path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("nothing");
    return QStringLiteral("inode %1, ").arg(info.st_ino) + kvfixtures::fingerprint(path);
}

// Writes a lock as Qt writes it (process, program, host, machine and boot), stamped `stamp`
// seconds from now (ahead when positive).
bool putLock(const QString &lockName, const QString &pid, const QString &host, const QByteArray &machine, int stamp)
{
    if (!kvfixtures::putFile(lockName, pid.toUtf8() + '\n'
                                           + QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8()
                                           + '\n' + host.toUtf8() + '\n' + machine + '\n' + QSysInfo::bootUniqueId()
                                           + '\n'))
        return false;
    const struct timespec then[2] = {{::time(nullptr) + stamp, 0}, {::time(nullptr) + stamp, 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(lockName).constData(), then, 0) == 0;
}

// The clock of the wait for the turn, moved five seconds at each reading: no test waits a minute.
// `touch`, when set, is the lock that another host writes again at each reading; at reading
// `cancelAt` (from 1; none when 0) a cancel request comes, as a signal raises it.
class SteppingClock
{
public:
    explicit SteppingClock(const QString &touch = QString(), int cancelAt = 0) : m_touch(QFile::encodeName(touch))
    {
        setSettingsClockForTests([this, cancelAt] {
            if (++m_readings == cancelAt)
                odRequestCancel();
            m_now += 5000;
            if (!m_touch.isEmpty()) {
                const struct timespec then[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 100000 + m_now / 1000, 0}};
                ::utimensat(AT_FDCWD, m_touch.constData(), then, 0);
            }
            return m_now;
        });
    }
    ~SteppingClock() { setSettingsClockForTests({}); }
    SteppingClock(const SteppingClock &) = delete;
    SteppingClock &operator=(const SteppingClock &) = delete;

private:
    QByteArray m_touch;
    qint64 m_now = 0;
    int m_readings = 0;
};

// The warnings given while it lives (what the user is told on standard error), in place of
// QtTest's own check of them, so that a case can tell that nothing more was said.
class WarningCapture
{
public:
    WarningCapture() { s_warnings.clear(), m_previous = qInstallMessageHandler(capture); }
    ~WarningCapture() { qInstallMessageHandler(m_previous); }
    WarningCapture(const WarningCapture &) = delete;
    WarningCapture &operator=(const WarningCapture &) = delete;
    static QStringList warnings() { return s_warnings; }

private:
    static void capture(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        if (type == QtWarningMsg)
            s_warnings << text;
    }
    static inline QStringList s_warnings;
    QtMessageHandler m_previous;
};

// Where the settings file of the test stands: a file, a link to a file kept elsewhere, or nothing yet.
enum Place { File, Link, New };

} // namespace

class QtSettingsTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void userFilesAreWorkedOut();
    void filesAndLinksToFilesStay();
    void whatCannotBeSetAsideIsNotUsed();
    void syncWritesWhereTheFileIs_data();
    void syncWritesWhereTheFileIs();
    void fullDiskPutsTheFileBack_data();
    void fullDiskPutsTheFileBack();
    void readOnlyFolderKeepsTheFile();
    void copyLeftByAnEndedRunIsKept();
    void instancesWritingAtOnce();
    void anotherInstancesTurnIsLeftAlone_data();
    void anotherInstancesTurnIsLeftAlone();
    void lockIsTheUsersAlone();
    void whatStandsAtTheLockIsLeftAlone_data();
    void whatStandsAtTheLockIsLeftAlone();

private:
    // The settings file of the case (placed as `place`, with `content` unless New) and, for a
    // link, the file it names.
    QString placeFile(Place place, const QByteArray &content, QString *target);

    std::unique_ptr<QTemporaryDir> m_dir;
    int m_case = 0;
};

void QtSettingsTest::init()
{
    // A case that stopped midway leaves no cancel request to the next.
    odClearCancelRequest();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    ++m_case;
}

QString QtSettingsTest::placeFile(Place place, const QByteArray &content, QString *target)
{
    // A name of its own per case: Qt keeps what it read of a file by its name.
    const QString path = m_dir->filePath(QStringLiteral("config/case%1.conf").arg(m_case));
    QDir().mkpath(QFileInfo(path).absolutePath());
    *target = path;
    if (place == File)
        kvfixtures::putFile(path, content);
    if (place == Link) {
        *target = m_dir->filePath(QStringLiteral("dotfiles/case%1.conf").arg(m_case));
        kvfixtures::putFile(*target, content);
        QFile::link(*target, path);
    }
    return path;
}

void QtSettingsTest::userFilesAreWorkedOut()
{
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    QVERIFY(!config.isEmpty());
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
    QCOMPARE(userSettingsFiles(), (QStringList{config + "/Mereton/Quadrel.conf", config + "/Mereton/" + program + ".conf",
                                               config + "/Odq/" + program + ".conf", config + "/Mereton.conf",
                                               config + "/Odq.conf", config + "/QtProject.conf"}));
    // The very files Qt reads for these names.
    QCOMPARE(QSettings(QStringLiteral("Mereton"), QStringLiteral("Quadrel")).fileName(), userSettingsFiles().at(0));
    QCOMPARE(QSettings(QStringLiteral("Odq"), program).fileName(), userSettingsFiles().at(2));
}

void QtSettingsTest::filesAndLinksToFilesStay()
{
    QString target;
    const QString file = placeFile(File, manyKeys(3), &target);
    const QString link = m_dir->filePath(QStringLiteral("config/link.conf"));
    QVERIFY(QFile::link(file, link));
    const QString missing = m_dir->filePath(QStringLiteral("config/missing.conf"));
    const QString before = kvfixtures::fingerprint(file) + kvfixtures::fingerprint(link);
    checkSettingsFiles({file, link, missing});
    QCOMPARE(kvfixtures::fingerprint(file) + kvfixtures::fingerprint(link), before);
    QCOMPARE(kvfixtures::fingerprint(missing), QStringLiteral("nothing"));
}

// A pipe whose ".bad" names are all taken stays where it is; then no QSettings of the run may
// open the user's files, and the user is told.
void QtSettingsTest::whatCannotBeSetAsideIsNotUsed()
{
    const QString pipe = m_dir->filePath(QStringLiteral("config/Mereton/Quadrel.conf"));
    QVERIFY(kvfixtures::putOccupant(pipe, kvfixtures::Pipe));
    QVERIFY(kvfixtures::putFile(pipe + ".bad", "taken"));
    for (int i = 2; i <= 100; ++i)
        QVERIFY(kvfixtures::putFile(pipe + QStringLiteral(".bad.%1").arg(i), "taken"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Settings file %1: is a pipe, not a file; .*: "
                                                                         "the settings files are neither read nor "
                                                                         "written in this run$")
                                                              .arg(QRegularExpression::escape(pipe))));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir->filePath(QStringLiteral("config")));
    checkSettingsFiles({pipe});
    QCOMPARE(kvfixtures::fingerprint(pipe), QStringLiteral("pipe"));
    QSettings settings(QStringLiteral("Mereton"), QStringLiteral("Quadrel"));
    QVERIFY2(!settings.fileName().startsWith(m_dir->path()), qPrintable(settings.fileName()));
    settings.setValue(QStringLiteral("MainWindow/geometry"), QByteArray("abc"));
    QVERIFY(syncSettings(settings));
    QCOMPARE(kvfixtures::fingerprint(pipe), QStringLiteral("pipe"));
}

void QtSettingsTest::syncWritesWhereTheFileIs_data()
{
    QTest::addColumn<int>("place");
    QTest::newRow("file") << int(File);
    QTest::newRow("link to a file kept elsewhere") << int(Link);
    QTest::newRow("new file") << int(New);
}

// The values of every type the program keeps are written and compare equal when read back.
void QtSettingsTest::syncWritesWhereTheFileIs()
{
    QFETCH(int, place);
    QString target;
    const QString path = placeFile(Place(place), manyKeys(3), &target);
    {
        QSettings settings(path, QSettings::IniFormat);
        settings.setValue(QStringLiteral("MainWindow/geometry"), QByteArray("\x01\x00\xff", 3));
        settings.setValue(QStringLiteral("Dialog/pos"), QPoint(10, -20));
        settings.setValue(QStringLiteral("Dialog/size"), QSize(640, 480));
        settings.setValue(QStringLiteral("Dialog/maximized"), false);
        settings.setValue(QStringLiteral("Palette/width"), 120);
        settings.setValue(QStringLiteral("24.8/recent/lastpath"), QStringLiteral("/home/user/Чертежи, 2"));
        QVERIFY(syncSettings(settings));
    }
    QCOMPARE(QFileInfo(path).isSymLink(), place == Link);
    QVERIFY(!QFileInfo::exists(target + ".keep"));
    QSettings read(target, QSettings::IniFormat);
    QCOMPARE(read.value(QStringLiteral("Dialog/pos")).toPoint(), QPoint(10, -20));
    QCOMPARE(read.value(QStringLiteral("24.8/recent/lastpath")).toString(), QStringLiteral("/home/user/Чертежи, 2"));
    QCOMPARE(read.value(QStringLiteral("Recent/key2")).toString(), place == New ? QString()
                                                                                : QStringLiteral("value 2 of an earlier run"));
}

void QtSettingsTest::fullDiskPutsTheFileBack_data()
{
    QTest::addColumn<int>("place");
    QTest::addColumn<bool>("small");
    // A file larger than Qt's write buffer makes Qt notice the failed write itself; of a
    // small one, Qt writes what the disk takes and puts it in place as if whole: only
    // the check read back and the put-back of the kept copy save it.
    for (bool small : {false, true}) {
        const char *size = small ? ", a small file" : "";
        QTest::addRow("file%s", size) << int(File) << small;
        QTest::addRow("link to a file kept elsewhere%s", size) << int(Link) << small;
        QTest::addRow("new file%s", size) << int(New) << small;
    }
}

// Qt's writer cuts the file short at the limit and still puts it in place: the file as it was
// comes back (no file, when there was none), the link stays a link, and the user is told.
void QtSettingsTest::fullDiskPutsTheFileBack()
{
    QFETCH(int, place);
    QFETCH(bool, small);
    // 60 keys take about 2 KiB; 300 keys about 10 KiB.
    const QByteArray old = manyKeys(small ? 60 : 300);
    QString target;
    const QString path = placeFile(Place(place), old, &target);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^The settings are not saved to \"%1\": .*; %2\\.$")
                                                              .arg(QRegularExpression::escape(path),
                                                                   place == New ? "no file is left in its place" : "the file as it was is kept")));
    QSettings settings(path, QSettings::IniFormat);
    for (int i = 0; i < (small ? 40 : 400); ++i) // past the limit for a new file too
        settings.setValue(QStringLiteral("More/key%1").arg(i), QStringLiteral("a value of this run"));
    bool synced = true;
    {
        // Below the size of the file as it was.
        QVERIFY(old.size() > (small ? 1024 : 4096));
        FileSizeLimit limited(small ? 1024 : 4096);
        QVERIFY(limited.isSet());
        synced = syncSettings(settings);
    }
    QVERIFY(!synced);
    if (place == New)
        QCOMPARE(kvfixtures::fingerprint(path), QStringLiteral("nothing"));
    else
        QCOMPARE(kvfixtures::contents(path), old);
    QCOMPARE(QFileInfo(path).isSymLink(), place == Link);
    QVERIFY(!QFileInfo::exists(target + ".keep"));
}

void QtSettingsTest::readOnlyFolderKeepsTheFile()
{
    QString target;
    const QString path = placeFile(File, manyKeys(3), &target);
    const QString folder = QFileInfo(path).absolutePath();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^The settings are not saved to \"%1\": the file "
                                                                         "cannot be written; the file as it was is kept\\.$")
                                                              .arg(QRegularExpression::escape(path))));
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue(QStringLiteral("Palette/width"), 90);
    // A folder's mode does not stop the super-user from writing into it; an immutable folder does.
    const bool root = ::geteuid() == 0;
    if (root && QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), folder}) != 0)
        QSKIP("Run as root on a file system without immutable folders: nothing keeps root from writing.");
    if (!root)
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    const bool synced = syncSettings(settings);
    if (root)
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), folder});
    else
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!synced);
    QCOMPARE(kvfixtures::contents(path), manyKeys(3));
}

// A run that ended between keeping the file as it was and checking the write left its copy:
// the next write sets that copy aside, and names it, rather than removing it.
void QtSettingsTest::copyLeftByAnEndedRunIsKept()
{
    QString target;
    const QString path = placeFile(File, manyKeys(3), &target);
    QVERIFY(kvfixtures::putFile(path + ".keep", manyKeys(300)));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Settings file %1: an earlier run ended while "
                                                                         "writing it; the file as it was then is kept as %2$")
                                                              .arg(QRegularExpression::escape(path),
                                                                   QRegularExpression::escape(path + ".keep.bad"))));
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue(QStringLiteral("Palette/width"), 90);
    QVERIFY(syncSettings(settings));
    QCOMPARE(kvfixtures::contents(path + ".keep.bad"), manyKeys(300));
    QVERIFY(!QFileInfo::exists(path + ".keep"));
}

// Several instances of the program write one settings file at the same moment (each at its
// close, or a dialog's placement): every write is whole, none takes another's values for a
// failed write or another's kept copy for one left by an ended run, and no copy is left over.
void QtSettingsTest::instancesWritingAtOnce()
{
    QString target;
    const QString path = placeFile(File, manyKeys(3), &target);
    const int instances = 4;
    const int rounds = 30;
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int i = 0; i < instances; ++i) {
        writers.push_back(std::make_unique<QProcess>());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QD_TEST_SETTINGS_WRITER"), path);
        env.insert(QStringLiteral("QD_TEST_SETTINGS_ROUNDS"), QString::number(rounds));
        writers.back()->setProcessEnvironment(env);
        writers.back()->setProcessChannelMode(QProcess::MergedChannels);
        writers.back()->start(QCoreApplication::applicationFilePath(), QStringList());
    }
    QStringList pids;
    for (auto &writer : writers) {
        QVERIFY(writer->waitForFinished(-1));
        const QString output = QString::fromLocal8Bit(writer->readAll());
        QVERIFY2(writer->exitStatus() == QProcess::NormalExit && writer->exitCode() == 0, qPrintable(output));
        pids << QString::number(writer->processId());
    }
    QSettings written(path, QSettings::IniFormat);
    QCOMPARE(written.value(QStringLiteral("Recent/key2")).toString(), QStringLiteral("value 2 of an earlier run"));
    const QStringList groups = written.childGroups();
    QCOMPARE(groups.filter(QStringLiteral("Instance")).size(), instances);
    for (const QString &group : groups.filter(QStringLiteral("Instance")))
        QCOMPARE(written.value(group + QStringLiteral("/round")).toInt(), rounds - 1);
    QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{QFileInfo(path).fileName()});
}

// Another instance holds the turn to write the file: one of this host that holds its lock,
// however long, or one of another host whose lock changes while it is watched. An instance
// that cannot have its turn makes none of its changes (nothing is left for Qt to write
// afterwards: the file keeps its bytes and its inode), leaves the copy of the file as it was
// beside it alone (never takes it for one left by a run that crashed) and says why, naming the
// lock's holder. A lock of this host that no process holds is a left-over one, even while its
// process number is in use; one of another host when it has not changed for the wait by this
// host's clock, whatever its stamp says: removed, and named with the time it was watched.
void QtSettingsTest::anotherInstancesTurnIsLeftAlone_data()
{
    QTest::addColumn<QString>("holder"); // "live" (this process holds it), "left over" (this
                                         // process's number, not held) or "other host"
    QTest::addColumn<int>("stamp");      // seconds from now that the lock is stamped with
    QTest::addColumn<bool>("touched");   // the other host writes its lock again while it is watched
    QTest::addColumn<bool>("kept");      // a copy of the file as it was stands beside it
    QTest::addColumn<QString>("told");   // what the user is told ("" nothing), %1 the settings
                                         // file, %2 the lock, %3 this process, %4 this host
    QTest::addColumn<int>("cancelAt");   // the clock's reading at which a cancel request comes (a
                                         // signal); -1 before the sync, 0 none
    const QString writing = "^The settings are not saved to \"%1\": other instances of the program have been writing "
                            "it for 60 s \\(\"%2\" is held by process %3 on %4\\); the changes of this run are "
                            "dropped\\.$";
    const QString removed = "^The settings lock \"%2\" of process 4321 on drafting-7\\.example has not changed in the "
                            "60 s it was watched: it was left by a run that ended, and is removed\\.$";
    // A signal that comes while the instance waits ends the wait at once; one that came before
    // (the close it started, instances ending together at log-out) leaves the turns as they are.
    const QString asked = "^The settings are not saved to \"%1\": the program was asked to end while it waited 10 s "
                          "for its lock \"%2\" \\(process %3 on %4\\); the changes of this run are dropped\\.$";
    QTest::newRow("a live instance") << "live" << 0 << false << true << writing << 0;
    QTest::newRow("a live instance, for hours, no copy beside") << "live" << -7200 << false << false << writing << 0;
    QTest::newRow("a live instance, a signal while it is waited for") << "live" << 0 << false << true << asked << 3;
    QTest::newRow("a live instance, a signal before") << "live" << 0 << false << false << writing << -1;
    QTest::newRow("left over, its process number in use") << "left over" << 0 << false << false << "" << 0;
    QTest::newRow("another host, a moment ago") << "other host" << 0 << false << false << removed << 0;
    QTest::newRow("another host, for hours") << "other host" << -7200 << false << false << removed << 0;
    QTest::newRow("another host, stamped an hour ahead") << "other host" << 3600 << false << false << removed << 0;
    QTest::newRow("another host, still writing")
        << "other host" << 0 << true << true
        << "^The settings are not saved to \"%1\": its lock \"%2\" \\(process 4321 on drafting-7\\.example\\) changed "
           "within the last 60 s, so a run there may still be writing it; the changes of this run are dropped\\.$"
        << 0;
    QTest::newRow("another host, a signal while it is watched") << "other host" << 0 << false << false << asked << 3;
}

void QtSettingsTest::anotherInstancesTurnIsLeftAlone()
{
    QFETCH(QString, holder);
    QFETCH(int, stamp);
    QFETCH(bool, touched);
    QFETCH(bool, kept);
    QFETCH(QString, told);
    QFETCH(int, cancelAt);
    QString target;
    const QString path = placeFile(File, manyKeys(3), &target);
    const QString lockName = path + ".keep.lock";
    QString pid = QString::number(QCoreApplication::applicationPid());
    QString host = QSysInfo::machineHostName();
    QByteArray machine = QSysInfo::machineUniqueId();
    if (holder == "other host") {
        pid = QStringLiteral("4321");
        host = QStringLiteral("drafting-7.example");
        machine = "0123456789abcdef0123456789abcdef";
    }
    QVERIFY(putLock(lockName, pid, host, machine, stamp));
    // The live instance's hold: an flock of an open of its own, which this process's syncs do not share.
    const int hold = ::open(QFile::encodeName(lockName).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(hold >= 0);
    QVERIFY(holder != "live" || ::flock(hold, LOCK_EX | LOCK_NB) == 0);
    if (kept)
        QVERIFY(kvfixtures::putFile(path + ".keep", manyKeys(3)));
    const QString before = identity(path);
    // Saved where the lock was left over; the holder's turn is left alone where the user is told.
    const bool saved = holder == "left over" || !told.contains("not saved");
    bool synced = !saved;
    QStringList warnings;
    if (cancelAt < 0)
        odRequestCancel();
    {
        QSettings settings(path, QSettings::IniFormat);
        const SteppingClock clock(touched ? lockName : QString(), cancelAt);
        const WarningCapture capture;
        synced = syncSettings(settings, [&] { settings.setValue(QStringLiteral("Palette/width"), 90); });
        warnings = capture.warnings();
    }
    odClearCancelRequest();
    ::close(hold);
    QCOMPARE(synced, saved);
    if (told.isEmpty()) {
        QCOMPARE(warnings, QStringList());
    } else {
        QCOMPARE(warnings.size(), 1);
        const QRegularExpression expected(QString(told)
                                              .replace("%1", QRegularExpression::escape(path))
                                              .replace("%2", QRegularExpression::escape(lockName))
                                              .replace("%3", pid)
                                              .replace("%4", QRegularExpression::escape(host)));
        QVERIFY2(expected.match(warnings.first()).hasMatch(), qPrintable(warnings.first()));
    }
    // The settings object has ended: what it would have written is not written after all.
    QCOMPARE(QSettings(path, QSettings::IniFormat).value(QStringLiteral("Palette/width")).toInt(), saved ? 90 : 0);
    if (saved) {
        QVERIFY(!QFileInfo::exists(lockName));
        return;
    }
    QCOMPARE(identity(path), before);
    QVERIFY(QFileInfo::exists(lockName));
    if (kept)
        QCOMPARE(kvfixtures::contents(path + ".keep"), manyKeys(3));
    QCOMPARE(QDir(QFileInfo(path).path()).entryList({QFileInfo(path).fileName() + ".keep.bad*"}, QDir::AllEntries),
             QStringList());
}

// While a turn lasts its lock is the user's alone: another user who could open it could hold
// an flock on it, and with it every turn of the user's instances.
void QtSettingsTest::lockIsTheUsersAlone()
{
    QString target;
    const QString path = placeFile(File, manyKeys(3), &target);
    QSettings settings(path, QSettings::IniFormat);
    struct stat lock = {};
    QVERIFY(syncSettings(settings, [&] {
        ::lstat(QFile::encodeName(path + ".keep.lock").constData(), &lock);
        settings.setValue(QStringLiteral("Palette/width"), 90);
    }));
    QVERIFY(S_ISREG(lock.st_mode));
    QCOMPARE(lock.st_mode & 0077, mode_t(0));
}

void QtSettingsTest::whatStandsAtTheLockIsLeftAlone_data()
{
    QTest::addColumn<QString>("occupant");
    QTest::addColumn<QString>("described");
    QTest::newRow("pipe") << "pipe" << "a pipe";
    QTest::newRow("dangling link") << "dangling link" << "a link to \"%1/nowhere\", which leads nowhere";
    QTest::newRow("link to another file") << "link to another file" << "a link to \"%1/other.lock\"";
}

// Something other than a lock file stands at the lock's name: it is looked at before anything
// opens it, named, and left as it is (a pipe is not opened, which would wait for a writer for
// good; a link is not followed); the settings are not written, and that is said at once.
void QtSettingsTest::whatStandsAtTheLockIsLeftAlone()
{
    QFETCH(QString, occupant);
    QFETCH(QString, described);
    QString target;
    const QString path = placeFile(File, manyKeys(3), &target);
    const QString lockName = path + ".keep.lock";
    const QString elsewhere = m_dir->filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    if (occupant == "pipe")
        QVERIFY(kvfixtures::putOccupant(lockName, kvfixtures::Pipe));
    if (occupant == "dangling link")
        QVERIFY(QFile::link(elsewhere + "/nowhere", lockName));
    if (occupant == "link to another file") {
        QVERIFY(putLock(elsewhere + "/other.lock", QStringLiteral("4321"), QStringLiteral("drafting-7.example"),
                        "0123456789abcdef0123456789abcdef", -7200));
        QVERIFY(QFile::link(elsewhere + "/other.lock", lockName));
    }
    const QString before = identity(path) + identity(lockName) + identity(elsewhere + "/other.lock");
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^The settings are not saved to \"%1\": \"%2\", where its "
                                                           "lock is made, is %3; it is left as it is; the changes of "
                                                           "this run are dropped\\.$")
                                                .arg(QRegularExpression::escape(path), QRegularExpression::escape(lockName),
                                                     QRegularExpression::escape(QString(described).replace("%1", elsewhere)))));
    {
        QSettings settings(path, QSettings::IniFormat);
        const SteppingClock clock;
        QVERIFY(!syncSettings(settings, [&] { settings.setValue(QStringLiteral("Palette/width"), 90); }));
    }
    QCOMPARE(identity(path) + identity(lockName) + identity(elsewhere + "/other.lock"), before);
    QCOMPARE(QSettings(path, QSettings::IniFormat).value(QStringLiteral("Palette/width")).toInt(), 0);
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet("QD_TEST_SETTINGS_WRITER")) {
        QCoreApplication app(argc, argv);
        return writeAsAnotherInstance(qEnvironmentVariable("QD_TEST_SETTINGS_WRITER"),
                                      qEnvironmentVariableIntValue("QD_TEST_SETTINGS_ROUNDS"));
    }
    QCoreApplication app(argc, argv);
    QtSettingsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_qtsettings.moc"
