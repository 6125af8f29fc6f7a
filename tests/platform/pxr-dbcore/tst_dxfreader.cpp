// The drawing reader and writer of the SDK stand-in: the shipped sample
// drawing, exact round trips of the group lists, malformed drawings with
// their line-numbered errors, and the file and stream paths of readFile.
#include "DbTestDrawings.h"
#include "FileSizeLimit.h"
#include "PiecedDrawing.h"

#include <DbDxfWriter.h>
#include <DbHostAppServices.h>
#include <RxSystemServices.h>

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Builds the sample's path from the QD_SOURCE_DIR environment variable. When the variable is
// unset, the result is the bare "/drawings/sample.dxf", which initTestCase then reports as
// missing.
QString samplePath()
{
    return qEnvironmentVariable("QD_SOURCE_DIR") + QStringLiteral("/drawings/sample.dxf");
}

// Returns an empty array when the file cannot be opened, so callers get an empty drawing rather
// than an exception. initTestCase checks that the file exists before any test uses these bytes.
QByteArray sampleBytes()
{
    QFile file(samplePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The group lists of every record, as "code=value" lines.
QStringList allTags(OdDbDatabase *database)
{
    // Flattens all records in order, section markers and sub-records included. Two such lists
    // compare equal only when every group matches in order and in the text written, not merely in
    // the parsed numbers.
    QStringList lines;
    for (int i = 0; i < database->numRecords(); ++i)
        for (const OdDxfTag &tag : database->recordAt(i)->tags())
            lines << QString::number(tag.code) + QLatin1Char('=') + QString::fromStdString(tag.value);
    return lines;
}

// QString::arg on a double uses the 'g' format with six significant digits. A point at 120.0, 0.0,
// 0.0 prints as "120,0,0" and 1.5 stays "1.5", so tests compare these strings instead of three
// doubles.
QString point(const OdGePoint3d &p)
{
    return QStringLiteral("%1,%2,%3").arg(p.x).arg(p.y).arg(p.z);
}

// A stream that tells no length: the reader takes it byte by byte up to its end.
class UnsizedStream : public OdStreamBuf
{
public:
    // Takes the bytes by value and moves them in, so the stream owns its own copy for the reader's
    // whole pass.
    explicit UnsizedStream(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    bool isEof() override { return m_pos >= m_bytes.size(); }
    // Past the end this throws eEndOfFile, where isEof already reports true. The reader therefore
    // has to stop on isEof rather than rely on a length.
    OdUInt8 getByte() override
    {
        if (isEof())
            throw OdError(eEndOfFile);
        return OdUInt8(m_bytes[m_pos++]);
    }

private:
    QByteArray m_bytes;
    // Index of the next byte handed out; it only grows.
    int m_pos = 0;
};

// A stream that claims to be larger than the reader takes and has no bytes.
class HugeStream : public OdStreamBuf
{
public:
    // Reports a length one byte past 256 MiB, (256 << 20) + 1 = 268435457, while any read throws
    // eFileAccessErr. tooLarge therefore passes only if the reader refuses on the length before it
    // reads a byte.
    OdUInt64 tell() override { return 0; }
    OdUInt64 length() override { return (OdUInt64(256) << 20) + 1; }
    bool isEof() override { return false; }
    void getBytes(void *, OdUInt32) override { throw OdError(eFileAccessErr); }
};

// System services that hand out the drawing in memory whatever the name.
class MemoryServices : public OdRxSystemServices
{
public:
    // The bytes each opened stream is made from; they are set before the services are installed.
    QByteArray bytes;
    // One entry per createFile call, holding the name, the access value in hex without a prefix,
    // the share mode and the disposition, so a test sees exactly how the file was asked for.
    QStringList requests;
    OdStreamBufPtr createFile(const OdString &fileName, OdUInt32 access, OdFile::FileShareMode share,
                              OdFile::FileCreationDisposition disposition) override
    {
        requests << QStringLiteral("%1 %2 %3 %4").arg(qs(fileName)).arg(access, 0, 16).arg(share).arg(disposition);
        // Every call gets a fresh memory stream over the current bytes, whatever name or mode was
        // asked for.
        return OdRxObjectImpl<OdMemoryStream>::createObject(bytes.toStdString());
    }
};

// Application services whose progress meter writes down every report.
class MeterServices : public OdDbHostAppServices, public OdDbHostAppProgressMeter
{
public:
    // Every meter report in order, with each run of consecutive steps merged into one "steps N"
    // entry.
    QStringList calls;
    // Running count of steps over the object's life. Neither startMeter nor stopMeter resets it,
    // so a test that wants a fresh count sets it back to 0 itself.
    int steps = 0;
    int released = 0;
    // Hands out this same object as the meter, so releaseProgressMeter can check that it gets back
    // exactly that pointer.
    OdDbHostAppProgressMeter *progressMeter() override { return this; }
    void releaseProgressMeter(OdDbHostAppProgressMeter *meter) override
    {
        QCOMPARE(meter, static_cast<OdDbHostAppProgressMeter *>(this));
        // Counts releases, so a test can check that each meter handed out is given back once.
        ++released;
    }
    void startMeter(const OdString &text) override { calls << "start " + qs(text); }
    void setMeterLimit(int max) override { calls << "limit " + QString::number(max); }
    // Three steps right after "limit 100" leave one entry, "steps 3". A step after any other entry
    // opens a new entry showing the running total, not the count since that entry.
    void stepMeter() override
    {
        // Consecutive steps are written down as one entry with their count.
        if (calls.isEmpty() || !calls.last().startsWith("steps"))
            calls << QString();
        calls.last() = "steps " + QString::number(++steps);
    }
    void stopMeter() override { calls << "stop"; }
};

// A drawing of `count` entity records made of `record` each, in an ENTITIES section.
QByteArray entitiesOf(const QByteArray &record, int count)
{
    // Codes are unpadded and lines end in LF. For example, entitiesOf("0\nX\n", 2) gives a section
    // holding two records of type X, followed by 0/ENDSEC and 0/EOF.
    return "0\nSECTION\n2\nENTITIES\n" + record.repeated(count) + "0\nENDSEC\n0\nEOF\n";
}

// A LINE as drawing programs write it: handle, layer and six coordinates.
QByteArray realisticLine(int i)
{
    // For i = 1234, x is "234.25", y is "1.75" and the handle is 0x100 + 1234 = 0x5D2, written
    // "5D2". The end point swaps x and y, and codes are padded to three columns, unlike
    // entitiesOf.
    const QByteArray x = QByteArray::number(i % 1000) + ".25", y = QByteArray::number(i / 1000) + ".75";
    return "  0\nLINE\n  5\n" + QByteArray::number(0x100 + i, 16).toUpper() + "\n  8\nWalls\n 10\n" + x + "\n 20\n" + y
           + "\n 30\n0.0\n 11\n" + y + "\n 21\n" + x + "\n 31\n0.0\n";
}

} // namespace

// Most tests read and write drawings in memory. The sample read once in initTestCase is shared by
// the tests that only inspect it, so tests that edit a drawing read their own copy.
class DxfReaderTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void sampleHeader();
    void sampleLayers_data();
    void sampleLayers();
    void sampleEntities_data();
    void sampleEntities();
    void sampleGeometry();
    void roundTrip_data();
    void roundTrip();
    void valueEndingInCr_data();
    void valueEndingInCr();
    void numbersEndingInCr_data();
    void numbersEndingInCr();
    void crLfLinesAfterLfLines();
    void changeAltersOnlyItsLines();
    void earlyEndedHeader();
    void subRecordsAreNoEntities();
    void malformed_data();
    void malformed();
    void unsizedStream();
    void tooLarge();
    void memoryBudget_data();
    void memoryBudget();
    void meterFollowsTheRead_data();
    void meterFollowsTheRead();
    void meterScope();
    void fileErrors_data();
    void fileErrors();
    void streamFromSystemServices();
    void editedRecordsAreWritten();
    void dxfWriter_data();
    void dxfWriter();
    void valueTooLongToOpenAgain();

private:
    // Read once by file name in initTestCase; the sample tests and the stream tests compare
    // against it.
    OdDbDatabasePtr m_sample;
    // Host services with no meter override; readFile by name and the writer tests go through them.
    OdStaticRxObject<OdDbHostAppServices> m_services;
    // Holds the files that the file-error and writer tests create; it is removed together with the
    // test object.
    QTemporaryDir m_temp;
};

void DxfReaderTest::initTestCase()
{
    // Test mode points QStandardPaths at test locations, so nothing read or written through
    // standard folders touches the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_temp.isValid());
    // The message shows the path that was looked for, so an unset or wrong QD_SOURCE_DIR can be
    // told apart from a missing file.
    QVERIFY2(QFile::exists(samplePath()), qPrintable(samplePath()));
    // No system services: readFile opens the file with its own stream.
    QVERIFY(!odrxSystemServices());
    // A failure here stops the run before any test relies on the shared sample.
    m_sample = m_services.readFile(od(samplePath()));
    QVERIFY(!m_sample.isNull());
}

void DxfReaderTest::sampleHeader()
{
    // The file name is kept exactly as passed to readFile.
    QCOMPARE(qs(m_sample->getFilename()), samplePath());
    // A fresh read counts as unchanged; editedRecordsAreWritten shows that setTags sets the flag
    // and that writing clears it.
    QVERIFY(!m_sample->isModified());
    QCOMPARE(qs(m_sample->acadVersion()), QStringLiteral("AC1015"));
    QCOMPARE(m_sample->insUnits(), 4);
    QCOMPARE(qs(m_sample->currentLayer()), QStringLiteral("Walls"));
    OdGePoint3d low, high;
    QVERIFY(m_sample->extents(low, high));
    QCOMPARE(point(low), QStringLiteral("0,0,0"));
    QCOMPARE(point(high), QStringLiteral("120,80,0"));
    // A variable the header does not hold yields an empty value rather than an exception.
    QVERIFY(m_sample->headerVariable(OdString(L"$NOSUCHVAR")).empty());

    // Linetypes are indexed in table order: index 0 is the solid one and index 1 is DASHED.
    QCOMPARE(m_sample->numLinetypes(), 2);
    QCOMPARE(qs(m_sample->linetypeAt(1)->getName()), QStringLiteral("DASHED"));
    QCOMPARE(qs(m_sample->linetypeAt(1)->description()), QStringLiteral("Dashed __ __ __"));
    QCOMPARE(qs(m_sample->linetypeAt(0)->description()), QStringLiteral("Solid line"));
}

void DxfReaderTest::sampleLayers_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("color");
    QTest::addColumn<bool>("off");
    QTest::addColumn<QString>("linetype");
    QTest::addColumn<int>("lineWeight");
    // Each row names a layer of the sample and the raw values its table record holds for colour,
    // off state, linetype and weight.
    QTest::newRow("0") << "0" << 7 << false << "CONTINUOUS" << -3;
    QTest::newRow("Walls") << "Walls" << 1 << false << "CONTINUOUS" << 50;
    QTest::newRow("Doors, dashed") << "Doors" << 3 << false << "DASHED" << 25;
    // The lookup uses "notes" in lower case. The off state comes from the colour's sign, while
    // colorIndex still returns 5.
    QTest::newRow("Notes, off by a negative colour") << "notes" << 5 << true << "CONTINUOUS" << -3;
}

