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

QTEST_GUILESS_MAIN(KVFileTest)
#include "tst_kvfile.moc"
