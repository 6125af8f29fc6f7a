/*
 * Qt test suite for property patterns, which are XML descriptions that tie property paths to DXF
 * group codes, and for the code that reads and writes an entity's result-buffer list through them.
 * Each test builds a list in one of two ways: from the small drawing below, read into a database,
 * or from "code value" pairs via listOf. It wraps the list in a ResBufCursor, picks a subclass
 * section with setClass, and then calls findOrInsert, setValue, patternPropXml or
 * applyPatternValue on it. The produced XML fragments are parsed by elementsOf into attribute maps
 * keyed by element path, so checks compare single attributes. Writes to a live database go through
 * entGetByStub and entModByStub, and patternOf keeps loaded patterns in a static cache that lasts
 * across tests.
 */
#include "DbTestDrawings.h"
#include "ExUndoController.h"
#include "OdPropPatterns.h"
#include "OdqXmlUtils.h"

#include <DbHostAppServices.h>

#include <QDomDocument>
#include <QtTest>

namespace {

// Services that give each database an undo store.
class UndoServices : public OdDbHostAppServices
{
public:
    // Each call hands out a fresh ExUndoController. writeBackToTheDrawing installs these services
    // before it modifies the line, so that db->undo() has something to revert.
    OdDbUndoControllerPtr newUndoController() override { return OdRxObjectImpl<ExUndoController>::createObject(); }
};

// A drawing with a layer, a LINE (by-layer colour, a plot style by handle), a
// CIRCLE and an ARC, and a record for the plot style.
QByteArray drawing()
{
    // Entity order fixes the indexes the tests use: 0 is the LINE (handle 2A), 1 is the CIRCLE
    // holding "380 1", and 2 is the ARC. The PLACEHOLDER objects with handles 40 and 41 are what
    // the line's "390 40" and plotStyleAlternatives' "41" refer to.
    return dxf({"0 SECTION", "2 TABLES", "0 TABLE", "2 LAYER", "5 2",
                "0 LAYER", "5 10", "100 AcDbSymbolTableRecord", "100 AcDbLayerTableRecord", "2 0", "62 7",
                "0 ENDTAB", "0 ENDSEC",
                "0 SECTION", "2 ENTITIES",
                "0 LINE", "5 2A", "100 AcDbEntity", "8 0", "62 256", "390 40", "100 AcDbLine",
                "10 0", "20 0", "30 0", "11 4", "21 5", "31 0",
                "0 CIRCLE", "5 2B", "100 AcDbEntity", "8 0", "380 1", "100 AcDbCircle", "10 1", "20 1", "30 0", "40 2.5",
                "0 ARC", "5 2C", "100 AcDbEntity", "8 0", "100 AcDbCircle", "10 3", "20 3", "30 0", "40 1.25",
                "100 AcDbArc", "50 0", "51 90",
                "0 ENDSEC",
                "0 SECTION", "2 OBJECTS", "0 PLACEHOLDER", "5 40", "0 PLACEHOLDER", "5 41", "0 ENDSEC",
                "0 EOF"});
}

// A list made from "code value" pairs: the entity name is left out, so that
// the groups are exactly these.
OdResBufPtr listOf(const QStringList &pairs)
{
    // Appending at the tail keeps the groups in the order of the pairs. head is returned, and it
    // is null when pairs is empty.
    OdResBufPtr head, tail;
    for (const QString &pair : pairs) {
        // Only the first blank splits the pair, so the value may itself hold blanks, as "101
        // Embedded Object" in indexKeys does.
        const int blank = pair.indexOf(QLatin1Char(' '));
        const int code = pair.left(blank).toInt();
        OdResBufPtr group = OdResBuf::newRb(code);
        const QString value = pair.mid(blank + 1);
        // The group's type follows from its code. 16-bit and 32-bit codes are both filled with
        // setInt32, doubles with setDouble, and any other type takes the raw text as a string.
        switch (OdDxfCode::_getType(code)) {
        case OdDxfCode::Integer16:
        case OdDxfCode::Integer32:
            group->setInt32(value.toInt());
            break;
        case OdDxfCode::Double:
            group->setDouble(value.toDouble());
            break;
        default:
            group->setString(od(value));
            break;
        }
        // The first group becomes the head. Every later group is chained after the previous tail.
        if (tail.isNull())
            head = group;
        else
            tail->setNext(group.get());
        tail = group;
    }
    return head;
}

// The codes of the groups of a list, blank-separated.
QString codesOf(const OdResBufPtr &list)
{
    QStringList codes;
    // Follows next() until a null link. For the grammar list this yields "100 8 62 390 100 10 40".
    for (OdResBufPtr g = list; !g.isNull(); g = g->next())
        codes << QString::number(g->restype());
    return codes.join(QLatin1Char(' '));
}

// The Property elements of an output text by element path, as attribute maps.
QHash<QString, QHash<QString, QString>> elementsOf(const QString &xml)
{
    QDomDocument document;
    QString error;
    // patternPropXml returns a run of sibling Property elements with no single root, so a root is
    // wrapped around them before parsing. A parse failure only warns and leaves the result empty,
    // which describeLine detects with its isEmpty check.
    if (!document.setContent(QStringLiteral("<Properties>") + xml + QStringLiteral("</Properties>"), &error))
        qWarning() << "not well-formed:" << error;
    QHash<QString, QHash<QString, QString>> elements;
    for (QDomElement e = document.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        QHash<QString, QString> attributes;
        const QDomNamedNodeMap map = e.attributes();
        for (int i = 0; i < map.count(); ++i)
            attributes.insert(map.item(i).nodeName(), map.item(i).nodeValue());
        const QString path = e.attribute("Path");
        // The key is Path + "/" + Name, or just Name when Path is empty. For example, Path
        // "Object/General" with Name "Color" gives "Object/General/Color". A later element with
        // the same key replaces the earlier one.
        elements.insert(path.isEmpty() ? e.attribute("Name") : path + "/" + e.attribute("Name"), attributes);
    }
    return elements;
}

// Loads a class's pattern through a cache that outlives each call. shippedPatternsAndCache shows
// that a second load returns the same object, so repeated calls share one OdqXmlUtils, and a class
// without a file yields null.
std::shared_ptr<OdqXmlUtils> patternOf(const QString &className)
{
    static QHash<QString, std::shared_ptr<OdqXmlUtils>> cache;
    return loadPropPatternFile(cache, className);
}

// loadXmlText reports failure as a non-empty error text. A null result lets tests check the inline
// pattern with QVERIFY(pattern).
std::shared_ptr<OdqXmlUtils> patternFromText(const QString &text)
{
    auto pattern = std::make_shared<OdqXmlUtils>();
    const QString error = pattern->loadXmlText(text);
    return error.isEmpty() ? pattern : nullptr;
}

} // namespace

