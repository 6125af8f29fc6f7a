/*
 * Exercises ExUndoController, which keeps undo records read from a stream together with an options
 * word. It hands them back newest first through popRecord or an iterator, and counts its bytes
 * against kDefaultByteLimit. The helpers build a store, wrap text in a memory stream, push a
 * record of a given length filled with 'x', and turn an OdError thrown by a call into its code, or
 * 0 when nothing is thrown. A new store counts 48 bytes, and pushPop shows a 10-byte record adding
 * 54. The last test gives a database a controller through host services and undoes two entity
 * changes.
 */
#include "ExUndoController.h"

#include <DbDatabase.h>
#include <DbHostAppServices.h>
#include <OdMemoryStream.h>

#include <QtTest>

namespace {
OdSmartPtr<ExUndoController> newStore()
{
    return OdRxObjectImpl<ExUndoController>::createObject();
}

OdSmartPtr<OdMemoryStream> streamOf(const std::string &bytes)
{
    return OdRxObjectImpl<OdMemoryStream>::createObject(bytes);
}

void push(ExUndoController &store, OdUInt64 length, OdUInt32 options)
{
    // The source holds exactly length bytes, so a record pushed here never runs short.
    store.pushRecord(streamOf(std::string(size_t(length), 'x')).get(), length, options);
}

int errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const OdError &e) {
        return int(e.code());
    }
    return 0;
}

// Services that give each database an ExUndoController.
class UndoServices : public OdDbHostAppServices
{
public:
    // Every database that asks these services for an undo controller gets a new store of its own.
    OdDbUndoControllerPtr newUndoController() override { return OdRxObjectImpl<ExUndoController>::createObject(); }
};
} // namespace

class UndoControllerTest : public QObject
{
    Q_OBJECT
private slots:
    void pushPop();
    void eviction_data();
    void eviction();
    void iteratorNewestFirst();
    void errors_data();
    void errors();
    void shortSource();
    void clearGivesZeroCount();
    void undoEntityChange();
};

void UndoControllerTest::pushPop()
{
    auto store = newStore();
    QVERIFY(!store->hasRecords());
    auto source = streamOf("skip0123456789tail");
    // Reading starts at the stream's current position: after skipping 4 bytes the record takes
    // "0123456789" and leaves "tail" unread.
    source->seek(4, OdDb::kSeekFromStart);
    store->pushRecord(source.get(), 10, 7);
    QVERIFY(store->hasRecords());
    // 48 for the empty store plus 54 for the 10-byte record, written here as 14 and 40.
    QCOMPARE(store->byteCount(), 48u + 14u + 40u);
    auto target = streamOf("");
    QCOMPARE(store->popRecord(target.get()), 7u);
    QCOMPARE(target->bytes(), std::string("0123456789"));
    QCOMPARE(store->byteCount(), 48u);
    QVERIFY(!store->hasRecords());
}

// Lengths of records pushed in order; the options of the records left, newest first.
void UndoControllerTest::eviction_data()
{
    QTest::addColumn<QList<quint64>>("lengths");
    QTest::addColumn<QList<quint32>>("left");
    // 4 MiB is 4 << 20 bytes; after five such records only the newest three remain, so the two
    // oldest were dropped.
    const quint64 mib4 = 4u << 20;
    const quint64 limit = ExUndoController::kDefaultByteLimit;
    QTest::newRow("oldest dropped first") << QList<quint64>{mib4, mib4, mib4, mib4, mib4} << QList<quint32>{5, 4, 3};
    // With a length of limit - 52 the third record is kept alone and both earlier ones are
    // dropped; one byte longer, in the next row, it is refused and the history stays.
    QTest::newRow("newest fills the store alone") << QList<quint64>{10, 20, limit - 48 - 4}
                                                  << QList<quint32>{3};
    QTest::newRow("oversize keeps the history") << QList<quint64>{10, 20, limit - 48 - 3}
                                                << QList<quint32>{2, 1};
    // 48 + (10 + 44) + (20 + 44) counted; dropping the oldest leaves exactly room for 4 + (limit - 116).
    QTest::newRow("fits exactly after dropping one") << QList<quint64>{10, 20, limit - 116}
                                                     << QList<quint32>{3, 2};
    QTest::newRow("oversize on an empty store") << QList<quint64>{limit} << QList<quint32>{};
    // 2^64 - 3 plus any overhead would wrap past zero in 64-bit arithmetic to a small count; the
    // row expects the push refused and the first record kept.
    QTest::newRow("length near 2^64 does not wrap") << QList<quint64>{10, ~quint64(0) - 2}
                                                    << QList<quint32>{1};
}

void UndoControllerTest::eviction()
{
    QFETCH(QList<quint64>, lengths);
    QFETCH(QList<quint32>, left);
    auto store = newStore();
    for (int i = 0; i < lengths.size(); ++i) {
        // An oversize length is refused before the source is read, so a short source does.
        if (lengths[i] > ExUndoController::kDefaultByteLimit)
            store->pushRecord(streamOf("").get(), lengths[i], OdUInt32(i + 1));
        else
            push(*store, lengths[i], OdUInt32(i + 1));
        // After every push, whether kept or refused, the count stays within the limit plus one
        // record's overhead.
        QVERIFY(store->byteCount() <= ExUndoController::kDefaultByteLimit + ExUndoController::kRecordOverhead);
    }
    QList<quint32> options;
    auto target = streamOf("");
    while (store->hasRecords())
        options << store->popRecord(target.get());
    QCOMPARE(options, left);
    // Popping everything brings the count back to the 48 of an empty store.
    QCOMPARE(store->byteCount(), 48u);
}

