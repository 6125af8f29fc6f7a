// Saving a drawing through the DXF writer and the application's file streams
// whatever goes wrong: afterwards the name holds its old bytes, the new bytes
// or (for a name where nothing stood) nothing, a failure says why and leaves
// the drawing marked changed, and no temporary file is left in the folder.
// Also the writer's "create new" contract the recovery copies rely on.
#include "ExSystemServices.h"
#include "FileFaults.h"
#include "FileSizeLimit.h"
#include "TestUsers.h"

#include <DbDatabase.h>
#include <DbDxfWriter.h>
#include <DbHostAppServices.h>
#include <OdPendingFile.h>
#include <OdPublishWatch.h>

#include <QProcess>
#include <QtTest>

#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

OdString od(const QString &text)
{
    return OdString(text.toStdWString());
}

QString qs(const OdString &text)
{
    return QString::fromStdWString(text.str());
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<nothing>");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// What stands in the folder, hidden names included.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The description of the error `work` raises, empty when it raises nothing.
QString failureOf(const std::function<void()> &work)
{
    try {
        work();
    } catch (const OdError &error) {
        return qs(error.description());
    }
    return QString();
}

// A folder that takes no new file while this lives: without the write bit, and
// for root, who writes regardless, also immutable (chattr +i).
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString &folder) : m_folder(folder)
    {
        ::chmod(QFile::encodeName(folder).constData(), 0555);
        m_set = ::geteuid() != 0 || QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), folder}) == 0;
        m_immutable = m_set && ::geteuid() == 0;
    }
    ~ReadOnlyFolder()
    {
        if (m_immutable)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_folder});
        ::chmod(QFile::encodeName(m_folder).constData(), 0755);
    }
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;
    bool isSet() const { return m_set; }

private:
    QString m_folder;
    bool m_set = false;
    bool m_immutable = false;
};

// The application's system services; `intruder` is written at the name of each
// file opened for writing right after the open, as another program would.
class IntrudedSystemServices : public ExSystemServices
{
public:
    OdStreamBufPtr createFile(const OdString &fileName, OdUInt32 accessMode, OdFile::FileShareMode shareMode,
                              OdFile::FileCreationDisposition disposition) override
    {
        OdStreamBufPtr stream = ExSystemServices::createFile(fileName, accessMode, shareMode, disposition);
        if (!intruder.isNull() && (accessMode & OdFile::kFileWrite))
            writeFile(qs(fileName), intruder);
        return stream;
    }
    QByteArray intruder;
};

} // namespace

class SaveTableTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void saveWhateverHappens_data();
    void saveWhateverHappens();
    void createNew_data();
    void createNew();
    void publishWithoutReplacing_data();
    void publishWithoutReplacing();
    void onlyItsOwnLeftoversGo_data();
    void onlyItsOwnLeftoversGo();
    void everyHiddenPlaceTaken_data();
    void everyHiddenPlaceTaken();
    void tooLargeToOpenAgain_data();
    void tooLargeToOpenAgain();
    void syncAsksTheSystem_data();
    void syncAsksTheSystem();
    void watchSeesThePublication_data();
    void watchSeesThePublication();
    void fileStates_data();
    void fileStates();

private:
    // Writes m_drawing to `path` (with `flags`); empty, or the failure's description.
    QString save(const QString &path, int flags);

    QTemporaryDir m_dir;
    QString m_folder;
    OdStaticRxObject<IntrudedSystemServices> m_system;
    OdStaticRxObject<OdDbHostAppServices> m_host;
    OdDbDatabasePtr m_drawing;
    QByteArray m_newBytes;
};

void SaveTableTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    odInitialize(&m_system);
    const QString sample = qEnvironmentVariable("QD_SOURCE_DIR") + QStringLiteral("/drawings/sample.dxf");
    m_drawing = m_host.readFile(od(sample));
    m_newBytes = readAll(sample);
    QVERIFY(m_newBytes.size() > 2048);
}

void SaveTableTest::cleanupTestCase()
{
    m_drawing.release();
    odUninitialize();
}