void DxfReaderTest::sampleLayers()
{
    QFETCH(QString, name);
    QFETCH(int, color);
    QFETCH(bool, off);
    QFETCH(QString, linetype);
    QFETCH(int, lineWeight);
    // This count is checked in every row; the four rows together name all four layers.
    QCOMPARE(m_sample->numLayers(), 4);
    OdDbLayerTableRecordPtr layer = m_sample->findLayer(od(name));
    QVERIFY(!layer.isNull());
    QCOMPARE(layer->colorIndex(), color);
    QCOMPARE(layer->isOff(), off);
    QCOMPARE(qs(layer->linetype()), linetype);
    QCOMPARE(layer->lineWeight(), lineWeight);
}

void DxfReaderTest::sampleEntities_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("handle");
    QTest::addColumn<QString>("layer");
    QTest::addColumn<int>("color");
    QTest::addColumn<int>("trueColor");
    QTest::addColumn<QString>("linetype");
    QTest::addColumn<int>("lineWeight");
    QTest::newRow("line by layer") << 0 << "OdDbLine" << "29" << "Walls" << 256 << -1 << "BYLAYER" << -1;
    QTest::newRow("line, own colour") << 2 << "OdDbLine" << "2B" << "Walls" << 2 << -1 << "BYLAYER" << -1;
    QTest::newRow("line, own weight") << 3 << "OdDbLine" << "2C" << "Walls" << 256 << -1 << "BYLAYER" << 100;
    QTest::newRow("circle, true colour") << 5 << "OdDbCircle" << "2E" << "0" << 4 << 0xFF8000 << "BYLAYER" << -1;
    QTest::newRow("arc, own linetype") << 7 << "OdDbArc" << "30" << "Doors" << 256 << -1 << "CONTINUOUS" << -1;
    QTest::newRow("text") << 8 << "OdDbText" << "31" << "Notes" << 256 << -1 << "BYLAYER" << -1;
    QTest::newRow("polyline") << 10 << "OdDbPolyline" << "33" << "0" << 256 << -1 << "BYLAYER" << -1;
    // A record of a kind the reader does not model is still kept as an entity of the base class,
    // with its common properties read.
    QTest::newRow("kind kept unread") << 12 << "OdDbEntity" << "35" << "0" << 256 << -1 << "BYLAYER" << -1;
}

void DxfReaderTest::sampleEntities()
{
    QFETCH(int, index);
    QFETCH(QString, kind);
    QFETCH(QString, handle);
    QFETCH(QString, layer);
    QFETCH(int, color);
    QFETCH(int, trueColor);
    QFETCH(QString, linetype);
    QFETCH(int, lineWeight);
    // The count covers entities only; section markers and sub-records such as vertices are not in
    // it, as subRecordsAreNoEntities shows.
    QCOMPARE(m_sample->numEntities(), 13);
    OdDbEntityPtr entity = m_sample->entityAt(index);
    QCOMPARE(qs(entity->isA()->name()), kind);
    QCOMPARE(qs(entity->handle()), handle);
    QCOMPARE(qs(entity->layer()), layer);
    QCOMPARE(entity->colorIndex(), color);
    QCOMPARE(entity->trueColor(), trueColor);
    QCOMPARE(qs(entity->linetype()), linetype);
    QCOMPARE(entity->lineWeight(), lineWeight);
    // Each entity points back to the database that read it; editedRecordsAreWritten shows that
    // this link is cleared once the database is gone.
    QCOMPARE(entity->database(), m_sample.get());
}

