// Hand-over between processes of the built help viewer: a later start of the same user
// is served by the running viewer, other users are independent, and neither a killed
// viewer's segment nor a guard that cannot be set up keeps the viewer from showing.

#include "helpinstanceguard.h"

#include <FileNameBytes.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSharedMemory>
#include <QStandardPaths>
#include <QSystemSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/stat.h>
#include "EventWait.h"

namespace {

const QString program = QStringLiteral(QDHELP_PROGRAM);
const QString manualFile = QStringLiteral(QDHELP_MANUAL);
constexpr int startTimeout = kEventWait;

// The private home folders of viewers without a home, in `folder`.
QStringList privateHomes(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("qdhelp-home-*")}, QDir::Dirs | QDir::Hidden);
}

// One user of the machine: own name, home and settings folder.
struct User
{
    explicit User(const QString &tag)
        : name(QStringLiteral("qdhelp-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(tag))
    {
        QDir(home.path()).mkpath(QStringLiteral("config"));
        QDir(home.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString settingsFile() const { return home.filePath(QStringLiteral("config/Mereton/Quadrel Help.conf")); }

    bool hasSetting(const QString &key) const
    {
        QSettings settings(settingsFile(), QSettings::IniFormat);
        settings.sync();
        return settings.contains(key);
    }

    void setSetting(const QString &key, const QVariant &value) const
    {
        QSettings settings(settingsFile(), QSettings::IniFormat);
        settings.setValue(key, value);
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("USERNAME"), name);
        env.insert(QStringLiteral("USER"), name);
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qd.help.debug=true"));
        return env;
    }

    QString name;
    QTemporaryDir home;
};

} // namespace

class HelpHandoverTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void laterStartIsServed_data();
    void laterStartIsServed();
    void otherUserRunsIndependently();
    void segmentOfKilledViewerDoesNotBlock();
    void viewerShowsWhenGuardCannotBeSetUp();
    void unopenableManualIsReported_data();
    void unopenableManualIsReported();
    void unusableSettingsAreSetAside_data();
    void unusableSettingsAreSetAside();
    void privateHomeWithoutAHome_data();
    void privateHomeWithoutAHome();
    void manualNamedByItsBytes();

private:
    User *newUser(const QString &tag);
    QProcess *start(const User &user, const QStringList &args, const QProcessEnvironment &env = {});
    // Starts a first viewer and waits until it serves requests: a "show" left in the
    // settings before the start is removed by its first poll.
    QProcess *startServing(const User &user, const QStringList &args, const QProcessEnvironment &env = {});
    QString output(QProcess *process);

    std::vector<std::unique_ptr<User>> m_users;
    std::vector<std::unique_ptr<QProcess>> m_processes;
    QHash<QProcess *, QString> m_output;
};

void HelpHandoverTest::initTestCase()
{
    // The test names files by their bytes, as the viewer does.
    installFileNameCodec();
    QVERIFY2(QFile::exists(program), qPrintable(program));
    QVERIFY(QFile::exists(manualFile));
}

// Every viewer started is ended, gracefully when it still can, and the named system
// objects of the test users are removed, whatever the test's outcome.
void HelpHandoverTest::cleanup()
{
    for (auto &process : m_processes) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(kEventWait)) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
    m_processes.clear();
    m_output.clear();
    for (const auto &user : m_users) {
        const QString base = QStringLiteral("Quadrel Help") + user->name;
        const QString segmentKey = makeInstanceKey(base, QStringLiteral("_sharedmemKey"));
        {
            QSharedMemory stale(segmentKey);
            if (stale.attach())
                stale.detach();
        }
        // Opening in create mode makes these objects the semaphores' owners, which
        // remove them when they go: the guard's lock, and the one the segment keeps
        // under its own key, both left behind by a killed viewer.
        QSystemSemaphore lock(makeInstanceKey(base, QStringLiteral("_memLockKey")), 1, QSystemSemaphore::Create);
        QSystemSemaphore segmentLock(segmentKey, 1, QSystemSemaphore::Create);
    }
    m_users.clear();
}

User *HelpHandoverTest::newUser(const QString &tag)
{
    m_users.push_back(std::make_unique<User>(tag));
    return m_users.back().get();
}

QProcess *HelpHandoverTest::start(const User &user, const QStringList &args, const QProcessEnvironment &env)
{
    m_processes.push_back(std::make_unique<QProcess>());
    QProcess *process = m_processes.back().get();
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setProcessEnvironment(env.isEmpty() ? user.environment() : env);
    // Started from the user's home, not from the program's folder.
    process->setWorkingDirectory(user.home.path());
    process->start(program, args);
    return process;
}

