#include "DialogKeys.h"
#include "FakeConsole.h"
#include "FakePropViews.h"
#include "FakeViewSystem.h"
#include "PageCategory.h"
#include "TestApplication.h"

#include <IqAppProps.h>
#include <IqPropSystem.h>
#include <IqPropControl.h>
#include <IqViewSystem.h>
#include <QVeskModal.h>
#include <OdPropServicesImpl.h>
#include <OdPropServicesInit.h>
#include <OdqPropertyPageDialog.h>

#include <DbDatabase.h>
#include <DbDxfTags.h>
#include <FileNameBytes.h>
#include <EdCommand.h>
#include <OdFlatMemStream.h>
#include <RxDynamicLinker.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest>

#include <functional>
#include "EventWait.h"

namespace {

OdString od(const QString &text)
{
    return OdString(text.toStdWString());
}

// Writes what a command prints.
class RecordingIO : public OdEdUserIO
{
public:
    QStringList lines;
    void putString(const OdString &text) override { lines << QString::fromStdWString(text.str()); }
};

// A command context on a given drawing.
class DrawingContext : public OdEdCommandContext
{
public:
    OdSmartPtr<RecordingIO> io = OdRxObjectImpl<RecordingIO>::createObject();
    OdRxObject *drawing = nullptr;
    OdEdUserIO *userIO() override { return io.get(); }
    OdRxObject *baseDatabase() override { return drawing; }
};

const char kDrawing[] = "0\nSECTION\n2\nENTITIES\n0\nLINE\n5\n2A\n100\nAcDbEntity\n8\n0\n100\nAcDbLine\n"
                        "10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n0\nENDSEC\n0\nEOF\n";

// Two layers, and a line on layer 0.
const char kLayeredDrawing[] = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\n0\n62\n7\n6\nCONTINUOUS\n"
                               "0\nLAYER\n2\nWalls\n62\n1\n6\nCONTINUOUS\n0\nENDTAB\n0\nENDSEC\n"
                               "0\nSECTION\n2\nENTITIES\n0\nLINE\n5\n2A\n100\nAcDbEntity\n8\n0\n100\nAcDbLine\n"
                               "10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n0\nENDSEC\n0\nEOF\n";

// A circle of radius 5 on layer 0, its colour ByLayer.
const char kCircleDrawing[] = "0\nSECTION\n2\nENTITIES\n0\nCIRCLE\n5\n2B\n100\nAcDbEntity\n8\n0\n"
                              "100\nAcDbCircle\n10\n0\n20\n0\n30\n0\n40\n5\n0\nENDSEC\n0\nEOF\n";

// Two layers and a line on layer 0, in a drawing whose header holds FILLMODE and MEASUREMENT.
// An R2000 drawing in its code page: the dashed linetype's name is "DÉCALÉ" in windows-1252.
const char kTablesDrawing[] =
    "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$DWGCODEPAGE\n3\nANSI_1252\n"
    "9\n$FILLMODE\n70\n1\n9\n$MEASUREMENT\n70\n0\n0\nENDSEC\n"
    "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLTYPE\n0\nLTYPE\n2\nCONTINUOUS\n0\nLTYPE\n2\nD\xC9" "CAL\xC9\n0\nENDTAB\n"
    "0\nTABLE\n2\nLAYER\n0\nLAYER\n2\n0\n70\n0\n62\n7\n6\nCONTINUOUS\n"
    "0\nLAYER\n2\nWalls\n70\n0\n62\n5\n6\nCONTINUOUS\n370\n25\n0\nENDTAB\n0\nENDSEC\n"
    "0\nSECTION\n2\nENTITIES\n0\nLINE\n5\n2A\n100\nAcDbEntity\n8\n0\n100\nAcDbLine\n"
    "10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n0\nENDSEC\n0\nEOF\n";

// A line whose layer and linetype are named `layer` and `linetype`, with layers "0" and
// "Wall,s" and linetypes CONTINUOUS and "Dash,dot".
QByteArray namedDrawing(const QByteArray &layer, const QByteArray &linetype)
{
    return "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLTYPE\n0\nLTYPE\n2\nCONTINUOUS\n0\nLTYPE\n2\nDash,dot\n"
           "0\nENDTAB\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\n0\n62\n7\n6\nCONTINUOUS\n"
           "0\nLAYER\n2\nWall,s\n62\n1\n6\nCONTINUOUS\n0\nENDTAB\n0\nENDSEC\n"
           "0\nSECTION\n2\nENTITIES\n0\nLINE\n5\n2A\n100\nAcDbEntity\n8\n"
           + layer + "\n6\n" + linetype + "\n100\nAcDbLine\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n0\nENDSEC\n0\nEOF\n";
}

// The application variables the commands read and write, kept in memory.
class MemoryAppProps : public QObject, public IqAppProps
{
    Q_OBJECT
    Q_INTERFACES(IqAppProps)
public:
    QMap<QString, QString> values;
    OdArray<OdString> subPaths(const OdString &, bool) override { return OdArray<OdString>(); }
    int typeOf(const OdString &) override { return 5005; }
    bool isHidden(const OdString &) override { return false; }
    bool set(const OdString &path, const OdVariant &value, const OdString &) override
    {
        values[QString::fromStdWString(path.str())] = QString::fromStdWString(value.getString().str());
        return true;
    }
    OdString toString(const OdString &path, const OdString &fallback) override
    {
        const QString key = QString::fromStdWString(path.str());
        return values.contains(key) ? od(values.value(key)) : fallback;
    }
    bool toBool(const OdString &, bool fallback) override { return fallback; }
    int toInt(const OdString &, int fallback) override { return fallback; }
    double toDouble(const OdString &, double fallback) override { return fallback; }
    unsigned toColorref(const OdString &path, unsigned fallback) override
    {
        const QString key = QString::fromStdWString(path.str());
        return values.contains(key) ? values.value(key).toUInt(nullptr, 0) : fallback;
    }
};

// Remembers the placement saved under each key and gives it back, as the main window does.
class PlacementApp : public TestApplication
{
public:
    using TestApplication::TestApplication;
    mutable QMap<QString, QSize> placements;
    mutable QStringList restored;
    void saveWidgetPlacement(QWidget *widget, const QString &key) const override { placements[key] = widget->size(); }
    void restoreWidgetPlacement(QWidget *widget, const QString &key, int width, int height) const override
    {
        restored << key;
        widget->resize(placements.value(key, QSize(width, height)));
    }
};

PlacementApp *app()
{
    return static_cast<PlacementApp *>(qApp);
}

// Shows the page dialog as the user sees it and clicks the category `name` in its tree.
bool openCategory(QDialog *dialog, const QString &name)
{
    if (!dialog->isVisible()) {
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog, kEventWait))
            return false;
    }
    return clickPageCategory(dialog, name);
}