void DxfReaderTest::sampleGeometry()
{
    // cast returns null for an entity of another kind, as the last check shows, so each cast here
    // also checks the entity's kind.
    OdSmartPtr<OdDbLine> line = OdDbLine::cast(m_sample->entityAt(1));
    QVERIFY(!line.isNull());
    QCOMPARE(point(line->startPoint()), QStringLiteral("120,0,0"));
    QCOMPARE(point(line->endPoint()), QStringLiteral("120,80,0"));

    OdSmartPtr<OdDbCircle> circle = OdDbCircle::cast(m_sample->entityAt(4));
    QCOMPARE(point(circle->center()), QStringLiteral("30,40,0"));
    QCOMPARE(circle->radius(), 5.0);

    OdSmartPtr<OdDbArc> arc = OdDbArc::cast(m_sample->entityAt(7));
    // An arc is a kind of circle, so it keeps the circle's radius and adds the two angles,
    // returned as the 90 and 180 the drawing holds.
    QVERIFY(arc->isKindOf(OdDbCircle::desc()));
    QCOMPARE(arc->radius(), 8.0);
    QCOMPARE(arc->startAngle(), 90.0);
    QCOMPARE(arc->endAngle(), 180.0);

    OdSmartPtr<OdDbText> text = OdDbText::cast(m_sample->entityAt(9));
    QCOMPARE(qs(text->textString()), QStringLiteral("Scale 1:50"));
    QCOMPARE(text->height(), 1.8);
    QCOMPARE(point(text->position()), QStringLiteral("100,5,0"));

    OdSmartPtr<OdDbPolyline> closed = OdDbPolyline::cast(m_sample->entityAt(10));
    QCOMPARE(closed->numVerts(), 4);
    QVERIFY(closed->isClosed());
    QCOMPARE(point(closed->vertexAt(2)), QStringLiteral("70,50,0"));
    OdSmartPtr<OdDbPolyline> open = OdDbPolyline::cast(m_sample->entityAt(11));
    QVERIFY(!open->isClosed());
    QCOMPARE(point(open->vertexAt(1)), QStringLiteral("15,10,1.5"));
    // Asking past the last vertex throws OdError instead of returning a point.
    QVERIFY_EXCEPTION_THROWN(open->vertexAt(3), OdError);
    QVERIFY(OdDbLine::cast(m_sample->entityAt(4)).isNull());
}

namespace {

// A header as old writers put it: an early 0/ENDSEC after $HANDSEED, more
// variables, then the real 0/ENDSEC; a table and entities follow.
QByteArray earlyEndedHeaderDrawing()
{
    // $HANDSEED takes group 5 and is the last variable before the early 0/ENDSEC. $INSUNITS and
    // $CLAYER come after it and still count as header variables, as earlyEndedHeader checks.
    return QByteArray("999\ndxflib 2.0.4.8\n  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  9\n$HANDSEED\n  5\nFFFF\n"
                      "  0\nENDSEC\n  9\n$INSUNITS\n 70\n4\n  9\n$CLAYER\n  8\nWalls\n  0\nENDSEC\n"
                      "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n  0\nLAYER\n  2\nWalls\n 62\n1\n  0\nENDTAB\n"
                      "  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\nWalls\n 10\n0.0\n 11\n1.0\n"
                      "  0\nENDSEC\n  0\nEOF\n");
}

} // namespace

void DxfReaderTest::roundTrip_data()
{
    // Each row is read, written, read again and written again. The first write must equal the row,
    // so every row is a drawing the writer reproduces exactly, odd forms included.
    QTest::addColumn<QByteArray>("drawing");
    QTest::newRow("sample") << sampleBytes();
    QTest::newRow("LF line ends, codes not padded")
        << QByteArray("0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nA\n10\n1.5\n0\nENDSEC\n0\nEOF\n");
    QTest::newRow("LF line ends, codes padded")
        << QByteArray("  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\nA\n 10\n1.5\n1071\n7\n  0\nENDSEC\n  0\nEOF\n");
    QTest::newRow("CR LF line ends, codes not padded")
        << QByteArray("999\r\nmade by hand\r\n0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n");
    QTest::newRow("values kept as written")
        << QByteArray("  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nTEXT\r\n  1\r\n  blanks around  \r\n"
                      " 40\r\n2.50000\r\n  1\r\n\r\n 62\r\n  -3\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n");
    // The byte-order mark opens the bytes and must come back in front of the first line.
    QTest::newRow("UTF-8 text and a byte-order mark")
        << QByteArray("\xEF\xBB\xBF" "0\nSECTION\n2\nENTITIES\n0\nTEXT\n1\n\xC3\xA9t\xC3\xA9 \xE5\x8C\x96\n0\nENDSEC\n0\nEOF\n");
    QTest::newRow("sections, tables and records kept unread")
        << QByteArray("999\ncomment\n0\nSECTION\n2\nCLASSES\n0\nCLASS\n1\nX\n0\nENDSEC\n0\nSECTION\n2\nTABLES\n"
                      "0\nTABLE\n2\nSTYLE\n0\nSTYLE\n2\nStandard\n0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n"
                      "0\nBLOCK\n2\nB\n0\nLINE\n8\n0\n0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nOBJECTS\n0\nDICTIONARY\n"
                      "5\nC\n102\n{ACAD_REACTORS\n102\n}\n0\nENDSEC\n0\nEOF\n");
    // Without a final line end, the last value ends at the end of the bytes, and the writer must
    // not add a line end.
    QTest::newRow("no trailing line end") << QByteArray("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n0\nEOF");
    // By the rule in valueEndingInCr, the section name "\r\r\n" is a lone CR, which must be kept
    // as the value rather than taken as part of the line end.
    QTest::newRow("section name of a CR and LF line ends") << QByteArray("0\nSECTION\n2\n\r\r\n0\nENDSEC\n0\nEOF");
    QTest::newRow("section name ending in a CR") << QByteArray("0\nSECTION\n2\nX\r\r\n0\nENDSEC\n0\nEOF");
    QTest::newRow("value ending in a CR among LF lines")
        << QByteArray("0\nSECTION\n2\nENTITIES\n0\nTEXT\n1\nSample room\r\n0\nENDSEC\n0\nEOF\n");
    QTest::newRow("comment of a lone CR, CR LF lines")
        << QByteArray("999\r\n\r\r\n0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n");
    QTest::newRow("comment of a lone CR, LF lines")
        << QByteArray("999\n\r\n0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n");
    QTest::newRow("mixed line ends, mostly LF")
        << QByteArray("0\r\nSECTION\r\n2\nENTITIES\n0\nLINE\n8\nA\r\n10\n1.5\n0\nENDSEC\n0\nEOF\n");
    QTest::newRow("mixed line ends, mostly CR LF")
        << QByteArray("0\nSECTION\n2\r\nENTITIES\r\n0\r\nLINE\r\n8\nA\r\n10\r\n1.5\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n");
    // Group codes may carry a tab, blanks on either side or a leading zero (020 is code 20). Each
    // code line is written back as it was, not normalised.
    QTest::newRow("codes with a tab and odd padding")
        << QByteArray("  0\nSECTION\n  2\nENTITIES\n\t0\nLINE\n8\nA\n 10 \n1.5\n020\n2.5\n   0\nENDSEC\n  0\nEOF\n");
    QTest::newRow("header ended early by an old writer") << earlyEndedHeaderDrawing();
    // A LINE record sits inside the header before its early end, and $B follows the first
    // 0/ENDSEC.
    QTest::newRow("header with a record of its own, ended early")
        << QByteArray("0\nSECTION\n2\nHEADER\n9\n$A\n1\nx\n0\nLINE\n8\n0\n0\nENDSEC\n9\n$B\n1\ny\n0\nENDSEC\n0\nEOF\n");
    // Negative codes, and zero spelled " -0" or "00", are read and written back in their own
    // spelling.
    QTest::newRow("negative codes, zeros and signs")
        << QByteArray("  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n -1\nx\n-2\ny\n -0\nLINE\n 00\nz\n1071\n1\n0\nz\n"
                      "  0\nENDSEC\n  0\nEOF\n");
    // The 0x1A byte after 0/EOF is kept and written back; changeAltersOnlyItsLines relies on the
    // same.
    QTest::newRow("DOS end-of-file mark after EOF")
        << QByteArray("0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n\x1A");
    // What follows 0/EOF is not read as groups but kept byte for byte.
    QTest::newRow("lines after EOF")
        << QByteArray("0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\nsaved by hand\n0\nLINE\n\0\n", 57);
    // The last line's CR without an LF stays as written.
    QTest::newRow("EOF line ending in a CR without its LF")
        << QByteArray("0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nENDSEC\r\n0\r\nEOF\r");
}