// QtTest runs the private slots in declaration order. Each slot ending in _data supplies the rows
// for the slot of the same name without the suffix.
class PropPatternsTest : public QObject
{
    Q_OBJECT
private slots:
    void fileNames_data();
    void fileNames();
    void shippedPatternsAndCache();
    void indexKeys();
    void grammar_data();
    void grammar();
    void pathsThatFail_data();
    void pathsThatFail();
    void valueTexts_data();
    void valueTexts();
    void describeLine();
    void describeUnsafeCharacters_data();
    void describeUnsafeCharacters();
    void describeColor_data();
    void describeColor();
    void describeArcFromCircleSection();
    void describeNestedCategoryDropped();
    void doubleChecks_data();
    void doubleChecks();
    void intChecks_data();
    void intChecks();
    void pointWrites();
    void colorWriteBack_data();
    void colorWriteBack();
    void plotStyleAlternatives();
    void writeBackToTheDrawing();
    void failedWriteBack();
    void wideTextsRoundTrip();
};

// The rows pin the naming rule. A leading "AcDb" becomes "OdDb" and ".xml" is appended, but an
// existing ".XML" suffix is kept as is. "AcDb" inside the name is left alone.
void PropPatternsTest::fileNames_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("AcDb class") << "AcDbLine" << "OdDbLine.xml";
    QTest::newRow("own suffix") << "AcDbCircle.XML" << "OdDbCircle.XML";
    QTest::newRow("other class") << "MyThing" << "MyThing.xml";
    QTest::newRow("AcDb inside") << "XAcDbLine" << "XAcDbLine.xml";
    // Names with a slash, a backslash or leading dots, and the empty name, all map to an empty
    // file name.
    QTest::newRow("slash") << "../etc/passwd" << "";
    QTest::newRow("dots") << "..AcDbLine" << "";
    QTest::newRow("backslash") << "a\\b" << "";
    QTest::newRow("empty") << "" << "";
}

void PropPatternsTest::fileNames()
{
    QFETCH(QString, className);
    QFETCH(QString, fileName);
    QCOMPARE(propPatternFileName(className), fileName);
}

// A local cache is used rather than patternOf's static one, so this test sees exactly which
// entries its own loads add.
void PropPatternsTest::shippedPatternsAndCache()
{
    QHash<QString, std::shared_ptr<OdqXmlUtils>> cache;
    for (const char *cls : {"AcDbEntity", "AcDbLine", "AcDbCircle", "AcDbArc", "AcDbEllipse", "AcDbHatch"}) {
        auto pattern = loadPropPatternFile(cache, QLatin1String(cls));
        QVERIFY2(pattern && !pattern->paths().isEmpty(), cls);
        // The second load must return the identical pointer, which proves the cache is consulted
        // before the file is read again.
        QCOMPARE(loadPropPatternFile(cache, QLatin1String(cls)).get(), pattern.get());
    }
    // An unknown class still leaves an entry, keyed by the file name rather than the class name,
    // that holds a null pattern.
    QVERIFY(!loadPropPatternFile(cache, QStringLiteral("AcDbNothing")));
    QVERIFY(cache.contains(QStringLiteral("OdDbNothing.xml")));
    QVERIFY(!cache.value(QStringLiteral("OdDbNothing.xml")));
    // A class name that maps to an empty file name yields no pattern.
    QVERIFY(!loadPropPatternFile(cache, QStringLiteral("../AcDbLine")));
    // OdDbEntity.xml was loaded in the loop above; without that, this lookup would be null and the
    // calls below would dereference it.
    auto entity = cache.value(QStringLiteral("OdDbEntity.xml"));
    QCOMPARE(entity->findElement(QStringLiteral("General/PlotStyle")).attribute("GrCode"), QStringLiteral("[380 390]"));
    QCOMPARE(entity->findElement(QStringLiteral("General/LinetypeScale")).attribute("Min"), QStringLiteral("0.0"));
    QCOMPARE(entity->findElement(QStringLiteral("3D Visualization/Material")).attribute("GrCode"),
             QStringLiteral("347"));
}

