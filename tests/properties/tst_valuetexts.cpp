/*
 * Tests the value-text helpers that turn colours, lineweights, transparencies and linetypes into
 * display text and back, plus the colours, swatches and choice lists built from them. A console
 * fake is registered once in initTestCase, while the property-system and view-system fakes are
 * registered only by tests that need them and are removed in cleanup. The console's current
 * database switches some texts between drawing and DGN wording, so cleanup resets it. Database
 * modules are loaded through BinFolderServices, which must be in place before any module or class
 * lookup.
 */
#include "DbTestDrawings.h"
#include "FakeConsole.h"
#include "OdqValueTexts.h"
#include "TestApplication.h"

#include <DbDatabaseModule.h>
#include <IqPropSystem.h>
#include <IqViewSystem.h>
#include <RxDynamicLinker.h>
#include <RxSystemServices.h>

#include <QtTest>

#include <cmath>

namespace {

// Finds database modules "X.tx" as "X_kvd.tx" in the program folder of the build.
class BinFolderServices : public OdRxSystemServices
{
public:
    // Maps the requested module name to a "_kvd" file in the folder named by QD_BIN_DIR and
    // returns null when that file does not exist, so a missing module fails the load instead of
    // being searched for elsewhere.
    OdRxModule *loadModule(const OdString &name, bool silent) override
    {
        QString file = QString::fromStdWString(name.str());
        // QString::replace changes every ".tx" in the name, not only the suffix.
        file.replace(QLatin1String(".tx"), QLatin1String("_kvd.tx"));
        const QString path = QString::fromLocal8Bit(qgetenv("QD_BIN_DIR")) + QLatin1Char('/') + file;
        if (!QFileInfo::exists(path))
            return nullptr;
        return loadModuleLib(OdString(path.toStdWString()), silent);
    }
};

// Property-system fake that keeps one cached colour palette per database, so tests can seed or
// inspect what colorToQColor stores there.
class FakePropSystem : public QObject, public IqPropSystem
{
    Q_OBJECT
    Q_INTERFACES(IqPropSystem)
public:
    QHash<OdRxObject *, OdArray<unsigned>> palettes;
    // QHash::operator[] inserts an empty palette the first time a database is asked for, so
    // callers always get a live reference.
    OdArray<unsigned> &palette(OdRxObject *database) override { return palettes[database]; }
    void forgetDatabase(OdRxObject *database) override { palettes.remove(database); }
    void *forward(void *, void *, void *, bool) override { return nullptr; }
    bool isDialogActive(void *) override { return false; }
};

// View fake whose database and background colour are set directly by byLayerFromViewBackground.
class FakeView : public IqView
{
public:
    QColor background;
    OdRxObject *db = nullptr;
    OdRxObject *database() override { return db; }
    QWidget *widget() override { return nullptr; }
    bool screenToWorld(const QPoint &, int, double *, int) override { return false; }
    void refresh(int) override {}
    QColor backgroundColor() const override { return background; }
};

class FakeViewSystem : public QObject, public IqViewSystem
{
    Q_OBJECT
    Q_INTERFACES(IqViewSystem)
public:
    FakeView view;
    IqView *viewAtPoint(const QPoint &, bool, bool) override { return nullptr; }
    // Hands out the single view only for the database assigned to it; a null database matches only
    // while no database is assigned.
    IqView *viewOfDatabase(OdRxObject *database, const QString &, int) override
    {
        return database == view.db ? &view : nullptr;
    }
    void updateViews(OdRxObject *) override {}
};

// Builds a colour from its packed 32-bit value, as the table tests store it.
OdCmEntityColor colorOf(quint32 value)
{
    OdCmEntityColor color;
    color.setColor(value);
    return color;
}

// Builds a transparency from its packed 32-bit value through serializeIn, the reverse of
// serializeOut used in the checks.
OdCmTransparency transparencyOf(quint32 value)
{
    OdCmTransparency t;
    t.serializeIn(value);
    return t;
}

// A drawing with a linetype table: ByBlock, ByLayer, Continuous, an erased DASHED and Center.
QByteArray drawingWithLinetypes()
{
    // Each record's group-5 value is its handle, so Center gets handle 18, which linetypes()
    // checks. DASHED is stored live here; linetypes() erases it and restores it before returning.
    return dxf({"0 SECTION", "2 TABLES", "0 TABLE", "2 LTYPE", "5 5",
                "0 LTYPE", "5 14", "100 AcDbSymbolTableRecord", "100 AcDbLinetypeTableRecord", "2 ByBlock",
                "0 LTYPE", "5 15", "100 AcDbSymbolTableRecord", "100 AcDbLinetypeTableRecord", "2 ByLayer",
                "0 LTYPE", "5 16", "100 AcDbSymbolTableRecord", "100 AcDbLinetypeTableRecord", "2 Continuous",
                "0 LTYPE", "5 17", "100 AcDbSymbolTableRecord", "100 AcDbLinetypeTableRecord", "2 DASHED",
                "0 LTYPE", "5 18", "100 AcDbSymbolTableRecord", "100 AcDbLinetypeTableRecord", "2 Center",
                "0 ENDTAB", "0 ENDSEC", "0 EOF"});
}

} // namespace