void DxfReaderTest::roundTrip()
{
    QFETCH(QByteArray, drawing);
    OdDbDatabasePtr first = readBytes(drawing);
    const QByteArray written = writeBytes(first);
    OdDbDatabasePtr second = readBytes(written);
    // Comparing the second read with the first catches any group the writer drops, reorders or
    // rewrites.
    QCOMPARE(allTags(second), allTags(first));
    QCOMPARE(second->numEntities(), first->numEntities());
    QCOMPARE(second->numLayers(), first->numLayers());
    // Writing the second read must give the same bytes as the first write, so a read in between
    // changes nothing.
    QCOMPARE(writeBytes(second), written);
    // Written back in the form it was read in (each line's end and code
    // padding, byte-order mark, what follows 0/EOF): the same bytes.
    QCOMPARE(written, drawing);
}

// A CR before an LF is the line's end, also among LF lines; a CR before that
// one belongs to the value.
void DxfReaderTest::valueEndingInCr_data()
{
    QTest::addColumn<QByteArray>("drawing");
    QTest::addColumn<QByteArray>("text");
    // "Sample room\r\n" among LF lines gives "Sample room", since the CR belongs to the line end.
    // With "\r\r\n", one CR stays in the value.
    QTest::newRow("LF lines") << QByteArray("0\nSECTION\n2\nENTITIES\n0\nTEXT\n1\nSample room\r\n0\nENDSEC\n0\nEOF\n")
                              << QByteArray("Sample room");
    QTest::newRow("LF lines, two CRs") << QByteArray("0\nSECTION\n2\nENTITIES\n0\nTEXT\n1\nSample room\r\r\n0\nENDSEC\n0\nEOF\n")
                                       << QByteArray("Sample room\r");
    QTest::newRow("CR LF lines")
        << QByteArray("0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nTEXT\r\n1\r\nSample room\r\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n")
        << QByteArray("Sample room\r");
    QTest::newRow("CR LF lines, CR LF end") << QByteArray("0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nTEXT\r\n1\r\nSample room\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n")
                                            << QByteArray("Sample room");
}

void DxfReaderTest::valueEndingInCr()
{
    QFETCH(QByteArray, drawing);
    QFETCH(QByteArray, text);
    OdDbDatabasePtr database = readBytes(drawing);
    QCOMPARE(database->numEntities(), 1);
    const OdDxfTagList &tags = database->entityAt(0)->tags();
    // odDxfFind gives the index of the group with code 1, cast to size_t. The value is compared as
    // raw bytes, so a CR kept in it shows.
    QCOMPARE(QByteArray::fromStdString(tags[size_t(odDxfFind(tags, 1))].value), text);
}

// Lines ending in CR CR LF (a CR LF file converted once more): the CR left
// in a number's value is blank around it, so the number still reads.
void DxfReaderTest::numbersEndingInCr_data()
{
    QTest::addColumn<QByteArray>("drawing");
    QTest::newRow("CR CR LF lines")
        << QByteArray("0\r\r\nSECTION\r\r\n2\r\r\nENTITIES\r\r\n0\r\r\nLINE\r\r\n8\r\r\nA\r\r\n10\r\r\n1.5\r\r\n"
                      "11\r\r\n-2.25\r\r\n62\r\r\n3\r\r\n0\r\r\nENDSEC\r\r\n0\r\r\nEOF\r\r\n");
    QTest::newRow("LF lines, blanks and CRs after the numbers")
        << QByteArray("0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nA\n10\n1.5 \r\r\n11\n-2.25\t\r\r\n62\n 3\r\r\n"
                      "0\nENDSEC\n0\nEOF\n");
}

void DxfReaderTest::numbersEndingInCr()
{
    QFETCH(QByteArray, drawing);
    OdDbDatabasePtr database = readBytes(drawing);
    QCOMPARE(database->numEntities(), 1);
    // Each number reads despite the CR, blank or tab after it: 1.5 and -2.25 come out exactly, and
    // colour " 3" reads as 3.
    OdSmartPtr<OdDbLine> line = OdDbLine::cast(database->entityAt(0).get());
    QVERIFY(!line.isNull());
    QCOMPARE(line->startPoint().x, 1.5);
    QCOMPARE(line->endPoint().x, -2.25);
    QCOMPARE(line->colorIndex(), 3);
    // The same bytes come back, so the CRs and blanks are stored in the values and only ignored
    // when the numbers are parsed.
    QCOMPARE(writeBytes(database), drawing);
}

// A drawing whose first 64 KiB end in LF and whose entities end in CR LF:
// the entities keep their places and layer, and the drawing is written back
// byte for byte.
void DxfReaderTest::crLfLinesAfterLfLines()
{
    const QByteArray drawing = pieceddrawing::drawing();
    OdDbDatabasePtr database = readBytes(drawing);
    // One LINE plus one TEXT entity for each stored text.
    QCOMPARE(database->numEntities(), 1 + pieceddrawing::storedTexts().size());
    OdSmartPtr<OdDbLine> line = OdDbLine::cast(database->entityAt(0).get());
    QVERIFY(!line.isNull());
    QCOMPARE(line->endPoint().x, 100.0);
    QCOMPARE(qs(line->layer()), QStringLiteral("RED"));
    QVERIFY(!database->findLayer(line->layer()).isNull());
    for (int i = 0; i < pieceddrawing::shownTexts().size(); ++i) {
        OdSmartPtr<OdDbText> text = OdDbText::cast(database->entityAt(1 + i).get());
        QVERIFY(!text.isNull());
        QCOMPARE(qs(text->textString()), pieceddrawing::shownTexts()[i]);
        // Only the y of each position is compared with the expected one.
        QCOMPARE(text->position().y, pieceddrawing::textPosition(i).y());
        QCOMPARE(text->height(), pieceddrawing::kTextHeight);
    }
    QCOMPARE(writeBytes(database), drawing);
}

