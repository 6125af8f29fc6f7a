/*
 * Tests OdqColorIndexDialog and the grids it uses (OdqWellArray, OdqColorWell). They check which
 * index a clicked cell gives and paints, the key and mouse rules for moving and selecting,
 * right-to-left mirroring and bounded size hints. They also check which wells and "by" button
 * texts appear for a database module's palette or the model background, when a button box is
 * built, and which typed texts OK accepts. ColourTestApplication maps database objects to the
 * single FakeDatabaseModule. Tests insert into that map, and cleanup empties it and restores the
 * module's fields and the console's database, so every row starts from the same defaults.
 */
#include "BackgroundAppProps.h"
#include "FakeConsole.h"
#include "OdqColorIndexDialog.h"
#include "OdqValueTexts.h"
#include "TestApplication.h"

#include <DbDatabaseModule.h>
#include <RxSystemServices.h>

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QtTest>

#include <memory>

namespace {

// A database module whose palette answer a test chooses.
class FakeDatabaseModule : public OdDbDatabaseModule
{
public:
    // A test sets these fields to shape the module's answers; cleanup puts them back to a
    // 256-entry "dgn" palette that is answered.
    OdString kind = OdString(L"dgn");
    bool answers = true;
    int entries = 256;

    // The argument is ignored. The rows below expect kind "dgn" to turn the second button into
    // ByCell and ByLayer into ByLevel, while "bim" keeps ByBlock.
    OdString kindName(bool) const override { return kind; }
    bool getPalette(OdRxObject *, ODCOLORREF &checkColor, OdArray<ODCOLORREF> &palette) override
    {
        // The palette is filled even when `answers` is false, so the "refuses" row differs from a
        // good palette only in the returned flag.
        palette.resize(entries);
        for (int i = 0; i < entries; ++i)
            palette[i] = moduleColour(i);
        // The check colour is the last entry, or 0 for an empty palette, so there is no read
        // before the start.
        checkColor = entries ? palette[entries - 1] : 0;
        // With entries = 255 the "short" row answers true but hands back one entry too few for the
        // 16 x 16 well.
        return answers;
    }
    // Every index its own colour, unlike any standard one.
    static ODCOLORREF moduleColour(int index) { return ODRGB(index, 255 - index, 77); }
};

// The test application hands out the fake module for the databases a test names.
class ColourTestApplication : public TestApplication
{
public:
    using TestApplication::TestApplication;
    // Objects not in the map get a null module from QHash::value, which the dialog sees as having
    // no module palette.
    QHash<OdRxObject *, OdRxModule *> modules;
    OdRxModule *moduleForObject(OdRxObject *object) override { return modules.value(object); }
};

ColourTestApplication *testApp()
{
    // The cast holds only because main constructs a ColourTestApplication.
    return static_cast<ColourTestApplication *>(qApp);
}

QPoint cellCentre(const OdqWellArray &well, int row, int col)
{
    return well.cellRect(row, col).center();
}

QColor pixelOfCell(OdqWellArray &well, int row, int col)
{
    // Reads the colour actually rendered at the cell's centre, so a test checks what is painted
    // and not just the stored index.
    return well.grab().toImage().pixelColor(cellCentre(well, row, col));
}

QColor fromColorRef(ODCOLORREF colour)
{
    // Alpha is dropped, so compared colours are opaque.
    return QColor(ODGETRED(colour), ODGETGREEN(colour), ODGETBLUE(colour));
}

using Cell = QPair<int, int>;

Cell selectedCell(const QSignalSpy &spy)
{
    // Gives (-1, -1) when `selected` never fired; otherwise it gives the row and column carried by
    // the latest emission.
    return spy.isEmpty() ? Cell(-1, -1) : Cell(spy.last().at(0).toInt(), spy.last().at(1).toInt());
}

} // namespace

class TestColorIndexDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void cellsGiveTheirOwnIndex_data();
    void cellsGiveTheirOwnIndex();
    void shadeColumnsRule_data();
    void shadeColumnsRule();
    void keysMoveWithinTheGrid_data();
    void keysMoveWithinTheGrid();
    void spaceSelectsOnlyACurrentCell();
    void selectingTheSameCellTwiceAnnouncesTwice();
    void clicks_data();
    void clicks();
    void rightToLeftMirrorsColumns();
    void sizeHintIsBounded_data();
    void sizeHintIsBounded();

    void wellsFollowTheModulesPalette_data();
    void wellsFollowTheModulesPalette();
    void wellsFollowTheModelBackground_data();
    void wellsFollowTheModelBackground();
    void byButtons_data();
    void byButtons();
    void buttonBoxByParentKind_data();
    void buttonBoxByParentKind();
    void typedTextMustNameAColour_data();
    void typedTextMustNameAColour();
    void initialColourIsShown();

private:
    // The runtime services live in the test object because odInitialize keeps a pointer to them
    // for the whole run.
    OdStaticRxObject<OdRxSystemServices> m_services;
    OdStaticRxObject<FakeDatabaseModule> m_module;
    FakeConsole m_console;
    // Held for the whole run so its address stays a stable key in the module map across tests.
    OdRxObjectPtr m_moduleDatabase;
};

void TestColorIndexDialog::initTestCase()
{
    // Must run before any object is created; the dictionary below depends on it.
    odInitialize(&m_services);
    // Any object that is no drawing database stands for a database of another format.
    m_moduleDatabase = OdRxDictionary::createObject().get();
    // The console stays registered for every test; tests only switch which database it reports as
    // current.
    testApp()->registerObject(QStringLiteral(IqConsole_iid), &m_console);
}

void TestColorIndexDialog::cleanup()
{
    testApp()->modules.clear();
    // Without this reset, a dialog built with no database could pick up the console's database
    // from an earlier row.
    m_console.current = nullptr;
    m_module.kind = OdString(L"dgn");
    m_module.answers = true;
    m_module.entries = 256;
}

void TestColorIndexDialog::cleanupTestCase()
{
    // The last reference is dropped before odUninitialize, so the object is freed while the
    // runtime is still up.
    m_moduleDatabase = OdRxObjectPtr();
    odUninitialize();
}

void TestColorIndexDialog::cellsGiveTheirOwnIndex_data()
{
    QTest::addColumn<bool>("moduleDatabase");
    QTest::addColumn<QString>("well");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    // Rows without a database use the three standard wells. In body column 0, row 0 gives 18, row
    // 4 gives 10, row 5 gives 11 and row 9 gives 19.
    QTest::newRow("body top left") << false << "wellBody" << 0 << 0 << 18 << "18";
    QTest::newRow("body row 4") << false << "wellBody" << 4 << 0 << 10 << "10";
    QTest::newRow("body row 5") << false << "wellBody" << 5 << 0 << 11 << "11";
    QTest::newRow("body bottom left") << false << "wellBody" << 9 << 0 << 19 << "19";
    QTest::newRow("body top right") << false << "wellBody" << 0 << 23 << 248 << "248";
    QTest::newRow("body bottom right") << false << "wellBody" << 9 << 23 << 249 << "249";
    // Head cells whose index has a colour name show the name ("red", "blue"); the others show
    // digits.
    QTest::newRow("head first") << false << "wellHead" << 0 << 0 << 1 << "red";
    QTest::newRow("head fifth") << false << "wellHead" << 0 << 4 << 5 << "blue";
    QTest::newRow("head last") << false << "wellHead" << 0 << 8 << 9 << "9";
    QTest::newRow("tail first") << false << "wellTail" << 0 << 0 << 250 << "250";
    QTest::newRow("tail last") << false << "wellTail" << 0 << 5 << 255 << "255";
    // The module's 16 x 16 well is row major: row 2, column 3 gives 2 * 16 + 3 = 35.
    QTest::newRow("16x16 row 2 col 3") << true << "well16x16" << 2 << 3 << 35 << "35";
    QTest::newRow("16x16 last") << true << "well16x16" << 15 << 15 << 255 << "255";
}

