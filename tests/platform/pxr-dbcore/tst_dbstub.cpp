/*
 * Tests the stubs behind object ids on a two-line drawing read from memory: ids turn into stubs
 * and back, a stub names its database, a stub stays valid after its database rereads another file,
 * and ids of erased records open only when asked. Each test reads its own database, so no state is
 * shared between them.
 */
#include "DbTestDrawings.h"

#include <DbObjectId.h>

#include <QtTest>

namespace {
// Runs `f` and returns the code of the OdError it throws, or 0 when it throws nothing; other
// exceptions pass through.
int errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const OdError &e) {
        return int(e.code());
    }
    return 0;
}

// Two LINE entities, handles 2A and 2B, differing only in their end point; entityAt(0) is the 2A
// one.
QByteArray twoLines()
{
    return dxf({"0 SECTION", "2 ENTITIES",
                "0 LINE", "5 2A", "100 AcDbEntity", "8 0", "100 AcDbLine", "10 0", "20 0", "30 0", "11 1", "21 1", "31 0",
                "0 LINE", "5 2B", "100 AcDbEntity", "8 0", "100 AcDbLine", "10 0", "20 0", "30 0", "11 2", "21 2", "31 0",
                "0 ENDSEC", "0 EOF"});
}
} // namespace

// Stubs of records: one per handle, owned by the database, convertible to ids
// and back; records opened by id refuse erased ones unless asked.
class DbStubTest : public QObject
{
    Q_OBJECT
private slots:
    void stubRoundTrip();
    void baseDatabaseOfNullStub();
    void stubOutlivesReread();
    void erasedRecords_data();
    void erasedRecords();
};

void DbStubTest::stubRoundTrip()
{
    OdDbDatabasePtr db = readBytes(twoLines());
    const OdDbObjectId id = db->entityAt(0)->objectId();
    OdDbStub *stub = id.stub();
    QVERIFY(stub);
    QCOMPARE(baseDatabaseBy(stub), static_cast<OdRxObject *>(db.get()));
    // Handles are compared without case: "2a" names the same record and stub.
    QCOMPARE(OdDbObjectId(db.get(), od("2a")).stub(), stub);
    QVERIFY(OdDbObjectId(stub) == id);
    QVERIFY(db->entityAt(1)->objectId().stub() != stub);
    QCOMPARE(OdDbObjectId(stub).openObject().get(), static_cast<OdDbObject *>(db->entityAt(0).get()));
}

void DbStubTest::baseDatabaseOfNullStub()
{
    QCOMPARE(baseDatabaseBy(nullptr), static_cast<OdRxObject *>(nullptr));
    QVERIFY(OdDbObjectId(static_cast<OdDbStub *>(nullptr)).isNull());
    QVERIFY(OdDbObjectId().stub() == nullptr);
}

void DbStubTest::stubOutlivesReread()
{
    OdDbDatabasePtr db = readBytes(twoLines());
    OdDbStub *stub = db->entityAt(0)->objectId().stub();
    // Reading a drawing of only EOF into the same database replaces its contents.
    OdStreamBufPtr stream = OdRxObjectImpl<OdMemoryStream>::createObject(dxf({"0 EOF"}).toStdString());
    db->readFile(stream.get());
    // The stub stays valid; its record is gone.
    QCOMPARE(qs(stub->handle()), QString("2A"));
    QVERIFY(OdDbObjectId(stub).openObject().isNull());
    // Once the record is gone, a safe open throws eNullObjectId where openObject returns null.
    QCOMPARE(errorOf([&] { OdDbObjectId(stub).safeOpenObject(); }), int(eNullObjectId));
}

void DbStubTest::erasedRecords_data()
{
    QTest::addColumn<bool>("erased");
    QTest::addColumn<bool>("openErased");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<int>("safeError");
    QTest::newRow("live record") << false << false << true << 0;
    // Without openErased, opening an erased record gives null and a safe open throws eWasErased.
    QTest::newRow("erased refused") << true << false << false << int(eWasErased);
    QTest::newRow("erased asked for") << true << true << true << 0;
}

void DbStubTest::erasedRecords()
{
    QFETCH(bool, erased);
    QFETCH(bool, openErased);
    QFETCH(bool, opens);
    QFETCH(int, safeError);
    OdDbDatabasePtr db = readBytes(twoLines());
    // Cleared first so the next check shows whether erase(erased) itself marks the database:
    // erase(false) on a live record must leave it unmodified.
    db->setModified(false);
    const OdDbObjectId id = db->entityAt(1)->objectId();
    db->entityAt(1)->erase(erased);
    QCOMPARE(db->isModified(), erased);
    QCOMPARE(id.isErased(), erased);
    QCOMPARE(!id.openObject(OdDb::kForRead, openErased).isNull(), opens);
    QCOMPARE(!id.openObject(OdDb::kForWrite, openErased).isNull(), opens);
    QCOMPARE(errorOf([&] { id.safeOpenObject(OdDb::kForWrite, openErased); }), safeError);
    // A default id is null, so its safe open throws eNullObjectId in every row.
    QCOMPARE(errorOf([&] { OdDbObjectId().safeOpenObject(); }), int(eNullObjectId));
}

QTEST_APPLESS_MAIN(DbStubTest)
#include "tst_dbstub.moc"
