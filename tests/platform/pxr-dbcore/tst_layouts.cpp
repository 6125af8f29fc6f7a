// Layouts of the SDK stand-in: the model space and "Model" layout made up for
// drawings without them, the ones read from a file, ids that open as the
// right classes, plot settings read, changed and written back, and renaming.
#include "DbTestDrawings.h"

#include <DbLayout.h>

#include <QFile>
#include <QStringList>
#include <QtTest>

namespace {

// The sample drawing comes from the source tree named by QD_SOURCE_DIR. When it cannot be opened
// the result is empty, and an empty row in madeUpModelLayout creates a new database instead of
// reading one.
QByteArray sampleBytes()
{
    QFile file(qEnvironmentVariable("QD_SOURCE_DIR") + QStringLiteral("/drawings/sample.dxf"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opens the block record behind spaceId and then its layout. Returns null when the id does not
// open as a block record or its layout id does not open as a layout.
OdDbLayoutPtr layoutOf(const OdDbObjectId &spaceId)
{
    OdDbBlockTableRecordPtr space = OdDbBlockTableRecord::cast(spaceId.openObject());
    return space.isNull() ? OdDbLayoutPtr() : OdDbLayout::cast(space->getLayoutId().openObject());
}

// Scans layoutIds() in order and returns the first layout whose name matches exactly, case
// included. Returns null when none matches.
OdDbLayoutPtr layoutNamed(OdDbDatabase *database, const QString &name)
{
    const OdArray<OdDbObjectId> ids = database->layoutIds();
    for (int i = 0; i < ids.size(); ++i) {
        OdDbLayoutPtr layout = OdDbLayout::cast(ids[i].openObject());
        if (layout && qs(layout->getLayoutName()) == name)
            return layout;
    }
    return OdDbLayoutPtr();
}

// Keeps the order of layoutIds(). An id that does not open as a layout gets a marker rather than
// being skipped, so a wrong entry shows in a list comparison instead of shortening the list.
QStringList layoutNames(OdDbDatabase *database)
{
    QStringList names;
    const OdArray<OdDbObjectId> ids = database->layoutIds();
    for (int i = 0; i < ids.size(); ++i) {
        OdDbLayoutPtr layout = OdDbLayout::cast(ids[i].openObject());
        names << (layout ? qs(layout->getLayoutName()) : QStringLiteral("<not a layout>"));
    }
    return names;
}

} // namespace

class LayoutsTest : public QObject
{
    Q_OBJECT
private slots:
    void madeUpModelLayout_data();
    void madeUpModelLayout();
    void madeUpRecordsAreNotWritten();
    void wrongClassesDoNotCast();
    void layoutsOfTheFile();
    void plotSettingsOfTheFile();
    void changedSettingsAreWrittenBack();
    void invalidSizesAreRefused();
    void rename_data();
    void rename();
    void modelLayoutKeepsItsName();
    void settingsOfAFreshObject();
    void drawingOfCrCrLfLines();
};

void LayoutsTest::madeUpModelLayout_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("sample drawing") << sampleBytes();
    QTest::newRow("new drawing") << QByteArray();
    // A *Model_Space record whose 340 group points to handle 99, which no record in this drawing
    // has, so its layout must be made up.
    QTest::newRow("model space without layout")
        << dxf({"0 SECTION", "2 TABLES", "0 TABLE", "2 BLOCK_RECORD", "0 BLOCK_RECORD", "5 1F",
                "100 AcDbBlockTableRecord", "2 *Model_Space", "340 99", "0 ENDTAB", "0 ENDSEC", "0 EOF"});
}

void LayoutsTest::madeUpModelLayout()
{
    QFETCH(QByteArray, bytes);
    // An empty byte array selects a database created in memory rather than one read from bytes.
    OdDbDatabasePtr database = bytes.isEmpty() ? OdDbDatabase::createObject() : readBytes(bytes);

    const OdDbObjectId spaceId = database->getActiveLayoutBTRId();
    QVERIFY(!spaceId.isNull());
    // Asking twice must give the same id, so the model space and layout are made once per
    // database, not on every call.
    QCOMPARE(spaceId, database->getActiveLayoutBTRId());
    OdDbBlockTableRecordPtr space = OdDbBlockTableRecord::cast(spaceId.openObject(OdDb::kForRead));
    QVERIFY(!space.isNull());
    QCOMPARE(qs(space->getName()), QStringLiteral("*Model_Space"));
    QVERIFY(space->isLayout());

    OdDbLayoutPtr layout = OdDbLayout::cast(space->getLayoutId().openObject());
    QVERIFY(!layout.isNull());
    QCOMPARE(qs(layout->getLayoutName()), QStringLiteral("Model"));
    QVERIFY(layout->isModelLayout());
    QVERIFY(layout->modelType());
    QCOMPARE(layout->getBlockTableRecordId(), spaceId);
    QCOMPARE(layout->database(), database.get());

    // The layout is also plot settings. The made-up one has A4 in millimetres, plots extents
    // scaled to fit and centred, with no rotation and no style sheet.
    OdDbPlotSettingsPtr settings = OdDbPlotSettings::cast(layout.get());
    QVERIFY(!settings.isNull());
    QCOMPARE(qs(settings->getPlotCfgName()), QStringLiteral("None"));
    double width = 0, height = 0;
    settings->getPlotPaperSize(width, height);
    QCOMPARE(width, 210.0);
    QCOMPARE(height, 297.0);
    QCOMPARE(settings->plotPaperUnits(), OdDbPlotSettings::kMillimeters);
    QCOMPARE(settings->plotType(), OdDbPlotSettings::kExtents);
    QVERIFY(settings->isScaleToFit());
    QVERIFY(settings->plotCentered());
    QCOMPARE(settings->plotRotation(), OdDbPlotSettings::k0degrees);
    QVERIFY(settings->getCurrentStyleSheet().isEmpty());
    // It plots the lineweights, at their size: the model layout does not scale them.
    QVERIFY(settings->printLineweights());
    QVERIFY(!settings->scaleLineweights());
    QVERIFY(!settings->plotPlotStyles());

    // The made-up handles are new to the drawing.
    for (int i = 0; i < database->numRecords(); ++i) {
        // Handles are compared without case, so a record written as "1f" counts as a clash with
        // "1F".
        const OdString handle = database->recordAt(i)->handle();
        QVERIFY(handle.iCompare(spaceId.getHandle()) != 0);
        QVERIFY(handle.iCompare(layout->handle()) != 0);
    }
    // Making up the model layout adds exactly one layout to the list.
    QCOMPARE(layoutNames(database), QStringList{QStringLiteral("Model")});
}

void LayoutsTest::madeUpRecordsAreNotWritten()
{
    const QByteArray bytes = sampleBytes();
    OdDbDatabasePtr database = readBytes(bytes);
    const QByteArray before = writeBytes(database);
    OdDbLayoutPtr layout = layoutOf(database->getActiveLayoutBTRId());
    QVERIFY(!layout.isNull());
    const int records = database->numRecords();
    // A setting changed on the layout adds no records and leaves the written bytes equal to those
    // written before. Neither the made-up records nor their changes reach the file.
    layout->setPlotRotation(OdDbPlotSettings::k90degrees);
    QCOMPARE(database->numRecords(), records);
    QCOMPARE(writeBytes(database), before);
    // Reading again forgets the made-up records with the rest.
    database->readFile(OdRxObjectImpl<OdMemoryStream>::createObject(bytes.toStdString()).get());
    QCOMPARE(layoutOf(database->getActiveLayoutBTRId())->plotRotation(), OdDbPlotSettings::k0degrees);
    QVERIFY(layout->database() == nullptr);
}

void LayoutsTest::wrongClassesDoNotCast()
{
    OdDbDatabasePtr database = readBytes(drawingWithLayouts());
    const OdDbObjectId spaceId = database->getActiveLayoutBTRId();
    // The model space is a block record, and neither it nor the layout opens as the other's class.
    QVERIFY(OdDbLayout::cast(spaceId.openObject()).isNull());
    QVERIFY(OdDbPlotSettings::cast(spaceId.openObject()).isNull());
    const OdDbObjectId layoutId = layoutOf(spaceId)->objectId();
    QVERIFY(OdDbBlockTableRecord::cast(layoutId.openObject()).isNull());
    // An entity and a page setup are no layouts.
    QVERIFY(OdDbLayout::cast(OdDbObjectId(database, OdString(L"30")).openObject()).isNull());
    QVERIFY(OdDbLayout::cast(OdDbObjectId(database, OdString(L"35")).openObject()).isNull());
    // The page setup at 35 is plot settings even though it is not a layout.
    QVERIFY(!OdDbPlotSettings::cast(OdDbObjectId(database, OdString(L"35")).openObject()).isNull());
    // Ids of no record open nothing.
    QVERIFY(OdDbObjectId(database, OdString(L"FFFF")).openObject().isNull());
    QVERIFY(OdDbObjectId().openObject().isNull());
}

// In drawingWithLayouts the model space is 1F and its layout 22. The three layouts come back in
// file order, Layout2's block record 2A points back to it, and the one page setup is listed apart
// from the layouts.
void LayoutsTest::layoutsOfTheFile()
{
    OdDbDatabasePtr database = readBytes(drawingWithLayouts());
    const OdDbObjectId spaceId = database->getActiveLayoutBTRId();
    QCOMPARE(qs(spaceId.getHandle()), QStringLiteral("1F"));
    QCOMPARE(qs(layoutOf(spaceId)->handle()), QStringLiteral("22"));
    QCOMPARE(layoutNames(database), (QStringList{"Model", "Layout1", "Layout2"}));
    OdDbLayoutPtr layout2 = layoutNamed(database, QStringLiteral("Layout2"));
    QCOMPARE(qs(layout2->getBlockTableRecordId().getHandle()), QStringLiteral("2A"));
    QVERIFY(!layout2->isModelLayout());
    QCOMPARE(OdDbBlockTableRecord::cast(layout2->getBlockTableRecordId().openObject())->getLayoutId(),
             layout2->objectId());
    const OdArray<OdDbObjectId> setups = database->plotSettingsIds();
    QCOMPARE(setups.size(), 1);
    QCOMPARE(qs(OdDbPlotSettings::cast(setups[0].openObject())->getPlotSettingsName()), QStringLiteral("Setup1"));
}

void LayoutsTest::plotSettingsOfTheFile()
{
    OdDbDatabasePtr database = readBytes(drawingWithLayouts());
    OdDbLayoutPtr model = layoutOf(database->getActiveLayoutBTRId());
    QCOMPARE(qs(model->getCanonicalMediaName()), QStringLiteral("Letter"));
    double width = 0, height = 0;
    // The paper size is read as stored in the file. It is not converted to the inch units reported
    // next.
    model->getPlotPaperSize(width, height);
    QCOMPARE(width, 215.9);
    QCOMPARE(height, 279.4);
    QCOMPARE(model->plotPaperUnits(), OdDbPlotSettings::kInches);

    OdDbLayoutPtr layout2 = layoutNamed(database, QStringLiteral("Layout2"));
    QCOMPARE(qs(layout2->getPlotCfgName()), QStringLiteral("PDF"));
    QCOMPARE(layout2->plotRotation(), OdDbPlotSettings::k90degrees);
    QCOMPARE(layout2->plotType(), OdDbPlotSettings::kLayout);
    QVERIFY(!layout2->plotCentered());
    QVERIFY(layout2->useStandardScale());
    QCOMPARE(qs(layout2->getCurrentStyleSheet()), QStringLiteral("mono.ctb"));
    // The page setup name is group 1 of the plot settings part, not the layout name.
    QVERIFY(layout2->getPlotSettingsName().isEmpty());
}

void LayoutsTest::changedSettingsAreWrittenBack()
{
    OdDbDatabasePtr database = readBytes(drawingWithLayouts());
    OdDbLayoutPtr layout1 = layoutNamed(database, QStringLiteral("Layout1"));
    // Each setter is checked again after a write and a fresh read. Turning off the standard scale
    // and giving 1:50 also makes isScaleToFit false.
    layout1->setCanonicalMediaName(OdString(L"ISO_A3_(297.00_x_420.00_MM)"));
    layout1->setPlotPaperSize(297, 420);
    layout1->setPlotRotation(OdDbPlotSettings::k270degrees);
    layout1->setPlotCentered(false);
    layout1->setUseStandardScale(false);
    layout1->setCustomPrintScale(1, 50);
    layout1->setPlotType(OdDbPlotSettings::kDisplay);
    layout1->setPlotSettingsName(OdString(L"Named"));
    layout1->setLayoutName(OdString(L"Sheet 1"));
    // Any of these setters marks the database modified.
    QVERIFY(database->isModified());

    OdDbDatabasePtr again = readBytes(writeBytes(database));
    OdDbLayoutPtr sheet = layoutNamed(again, QStringLiteral("Sheet 1"));
    QVERIFY(!sheet.isNull());
    QCOMPARE(qs(sheet->getCanonicalMediaName()), QStringLiteral("ISO_A3_(297.00_x_420.00_MM)"));
    double width = 0, height = 0;
    sheet->getPlotPaperSize(width, height);
    QCOMPARE(width, 297.0);
    QCOMPARE(height, 420.0);
    QCOMPARE(sheet->plotRotation(), OdDbPlotSettings::k270degrees);
    QVERIFY(!sheet->plotCentered());
    QVERIFY(!sheet->isScaleToFit());
    double numerator = 0, denominator = 0;
    sheet->getCustomPrintScale(numerator, denominator);
    QCOMPARE(numerator, 1.0);
    QCOMPARE(denominator, 50.0);
    QCOMPARE(sheet->plotType(), OdDbPlotSettings::kDisplay);
    QCOMPARE(qs(sheet->getPlotSettingsName()), QStringLiteral("Named"));
    // The renamed layout keeps its place between Model and Layout2.
    QCOMPARE(layoutNames(again), (QStringList{"Model", "Sheet 1", "Layout2"}));
}

void LayoutsTest::invalidSizesAreRefused()
{
    OdDbDatabasePtr database = readBytes(drawingWithLayouts());
    OdDbLayoutPtr layout2 = layoutNamed(database, QStringLiteral("Layout2"));
    const QByteArray before = writeBytes(database);
    // A zero size, a NaN size and a zero denominator each throw. The written bytes stay equal to
    // those written before, so a refused value changes no field.
    QVERIFY_EXCEPTION_THROWN(layout2->setPlotPaperSize(0, 100), OdError);
    QVERIFY_EXCEPTION_THROWN(layout2->setPlotPaperSize(100, std::nan("")), OdError);
    QVERIFY_EXCEPTION_THROWN(layout2->setCustomPrintScale(1, 0), OdError);
    QCOMPARE(writeBytes(database), before);
}

// Names are checked without case against "Model" and the other layouts, but the layout's own name
// in another case is accepted. Empty or blank-only names, '/', '`' and line breaks are refused,
// and 255 characters is the longest name taken.
void LayoutsTest::rename_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("plain") << "Sheet A" << true;
    QTest::newRow("own name") << "Layout1" << true;
    QTest::newRow("other case of own name") << "LAYOUT1" << true;
    QTest::newRow("non-ASCII") << QString::fromUtf8("Grundriss \xc3\xa4") << true;
    QTest::newRow("255 characters") << QString(255, QLatin1Char('x')) << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blanks") << "   " << false;
    QTest::newRow("slash") << "A/B" << false;
    QTest::newRow("backquote") << "A`B" << false;
    QTest::newRow("line break") << "A\nB" << false;
    QTest::newRow("256 characters") << QString(256, QLatin1Char('x')) << false;
    QTest::newRow("Model") << "model" << false;
    QTest::newRow("another layout") << "layout2" << false;
}

void LayoutsTest::rename()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    OdDbDatabasePtr database = readBytes(drawingWithLayouts());
    OdDbLayoutPtr layout1 = layoutNamed(database, QStringLiteral("Layout1"));
    bool threw = false;
    try {
        layout1->setLayoutName(od(name));
    } catch (const OdError &) {
        threw = true;
    }
    QCOMPARE(!threw, accepted);
    // A refused name leaves the old one in place.
    QCOMPARE(qs(layout1->getLayoutName()), accepted ? name : QStringLiteral("Layout1"));
    // Setting exactly the current name does not mark the database modified, while the same name in
    // another case does.
    QCOMPARE(database->isModified(), accepted && name != QLatin1String("Layout1"));
}