// The index written names the colour painted in the clicked cell, as an index colour.
void TestColorIndexDialog::cellsGiveTheirOwnIndex()
{
    QFETCH(bool, moduleDatabase);
    QFETCH(QString, well);
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(int, index);
    QFETCH(QString, text);

    // A null database selects the standard palette. Otherwise the dictionary is mapped to the fake
    // module so the dialog finds that palette.
    OdRxObject *database = moduleDatabase ? m_moduleDatabase.get() : nullptr;
    if (database)
        testApp()->modules.insert(database, &m_module);
    OdCmEntityColor initial(OdCmEntityColor::kByLayer);
    OdqColorIndexDialog dialog(database, &initial);
    auto *cells = dialog.findChild<OdqColorWell *>(well);
    QVERIFY(cells);
    QTest::mouseClick(cells, Qt::LeftButton, Qt::NoModifier, cellCentre(*cells, row, col));

    QCOMPARE(dialog.colorLineEdit()->text(), text);
    bool ok = false;
    // The text is read back with the same database, because how a text reads can depend on the
    // database's module.
    const OdCmEntityColor read = colorFromText(text, &ok, database);
    QVERIFY(ok);
    QCOMPARE(int(read.colorMethod()), int(OdCmEntityColor::kByACI));
    QCOMPARE(int(read.colorIndex()), index);

    // Standard cells must match the standard palette for a white background (0xffffff), the
    // background taken when no background setting is given.
    const ODCOLORREF expected =
        moduleDatabase ? FakeDatabaseModule::moduleColour(index) : odcmAcadPalette(0xffffff)[index];
    QCOMPARE(pixelOfCell(*cells, row, col), fromColorRef(expected));
}

void TestColorIndexDialog::shadeColumnsRule_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("index");
    // The grid has 24 columns, as passed below. With 10 rows, (0,0) gives 8, (4,1) gives 10, (5,1)
    // gives 11 and (9,2) gives 29. One row at column 5 gives 5, and three rows at (2,1) give 5.
    QTest::newRow("ten rows, top") << 0 << 0 << 10 << 8;
    QTest::newRow("ten rows, middle") << 4 << 1 << 10 << 10;
    QTest::newRow("ten rows, below middle") << 5 << 1 << 10 << 11;
    QTest::newRow("ten rows, bottom") << 9 << 2 << 10 << 29;
    QTest::newRow("one row") << 0 << 5 << 1 << 5;
    QTest::newRow("three rows") << 2 << 1 << 3 << 5;
}

void TestColorIndexDialog::shadeColumnsRule()
{
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(int, rows);
    QFETCH(int, index);
    QCOMPARE(wellIndexShadeColumns(row, col, rows, 24), index);
}

void TestColorIndexDialog::keysMoveWithinTheGrid_data()
{
    QTest::addColumn<Cell>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<Cell>("end");
    // A 3 x 4 grid: an arrow key at the border leaves the current cell where it is.
    QTest::newRow("left at the left border") << Cell(1, 0) << int(Qt::Key_Left) << Cell(1, 0);
    QTest::newRow("up at the top border") << Cell(0, 2) << int(Qt::Key_Up) << Cell(0, 2);
    QTest::newRow("right at the right border") << Cell(1, 3) << int(Qt::Key_Right) << Cell(1, 3);
    QTest::newRow("down at the bottom border") << Cell(2, 1) << int(Qt::Key_Down) << Cell(2, 1);
    QTest::newRow("right inside") << Cell(1, 1) << int(Qt::Key_Right) << Cell(1, 2);
    QTest::newRow("down inside") << Cell(0, 1) << int(Qt::Key_Down) << Cell(1, 1);
    // With no current cell, Key_Right makes (0,0) current rather than moving from it.
    QTest::newRow("no current cell starts at the first") << Cell(-1, -1) << int(Qt::Key_Right) << Cell(0, 0);
    QTest::newRow("other keys leave it") << Cell(1, 1) << int(Qt::Key_A) << Cell(1, 1);
}

void TestColorIndexDialog::keysMoveWithinTheGrid()
{
    QFETCH(Cell, start);
    QFETCH(int, key);
    QFETCH(Cell, end);
    OdqWellArray well(3, 4);
    // The spies are attached after setCurrent, so only the key's own effect is counted.
    well.setCurrent(start.first, start.second);
    QSignalSpy current(&well, &OdqWellArray::currentChanged);
    QSignalSpy selected(&well, &OdqWellArray::selected);
    QTest::keyClick(&well, Qt::Key(key));
    QCOMPARE(Cell(well.currentRow(), well.currentColumn()), end);
    // currentChanged fires once, and only when the cell actually changes.
    QCOMPARE(current.count(), end == start ? 0 : 1);
    // Arrow keys only move the current cell; they never select.
    QCOMPARE(selected.count(), 0);
}