// Index keys take the form "Marker:code". Groups before the first 100 marker are not indexed. Of
// the two "8" groups under AcDbEntity, the key "AcDbEntity:8" keeps the first, "L", while the key
// with an empty code lands on "8 second", the section's last group. "300 CONTEXT_DATA{" opens a
// nested scope until "301 }", so its 40 is indexed as "AcDbThing:CONTEXT_DATA:40" and the later 41
// as "AcDbThing:41". After "101 Embedded Object", only that marker is indexed.
void PropPatternsTest::indexKeys()
{
    ResBufCursor cursor(listOf({"0 X", "5 1", "8 early", "100 AcDbEntity", "8 L", "62 1", "8 second",
                                "100 AcDbThing", "40 1.5", "300 CONTEXT_DATA{", "40 2.5", "301 }", "41 3",
                                "101 Embedded Object", "40 9", "70 1", "0 end"}));
    cursor.buildIndex();
    // Absent keys give -1 instead of a null pointer, so missing entries can be compared as
    // numbers.
    auto codeAt = [&](const QString &key) { return cursor.index.value(key).isNull() ? -1 : cursor.index.value(key)->restype(); };
    QCOMPARE(qs(cursor.index.value("AcDbEntity:8")->getString()), QStringLiteral("L"));
    QCOMPARE(codeAt("AcDbEntity"), 100);
    QCOMPARE(qs(cursor.index.value("AcDbEntity:")->getString()), QStringLiteral("second"));
    QCOMPARE(cursor.index.value("AcDbThing:40")->getDouble(), 1.5);
    QCOMPARE(codeAt("AcDbThing:CONTEXT_DATA"), 300);
    QCOMPARE(cursor.index.value("AcDbThing:CONTEXT_DATA:40")->getDouble(), 2.5);
    QCOMPARE(codeAt("AcDbThing:41"), 41);
    QCOMPARE(codeAt("Embedded Object"), 101);
    QCOMPARE(codeAt("Embedded Object:40"), -1); // embedded objects are not indexed
    QCOMPARE(codeAt("AcDbThing:70"), -1);
    QCOMPARE(codeAt(":8"), -1); // groups before the first marker
    // setClass leaves current on the section's last indexed group, which is 41 here, since 40 and
    // 70 after the embedded marker don't count. An unknown class returns false and clears current.
    QVERIFY(cursor.setClass("AcDbThing"));
    QCOMPARE(cursor.current->restype(), 41);
    QVERIFY(!cursor.setClass("AcDbMissing"));
    QVERIFY(cursor.current.isNull());
}

// Paths over "100 AcDbEntity 8 62 390 | 100 AcDbCircle 10 40": the answer,
// the current group's code and the codes of the list afterwards.
void PropPatternsTest::grammar_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("insert");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("currentCode");
    QTest::addColumn<QString>("codes");
    const QString start = "100 8 62 390 100 10 40";
    // "start" is the list's unchanged code sequence. Rows expecting it prove that a path changed
    // nothing, whether it was found or not.
    QTest::newRow("one code") << "AcDbEntity" << "62" << false << "" << true << 62 << start;
    QTest::newRow("blanks around") << "AcDbEntity" << "  62 " << false << "" << true << 62 << start;
    // The "Circle:" prefix moves the search into the AcDbCircle section, even though setClass
    // chose AcDbEntity.
    QTest::newRow("class prefix") << "AcDbEntity" << "Circle:40" << false << "" << true << 40 << start;
    QTest::newRow("missing, read") << "AcDbEntity" << "370" << false << "" << false << -1 << start;
    // With insert on, a missing code is added at the end of the current section, before the next
    // 100 marker.
    QTest::newRow("missing, inserted at section end") << "AcDbEntity" << "370" << true << "" << true << 370
                                                      << "100 8 62 390 370 100 10 40";
    QTest::newRow("sequence") << "AcDbEntity" << "8 390" << false << "" << true << 390 << start;
    // Each code of a sequence is sought after the previous match. A missing one is inserted right
    // after it, so 6 lands between 8 and 62.
    QTest::newRow("sequence inserts after current") << "AcDbEntity" << "8 6" << true << "" << true << 6
                                                    << "100 8 6 62 390 100 10 40";
    // A sequence never crosses into the next subclass: 10 exists only under AcDbCircle, so the
    // match fails.
    QTest::newRow("sequence stops at the next class") << "AcDbEntity" << "8 10" << false << "" << false << -1 << start;
    QTest::newRow("alternatives, second exists") << "AcDbEntity" << "[380 390]" << false << "" << true << 390 << start;
    QTest::newRow("alternatives, none") << "AcDbEntity" << "[380 370]" << false << "" << false << -1 << start;
    // Nested lists act as one flat set of alternatives. Here 370 and 380 are missing, so 62 is
    // matched.
    QTest::newRow("nested alternatives") << "AcDbEntity" << "[370 [380 62]]" << false << "" << true << 62 << start;
    QTest::newRow("chosen alternative exists") << "AcDbEntity" << "[380 390]" << true << "390" << true << 390 << start;
    // When the selected alternative is missing, it takes the place of the existing one: 390
    // becomes 380 at the same position.
    QTest::newRow("chosen alternative replaces") << "AcDbEntity" << "[380 390]" << true << "380" << true << 380
                                                 << "100 8 62 380 100 10 40";
    QTest::newRow("list after a code") << "AcDbEntity" << "8 [370 390]" << true << "370" << true << 370
                                       << "100 8 62 370 100 10 40";
    QTest::newRow("chosen code not in the list") << "AcDbEntity" << "[380 390]" << true << "62" << false << -1 << start;
    // A bare 100 is never matched, even with insert on. Inside a list, 100 is passed over and 62
    // is taken.
    QTest::newRow("subclass marker never matched") << "AcDbEntity" << "100" << true << "" << false << -1 << start;
    QTest::newRow("subclass marker in a list") << "AcDbEntity" << "[100 62]" << false << "" << true << 62 << start;
}

