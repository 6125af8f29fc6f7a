// The read-only stream over a memory block of someone else's, and the
// database protocol extension that tells a drawing's file name.
#include <DbBaseDatabasePE.h>
#include <DbHostAppServices.h>
#include <OdFlatMemStream.h>
#include <OdMemoryStream.h>

#include <QtTest>

namespace {

// The block every stream here reads. It is a const array, so a stream over it can only read, and
// operations() checks after each row that its ten digits are unchanged.
const char kBytes[] = "0123456789";
// The length handed to the streams is the ten digits without the terminating NUL, so offset 10 is
// the end and the NUL is never reached.
const OdUInt64 kSize = 10;

// What one operation on a stream over kBytes gives: the bytes read, then "@"
// and the position, or "!" and the error code raised.
using Operation = std::function<QByteArray(OdFlatMemStream &)>;

// Each call builds a fresh stream over kBytes at start, so rows never share a position. The result
// joins what was read with the position after the call. On an OdError it gives the code and the
// position after the throw, which shows whether a failed operation moved the stream. For example,
// getByte from 3 reads '3' and leaves the stream at 4, giving "3@4".
QByteArray outcome(const Operation &operation, OdUInt64 start)
{
    // The stream lives on the stack of this call, so each row's stream ends with it.
    OdStaticRxObject<OdFlatMemStream> stream;
    stream.init(kBytes, kSize, start);
    try {
        const QByteArray read = operation(stream);
        return read + '@' + QByteArray::number(qulonglong(stream.tell()));
    } catch (const OdError &error) {
        return '!' + QByteArray::number(error.code()) + '@' + QByteArray::number(qulonglong(stream.tell()));
    }
}

// Reads exactly count bytes into a zero-filled buffer of that size. If getBytes throws, the buffer
// is dropped and outcome reports the error instead.
QByteArray readBytes(OdFlatMemStream &stream, OdUInt32 count)
{
    QByteArray buffer(int(count), '\0');
    stream.getBytes(buffer.data(), count);
    return buffer;
}

} // namespace

// Registers the std::function type so a QTest column can hold it.
Q_DECLARE_METATYPE(Operation)

class FlatMemStreamTest : public QObject
{
    Q_OBJECT
private slots:
    void operations_data();
    void operations();
    void endAndLength();
    void copiesWithoutMoving();
    void refusedBlocks();
    void readsADrawing();
    void databaseFileName();
};

// Each row gives an operation, a start and the expected outcome. Every refused read, seek, write
// or truncate expects the start position back after the "@". For example, reading 4 bytes from 7,
// with only 3 left, expects "@7", so getBytes must not consume a partial run.
void FlatMemStreamTest::operations_data()
{
    QTest::addColumn<Operation>("operation");
    // A start of 10, equal to the length, is accepted and leaves the stream at its end.
    QTest::addColumn<int>("start");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("byte") << Operation([](OdFlatMemStream &s) { return QByteArray(1, char(s.getByte())); }) << 3
                          << QByteArray("3@4");
    QTest::newRow("byte at end") << Operation([](OdFlatMemStream &s) { return QByteArray(1, char(s.getByte())); })
                                 << 10 << QByteArray("!46@10");
    QTest::newRow("bytes") << Operation([](OdFlatMemStream &s) { return readBytes(s, 4); }) << 2
                           << QByteArray("2345@6");
    QTest::newRow("bytes to the end") << Operation([](OdFlatMemStream &s) { return readBytes(s, 3); }) << 7
                                      << QByteArray("789@10");
    QTest::newRow("bytes past the end read nothing")
        << Operation([](OdFlatMemStream &s) { return readBytes(s, 4); }) << 7 << QByteArray("!46@7");
    QTest::newRow("seek from start") << Operation([](OdFlatMemStream &s) {
        s.seek(6, OdDb::kSeekFromStart);
        return QByteArray();
    }) << 2 << QByteArray("@6");
    QTest::newRow("seek back from current") << Operation([](OdFlatMemStream &s) {
        s.seek(-3, OdDb::kSeekFromCurrent);
        return QByteArray();
    }) << 5 << QByteArray("@2");
    QTest::newRow("seek from end") << Operation([](OdFlatMemStream &s) {
        s.seek(-1, OdDb::kSeekFromEnd);
        return QByteArray(1, char(s.getByte()));
    }) << 0 << QByteArray("9@10");
    QTest::newRow("seek to the end") << Operation([](OdFlatMemStream &s) {
        s.seek(0, OdDb::kSeekFromEnd);
        return QByteArray();
    }) << 0 << QByteArray("@10");
    QTest::newRow("seek past the end") << Operation([](OdFlatMemStream &s) {
        s.seek(1, OdDb::kSeekFromEnd);
        return QByteArray();
    }) << 4 << QByteArray("!3@4");
    QTest::newRow("seek before the start") << Operation([](OdFlatMemStream &s) {
        s.seek(-5, OdDb::kSeekFromCurrent);
        return QByteArray();
    }) << 4 << QByteArray("!3@4");
    // 4 plus the largest OdInt64 overflows, so the seek has to be refused rather than wrap around
    // to some position inside the block.
    QTest::newRow("seek by the largest offset") << Operation([](OdFlatMemStream &s) {
        s.seek(std::numeric_limits<OdInt64>::max(), OdDb::kSeekFromCurrent);
        return QByteArray();
    }) << 4 << QByteArray("!3@4");
    // The smallest OdInt64 from the end cannot be negated or added without overflow, and it is
    // refused the same way.
    QTest::newRow("seek by the smallest offset") << Operation([](OdFlatMemStream &s) {
        s.seek(std::numeric_limits<OdInt64>::min(), OdDb::kSeekFromEnd);
        return QByteArray();
    }) << 4 << QByteArray("!3@4");
    // Writing and truncating are refused on the borrowed block, and the position stays at 1.
    QTest::newRow("write refused") << Operation([](OdFlatMemStream &s) {
        s.putByte('x');
        return QByteArray();
    }) << 1 << QByteArray("!2@1");
    QTest::newRow("truncate refused") << Operation([](OdFlatMemStream &s) {
        s.truncate();
        return QByteArray();
    }) << 1 << QByteArray("!2@1");
}