void TestColorIndexDialog::spaceSelectsOnlyACurrentCell()
{
    OdqWellArray well(3, 4);
    QSignalSpy selected(&well, &OdqWellArray::selected);
    // An out-of-range row leaves no current cell, as the next line shows.
    well.setCurrent(-1, 5);
    QCOMPARE(Cell(well.currentRow(), well.currentColumn()), Cell(-1, -1));
    // Space selects nothing when there is no current cell.
    QTest::keyClick(&well, Qt::Key_Space);
    QCOMPARE(selected.count(), 0);
    QCOMPARE(well.selectedRow(), -1);

    well.setCurrent(2, 1);
    QTest::keyClick(&well, Qt::Key_Space);
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selectedCell(selected), Cell(2, 1));
    // The selection is also readable through the Qt properties selectedRow and selectedColumn.
    QCOMPARE(well.property("selectedRow").toInt(), 2);
    QCOMPARE(well.property("selectedColumn").toInt(), 1);
}

void TestColorIndexDialog::selectingTheSameCellTwiceAnnouncesTwice()
{
    OdqWellArray well(2, 2);
    QSignalSpy selected(&well, &OdqWellArray::selected);
    QTest::mouseClick(&well, Qt::LeftButton, Qt::NoModifier, cellCentre(well, 1, 1));
    QTest::mouseClick(&well, Qt::LeftButton, Qt::NoModifier, cellCentre(well, 1, 1));
    // A second click on the already selected cell still emits `selected`, so listeners hear each
    // pick.
    QCOMPARE(selected.count(), 2);
    QCOMPARE(selectedCell(selected), Cell(1, 1));
}

void TestColorIndexDialog::clicks_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<int>("button");
    QTest::addColumn<Cell>("selected");
    // A well of 2 x 3 cells of 21 x 18 pixels in a widget of 200 x 100.
    QTest::newRow("left click on a cell") << QPoint(30, 25) << QPoint(30, 25) << int(Qt::LeftButton) << Cell(1, 1);
    // The cell under the press wins: (50,5) is column 50 / 21 = 2 of row 0, although the release
    // at (5,30) lies over (1,0).
    QTest::newRow("released over another cell") << QPoint(50, 5) << QPoint(5, 30) << int(Qt::LeftButton)
                                                << Cell(0, 2);
    // A press on cell (1,2) still selects when the release falls outside the cells.
    QTest::newRow("released outside the cells") << QPoint(50, 30) << QPoint(150, 90) << int(Qt::LeftButton)
                                                << Cell(1, 2);
    // The cells span only 3 * 21 = 63 by 2 * 18 = 36 pixels, so x = 150 or y = 60 hits no cell.
    QTest::newRow("right of the cells") << QPoint(150, 5) << QPoint(150, 5) << int(Qt::LeftButton) << Cell(-1, -1);
    QTest::newRow("below the cells") << QPoint(5, 60) << QPoint(5, 60) << int(Qt::LeftButton) << Cell(-1, -1);
    // A press outside the cells selects nothing, wherever the release lands.
    QTest::newRow("pressed outside, released on a cell") << QPoint(150, 60) << QPoint(5, 5) << int(Qt::LeftButton)
                                                         << Cell(-1, -1);
    // Only the left button selects.
    QTest::newRow("right button") << QPoint(30, 25) << QPoint(30, 25) << int(Qt::RightButton) << Cell(-1, -1);
    QTest::newRow("middle button") << QPoint(30, 25) << QPoint(30, 25) << int(Qt::MiddleButton) << Cell(-1, -1);
}