Q_DECLARE_METATYPE(OdRxObject *)

class ValueTextsTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before every other test: sets up the platform, loads the format modules and reads
    // the drawing.
    void initTestCase();
    // Runs after each test function, so registrations and caches from one test do not reach the
    // next.
    void cleanup();
    void colorFromTextTable_data();
    void colorFromTextTable();
    void colorToTextTable_data();
    void colorToTextTable();
    void colorRoundTrip();
    void indexColors_data();
    void indexColors();
    void paletteRefilledWhenStale();
    void byLayerFromViewBackground();
    void swatchBorder();
    void lineweights_data();
    void lineweights();
    void lineweightTexts();
    void transparencyRoundTrip();
    void transparencyTexts_data();
    void transparencyTexts();
    void transparencyFromAlphaBounds();
    void linetypes();
    void choiceLists();
    void databaseKinds_data();
    void databaseKinds();

private:
    // Creates an instance of a registered class by name, or returns null when no module has
    // registered that class.
    OdRxObjectPtr makeDatabase(const char *className);
    // Maps a table's "kind" column to a test database; an empty or unknown kind yields null,
    // meaning no database.
    OdRxObject *database(const QString &kind);

    // Handed to odInitialize as the services object, so it must outlive every module load in the
    // run.
    OdStaticRxObject<BinFolderServices> m_services;
    FakeConsole m_console;
    FakePropSystem m_propSystem;
    FakeViewSystem m_viewSystem;
    // The drawing parsed from drawingWithLinetypes; the linetype and colour tests use it as the
    // "dwg" database.
    OdDbDatabasePtr m_drawing;
    OdRxObjectPtr m_dgn;
};

OdRxObjectPtr ValueTextsTest::makeDatabase(const char *className)
{
    const OdRxObjectPtr cls = odrxClassDictionary()->getAt(OdString(className));
    if (cls.isNull())
        return OdRxObjectPtr();
    return static_cast<OdRxClass *>(cls.get())->create();
}

OdRxObject *ValueTextsTest::database(const QString &kind)
{
    if (kind == QLatin1String("dwg"))
        return m_drawing.get();
    if (kind == QLatin1String("dgn"))
        return m_dgn.get();
    return nullptr;
}

void ValueTextsTest::initTestCase()
{
    // Must come before any module load so loading goes through BinFolderServices.
    odInitialize(&m_services);
    // Loading these modules registers their database classes, which makeDatabase and databaseKinds
    // need; the module name is the failure message.
    for (const char *module : {"TD_DgnDb.tx", "TD_DwfDb.tx", "TD_PrcDb.tx", "TD_IfcDb.tx", "TD_BimDb.tx", "TD_StepDb.tx"})
        QVERIFY2(!odrxDynamicLinker()->loadModule(OdString(module), true).isNull(), module);
    m_drawing = readBytes(drawingWithLinetypes());
    m_dgn = makeDatabase("OdDgDatabase");
    QVERIFY(!m_dgn.isNull());
    auto *app = static_cast<TestApplication *>(qApp);
    // The console stays registered for the whole run; only its current database is reset after
    // each test.
    app->registerObject(QStringLiteral(IqConsole_iid), &m_console);
}