void PropPatternsTest::grammar()
{
    QFETCH(QString, className);
    QFETCH(QString, path);
    QFETCH(bool, insert);
    QFETCH(QString, selected);
    QFETCH(bool, ok);
    QFETCH(int, currentCode);
    QFETCH(QString, codes);
    // Every row starts from a fresh list, and the whole code sequence is compared afterwards, so
    // any stray insert or removal shows up.
    ResBufCursor cursor(listOf({"100 AcDbEntity", "8 0", "62 1", "390 40", "100 AcDbCircle", "10 0", "40 1"}));
    QVERIFY(cursor.setClass(className));
    QCOMPARE(cursor.findOrInsert(path, insert, selected), ok);
    QCOMPARE(cursor.current.isNull() ? -1 : cursor.current->restype(), currentCode);
    QCOMPARE(codesOf(cursor.head), codes);
}

// Rows cover operator characters, unbalanced brackets, very deep nesting, text that is not a
// number, a code beyond the valid range, and a path of blanks only.
void PropPatternsTest::pathsThatFail_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("star") << "62*";
    QTest::newRow("plus") << "+62";
    QTest::newRow("question") << "[62 ?]";
    QTest::newRow("unclosed") << "[62 8";
    QTest::newRow("close without list") << "62 ]";
    // Five thousand levels of balanced nesting must still give a plain false result.
    QTest::newRow("deep nesting") << QString(5000, QLatin1Char('[')) + "62" + QString(5000, QLatin1Char(']'));
    QTest::newRow("deep unclosed") << QString(100000, QLatin1Char('['));
    QTest::newRow("not a code") << "abc";
    QTest::newRow("code too large") << "99999";
    QTest::newRow("empty") << "   ";
}

void PropPatternsTest::pathsThatFail()
{
    QFETCH(QString, path);
    ResBufCursor cursor(listOf({"100 AcDbEntity", "8 0", "62 1"}));
    QVERIFY(cursor.setClass("AcDbEntity"));
    // Insert is on and 62 is both present and selected, so only the path text decides the outcome.
    // The list must come back untouched.
    QVERIFY(!cursor.findOrInsert(path, true, QStringLiteral("62")));
    QCOMPARE(codesOf(cursor.head), QStringLiteral("100 8 62"));
}

// Value text and written value by group type: the text read, the text to
// write, whether it is taken and the text then read.
void PropPatternsTest::valueTexts_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("after");
    QTest::newRow("string") << "8 A" << "Walls" << true << "Walls";
    QTest::newRow("int16") << "62 1" << "-5" << true << "-5";
    // 70000 does not fit a 16-bit group, so it is refused and the old 1 is read again.
    QTest::newRow("int16 overflow") << "62 1" << "70000" << false << "1";
    QTest::newRow("int16 not a number") << "62 1" << "abc" << false << "1";
    QTest::newRow("int16 empty") << "62 1" << "" << false << "1";
    QTest::newRow("int32") << "90 1" << "2147483647" << true << "2147483647";
    // 9007199254740993 is 2^53+1, which a double can't hold exactly, so this round trip shows that
    // 64-bit values don't pass through a double.
    QTest::newRow("int64") << "160 1" << "9007199254740993" << true << "9007199254740993";
    // "0.1" reads back as "0.1", and 17 significant digits survive the next row, so written
    // doubles keep full precision without trailing noise.
    QTest::newRow("double full precision") << "40 1" << "0.1" << true << "0.1";
    QTest::newRow("double many digits") << "40 1" << "1.2345678901234567" << true << "1.2345678901234567";
    QTest::newRow("double nan") << "40 1" << "nan" << false << "1";
    // 1e400 overflows a double and is refused like nan.
    QTest::newRow("double inf") << "40 1" << "1e400" << false << "1";
    // "TRUE" is matched without regard to case. Any other text, such as "yes", is still taken but
    // reads back as false.
    QTest::newRow("bool") << "290 0" << "TRUE" << true << "true";
    QTest::newRow("bool other") << "290 1" << "yes" << true << "false";
}

void PropPatternsTest::valueTexts()
{
    QFETCH(QString, group);
    QFETCH(QString, text);
    QFETCH(bool, taken);
    QFETCH(QString, after);
    // The section holds a single group, so setClass leaves current on it, and setValue and
    // valueText both act on that group.
    ResBufCursor cursor(listOf({"100 AcDbThing", group}));
    QVERIFY(cursor.setClass("AcDbThing"));
    QCOMPARE(cursor.setValue(text), taken);
    QCOMPARE(cursor.valueText(), after);
}

void PropPatternsTest::describeLine()
{
    OdDbDatabasePtr db = readBytes(drawing());
    OdDbEntityPtr line = db->entityAt(0);
    // The list comes from the drawing's LINE, so groups the test didn't write, such as 390 40, are
    // present too.
    OdResBufPtr list = oddbEntGet(line.get());
    // Layer with characters that need escaping.
    for (OdResBufPtr g = list; !g.isNull(); g = g->next())
        if (g->restype() == 8)
            g->setString(OdString(L"A&\"<B>'%2"));
    ResBufCursor cursor(list);
    QVERIFY(cursor.setClass("AcDbEntity"));
    const QString xml = patternPropXml(OdString(L"Object"), *patternOf("AcDbEntity"), cursor);
    const auto elements = elementsOf(xml);
    QVERIFY2(!elements.isEmpty(), qPrintable(xml));
    QCOMPARE(elements.value("Object/General").value("Type"), QStringLiteral("category"));
    QCOMPARE(elements.value("Object/General/Color").value("Value"), QStringLiteral("ByLayer"));
    // elementsOf returns the parsed attribute, so an equal value proves that escaping round-trips
    // and that "%2" stays literal.
    QCOMPARE(elements.value("Object/General/Layer").value("Value"), QStringLiteral("$(LAYER,A&\"<B>'%2)"));
    // The plot style value carries both the group code found among the alternatives and the handle
    // it holds.
    QCOMPARE(elements.value("Object/General/PlotStyle").value("Value"), QStringLiteral("$(PLOTSTYLE,390,40)"));
    // The LINE has no linetype group, so the reference field is left empty.
    QCOMPARE(elements.value("Object/General/Linetype").value("Value"), QStringLiteral("$(LINETYPE,)"));
    QCOMPARE(elements.value("Object/General/LinetypeScale").value("Value"), QStringLiteral("1.0000"));
    QCOMPARE(elements.value("Object/General/LinetypeScale").value("Min"), QStringLiteral("0.0"));
    QCOMPARE(elements.value("Object/General/LinetypeScale").value("VisibleName"), QStringLiteral("Linetype scale"));
    QCOMPARE(elements.value("Object/General/Hyperlink").value("Value"), QStringLiteral("$(HYPERLINK)"));
    QVERIFY(elements.contains("Object/3D Visualization/Material"));
    // Pattern-only attributes such as GrCode are not copied into the description.
    QVERIFY(!elements.value("Object/General/Color").contains("GrCode"));
}