void TestColorIndexDialog::clicks()
{
    QFETCH(QPoint, press);
    QFETCH(QPoint, release);
    QFETCH(int, button);
    QFETCH(Cell, selected);
    // Six zero colours, one per cell; the colours play no part in hit testing.
    const ODCOLORREF colours[6] = {};
    OdqColorWell well(nullptr, 2, 3, colours, wellIndexRowMajor, 18, 21);
    well.resize(200, 100);
    // A known current cell, so a miss can be shown to leave it at (0,0).
    well.setCurrent(0, 0);
    QSignalSpy spy(&well, &OdqWellArray::selected);
    QTest::mousePress(&well, Qt::MouseButton(button), Qt::NoModifier, press);
    QTest::mouseRelease(&well, Qt::MouseButton(button), Qt::NoModifier, release);
    QCOMPARE(selectedCell(spy), selected);
    QCOMPARE(spy.count(), selected.first < 0 ? 0 : 1);
    QCOMPARE(Cell(well.selectedRow(), well.selectedColumn()), selected);
    // When nothing is selected, the current cell is left as it was.
    if (selected.first < 0)
        QCOMPARE(Cell(well.currentRow(), well.currentColumn()), Cell(0, 0));
}

void TestColorIndexDialog::rightToLeftMirrorsColumns()
{
    OdqWellArray well(1, 3);
    well.setCellSize(20, 20);
    well.setLayoutDirection(Qt::RightToLeft);
    // Right to left, column 0 starts at 2 * 20 = 40 and column 2 at 0. A click at (5,5) therefore
    // selects column 2.
    QCOMPARE(well.cellX(0), 40);
    QCOMPARE(well.cellX(2), 0);
    QSignalSpy spy(&well, &OdqWellArray::selected);
    QTest::mouseClick(&well, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(selectedCell(spy), Cell(0, 2));
}

void TestColorIndexDialog::sizeHintIsBounded_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<QSize>("hint");
    // Cells are 21 wide and 18 high: 16 columns give 336 and 16 rows give 288.
    QTest::newRow("16 x 16") << 16 << 16 << QSize(336, 288);
    // The hint is capped at 640 x 480.
    QTest::newRow("too wide and too high") << 40 << 40 << QSize(640, 480);
    // 10 columns give 210. 30 rows would give 540, which is capped to 480.
    QTest::newRow("too high only") << 30 << 10 << QSize(210, 480);
}

void TestColorIndexDialog::sizeHintIsBounded()
{
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(QSize, hint);
    // Null colours and a null index function are enough here, since the hint rests only on the
    // counts and the cell size.
    OdqColorWell well(nullptr, rows, cols, nullptr, nullptr, 18, 21);
    QCOMPARE(well.sizeHint(), hint);
}

void TestColorIndexDialog::wellsFollowTheModulesPalette_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<bool>("fromConsole");
    QTest::addColumn<QStringList>("wells");
    QTest::addColumn<QString>("secondButton");
    const QStringList standard = {"wellBody", "wellHead", "wellTail"};
    // With no module registered, the standard wells and ByBlock are used.
    QTest::newRow("no module") << "" << false << standard << "ByBlock";
    // The module answers false, so the dialog falls back to the standard wells.
    QTest::newRow("palette refused") << "refuses" << false << standard << "ByBlock";
    // A 255-entry palette is too short and also gives the standard wells.
    QTest::newRow("palette too short") << "short" << false << standard << "ByBlock";
    // A "bim" module gets the 16 x 16 well, but its button stays ByBlock.
    QTest::newRow("bim palette") << "bim" << false << QStringList{"well16x16"} << "ByBlock";
    QTest::newRow("dgn palette") << "dgn" << false << QStringList{"well16x16"} << "ByCell";
    // The dialog gets a null database and must take the console's current one.
    QTest::newRow("console's dgn database") << "dgn" << true << QStringList{"well16x16"} << "ByCell";
}

void TestColorIndexDialog::wellsFollowTheModulesPalette()
{
    QFETCH(QString, module);
    QFETCH(bool, fromConsole);
    QFETCH(QStringList, wells);
    QFETCH(QString, secondButton);
    if (!module.isEmpty())
        testApp()->modules.insert(m_moduleDatabase.get(), &m_module);
    m_module.answers = module != QLatin1String("refuses");
    m_module.entries = module == QLatin1String("short") ? 255 : 256;
    m_module.kind = OdString(module.toStdWString());
    // Set in every row; when a database is passed directly the console's is not needed.
    m_console.current = m_moduleDatabase.get();

    const OdCmEntityColor initial(OdCmEntityColor::kByLayer);
    OdqColorIndexDialog dialog(fromConsole ? nullptr : m_moduleDatabase.get(), &initial);
    // In the console row, database() reports the console's current database, although the dialog
    // was given null.
    QCOMPARE(dialog.database(), m_moduleDatabase.get());
    QStringList found;
    for (OdqColorWell *well : dialog.findChildren<OdqColorWell *>())
        found << well->objectName();
    // The comparison is of ordered lists, so the wells must also come in this order.
    QCOMPARE(found, wells);
    QCOMPARE(dialog.byBlockButton()->text(), secondButton);
}

