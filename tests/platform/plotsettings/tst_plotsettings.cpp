// Plot settings: the validator's refusals and choices, the plotting library's
// lists from the world file, copying settings, the drawing's named page
// setups and the PlotStyleServices module reading plot style tables.
#include "DbTestDrawings.h"

#include <DbHostAppServices.h>
#include <KVSupport.h>
#include <OdFlatMemStream.h>
#include <PsPlotStyleServices.h>
#include <RxDynamicLinker.h>
#include <RxSystemServices.h>
#include <veskPlot.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <limits>

namespace {

OdDbPlotSettingsPtr newSettings()
{
    // Free-standing settings in no database; copyFromKeepsTheRecord relies on this when it expects
    // no handle.
    return OdRxObjectImpl<OdDbPlotSettings>::createObject();
}

OdDbLayoutPtr layoutNamed(OdDbDatabase *db, const QString &name)
{
    const OdArray<OdDbObjectId> ids = db->layoutIds();
    // Opens each layout in turn and compares names case-sensitively; returns a null pointer when
    // none matches.
    for (int i = 0; i < ids.size(); ++i) {
        OdDbLayoutPtr layout = OdDbLayout::cast(ids[i].openObject());
        if (qs(layout->getLayoutName()) == name)
            return layout;
    }
    return OdDbLayoutPtr();
}

// A validator with the plotting library's built-in lists and two tables.
OdDbPlotSettingsValidatorPtr builtInValidator()
{
    OdDbPlotSettingsValidatorPtr validator = OdRxObjectImpl<OdDbPlotSettingsValidator>::createObject().get();
    // plotListsFrom(nullptr) gives the built-in devices, None and PDF, and monochrome.ctb is the
    // only table set, so any other table name is refused.
    const vesk_plot::PlotLists lists = vesk_plot::plotListsFrom(nullptr);
    validator->setDevices(lists.devices);
    OdArray<OdString> tables;
    tables.append(OdString(L"monochrome.ctb"));
    validator->setPlotStyleSheets(tables);
    return validator;
}

// Used by the rows that pass non-finite scales, origins and windows.
const double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::numeric_limits<double>::quiet_NaN();

} // namespace

using Step = std::function<void(OdDbPlotSettingsValidator *, OdDbPlotSettings *)>;
// Each refusal row stores the call to make as a lambda; declaring the metatype lets a QTest column
// hold it.
Q_DECLARE_METATYPE(Step)

class PlotSettingsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void validatorRefuses_data();
    void validatorRefuses();
    void deviceChoosesPaper_data();
    void deviceChoosesPaper();
    void listsFromWorldFile();
    void listsWithoutWorldNode();
    void copyFromKeepsTheRecord();
    void addToDictionary();
    void addToDictionaryRefuses_data();
    void addToDictionaryRefuses();
    void plotStyleModuleReadsTables();
    void plotStyleModuleRefuses_data();
    void plotStyleModuleRefuses();

private:
    OdStaticRxObject<OdRxSystemServices> m_system;
    QString m_bin;
};

void PlotSettingsTest::initTestCase()
{
    // The runtime is initialised with system services before any database or settings object is
    // made, and uninitialised only after all tests.
    odInitialize(&m_system);
    // QD_BIN_DIR is where the PlotStyleServices.tx module is loaded from.
    m_bin = qEnvironmentVariable("QD_BIN_DIR");
    QVERIFY(!m_bin.isEmpty());
}

void PlotSettingsTest::cleanupTestCase()
{
    odUninitialize();
}