// The status line of a page dialog.
QLabel *statusLine(QDialog *dialog)
{
    auto *pages = qobject_cast<OdqPropertyPageDialog *>(dialog);
    return pages ? pages->statusLabel() : nullptr;
}

// The grid cell of the layer `layer` in the column titled `column`.
QModelIndex layerCell(QTreeView *grid, const QString &layer, const QString &column)
{
    QAbstractItemModel *model = grid->model();
    int col = -1;
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString() == column)
            col = c;
    for (int row = 0; row < model->rowCount() && col >= 0; ++row)
        if (model->index(row, 0).data().toString() == layer)
            return model->index(row, col);
    return QModelIndex();
}

} // namespace

class PropModulesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void propertySystem();
    void propertiesCommand_data();
    void propertiesCommand();
    void paletteEditChangesEntity();
    void pageDialogEditChangesEntity();
    void paletteTypedEdits_data();
    void paletteTypedEdits();
    void pageDialogTypedAndEnded_data();
    void pageDialogTypedAndEnded();
    void paletteKeyedRadius_data();
    void paletteKeyedRadius();
    void namesWithCommas_data();
    void namesWithCommas();
    void controlCharacterInLayerName();
    void pageDialogPlacement();
    void pageDialogOpensOnEntityPage_data();
    void pageDialogOpensOnEntityPage();
    void pageDialogShowsRefusedEdits_data();
    void pageDialogShowsRefusedEdits();
    void layerGrid_data();
    void layerGrid();
    void drawingPage_data();
    void drawingPage();
    void drawingPageOfCrCrLfHeader();
    void drawingPageFits_data();
    void drawingPageFits();
    void cleanupTestCase();

private:
    // Runs `properties` with the application's own views over the drawing read from `dxf`;
    // `user` acts on the palette while its dialog is open. Answers the drawing and what was said.
    OdDbDatabasePtr runWithPalette(const QByteArray &dxf, const std::function<void(QTreeView *)> &user,
                                   QStringList *said = nullptr);
    // The same with `propertypages`: `user` acts on the page dialog.
    OdDbDatabasePtr runWithPages(const QByteArray &dxf, const std::function<void(QDialog *)> &user);
    OdDbDatabasePtr runCommand(const OdString &name, const QByteArray &dxf,
                               const std::function<void(QDialog *)> &user, QStringList *said);
    QString m_bin;
    // Answers the choosers (folder, colour, file) the user opens meanwhile.
    vesk_qt_ui_core::ModalHandler m_choosers;
};

void PropModulesTest::initTestCase()
{
    // Files are named by their bytes, as the program names them.
    installFileNameCodec();
    m_bin = qEnvironmentVariable("QD_BIN_DIR");
    QVERIFY(!m_bin.isEmpty());
}

void PropModulesTest::propertySystem()
{
    QVERIFY(!getIqPropSystem());
    QVERIFY(!odrxDynamicLinker()->loadModule(od(m_bin + QStringLiteral("/attrsys.dll")), false).isNull());
    IqPropSystem *system = getIqPropSystem();
    QVERIFY(system);
    int first = 0, second = 0;
    auto *a = reinterpret_cast<OdRxObject *>(&first);
    auto *b = reinterpret_cast<OdRxObject *>(&second);
    system->palette(a).push_back(0xFF);
    QCOMPARE(system->palette(a).size(), 1u);
    QVERIFY(system->palette(b).isEmpty());
    system->forgetDatabase(a);
    QVERIFY(system->palette(a).isEmpty());
    QVERIFY(!system->forward(nullptr, nullptr, nullptr, true));
    QVERIFY(!system->isDialogActive(&first));
    QVERIFY(odrxDynamicLinker()->unloadModule(OdString(L"attrsys.dll")));
    QVERIFY(!getIqPropSystem());
}

// The command's error without services, drawing or views (a failure of a run).
void PropModulesTest::propertiesCommand_data()
{
    QTest::addColumn<bool>("published");
    QTest::addColumn<bool>("withDrawing");
    QTest::addColumn<bool>("withViews");
    QTest::addColumn<QString>("error");
    QTest::newRow("no services") << false << true << false << "The property services are not available.";
    QTest::newRow("no drawing") << true << false << false << "No drawing with entities is open.";
    QTest::newRow("no palettes yet") << true << true << false << "Property palettes are not available yet.";
    QTest::newRow("palette shown") << true << true << true << "";
}

void PropModulesTest::propertiesCommand()
{
    QFETCH(bool, published);
    QFETCH(bool, withDrawing);
    QFETCH(bool, withViews);
    QFETCH(QString, error);
    propViewHooks() = withViews ? fakePropViewHooks() : OdPropViewHooks();
    if (published)
        initPropServices();
    QVERIFY(!odrxDynamicLinker()->loadModule(od(m_bin + QStringLiteral("/attrinspect.dll")), false).isNull());
    OdEdCommandPtr command = odedRegCmds()->lookupCmd(OdString(L"properties"));
    QVERIFY(!command.isNull());
    OdDbDatabasePtr drawing = OdRxObjectImpl<OdDbDatabase>::createObject();
    OdSmartPtr<OdFlatMemStream> stream = OdFlatMemStream::createNew(kDrawing, sizeof(kDrawing) - 1);
    drawing->readFile(stream.get());
    QCOMPARE(drawing->numEntities(), 1);
    OdSmartPtr<DrawingContext> context = OdRxObjectImpl<DrawingContext>::createObject();
    context->drawing = withDrawing ? drawing.get() : nullptr;
    QString shownXml;
    vesk_qt_ui_core::setModalHandler([&](const vesk_qt_ui_core::ModalRequest &request) {
        for (QTreeView *palette : request.dialog->findChildren<QTreeView *>())
            shownXml += fakeModel(palette->model())->xml;
        return vesk_qt_ui_core::ModalAnswer();
    });
    QString thrown;
    try {
        command->execute(context.get());
    } catch (const OdError &e) {
        thrown = QString::fromStdWString(e.description().str());
    }
    vesk_qt_ui_core::setModalHandler(vesk_qt_ui_core::ModalHandler());
    QCOMPARE(thrown, error);
    QVERIFY(context->io->lines.isEmpty());
    // The palette shows the line through the property patterns of its classes.
    const QRegularExpression layerRow(QStringLiteral("<Property (?=[^>]*Path=\"Entities/Entity 2A/General\")"
                                                     "(?=[^>]*Name=\"Layer\")(?=[^>]*Value=\"0\")"));
    QCOMPARE(shownXml.contains(layerRow), error.isEmpty());
    // The dialog the command opened is gone again.
    QVERIFY(odPropServicesImpl().dialogNameStack().empty());
    command.release();
    QVERIFY(odrxDynamicLinker()->unloadModule(OdString(L"attrinspect.dll")));
    QVERIFY(odedRegCmds()->lookupCmd(OdString(L"properties")).isNull());
    uninitPropServices();
}