void SaveTableTest::init()
{
    m_system.intruder.clear();
    m_drawing->setModified(true);
    m_folder = m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('-')
                              + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
    QVERIFY(QDir().mkpath(m_folder));
}

QString SaveTableTest::save(const QString &path, int flags)
{
    OdDbFileWriterPtr writer = OdDbDxfWriter::createObject();
    return failureOf([&] { QVERIFY(writer->write(m_drawing.get(), od(path), flags)); });
}

// Targets: an existing file in a writable folder, one in a folder that takes no
// new file, a new name, and a name for a recovery copy (create new). Faults: a
// file-size limit below the drawing, the writer killed mid-write, the flush to
// the disk failing, closing the file reporting a failure. Each where the file
// system makes unnamed files and where the file is written under a hidden name.
void SaveTableTest::saveWhateverHappens_data()
{
    QTest::addColumn<QString>("target");  // "existing", "read-only folder", "new name", "create new"
    QTest::addColumn<QString>("fault");   // "none", "size limit", "killed", "fsync", "close"
    QTest::addColumn<bool>("unnamed");    // whether the file system makes unnamed files
    QTest::addColumn<QString>("outcome"); // "old", "new" or "nothing" at the name
    QTest::addColumn<QString>("reason");  // a part of the failure's description
    const QString refused = QStringLiteral("the file is left as it was: save it elsewhere with saveas");
    // A folder that takes no new file refuses before anything is written: the
    // faults of a write cannot act there. The folder is a real one.
    QTest::newRow("read-only folder") << "read-only folder" << "none" << true << "old" << refused;
    for (bool unnamed : {true, false}) {
        const char *kind = unnamed ? "" : ", hidden name";
        for (const QString target : {"existing", "new name", "create new"}) {
            const QString failed = target == "existing" ? "old" : "nothing";
            const QByteArray nameBytes = target.toUtf8();
            const char *name = nameBytes.constData();
            QTest::addRow("%s, none%s", name, kind) << target << "none" << unnamed << "new" << "";
            QTest::addRow("%s, size limit%s", name, kind) << target << "size limit" << unnamed << failed << "(File too large)";
            QTest::addRow("%s, killed%s", name, kind) << target << "killed" << unnamed << failed << "";
            QTest::addRow("%s, fsync%s", name, kind) << target << "fsync" << unnamed << failed << "(Input/output error)";
            QTest::addRow("%s, close%s", name, kind) << target << "close" << unnamed << failed << "(Input/output error)";
        }
    }
}