// Characters that XML 1.0 does not allow are dropped from the description, so one
// odd layer name leaves the document readable and the other entities shown.
void PropPatternsTest::describeUnsafeCharacters_data()
{
    QTest::addColumn<QString>("layer");
    QTest::addColumn<QString>("shown");
    QTest::newRow("control character") << QStringLiteral("Ctl\x01X") << "CtlX";
    // ESC is dropped but DEL is kept, since XML 1.0 allows U+007F.
    QTest::newRow("escape and delete") << QStringLiteral("a\x1B\x7F") << QString::fromUtf8("a\x7F");
    // A lone surrogate in the drawing's wide text reads as U+FFFD already.
    QTest::newRow("lone high surrogate") << QString::fromUtf16(u"A\xD800" u"B") << QString::fromUtf16(u"A\xFFFD" u"B");
    QTest::newRow("lone low surrogate at the end") << QString::fromUtf16(u"A\xDC00") << QString::fromUtf16(u"A\xFFFD");
    // U+FFFE and U+FFFF are not XML characters, so both are removed.
    QTest::newRow("not a character") << QString::fromUtf16(u"x\xFFFE\xFFFFy") << "xy";
    // A valid surrogate pair beyond the BMP is kept whole; only the control character after it is
    // dropped.
    QTest::newRow("pair beyond the BMP kept") << QString::fromUtf8("𝔸\x01") << QString::fromUtf8("𝔸");
}

void PropPatternsTest::describeUnsafeCharacters()
{
    QFETCH(QString, layer);
    QFETCH(QString, shown);
    OdDbDatabasePtr db = readBytes(drawing());
    OdResBufPtr odd = oddbEntGet(db->entityAt(0).get());
    for (OdResBufPtr g = odd; !g.isNull(); g = g->next())
        if (g->restype() == 8)
            g->setString(OdString(layer.toStdWString()));
    ResBufCursor oddCursor(odd);
    QVERIFY(oddCursor.setClass("AcDbEntity"));
    ResBufCursor plainCursor(oddbEntGet(db->entityAt(1).get()));
    QVERIFY(plainCursor.setClass("AcDbEntity"));
    // Both descriptions share one document, so an unsafe character in the first would break
    // parsing for the second.
    const QString xml = patternPropXml(OdString(L"Odd"), *patternOf("AcDbEntity"), oddCursor)
                        + patternPropXml(OdString(L"Plain"), *patternOf("AcDbEntity"), plainCursor);
    QDomDocument document;
    QString error;
    // The document must parse before any values are compared.
    QVERIFY2(document.setContent("<Properties>" + xml + "</Properties>", &error), qPrintable(error));
    const auto elements = elementsOf(xml);
    QCOMPARE(elements.value("Odd/General/Layer").value("Value"), "$(LAYER," + shown + ")");
    QCOMPARE(elements.value("Plain/General/Layer").value("Value"), QStringLiteral("$(LAYER,0)"));
}

// The colour shown for the groups of an entity section.
void PropPatternsTest::describeColor_data()
{
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QString>("value");
    QTest::newRow("by layer") << QStringList{"62 256"} << "ByLayer";
    QTest::newRow("by block") << QStringList{"62 0"} << "ByBlock";
    // A section with no 62 group is shown as ByLayer.
    QTest::newRow("no group") << QStringList{"8 0"} << "ByLayer";
    QTest::newRow("index") << QStringList{"62 5"} << "blue";
    // 660510 is 0x0A141E, which splits into 10, 20 and 30. A 420 directly after the 62 overrides
    // the index colour.
    QTest::newRow("true colour right after") << QStringList{"62 5", "420 660510"} << "10,20,30";
    // A 420 separated from the 62 by another group is ignored, and the index colour 5 is shown.
    QTest::newRow("420 not right after") << QStringList{"62 5", "8 0", "420 660510"} << "blue";
}

void PropPatternsTest::describeColor()
{
    QFETCH(QStringList, groups);
    QFETCH(QString, value);
    // The AcDbEntity marker is prepended so that setClass finds the section for each row's groups.
    ResBufCursor cursor(listOf(QStringList{"100 AcDbEntity"} + groups));
    QVERIFY(cursor.setClass("AcDbEntity"));
    const auto elements = elementsOf(patternPropXml(OdString(), *patternOf("AcDbEntity"), cursor));
    QCOMPARE(elements.value("General/Color").value("Value"), value);
}

