/*
 * Tests lists of typed groups: how a group code picks its type, how handle text is parsed, how
 * oddbEntGet builds a chain of groups from an entity read from DXF bytes, and how oddbEntMod
 * writes a chain back. Each test reads the entities() drawing anew through readBytes and gets the
 * list. It finds groups with groupAt, changes them in place, then calls oddbEntMod. The test then
 * checks the entity, its tags or the bytes written. groupAt returns links of the same chain, so
 * edits through it reach the list that oddbEntMod receives.
 */
#include "DbTestDrawings.h"

#include <ResBuf.h>

#include <QtTest>

#include <cmath>

namespace {
// A LINE with handle 2A, layer Walls, colour 1, start (1, 2.5, 0), end (4, 5, 6) and extended data
// of application APP, then an LWPOLYLINE with the two 2D vertices (0, 0) and (3, 4).
QByteArray entities()
{
    return dxf({"0 SECTION", "2 ENTITIES",
                "0 LINE", "5 2A", "100 AcDbEntity", "8 Walls", "62 1", "100 AcDbLine",
                "10 1.0", "20 2.50", "30 0", "11 4", "21 5", "31 6",
                "1001 APP", "1000 kept",
                "0 LWPOLYLINE", "5 2B", "100 AcDbEntity", "8 0", "100 AcDbPolyline", "90 2", "10 0", "20 0", "10 3", "20 4",
                "0 ENDSEC", "0 EOF"});
}

OdResBufPtr groupAt(const OdResBufPtr &list, int code, int skip = 0)
{
    // Returns the (skip+1)-th group whose restype is code, or a null pointer once next() ends the
    // chain. skip is only decremented on matching groups because && short-circuits. With skip 1
    // and code 10, the first 10 brings skip to 0, and the second is returned.
    for (OdResBufPtr g = list; !g.isNull(); g = g->next())
        if (g->restype() == code && skip-- == 0)
            return g;
    return OdResBufPtr();
}
} // namespace

// Data lists of records: groups typed by their code, points joined, written
// back unchanged when untouched and refused when they would damage the record.
class ResBufTest : public QObject
{
    Q_OBJECT
private slots:
    void codeTypes_data();
    void codeTypes();
    void handles_data();
    void handles();
    void listOfALine();
    void unchangedListWritesBackTheSameGroups();
    void changedValuesWritten();
    void refusedLists_data();
    void refusedLists();
    void lineBreaksWrittenAsEscapes_data();
    void lineBreaksWrittenAsEscapes();
    void extendedData();
    void twoDimensionalPointsStayTwoDimensional();
};

void ResBufTest::codeTypes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("type");
    // Code -1 is the list's leading group that carries the entity's object id.
    QTest::newRow("entity name") << -1 << int(OdDxfCode::ObjectId);
    QTest::newRow("kind") << 0 << int(OdDxfCode::Name);
    QTest::newRow("handle") << 5 << int(OdDxfCode::Handle);
    QTest::newRow("linetype") << 6 << int(OdDxfCode::String);
    QTest::newRow("layer") << 8 << int(OdDxfCode::LayerName);
    QTest::newRow("point") << 10 << int(OdDxfCode::Point);
    QTest::newRow("thickness") << 39 << int(OdDxfCode::Double);
    QTest::newRow("angle") << 50 << int(OdDxfCode::Angle);
    QTest::newRow("colour") << 62 << int(OdDxfCode::Integer16);
    QTest::newRow("int32") << 90 << int(OdDxfCode::Integer32);
    QTest::newRow("subclass") << 100 << int(OdDxfCode::String);
    QTest::newRow("int64") << 160 << int(OdDxfCode::Integer64);
    QTest::newRow("normal") << 210 << int(OdDxfCode::Point);
    QTest::newRow("int8") << 280 << int(OdDxfCode::Integer8);
    QTest::newRow("bool") << 290 << int(OdDxfCode::Bool);
    QTest::newRow("binary") << 310 << int(OdDxfCode::BinaryChunk);
    QTest::newRow("owner") << 330 << int(OdDxfCode::SoftPointerId);
    QTest::newRow("material") << 347 << int(OdDxfCode::HardPointerId);
    QTest::newRow("hard owner") << 360 << int(OdDxfCode::HardOwnershipId);
    QTest::newRow("lineweight") << 370 << int(OdDxfCode::Integer16);
    QTest::newRow("plot style") << 390 << int(OdDxfCode::HardPointerId);
    QTest::newRow("true colour") << 420 << int(OdDxfCode::Integer32);
    QTest::newRow("colour name") << 430 << int(OdDxfCode::String);
    QTest::newRow("transparency") << 440 << int(OdDxfCode::Integer32);
    // 80 has no type, and 1072 lies beyond the codes typed here; both are expected as Unknown.
    QTest::newRow("unused") << 80 << int(OdDxfCode::Unknown);
    QTest::newRow("beyond") << 1072 << int(OdDxfCode::Unknown);
}