void LayoutsTest::modelLayoutKeepsItsName()
{
    for (const QByteArray &bytes : {sampleBytes(), drawingWithLayouts()}) {
        OdDbDatabasePtr database = readBytes(bytes);
        OdDbLayoutPtr model = layoutOf(database->getActiveLayoutBTRId());
        // The model layout refuses any new name, in both drawings.
        QVERIFY_EXCEPTION_THROWN(model->setLayoutName(OdString(L"Renamed")), OdError);
        QCOMPARE(qs(model->getLayoutName()), QStringLiteral("Model"));
    }
}

// A plot settings object made on its own, outside any database, starts as ISO A4 scaled to fit. An
// empty config name reads back as "None", and changing the rotation leaves scale to fit on.
void LayoutsTest::settingsOfAFreshObject()
{
    OdDbPlotSettingsPtr settings = OdDbPlotSettings::createObject();
    QVERIFY(settings->isScaleToFit());
    QCOMPARE(qs(settings->getCanonicalMediaName()), QStringLiteral("ISO_A4_(210.00_x_297.00_MM)"));
    settings->setPlotRotation(OdDbPlotSettings::k90degrees);
    settings->setPlotCfgName(OdString());
    QCOMPARE(settings->plotRotation(), OdDbPlotSettings::k90degrees);
    QCOMPARE(qs(settings->getPlotCfgName()), QStringLiteral("None"));
    QCOMPARE(qs(settings->dxfName()), QStringLiteral("PLOTSETTINGS"));
    QVERIFY(settings->isScaleToFit());
}

