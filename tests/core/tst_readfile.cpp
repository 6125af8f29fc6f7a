// Drawings read and written by name through the application services: the
// name the read works under, kept in readingFileName while it lasts, long
// paths included; writes through a writer under writingFileName, into the
// replacing stream, keeping the old file when they fail.
#include "ExSystemServices.h"
#include "FileSizeLimit.h"
#include "OdqServices.h"

#include <DbDxfWriter.h>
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
        writingDuringOpen << toQ(OdqServices::writingFileName);
        return ExSystemServices::createFile(fileName, accessMode, shareMode, disposition);
    }
    QStringList opened;
    QStringList readingDuringOpen;
    QStringList writingDuringOpen;
};

// A writer that does nothing but note the name the services remember while it writes.
class NotingWriter : public OdDbFileWriter
{
public:
    bool write(OdRxObject *, const OdString &, int flags) override
    {
        writing = toQ(OdqServices::writingFileName);
        if (flags == 1)
            throw OdError(eFileWriteError, OdString(L"refused"));
        return flags != 2;
    }
    QString writing;
};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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
    void writeWithFileName_data();
    void writeWithFileName();
    void writeThatFailsKeepsTheFile_data();
    void writeThatFailsKeepsTheFile();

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
    OdqServices::writingFileName = OdString(L"/outer/written.dxf");
    m_system.opened.clear();
    m_system.readingDuringOpen.clear();
    m_system.writingDuringOpen.clear();
}

void ReadFileTest::cleanup()
{
    OdqServices::readingFileName = OdString();
    OdqServices::writingFileName = OdString();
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

// The name remembered while a writer writes: the file's, with ".dwg" for a
// drawing database; the outer name again afterwards, also when the write fails.
void ReadFileTest::writeWithFileName_data()
{
    QTest::addColumn<QString>("writerKind"); // "noting" (flags pick its answer), "none", "other"
    QTest::addColumn<bool>("drawing");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("writing");  // remembered during the write
    QTest::addColumn<int>("answer");       // 1 true, 0 false, -1 raised
    QTest::newRow("drawing") << "noting" << true << 0 << "/d/plan.dxf.dwg" << 1;
    QTest::newRow("other document") << "noting" << false << 0 << "/d/plan.dxf" << 1;
    QTest::newRow("writer answers false") << "noting" << true << 2 << "/d/plan.dxf.dwg" << 0;
    QTest::newRow("writer raises") << "noting" << true << 1 << "/d/plan.dxf.dwg" << -1;
    QTest::newRow("no writer") << "none" << true << 0 << "" << 0;
    QTest::newRow("not a writer") << "other" << true << 0 << "" << 0;
}

void ReadFileTest::writeWithFileName()
{
    QFETCH(QString, writerKind);
    QFETCH(bool, drawing);
    QFETCH(int, flags);
    QFETCH(QString, writing);
    QFETCH(int, answer);
    OdSmartPtr<NotingWriter> noting = OdRxObjectImpl<NotingWriter>::createObject();
    OdRxObjectPtr other = OdRxDictionary::createObject();
    OdRxObject *writer = writerKind == QLatin1String("noting") ? static_cast<OdRxObject *>(noting.get())
                         : writerKind == QLatin1String("other") ? other.get()
                                                                : nullptr;
    OdRxObjectPtr document = drawing ? OdRxObjectPtr(OdDbDatabase::createObject()) : OdRxDictionary::createObject();
    int result = -1;
    try {
        result = m_services.writeWithFileName(writer, document.get(), OdString(L"/d/plan.dxf"), flags) ? 1 : 0;
    } catch (const OdError &) {
    }
    QCOMPARE(result, answer);
    QCOMPARE(noting->writing, writing);
    QCOMPARE(toQ(OdqServices::writingFileName), QStringLiteral("/outer/written.dxf"));
}

// The drawing writer through the application's replacing stream: a complete
// write replaces the file (its mode kept), a failed one leaves the old file
// and no temporary file, and a new file that fails is not left half-written.
void ReadFileTest::writeThatFailsKeepsTheFile_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<int>("limit"); // file-size limit in bytes, 0 for none
    QTest::newRow("replaces") << true << 0;
    QTest::newRow("makes a new file") << false << 0;
    QTest::newRow("full disk keeps the old file") << true << 1024;
    QTest::newRow("full disk leaves no new file") << false << 1024;
}

void ReadFileTest::writeThatFailsKeepsTheFile()
{
    QFETCH(bool, existing);
    QFETCH(int, limit);
    const QString sample = qEnvironmentVariable("QD_SOURCE_DIR") + QStringLiteral("/drawings/sample.dxf");
    OdDbDatabasePtr database = m_services.readFile(toOd(sample));
    m_system.writingDuringOpen.clear();
    QVERIFY(QFileInfo(sample).size() > 1024);
    QDir folder(m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))));
    QVERIFY(folder.mkpath(QStringLiteral(".")));
    const QString target = folder.filePath(QStringLiteral("plan.dxf"));
    const QByteArray old("old content\n");
    if (existing) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(old);
        file.close();
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    }
    // A change, so that the modified mark shows whether the write went through.
    OdDbEntityPtr circle = database->entityAt(4);
    circle->setTags(circle->tags());
    QVERIFY(database->isModified());

    OdDbFileWriterPtr writer = OdDbDxfWriter::createObject();
    QString error;
    bool written = false;
    {
        std::unique_ptr<FileSizeLimit> limited(limit ? new FileSizeLimit(rlim_t(limit)) : nullptr);
        try {
            written = m_services.writeWithFileName(writer.get(), database.get(), toOd(target), 0);
        } catch (const OdError &e) {
            error = toQ(e.description());
        }
    }
    QCOMPARE(m_system.writingDuringOpen, QStringList{target + QStringLiteral(".dwg")});
    QCOMPARE(toQ(OdqServices::writingFileName), QStringLiteral("/outer/written.dxf"));
    if (!limit) {
        QVERIFY2(written, qPrintable(error));
        QCOMPARE(readAll(target), readAll(sample));
        QVERIFY(!database->isModified());
        if (existing)
            QCOMPARE(int(QFileInfo(target).permissions() & 0x7077),
                     int(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    } else {
        QVERIFY(!written);
        QVERIFY2(error.contains(target), qPrintable(error));
        QVERIFY(database->isModified());
        QCOMPARE(QFileInfo::exists(target), existing);
        if (existing)
            QCOMPARE(readAll(target), old);
    }
    // Nothing but the drawing itself is left in its folder.
    QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden), existing || !limit ? QStringList{"plan.dxf"} : QStringList{});
}

QTEST_GUILESS_MAIN(ReadFileTest)
#include "tst_readfile.moc"