// A changed drawing changes only the lines of what changed: the other lines
// keep their own ends and code padding, and a new group takes the drawing's form.
void DxfReaderTest::changeAltersOnlyItsLines()
{
    // Each line has its own form: the tab-padded code ends in LF, the layer value in LF, " 10 "
    // has blanks on both sides, the rest end in CR LF, and a 0x1A follows EOF.
    const QByteArray drawing("  0\r\nSECTION\r\n  2\r\nENTITIES\r\n\t0\nLINE\r\n  8\r\nA\n 10 \r\n1.5\r\n"
                             "  0\r\nENDSEC\r\n  0\r\nEOF\r\n\x1A");
    OdDbDatabasePtr database = readBytes(drawing);
    OdDbEntityPtr line = database->entityAt(0);
    OdDxfTagList tags = line->tags();
    // Only the layer and x values are changed, in place, so their lines keep their ends: "Walls"
    // still ends in LF.
    tags[size_t(odDxfFind(tags, 8))].value = "Walls";
    tags[size_t(odDxfFind(tags, 10))].value = "2.5";
    // Group 62 has no line of its own to copy; it is written as " 62\r\n1\r\n" after the record's
    // last group.
    tags.push_back(OdDxfTag{62, "1"});
    line->setTags(tags);
    QCOMPARE(writeBytes(database),
             QByteArray("  0\r\nSECTION\r\n  2\r\nENTITIES\r\n\t0\nLINE\r\n  8\r\nWalls\n 10 \r\n2.5\r\n 62\r\n1\r\n"
                        "  0\r\nENDSEC\r\n  0\r\nEOF\r\n\x1A"));
}


// A header ended early and continued up to a second 0/ENDSEC opens with all
// its variables, and is written back as it was.
void DxfReaderTest::earlyEndedHeader()
{
    const QByteArray drawing = earlyEndedHeaderDrawing();
    OdDbDatabasePtr database = readBytes(drawing);
    QCOMPARE(database->insUnits(), 4);
    QCOMPARE(qs(database->currentLayer()), QStringLiteral("Walls"));
    QCOMPARE(qs(database->acadVersion()), QStringLiteral("AC1015"));
    // $HANDSEED is held once, though its section was ended and then continued.
    QCOMPARE(database->headerVariable(OdString(L"$HANDSEED")).size(), size_t(1));
    QCOMPARE(database->numLayers(), 1);
    QCOMPARE(database->numEntities(), 1);
    // The early 0/ENDSEC is written back where it was.
    QCOMPARE(writeBytes(database), drawing);
}

// The open counts entities: a polyline's vertices, an insert's attributes and
// the ends of their lists belong to their entity.
void DxfReaderTest::subRecordsAreNoEntities()
{
    // The polyline takes its two VERTEX records and its SEQEND; the insert takes its ATTRIB and
    // its SEQEND.
    OdDbDatabasePtr database = readBytes(
        "0\nSECTION\n2\nENTITIES\n0\nPOLYLINE\n66\n1\n0\nVERTEX\n10\n0\n0\nVERTEX\n10\n1\n0\nSEQEND\n"
        "0\nINSERT\n2\nB\n66\n1\n0\nATTRIB\n1\nx\n0\nSEQEND\n0\nLINE\n0\nENDSEC\n0\nEOF\n");
    QCOMPARE(database->numEntities(), 3);
    QCOMPARE(qs(database->entityAt(0)->dxfName()), QStringLiteral("POLYLINE"));
    QCOMPARE(qs(database->entityAt(1)->dxfName()), QStringLiteral("INSERT"));
    QCOMPARE(qs(database->entityAt(2)->dxfName()), QStringLiteral("LINE"));
    // The 11 records are SECTION, POLYLINE, two VERTEX, SEQEND, INSERT, ATTRIB, SEQEND, LINE,
    // ENDSEC and EOF. numRecords counts markers and sub-records, numEntities only the three
    // entities.
    QCOMPARE(database->numRecords(), 11);
}

void DxfReaderTest::malformed_data()
{
    QTest::addColumn<QByteArray>("drawing");
    QTest::addColumn<QString>("message");
    const QByteArray entities("0\nSECTION\n2\nENTITIES\n");
    QTest::newRow("empty file") << QByteArray() << "Line 1: the drawing is empty";
    QTest::newRow("groups after the end of a section")
        << entities + "0\nENDSEC\n8\nA\n9\n$X\n0\nENDSEC\n0\nEOF\n"
        << "Line 7: group 8 after 0/ENDSEC of the section \"ENTITIES\"; 0/SECTION or 0/EOF expected";
    QTest::newRow("header ended early, then a stray record")
        << QByteArray("0\nSECTION\n2\nHEADER\n0\nENDSEC\n9\n$X\n0\nLINE\n0\nEOF\n")
        << "Line 7: group 9 after 0/ENDSEC of the section \"HEADER\"; 0/SECTION or 0/EOF expected";
    QTest::newRow("classic Mac OS lines") << QByteArray("0\rSECTION\r2\rENTITIES\r0\rENDSEC\r0\rEOF\r")
                                          << "Line 1: the lines end in a CR alone (a classic Mac OS text file); the "
                                             "reader takes lines that end in LF or CR LF";
    // The same message is expected for both byte orders and for UTF-16 without a mark.
    const QString utf16 = "Line 1: the drawing is UTF-16 text; the reader takes 8-bit text (UTF-8 or the code page the "
                          "header names): save it as ASCII DXF";
    QTest::newRow("UTF-16 with its mark") << QByteArray("\xFF\xFE" "0\0\n\0S\0", 8) << utf16;
    QTest::newRow("UTF-16 big-endian with its mark") << QByteArray("\xFE\xFF\0" "0\0\n\0S", 8) << utf16;
    QTest::newRow("UTF-16 without a mark") << QByteArray("0\0\n\0S\0", 6) << utf16;
    // A byte-order mark alone counts as empty, as if there were no bytes.
    QTest::newRow("only a byte-order mark") << QByteArray("\xEF\xBB\xBF") << "Line 1: the drawing is empty";
    QTest::newRow("odd number of lines") << entities + "0\nENDSEC\n0"
                                         << "Line 8: value expected after group code 0, found the end of the file";
    QTest::newRow("non-numeric group code") << entities + "0\nLINE\nabc\n0\n"
                                            << "Line 7: group code expected, found \"abc\"";
    QTest::newRow("group code with a fraction") << entities + " 10.5\n1\n" << "Line 5: group code expected, found \" 10.5\"";
    QTest::newRow("empty group code line") << entities + "\n0\n" << "Line 5: group code expected, found \"\"";
    // 99999 is a well-formed number, so the fault reported is its range, not its form.
    QTest::newRow("group code out of range") << entities + "99999\nx\n" << "Line 5: group code 99999 is out of range";
    QTest::newRow("value too long") << entities + "0\nTEXT\n1\n" + QByteArray(4097, 'a') + "\n"
                                    << "Line 8: value longer than 4096 bytes";
    QTest::newRow("missing EOF") << entities + "0\nENDSEC\n" << "Line 7: the drawing ends without 0/EOF";
    QTest::newRow("truncated in a section") << entities + "0\nLINE\n8\n0\n10\n1."
                                            << "Line 11: the drawing ends inside the section \"ENTITIES\" "
                                               "(0/ENDSEC missing)";
    QTest::newRow("binary DXF header") << QByteArray("AutoCAD Binary DXF\r\n\x1a\x00\x00\x00SECTION", 30)
                                       << "Line 1: binary DXF is not read; save the drawing as ASCII DXF";
    QTest::newRow("zero byte") << QByteArray("0\nSECTION\n2\nHEA\0DER\n", 21)
                               << "Line 4: a zero byte; this is not a text drawing";
    QTest::newRow("drawing of another format") << QByteArray("AC1015\x00\x00\x00", 9)
                                               << "Line 1: a zero byte; this is not a text drawing";
    QTest::newRow("first group not 0") << QByteArray("8\nLayer\n") << "Line 1: group 0 expected at the start of the drawing";
    QTest::newRow("entity outside a section") << QByteArray("0\nLINE\n")
                                              << "Line 1: 0/SECTION or 0/EOF expected, found group 0 \"LINE\"";
    QTest::newRow("section without a name") << QByteArray("0\nSECTION\n0\nENDSEC\n0\nEOF\n")
                                            << "Line 1: section name (group 2) expected after 0/SECTION";
    QTest::newRow("section not closed") << entities + "0\nSECTION\n2\nHEADER\n"
                                        << "Line 5: the section \"ENTITIES\" is not closed (0/ENDSEC missing)";
    QTest::newRow("table not closed") << QByteArray("0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nENDSEC\n")
                                      << "Line 9: the table \"LAYER\" is not closed (0/ENDTAB missing)";
    QTest::newRow("table end without table") << QByteArray("0\nSECTION\n2\nTABLES\n0\nENDTAB\n")
                                             << "Line 5: 0/ENDTAB without 0/TABLE";
    QTest::newRow("entity without a type") << entities + "0\nLINE\n0\n\n0\nENDSEC\n0\nEOF\n"
                                           << "Line 7: group 0 without a record type";
    // A type made only of blanks, ending in CR LF, counts as no type.
    QTest::newRow("type of blanks") << entities + "0\n   \r\n" << "Line 5: group 0 without a record type";
    QTest::newRow("first record without a type") << QByteArray("0\n\n0\n\n") << "Line 1: group 0 without a record type";
    const QByteArray sample = sampleBytes();
    // The cut keeps "LWPO". The lines before it are counted by their LFs, plus one for the cut
    // line and one for the line after it, where the end is found.
    QTest::newRow("sample cut after its entities began")
        << sample.left(sample.indexOf("LWPOLYLINE") + 4)
        << QStringLiteral("Line %1: the drawing ends inside the section \"ENTITIES\" (0/ENDSEC missing)")
               .arg(sample.left(sample.indexOf("LWPOLYLINE")).count('\n') + 2);
}