void ResBufTest::codeTypes()
{
    QFETCH(int, code);
    QFETCH(int, type);
    QCOMPARE(int(OdDxfCode::_getType(code)), type);
}

void ResBufTest::handles_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<quint64>("value");
    QTest::newRow("upper") << "2A" << true << quint64(42);
    QTest::newRow("lower") << "ff" << true << quint64(255);
    // Sixteen hex digits fill 64 bits exactly; a seventeenth would overflow and is refused. Every
    // refused row expects the handle to read 0.
    QTest::newRow("sixteen digits") << "FFFFFFFFFFFFFFFF" << true << ~quint64(0);
    QTest::newRow("seventeen digits") << "10000000000000000" << false << quint64(0);
    QTest::newRow("empty") << "" << false << quint64(0);
    QTest::newRow("blank") << " 2A" << false << quint64(0);
    QTest::newRow("not hex") << "G1" << false << quint64(0);
}

void ResBufTest::handles()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(quint64, value);
    OdDbHandle handle;
    QCOMPARE(OdDbHandle::fromText(od(text), handle), ok);
    QCOMPARE(quint64(OdUInt64(handle)), value);
    // Accepted text comes back upper case, so "ff" is written as "FF".
    if (ok)
        QCOMPARE(qs(handle.ascii()), text.toUpper());
}

void ResBufTest::listOfALine()
{
    OdDbDatabasePtr db = readBytes(entities());
    const OdResBufPtr list = oddbEntGet(db->entityAt(0).get());
    QVERIFY(!list.isNull());
    // The chain starts with the -1 object id group, followed by the 0 group holding the kind.
    QCOMPARE(list->restype(), -1);
    QVERIFY(list->getObjectId() == db->entityAt(0)->objectId());
    QCOMPARE(qs(list->next()->getString()), QStringLiteral("LINE"));
    QCOMPARE(groupAt(list, 62)->getInt16(), OdInt16(1));
    const OdGePoint3d start = groupAt(list, 10)->getPoint3d();
    QCOMPARE(start.x, 1.0);
    QCOMPARE(start.y, 2.5);
    QVERIFY(groupAt(list, 20).isNull()); // joined into the point
    QCOMPARE(groupAt(list, 11)->getPoint3d().z, 6.0);
    QVERIFY(groupAt(list, 1001).isNull()); // no extended data without an application name
    // A null entity yields a null list rather than an error.
    QVERIFY(oddbEntGet(nullptr).isNull());
}

void ResBufTest::unchangedListWritesBackTheSameGroups()
{
    OdDbDatabasePtr db = readBytes(entities());
    const QByteArray before = writeBytes(db.get());
    db->setModified(false);
    // The unchanged list must write back without altering a single written byte.
    QCOMPARE(int(oddbEntMod(db->entityAt(0).get(), oddbEntGet(db->entityAt(0).get()).get())), int(eOk));
    QCOMPARE(writeBytes(db.get()), before);
}

void ResBufTest::changedValuesWritten()
{
    OdDbDatabasePtr db = readBytes(entities());
    OdDbEntityPtr line = db->entityAt(0);
    const OdResBufPtr list = oddbEntGet(line.get());
    // A non-Latin name with quotes checks that such characters survive the round trip into the
    // layer.
    groupAt(list, 8)->setString(OdString(L"Дом \"A\""));
    groupAt(list, 62)->setInt16(3);
    OdGePoint3d end = groupAt(list, 11)->getPoint3d();
    end.y = 0.1;
    groupAt(list, 11)->setPoint3d(end);
    QCOMPARE(int(oddbEntMod(line.get(), list.get())), int(eOk));
    QCOMPARE(qs(line->layer()), QString::fromUtf8("Дом \"A\""));
    QCOMPARE(line->colorIndex(), 3);
    QCOMPARE(OdDbLine::cast(line.get())->endPoint().y, 0.1);
    // A successful change marks the database modified.
    QVERIFY(db->isModified());
}

void ResBufTest::refusedLists_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("change");
    QTest::newRow("kind") << 0 << "CIRCLE";
    QTest::newRow("handle") << 5 << "99";
    QTest::newRow("over-long value") << 8 << QString(5000, QLatin1Char('x'));
    QTest::newRow("not a number") << 11 << "nan";
    QTest::newRow("group of no type") << 62 << "code 80";
}

