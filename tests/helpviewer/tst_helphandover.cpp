// Hand-over between processes of the built help viewer: a later start of the same user
// is served by the running viewer, other users are independent, and neither a killed
// viewer's segment nor a guard that cannot be set up keeps the viewer from showing.

#include "helpinstanceguard.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSharedMemory>
#include <QSystemSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString program = QStringLiteral(QDHELP_PROGRAM);
const QString manualFile = QStringLiteral(QDHELP_MANUAL);
constexpr int startTimeout = 30000; // generous: the program runs under the sanitizers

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
        if (!process->waitForFinished(10000)) {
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
    process->setWorkingDirectory(QFileInfo(program).absolutePath());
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
    // No file named: the viewer opens help/QD.pdf beside the program.
    QProcess *first = startServing(*user, {});
    QVERIFY2(first, "the first start did not come up");
    QTRY_VERIFY_WITH_TIMEOUT(output(first).contains("loaded \"help/QD.pdf\" with 6 pages"), startTimeout);

    QProcess *second = start(*user, args);
    QVERIFY(second->waitForFinished(startTimeout));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QVERIFY2(!output(second).contains("loaded"), "the later start must not show a viewer of its own");

    QTRY_VERIFY_WITH_TIMEOUT(output(first).contains(served), startTimeout);
    QVERIFY(!user->hasSetting(QStringLiteral("bookmark")));
    QVERIFY(!user->hasSetting(QStringLiteral("show")));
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

QTEST_GUILESS_MAIN(HelpHandoverTest)
#include "tst_helphandover.moc"