void FlatMemStreamTest::operations()
{
    QFETCH(Operation, operation);
    QFETCH(int, start);
    QFETCH(QByteArray, expected);
    QCOMPARE(outcome(operation, OdUInt64(start)), expected);
    // The block is never written.
    QCOMPARE(QByteArray(kBytes), QByteArray("0123456789"));
}

// Starting at 9, one byte before the end, isEof is false until that byte is read. rewind goes back
// to 0, and data() returns the very block that was passed in.
void FlatMemStreamTest::endAndLength()
{
    OdFlatMemStreamPtr stream = OdFlatMemStream::createNew(kBytes, kSize, 9);
    QCOMPARE(stream->length(), kSize);
    QVERIFY(!stream->isEof());
    QCOMPARE(char(stream->getByte()), '9');
    QVERIFY(stream->isEof());
    stream->rewind();
    QCOMPARE(stream->tell(), OdUInt64(0));
    QCOMPARE(static_cast<const void *>(stream->data()), static_cast<const void *>(kBytes));

    // A default-constructed stream has no block: it is at its end, has length 0, and getByte
    // throws.
    OdStaticRxObject<OdFlatMemStream> empty;
    QVERIFY(empty.isEof());
    QCOMPARE(empty.length(), OdUInt64(0));
    QVERIFY_EXCEPTION_THROWN(empty.getByte(), OdError);
}

// Without a range, copyDataTo appends from the current position to the end ("456789"). With a
// range it appends the bytes from 1 up to 3 ("12"). The stream's own position stays 4 both times.
void FlatMemStreamTest::copiesWithoutMoving()
{
    OdFlatMemStreamPtr stream = OdFlatMemStream::createNew(kBytes, kSize, 4);
    OdStaticRxObject<OdMemoryStream> target;
    stream->copyDataTo(&target);
    QCOMPARE(QByteArray::fromStdString(target.bytes()), QByteArray("456789"));
    stream->copyDataTo(&target, 1, 3);
    QCOMPARE(QByteArray::fromStdString(target.bytes()), QByteArray("45678912"));
    QCOMPARE(stream->tell(), OdUInt64(4));
    try {
        // The range ends at 11, past the length of 10. It throws and appends nothing, as the
        // unchanged target shows.
        stream->copyDataTo(&target, 5, 11);
        QFAIL("a range past the end was copied");
    } catch (const OdError &error) {
        QCOMPARE(error.code(), eEndOfFile);
    }
    QCOMPARE(QByteArray::fromStdString(target.bytes()), QByteArray("45678912"));
    // A null target is refused with an OdError.
    QVERIFY_EXCEPTION_THROWN(stream->copyDataTo(nullptr), OdError);
}

void FlatMemStreamTest::refusedBlocks()
{
    try {
        // A null block is refused when its size is nonzero.
        OdStaticRxObject<OdFlatMemStream> stream(nullptr, 4);
        QFAIL("a null block of 4 bytes was taken");
    } catch (const OdError &error) {
        QCOMPARE(error.code(), eNullObjectPointer);
    }
    try {
        // A start one past the end is refused, while a start at the end is taken, as the "byte at
        // end" row shows.
        OdStaticRxObject<OdFlatMemStream> stream(kBytes, kSize, kSize + 1);
        QFAIL("a start past the end was taken");
    } catch (const OdError &error) {
        QCOMPARE(error.code(), eInvalidInput);
    }
}

void FlatMemStreamTest::readsADrawing()
{
    const QByteArray drawing = "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nWalls\n10\n0\n20\n0\n11\n5\n21\n5\n0\nENDSEC\n0\nEOF\n";
    OdStaticRxObject<OdDbHostAppServices> services;
    // The stream reads the QByteArray's bytes in place, as data() did for kBytes, so drawing must
    // outlive the stream and the database read from it. Both stay alive until the end of this
    // test.
    OdFlatMemStreamPtr stream = OdFlatMemStream::createNew(drawing.constData(), OdUInt64(drawing.size()));
    OdDbDatabasePtr database = services.readFile(stream.get());
    QVERIFY(!database.isNull());
    QVERIFY(database->numRecords() > 0);
}

// The extension is found by casting the database and reports the name given to setFilename. The
// same object is the one registered on the database class descriptor. An object that is not a
// database, here the system registry, casts to null, and getFilename on it returns an empty
// string.
void FlatMemStreamTest::databaseFileName()
{
    OdDbDatabasePtr database = OdRxObjectImpl<OdDbDatabase>::createObject();
    database->setFilename(OdString(L"/plans/site.dxf"));
    OdDbBaseDatabasePEPtr extension = OdDbBaseDatabasePE::cast(database.get());
    QVERIFY(!extension.isNull());
    QCOMPARE(QString::fromStdWString(extension->getFilename(database.get()).str()), QStringLiteral("/plans/site.dxf"));
    QVERIFY(OdDbDatabase::desc()->getX(OdDbBaseDatabasePE::desc()).get() == extension.get());
    QVERIFY(OdDbBaseDatabasePE::cast(odrxSysRegistry()).isNull());
    QVERIFY(extension->getFilename(odrxSysRegistry()).isEmpty());
}

QTEST_GUILESS_MAIN(FlatMemStreamTest)
#include "tst_flatmemstream.moc"