void PlotSettingsTest::validatorRefuses_data()
{
    QTest::addColumn<Step>("step");
    QTest::newRow("unknown device") << Step([](auto *v, auto *s) { v->setPlotCfgName(s, OdString(L"Plotter9")); });
    QTest::newRow("paper the device lacks")
        << Step([](auto *v, auto *s) { v->setPlotCfgName(s, OdString(L"PDF"), OdString(L"none_user_media")); });
    QTest::newRow("empty paper name") << Step([](auto *v, auto *s) { v->setCanonicalMediaName(s, OdString()); });
    QTest::newRow("scale inf") << Step([](auto *v, auto *s) { v->setCustomPrintScale(s, kInf, 1); });
    QTest::newRow("scale nan") << Step([](auto *v, auto *s) { v->setCustomPrintScale(s, 1, kNan); });
    QTest::newRow("scale 0") << Step([](auto *v, auto *s) { v->setCustomPrintScale(s, 0, 1); });
    QTest::newRow("scale -1") << Step([](auto *v, auto *s) { v->setCustomPrintScale(s, 1, -1); });
    QTest::newRow("origin inf") << Step([](auto *v, auto *s) { v->setPlotOrigin(s, kInf, 0); });
    QTest::newRow("origin nan") << Step([](auto *v, auto *s) { v->setPlotOrigin(s, 0, kNan); });
    QTest::newRow("standard scale 35")
        << Step([](auto *v, auto *s) { v->setStdScaleType(s, OdDbPlotSettings::StdScaleType(35)); });
    QTest::newRow("unknown table") << Step([](auto *v, auto *s) { v->setCurrentStyleSheet(s, OdString(L"x.ctb")); });
    QTest::newRow("window nan") << Step([](auto *v, auto *s) { v->setPlotWindowArea(s, 0, 0, kNan, 1); });
}

void PlotSettingsTest::validatorRefuses()
{
    QFETCH(Step, step);
    OdDbPlotSettingsValidatorPtr validator = builtInValidator();
    OdDbPlotSettingsPtr settings = newSettings();
    // A valid start, PDF on A3 with a custom scale of 1:2, so each row changes one thing in a
    // known record.
    validator->setPlotCfgName(settings.get(), OdString(L"PDF"), OdString(L"ISO_A3_(297.00_x_420.00_MM)"));
    settings->setCustomPrintScale(1, 2);
    // The tag list is kept so that a refusal is shown to change nothing, not merely to throw.
    const OdDxfTagList before = settings->tags();
    try {
        step(validator.get(), settings.get());
        QFAIL("not refused");
    } catch (const OdError &error) {
        // Every refusal must be eInvalidInput.
        QCOMPARE(int(error.code()), int(eInvalidInput));
    }
    QVERIFY(settings->tags() == before);
}

void PlotSettingsTest::deviceChoosesPaper_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("paper");
    QTest::addColumn<int>("units");
    QTest::addColumn<double>("width");
    // Letter is in inches, units 0, yet getPlotPaperSize gives millimetres: 8.5 x 25.4 = 215.9.
    QTest::newRow("asked paper") << "ISO_A3_(297.00_x_420.00_MM)" << "Letter_(8.50_x_11.00_Inches)"
                                 << "Letter_(8.50_x_11.00_Inches)" << 0 << 215.9;
    QTest::newRow("current paper kept") << "ISO_A2_(420.00_x_594.00_MM)" << ""
                                        << "ISO_A2_(420.00_x_594.00_MM)" << 1 << 420.0;
    // Poster is not a PDF paper and nothing is asked, so the device's first paper, A4, is taken.
    QTest::newRow("first paper") << "Poster" << "" << "ISO_A4_(210.00_x_297.00_MM)" << 1 << 210.0;
}

void PlotSettingsTest::deviceChoosesPaper()
{
    QFETCH(QString, current);
    QFETCH(QString, asked);
    QFETCH(QString, paper);
    QFETCH(int, units);
    QFETCH(double, width);
    OdDbPlotSettingsValidatorPtr validator = builtInValidator();
    OdDbPlotSettingsPtr settings = newSettings();
    settings->setCanonicalMediaName(od(current));
    // An empty name asks for no paper: the current one is kept when the device has it, otherwise
    // the first is taken.
    validator->setPlotCfgName(settings.get(), OdString(L"PDF"), od(asked));
    QCOMPARE(qs(settings->getPlotCfgName()), QString("PDF"));
    QCOMPARE(qs(settings->getCanonicalMediaName()), paper);
    QCOMPARE(int(settings->plotPaperUnits()), units);
    double w = 0;
    double h = 0;
    settings->getPlotPaperSize(w, h);
    QVERIFY(qAbs(w - width) < 1e-9);
}

