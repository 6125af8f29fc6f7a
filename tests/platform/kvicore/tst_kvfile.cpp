// The platform's checked whole-file reader under a size limit of the caller's: what it reads,
// and why it refuses, in a form callers can word their own messages from; and its atomic
// writer, which replaces a file only once every byte reached the disk.
#include "KVFileFixtures.h"

#include <KVFile.h>

#include <QtTest>

#include <cerrno>
#include <sys/stat.h>

class KVFileTest : public QObject
{
    Q_OBJECT
private slots:
    void boundedRead_data();
    void boundedRead();
    void atomicWrite_data();
    void atomicWrite();
    void moveAside_data();
    void moveAside();
};

void KVFileTest::boundedRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("maxSize");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("message"); // the end of the error
    QTest::newRow("at the limit") << "ten" << qint64(10) << int(KVFileRead::Read) << int(KVFileRead::NoReason) << "";
    QTest::newRow("one byte over") << "ten" << qint64(9) << int(KVFileRead::Refused) << int(KVFileRead::TooLarge)
                                   << "is larger than 9 bytes";
    QTest::newRow("over 16 MiB") << "oversized" << kvMaxFileSize << int(KVFileRead::Refused)
                                 << int(KVFileRead::TooLarge) << "is larger than 16 MiB";
    QTest::newRow("pipe") << "pipe" << qint64(10) << int(KVFileRead::Refused) << int(KVFileRead::NotRegular)
                          << "is a pipe, not a file";
    QTest::newRow("folder") << "folder" << qint64(10) << int(KVFileRead::Refused) << int(KVFileRead::NotRegular)
                            << "is a folder, not a file";
    QTest::newRow("nothing there") << "missing" << qint64(10) << int(KVFileRead::Missing)
                                   << int(KVFileRead::NoReason) << "";
    QTest::newRow("link to itself") << "loop" << qint64(10) << int(KVFileRead::Refused)
                                    << int(KVFileRead::Unreadable) << "is a loop of symbolic links";
}

void KVFileTest::boundedRead()
{
    QFETCH(QString, kind);
    QFETCH(qint64, maxSize);
    QFETCH(int, status);
    QFETCH(int, reason);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("file"));
    if (kind == QLatin1String("ten")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("0123456789") == 10);
    } else if (kind == QLatin1String("oversized")) {
        QVERIFY(kvfixtures::putOccupant(path, kvfixtures::Oversized));
    } else if (kind == QLatin1String("pipe")) {
        QVERIFY(kvfixtures::putOccupant(path, kvfixtures::Pipe));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(kvfixtures::putOccupant(path, kvfixtures::Folder));
    } else if (kind == QLatin1String("loop")) {
        QVERIFY(QFile::link(QStringLiteral("file"), path));
    }

    const KVFileRead read = kvReadRegularFile(path, maxSize);
    QCOMPARE(int(read.status), status);
    QCOMPARE(int(read.reason), reason);
    if (status == KVFileRead::Read)
        QCOMPARE(read.bytes, QByteArray("0123456789"));
    else
        QVERIFY(read.bytes.isEmpty());
    if (message.isEmpty())
        QVERIFY(read.error.isEmpty());
    else
        QCOMPARE(read.error, path + QStringLiteral(": ") + message);
    if (kind == QLatin1String("pipe"))
        QVERIFY(S_ISFIFO(read.fileMode));
    if (kind == QLatin1String("folder"))
        QVERIFY(S_ISDIR(read.fileMode));
    if (kind == QLatin1String("missing"))
        QCOMPARE(read.systemError, ENOENT);
}

void KVFileTest::atomicWrite_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<int>("syncFailure"); // the errno the flush to the disk answers, 0 for none
    QTest::addColumn<QString>("reason");
    for (bool existing : {true, false}) {
        const char *kind = existing ? "over a file" : "new file";
        QTest::addRow("%s", kind) << existing << 0 << "";
        QTest::addRow("%s, flush fails", kind) << existing << EIO << "Input/output error";
        QTest::addRow("%s, quota", kind) << existing << EDQUOT << "Disk quota exceeded";
    }
}