// The command with the application's own views: a palette over the drawing's line, whose
// layer is changed in the palette's cell editor; the entity takes the new layer.
OdDbDatabasePtr PropModulesTest::runCommand(const OdString &name, const QByteArray &dxf,
                                           const std::function<void(QDialog *)> &user, QStringList *said)
{
    propViewHooks() = defaultPropViewHooks();
    initPropServices();
    OdDbDatabasePtr drawing = OdRxObjectImpl<OdDbDatabase>::createObject();
    if (odrxDynamicLinker()->loadModule(od(m_bin + QStringLiteral("/attrinspect.dll")), false).isNull())
        return drawing;
    OdEdCommandPtr command = odedRegCmds()->lookupCmd(name);
    OdSmartPtr<OdFlatMemStream> stream = OdFlatMemStream::createNew(dxf.constData(), OdUInt64(dxf.size()));
    drawing->readFile(stream.get());
    OdSmartPtr<DrawingContext> context = OdRxObjectImpl<DrawingContext>::createObject();
    context->drawing = drawing.get();
    vesk_qt_ui_core::setModalHandler([&](const vesk_qt_ui_core::ModalRequest &request) {
        if (request.kind != vesk_qt_ui_core::ModalKind::Dialog)
            return m_choosers ? m_choosers(request) : vesk_qt_ui_core::ModalAnswer::cancelled();
        if (request.dialog)
            user(request.dialog);
        return vesk_qt_ui_core::ModalAnswer();
    });
    if (!command.isNull())
        command->execute(context.get());
    vesk_qt_ui_core::setModalHandler(vesk_qt_ui_core::ModalHandler());
    if (said)
        *said = context->io->lines;
    command.release();
    odrxDynamicLinker()->unloadModule(OdString(L"attrinspect.dll"));
    uninitPropServices();
    return drawing;
}

OdDbDatabasePtr PropModulesTest::runWithPalette(const QByteArray &dxf, const std::function<void(QTreeView *)> &user,
                                               QStringList *said)
{
    return runCommand(OdString(L"properties"), dxf, [&](QDialog *dialog) {
        auto *palette = dialog->findChild<QTreeView *>();
        if (palette && palette->inherits("OdqPropPaletteView") && palette->model())
            user(palette);
    }, said);
}

OdDbDatabasePtr PropModulesTest::runWithPages(const QByteArray &dxf, const std::function<void(QDialog *)> &user)
{
    return runCommand(OdString(L"propertypages"), dxf, [&](QDialog *dialog) {
        if (dialog->inherits("OdqPropertyPageDialog"))
            user(dialog);
        dialog->hide();
    }, nullptr);
}

// The value cell of the first row named `name` in the palette's model.
static QModelIndex paletteValue(QTreeView *palette, const QString &name)
{
    QAbstractItemModel *model = palette->model();
    const QModelIndexList rows = model->match(model->index(0, 0, palette->rootIndex()), Qt::DisplayRole, name, 1,
                                              Qt::MatchExactly | Qt::MatchRecursive);
    return rows.isEmpty() ? QModelIndex() : rows.first().sibling(rows.first().row(), 1);
}

// The command with the application's own views: a palette over the drawing's line, whose
// layer is changed in the palette's cell editor; the entity takes the new layer.
void PropModulesTest::paletteEditChangesEntity()
{
    QStringList seen, said;
    OdDbDatabasePtr drawing = runWithPalette(kLayeredDrawing, [&](QTreeView *palette) {
        const QModelIndex value = paletteValue(palette, QStringLiteral("Layer"));
        seen << palette->model()->data(value).toString();
        // The user opens the cell's editor and picks the other layer.
        palette->setCurrentIndex(value);
        palette->edit(value);
        auto *combo = palette->viewport()->findChild<QComboBox *>();
        const int other = combo ? combo->findText(QStringLiteral("Walls")) : -1;
        seen << QString::number(other);
        if (other >= 0) {
            combo->setCurrentIndex(other);
            emit combo->activated(other);
        }
        QCoreApplication::processEvents();
    }, &said);
    QCOMPARE(said, QStringList());
    QCOMPARE(seen.value(0), QStringLiteral("0"));
    QVERIFY(seen.value(1).toInt() >= 0);
    QCOMPARE(drawing->numEntities(), 1);
    QCOMPARE(QString::fromStdWString(drawing->entityAt(0)->layer().c_str()), QStringLiteral("Walls"));
}

// `propertypages`: the entities' categories in the page dialog's tree; choosing one shows
// its page, whose layer combo writes the entity's layer.
void PropModulesTest::pageDialogEditChangesEntity()
{
    QStringList categories;
    OdDbDatabasePtr drawing = runWithPages(kLayeredDrawing, [&](QDialog *dialog) {
        auto *tree = dialog->findChild<QTreeWidget *>();
        if (!tree)
            return;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            categories << (*it)->text(0);
        const QList<QTreeWidgetItem *> general = tree->findItems(QStringLiteral("General"),
                                                                 Qt::MatchExactly | Qt::MatchRecursive);
        if (general.isEmpty())
            return;
        tree->setCurrentItem(general.first());
        auto *layer = dialog->findChild<QComboBox *>(QStringLiteral("Entities/Entity 2A/General/Layer"));
        if (!layer || !layer->isVisibleTo(dialog))
            return;
        layer->setCurrentIndex(layer->findText(QStringLiteral("Walls")));
        QCoreApplication::processEvents();
    });
    QVERIFY2(categories.contains(QStringLiteral("Line 2A")), qPrintable(categories.join(',')));
    QVERIFY2(categories.contains(QStringLiteral("General")), qPrintable(categories.join(',')));
    QCOMPARE(QString::fromStdWString(drawing->entityAt(0)->layer().c_str()), QStringLiteral("Walls"));
}