void DxfReaderTest::malformed()
{
    QFETCH(QByteArray, drawing);
    QFETCH(QString, message);
    // The database first holds the sample, so the checks below show that a failed read also clears
    // what was there before.
    OdDbDatabasePtr database = readBytes(sampleBytes());
    QVERIFY(database->numRecords() > 0);
    OdStreamBufPtr stream = OdRxObjectImpl<OdMemoryStream>::createObject(drawing.toStdString());
    try {
        database->readFile(stream.get());
        QFAIL("the drawing was read");
    } catch (const OdError &error) {
        QCOMPARE(qs(error.description()), message);
        // Each malformed drawing fails with eInvalidInput, whatever its message.
        QCOMPARE(error.code(), eInvalidInput);
    }
    // A failed read leaves the database empty, not half read.
    QCOMPARE(database->numRecords(), 0);
    QCOMPARE(database->numEntities(), 0);
    QCOMPARE(database->numLayers(), 0);
}

void DxfReaderTest::unsizedStream()
{
    OdStreamBufPtr stream = OdRxObjectImpl<UnsizedStream>::createObject(sampleBytes());
    OdDbDatabasePtr database = OdDbDatabase::createObject();
    database->readFile(stream.get());
    // Read byte by byte, the sample gives the same groups as the file read in initTestCase.
    QCOMPARE(allTags(database), allTags(m_sample));
}

void DxfReaderTest::tooLarge()
{
    // The size must be refused before any read, since any read of this stream throws a different
    // error.
    OdStreamBufPtr stream = OdRxObjectImpl<HugeStream>::createObject();
    OdDbDatabasePtr database = OdDbDatabase::createObject();
    try {
        database->readFile(stream.get());
        QFAIL("the drawing was read");
    } catch (const OdError &error) {
        QCOMPARE(qs(error.description()), QStringLiteral("The drawing is larger than 256 MiB; it is not read."));
    }
}

// The records a drawing makes are held to a multiple of its size: files of the
// same size pass or fail by what their records cost, not by their bytes.
void DxfReaderTest::memoryBudget_data()
{
    QTest::addColumn<QByteArray>("drawing");
    QTest::addColumn<int>("entities"); // -1: refused
    QByteArray lines;
    for (int i = 0; i < 6000; ++i)
        lines += realisticLine(i);
    // 6000 lines in the form realisticLine gives, handles and layer included.
    QTest::newRow("realistic lines") << entitiesOf(lines, 1) << 6000;
    // A polyline whose vertices are written as short as they can be.
    QByteArray vertices = "0\nLWPOLYLINE\n8\n0\n90\n50000\n";
    for (int i = 0; i < 50000; ++i)
        vertices += "10\n" + QByteArray::number(i % 10) + "\n20\n0\n";
    QTest::newRow("short vertex values") << entitiesOf(vertices, 1) << 1;
    // Lines and points written as tersely as DXF allows.
    QTest::newRow("terse lines") << entitiesOf("0\nLINE\n5\n1F\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n", 6000)
                                 << 6000;
    QTest::newRow("terse points") << entitiesOf("0\nPOINT\n8\n0\n10\n0\n20\n0\n30\n0\n", 10000) << 10000;
    // Each "0\nX\n" record is four bytes and each "0\nLINE\n" record seven, so these files hold
    // many records for their size and must be refused.
    QTest::newRow("tiny entity records") << entitiesOf("0\nX\n", 110000) << -1;
    QTest::newRow("tiny line records") << entitiesOf("0\nLINE\n", 65000) << -1;
}

void DxfReaderTest::memoryBudget()
{
    QFETCH(QByteArray, drawing);
    QFETCH(int, entities);
    // Sized so that the budget of the file's size decides, not the least budget.
    QVERIFY(quint64(drawing.size()) * OdDbDatabase::kRecordBytesPerFileByte > 3 * OdDbDatabase::kMinRecordBudget);
    OdStreamBufPtr stream = OdRxObjectImpl<OdMemoryStream>::createObject(drawing.toStdString());
    OdDbDatabasePtr database = OdDbDatabase::createObject();
    try {
        database->readFile(stream.get());
        // An expected count of -1 marks a drawing that must be refused, so a successful read fails
        // the row.
        QVERIFY2(entities >= 0, "the drawing was read");
        QCOMPARE(database->numEntities(), entities);
    } catch (const OdError &error) {
        QVERIFY2(entities < 0, qPrintable(qs(error.description())));
        QVERIFY2(QRegularExpression("^Line [1-9][0-9]*: the drawing's records need more than 16 times the file's size "
                                    "in memory \\(too many tiny records\\); it is not read$")
                     .match(qs(error.description()))
                     .hasMatch(),
                 qPrintable(qs(error.description())));
        // A refused drawing leaves no records behind.
        QCOMPARE(database->numRecords(), 0);
    }
}