void PlotSettingsTest::listsFromWorldFile()
{
    QTemporaryDir dir;
    const QString world = dir.filePath("plot.wld");
    QFile file(world);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Of Big's four papers, Broken has no readable size and Zero a zero width, so two remain; the
    // Tables list splits on ';', trims spaces and drops empty parts, leaving two.
    file.write(R"(<world version="1"><config><param name="Plotting">
  <param name="Devices">
    <param name="Big"><param name="Sheet_B1"><value name="Size">707 x 1000 mm</value></param>
      <param name="Broken"><value name="Size">wide</value></param>
      <param name="Zero"><value name="Size">0 x 10 mm</value></param>
      <param name="Tiny"><value name="Size">2.5 x 3 in</value></param></param>
    <param name="None"><param name="none_user_media"><value name="Size">210 x 297 mm</value></param></param>
  </param>
  <param name="PlotStyles"><value name="Tables">a.ctb; b.stb;;</value></param>
</param></config></world>)");
    file.close();
    QCOMPARE(Supp_AddWld(world.toStdWString()), 1);
    const vesk_plot::PlotLists lists = vesk_plot::worldPlotLists();
    QCOMPARE(int(lists.devices.size()), 2);
    QCOMPARE(qs(lists.devices[0].name), QString("Big"));
    QCOMPARE(int(lists.devices[0].media.size()), 2);
    QCOMPARE(qs(lists.devices[0].media[0].canonicalName), QString("Sheet_B1"));
    QCOMPARE(lists.devices[0].media[0].height, 1000.0);
    QCOMPARE(qs(lists.devices[0].media[1].canonicalName), QString("Tiny"));
    // A size given in "in" keeps the paper in inches; sizes in mm stay in millimetres.
    QCOMPARE(lists.devices[0].media[1].units, OdDbPlotSettings::kInches);
    QCOMPARE(qs(lists.devices[1].name), QString("None"));
    QCOMPARE(lists.styleTables.size(), 2);
    QCOMPARE(qs(lists.styleTables[1]), QString("b.stb"));

    // The validator of the library offers them.
    OdDbPlotSettingsValidatorPtr validator = initVeskPlot(odDefaultPlotSettingsValidator());
    const OdArray<OdString> devices = validator->plotDeviceList();
    QCOMPARE(devices.size(), 2);
    QCOMPARE(qs(devices[0]), QString("Big"));
    uninitVeskPlot();
}

void PlotSettingsTest::listsWithoutWorldNode()
{
    const vesk_plot::PlotLists lists = vesk_plot::plotListsFrom(nullptr);
    QCOMPARE(int(lists.devices.size()), 2);
    // The built-in order is None first, then PDF.
    QCOMPARE(qs(lists.devices[0].name), QString("None"));
    QCOMPARE(qs(lists.devices[0].media[0].canonicalName), QString("none_user_media"));
    QCOMPARE(qs(lists.devices[1].name), QString("PDF"));
    QVERIFY(lists.styleTables.isEmpty());
}