QProcess *HelpHandoverTest::startServing(const User &user, const QStringList &args, const QProcessEnvironment &env)
{
    user.setSetting(QStringLiteral("show"), 1);
    QProcess *process = start(user, args, env);
    if (!process->waitForStarted(startTimeout))
        return nullptr;
    QElapsedTimer timer;
    timer.start();
    while (user.hasSetting(QStringLiteral("show"))) {
        if (process->state() == QProcess::NotRunning || timer.elapsed() > startTimeout)
            return nullptr;
        QTest::qWait(20);
    }
    return process;
}

QString HelpHandoverTest::output(QProcess *process)
{
    m_output[process] += QString::fromUtf8(process->readAll());
    return m_output[process];
}

void HelpHandoverTest::laterStartIsServed_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("served");
    QTest::newRow("with a bookmark") << QStringList{"-b", "Commands"}
                                     << "opened bookmark \"Commands\" on page 4";
    QTest::newRow("with a bookmark and another file")
        << QStringList{"--filename", "elsewhere.pdf", "--bookmark", "Page setup"}
        << "opened bookmark \"Page setup\" on page 5";
    QTest::newRow("without a bookmark") << QStringList{} << "request: show";
}

void HelpHandoverTest::laterStartIsServed()
{
    QFETCH(QStringList, args);
    QFETCH(QString, served);

    const User *user = newUser(QStringLiteral("served"));
    // No file named: the viewer opens help/QD.pdf beside the program, although it is
    // started from another folder.
    QProcess *first = startServing(*user, {});
    QVERIFY2(first, "the first start did not come up");
    const QString manualBesideProgram = QFileInfo(program).canonicalPath() + QStringLiteral("/help/QD.pdf");
    QTRY_VERIFY_WITH_TIMEOUT(output(first).contains(QStringLiteral("loaded \"%1\" with 6 pages").arg(manualBesideProgram)),
                             startTimeout);
    // Only what the viewer logs from now on answers the later start: the readiness
    // check has already made it serve a "show".
    const int before = output(first).size();

    QProcess *second = start(*user, args);
    QVERIFY(second->waitForFinished(startTimeout));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QVERIFY2(!output(second).contains("loaded"), "the later start must not show a viewer of its own");

    QTRY_VERIFY_WITH_TIMEOUT(output(first).mid(before).contains(served), startTimeout);
    // The viewer logs a request before it removes it from the settings.
    QTRY_VERIFY_WITH_TIMEOUT(!user->hasSetting(QStringLiteral("bookmark")), startTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(!user->hasSetting(QStringLiteral("show")), startTimeout);
    QCOMPARE(first->state(), QProcess::Running);
    QVERIFY2(!output(first).contains("elsewhere.pdf"), "the running viewer keeps its document");

    // Asked to end, the viewer closes as its window would and saves its placement.
    first->terminate();
    QVERIFY(first->waitForFinished(startTimeout));
    QCOMPARE(first->exitCode(), 0);
    QVERIFY(user->hasSetting(QStringLiteral("position")));
    QVERIFY(user->hasSetting(QStringLiteral("splitter")));
}

void HelpHandoverTest::otherUserRunsIndependently()
{
    const User *alice = newUser(QStringLiteral("alice"));
    const User *bob = newUser(QStringLiteral("bob"));
    QProcess *aliceViewer = startServing(*alice, {"-f", manualFile});
    QVERIFY2(aliceViewer, "alice's viewer did not come up");
    // The help option is accepted and starts the viewer as usual, printing nothing.
    QProcess *bobViewer = startServing(*bob, {"--help", "-f", manualFile});
    QVERIFY2(bobViewer, "bob's viewer did not come up beside alice's");
    QTRY_VERIFY_WITH_TIMEOUT(output(bobViewer).contains("loaded"), startTimeout);
    QVERIFY(!output(bobViewer).contains("Usage:"));

    QProcess *bobAgain = start(*bob, {"-b", "Plot"});
    QVERIFY(bobAgain->waitForFinished(startTimeout));
    QCOMPARE(bobAgain->exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(output(bobViewer).contains("opened bookmark \"Plot\""), startTimeout);
    QVERIFY(!output(aliceViewer).contains("opened bookmark \"Plot\""));
    QCOMPARE(aliceViewer->state(), QProcess::Running);
}

void HelpHandoverTest::segmentOfKilledViewerDoesNotBlock()
{
    const User *user = newUser(QStringLiteral("killed"));
    QProcess *crashed = startServing(*user, {"-f", manualFile});
    QVERIFY2(crashed, "the first viewer did not come up");
    crashed->kill();
    QVERIFY(crashed->waitForFinished(startTimeout));

    QProcess *next = startServing(*user, {"-f", manualFile});
    QVERIFY2(next, "a viewer killed before blocks the next start");

    QProcess *later = start(*user, {"-b", "Plot"});
    QVERIFY(later->waitForFinished(startTimeout));
    QCOMPARE(later->exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(output(next).contains("opened bookmark \"Plot\""), startTimeout);
}

// When the temporary folder is no folder the named objects cannot be made; the viewer
// shows anyway (and says why) instead of taking itself for a later start.
void HelpHandoverTest::viewerShowsWhenGuardCannotBeSetUp()
{
    const User *user = newUser(QStringLiteral("unguarded"));
    const QString notAFolder = user->home.filePath(QStringLiteral("not-a-folder"));
    QFile file(notAFolder);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QProcessEnvironment env = user->environment();
    env.insert(QStringLiteral("TMPDIR"), notAFolder);
    QProcess *viewer = startServing(*user, {"-f", manualFile}, env);
    QVERIFY2(viewer, "the viewer did not show");
    QTRY_VERIFY_WITH_TIMEOUT(output(viewer).contains("cannot set up the single-instance guard"), startTimeout);
}

void HelpHandoverTest::unopenableManualIsReported_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("FIFO") << "fifo" << "it is not a regular file.";
    QTest::newRow("folder") << "folder" << "it is a folder, not a file.";
    QTest::newRow("missing file") << "missing" << "there is no such file.";
}

// A manual that cannot be opened is reported on standard error at once, without
// waiting on the file, and the viewer still ends when it is asked to.
void HelpHandoverTest::unopenableManualIsReported()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    const User *user = newUser(kind);
    QString manual = user->home.filePath(QStringLiteral("manual.pdf"));
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(manual).constData(), 0600), 0);
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir(user->home.path()).mkdir(QStringLiteral("manual.pdf")));

    QProcess *viewer = start(*user, {"-f", manual});
    const QString report = QStringLiteral("Cannot open the manual \"%1\": %2").arg(manual, reason);
    QTRY_VERIFY_WITH_TIMEOUT(output(viewer).contains(report), startTimeout);

    viewer->terminate();
    QVERIFY2(viewer->waitForFinished(startTimeout), "the viewer did not end when asked to");
    QCOMPARE(viewer->exitStatus(), QProcess::NormalExit);
    QCOMPARE(viewer->exitCode(), 0);
}