// The reader reports its progress to the meter of the database's services:
// started and stopped once, also when the drawing is malformed, and stepped by
// the share of the bytes read.
void DxfReaderTest::meterFollowsTheRead_data()
{
    QTest::addColumn<QByteArray>("drawing");
    QTest::addColumn<QStringList>("calls"); // consecutive steps as one "steps" entry
    QTest::addColumn<int>("minSteps");
    QTest::addColumn<int>("maxSteps");
    // The calls each row expects once steps are merged, in order.
    const QStringList all{"start Reading the drawing", "limit 100", "steps", "stop"};
    // The sample is read whole and steps the meter exactly 100 times.
    QTest::newRow("sample") << sampleBytes() << all << 100 << 100;
    QByteArray lines;
    for (int i = 0; i < 100; ++i)
        lines += realisticLine(i);
    const QByteArray drawing = entitiesOf(lines, 1);
    // Broken at three quarters of its bytes: the steps end about there.
    const int broken = drawing.lastIndexOf("\n 10\n", drawing.size() * 3 / 4);
    QTest::newRow("malformed") << drawing.left(broken) + "\nx" + drawing.mid(broken) << all << 70 << 76;
    // Empty bytes still start, limit and stop the meter, with no step, even though the read
    // throws.
    QTest::newRow("empty") << QByteArray() << QStringList{"start Reading the drawing", "limit 100", "stop"} << 0 << 0;
}

void DxfReaderTest::meterFollowsTheRead()
{
    QFETCH(QByteArray, drawing);
    QFETCH(QStringList, calls);
    QFETCH(int, minSteps);
    QFETCH(int, maxSteps);
    OdStaticRxObject<MeterServices> services;
    OdStreamBufPtr stream = OdRxObjectImpl<OdMemoryStream>::createObject(drawing.toStdString());
    OdDbDatabasePtr database = OdDbDatabase::createObject();
    database->setAppServices(&services);
    try {
        database->readFile(stream.get());
        // maxSteps doubles as the expected outcome: a row with 100 must read, and any lower value
        // must throw.
        QCOMPARE(maxSteps, 100);
    } catch (const OdError &error) {
        QVERIFY2(maxSteps < 100, qPrintable(qs(error.description())));
    }
    QStringList seen = services.calls;
    // Collapses the merged entry to "steps" so the order of calls is compared here, while the
    // count is checked against the bounds below.
    seen.replaceInStrings(QRegularExpression("^steps .*"), "steps");
    QCOMPARE(seen, calls);
    QVERIFY2(services.steps >= minSteps && services.steps <= maxSteps, qPrintable(QString::number(services.steps)));
    // The meter is given back once per read, also after a throw.
    QCOMPARE(services.released, 1);
}

// Reading by file name names the drawing in the meter's text; a plotting loop
// drives the meter through the same scope.
void DxfReaderTest::meterScope()
{
    OdStaticRxObject<MeterServices> services;
    // Read by file name, the meter text carries only the file's name, without its folder.
    services.readFile(od(samplePath()));
    QCOMPARE(services.calls.first(), QStringLiteral("start Reading sample.dxf"));
    QCOMPARE(services.calls.last(), QStringLiteral("stop"));

    services.calls.clear();
    // The step count runs on across calls, so it is reset to count only what the scope sends.
    services.steps = 0;
    {
        // With limit 3, five steps send three ("steps 3"). setLimit(-1) sends "limit 0".
        // advanceTo(1, 4) and advanceTo(2, 4) move to 25 and then 50 of 100, which MeterServices
        // adds to the earlier 3 as "steps 53". advanceTo(1, 0) sends nothing, and leaving the
        // block sends "stop".
        OdDbMeterScope meter(&services, OdString(L"Plotting"), 3);
        for (int i = 0; i < 5; ++i) // steps beyond the limit are not passed on
            meter.step();
        meter.setLimit(-1); // no limit: the meter reads it as 100
        meter.advanceTo(1, 4);
        meter.advanceTo(2, 4);
        meter.advanceTo(1, 0); // no total, no step
    }
    QCOMPARE(services.calls, (QStringList{"start Plotting", "limit 3", "steps 3", "limit 0", "steps 53", "stop"}));
    // Two meters were handed out: one by readFile and one by the scope.
    QCOMPARE(services.released, 2);
    // Services without a meter: nothing to drive, nothing fails.
    OdDbMeterScope(nullptr, OdString(L"Nothing"), 5).step();
}

void DxfReaderTest::fileErrors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("no name") << "" << int(eNoFileName) << "No filename";
    // A 20000-character name is shortened in the message to its first and last 100 characters
    // around "...", and the message states the 4096 limit.
    QTest::newRow("huge file name") << QString(20000, QLatin1Char('n')) << int(eNoFileName)
                                    << "No filename: " + QString(100, QLatin1Char('n')) + "..."
                                           + QString(100, QLatin1Char('n'))
                                           + " (the name is longer than 4096 characters)";
    // "<temp>" in a message is replaced with the test folder's path before comparing.
    QTest::newRow("missing file") << "missing.dxf" << int(eFileNotFound) << "File not found: <temp>/missing.dxf";
    QTest::newRow("folder") << "folder.dxf" << int(eCantOpenFile) << "Can't open file: <temp>/folder.dxf (not a regular file)";
    QTest::newRow("malformed file") << "bad.dxf" << int(eInvalidInput) << "Line 3: group code expected, found \"x\"";
}

void DxfReaderTest::fileErrors()
{
    QFETCH(QString, name);
    QFETCH(int, code);
    QFETCH(QString, message);
    // The folder and bad.dxf are made in every row. mkpath succeeds when the folder exists and
    // WriteOnly truncates the file, so the rows do not depend on their order.
    QDir(m_temp.path()).mkpath(QStringLiteral("folder.dxf"));
    QFile bad(m_temp.filePath(QStringLiteral("bad.dxf")));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("0\nSECTION\nx\nHEADER\n");
    bad.close();
    // Short names go under the test folder. The empty name and the 20000-character one are passed
    // as they are, so their messages hold no folder.
    const QString path = name.size() < 100 && !name.isEmpty() ? m_temp.filePath(name) : name;
    try {
        m_services.readFile(od(path));
        QFAIL("the file was read");
    } catch (const OdError &error) {
        QCOMPARE(qs(error.description()), QString(message).replace(QStringLiteral("<temp>"), m_temp.path()));
        QCOMPARE(int(error.code()), code);
    }
}

void DxfReaderTest::streamFromSystemServices()
{
    OdStaticRxObject<MemoryServices> services;
    services.bytes = sampleBytes();
    // odInitialize installs the services for the whole process. They are removed on both paths
    // before QFAIL returns, since initTestCase and dxfWriter require that no system services are
    // set.
    odInitialize(&services);
    OdDbDatabasePtr database;
    try {
        // No file of this name exists; the services hand out the sample whatever the name.
        database = m_services.readFile(OdString(L"in memory.dxf"));
    } catch (const OdError &error) {
        odUninitialize();
        QFAIL(error.what());
    }
    odUninitialize();
    // A single request shows that readFile opened the name once and through the services, not with
    // its own stream.
    QCOMPARE(services.requests, QStringList{"in memory.dxf 80000000 32 3"});
    QCOMPARE(qs(database->getFilename()), QStringLiteral("in memory.dxf"));
    QCOMPARE(allTags(database), allTags(m_sample));
}