void PlotSettingsTest::copyFromKeepsTheRecord()
{
    OdDbDatabasePtr db = readBytes(drawingWithLayouts());
    OdDbLayoutPtr layout = layoutNamed(db, "Layout1");
    OdDbPlotSettingsPtr source = OdDbPlotSettings::cast(db->findPlotSettings(OdString(L"setup1")).openObject());
    QVERIFY(!source.isNull());
    // copyFrom takes the plot settings but keeps the layout's own name and handle, and marks the
    // drawing modified.
    layout->copyFrom(source.get());
    QCOMPARE(qs(layout->getLayoutName()), QString("Layout1"));
    QCOMPARE(qs(layout->handle()), QString("1E"));
    QCOMPARE(qs(layout->getPlotCfgName()), QString("PDF"));
    QCOMPARE(layout->plotRotation(), OdDbPlotSettings::k90degrees);
    QCOMPARE(qs(layout->getPlotSettingsName()), QString("Setup1"));
    QVERIFY(db->isModified());

    // Into settings that belong to no drawing: a PLOTSETTINGS record of its own.
    OdDbPlotSettingsPtr copy = newSettings();
    // Copying a layout into free settings gives a PLOTSETTINGS record with no handle.
    copy->copyFrom(layout.get());
    QCOMPARE(qs(copy->dxfName()), QString("PLOTSETTINGS"));
    QCOMPARE(qs(copy->handle()), QString());
    QCOMPARE(qs(copy->getCanonicalMediaName()), qs(layout->getCanonicalMediaName()));
    try {
        // A null source throws eNullObjectPointer, not eInvalidInput.
        copy->copyFrom(nullptr);
        QFAIL("null copied");
    } catch (const OdError &error) {
        QCOMPARE(int(error.code()), int(eNullObjectPointer));
    }
}

void PlotSettingsTest::addToDictionary()
{
    OdDbDatabasePtr db = readBytes(drawingWithLayouts());
    OdDbPlotSettingsPtr setup = newSettings();
    setup->setPlotSettingsName(OdString(L"Second"));
    setup->setPlotCfgName(OdString(L"PDF"));
    // Adding places the settings in the drawing, so database() is set and the dictionary holds two
    // entries.
    setup->addToPlotSettingsDict(db.get());
    QCOMPARE(setup->database(), db.get());
    QCOMPARE(db->plotSettingsIds().size(), 2);
    // The lookup ignores case: "SECOND" finds "Second".
    QCOMPARE(db->findPlotSettings(OdString(L"SECOND")), setup->objectId());
    QVERIFY(db->isModified());
    // It lies in the OBJECTS section and is read back from the written drawing.
    OdDbDatabasePtr reread = readBytes(writeBytes(db.get()));
    // Written and read back, the new settings survive with their device name.
    OdDbPlotSettingsPtr back = OdDbPlotSettings::cast(reread->findPlotSettings(OdString(L"Second")).openObject());
    QVERIFY(!back.isNull());
    QCOMPARE(qs(back->getPlotCfgName()), QString("PDF"));

    // A drawing without an OBJECTS section gets one.
    OdDbDatabasePtr bare = readBytes(dxf({"0 SECTION", "2 ENTITIES", "0 ENDSEC", "0 EOF"}));
    // The drawing holds only an empty ENTITIES section; adding must create the OBJECTS section so
    // the record is written.
    OdDbPlotSettingsPtr first = newSettings();
    first->setPlotSettingsName(OdString(L"First"));
    first->addToPlotSettingsDict(bare.get());
    OdDbDatabasePtr bareBack = readBytes(writeBytes(bare.get()));
    QVERIFY(!bareBack->findPlotSettings(OdString(L"First")).isNull());
}

void PlotSettingsTest::addToDictionaryRefuses_data()
{
    QTest::addColumn<QString>("kind");
    // Each kind picks what addToDictionaryRefuses adds: a new record named SETUP1 against the
    // stored Setup1, a new record with no name, a layout, or a setup already in the drawing.
    QTest::newRow("name in use, other case") << "existing";
    QTest::newRow("empty name") << "empty";
    QTest::newRow("a layout") << "layout";
    QTest::newRow("of a drawing already") << "resident";
}

