// Drawings read by name through the application services: the name the read
// works under, kept in readingFileName while it lasts, long paths included.
#include "ExSystemServices.h"
#include "OdqServices.h"

#include <RxSystemServices.h>

#include <QtTest>

namespace {

QString toQ(const OdString &text)
{
    return QString::fromStdWString(text.str());
}

OdString toOd(const QString &text)
{
    return OdString(text.toStdWString());
}

// The application's system services, noting each file they open and the
// drawing name the services remember at that moment.
class RecordingSystemServices : public ExSystemServices
{
public:
    OdStreamBufPtr createFile(const OdString &fileName, OdUInt32 accessMode, OdFile::FileShareMode shareMode,
                              OdFile::FileCreationDisposition disposition) override
    {
        opened << toQ(fileName);
        readingDuringOpen << toQ(OdqServices::readingFileName);
        return ExSystemServices::createFile(fileName, accessMode, shareMode, disposition);
    }
    QStringList opened;
    QStringList readingDuringOpen;
};

} // namespace

class ReadFileTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void pathLengths_data();
    void pathLengths();
    void nameRestoredAfterFailure();

private:
    // A copy of the sample drawing at a path of exactly `length` characters.
    QString sampleAt(int length);

    QTemporaryDir m_dir;
    OdStaticRxObject<RecordingSystemServices> m_system;
    OdStaticRxObject<OdqServices> m_services;
};

void ReadFileTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    odInitialize(&m_system);
}

void ReadFileTest::cleanupTestCase()
{
    odUninitialize();
}

void ReadFileTest::init()
{
    OdqServices::readingFileName = OdString(L"/outer/drawing.dxf");
    m_system.opened.clear();
    m_system.readingDuringOpen.clear();
}

void ReadFileTest::cleanup()
{
    OdqServices::readingFileName = OdString();
}

QString ReadFileTest::sampleAt(int length)
{
    // Folders of at most 100 characters, then a file name that makes up the rest.
    QString path = QDir(m_dir.path()).absolutePath();
    int folder = 0;
    while (length - path.size() > 120) {
        path += QLatin1Char('/') + QString(100, QLatin1Char('a' + folder++ % 26));
        if (!QDir().mkpath(path))
            return QString();
    }
    const int nameLength = length - path.size() - 1;
    if (nameLength < 5)
        return QString();
    path += QLatin1Char('/') + QString(nameLength - 4, QLatin1Char('n')) + QStringLiteral(".dxf");
    QFile::remove(path);
    if (!QFile::copy(qEnvironmentVariable("QD_SOURCE_DIR") + QStringLiteral("/drawings/sample.dxf"), path))
        return QString();
    return path;
}

void ReadFileTest::pathLengths_data()
{
    QTest::addColumn<int>("length");
    QTest::newRow("short") << 0;
    QTest::newRow("254 characters") << 254;
    QTest::newRow("255 characters") << 255;
    QTest::newRow("300 characters") << 300;
}

void ReadFileTest::pathLengths()
{
    QFETCH(int, length);
    const QString path = sampleAt(length ? length : QDir(m_dir.path()).absolutePath().size() + 12);
    QVERIFY(!path.isEmpty());
    if (length)
        QCOMPARE(path.size(), length);

    OdDbDatabasePtr database = m_services.readFile(toOd(path));
    QVERIFY(!database.isNull());
    QVERIFY(database->numRecords() > 0);
    QCOMPARE(toQ(database->getFilename()), path);
    // The file was opened, and remembered, under its own name: no prefix.
    QCOMPARE(m_system.opened, QStringList{path});
    QCOMPARE(m_system.readingDuringOpen, QStringList{path});
    QCOMPARE(toQ(OdqServices::readingFileName), QStringLiteral("/outer/drawing.dxf"));
}

void ReadFileTest::nameRestoredAfterFailure()
{
    const QString missing = m_dir.filePath(QStringLiteral("missing.dxf"));
    QVERIFY_EXCEPTION_THROWN(m_services.readFile(toOd(missing)), OdError);
    QCOMPARE(m_system.readingDuringOpen, QStringList{missing});
    QCOMPARE(toQ(OdqServices::readingFileName), QStringLiteral("/outer/drawing.dxf"));
}

QTEST_GUILESS_MAIN(ReadFileTest)
#include "tst_readfile.moc"