void ValueTextsTest::cleanup()
{
    auto *app = static_cast<TestApplication *>(qApp);
    app->unregisterObject(QStringLiteral(IqPropSystem_iid), &m_propSystem);
    app->unregisterObject(QStringLiteral(IqViewSystem_iid), &m_viewSystem);
    // Drops palettes cached by indexColors or paletteRefilledWhenStale so no test sees another's
    // cached palette.
    m_propSystem.palettes.clear();
    // transparencyFromAlphaBounds and choiceLists set a current database, which changes
    // ByLayer/ByLevel wording.
    m_console.current = nullptr;
}

void ValueTextsTest::colorFromTextTable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<quint32>("color");
    QTest::addColumn<bool>("ok");
    // In the true-colour value the low three bytes FF,00,00 carry the 255,0,0 components.
    QTest::newRow("true colour") << "255,0,0" << "" << 0xC2FF0000u << true;
    QTest::newRow("component over 255") << "300,0,0" << "" << 0xC8000000u << false;
    QTest::newRow("negative component") << "-1,0,0" << "" << 0xC8000000u << false;
    QTest::newRow("two parts") << "1,2" << "" << 0xC8000000u << false;
    QTest::newRow("four parts") << "1,2,3,4" << "" << 0xC8000000u << false;
    QTest::newRow("index") << "7" << "dwg" << 0xC3000007u << true;
    QTest::newRow("index in a dgn") << "7" << "dgn" << 0xC3000007u << true;
    QTest::newRow("name") << "white" << "dwg" << 0xC3000007u << true;
    QTest::newRow("name without database") << "red" << "" << 0xC3000001u << true;
    // Colour names are understood in a drawing and with no database but not in a DGN, where only
    // indices are.
    QTest::newRow("name in a dgn") << "white" << "dgn" << 0xC8000000u << false;
    QTest::newRow("index 0 is by block") << "0" << "" << 0xC1000000u << true;
    QTest::newRow("index 256 is by layer") << "256" << "" << 0xC0000000u << true;
    QTest::newRow("index 257") << "257" << "" << 0xC8000000u << false;
    // 65543 is 65536 + 7, so truncating to 16 bits would give index 7; the text must be rejected
    // instead.
    QTest::newRow("index 65543 keeps no low bits") << "65543" << "" << 0xC8000000u << false;
    QTest::newRow("negative index") << "-1" << "" << 0xC8000000u << false;
    QTest::newRow("ByLayer") << "ByLayer" << "" << 0xC0000000u << true;
    QTest::newRow("ByLevel") << "ByLevel" << "dgn" << 0xC0000000u << true;
    QTest::newRow("ByBlock") << "ByBlock" << "" << 0xC1000000u << true;
    QTest::newRow("ByCell") << "ByCell" << "" << 0xC1000000u << true;
    QTest::newRow("Foreground") << "Foreground" << "" << 0xC5000000u << true;
    QTest::newRow("case matters") << "bylayer" << "" << 0xC8000000u << false;
    // Empty and *VARIES* texts fail with a different packed value from the other rejected texts.
    QTest::newRow("empty") << "" << "" << 0xC2000000u << false;
    QTest::newRow("varies") << "*VARIES*" << "" << 0xC2000000u << false;
}

void ValueTextsTest::colorFromTextTable()
{
    QFETCH(QString, text);
    QFETCH(QString, kind);
    QFETCH(quint32, color);
    QFETCH(bool, ok);
    // Starts the flag at the opposite of the expected result, so a call that never sets it fails
    // the check.
    bool understood = !ok;
    QCOMPARE(colorFromText(text, &understood, database(kind)).color(), color);
    QCOMPARE(understood, ok);
}

void ValueTextsTest::colorToTextTable_data()
{
    QTest::addColumn<quint32>("color");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("by layer") << 0xC0000000u << "" << "ByLayer";
    QTest::newRow("by layer, drawing") << 0xC0000000u << "dwg" << "ByLayer";
    QTest::newRow("by level") << 0xC0000000u << "dgn" << "ByLevel";
    QTest::newRow("by cell") << 0xC1000000u << "dgn" << "ByCell";
    QTest::newRow("by block") << 0xC1000000u << "" << "ByBlock";
    // 0A, C8 and 1E in the low bytes are 10, 200 and 30.
    QTest::newRow("true colour") << 0xC20AC81Eu << "" << "10,200,30";
    QTest::newRow("named index") << 0xC3000001u << "" << "red";
    // In a DGN an index is shown as its number even when it has a name elsewhere.
    QTest::newRow("index in a dgn") << 0xC3000001u << "dgn" << "1";
    QTest::newRow("plain index") << 0xC30000FAu << "" << "250";
    // This colour method is shown by its index name, like an ordinary index colour.
    QTest::newRow("method 199") << 0xC7000003u << "" << "green";
    QTest::newRow("foreground") << 0xC5000000u << "" << "Foreground";
    QTest::newRow("none") << 0xC8000000u << "" << "None";
    QTest::newRow("method 196") << 0xC4000001u << "" << "Select Color...";
}