// Values typed into the palette of a circle reach its data through the property
// patterns; texts that are no value of the property change nothing.
void PropModulesTest::paletteTypedEdits_data()
{
    QTest::addColumn<QString>("colorGroup");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("radius");
    QTest::addColumn<int>("color");
    // What the command line says about the edit: why it was refused.
    QTest::addColumn<QStringList>("said");
    const QStringList none;
    const QStringList invalid{"Error : Invalid input."};
    QTest::newRow("centre x") << "" << "Center X" << "0" << "2.5" << 5.0 << 256 << none;
    QTest::newRow("radius") << "" << "Radius" << "5" << "7.5" << 7.5 << 256 << none;
    QTest::newRow("diameter") << "" << "Diameter" << "10" << "20" << 10.0 << 256 << none;
    QTest::newRow("colour by name") << "" << "Color" << "ByLayer" << "red" << 5.0 << 1 << none;
    QTest::newRow("colour by number") << "" << "Color" << "ByLayer" << "35" << 5.0 << 35 << none;
    QTest::newRow("true colour refused") << "" << "Color" << "ByLayer" << "10,20,30" << 5.0 << 256 << invalid;
    QTest::newRow("no number") << "" << "Radius" << "5" << "wide" << 5.0 << 256 << invalid;
    QTest::newRow("radius zero") << "" << "Radius" << "5" << "0" << 5.0 << 256
                                 << QStringList{"Error : Out of range (0, 1e+100)."};
    QTest::newRow("own colour shown") << "62\n3\n" << "Color" << "green" << "ByBlock" << 5.0 << 0 << none;
}

void PropModulesTest::paletteTypedEdits()
{
    QFETCH(QString, colorGroup);
    QFETCH(QString, property);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QFETCH(double, radius);
    QFETCH(int, color);
    QFETCH(QStringList, said);
    const QByteArray dxf = QByteArray(kCircleDrawing).replace("8\n0\n", "8\n0\n" + colorGroup.toLatin1());
    QString before;
    QStringList lines;
    OdDbDatabasePtr drawing = runWithPalette(dxf, [&](QTreeView *palette) {
        const QModelIndex value = paletteValue(palette, property);
        before = palette->model()->data(value, Qt::EditRole).toString();
        palette->model()->setData(value, typed, Qt::EditRole);
    }, &lines);
    QCOMPARE(before, shown);
    QCOMPARE(lines, said);
    OdSmartPtr<OdDbCircle> circle = OdDbCircle::cast(drawing->entityAt(0));
    QVERIFY(!circle.isNull());
    QCOMPARE(circle->radius(), radius);
    QCOMPARE(circle->colorIndex(), color);
    // Only a typed centre coordinate moves the circle, and only along its own axis.
    const bool moved = property == QLatin1String("Center X");
    QCOMPARE(circle->center().x, moved ? 2.5 : 0.0);
    QCOMPARE(circle->center().y, 0.0);
}

void PropModulesTest::pageDialogTypedAndEnded_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<double>("radius");
    QTest::newRow("Return") << Ending::Return << 7.5;
    QTest::newRow("quick click on Close") << Ending::ClickButton << 7.5;
    QTest::newRow("Escape") << Ending::Escape << 5.0;
}

// `propertypages`: a radius typed on the circle's Geometry page and ended at once with Return
// or Close reaches the circle before the command closes the dialog.
void PropModulesTest::pageDialogTypedAndEnded()
{
    QFETCH(Ending, ending);
    QFETCH(double, radius);
    QString found;
    OdDbDatabasePtr drawing = runWithPages(kCircleDrawing, [&](QDialog *dialog) {
        dialog->show();
        if (!QTest::qWaitForWindowActive(dialog, kEventWait))
            return;
        auto *tree = dialog->findChild<QTreeWidget *>();
        const QList<QTreeWidgetItem *> geometry =
            tree ? tree->findItems(QStringLiteral("Geometry"), Qt::MatchExactly | Qt::MatchRecursive)
                 : QList<QTreeWidgetItem *>();
        if (geometry.isEmpty())
            return;
        tree->scrollToItem(geometry.first());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          tree->visualItemRect(geometry.first()).center());
        QWidget *edit = nullptr;
        for (QWidget *widget : dialog->findChildren<QWidget *>())
            if (widget->objectName().endsWith(QLatin1String("/Geometry/Radius")) && widget->isVisible())
                edit = widget;
        if (!edit)
            return;
        found = edit->objectName();
        QPushButton *close = nullptr;
        for (QPushButton *button : dialog->findChildren<QPushButton *>())
            if (button->text() == QLatin1String("Close"))
                close = button;
        typeInto(edit, QStringLiteral("7.5"));
        endDialog(ending, close);
    });
    QVERIFY2(!found.isEmpty(), "no Radius control on the Geometry page");
    OdSmartPtr<OdDbCircle> circle = OdDbCircle::cast(drawing->entityAt(0));
    QVERIFY(!circle.isNull());
    QCOMPARE(circle->radius(), radius);
}

// The user types a radius into the palette's cell and presses Enter: a value the drawing
// refuses is named on the command line and the circle keeps its radius.
void PropModulesTest::paletteKeyedRadius_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<double>("radius");
    QTest::newRow("taken") << "7.5" << QStringList() << 7.5;
    QTest::newRow("out of range") << "0" << QStringList{"Error : Out of range (0, 1e+100)."} << 5.0;
    QTest::newRow("no number") << "wide" << QStringList{"Error : Invalid input."} << 5.0;
}

void PropModulesTest::paletteKeyedRadius()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, said);
    QFETCH(double, radius);
    QStringList lines;
    QString shownAfter;
    OdDbDatabasePtr drawing = runWithPalette(kCircleDrawing, [&](QTreeView *palette) {
        palette->window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(palette->window(), kEventWait));
        const QModelIndex value = paletteValue(palette, QStringLiteral("Radius"));
        palette->scrollTo(value);
        const QPoint centre = palette->visualRect(value).center();
        QTest::mouseClick(palette->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(palette->viewport(), Qt::LeftButton, {}, centre);
        // The cell's editor, the one the keys go to.
        auto *field = qobject_cast<QLineEdit *>(palette->indexWidget(value));
        QVERIFY(field);
        field->selectAll();
        QTest::keyClicks(field, typed);
        QTest::keyClick(field, Qt::Key_Return);
        QCoreApplication::processEvents();
        shownAfter = palette->model()->data(paletteValue(palette, QStringLiteral("Radius"))).toString();
    }, &lines);
    QCOMPARE(lines, said);
    QCOMPARE(OdDbCircle::cast(drawing->entityAt(0))->radius(), radius);
    QCOMPARE(shownAfter, QString::number(radius));
}