// A drawing whose lines all end in CR CR LF (a program that wrote CR LF
// through a text stream): its plot settings read from their part, and a
// page setup added goes into its OBJECTS section, before 0/EOF, so that it
// is there when the drawing is opened again.
void LayoutsTest::drawingOfCrCrLfLines()
{
    // Every LF becomes CR CR LF, so each line ends in CR CR LF.
    QByteArray bytes = drawingWithLayouts("ANSI_1252");
    bytes.replace("\n", "\r\r\n");
    OdDbDatabasePtr database = readBytes(bytes);
    // The third layout in layoutIds() is Layout2, whose settings are read from its plot settings
    // part despite the doubled CR.
    OdDbPlotSettingsPtr layout2 = OdDbPlotSettings::cast(database->layoutIds()[2].openObject());
    QCOMPARE(layout2->plotType(), OdDbPlotSettings::kLayout);
    double width = 0;
    double height = 0;
    layout2->getPlotPaperSize(width, height);
    QCOMPARE(QSizeF(width, height), QSizeF(297, 420));
    OdDbPlotSettingsPtr added = OdDbPlotSettings::createObject();
    added->copyFrom(layout2.get());
    added->setPlotSettingsName(OdString(L"Added"));
    // Adding the copy to the plot settings dictionary is what puts it in the OBJECTS section on
    // the next write.
    added->addToPlotSettingsDict(database);
    const QByteArray written = writeBytes(database);
    // In the written bytes, the line carrying the new setup's name must come before the EOF line.
    QVERIFY(written.indexOf("\nAdded\r\n") < written.indexOf("\nEOF\r\r\n"));
    OdDbDatabasePtr again = readBytes(written);
    QVERIFY(!again->findPlotSettings(OdString(L"Added")).isNull());
    // Read again, the drawing has two page setups: the one from the file and the one added.
    QCOMPARE(again->plotSettingsIds().size(), 2);
}

QTEST_GUILESS_MAIN(LayoutsTest)
#include "tst_layouts.moc"