void UndoControllerTest::iteratorNewestFirst()
{
    auto store = newStore();
    for (OdUInt32 options : {11u, 22u, 33u})
        push(*store, 3, options);
    QList<quint32> seen;
    OdRxIteratorPtr it = store->newIterator();
    // The guard caps the loop at ten steps, so an iterator that never reports done cannot hang the
    // test.
    for (int guard = 0; !it->done() && guard < 10; ++guard) {
        seen << OdDbUndoControllerRecord::cast(it->object())->options();
        it->next();
    }
    QCOMPARE(seen, (QList<quint32>{33, 22, 11}));
    // Past the last record, next keeps returning false.
    QVERIFY(!it->next());
}

// What is done to the store before the failing call, and the error it raises.
void UndoControllerTest::errors_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("code");
    QTest::newRow("pop from a new store") << "" << "pop" << 46;
    QTest::newRow("pop after clear") << "push clear" << "pop" << 46;
    QTest::newRow("object when done") << "iterate" << "object" << 129;
    QTest::newRow("object after pop") << "push push iterate pop" << "object" << 129;
    QTest::newRow("next after clear") << "push push iterate clear" << "next" << 129;
    QTest::newRow("object after push") << "push iterate push" << "object" << 129;
}

void UndoControllerTest::errors()
{
    QFETCH(QString, setup);
    QFETCH(QString, call);
    QFETCH(int, code);
    auto store = newStore();
    auto target = streamOf("");
    OdRxIteratorPtr it;
    // Steps run in the row's order, and the iterator is created at "iterate", so later steps
    // change the store under it.
    for (const QString &step : setup.split(' ', Qt::SkipEmptyParts)) {
        if (step == "push")
            push(*store, 2, 1);
        else if (step == "clear")
            store->clearRecords();
        else if (step == "pop")
            store->popRecord(target.get());
        else if (step == "iterate")
            it = store->newIterator();
    }
    const int raised = errorOf([&] {
        if (call == "pop")
            store->popRecord(target.get());
        else if (call == "object")
            it->object();
        else
            it->next();
    });
    QCOMPARE(raised, code);
    // After each failing call, the iterator, when there is one, reports done.
    if (!it.isNull())
        QVERIFY(it->done());
}

void UndoControllerTest::shortSource()
{
    auto store = newStore();
    store->pushRecord(streamOf("abc").get(), 3, 5);
    const OdUInt32 bytes = store->byteCount();
    // The second source has 5 bytes for a length of 9, so the push fails with eEndOfFile; the
    // count, the number of records and the first record stay as they were.
    QCOMPARE(errorOf([&] { store->pushRecord(streamOf("12345").get(), 9, 6); }), int(eEndOfFile));
    QCOMPARE(store->byteCount(), bytes);
    QCOMPARE(store->numRecords(), quint64(1));
    auto target = streamOf("");
    QCOMPARE(store->popRecord(target.get()), 5u);
    QCOMPARE(target->bytes(), std::string("abc"));
}

void UndoControllerTest::clearGivesZeroCount()
{
    auto store = newStore();
    // On a new store this length is one byte more than a lone record may have, so it is refused.
    // After clearRecords the count is 0 instead of 48, and the same push is kept.
    push(*store, ExUndoController::kDefaultByteLimit - 48 - 4 + 1, 1);
    QVERIFY(!store->hasRecords());
    store->clearRecords();
    QCOMPARE(store->byteCount(), 0u);
    push(*store, ExUndoController::kDefaultByteLimit - 48 - 4 + 1, 1);
    QVERIFY(store->hasRecords());
}

void UndoControllerTest::undoEntityChange()
{
    OdStaticRxObject<UndoServices> services;
    OdDbDatabasePtr database = OdDbDatabase::createObject();
    database->setAppServices(&services);
    QVERIFY(database->undoController());
    // A DXF entities section holding one LINE on layer Walls with colour 1.
    database->readFile(streamOf("0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nWalls\n62\n1\n0\nENDSEC\n0\nEOF\n").get());
    QCOMPARE(database->numEntities(), 1);
    OdDbEntityPtr line = database->entityAt(0);
    const OdDxfTagList before = line->tags();
    OdDxfTagList changed = before;
    // The first setTags adds a 370 tag and moves the line to Doors through tag 1. The second keeps
    // only the first tag, which leaves the layer at "0". Each call is then undone on its own.
    changed.push_back(OdDxfTag{370, "25"});
    changed[1].value = "Doors";
    line->setTags(changed);
    line->setTags(OdDxfTagList{before.front()});
    QCOMPARE(line->layer(), OdString(L"0"));
    QVERIFY(database->undo());
    QCOMPARE(line->layer(), OdString(L"Doors"));
    QVERIFY(database->undo());
    QVERIFY(line->tags() == before);
    QVERIFY(!database->undo());

    // A database without these services gets no controller, and undo then reports false.
    OdDbDatabasePtr plain = OdDbDatabase::createObject();
    QVERIFY(!plain->undoController());
    QVERIFY(!plain->undo());
}

QTEST_GUILESS_MAIN(UndoControllerTest)
#include "tst_undocontroller.moc"