// Layer and linetype names holding commas are shown whole, and a name picked from the list
// is written whole.
void PropModulesTest::namesWithCommas_data()
{
    QTest::addColumn<QByteArray>("layer");
    QTest::addColumn<QByteArray>("linetype");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("picked");
    QTest::addColumn<QString>("written");
    QTest::newRow("layer shown") << QByteArray("Wall,s") << QByteArray("CONTINUOUS") << "Layer" << "Wall,s" << ""
                                 << "Wall,s";
    QTest::newRow("linetype shown") << QByteArray("0") << QByteArray("Dash,dot") << "Linetype" << "Dash,dot" << ""
                                    << "Dash,dot";
    QTest::newRow("layer picked") << QByteArray("0") << QByteArray("CONTINUOUS") << "Layer" << "0" << "Wall,s"
                                  << "Wall,s";
    QTest::newRow("linetype picked") << QByteArray("0") << QByteArray("CONTINUOUS") << "Linetype" << "CONTINUOUS"
                                     << "Dash,dot" << "Dash,dot";
}

void PropModulesTest::namesWithCommas()
{
    QFETCH(QByteArray, layer);
    QFETCH(QByteArray, linetype);
    QFETCH(QString, property);
    QFETCH(QString, shown);
    QFETCH(QString, picked);
    QFETCH(QString, written);
    QString before;
    QStringList said;
    OdDbDatabasePtr drawing = runWithPalette(namedDrawing(layer, linetype), [&](QTreeView *palette) {
        const QModelIndex value = paletteValue(palette, property);
        before = palette->model()->data(value).toString();
        if (picked.isEmpty())
            return;
        // The user opens the cell's list and picks the name.
        palette->setCurrentIndex(value);
        palette->edit(value);
        auto *combo = palette->viewport()->findChild<QComboBox *>();
        const int entry = combo ? combo->findText(picked, Qt::MatchExactly) : -1;
        if (entry < 0)
            return;
        combo->setCurrentIndex(entry);
        emit combo->activated(entry);
        QCoreApplication::processEvents();
    }, &said);
    QCOMPARE(before, shown);
    QCOMPARE(said, QStringList());
    OdDbEntityPtr line = drawing->entityAt(0);
    const QString now = QString::fromStdWString((property == QLatin1String("Layer") ? line->layer() : line->linetype()).str());
    QCOMPARE(now, written);
}

// A layer named with a character XML cannot hold hides nothing: the palette still shows the
// line's properties, and the page dialog's layer grid lists the layer.
void PropModulesTest::controlCharacterInLayerName()
{
    const QByteArray dxf = namedDrawing("Ctl\x01X", "CONTINUOUS").replace("2\nWall,s\n", "2\nCtl\x01X\n");
    QString layer, startX;
    QStringList said;
    runWithPalette(dxf, [&](QTreeView *palette) {
        layer = palette->model()->data(paletteValue(palette, QStringLiteral("Layer"))).toString();
        startX = palette->model()->data(paletteValue(palette, QStringLiteral("Start X"))).toString();
    }, &said);
    QCOMPARE(said, QStringList());
    QVERIFY2(layer.startsWith(QLatin1String("Ctl")) && layer.endsWith(QLatin1Char('X')) && !layer.contains(QChar(1)),
             qPrintable(layer));
    QCOMPARE(startX, QStringLiteral("0"));
    QStringList layers;
    runWithPages(dxf, [&](QDialog *dialog) {
        QVERIFY(openCategory(dialog, QStringLiteral("Layers")));
        auto *grid = dialog->findChild<QTreeView *>(QStringLiteral("Entities/Layers"));
        QVERIFY(grid);
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            layers << grid->model()->index(row, 0).data().toString();
    });
    QCOMPARE(layers, (QStringList{"0", QStringLiteral("Ctl\uFFFDX")}));
}

// The palette and the page dialog keep their placements apart: a palette made narrow by
// the user does not make the next page dialog narrow.
void PropModulesTest::pageDialogPlacement()
{
    QMainWindow window;
    window.resize(1000, 700);
    app()->mainWindow = &window;
    app()->placements.clear();
    app()->restored.clear();
    runWithPalette(kLayeredDrawing, [&](QTreeView *palette) { palette->window()->resize(333, 400); });
    QSize pageSize;
    runWithPages(kLayeredDrawing, [&](QDialog *dialog) { pageSize = dialog->size(); });
    app()->mainWindow = nullptr;
    QCOMPARE(app()->placements.value(QStringLiteral("dlgs/Properties")), QSize(333, 400));
    QVERIFY2(app()->restored.size() == 2 && app()->restored.at(0) != app()->restored.at(1),
             qPrintable(app()->restored.join(',')));
    QCOMPARE(pageSize, QSize(700, 560));
    QVERIFY(app()->placements.contains(app()->restored.at(1)));
}

// The page dialog opens on the first entity's own page, which shows what the entity is; the
// drawing's own pages follow the entities, the layer grid only for a drawing with layers.
void PropModulesTest::pageDialogOpensOnEntityPage_data()
{
    QTest::addColumn<QByteArray>("dxf");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("pages");
    QTest::newRow("line and layers") << QByteArray(kLayeredDrawing) << "Line 2A" << QStringList{"Line", "2A"}
                                     << QStringList{"Line 2A", "Layers", "Drawing"};
    QTest::newRow("circle, no layer table") << QByteArray(kCircleDrawing) << "Circle 2B"
                                            << QStringList{"Circle", "2B"} << QStringList{"Circle 2B", "Drawing"};
}

void PropModulesTest::pageDialogOpensOnEntityPage()
{
    QFETCH(QByteArray, dxf);
    QFETCH(QString, current);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, pages);
    QString opened;
    QStringList controls, topPages;
    int besideTree = -1;
    runWithPages(dxf, [&](QDialog *dialog) {
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog, kEventWait));
        auto *tree = dialog->findChild<QTreeWidget *>();
        opened = tree && tree->currentItem() ? tree->currentItem()->text(0) : QString();
        for (int i = 0; tree && i < tree->topLevelItem(0)->childCount(); ++i)
            topPages << tree->topLevelItem(0)->child(i)->text(0);
        auto *pages = qobject_cast<OdqPropertyPageDialog *>(dialog);
        besideTree = 0;
        for (QWidget *control : dialog->findChildren<QWidget *>()) {
            if (!getIqPropControl(control) || !control->isVisible())
                continue;
            if (pages->pageBox()->isAncestorOf(control))
                controls << getIqPropControl(control)->value().toString();
            else
                ++besideTree; // a field outside the page would stand beside the tree
        }
    });
    QCOMPARE(opened, current);
    QCOMPARE(controls, shown);
    QCOMPARE(topPages, pages);
    QCOMPARE(besideTree, 0);
}