// The ARC keeps its centre and radius in the AcDbCircle section. The AcDbArc pattern still has to
// reach them, here the radius 1.25 and the centre from "10 3 20 3 30 0".
void PropPatternsTest::describeArcFromCircleSection()
{
    OdDbDatabasePtr db = readBytes(drawing());
    ResBufCursor cursor(oddbEntGet(db->entityAt(2).get()));
    QVERIFY(cursor.setClass("AcDbArc"));
    const auto elements = elementsOf(patternPropXml(OdString(), *patternOf("AcDbArc"), cursor));
    QCOMPARE(elements.value("Geometry/Radius").value("Value"), QStringLiteral("$(LINEAR,1.25)"));
    QCOMPARE(elements.value("Geometry/CenterX").value("Value"), QStringLiteral("$(X,0,3,3,0)"));
    QCOMPARE(elements.value("Geometry/StartX").value("Value"), QStringLiteral("$(START,x)"));
    // The drawing gives the ARC no normal groups, so the normal's value ends with an empty field.
    QCOMPARE(elements.value("Geometry/NormalX").value("Value"), QStringLiteral("$(X,0,)"));
}

void PropPatternsTest::describeNestedCategoryDropped()
{
    // The Value template "%1" receives the group's text, so Layer shows a plain "L1" with no
    // reference wrapping.
    auto pattern = patternFromText(
        "<Properties>"
        "<Property Path=\"\" Name=\"General\" Type=\"category\"/>"
        "<Property Path=\"General\" Name=\"Sub\" Type=\"category\"/>"
        "<Property Path=\"GeneralX\" Name=\"Stray\" GrCode=\"8\" Value=\"%1\"/>"
        "<Property Path=\"\" Name=\"Geometry\" Type=\"category\"/>"
        "<Property Path=\"Geometry\" Name=\"Grid\" GrCode=\"8\" Type=\"grid\"/>"
        "<Property Path=\"Geometry\" Name=\"Layer\" GrCode=\"8\" Value=\"%1\"/>"
        "</Properties>");
    QVERIFY(pattern);
    ResBufCursor cursor(listOf({"100 AcDbEntity", "8 L1"}));
    QVERIFY(cursor.setClass("AcDbEntity"));
    const auto elements = elementsOf(patternPropXml(OdString(L"R"), *pattern, cursor));
    QVERIFY(elements.contains("R/General"));
    // "Grid" is of type grid and is dropped as well. "Stray" sits under GeneralX, which is not a
    // child of General.
    QVERIFY(!elements.contains("R/General/Sub")); // pending alone, followed by another path
    QVERIFY(!elements.contains("R/Geometry/Grid"));
    QCOMPARE(elements.value("R/Geometry/Layer").value("Value"), QStringLiteral("L1"));

    // A pattern whose first element lies under "General": that prefix becomes
    // the root, and "GeneralX" is not under it.
    auto rebased = patternFromText("<Properties>"
                                   "<Property Path=\"General\" Name=\"Sub\" Type=\"category\"/>"
                                   "<Property Path=\"General\" Name=\"Layer\" GrCode=\"8\" Value=\"%1\"/>"
                                   "<Property Path=\"GeneralX\" Name=\"Stray\" GrCode=\"8\" Value=\"%1\"/>"
                                   "</Properties>");
    QVERIFY(rebased);
    const auto moved = elementsOf(patternPropXml(OdString(L"R"), *rebased, cursor));
    QCOMPARE(moved.value("R/Layer").value("Value"), QStringLiteral("L1"));
    // Only two elements come out, and one of them is the moved Layer.
    QCOMPARE(moved.size(), 2);
}

// Writes to the circle's radius: the value and the error (empty: written).
void PropPatternsTest::doubleChecks_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("error");
    // Every parse failure yields this same message, while range failures name the bounds.
    const QString invalid = "Error : Invalid input.";
    QTest::newRow("written") << "Geometry/Radius" << "5" << "";
    // The radius range is open, so 0 is refused just like a negative value.
    QTest::newRow("zero is out") << "Geometry/Radius" << "0" << "Error : Out of range (0, 1e+100).";
    QTest::newRow("negative") << "Geometry/Radius" << "-1" << "Error : Out of range (0, 1e+100).";
    QTest::newRow("text") << "Geometry/Radius" << "abc" << invalid;
    QTest::newRow("empty") << "Geometry/Radius" << "" << invalid;
    QTest::newRow("two numbers for a scalar") << "Geometry/Radius" << "1,2" << invalid;
    QTest::newRow("nan") << "Geometry/Radius" << "nan" << invalid;
    QTest::newRow("infinity") << "Geometry/Radius" << "inf" << invalid;
    QTest::newRow("overflow") << "Geometry/Radius" << "1e400" << invalid;
    // "-" marks a path the pattern doesn't contain. applyPatternValue then returns false, and the
    // message isn't checked.
    QTest::newRow("not the pattern's path") << "Geometry/Nothing" << "5" << "-";
    // A pattern element without GrCode produces an error that names its path.
    QTest::newRow("no group code") << "Geometry/Area" << "5"
                                   << "OdPropServices::setValueXmlProps error : an empty group code for path "
                                      "\"Geometry/Area\".";
}

void PropPatternsTest::doubleChecks()
{
    QFETCH(QString, path);
    QFETCH(QString, value);
    QFETCH(QString, error);
    OdDbDatabasePtr db = readBytes(drawing());
    ResBufCursor cursor(oddbEntGet(db->entityAt(1).get()));
    QVERIFY(cursor.setClass("AcDbCircle"));
    // message starts out non-empty, so each expected empty error proves that applyPatternValue
    // cleared it on success.
    QString message = "unchanged";
    const bool belongs = applyPatternValue(*patternOf("AcDbCircle"), cursor, path, value, QString(), message);
    QCOMPARE(belongs, error != QLatin1String("-"));
    if (belongs)
        QCOMPARE(message, error);
    // The radius is read back straight from the list. It keeps the drawing's 2.5 unless the row's
    // write succeeded.
    QVERIFY(cursor.findOrInsert("40", false, QString()));
    QCOMPARE(cursor.valueText(), error.isEmpty() ? value : QStringLiteral("2.5"));
}