void HelpHandoverTest::unusableSettingsAreSetAside_data()
{
    QTest::addColumn<QString>("file"); // under the user's configuration folder
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("own file a pipe") << "Mereton/Quadrel Help.conf" << "fifo" << "it is a pipe, not a file";
    QTest::newRow("organisation file a pipe") << "Mereton.conf" << "fifo" << "it is a pipe, not a file";
    QTest::newRow("own file too large") << "Mereton/Quadrel Help.conf" << "large" << "it is larger than 4 MiB";
}

// A pipe or an outsize file in place of a settings file would hold the viewer in Qt's
// read of its settings before any window shows: it is moved aside, named, and the viewer
// shows, serves and ends as usual.
void HelpHandoverTest::unusableSettingsAreSetAside()
{
    QFETCH(QString, file);
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    const User *user = newUser(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
    const QString path = user->home.filePath(QStringLiteral("config/") + file);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        QFile large(path);
        QVERIFY(large.open(QIODevice::WriteOnly));
        QVERIFY(large.resize(5 * 1024 * 1024));
    }

    QProcess *viewer = start(*user, {"-f", manualFile});
    QTRY_VERIFY_WITH_TIMEOUT(output(viewer).contains("loaded"), startTimeout);
    const QString said = QStringLiteral("The settings file \"%1\" is not used: %2. It was moved to \"%1.bad\".")
                             .arg(path, reason);
    QVERIFY2(output(viewer).contains(said), qPrintable(output(viewer)));
    struct stat aside;
    QCOMPARE(::lstat(QFile::encodeName(path + ".bad").constData(), &aside), 0);
    QCOMPARE(S_ISFIFO(aside.st_mode), kind == QLatin1String("fifo"));

    viewer->terminate();
    QVERIFY2(viewer->waitForFinished(startTimeout), "the viewer did not end when asked to");
    QCOMPARE(viewer->exitCode(), 0);
    // The placement went to a new settings file of its own.
    QVERIFY(QFileInfo(path).isFile() || file == QLatin1String("Mereton.conf"));
}