// A value the drawing refuses is named in the page dialog's status line, the entity keeps its
// value, and the next value taken clears the line again.
void PropModulesTest::pageDialogShowsRefusedEdits_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("status");
    QTest::addColumn<double>("radius");
    QTest::newRow("out of range") << QStringList{"0"} << "Error : Out of range (0, 1e+100)." << 5.0;
    QTest::newRow("no number") << QStringList{"wide"} << "Error : Invalid input." << 5.0;
    QTest::newRow("taken") << QStringList{"7"} << "" << 7.0;
    QTest::newRow("refused, then taken") << QStringList{"0", "7"} << "" << 7.0;
}

void PropModulesTest::pageDialogShowsRefusedEdits()
{
    QFETCH(QStringList, typed);
    QFETCH(QString, status);
    QFETCH(double, radius);
    QString shown;
    bool visible = false;
    OdDbDatabasePtr drawing = runWithPages(kCircleDrawing, [&](QDialog *dialog) {
        QVERIFY(openCategory(dialog, QStringLiteral("Geometry")));
        for (const QString &text : typed) {
            auto *field = dialog->findChild<QWidget *>(QStringLiteral("Entities/Entity 2B/Geometry/Radius"));
            QVERIFY(field && field->isVisible());
            // The user selects the field's text, types the new radius and moves on with Tab.
            QTest::mouseDClick(field, Qt::LeftButton);
            field->setFocus();
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field, text);
            QTest::keyClick(field, Qt::Key_Tab);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        }
        QLabel *label = statusLine(dialog);
        QVERIFY(label);
        visible = label->isVisible();
        shown = label->text();
    });
    QCOMPARE(visible, !status.isEmpty());
    if (visible)
        QCOMPARE(shown, status);
    QCOMPARE(OdDbCircle::cast(drawing->entityAt(0))->radius(), radius);
}

// The layer table in the page dialog: one grid row per layer; a click on a yes/no cell or a
// pick from a cell's list changes the layer and redraws the views; the name stays as it is.
void PropModulesTest::layerGrid_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("key"); // "" a click on the cell; else a key typed into the cell's list
    QTest::addColumn<int>("color");
    QTest::addColumn<int>("frozen");
    QTest::addColumn<QString>("linetype");
    QTest::addColumn<int>("lineweight");
    QTest::addColumn<QString>("status");
    QTest::newRow("switched off") << "On" << "" << -5 << 0 << "CONTINUOUS" << 25 << "";
    QTest::newRow("frozen") << "Frozen" << "" << 5 << 1 << "CONTINUOUS" << 25 << "";
    QTest::newRow("colour") << "Color" << "r" << 1 << 0 << "CONTINUOUS" << 25 << "";
    QTest::newRow("colour by layer refused") << "Color" << "ByL" << 5 << 0 << "CONTINUOUS" << 25
                                             << "A layer takes an index colour from 1 to 255.";
    QTest::newRow("linetype") << "Linetype" << "D" << 5 << 0 << "DÉCALÉ" << 25 << "";
    QTest::newRow("lineweight") << "Lineweight" << "D" << 5 << 0 << "CONTINUOUS" << -3 << "";
    QTest::newRow("name read only") << "Name" << "X" << 5 << 0 << "CONTINUOUS" << 25 << "";
}

void PropModulesTest::layerGrid()
{
    QFETCH(QString, column);
    QFETCH(QString, key);
    QFETCH(int, color);
    QFETCH(int, frozen);
    QFETCH(QString, linetype);
    QFETCH(int, lineweight);
    QFETCH(QString, status);
    FakeViewSystem views;
    app()->registerObject(QStringLiteral(IqViewSystem_iid), &views);
    QStringList layers;
    QString shown;
    OdDbDatabasePtr drawing = runWithPages(kTablesDrawing, [&](QDialog *dialog) {
        QVERIFY(openCategory(dialog, QStringLiteral("Layers")));
        auto *grid = dialog->findChild<QTreeView *>(QStringLiteral("Entities/Layers"));
        QVERIFY(grid && grid->isVisible());
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            layers << grid->model()->index(row, 0).data().toString();
        const QModelIndex cell = layerCell(grid, QStringLiteral("Walls"), column);
        QVERIFY(cell.isValid());
        grid->scrollTo(cell);
        const QPoint centre = grid->visualRect(cell).center();
        if (key.isEmpty()) {
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre);
        } else {
            // A double click opens the cell's list; the user types the start of an entry.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre);
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, centre);
            auto *list = grid->viewport()->findChild<QComboBox *>();
            if (list) {
                list->hidePopup();
                QTest::keyClicks(list, key);
            } else if (auto *field = grid->viewport()->findChild<QLineEdit *>()) {
                QTest::keyClicks(field, key);
                QTest::keyClick(field, Qt::Key_Return);
            }
        }
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        shown = statusLine(dialog)->isVisible() ? statusLine(dialog)->text() : QString();
    });
    app()->unregisterObject(QStringLiteral(IqViewSystem_iid), &views);
    QCOMPARE(layers, (QStringList{"0", "Walls"}));
    QCOMPARE(shown, status);
    OdDbLayerTableRecordPtr walls = drawing->findLayer(OdString(L"Walls"));
    QCOMPARE(walls->intValue(62), color);
    QCOMPARE(walls->intValue(70) & 1, frozen);
    QCOMPARE(QString::fromStdWString(walls->linetype().str()), linetype);
    // The layer names its linetype in the bytes of the drawing's code page, as the linetype table does.
    const OdDxfTagList wallTags = walls->tags();
    QCOMPARE(QByteArray::fromStdString(wallTags[size_t(odDxfFind(wallTags, 6))].value),
             linetype == QLatin1String("CONTINUOUS") ? QByteArray("CONTINUOUS") : QByteArray("D\xC9" "CAL\xC9"));
    QCOMPARE(walls->lineWeight(), lineweight);
    QCOMPARE(QString::fromStdWString(walls->getName().str()), QStringLiteral("Walls"));
    const bool changed = status.isEmpty() && column != QLatin1String("Name");
    QCOMPARE(views.updated.contains(drawing.get()), changed);
    QCOMPARE(drawing->findLayer(OdString(L"0"))->intValue(62), 7);
}

// A header whose variable names end in CR CR LF, as some programs write them: the check
// box changes the drawing's own $FILLMODE and adds no second one.
void PropModulesTest::drawingPageOfCrCrLfHeader()
{
    QByteArray bytes(kTablesDrawing);
    bytes.replace("$FILLMODE\n", "$FILLMODE\r\r\n");
    OdDbDatabasePtr drawing = runWithPages(bytes, [&](QDialog *dialog) {
        QVERIFY(openCategory(dialog, QStringLiteral("Drawing")));
        QWidget *control = dialog->findChild<QWidget *>(QStringLiteral("Entities/Drawing/FILLMODE"));
        QVERIFY(control && control->isVisible());
        QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(8, control->height() / 2));
        QCoreApplication::processEvents();
    });
    QVERIFY(!drawing.isNull());
    const OdDxfTagList value = drawing->headerVariable(OdString(L"$FILLMODE"));
    QVERIFY(!value.empty());
    QCOMPARE(QByteArray::fromStdString(value.front().value), QByteArray("0"));
    int names = 0;
    for (int i = 0; i < drawing->numRecords(); ++i)
        for (const OdDxfTag &tag : drawing->recordAt(i)->tags())
            names += tag.code == 9 && odDxfWithoutEndCrs(tag.value) == "$FILLMODE";
    QCOMPARE(names, 1);
}