void PropPatternsTest::intChecks_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("error");
    // Integer bounds are inclusive, so both 5 and 9 are written. The messages use "<" and ">", not
    // an interval.
    QTest::newRow("at min") << "5" << "";
    QTest::newRow("at max") << "9" << "";
    QTest::newRow("below") << "4" << "Error : Out of range (< 5).";
    QTest::newRow("above") << "10" << "Error : Out of range (> 9).";
    QTest::newRow("text") << "x" << "Error : Invalid input.";
    // "5.5" is not an integer and is refused as invalid input rather than rounded.
    QTest::newRow("fraction") << "5.5" << "Error : Invalid input.";
    QTest::newRow("empty") << "" << "Error : Invalid input.";
}

void PropPatternsTest::intChecks()
{
    QFETCH(QString, value);
    QFETCH(QString, error);
    auto pattern = patternFromText("<Properties><Property Path=\"\" Name=\"G\" Type=\"category\"/>"
                                   "<Property Path=\"G\" Name=\"N\" GrCode=\"70\" Type=\"int\" Min=\"5\" Max=\"9\"/>"
                                   "</Properties>");
    ResBufCursor cursor(listOf({"100 AcDbThing", "70 6"}));
    QVERIFY(cursor.setClass("AcDbThing"));
    QString message;
    // The path belongs to the pattern, so the call returns true even when the value is refused.
    // The refusal is reported only through message.
    QVERIFY(applyPatternValue(*pattern, cursor, "G/N", value, QString(), message));
    QCOMPARE(message, error);
    QCOMPARE(cursor.valueText(), error.isEmpty() ? value : QStringLiteral("6"));
}

void PropPatternsTest::pointWrites()
{
    OdDbDatabasePtr db = readBytes(drawing());
    ResBufCursor cursor(oddbEntGet(db->entityAt(0).get()));
    QVERIFY(cursor.setClass("AcDbLine"));
    QString message;
    // Empty components keep their old coordinates. The LINE's end point (4,5,0) becomes (4,7,0).
    QVERIFY(applyPatternValue(*patternOf("AcDbLine"), cursor, "Geometry/EndX", ",7,", QString(), message));
    QCOMPARE(message, QString());
    QCOMPARE(cursor.valueText(), QStringLiteral("4,7,0"));
    // Four components don't fit a point. The message reports an unsupported group code, and the
    // point stays 4,7,0.
    QVERIFY(applyPatternValue(*patternOf("AcDbLine"), cursor, "Geometry/EndX", "1,2,3,4", QString(), message));
    QCOMPARE(message, QStringLiteral("OdPropServices::setValueXmlProps error : unsupported group code to set value "
                                     "at path \"Geometry/EndX\"."));
    QCOMPARE(cursor.valueText(), QStringLiteral("4,7,0"));
}

// A colour written into a LINE with "62 5 420 123 430 name": the groups after.
void PropPatternsTest::colorWriteBack_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("codes");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("rgb");
    // 10,200,30 is stored as 0x0AC81E in a 420 right after the 62. The 430 name is dropped, and
    // the index is checked only to lie in 1..255.
    QTest::newRow("true colour") << "10,200,30" << "" << "100 8 62 420 6" << -1 << 0x0AC81E;
    // An index colour removes both the 420 and the 430 groups that followed the 62.
    QTest::newRow("index drops 420 and 430") << "red" << "" << "100 8 62 6" << 1 << -1;
    QTest::newRow("by layer") << "ByLayer" << "" << "100 8 62 6" << 256 << -1;
    QTest::newRow("by block index") << "0" << "" << "100 8 62 6" << 0 << -1;
    // Refused values leave the whole list as it was, including 62 5 and 420 123.
    QTest::newRow("component too large") << "300,0,0" << "Error : Invalid input." << "100 8 62 420 430 6" << 5 << 123;
    QTest::newRow("index too large") << "1000" << "Error : Invalid input." << "100 8 62 420 430 6" << 5 << 123;
}

void PropPatternsTest::colorWriteBack()
{
    QFETCH(QString, value);
    QFETCH(QString, error);
    QFETCH(QString, codes);
    QFETCH(int, index);
    QFETCH(int, rgb);
    // The trailing "6 BYLAYER" shows that groups after the colour groups stay in place.
    ResBufCursor cursor(listOf({"100 AcDbEntity", "8 0", "62 5", "420 123", "430 name", "6 BYLAYER"}));
    QVERIFY(cursor.setClass("AcDbEntity"));
    QString message;
    QVERIFY(applyPatternValue(*patternOf("AcDbEntity"), cursor, "General/Color", value, QString(), message));
    QCOMPARE(message, error);
    QCOMPARE(codesOf(cursor.head), codes);
    QVERIFY(cursor.findOrInsert("62", false, QString()));
    const int written = cursor.current->getInt16();
    if (index >= 0)
        QCOMPARE(written, index);
    else
        QVERIFY(written >= 1 && written <= 255);
    if (rgb >= 0) {
        QCOMPARE(cursor.current->next()->restype(), 420);
        QCOMPARE(cursor.current->next()->getInt32(), rgb);
    }
    // Read back through the pattern: the colour's own text.
    if (error.isEmpty()) {
        ResBufCursor reader(cursor.head);
        QVERIFY(reader.setClass("AcDbEntity"));
        const auto elements = elementsOf(patternPropXml(OdString(), *patternOf("AcDbEntity"), reader));
        // Written colours read back as their own text, except index 0, which is shown as ByBlock.
        QCOMPARE(elements.value("General/Color").value("Value"), value == "0" ? QStringLiteral("ByBlock") : value);
    }
}