void DxfReaderTest::editedRecordsAreWritten()
{
    OdDbDatabasePtr database = readBytes(sampleBytes());
    OdDbEntityPtr line = database->entityAt(0);
    OdDxfTagList tags = line->tags();
    tags[size_t(odDxfFind(tags, 8))].value = "Doors";
    // The value "  5" is stored with its blanks, yet colorIndex reads 5 after the reread below.
    tags.push_back(OdDxfTag{62, "  5"});
    line->setTags(tags);
    // setTags marks the database changed.
    QVERIFY(database->isModified());

    // A record cannot change its kind.
    OdDxfTagList circle = tags;
    // front() is the record's group 0, its type, so this tries to turn the LINE into a CIRCLE.
    circle.front().value = "CIRCLE";
    QVERIFY_EXCEPTION_THROWN(line->setTags(circle), OdError);
    // An empty list has no type at all and is refused as well.
    QVERIFY_EXCEPTION_THROWN(line->setTags(OdDxfTagList()), OdError);
    QCOMPARE(qs(line->dxfName()), QStringLiteral("LINE"));
    // Nor can a value hold what would end its line or the drawing's text.
    for (const std::string &value : {std::string("two\nlines"), std::string("zero\0byte", 10)}) {
        OdDxfTagList broken = tags;
        broken[size_t(odDxfFind(broken, 8))].value = value;
        QVERIFY_EXCEPTION_THROWN(line->setTags(broken), OdError);
    }
    // The refused calls leave the last accepted tags in place.
    QCOMPARE(qs(line->layer()), QStringLiteral("Doors"));

    const QByteArray written = writeBytes(database);
    // Writing clears the changed mark.
    QVERIFY(!database->isModified());
    OdDbDatabasePtr again = readBytes(written);
    QCOMPARE(qs(again->entityAt(0)->layer()), QStringLiteral("Doors"));
    QCOMPARE(again->entityAt(0)->colorIndex(), 5);
    QCOMPARE(allTags(again), allTags(database));

    // A record held after its database has gone no longer points at it.
    database.release();
    QVERIFY(!line->database());
    QCOMPARE(qs(line->layer()), QStringLiteral("Doors"));
}

// The DXF writer on its own (no system services): the sample written back is
// the file it was read from, byte for byte; a file written over keeps its mode;
// a write that fails leaves the old file, no temporary file and the drawing
// still marked changed.
void DxfReaderTest::dxfWriter_data()
{
    QTest::addColumn<QString>("target");   // under the test's folder
    QTest::addColumn<QString>("existing"); // "file", "folder" or "" (none)
    QTest::addColumn<int>("limit");        // a file-size limit, 0 for none
    QTest::addColumn<bool>("written");
    QTest::newRow("new file") << "w/new.dxf" << "" << 0 << true;
    QTest::newRow("over a file") << "w/old.dxf" << "file" << 0 << true;
    QTest::newRow("folder missing") << "w/missing/x.dxf" << "" << 0 << false;
    QTest::newRow("a folder of that name") << "w/dir.dxf" << "folder" << 0 << false;
    QTest::newRow("disk full") << "w/full.dxf" << "file" << 1024 << false;
}

void DxfReaderTest::dxfWriter()
{
    QFETCH(QString, target);
    QFETCH(QString, existing);
    QFETCH(int, limit);
    QFETCH(bool, written);
    // The writer opens files on its own here; streamFromSystemServices removes its services so
    // this holds.
    QVERIFY(!odrxSystemServices());
    const QString path = m_temp.filePath(target);
    // Only "w" is created; the "folder missing" row's subfolder never exists, so its write must
    // fail.
    QDir(m_temp.path()).mkpath(QStringLiteral("w"));
    const QByteArray old("old\n");
    if (existing == QLatin1String("file")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(old);
        file.close();
        // Owner read-write plus other read, so the check after a write over the file can tell
        // whether the mode was kept.
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    } else if (existing == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    }
    // The entries of "w" before the write; a failed write must leave exactly these, with no
    // temporary file added.
    const QStringList before = QDir(m_temp.filePath(QStringLiteral("w"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    OdDbDatabasePtr database = m_services.readFile(od(samplePath()));
    // Marked changed so the test can see a successful write clear the mark and a failed one keep
    // it.
    database->setModified(true);
    OdDbFileWriterPtr writer = OdDbDxfWriter::createObject();
    // Only drawings are written.
    QVERIFY(!writer->write(OdRxDictionary::createObject().get(), od(path), 0));

    bool ok = false;
    QString error;
    {
        // The limit lives only for this block, so the checks below run without it.
        std::unique_ptr<FileSizeLimit> limited(limit ? new FileSizeLimit(rlim_t(limit)) : nullptr);
        try {
            ok = writer->write(database.get(), od(path), 0);
        } catch (const OdError &e) {
            error = qs(e.description());
        }
    }
    // A failure may come as a false return or as an OdError. ok stays false either way, and the
    // error text is checked below.
    QCOMPARE(ok, written);
    QCOMPARE(database->isModified(), !written);
    const QStringList after = QDir(m_temp.filePath(QStringLiteral("w"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (written) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), sampleBytes());
        if (!existing.isEmpty())
            QCOMPARE(int(QFileInfo(path).permissions() & 0x7077),
                     int(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    } else {
        // The failure message names the target path.
        QVERIFY2(error.contains(path), qPrintable(error));
        QCOMPARE(after, before);
        if (existing == QLatin1String("file")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), old);
        }
    }
}

// A value longer than the reader takes (a name set that long) is not
// written: the save fails saying so and the file stays as it was; a
// recovery copy keeps it all the same.
void DxfReaderTest::valueTooLongToOpenAgain()
{
    // An earlier file at the path, which the failed save must leave as it is.
    const QString path = m_temp.filePath(QStringLiteral("long.dxf"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old\n");
    }
    OdDbDatabasePtr database = readBytes(sampleBytes());
    OdDbEntityPtr line = database->entityAt(0);
    OdDxfTagList tags = line->tags();
    // kMaxValueBytes + 1 bytes, one over the limit, which the message below reports as 4097.
    tags[size_t(odDxfFind(tags, 8))].value = std::string(size_t(OdDbDatabase::kMaxValueBytes) + 1, 'x');
    // setTags accepts the value; its length is checked when writing, not when editing.
    line->setTags(tags);
    OdDbFileWriterPtr writer = OdDbDxfWriter::createObject();
    QString error;
    try {
        writer->write(database.get(), od(path), 0);
    } catch (const OdError &e) {
        error = qs(e.description());
    }
    // The error names the path, the group code, the record type and the byte count.
    QVERIFY2(error.contains(path) && error.contains(QStringLiteral("group 8 of a LINE record holds 4097 bytes")),
             qPrintable(error));
    // The failed save keeps the changed mark.
    QVERIFY(database->isModified());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("old\n"));
    file.close();
    const QString copy = m_temp.filePath(QStringLiteral("long-recovery.dxf"));
    // kCreateNew with kBeyondReaderLimit writes the copy even though the reader would refuse it.
    QVERIFY(writer->write(database.get(), od(copy), OdDbDxfWriter::kCreateNew | OdDbDxfWriter::kBeyondReaderLimit));
    // The copy holds the long value whole, so it is larger than the limit on a single value.
    QVERIFY(QFileInfo(copy).size() > OdDbDatabase::kMaxValueBytes);
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(DxfReaderTest)
#include "tst_dxfreader.moc"