void SaveTableTest::saveWhateverHappens()
{
    QFETCH(QString, target);
    QFETCH(QString, fault);
    QFETCH(bool, unnamed);
    QFETCH(QString, outcome);
    QFETCH(QString, reason);
    const QString path = QDir(m_folder).filePath(QStringLiteral("plan.dxf"));
    const QByteArray old("old drawing\n");
    if (target == "existing" || target == "read-only folder")
        writeFile(path, old);
    const int flags = target == "create new" ? int(OdDbDxfWriter::kCreateNew) : 0;
    std::unique_ptr<ReadOnlyFolder> readOnly(target == "read-only folder" ? new ReadOnlyFolder(m_folder) : nullptr);
    if (readOnly && !readOnly->isSet())
        QSKIP("the folder cannot be made read-only for this user (chattr is missing)");
    OdFileFaults faults;
    if (!unnamed)
        faults.unnamedFile = EOPNOTSUPP;
    if (fault == "fsync")
        faults.sync = EIO;
    if (fault == "close")
        faults.close = EIO;
    FileFaults faulty(faults);
    const rlim_t limit = 1024; // below the drawing

    QString failure;
    if (fault == "killed") {
        if (unnamed && !makesUnnamedFiles(QFile::encodeName(m_folder).constData()))
            QSKIP("This file system makes no unnamed files.");
        // The writer in a child killed at its first write past the limit.
        const int status = runKilledPastFileSize(limit, [&] { ::_exit(save(path, flags).isEmpty() ? 0 : 1); });
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ, qPrintable(QString::number(status)));
        if (!unnamed) {
            // The killed writer's hidden file stays until the next save of the drawing removes it.
            QCOMPARE(entries(m_folder).size(), target == "existing" ? 2 : 1);
            QVERIFY2(entries(m_folder).first().startsWith(".plan.dxf."), qPrintable(entries(m_folder).join(' ')));
            odSetFileFaultsForTests(OdFileFaults());
            QVERIFY2(save(QDir(m_folder).filePath("other.dxf"), 0).isEmpty(), "another drawing's save");
            QCOMPARE(entries(m_folder).size(), target == "existing" ? 3 : 2); // not its to remove
            QVERIFY(QFile::remove(QDir(m_folder).filePath("other.dxf")));
            const QString again = save(path, flags);
            QVERIFY2(again.isEmpty(), qPrintable(again));
            QCOMPARE(entries(m_folder), QStringList{"plan.dxf"});
            QCOMPARE(readAll(path), m_newBytes);
            return;
        }
    } else {
        std::unique_ptr<FileSizeLimit> limited(fault == "size limit" ? new FileSizeLimit(limit) : nullptr);
        failure = save(path, flags);
        if (fault != "none" || target == "read-only folder")
            QVERIFY2(failure.contains(path) && failure.contains(reason), qPrintable(failure));
        else
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(m_drawing->isModified(), !failure.isEmpty());
    }
    readOnly.reset();
    if (target == "read-only folder")
        QVERIFY2(failure.contains(QStringLiteral("cannot write in the folder \"%1\" (").arg(m_folder)), qPrintable(failure));

    if (outcome == "nothing") {
        QCOMPARE(entries(m_folder), QStringList());
    } else {
        QCOMPARE(readAll(path), outcome == "old" ? old : m_newBytes);
        QCOMPARE(entries(m_folder), QStringList{"plan.dxf"});
    }
}

// A recovery copy is made only under a free name: a name taken before the
// write, or between its open and its close (another instance's copy), fails
// with "File exists" and leaves the other file as it was. A plain save to a
// new name does not take it from a file made there meanwhile either. New files
// get 0666 less the umask (the recovery copies 0600 under the umask 077).
void SaveTableTest::createNew_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("taken"); // "no", "before", "meanwhile"
    QTest::addColumn<bool>("unnamed");  // whether the file system makes unnamed files
    const int createNew = OdDbDxfWriter::kCreateNew;
    for (bool unnamed : {true, false}) {
        const char *kind = unnamed ? "unnamed file" : "hidden name";
        QTest::addRow("name free, %s", kind) << createNew << "no" << unnamed;
        QTest::addRow("name taken before, %s", kind) << createNew << "before" << unnamed;
        QTest::addRow("name taken meanwhile, %s", kind) << createNew << "meanwhile" << unnamed;
        QTest::addRow("save to a new name taken meanwhile, %s", kind) << 0 << "meanwhile" << unnamed;
    }
}