void ValueTextsTest::colorToTextTable()
{
    QFETCH(quint32, color);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QCOMPARE(colorToText(colorOf(color), database(kind)), text);
}

// Every index and a spread of true colours read back from their own texts.
void ValueTextsTest::colorRoundTrip()
{
    // Skips 0 and 256, which read back as ByBlock and ByLayer instead of index colours.
    for (int index = 1; index <= 255; ++index) {
        OdCmEntityColor color;
        color.setColorIndex(OdUInt16(index));
        bool ok = false;
        QCOMPARE(colorFromText(colorToText(color), &ok).color(), color.color());
        QVERIFY(ok);
    }
    // Steps c through 0, 15, ..., 255, eighteen colours whose components move in different
    // directions.
    for (int c = 0; c < 256; c += 15) {
        const OdCmEntityColor color(OdUInt8(c), OdUInt8(255 - c), OdUInt8(c / 2));
        QCOMPARE(colorFromText(colorToText(color)).color(), color.color());
    }
}

void ValueTextsTest::indexColors_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("withPropSystem");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("fromModule");
    QTest::newRow("no database") << "" << true << 1 << false;
    QTest::newRow("drawing") << "dwg" << true << 5 << false;
    QTest::newRow("dgn palette") << "dgn" << true << 1 << true;
    QTest::newRow("dgn last entry") << "dgn" << true << 255 << true;
    QTest::newRow("dgn without property system") << "dgn" << false << 1 << false;
    QTest::newRow("index above the table") << "dgn" << true << 300 << false;
}

void ValueTextsTest::indexColors()
{
    QFETCH(QString, kind);
    QFETCH(bool, withPropSystem);
    QFETCH(int, index);
    QFETCH(bool, fromModule);
    if (withPropSystem)
        static_cast<TestApplication *>(qApp)->registerObject(QStringLiteral(IqPropSystem_iid), &m_propSystem);
    OdCmEntityColor color;
    color.setColorIndex(OdUInt16(index));
    // Defaults to the standard index table, used by every row not marked fromModule.
    QColor expected = QColor::fromRgb(QRgb(OdCmEntityColor::lookUpRGB(index)));
    if (fromModule) {
        // The module is already loaded by initTestCase, so this returns it for its palette.
        OdDbDatabaseModulePtr module = OdDbDatabaseModule::cast(odrxDynamicLinker()->loadModule(OdString("TD_DgnDb.tx")));
        ODCOLORREF check = 0;
        OdArray<ODCOLORREF> palette;
        QVERIFY(module->getPalette(database(kind), check, palette));
        expected = QColor(ODGETRED(palette[index]), ODGETGREEN(palette[index]), ODGETBLUE(palette[index]));
        // Requires the DGN palette to differ from the standard table here, so a pass proves the
        // DGN palette was used.
        QVERIFY(expected != QColor::fromRgb(QRgb(OdCmEntityColor::lookUpRGB(index))));
    }
    QCOMPARE(colorToQColor(color, database(kind)), expected);
    // An index past the table is expected to give black.
    if (index > 255)
        QCOMPARE(expected, QColor(Qt::black));
}