// The "Drawing" page: one setting per kind of control, each changed as a person does it.
void PropModulesTest::drawingPage_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("subfolder"); // where the file chooser is when the name is typed, or the
                                            // folder chosen (empty: "styles")
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("typed");     // the name typed into the file chooser
    QTest::addColumn<QByteArray>("home");   // HOME's bytes below the scratch folder; empty: as it is
    QTest::newRow("check box: FILLMODE") << "FILLMODE" << "" << "$FILLMODE 0" << "" << "" << QByteArray();
    QTest::newRow("radio button: MEASUREMENT") << "Metric" << "" << "$MEASUREMENT 1" << "" << "" << QByteArray();
    QTest::newRow("folder chooser: plot styles") << "PlotStyleFolder" << "" << "Vars/ddplotstylepaths %1/styles" << ""
                                                 << "" << QByteArray();
    // The setting is kept in a UTF-8 file, which cannot hold the name: refused, not kept as another.
    QTest::newRow("folder chooser: a folder whose name is not UTF-8")
        << "PlotStyleFolder" << QFile::decodeName("styles\xe4") << "Vars/ddplotstylepaths PlotStyles"
        << "Cannot use \"%1/styles\\xE4\": the name \"%1/styles\\xE4\" is not valid UTF-8." << "" << QByteArray();
    QTest::newRow("colour button: model background") << "ModelBackground" << ""
                                                     << "Options/Display/ModelBackground 0x563412" << "" << ""
                                                     << QByteArray();
    // The drawing keeps its name: the console's saveas renames it once it has written the file.
    QTest::newRow("file chooser: saveas") << "SaveAs" << "" << "posted saveas \"%1/plan2.dxf\"" << "" << "plan2"
                                          << QByteArray();
    QTest::newRow("file chooser: a name saveas cannot take")
        << "SaveAs" << "q\"s" << "posted "
        << "saveas cannot take the name \"%1/q\"s/plan2.dxf\": it holds a double quote or a line break." << "plan2"
        << QByteArray();
    // Blanks at either end belong to the name, as saveas keeps them.
    QTest::newRow("file chooser: a name ending in a blank")
        << "SaveAs" << "" << "posted saveas \"%1/plan2.dxf \"" << "" << "plan2.dxf " << QByteArray();
    // The chooser starts at the home folder's own bytes, not at its U+FFFD twin beside it.
    QTest::newRow("file chooser: a home whose name is not UTF-8")
        << "SaveAs" << "" << "posted saveas \"%1/plan2.dxf\"" << "" << "plan2" << QByteArray("h\xe4");
}

void PropModulesTest::drawingPage()
{
    QFETCH(QString, setting);
    QFETCH(QString, subfolder);
    QFETCH(QString, expected);
    QFETCH(QString, status);
    QFETCH(QString, typed);
    QFETCH(QByteArray, home);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    expected = expected.arg(folder.path());
    status = status.arg(folder.path());
    const QByteArray homeBefore = qgetenv("HOME");
    const auto restoreHome = qScopeGuard([&] { qputenv("HOME", homeBefore); });
    if (!home.isEmpty()) {
        const QByteArray place = QFile::encodeName(folder.path()) + '/';
        QVERIFY(QDir().mkpath(QFile::decodeName(place + home)));
        QVERIFY(QDir().mkpath(QFile::decodeName(place + "h\xef\xbf\xbd")));
        qputenv("HOME", place + home);
    }
    MemoryAppProps props;
    props.values[QStringLiteral("Vars/ddplotstylepaths")] = QStringLiteral("PlotStyles");
    props.values[QStringLiteral("Options/Display/ModelBackground")] = QStringLiteral("0xffffff");
    app()->registerObject(QStringLiteral(IqAppProps_iid), &props);
    FakeConsole console;
    app()->registerObject(QStringLiteral(IqConsole_iid), &console);
    m_choosers = [&](const vesk_qt_ui_core::ModalRequest &request) {
        if (request.kind == vesk_qt_ui_core::ModalKind::ChooseFolder)
            return vesk_qt_ui_core::ModalAnswer::accepted(folder.path() + QLatin1Char('/')
                                                          + (subfolder.isEmpty() ? QStringLiteral("styles") : subfolder));
        if (request.kind == vesk_qt_ui_core::ModalKind::Colour)
            return vesk_qt_ui_core::ModalAnswer::chosenColour(QColor(0x12, 0x34, 0x56));
        return vesk_qt_ui_core::ModalAnswer::cancelled();
    };
    QString shownSaveAs, shownAfter, shownStatus;
    const QString name = QStringLiteral("Entities/Drawing/") + setting;
    OdDbDatabasePtr drawing = runWithPages(kTablesDrawing, [&](QDialog *dialog) {
        QVERIFY(openCategory(dialog, QStringLiteral("Drawing")));
        QWidget *control = dialog->findChild<QWidget *>(name);
        QVERIFY2(control && control->isVisible(), qPrintable(name));
        if (auto *chooser = qobject_cast<QFileDialog *>(control)) {
            shownSaveAs = chooser->selectedFiles().value(0);
            QVERIFY(QDir(folder.path()).mkpath(subfolder.isEmpty() ? QStringLiteral(".") : subfolder));
            chooser->setDirectory(folder.path() + QLatin1Char('/') + subfolder);
            auto *field = chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(field);
            field->setFocus();
            field->selectAll();
            QTest::keyClicks(field, typed);
            QTest::keyClick(field, Qt::Key_Return);
        } else if (auto *button = control->findChild<QPushButton *>()) {
            QTest::mouseClick(button, Qt::LeftButton); // the folder control's "..."
        } else {
            QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(8, control->height() / 2));
        }
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        shownStatus = statusLine(dialog)->isVisible() ? statusLine(dialog)->text() : QString();
        // Another page and back: the page is built again from the drawing's values.
        if (qobject_cast<QFileDialog *>(control) && openCategory(dialog, QStringLiteral("Layers"))
            && openCategory(dialog, QStringLiteral("Drawing")))
            if (auto *chooser = dialog->findChild<QFileDialog *>(name))
                shownAfter = chooser->selectedFiles().value(0);
    });
    m_choosers = nullptr;
    app()->unregisterObject(QStringLiteral(IqConsole_iid), &console);
    app()->unregisterObject(QStringLiteral(IqAppProps_iid), &props);
    const auto header = [&](const wchar_t *variable) {
        const OdDxfTagList value = drawing->headerVariable(OdString(variable));
        return value.empty() ? QString() : QString::fromStdString(value.front().value);
    };
    QMap<QString, QString> now;
    now[QStringLiteral("$FILLMODE")] = header(L"$FILLMODE");
    now[QStringLiteral("$MEASUREMENT")] = header(L"$MEASUREMENT");
    for (auto it = props.values.cbegin(); it != props.values.cend(); ++it)
        now[it.key()] = it.value();
    now[QStringLiteral("file")] = QString::fromStdWString(drawing->getFilename().str());
    now[QStringLiteral("posted")] = console.posted.join(QLatin1Char('|'));
    const QString key = expected.section(QLatin1Char(' '), 0, 0);
    QCOMPARE(now.value(key), expected.section(QLatin1Char(' '), 1));
    // Nothing else changed.
    QMap<QString, QString> before{{"$FILLMODE", "1"},
                                  {"$MEASUREMENT", "0"},
                                  {"Vars/ddplotstylepaths", "PlotStyles"},
                                  {"Options/Display/ModelBackground", "0xffffff"},
                                  {"file", ""},
                                  {"posted", ""}};
    before[key] = now.value(key);
    QCOMPARE(now, before);
    QCOMPARE(shownStatus, status);
    if (setting == QLatin1String("SaveAs") && status.isEmpty()) {
        QCOMPARE(shownSaveAs, QDir::homePath() + QStringLiteral("/Drawing.dxf"));
        // Until saveas has run, the page shows the file it will write.
        QCOMPARE(shownAfter, expected.section(QLatin1Char('"'), 1, 1));
    }
}