void SaveTableTest::createNew()
{
    QFETCH(int, flags);
    QFETCH(QString, taken);
    QFETCH(bool, unnamed);
    OdFileFaults faults;
    if (!unnamed)
        faults.unnamedFile = EOPNOTSUPP;
    FileFaults faulty(faults);
    const QString path = QDir(m_folder).filePath(QStringLiteral("plan-20260101-120000.dxf"));
    const QByteArray other("another instance's copy\n");
    if (taken == "before")
        writeFile(path, other);
    else if (taken == "meanwhile")
        m_system.intruder = other;
    const mode_t mask = ::umask(077);
    const QString failure = save(path, flags);
    ::umask(mask);
    if (taken == "no") {
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(readAll(path), m_newBytes);
        QCOMPARE(QFileInfo(path).permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
    } else {
        QVERIFY2(failure.contains(path) && failure.endsWith(QStringLiteral("(File exists)")), qPrintable(failure));
        QVERIFY(m_drawing->isModified());
        QCOMPARE(readAll(path), other);
    }
    QCOMPARE(entries(m_folder), QStringList{"plan-20260101-120000.dxf"});
}

// The helper that gives every new file its name: a free name is taken, a
// taken one is never replaced, with the rename that refuses to replace and
// with the link that stands in for it on file systems without that rename.
void SaveTableTest::publishWithoutReplacing_data()
{
    QTest::addColumn<int>("renameFault"); // the errno of the no-replace rename, 0 for none
    QTest::addColumn<bool>("taken");
    for (int fault : {0, EINVAL, ENOSYS}) {
        QTest::addRow("rename %d, free", fault) << fault << false;
        QTest::addRow("rename %d, taken", fault) << fault << true;
    }
}

void SaveTableTest::publishWithoutReplacing()
{
    QFETCH(int, renameFault);
    QFETCH(bool, taken);
    OdFileFaults faults;
    faults.unnamedFile = EOPNOTSUPP; // a hidden name to be renamed
    faults.noReplaceRename = renameFault;
    FileFaults faulty(faults);
    const QString path = QDir(m_folder).filePath(QStringLiteral("new.dxf"));
    if (taken)
        writeFile(path, "taken");
    OdPendingFile file;
    const int fd = file.create(QFile::encodeName(path).toStdString(), 0666);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "fresh", 5), ssize_t(5));
    QCOMPARE(entries(m_folder).size(), taken ? 2 : 1); // under a hidden name meanwhile
    QCOMPARE(file.publish(true), taken ? EEXIST : 0);
    QCOMPARE(readAll(path), QByteArray(taken ? "taken" : "fresh"));
    QCOMPARE(entries(m_folder), QStringList{"new.dxf"});
}

// Beside the drawing stand files with names like the hidden files of a save: a
// backup's, a sync tool's temporary file (".<name>." and six letters), the hidden
// file a killed save of this user left, one held by a save that still runs, and
// one under this user's name that another user owns. A save (over the file, and
// to a new name) removes only the one its own killed write left; the others stay.
void SaveTableTest::onlyItsOwnLeftoversGo_data()
{
    QTest::addColumn<QString>("name");  // beside "plan.dxf"; "<me>" is this user's hidden name
    QTest::addColumn<QString>("state"); // "left", "held" (flock by a running writer), "another's" (of daemon)
    QTest::addColumn<bool>("unnamed");  // whether the file system makes unnamed files
    QTest::addColumn<bool>("existing"); // whether the save replaces a file
    QTest::addColumn<bool>("removed");
    for (bool unnamed : {true, false}) {
        for (bool existing : {true, false}) {
            const QByteArray kind = QByteArray(unnamed ? "" : ", hidden name") + (existing ? "" : ", new name");
            for (const char *name : {".plan.dxf.backup", ".plan.dxf.before", ".plan.dxf.2026v1", ".plan.dxf.A6sTVV"})
                QTest::addRow("%s%s", name, kind.constData()) << name << "left" << unnamed << existing << false;
            QTest::addRow("left by a killed save%s", kind.constData()) << "<me>" << "left" << unnamed << existing << true;
            QTest::addRow("held by a running save%s", kind.constData()) << "<me>" << "held" << unnamed << existing << false;
            QTest::addRow("another user's file%s", kind.constData()) << "<me>" << "another's" << unnamed << existing << false;
        }
    }
}