void ValueTextsTest::paletteRefilledWhenStale()
{
    static_cast<TestApplication *>(qApp)->registerObject(QStringLiteral(IqPropSystem_iid), &m_propSystem);
    // Seeds the cached DGN palette with 256 copies of one value, read with red in the low byte as
    // 56,34,12.
    OdArray<unsigned> &palette = m_propSystem.palette(m_dgn.get());
    palette.resize(256);
    for (int i = 0; i < 256; ++i)
        palette[i] = 0x123456;
    OdCmEntityColor color;
    color.setColorIndex(2);
    // colorToQColor is expected not to return the seeded value but to refill the cache, keeping
    // 256 entries with new contents.
    QVERIFY(colorToQColor(color, m_dgn.get()) != QColor(0x56, 0x34, 0x12));
    QCOMPARE(m_propSystem.palette(m_dgn.get()).size(), 256);
    QVERIFY(m_propSystem.palette(m_dgn.get())[0] != 0x123456);
}

void ValueTextsTest::byLayerFromViewBackground()
{
    const OdCmEntityColor byLayer(OdCmEntityColor::kByLayer);
    const OdCmEntityColor byBlock(OdCmEntityColor::kByBlock);
    // Without a view system ByLayer shows as white.
    QCOMPARE(colorToQColor(byLayer, m_drawing.get()), QColor(Qt::white)); // no view system
    static_cast<TestApplication *>(qApp)->registerObject(QStringLiteral(IqViewSystem_iid), &m_viewSystem);
    m_viewSystem.view.db = m_drawing.get();
    m_viewSystem.view.background = QColor(255, 255, 240);
    // With a view of the drawing, ByLayer and ByBlock take each channel as 255 minus the
    // background: 255-255 = 0, 255-240 = 15.
    QCOMPARE(colorToQColor(byLayer, m_drawing.get()), QColor(0, 0, 15));
    QCOMPARE(colorToQColor(byBlock, m_drawing.get()), QColor(0, 0, 15));
    // ByLayer also falls back to white when the database has no view or when no database is given;
    // None likewise gives white.
    QCOMPARE(colorToQColor(byLayer, m_dgn.get()), QColor(Qt::white)); // no view of it
    QCOMPARE(colorToQColor(byLayer), QColor(Qt::white));
    QCOMPARE(colorToQColor(OdCmEntityColor(10, 200, 30)), QColor(10, 200, 30));
    QCOMPARE(colorToQColor(OdCmEntityColor(OdCmEntityColor::kNone)), QColor(Qt::white));
}

void ValueTextsTest::swatchBorder()
{
    // Expects a one-pixel black frame on all four edges of the 14x14 swatch, with the fill colour
    // inside from (1,1) to (12,12).
    const QImage image = colorSwatchIcon(QColor(10, 200, 30)).pixmap(14, 14).toImage();
    QCOMPARE(image.size(), QSize(14, 14));
    for (int i = 0; i < 14; ++i) {
        QCOMPARE(QColor(image.pixel(i, 0)), QColor(Qt::black));
        QCOMPARE(QColor(image.pixel(0, i)), QColor(Qt::black));
        QCOMPARE(QColor(image.pixel(13, i)), QColor(Qt::black));
        QCOMPARE(QColor(image.pixel(i, 13)), QColor(Qt::black));
    }
    QCOMPARE(QColor(image.pixel(1, 1)), QColor(10, 200, 30));
    QCOMPARE(QColor(image.pixel(12, 12)), QColor(10, 200, 30));
    // A *VARIES* text has no icon, while a colour name does.
    QVERIFY(colorIcon(QStringLiteral("*VARIES*")).isNull());
    QVERIFY(!colorIcon(QStringLiteral("red")).isNull());
}

void ValueTextsTest::lineweights_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    // Index order of the lineweight table: 24 widths in hundredths of a millimetre, six ByLayer
    // slots, then ByBlock and Default.
    const int values[] = {0, 5, 9, 13, 15, 18, 20, 25, 30, 35, 40, 50, 53, 60, 70, 80,
                          90, 100, 106, 120, 140, 158, 200, 211, -1, -1, -1, -1, -1, -1, -2, -3};
    for (int i = 0; i < 32; ++i) {
        const int v = values[i];
        const QString text = v == -1 ? QStringLiteral("ByLayer")
                             : v == -2 ? QStringLiteral("ByBlock")
                             : v == -3 ? QStringLiteral("Default")
                                       : QString::asprintf("%d.%02d mm", v / 100, v % 100);
        QTest::addRow("index %d", i) << i << v << text;
    }
    // Indices outside 0..31 are expected to give ByLayer.
    QTest::newRow("index 32") << 32 << -1 << "ByLayer";
    QTest::newRow("index -1") << -1 << -1 << "ByLayer";
}