void PropPatternsTest::plotStyleAlternatives()
{
    OdDbDatabasePtr db = readBytes(drawing());
    // The circle holds 380; choosing 390 puts 390 in its place.
    ResBufCursor cursor(oddbEntGet(db->entityAt(1).get()));
    QVERIFY(cursor.setClass("AcDbEntity"));
    QString message;
    // The fourth argument selects 390 among the pattern's [380 390] alternatives. The value 41 is
    // the handle of the drawing's second PLACEHOLDER.
    QVERIFY(applyPatternValue(*patternOf("AcDbEntity"), cursor, "General/PlotStyle", "41", "390", message));
    QCOMPARE(message, QString());
    // The entity name, type and handle groups come first, then 390 sits where 380 was, right after
    // the layer.
    QVERIFY(codesOf(cursor.head).startsWith("-1 0 5 100 8 390 100"));
    QCOMPARE(cursor.valueText(), QStringLiteral("41"));
    // A handle that names no record is refused.
    QVERIFY(applyPatternValue(*patternOf("AcDbEntity"), cursor, "General/PlotStyle", "FFFF", "390", message));
    QVERIFY(message.contains("unsupported group code"));
    QCOMPARE(cursor.valueText(), QStringLiteral("41"));
}

void PropPatternsTest::writeBackToTheDrawing()
{
    OdStaticRxObject<UndoServices> services;
    OdDbDatabasePtr db = readBytes(drawing());
    // The undo services must be in place before the modification, or db->undo() below would have
    // nothing to revert.
    db->setAppServices(&services);
    OdDbEntityPtr line = db->entityAt(0);
    OdDbStub *stub = line->objectId().stub();
    OdResBufPtr list = entGetByStub(stub);
    QVERIFY(!list.isNull());
    ResBufCursor cursor(list);
    QVERIFY(cursor.setClass("AcDbEntity"));
    QString message;
    QVERIFY(applyPatternValue(*patternOf("AcDbEntity"), cursor, "General/Layer", "Doors", QString(), message));
    QVERIFY(message.isEmpty());
    // An empty string from entModByStub means the edited list was written into the entity.
    QCOMPARE(entModByStub(stub, list.get()), QString());
    QCOMPARE(qs(line->layer()), QStringLiteral("Doors"));
    // Undo restores the layer "0" that the drawing defined for the line.
    QVERIFY(db->undo());
    QCOMPARE(qs(line->layer()), QStringLiteral("0"));
    // Erased objects are not described.
    line->erase();
    // Once the line is erased, entGetByStub yields a null list, and a null stub does the same.
    QVERIFY(entGetByStub(stub).isNull());
    QVERIFY(entGetByStub(nullptr).isNull());
}

void PropPatternsTest::failedWriteBack()
{
    OdDbDatabasePtr db = readBytes(drawing());
    OdDbEntityPtr line = db->entityAt(0);
    OdDbStub *stub = line->objectId().stub();
    OdResBufPtr list = entGetByStub(stub);
    ResBufCursor cursor(list);
    QVERIFY(cursor.setClass("AcDbEntity"));
    QString message;
    // A value longer than a drawing's line may be is refused by the platform.
    QVERIFY(applyPatternValue(*patternOf("AcDbEntity"), cursor, "General/Layer", QString(5000, QLatin1Char('x')),
                              QString(), message));
    QCOMPARE(entModByStub(stub, list.get()), QStringLiteral("OdPropServices::setValueXmlProps: setResBuf error."));
    // After the failed write, the entity keeps its layer "0".
    QCOMPARE(qs(line->layer()), QStringLiteral("0"));
    line->erase();
    // Writing to an erased entity reports the same setResBuf error.
    QCOMPARE(entModByStub(stub, list.get()), QStringLiteral("OdPropServices::setValueXmlProps: setResBuf error."));
}

void PropPatternsTest::wideTextsRoundTrip()
{
    OdDbDatabasePtr db = readBytes(drawing());
    OdDbStub *stub = db->entityAt(0)->objectId().stub();
    OdResBufPtr list = entGetByStub(stub);
    ResBufCursor cursor(list);
    QVERIFY(cursor.setClass("AcDbEntity"));
    // The name mixes non-ASCII letters, an en dash and a character beyond the BMP, which is stored
    // as a surrogate pair.
    const QString layer = QString::fromUtf8("Слой №1 – 𝔸");
    QString message;
    QVERIFY(applyPatternValue(*patternOf("AcDbEntity"), cursor, "General/Layer", layer, QString(), message));
    QCOMPARE(entModByStub(stub, list.get()), QString());
    ResBufCursor reader(entGetByStub(stub));
    QVERIFY(reader.setClass("AcDbEntity"));
    // The root holds a slash of its own, so element paths are built by prefixing the root text
    // rather than by splitting it.
    const OdString root(QString::fromUtf8("Свойства/Объект").toStdWString());
    const auto elements = elementsOf(patternPropXml(root, *patternOf("AcDbEntity"), reader));
    const QString base = QString::fromUtf8("Свойства/Объект/General");
    QVERIFY(elements.contains(base + "/Layer"));
    // The Path attribute is the full root followed by "/General".
    QCOMPARE(elements.value(base + "/Layer").value("Path"), base);
    QCOMPARE(elements.value(base + "/Layer").value("Value"), "$(LAYER," + layer + ")");
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, without any GUI.
QTEST_GUILESS_MAIN(PropPatternsTest)
#include "tst_proppatterns.moc"