void SaveTableTest::onlyItsOwnLeftoversGo()
{
    QFETCH(QString, name);
    QFETCH(QString, state);
    QFETCH(bool, unnamed);
    QFETCH(bool, existing);
    QFETCH(bool, removed);
    const QString path = QDir(m_folder).filePath(QStringLiteral("plan.dxf"));
    if (existing)
        writeFile(path, "old drawing\n");
    name.replace(QStringLiteral("<me>"), QStringLiteral(".plan.dxf.~quadrel-%1-0").arg(::geteuid()));
    const QString beside = QDir(m_folder).filePath(name);
    writeFile(beside, "not the save's\n");
    if (state == "another's") {
        const TestUsers users = testUsers();
        if (::geteuid() != 0 || !users.found)
            QSKIP("another user's file needs root and the user daemon");
        QCOMPARE(::chown(QFile::encodeName(beside).constData(), users.daemon, gid_t(-1)), 0);
    }
    const int holder = ::open(QFile::encodeName(beside).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(holder >= 0);
    if (state == "held")
        QCOMPARE(::flock(holder, LOCK_EX | LOCK_NB), 0);
    OdFileFaults faults;
    if (!unnamed)
        faults.unnamedFile = EOPNOTSUPP;
    FileFaults faulty(faults);
    const QString failure = save(path, 0);
    ::close(holder);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(readAll(path), m_newBytes);
    QCOMPARE(entries(m_folder), removed ? QStringList{"plan.dxf"} : (QStringList{name, "plan.dxf"}));
    if (!removed)
        QCOMPARE(readAll(beside), QByteArray("not the save's\n"));
}

// Through the application's streams: all 16 hidden places of a save taken by
// this user's running saves fail the save with the reason and keep the file;
// taken by another user's files, the save goes on under a name of its own.
void SaveTableTest::everyHiddenPlaceTaken_data()
{
    QTest::addColumn<bool>("others"); // another user's files, else this user's held ones
    QTest::addColumn<bool>("unnamed");
    for (bool unnamed : {true, false}) {
        const char *kind = unnamed ? "" : ", hidden name";
        QTest::addRow("this user's, held%s", kind) << false << unnamed;
        QTest::addRow("another user's%s", kind) << true << unnamed;
    }
}

void SaveTableTest::everyHiddenPlaceTaken()
{
    QFETCH(bool, others);
    QFETCH(bool, unnamed);
    const TestUsers users = testUsers();
    if (others && (::geteuid() != 0 || !users.found))
        QSKIP("another user's files need root and the user daemon");
    const QString path = QDir(m_folder).filePath(QStringLiteral("plan.dxf"));
    writeFile(path, "old drawing\n");
    std::vector<int> holders;
    QStringList names{"plan.dxf"};
    for (int place = 0; place < 16; ++place) {
        const QString name = QStringLiteral(".plan.dxf.~quadrel-%1-%2").arg(::geteuid()).arg(place);
        writeFile(QDir(m_folder).filePath(name), "not the save's\n");
        const int fd = ::open(QFile::encodeName(QDir(m_folder).filePath(name)).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        holders.push_back(fd);
        QCOMPARE(others ? ::fchown(fd, users.daemon, gid_t(-1)) : ::flock(fd, LOCK_EX | LOCK_NB), 0);
        names << name;
    }
    OdFileFaults faults;
    if (!unnamed)
        faults.unnamedFile = EOPNOTSUPP;
    FileFaults faulty(faults);
    const QString failure = save(path, 0);
    for (int fd : holders)
        ::close(fd);
    names.sort();
    QCOMPARE(entries(m_folder), names);
    if (others) {
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(readAll(path), m_newBytes);
        return;
    }
    QVERIFY2(failure.contains(QStringLiteral("all 16 hidden names a save of it is written under")), qPrintable(failure));
    QCOMPARE(readAll(path), QByteArray("old drawing\n"));
    QVERIFY(m_drawing->isModified());
}

// A drawing larger than the reader opens is not written: the old file stays,
// a new name stays free, and the reason is told. The limit holds for the whole
// file, however it is written in pieces; a recovery copy is written whatever its size.
void SaveTableTest::tooLargeToOpenAgain_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QString>("limitText"); // bytes, "size" (the drawing's), "size-1", or "" for the reader's
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("written");
    const int recovery = OdDbDxfWriter::kCreateNew | OdDbDxfWriter::kBeyondReaderLimit;
    QTest::newRow("over a file") << true << "2048" << 0 << false;
    QTest::newRow("new name") << false << "2048" << 0 << false;
    QTest::newRow("one byte over") << true << "size-1" << 0 << false;
    QTest::newRow("exactly the limit") << true << "size" << 0 << true;
    QTest::newRow("a recovery copy") << false << "2048" << recovery << true;
    QTest::newRow("the reader's limit") << true << "" << 0 << true;
}

void SaveTableTest::tooLargeToOpenAgain()
{
    QFETCH(bool, existing);
    QFETCH(QString, limitText);
    QFETCH(int, flags);
    QFETCH(bool, written);
    const QString path = QDir(m_folder).filePath(QStringLiteral("plan.dxf"));
    if (existing)
        writeFile(path, "old");
    const qlonglong limit = limitText == "size" ? m_newBytes.size()
                            : limitText == "size-1" ? m_newBytes.size() - 1
                                                    : limitText.toLongLong();
    if (limit == 0) {
        // The writer's limit is the reader's: the reader refuses a drawing one byte larger.
        QCOMPARE(odDxfWriteLimit(), OdUInt64(OdDbDatabase::kMaxFileBytes));
        QCOMPARE(odDxfWriteLimit(), OdUInt64(256) << 20);
    }
    odDxfSetWriteLimitForTests(OdUInt64(limit));
    const QString failure = save(path, flags);
    odDxfSetWriteLimitForTests(0);
    if (written) {
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(readAll(path), m_newBytes);
        return;
    }
    const QString size = QStringLiteral("%1 bytes").arg(limit);
    QVERIFY2(failure.endsWith(QStringLiteral("(the drawing would be larger than %1, which cannot be opened again)").arg(size)),
             qPrintable(failure));
    QVERIFY(m_drawing->isModified());
    QCOMPARE(entries(m_folder), existing ? QStringList{"plan.dxf"} : QStringList());
    if (existing)
        QCOMPARE(readAll(path), QByteArray("old"));
}

// The flush to the disk is the system's own: what the system answers for a
// descriptor that cannot be flushed reaches the writer.
void SaveTableTest::syncAsksTheSystem_data()
{
    QTest::addColumn<QString>("descriptor"); // "file", "pipe", "none"
    QTest::addColumn<int>("error");
    QTest::newRow("a file") << "file" << 0;
    QTest::newRow("a pipe") << "pipe" << EINVAL;
    QTest::newRow("no descriptor") << "none" << EBADF;
}

void SaveTableTest::syncAsksTheSystem()
{
    QFETCH(QString, descriptor);
    QFETCH(int, error);
    int fds[2] = {-1, -1};
    if (descriptor == "file")
        fds[0] = ::open(QFile::encodeName(QDir(m_folder).filePath("f")).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    else if (descriptor == "pipe")
        QCOMPARE(::pipe2(fds, O_CLOEXEC), 0);
    QVERIFY(descriptor == "none" || fds[0] >= 0);
    QCOMPARE(odSyncFile(fds[0]), error);
    for (int fd : fds)
        if (fd >= 0)
            ::close(fd);
}

namespace {

// A watch that answers `answer` before the publication and notes what it was shown.
class NotingWatch : public OdPublishWatch
{
public:
    int beforePublish(const std::string &target, int, bool replacing, const std::string &checksum) override
    {
        before = QFile::decodeName(QByteArray::fromStdString(target));
        writtenChecksum = checksum;
        wasReplacing = replacing;
        return answer;
    }
    void published(const std::string &target, int fd, const struct stat &) override
    {
        after = QFile::decodeName(QByteArray::fromStdString(target));
        struct stat st;
        if (::fstat(fd, &st) == 0)
            publishedInode = st.st_ino;
    }
    int answer = 0;
    QString before;
    QString after;
    bool wasReplacing = false;
    ino_t publishedInode = 0;
    std::string writtenChecksum;
};

} // namespace

// A save through the application's streams shows the thread's watch the file
// it replaces (the one a link leads to) right before the rename, which the
// watch may refuse: then the old file stays and nothing else is left; and
// right after, with the file that took the name.
void SaveTableTest::watchSeesThePublication_data()
{
    QTest::addColumn<QString>("target"); // "existing", "new name", "link"
    QTest::addColumn<bool>("refused");
    for (bool refused : {false, true}) {
        const char *kind = refused ? "refused" : "let go";
        QTest::addRow("existing, %s", kind) << "existing" << refused;
        QTest::addRow("new name, %s", kind) << "new name" << refused;
        QTest::addRow("through a link, %s", kind) << "link" << refused;
    }
}

void SaveTableTest::watchSeesThePublication()
{
    QFETCH(QString, target);
    QFETCH(bool, refused);
    const QString path = QDir(m_folder).filePath(QStringLiteral("plan.dxf"));
    const QByteArray old("old drawing\n");
    if (target != "new name")
        writeFile(path, old);
    QString saved = path;
    if (target == "link") {
        saved = QDir(m_folder).filePath(QStringLiteral("link.dxf"));
        QVERIFY(QFile::link(QStringLiteral("plan.dxf"), saved));
    }
    const QStringList before = entries(m_folder);
    NotingWatch watch;
    watch.answer = refused ? ECANCELED : 0;
    const QString failure = save(saved, 0);

    QCOMPARE(watch.before, path);
    QCOMPARE(watch.wasReplacing, target != "new name");
    if (refused) {
        QVERIFY2(failure.contains(saved), qPrintable(failure));
        QVERIFY(watch.after.isEmpty());
        QCOMPARE(readAll(path), target == "new name" ? QByteArray("<nothing>") : old);
        QVERIFY(m_drawing->isModified());
    } else {
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(watch.after, path);
        QCOMPARE(readAll(path), m_newBytes);
        struct stat named;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &named), 0);
        QCOMPARE(watch.publishedInode, named.st_ino);
    }
    QCOMPARE(entries(m_folder), target == "new name" && !refused ? QStringList{"plan.dxf"} : before);
}