void ValueTextsTest::lineweights()
{
    QFETCH(int, index);
    QFETCH(int, value);
    QFETCH(QString, text);
    QCOMPARE(lineweightByIndex(index), value);
    // The true flag makes the first argument an index instead of a lineweight value.
    QCOMPARE(lineweightToText(index, true), text);
    QCOMPARE(lineweightToText(value), text);
    QCOMPARE(lineweightFromText(text), value);
}

void ValueTextsTest::lineweightTexts()
{
    QCOMPARE(lineweightFromText(QStringLiteral("0.25 mm")), 25);
    // A width not in the table, or no text, reads as -100, while value 7 still formats as "0.07
    // mm".
    QCOMPARE(lineweightFromText(QStringLiteral("0.26 mm")), -100);
    QCOMPARE(lineweightFromText(QString()), -100);
    QCOMPARE(lineweightToText(7), QStringLiteral("0.07 mm"));
}

void ValueTextsTest::transparencyRoundTrip()
{
    for (int percent = 0; percent <= 100; ++percent) {
        const OdCmTransparency t = transparencyFromText(QString::number(percent));
        QVERIFY(t.isByAlpha());
        // Each whole percent from 0 to 100 reads as a by-alpha transparency and shows as the same
        // text.
        QCOMPARE(transparencyToText(t), QString::number(percent));
    }
    // Alpha runs opposite to the percent: 0% is 255, 50% is 127 and 100% is 0.
    QCOMPARE(int(transparencyFromText(QStringLiteral("50")).alpha()), 127);
    QCOMPARE(int(transparencyFromText(QStringLiteral("0")).alpha()), 255);
    QCOMPARE(int(transparencyFromText(QStringLiteral("100")).alpha()), 0);
}

void ValueTextsTest::transparencyTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("value");
    // Unlike colour names, transparency names match in any letter case, and ByLevel reads the same
    // as ByLayer.
    QTest::newRow("bylayer") << "bylayer" << 0u;
    QTest::newRow("ByLevel") << "ByLevel" << 0u;
    QTest::newRow("BYBLOCK") << "BYBLOCK" << 0x01000000u;
    // All rejected texts give this one packed value, which transparencyToText shows as
    // "ErrorValue".
    QTest::newRow("101") << "101" << 0x03000000u;
    QTest::newRow("-5") << "-5" << 0x03000000u;
    QTest::newRow("empty") << "" << 0x03000000u;
    QTest::newRow("fraction") << "50.5" << 0x03000000u;
    QTest::newRow("blank") << " 5" << 0x03000000u;
    QTest::newRow("huge") << "4294967296" << 0x03000000u;
}

void ValueTextsTest::transparencyTexts()
{
    QFETCH(QString, text);
    QFETCH(quint32, value);
    QCOMPARE(transparencyFromText(text).serializeOut(), value);
}

void ValueTextsTest::transparencyFromAlphaBounds()
{
    // Alpha factors are clamped to 0..1, so -0.5 and NaN give alpha 0 and 1.5 gives 255.
    QCOMPARE(transparencyFromAlpha(-0.5).serializeOut(), 0x02000000u);
    QCOMPARE(transparencyFromAlpha(1.5).serializeOut(), 0x020000FFu);
    QCOMPARE(transparencyFromAlpha(std::nan("")).serializeOut(), 0x02000000u);
    QCOMPARE(transparencyToText(transparencyOf(0x03000000)), QStringLiteral("ErrorValue"));
    QCOMPARE(transparencyToText(transparencyOf(0x01000000)), QStringLiteral("ByBlock"));
    QCOMPARE(transparencyToText(transparencyOf(0x07000010)), QStringLiteral("0"));
    // The packed value 0 shows as ByLevel with no current database and as ByLayer once the drawing
    // is current.
    QCOMPARE(transparencyToText(transparencyOf(0)), QStringLiteral("ByLevel"));
    m_console.current = m_drawing.get();
    QCOMPARE(transparencyToText(transparencyOf(0)), QStringLiteral("ByLayer"));
}