// Without a module's palette the standard one for the model-space background is
// shown: colour 7 is black on a light background and white on a dark one.
void TestColorIndexDialog::wellsFollowTheModelBackground_data()
{
    QTest::addColumn<bool>("isSet");
    QTest::addColumn<uint>("setting");
    QTest::addColumn<QColor>("colour7");
    // With no setting the background is white, so colour 7 paints black.
    QTest::newRow("not set: white") << false << 0u << QColor(Qt::black);
    // 0x302821 is dark, so colour 7 paints white; 0xC0C0C0 is light, so it paints black.
    QTest::newRow("dark") << true << 0x302821u << QColor(Qt::white);
    QTest::newRow("light grey") << true << 0xC0C0C0u << QColor(Qt::black);
}

void TestColorIndexDialog::wellsFollowTheModelBackground()
{
    QFETCH(bool, isSet);
    QFETCH(uint, setting);
    QFETCH(QColor, colour7);
    BackgroundAppProps props;
    props.isSet = isSet;
    props.background = setting;
    QVERIFY(testApp()->registerObject(QStringLiteral(IqAppProps_iid), &props));
    // The guard unregisters the props even when a check below returns early, so later tests see no
    // background setting.
    const auto unregister = qScopeGuard([&] { testApp()->unregisterObject(QStringLiteral(IqAppProps_iid), &props); });
    const OdCmEntityColor initial(OdCmEntityColor::kByLayer);
    OdqColorIndexDialog dialog(nullptr, &initial);
    auto *head = dialog.findChild<OdqColorWell *>(QStringLiteral("wellHead"));
    QVERIFY(head);
    // The seventh cell of the head row is colour 7.
    QCOMPARE(pixelOfCell(*head, 0, 6), colour7);
}

void TestColorIndexDialog::byButtons_data()
{
    QTest::addColumn<bool>("dgn");
    QTest::addColumn<bool>("byLayer");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("method");
    // The dgn texts change, but the colour methods they read back as stay kByLayer and kByBlock.
    QTest::newRow("ByLayer") << false << true << "ByLayer" << int(OdCmEntityColor::kByLayer);
    QTest::newRow("ByBlock") << false << false << "ByBlock" << int(OdCmEntityColor::kByBlock);
    QTest::newRow("dgn ByLayer") << true << true << "ByLevel" << int(OdCmEntityColor::kByLayer);
    QTest::newRow("dgn ByCell") << true << false << "ByCell" << int(OdCmEntityColor::kByBlock);
}

void TestColorIndexDialog::byButtons()
{
    QFETCH(bool, dgn);
    QFETCH(bool, byLayer);
    QFETCH(QString, text);
    QFETCH(int, method);
    OdRxObject *database = dgn ? m_moduleDatabase.get() : nullptr;
    if (dgn)
        testApp()->modules.insert(database, &m_module);
    OdCmEntityColor initial;
    // The initial colour is index 3, so the text can only equal the expected one after the click.
    initial.setColorIndex(3);
    OdqColorIndexDialog dialog(database, &initial);
    QTest::mouseClick(byLayer ? dialog.byLayerButton() : dialog.byBlockButton(), Qt::LeftButton);
    QCOMPARE(dialog.colorLineEdit()->text(), text);
    QCOMPARE(int(colorFromText(text, nullptr, database).colorMethod()), method);
}

void TestColorIndexDialog::buttonBoxByParentKind_data()
{
    QTest::addColumn<QString>("parentKind");
    QTest::addColumn<bool>("hasButtons");
    QTest::newRow("no parent") << "" << true;
    QTest::newRow("plain widget") << "widget" << true;
    QTest::newRow("tab widget") << "tabs" << false;
}