// What a writer takes for the file it agreed to replace: the file a link
// leads to, not the link; the same inode number on another device is another
// file; a change time alone tells a rewrite whose other times were put back;
// the same bytes are the same content whatever the inode.
void SaveTableTest::fileStates_data()
{
    QTest::addColumn<QString>("then"); // how the later state differs from the first
    QTest::addColumn<bool>("unchanged");
    QTest::addColumn<bool>("sameContent");
    QTest::newRow("as it was") << "nothing" << true << true;
    QTest::newRow("the same inode number on another device") << "device" << false << true;
    QTest::newRow("another change time") << "ctime" << false << true;
    QTest::newRow("another modification time") << "mtime" << false << true;
    QTest::newRow("another size") << "size" << false << false;
    // The inode alone cannot tell this one: only a look at the bytes does.
    QTest::newRow("another checksum") << "checksum" << true << false;
    QTest::newRow("no checksum taken") << "no checksum" << true << false;
    QTest::newRow("nothing there") << "missing" << false << false;
}

void SaveTableTest::fileStates()
{
    QFETCH(QString, then);
    QFETCH(bool, unchanged);
    QFETCH(bool, sameContent);
    const QString path = QDir(m_folder).filePath(QStringLiteral("plan.dxf"));
    const QString link = QDir(m_folder).filePath(QStringLiteral("link.dxf"));
    writeFile(path, "drawing\n");
    QVERIFY(QFile::link(path, link));
    // Through the link: the state and bytes of the file it leads to.
    const OdFileState first = odFileStateAt(QFile::encodeName(link).toStdString(), 8);
    struct stat file;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &file), 0);
    QVERIFY(first.exists);
    QCOMPARE(first.status.st_ino, file.st_ino);
    QVERIFY(!first.checksum.empty());
    OdFileState later = odFileStateAt(QFile::encodeName(path).toStdString(), 8);
    if (then == "device")
        ++later.status.st_dev;
    else if (then == "ctime")
        ++later.status.st_ctim.tv_nsec;
    else if (then == "mtime")
        ++later.status.st_mtim.tv_nsec;
    else if (then == "size")
        ++later.status.st_size;
    else if (then == "checksum")
        later.checksum[0] = later.checksum[0] == '0' ? '1' : '0';
    else if (then == "no checksum")
        later.checksum.clear();
    else if (then == "missing")
        later = OdFileState();
    QCOMPARE(odUnchangedFile(first, later), unchanged);
    QCOMPARE(odSameContent(first, later), sameContent);
}

QTEST_GUILESS_MAIN(SaveTableTest)
#include "tst_savetable.moc"