void PlotSettingsTest::addToDictionaryRefuses()
{
    QFETCH(QString, kind);
    OdDbDatabasePtr db = readBytes(drawingWithLayouts());
    // The drawing is written before the attempt; after a refusal its bytes must be the same, so
    // nothing was half added.
    const QByteArray before = writeBytes(db.get());
    OdDbPlotSettingsPtr settings;
    if (kind == "layout") {
        settings = layoutNamed(db, "Layout1").get();
    } else if (kind == "resident") {
        settings = OdDbPlotSettings::cast(db->findPlotSettings(OdString(L"Setup1")).openObject());
    } else {
        settings = newSettings();
        settings->setPlotSettingsName(kind == "existing" ? OdString(L"SETUP1") : OdString());
    }
    try {
        settings->addToPlotSettingsDict(db.get());
        QFAIL("added");
    } catch (const OdError &error) {
        QCOMPARE(int(error.code()), int(eInvalidInput));
    }
    QCOMPARE(db->plotSettingsIds().size(), 1);
    QCOMPARE(writeBytes(db.get()), before);
}

void PlotSettingsTest::plotStyleModuleReadsTables()
{
    // The module is loaded by file name from QD_BIN_DIR.
    OdPsPlotStyleServicesPtr services = OdPsPlotStyleServices::cast(
        odrxDynamicLinker()->loadModule(od(m_bin + "/PlotStyleServices.tx"), false));
    QVERIFY(!services.isNull());
    // Starts with the UTF-8 byte-order mark and ends its first line with CR LF; the # comment line
    // and the blank line are skipped, kind=stb makes a named table, and each style= adds one name
    // in order.
    const QByteArray text = "\xEF\xBB\xBFQDPLOTSTYLES 1\r\n# pens\nkind=stb\ndescription=Named pens\n\nstyle=Thin\nstyle=Bold\n";
    OdStreamBufPtr stream = OdFlatMemStream::createNew(text.constData(), OdUInt64(text.size())).get();
    OdPsPlotStyleTablePtr table = services->loadPlotStyleTable(stream.get());
    QVERIFY(table->isNamed());
    QCOMPARE(qs(table->description()), QString("Named pens"));
    QCOMPARE(table->plotStyleSize(), 2);
    // Index 1 is the second style, Bold.
    QCOMPARE(qs(table->plotStyleNameAt(1)), QString("Bold"));
}

void PlotSettingsTest::plotStyleModuleRefuses_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("reason");
    QTest::newRow("empty") << QByteArray() << "line 1: \"QDPLOTSTYLES 1\" expected";
    QTest::newRow("other format") << QByteArray("PIAFILEVERSION_2.0\n") << "line 1: \"QDPLOTSTYLES 1\" expected";
    QTest::newRow("no key") << QByteArray("QDPLOTSTYLES 1\nstyle Thin\n") << "line 2: key=value expected";
    QTest::newRow("unknown key") << QByteArray("QDPLOTSTYLES 1\n\ncolour=1\n") << "line 3: unknown entry \"colour\"";
    // A known key with an unknown value is reported as an unknown entry under the key's name.
    QTest::newRow("bad kind") << QByteArray("QDPLOTSTYLES 1\nkind=xyz\n") << "line 2: unknown entry \"kind\"";
}

void PlotSettingsTest::plotStyleModuleRefuses()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, reason);
    OdPsPlotStyleServicesPtr services = OdPsPlotStyleServices::cast(
        odrxDynamicLinker()->loadModule(od(m_bin + "/PlotStyleServices.tx"), false));
    QVERIFY(!services.isNull());
    OdStreamBufPtr stream = OdFlatMemStream::createNew(text.constData(), OdUInt64(text.size())).get();
    try {
        services->loadPlotStyleTable(stream.get());
        QFAIL("read");
    } catch (const OdError &error) {
        QCOMPARE(int(error.code()), int(eInvalidInput));
        // endsWith leaves the start of the description free and matches only the line and reason.
        QVERIFY2(qs(error.description()).endsWith(reason), qPrintable(qs(error.description())));
    }
}

QTEST_MAIN(PlotSettingsTest)

#include "tst_plotsettings.moc"