void TestColorIndexDialog::buttonBoxByParentKind()
{
    QFETCH(QString, parentKind);
    QFETCH(bool, hasButtons);
    std::unique_ptr<QWidget> parent;
    if (parentKind == QLatin1String("widget"))
        parent = std::make_unique<QWidget>();
    else if (parentKind == QLatin1String("tabs"))
        parent = std::make_unique<QTabWidget>();
    // With a parent, the parent owns the dialog; `standalone` takes ownership only when there is
    // none. `parent` is declared first, so it is destroyed after `standalone`.
    auto *dialog = new OdqColorIndexDialog(nullptr, nullptr, parent.get());
    std::unique_ptr<OdqColorIndexDialog> standalone(parent ? nullptr : dialog);

    // A QTabWidget parent gets no button box; no parent or a plain widget gets exactly one.
    QCOMPARE(dialog->findChildren<QDialogButtonBox *>().size(), hasButtons ? 1 : 0);
    QCOMPARE(dialog->buttonBox() != nullptr, hasButtons);
    if (!hasButtons)
        return;
    QPushButton *ok = dialog->buttonBox()->button(QDialogButtonBox::Ok);
    QVERIFY(ok);
    // OK is the default button, so Return in the dialog accepts it.
    QVERIFY(ok->isDefault());
    QVERIFY(dialog->buttonBox()->button(QDialogButtonBox::Cancel));
    QSignalSpy accepted(dialog, &QDialog::accepted);
    ok->click();
    QCOMPARE(accepted.count(), 1);
}

void TestColorIndexDialog::typedTextMustNameAColour_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("acceptable");
    // Accepted: indices 0 to 256 (256 reads as ByLayer, 0 as ByBlock), colour names, r,g,b triples
    // with each part at most 255, and ByBlock.
    QTest::newRow("index") << "35" << true;
    QTest::newRow("256 is ByLayer") << "256" << true;
    QTest::newRow("0 is ByBlock") << "0" << true;
    QTest::newRow("name") << "red" << true;
    QTest::newRow("true colour") << "255,0,0" << true;
    QTest::newRow("ByBlock") << "ByBlock" << true;
    // Rejected: indices outside 0 to 256, a component of 256, empty text and unknown names.
    QTest::newRow("index above 256") << "300" << false;
    QTest::newRow("negative index") << "-1" << false;
    QTest::newRow("component above 255") << "256,0,0" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("no colour") << "purple-ish" << false;
}

// The dialog takes only a typed text that reads back as a colour: OK stays disabled otherwise.
void TestColorIndexDialog::typedTextMustNameAColour()
{
    QFETCH(QString, text);
    QFETCH(bool, acceptable);
    OdqColorIndexDialog dialog(nullptr, nullptr);
    dialog.show();
    QLineEdit *edit = dialog.colorLineEdit();
    // Cleared first so the typed text replaces the initial text instead of adding to it.
    edit->clear();
    QTest::keyClicks(edit, text);
    QCOMPARE(edit->text(), text);
    QCOMPARE(dialog.hasColorText(), acceptable);
    QCOMPARE(dialog.buttonBox()->button(QDialogButtonBox::Ok)->isEnabled(), acceptable);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    // Return goes to the default OK button, so a disabled OK means no accept.
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(accepted.count(), acceptable ? 1 : 0);
}

void TestColorIndexDialog::initialColourIsShown()
{
    OdCmEntityColor initial;
    initial.setColorIndex(1);
    OdqColorIndexDialog dialog(nullptr, &initial);
    // Index 1 is shown by its colour name.
    QCOMPARE(dialog.colorLineEdit()->text(), QStringLiteral("red"));
    // Picking changes the text only.
    QTest::mouseClick(dialog.byBlockButton(), Qt::LeftButton);
    QCOMPARE(dialog.colorLineEdit()->text(), QStringLiteral("ByBlock"));
}

int main(int argc, char **argv)
{
    // Must be a ColourTestApplication, because testApp casts qApp to that type.
    ColourTestApplication app(argc, argv);
    TestColorIndexDialog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_colorindexdialog.moc"
