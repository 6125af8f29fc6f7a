#include "DialogKeys.h"
#include "FakePropViews.h"
#include "TestApplication.h"

#include <IqPropSystem.h>
#include <QVeskModal.h>
#include <OdPropServicesImpl.h>
#include <OdPropServicesInit.h>

#include <DbDatabase.h>
#include <EdCommand.h>
#include <OdFlatMemStream.h>
#include <RxDynamicLinker.h>

#include <QComboBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest>

#include <functional>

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
};

void PropModulesTest::initTestCase()
{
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

// What the command says with and without services, drawing and views.
void PropModulesTest::propertiesCommand_data()
{
    QTest::addColumn<bool>("published");
    QTest::addColumn<bool>("withDrawing");
    QTest::addColumn<bool>("withViews");
    QTest::addColumn<QString>("said");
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
    QFETCH(QString, said);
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
    command->execute(context.get());
    vesk_qt_ui_core::setModalHandler(vesk_qt_ui_core::ModalHandler());
    QCOMPARE(context->io->lines, said.isEmpty() ? QStringList() : QStringList{said});
    // The palette shows the line through the property patterns of its classes.
    const QRegularExpression layerRow(QStringLiteral("<Property (?=[^>]*Path=\"Entities/Entity 2A/General\")"
                                                     "(?=[^>]*Name=\"Layer\")(?=[^>]*Value=\"0\")"));
    QCOMPARE(shownXml.contains(layerRow), said.isEmpty());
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
    QTest::newRow("centre x") << "" << "Center X" << "0" << "2.5" << 5.0 << 256;
    QTest::newRow("radius") << "" << "Radius" << "5" << "7.5" << 7.5 << 256;
    QTest::newRow("diameter") << "" << "Diameter" << "10" << "20" << 10.0 << 256;
    QTest::newRow("colour by name") << "" << "Color" << "ByLayer" << "red" << 5.0 << 1;
    QTest::newRow("colour by number") << "" << "Color" << "ByLayer" << "35" << 5.0 << 35;
    QTest::newRow("true colour refused") << "" << "Color" << "ByLayer" << "10,20,30" << 5.0 << 256;
    QTest::newRow("no number") << "" << "Radius" << "5" << "wide" << 5.0 << 256;
    QTest::newRow("own colour shown") << "62\n3\n" << "Color" << "green" << "ByBlock" << 5.0 << 0;
}

void PropModulesTest::paletteTypedEdits()
{
    QFETCH(QString, colorGroup);
    QFETCH(QString, property);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QFETCH(double, radius);
    QFETCH(int, color);
    const QByteArray dxf = QByteArray(kCircleDrawing).replace("8\n0\n", "8\n0\n" + colorGroup.toLatin1());
    QString before;
    OdDbDatabasePtr drawing = runWithPalette(dxf, [&](QTreeView *palette) {
        const QModelIndex value = paletteValue(palette, property);
        before = palette->model()->data(value, Qt::EditRole).toString();
        palette->model()->setData(value, typed, Qt::EditRole);
    });
    QCOMPARE(before, shown);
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
        if (!QTest::qWaitForWindowActive(dialog))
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

void PropModulesTest::cleanupTestCase()
{
    propViewHooks() = defaultPropViewHooks();
}

int main(int argc, char **argv)
{
    TestApplication application(argc, argv);
    PropModulesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_propmodules.moc"