void KVFileTest::atomicWrite()
{
    QFETCH(bool, existing);
    QFETCH(int, syncFailure);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("profile.ini"));
    if (existing) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("old") == 3);
    }
    QString error;
    kvSetSyncFailureForTests(syncFailure);
    const bool written = kvWriteFileAtomically(path, QByteArray("new"), &error);
    kvSetSyncFailureForTests(0);
    QCOMPARE(written, syncFailure == 0);
    QCOMPARE(error, reason);
    QFile file(path);
    if (written || existing) {
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray(written ? "new" : "old"));
    }
    // No temporary file stays beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             written || existing ? QStringList{"profile.ini"} : QStringList());
}

void KVFileTest::moveAside_data()
{
    QTest::addColumn<QString>("kind");   // what stands at the name
    QTest::addColumn<bool>("noReplace"); // whether the file system has the rename that never replaces
    QTest::addColumn<bool>("badTaken");  // whether "<name>.bad" is taken already
    for (bool noReplace : {true, false}) {
        for (const char *kind : {"file", "folder", "link to itself", "loop of two links"}) {
            const char *system = noReplace ? "" : ", no rename that never replaces";
            QTest::addRow("%s%s", kind, system) << kind << noReplace << false;
            QTest::addRow("%s, .bad taken%s", kind, system) << kind << noReplace << true;
        }
    }
}

// Whatever stands at a name is moved aside whole and never replaces anything, where the file
// system has no rename that refuses to replace too (a folder, which cannot have a second name,
// included); a link in a loop stays one, instead of leading to the file made at the name later.
void KVFileTest::moveAside()
{
    QFETCH(QString, kind);
    QFETCH(bool, noReplace);
    QFETCH(bool, badTaken);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Quadrel.conf"));
    if (kind == QLatin1String("file"))
        QVERIFY(kvfixtures::putFile(path, "the user's file"));
    else if (kind == QLatin1String("folder"))
        QVERIFY(kvfixtures::putOccupant(path, kvfixtures::Folder));
    else if (kind == QLatin1String("link to itself"))
        QVERIFY(QFile::link(QStringLiteral("Quadrel.conf"), path));
    else if (kind == QLatin1String("loop of two links"))
        QVERIFY(QFile::link(QStringLiteral("other"), path) && QFile::link(QStringLiteral("Quadrel.conf"), dir.filePath("other")));
    const bool loop = kind.contains(QLatin1String("link"));
    const QString before = loop ? QString() : kvfixtures::fingerprint(path);
    if (badTaken)
        QVERIFY(kvfixtures::putFile(path + QStringLiteral(".bad"), "set aside before"));

    QString error;
    kvSetNoReplaceRenameFailureForTests(noReplace ? 0 : EINVAL);
    const QString keptAs = kvMoveAside(path, &error);
    kvSetNoReplaceRenameFailureForTests(0);
    QCOMPARE(keptAs, path + (badTaken ? QStringLiteral(".bad.2") : QStringLiteral(".bad")));
    QVERIFY(error.isEmpty());
    QCOMPARE(kvfixtures::fingerprint(path), QStringLiteral("nothing"));
    if (badTaken)
        QCOMPARE(kvfixtures::contents(path + QStringLiteral(".bad")), QByteArray("set aside before"));
    if (!loop) {
        QCOMPARE(kvfixtures::fingerprint(keptAs), before);
        return;
    }
    // A file written at the name now is not what the link set aside leads to.
    QVERIFY(kvfixtures::putFile(path, "new settings"));
    struct stat info;
    QCOMPARE(::lstat(QFile::encodeName(keptAs).constData(), &info), 0);
    QVERIFY(S_ISLNK(info.st_mode));
    QCOMPARE(kvReadRegularFile(keptAs).error, keptAs + QStringLiteral(": is a loop of symbolic links"));
}

QTEST_GUILESS_MAIN(KVFileTest)
#include "tst_kvfile.moc"