// Without a home (HOME unset, "/" or missing, and none in the password database) the viewer
// keeps its settings in a private folder of its own, 0700 under a random name in the
// temporary folder, removes it when it ends, however it ends but by a kill, and never makes a
// missing HOME.
void HelpHandoverTest::privateHomeWithoutAHome_data()
{
    QTest::addColumn<QString>("home"); // "-": unset; <h>: the test user's folder
    QTest::addColumn<QString>("end");  // how the viewer ends: asked to, or by losing its display
    QTest::newRow("HOME unset") << "-" << "terminated";
    QTest::newRow("HOME the root folder") << "/" << "terminated";
    QTest::newRow("HOME missing") << "<h>/missing" << "terminated";
    // Qt ends the viewer with exit() from inside its event loop.
    QTest::newRow("the display gone") << "-" << "display gone";
    // Qt's fatal message ends it with abort() before the window is made.
    QTest::newRow("no display to start on") << "-" << "no display";
}

void HelpHandoverTest::privateHomeWithoutAHome()
{
    QFETCH(QString, home);
    QFETCH(QString, end);
    const User *user = newUser(QStringLiteral("homeless"));
    home.replace(QStringLiteral("<h>"), user->home.path());
    const QString temporary = user->home.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(temporary));
    QProcessEnvironment env = user->environment();
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    if (home == QLatin1String("-"))
        env.remove(QStringLiteral("HOME"));
    else
        env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("TMPDIR"), temporary);
    // The password database names no home for the user.
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(PASSWD_HOME_LIBRARY));
    env.insert(QStringLiteral("QD_TEST_PASSWD_HOME"), QString());
    env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
    if (end == QLatin1String("no display")) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral("no display here"));
        QProcess *viewer = start(*user, {"-f", manualFile}, env);
        QVERIFY(viewer->waitForFinished(startTimeout));
        QCOMPARE(viewer->exitStatus(), QProcess::CrashExit);
        QCOMPARE(privateHomes(temporary), QStringList());
        return;
    }
    // A display of the test's own, which it takes away; the server says its number.
    QProcess server;
    if (end == QLatin1String("display gone")) {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            QSKIP("Xvfb is not installed.");
        server.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
        QVERIFY(server.waitForStarted(startTimeout));
        while (!server.canReadLine())
            QVERIFY(server.waitForReadyRead(startTimeout));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + QString::fromLatin1(server.readLine().trimmed()));
    }

    QProcess *viewer = start(*user, {"-f", manualFile}, env);
    QTRY_VERIFY_WITH_TIMEOUT(output(viewer).contains("loaded"), startTimeout);
    const QStringList homes = privateHomes(temporary);
    QCOMPARE(homes.size(), 1);
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(temporary + QLatin1Char('/') + homes.first()).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 07777), 0700);

    if (end == QLatin1String("display gone")) {
        server.terminate();
        QVERIFY(server.waitForFinished(startTimeout));
        QVERIFY(viewer->waitForFinished(startTimeout));
        QCOMPARE(privateHomes(temporary), QStringList());
        return;
    }
    viewer->terminate();
    QVERIFY(viewer->waitForFinished(startTimeout));
    QCOMPARE(viewer->exitCode(), 0);
    // Its placement went into the private folder, which is gone with it.
    QCOMPARE(privateHomes(temporary), QStringList());
    QVERIFY(!QFileInfo::exists(user->home.filePath(QStringLiteral("missing"))));
    QVERIFY(!QFileInfo::exists(QStringLiteral("/.config/Mereton/Quadrel Help.conf")));
}

// A manual named by bytes that are not UTF-8 is opened by them, not as its U+FFFD twin (here a
// pipe, which the viewer would refuse).
void HelpHandoverTest::manualNamedByItsBytes()
{
    const User *user = newUser(QStringLiteral("bytes"));
    const QByteArray folder = QFile::encodeName(user->home.path());
    QVERIFY(QFile::copy(manualFile, QFile::decodeName(folder + "/manual\xe4.pdf")));
    QCOMPARE(::mkfifo((folder + "/manual\xef\xbf\xbd.pdf").constData(), 0600), 0);
    QProcess *viewer = start(*user, {"-f", QFile::decodeName(folder + "/manual\xe4.pdf")});
    QTRY_VERIFY_WITH_TIMEOUT(output(viewer).contains("with 6 pages") || output(viewer).contains("Cannot open"),
                             startTimeout);
    QVERIFY2(!output(viewer).contains("Cannot open"), qPrintable(output(viewer)));
}

QTEST_GUILESS_MAIN(HelpHandoverTest)

#include "tst_helphandover.moc"