void ResBufTest::refusedLists()
{
    QFETCH(int, code);
    QFETCH(QString, change);
    OdDbDatabasePtr db = readBytes(entities());
    OdDbEntityPtr line = db->entityAt(0);
    const OdDxfTagList before = line->tags();
    const OdResBufPtr list = oddbEntGet(line.get());
    const OdResBufPtr group = groupAt(list, code);
    // Each row damages the list differently: a NaN coordinate for code 11, a restype of 80 (whose
    // type is Unknown) for 62, otherwise a new string value.
    if (change == QLatin1String("nan"))
        group->setPoint3d(OdGePoint3d{std::nan(""), 0, 0});
    else if (change == QLatin1String("code 80"))
        group->setRestype(80);
    else
        group->setString(od(change));
    QCOMPARE(int(oddbEntMod(line.get(), list.get())), int(eInvalidInput));
    // A refused list must leave every tag exactly as before.
    QVERIFY(line->tags() == before);
    // Even a list that was refused for its content gives eNullObjectPointer when the entity is
    // null.
    QCOMPARE(int(oddbEntMod(nullptr, list.get())), int(eNullObjectPointer));
}

// A text with line breaks is written with them as escapes, each value on
// its one line; a value read from a line ending in CR CR LF (which keeps a
// CR) stays as read when another group is changed.
void ResBufTest::lineBreaksWrittenAsEscapes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("line break in a string") << 8 << "A\nB" << QByteArray("\n8\nA\\U+000AB\n");
    QTest::newRow("carriage return") << 8 << "A\rB" << QByteArray("\n8\nA\\U+000DB\n");
    QTest::newRow("another group beside a CR kept") << 62 << "3" << QByteArray("\n62\n3\n");
}

void ResBufTest::lineBreaksWrittenAsEscapes()
{
    QFETCH(int, code);
    QFETCH(QString, change);
    QFETCH(QByteArray, line);
    QByteArray drawing = entities();
    // The subclass line now ends in CR CR LF, so the value read keeps a CR that must be written
    // back as read.
    drawing.replace("\n100\nAcDbLine\n", "\n100\nAcDbLine\r\r\n");
    OdDbDatabasePtr db = readBytes(drawing);
    OdDbEntityPtr entity = db->entityAt(0);
    const OdResBufPtr list = oddbEntGet(entity.get());
    if (code == 62)
        groupAt(list, code)->setInt16(change.toShort());
    else
        groupAt(list, code)->setString(od(change));
    QCOMPARE(int(oddbEntMod(entity.get(), list.get())), int(eOk));
    const QByteArray written = writeBytes(db);
    // On failure the whole written output is printed.
    QVERIFY2(written.contains(line), written.constData());
    QVERIFY(written.contains("\n100\nAcDbLine\r\r\n"));
    OdDbDatabasePtr again = readBytes(written);
    // Still two entities after re-reading: the escaped breaks did not split a value across lines
    // or corrupt the file.
    QCOMPARE(again->numEntities(), 2);
    if (code == 62)
        QCOMPARE(again->entityAt(0)->colorIndex(), 3);
    else
        QCOMPARE(qs(again->entityAt(0)->layer()), change);
}

void ResBufTest::extendedData()
{
    OdDbDatabasePtr db = readBytes(entities());
    OdDbEntityPtr line = db->entityAt(0);
    // "*" asks for every application's extended data; "app" still finds APP, so the name is
    // matched without regard to case, while OTHER finds none.
    const OdResBufPtr all = oddbEntGet(line.get(), OdString(L"*"));
    QCOMPARE(qs(groupAt(all, 1000)->getString()), QStringLiteral("kept"));
    QVERIFY(!groupAt(oddbEntGet(line.get(), OdString(L"app")), 1001).isNull());
    QVERIFY(groupAt(oddbEntGet(line.get(), OdString(L"OTHER")), 1001).isNull());
    // A list without extended data leaves the record's own.
    const OdResBufPtr list = oddbEntGet(line.get());
    groupAt(list, 8)->setString(OdString(L"Doors"));
    QCOMPARE(int(oddbEntMod(line.get(), list.get())), int(eOk));
    // The record's 1000 group "kept" is still its last tag after the list without extended data is
    // written back.
    QCOMPARE(line->tags().back().value, std::string("kept"));
}

void ResBufTest::twoDimensionalPointsStayTwoDimensional()
{
    OdDbDatabasePtr db = readBytes(entities());
    OdDbEntityPtr polyline = db->entityAt(1);
    const OdResBufPtr list = oddbEntGet(polyline.get());
    // skip 1 selects the second 10 group, the vertex (3, 4), which was read without a z.
    QVERIFY(!groupAt(list, 10, 1)->is3d());
    groupAt(list, 10, 1)->setPoint3d(OdGePoint3d{7, 8, 0});
    QCOMPARE(int(oddbEntMod(polyline.get(), list.get())), int(eOk));
    // No 30 group is written, so a point set through setPoint3d with z 0 keeps the vertex 2D.
    QCOMPARE(odDxfFind(polyline->tags(), 30), -1);
    QCOMPARE(OdDbPolyline::cast(polyline.get())->vertexAt(1).x, 7.0);
}

QTEST_APPLESS_MAIN(ResBufTest)
#include "tst_resbuf.moc"