// The "Drawing" page as a person sees it in a dialog made for a main window of the program's
// first size and for one filling a 1024 x 768 screen: every control whole, on the page or
// reached by scrolling; each row's name said once; the model background showing its colour
// and its name.
void PropModulesTest::drawingPageFits_data()
{
    QTest::addColumn<QSize>("mainWindow");
    QTest::newRow("default size") << QSize(800, 600);
    QTest::newRow("1024x768") << QSize(1024, 768);
}

void PropModulesTest::drawingPageFits()
{
    QFETCH(QSize, mainWindow);
    QMainWindow window;
    window.resize(mainWindow);
    app()->mainWindow = &window;
    app()->placements.clear();
    MemoryAppProps props;
    props.values[QStringLiteral("Vars/ddplotstylepaths")] = QStringLiteral("PlotStyles");
    props.values[QStringLiteral("Options/Display/ModelBackground")] = QStringLiteral("0x563412");
    app()->registerObject(QStringLiteral(IqAppProps_iid), &props);
    QStringList broken;
    QMap<QString, int> said;
    QString colourName;
    bool colourPainted = false;
    const QStringList names{"Plot style folder",         "File written by saveas",
                            "Fill solids and wide lines (FILLMODE)", "Imperial (MEASUREMENT 0)",
                            "Metric (MEASUREMENT 1)",    "Model background"};
    runWithPages(kTablesDrawing, [&](QDialog *dialog) {
        QVERIFY(openCategory(dialog, QStringLiteral("Drawing")));
        auto *pages = qobject_cast<OdqPropertyPageDialog *>(dialog);
        QVERIFY(pages);
        QScrollArea *area = pages->scrollArea();
        QWidget *box = pages->pageBox();
        const QSize viewport = area->viewport()->size();
        const int reachRight = viewport.width()
                               + (area->horizontalScrollBar()->isVisible() ? area->horizontalScrollBar()->maximum() : 0);
        const int reachBottom = viewport.height()
                                + (area->verticalScrollBar()->isVisible() ? area->verticalScrollBar()->maximum() : 0);
        // The editor controls, and the buttons inside them (the file chooser's "Choose", the folder's "...").
        QList<QWidget *> controls;
        for (QWidget *widget : box->findChildren<QWidget *>())
            if (widget->isVisibleTo(box)
                && (getIqPropControl(widget)
                    || (qobject_cast<QPushButton *>(widget) && getIqPropControl(widget->parentWidget()))))
                controls << widget;
        QVERIFY(controls.size() >= names.size());
        for (QWidget *control : controls) {
            const QRect rect(control->mapTo(box, QPoint(0, 0)), control->size());
            // A control given less than it needs is squeezed; the buttons inside are placed by their control.
            const QSize least = getIqPropControl(control) ? control->minimumSizeHint() : QSize();
            const bool whole = box->rect().contains(rect) && rect.right() < reachRight && rect.bottom() < reachBottom
                               && control->width() >= least.width() && control->height() >= least.height();
            if (!whole)
                broken << QStringLiteral("%1 \"%2\" at %3,%4 %5x%6 (page reaches %7x%8)")
                              .arg(control->metaObject()->className(), control->objectName())
                              .arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height())
                              .arg(reachRight).arg(reachBottom);
        }
        for (QLabel *label : box->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
            if (label->isVisibleTo(box))
                ++said[label->text()];
        for (QAbstractButton *button : box->findChildren<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly))
            if (button->isVisibleTo(box))
                ++said[button->text()];
        auto *colour = box->findChild<QPushButton *>(QStringLiteral("Entities/Drawing/ModelBackground"));
        QVERIFY(colour);
        colourName = colour->text();
        const QImage picture = colour->grab().toImage();
        for (int y = 0; y < picture.height() && !colourPainted; ++y)
            for (int x = 0; x < picture.width() && !colourPainted; ++x)
                colourPainted = picture.pixel(x, y) == qRgb(0x12, 0x34, 0x56);
    });
    app()->unregisterObject(QStringLiteral(IqAppProps_iid), &props);
    app()->mainWindow = nullptr;
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QLatin1Char('\n'))));
    for (const QString &name : names)
        QVERIFY2(said.value(name) == 1, qPrintable(QStringLiteral("%1: %2").arg(name).arg(said.value(name))));
    QVERIFY(colourPainted);
    QCOMPARE(colourName, QStringLiteral("18,52,86"));
}

void PropModulesTest::cleanupTestCase()
{
    propViewHooks() = defaultPropViewHooks();
}

int main(int argc, char **argv)
{
    PlacementApp application(argc, argv);
    PropModulesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_propmodules.moc"