void ValueTextsTest::linetypes()
{
    OdDbObjectId dashed = linetypeFromText(m_drawing.get(), QStringLiteral("DASHED"));
    QVERIFY(!dashed.isNull());
    // Erases the record to check that lookups and name lists skip erased records.
    dashed.openObject()->erase();
    QStringList names;
    QVERIFY(linetypeNames(m_drawing.get(), names));
    // Names come in table order; the true flag leaves out ByBlock and ByLayer.
    QCOMPARE(names, QStringList({"ByBlock", "ByLayer", "Continuous", "Center"}));
    names.clear();
    QVERIFY(linetypeNames(m_drawing.get(), names, true));
    QCOMPARE(names, QStringList({"Continuous", "Center"}));
    QVERIFY(linetypeFromText(m_drawing.get(), QStringLiteral("DASHED")).isNull());
    // An erased record still tells its name.
    QCOMPARE(linetypeToText(dashed), QStringLiteral("DASHED"));
    const OdDbObjectId center = linetypeFromText(m_drawing.get(), QStringLiteral("Center"));
    QCOMPARE(qs(center.getHandle()), QStringLiteral("18"));
    QCOMPARE(linetypeToText(center), QStringLiteral("Center"));
    // A null id is shown as ByLayer.
    QCOMPARE(linetypeToText(OdDbObjectId()), QStringLiteral("ByLayer"));
    // A DGN database has no linetype table here: no names and no lookup.
    QVERIFY(!linetypeNames(m_dgn.get(), names));
    QVERIFY(linetypeFromText(m_dgn.get(), QStringLiteral("Center")).isNull());
    // Opens the erased record and un-erases it, so the drawing is back to its loaded state.
    dashed.openObject(OdDb::kForWrite, true)->erase(false);
}

void ValueTextsTest::choiceLists()
{
    QStringList list;
    // With no current database the list uses drawing names and ends with the picker entry.
    QVERIFY(colorList(list));
    QCOMPARE(list, QStringList({"ByLayer", "ByBlock", "red", "yellow", "green", "cyan", "blue", "magenta", "white",
                                "Select Color..."}));
    // With a DGN current the list is only ByLevel, ByCell and the picker entry.
    m_console.current = m_dgn.get();
    list.clear();
    QVERIFY(colorList(list));
    QCOMPARE(list, QStringList({"ByLevel", "ByCell", "Select Color..."}));
    list.clear();
    QVERIFY(lineweightList(list, true));
    // The 24 widths from the lineweight table plus Default in front.
    QCOMPARE(list.size(), 25);
    QCOMPARE(list.first(), QStringLiteral("Default"));
    QCOMPARE(list.last(), QStringLiteral("2.11 mm"));
    list.clear();
    QVERIFY(transparencyList(list));
    // ByLevel and ByBlock, then 0 to 100 in steps of ten: 2 + 11 = 13 entries.
    QCOMPARE(list.mid(0, 4), QStringList({"ByLevel", "ByBlock", "0", "10"}));
    QCOMPARE(list.last(), QStringLiteral("100"));
    QCOMPARE(list.size(), 13);
}

void ValueTextsTest::databaseKinds_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<int>("kind");
    QTest::newRow("dgn") << "OdDgDatabase" << 3;
    QTest::newRow("dwf") << "OdDwfDatabase" << 2;
    QTest::newRow("prc") << "OdPrcFile" << 4;
    QTest::newRow("ifc") << "OdIfcFile" << 5;
    QTest::newRow("bim") << "OdBmDatabase" << 6;
    QTest::newRow("step") << "OdStpXFile" << 8;
    QTest::newRow("drawing") << "OdDbDatabase" << 1;
    // A non-database object is expected to be kind 0, as is a null pointer.
    QTest::newRow("other object") << "OdDbObject" << 0;
}

void ValueTextsTest::databaseKinds()
{
    QFETCH(QString, className);
    QFETCH(int, kind);
    const OdRxObjectPtr object = makeDatabase(className.toLatin1().constData());
    QVERIFY(!object.isNull());
    QCOMPARE(databaseKind(object.get()), kind);
    QCOMPARE(databaseKind(nullptr), 0);
    QVERIFY(!isKindOfClassName(object.get(), QStringLiteral("NoSuchClass")));
}

int main(int argc, char **argv)
{
    // The test application must exist before the tests, since they cast qApp to TestApplication to
    // register objects.
    TestApplication app(argc, argv);
    ValueTextsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_valuetexts.moc"
