// The plot dialog, offscreen and through the modal seam: its tables, each
// control's effect on the settings through a recording validator, input that
// is refused, tabbing that writes nothing, adding page setups and the
// plotting library's page setup opening it.
#include "DbTestDrawings.h"
#include "FakeConsole.h"
#include "KVFileFixtures.h"
#include "IqAppProps.h"
#include "OdqApplication.h"
#include "OdqPlotDialog.h"
#include "PdfPages.h"

#include <DbHostAppServices.h>
#include <EdCommand.h>
#include <QVeskModal.h>
#include <RxSystemServices.h>
#include <veskPlot.h>

#include <QCheckBox>
#include <QListWidget>
#include <QPublishDlg.h>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>
#include "EventWait.h"

using namespace vesk_qt_ui_core;

namespace {

// Loads no module, or only "PlotStyleServices" from the program folder when asked to.
class Modules : public OdRxSystemServices
{
public:
    // Off by default, so "Edit" reports that the module was not found. A test that turns it on
    // loads PlotStyleServices.tx from QD_BIN_DIR and must turn it off again, because m_system
    // lives for the whole run.
    bool plotStyles = false;
    OdRxModule *loadModule(const OdString &name, bool silent) override
    {
        // Every other name, and this one while plotStyles is off, gives no module.
        if (!plotStyles || qs(name) != QLatin1String("PlotStyleServices"))
            return nullptr;
        return loadModuleLib(od(qEnvironmentVariable("QD_BIN_DIR") + "/PlotStyleServices.tx"), silent);
    }
};

// Writes through to the platform's checks and notes every call; refuses the
// devices named in `refusedDevices` whatever paper comes with them.
class Recording : public OdDbPlotSettingsValidator
{
public:
    // Every override appends one line here before it delegates, so a test compares the exact order
    // of the dialog's writes. open() clears the list after building the dialog, so writes made
    // during construction do not count.
    QStringList calls;
    QStringList refusedDevices;

    // The platform's device lists plus a device "Cards" with a single 100 x 150 mm paper and no
    // A4. paperSelection and the orientation tests rely on it. The style sheets offered are
    // monochrome.ctb and acad.stb, so Layout2's mono.ctb is missing from the list.
    Recording()
    {
        std::vector<Device> devices = vesk_plot::plotListsFrom(nullptr).devices;
        Device card;
        card.name = OdString(L"Cards");
        Media media;
        media.canonicalName = OdString(L"Card_(100.00_x_150.00_MM)");
        media.width = 100;
        media.height = 150;
        card.media.push_back(media);
        devices.push_back(card);
        setDevices(devices);
        OdArray<OdString> tables;
        tables.append(OdString(L"monochrome.ctb"));
        tables.append(OdString(L"acad.stb"));
        setPlotStyleSheets(tables);
    }

    void setPlotCfgName(OdDbPlotSettings *s, const OdString &device, const OdString &media) override
    {
        // The call is logged before the refusal check, so a refused device still shows in `calls`.
        calls << QStringLiteral("device %1 [%2]").arg(qs(device), qs(media));
        if (refusedDevices.contains(qs(device)))
            throw OdError(eInvalidInput, OdString(L"refused"));
        OdDbPlotSettingsValidator::setPlotCfgName(s, device, media);
    }
    void setCanonicalMediaName(OdDbPlotSettings *s, const OdString &media) override
    {
        calls << QStringLiteral("paper %1").arg(qs(media));
        OdDbPlotSettingsValidator::setCanonicalMediaName(s, media);
    }
    void setPlotType(OdDbPlotSettings *s, OdDbPlotSettings::PlotType type) override
    {
        // The enum's number is logged, for example the Window plot type as "type 4".
        calls << QStringLiteral("type %1").arg(type);
        OdDbPlotSettingsValidator::setPlotType(s, type);
    }
    void setPlotOrigin(OdDbPlotSettings *s, double x, double y) override
    {
        calls << QStringLiteral("origin %1 %2").arg(x).arg(y);
        OdDbPlotSettingsValidator::setPlotOrigin(s, x, y);
    }
    void setPlotCentered(OdDbPlotSettings *s, bool on) override
    {
        // The bool appears as 0 or 1, as in "use std scale 0".
        calls << QStringLiteral("centred %1").arg(on);
        OdDbPlotSettingsValidator::setPlotCentered(s, on);
    }
    void setPlotRotation(OdDbPlotSettings *s, OdDbPlotSettings::PlotRotation rotation) override
    {
        calls << QStringLiteral("rotation %1").arg(rotation);
        OdDbPlotSettingsValidator::setPlotRotation(s, rotation);
    }
    void setPlotPaperUnits(OdDbPlotSettings *s, OdDbPlotSettings::PlotPaperUnits units) override
    {
        calls << QStringLiteral("units %1").arg(units);
        OdDbPlotSettingsValidator::setPlotPaperUnits(s, units);
    }
    void setStdScaleType(OdDbPlotSettings *s, OdDbPlotSettings::StdScaleType type) override
    {
        calls << QStringLiteral("std scale %1").arg(type);
        OdDbPlotSettingsValidator::setStdScaleType(s, type);
    }
    void setUseStandardScale(OdDbPlotSettings *s, bool use) override
    {
        calls << QStringLiteral("use std scale %1").arg(use);
        OdDbPlotSettingsValidator::setUseStandardScale(s, use);
    }
    void setCustomPrintScale(OdDbPlotSettings *s, double numerator, double denominator) override
    {
        calls << QStringLiteral("scale %1:%2").arg(numerator).arg(denominator);
        OdDbPlotSettingsValidator::setCustomPrintScale(s, numerator, denominator);
    }
    void setCurrentStyleSheet(OdDbPlotSettings *s, const OdString &table) override
    {
        calls << QStringLiteral("style sheet %1").arg(qs(table));
        OdDbPlotSettingsValidator::setCurrentStyleSheet(s, table);
    }
    void setPlotViewName(OdDbPlotSettings *s, const OdString &view) override
    {
        calls << QStringLiteral("view %1").arg(qs(view));
        OdDbPlotSettingsValidator::setPlotViewName(s, view);
    }
    void setPlotWindowArea(OdDbPlotSettings *s, double a, double b, double c, double d) override
    {
        calls << QStringLiteral("window %1 %2 %3 %4").arg(a).arg(b).arg(c).arg(d);
        OdDbPlotSettingsValidator::setPlotWindowArea(s, a, b, c, d);
    }
};

class Services : public OdDbHostAppServices
{
public:
    // Set to the Recording in initTestCase. Each test's database gets these services through
    // setAppServices, so every validator call the dialog makes goes through the Recording.
    OdDbPlotSettingsValidator *validator = nullptr;
    OdDbPlotSettingsValidator *plotSettingsValidator() override { return validator; }
};

// Application variables holding "Vars/plotsavechangestolayout"; keeps what is set.
class FakeAppProps : public QObject, public IqAppProps
{
    Q_OBJECT
    Q_INTERFACES(IqAppProps)
public:
    bool saveToLayout = false;
    QString stylePaths;
    QStringList sets;
    OdArray<OdString> subPaths(const OdString &, bool) override { return {}; }
    int typeOf(const OdString &) override { return 0; }
    bool isHidden(const OdString &) override { return false; }
    // Every call is recorded as "path=value (type)". Its bool value becomes saveToLayout whatever
    // the path, for example "Vars/plotsavechangestolayout=1 (bool)".
    bool set(const OdString &path, const OdVariant &value, const OdString &type) override
    {
        sets << QStringLiteral("%1=%2 (%3)").arg(qs(path)).arg(value.getBool()).arg(qs(type));
        saveToLayout = value.getBool();
        return true;
    }
    OdString toString(const OdString &path, const OdString &d) override
    {
        // Only the plot style paths are answered, from stylePaths. init() sets "/styles", so the
        // missing-paths warning appears only where a test clears it.
        return path == OdString(L"Vars/ddplotstylepaths") ? od(stylePaths) : d;
    }
    bool toBool(const OdString &path, bool d) override
    {
        return path == OdString(L"Vars/plotsavechangestolayout") ? saveToLayout : d;
    }
    int toInt(const OdString &, int d) override { return d; }
    double toDouble(const OdString &, double d) override { return d; }
    unsigned toColorref(const OdString &, unsigned d) override { return d; }
};

// Answers prompts from a list and keeps what is printed.
class ScriptedAnswers : public OdEdUserIO
{
public:
    QStringList answers;
    QStringList printed;
    OdString getString(const OdString &, int, const OdString &) override
    {
        // Answers are taken in order. A prompt after the last answer throws OdEdCancel, which
        // cancels the command.
        if (answers.isEmpty())
            throw OdEdCancel();
        return od(answers.takeFirst());
    }
    void putString(const OdString &text) override { printed << qs(text); }
};

// Takes the paper's size (groups 44 and 45) out of the settings.
void dropPaperSize(OdDbPlotSettings *settings)
{
    // The settings are edited through their tag list. Every tag with group code 44 or 45 is
    // removed, and the rest keep their order.
    OdDxfTagList tags = settings->tags();
    tags.erase(std::remove_if(tags.begin(), tags.end(), [](const OdDxfTag &tag) { return tag.code == 44 || tag.code == 45; }),
               tags.end());
    settings->setTags(tags);
}

// The shipped sample drawing, as a copy named `fileName`.
OdDbDatabasePtr sampleDrawing(const QString &fileName)
{
    // The same bytes are written beside the test's other files and then loaded, so the plot's
    // default output file lands next to `fileName`. A failed read or write returns a null pointer,
    // which callers check.
    QFile source(qEnvironmentVariable("QD_SOURCE_DIR") + QStringLiteral("/drawings/sample.dxf"));
    if (!source.open(QIODevice::ReadOnly))
        return OdDbDatabasePtr();
    const QByteArray bytes = source.readAll();
    QFile copy(fileName);
    if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size())
        return OdDbDatabasePtr();
    OdDbDatabasePtr database = readBytes(bytes);
    database->setFilename(od(fileName));
    return database;
}

// Where the sample's entities lie on a page plotted with `settings`, and a
// place where nothing is drawn: the rendered page must show ink at the
// first and paper at the second.
QString checkSamplePage(const QImage &page, double dpi, const OdDbPlotSettings &settings, OdDbDatabase *drawing)
{
    if (page.isNull())
        return QStringLiteral("no page");
    // The transform maps world points to page pixels from the settings' plot area, the page's size
    // in pixels and `dpi`.
    const QTransform toPage = vesk_plot::plotTransform(settings, vesk_plot::plotArea(settings, drawing),
                                                       QRectF(QPointF(0, 0), QSizeF(page.size())), dpi);
    const QList<QPointF> drawn = {{35, 40}, {25, 40}, {30, 45}, {60, 30}, {70, 40}, {85, 40}};
    // Ink must lie within 3 pixels of each drawn point, while the empty places must stay clear
    // within 1 pixel. An empty result means every check held. Otherwise the first failing point is
    // named.
    for (const QPointF &world : drawn)
        if (!inkNear(page, toPage.map(world), 3))
            return QStringLiteral("no ink at %1,%2").arg(world.x()).arg(world.y());
    const QList<QPointF> empty = {{30, 40}, {45, 62}, {100, 60}};
    for (const QPointF &world : empty)
        if (inkNear(page, toPage.map(world), 1))
            return QStringLiteral("ink at the empty place %1,%2").arg(world.x()).arg(world.y());
    return QString();
}

OdDbObjectId layoutNamed(OdDbDatabase *db, const QString &name)
{
    // Opens every layout in turn and compares names exactly. A null id means no layout has that
    // name.
    const OdArray<OdDbObjectId> ids = db->layoutIds();
    for (int i = 0; i < ids.size(); ++i)
        if (qs(OdDbLayout::cast(ids[i].openObject())->getLayoutName()) == name)
            return ids[i];
    return OdDbObjectId();
}

} // namespace

// Each test opens the dialog on a standalone copy of a layout's plot settings. Message boxes are
// collected in m_messages, and modal dialogs are driven through m_onDialog, so nothing waits for a
// person.
class PlotDialogTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void metaObjectHasTheSlots();
    void tables_data();
    void tables();
    void qualityTable_data();
    void qualityTable();
    void orientationPictures_data();
    void orientationPictures();

    void printerNoneShowsNotApplicable();
    void printerRetriesWithoutPaper_data();
    void printerRetriesWithoutPaper();
    void storedModelLayoutShown();
    void printerRefusedKeepsPrevious();
    void paperSelection_data();
    void paperSelection();
    void paperChoiceSetsCanonicalName();
    void windowWithoutAreaClosesWith2();
    void windowWithAreaIsSet();
    void tabbingWritesNothing();
    void offsetInput_data();
    void offsetInput();
    void scaleInput_data();
    void scaleInput();
    void dpiInput_data();
    void dpiInput();
    void dpiCheckDoesNotBlockCancel();
    void dpiCheckHoldsFocusElsewhere();
    void buttonsWorkByRole();
    void applyToLayoutAndFlag();
    void customScaleTakesOver();
    void okStoresSaveToLayoutChoice();
    void pageSetupList();
    void addPageSetup();
    void addPageSetupRefusesExistingName();
    void addedPageSetupInTheDrawingsCodePage();
    void orientationChangeSetsRotation();
    void qualitySetsDpi();
    void plotStyleChoice();
    void plotStyleEditWithoutModule();
    void plotStyleEditReadsTheTable();
    void plotStyleTableThatIsNoFile_data();
    void plotStyleTableThatIsNoFile();
    void noStylePathsWarns();
    void pageSetupDialogOpensPlotDialog();
    void pageSetupChoiceInTheDrawingsCodePage();
    void pageSetupChoiceKeepsItsRotation_data();
    void pageSetupChoiceKeepsItsRotation();
    void refusedEditKeepsDialogOpen_data();
    void refusedEditKeepsDialogOpen();
    void moreOptionsWidenFromTheNarrowWidth();
    void offsetFollowsRotationAndUnits_data();
    void offsetFollowsRotationAndUnits();
    void orientationFollowsPaperProportions_data();
    void orientationFollowsPaperProportions();
    void plotStyleEditReadsOnlyFiles_data();
    void plotStyleEditReadsOnlyFiles();
    void plotDrawsTheDrawing_data();
    void plotDrawsTheDrawing();
    void publishDrawsTheDrawing();
    void plotOfALayoutIsNamedAfterIt();

private:
    // A dialog over a copy of the layout `name`, changed first by `prepare`.
    OdqPlotDialog *open(const QString &layout, const std::function<void(OdDbPlotSettings *)> &prepare = {});
    // Finds a named child of the current dialog. It returns nullptr when the name is missing or
    // the child is not of type T.
    template <class T>
    T *control(const char *name) const
    {
        return m_dialog->findChild<T *>(QLatin1String(name));
    }
    void showActive();
    static void addInputTable();
    void type(QLineEdit *edit, const QString &text);

    OdStaticRxObject<Modules> m_system;
    OdStaticRxObject<Recording> m_validator;
    OdStaticRxObject<Services> m_services;
    FakeConsole m_console;
    FakeAppProps m_props;
    OdDbDatabasePtr m_db;
    OdDbPlotSettingsPtr m_settings;
    QScopedPointer<OdqPlotDialog> m_dialog;
    // The texts of the message boxes answered since init().
    QStringList m_messages;
    // Called for each modal dialog and returns its result code. When it is empty, the dialog gets
    // the default answer.
    std::function<int(QDialog *)> m_onDialog;
    // The modal handler that was in place before, put back in cleanupTestCase.
    ModalHandler m_previous;
};

void PlotDialogTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    odInitialize(&m_system);
    m_services.validator = &m_validator;
    QVERIFY(getIqApplication()->registerObject(QStringLiteral(IqConsole_iid), &m_console));
    QVERIFY(getIqApplication()->registerObject(QStringLiteral(IqAppProps_iid), &m_props));
    // Every message box is recorded and answered with Ok. Dialogs go to m_onDialog only when a
    // test has set it.
    m_previous = setModalHandler([this](const ModalRequest &request) {
        ModalAnswer answer;
        if (request.kind == ModalKind::MessageBox) {
            m_messages << request.text;
            answer.result = QMessageBox::Ok;
        } else if (request.kind == ModalKind::Dialog && m_onDialog) {
            answer.result = m_onDialog(request.dialog);
        }
        return answer;
    });
}

void PlotDialogTest::cleanupTestCase()
{
    setModalHandler(m_previous);
    getIqApplication()->unregisterObject(QStringLiteral(IqAppProps_iid), &m_props);
    getIqApplication()->unregisterObject(QStringLiteral(IqConsole_iid), &m_console);
    odUninitialize();
}

void PlotDialogTest::init()
{
    // Each test gets a fresh drawing with layouts, so changes made to layouts and page setups do
    // not carry over.
    m_db = readBytes(drawingWithLayouts());
    // Attaching m_services routes the dialog's writes through m_validator.
    m_db->setAppServices(&m_services);
    m_validator.calls.clear();
    m_validator.refusedDevices.clear();
    m_messages.clear();
    m_console.printed.clear();
    m_props.saveToLayout = false;
    m_props.stylePaths = QStringLiteral("/styles");
    m_props.sets.clear();
    m_onDialog = nullptr;
}

void PlotDialogTest::cleanup()
{
    // The dialog goes first because it was built on the settings and the database, then the
    // settings, then the database.
    m_dialog.reset();
    m_settings.release();
    m_db.release();
}

OdqPlotDialog *PlotDialogTest::open(const QString &layout, const std::function<void(OdDbPlotSettings *)> &prepare)
{
    // The layout's settings are copied into a standalone object, so the dialog edits the copy and
    // the layout is left unchanged.
    m_settings = OdRxObjectImpl<OdDbPlotSettings>::createObject();
    m_settings->copyFrom(OdDbPlotSettings::cast(layoutNamed(m_db, layout).openObject()).get());
    // `prepare` changes the copy before the dialog reads it, so these changes are never seen as
    // writes.
    if (prepare)
        prepare(m_settings.get());
    m_dialog.reset(new OdqPlotDialog(m_db.get(), m_settings.get(), true));
    // Construction may write through the validator, and those calls are cleared so tests compare
    // only what happens after opening.
    m_validator.calls.clear();
    return m_dialog.data();
}

void PlotDialogTest::showActive()
{
    // Key clicks and focus checks need an active dialog. Otherwise focus changes do not reach it.
    m_dialog->show();
    QApplication::setActiveWindow(m_dialog.data());
    QVERIFY(QTest::qWaitForWindowActive(m_dialog.data(), kEventWait));
}

void PlotDialogTest::type(QLineEdit *edit, const QString &text)
{
    // Selecting all and pressing Delete empties the field. Return then commits the typed text as
    // one edit.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// --- Tables -------------------------------------------------------------------

void PlotDialogTest::metaObjectHasTheSlots()
{
    // Only the dialog's own methods count, from methodOffset up. Every one must be a public slot,
    // and the list pins both their signatures and their order.
    const QMetaObject &meta = OdqPlotDialog::staticMetaObject;
    QCOMPARE(meta.className(), "OdqPlotDialog");
    QStringList signatures;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        QCOMPARE(meta.method(i).methodType(), QMetaMethod::Slot);
        QCOMPARE(meta.method(i).access(), QMetaMethod::Public);
        signatures << QString::fromLatin1(meta.method(i).methodSignature());
    }
    QCOMPARE(signatures, QStringList({"PageSetup_currentIndexChanged(QString)", "PageSetupButtonAdd_clicked()",
                                 "PrinterPlotter_currentIndexChanged(QString)", "PaperSizes_currentIndexChanged(QString)",
                                 "PlotArea_currentIndexChanged(QString)", "PlotAreaView_currentIndexChanged(QString)",
                                 "PlotAreaWindowButton_clicked()", "PlotOffset_edited()", "PlotOffset_changed()",
                                 "PlotScaleFitToPaper_changed()", "PlotScale_currentIndexChanged(QString)",
                                 "Unit_edited()", "PlotUnit_currentIndexChanged(QString)",
                                 "PlotScaleLineweights_changed()", "PlotStyles_currentIndexChanged(QString)",
                                 "PlotStyleEditButton_clicked()", "Shade_currentIndexChanged(int)",
                                 "Quality_currentIndexChanged(int)", "focusChanged(QWidget*,QWidget*)",
                                 "DpiEdit_edited()", "PlotOptions_changed()", "DrawingOrientation_changed()",
                                 "ButtonBox_clicked(QAbstractButton*)"}));
}

// The plot areas (by plot type), scales (by standard scale type) and paper units.
void PlotDialogTest::tables_data()
{
    // Plot areas are indexed by plot type ("Window" is 4, as in "type 4"), scales by standard
    // scale type, and units by paper units.
    QTest::addColumn<QStringList>("table");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    const QStringList areas = OdqPlotDialog::plotAreaNames();
    QTest::newRow("area display") << areas << 6 << 0 << "Display";
    QTest::newRow("area extents") << areas << 6 << 1 << "Extents";
    QTest::newRow("area limits") << areas << 6 << 2 << "Limits";
    QTest::newRow("area view") << areas << 6 << 3 << "View";
    QTest::newRow("area window") << areas << 6 << 4 << "Window";
    QTest::newRow("area layout") << areas << 6 << 5 << "Layout";
    const QStringList scales = OdqPlotDialog::scaleNames();
    // 35 scales, "Custom" at 0. The enum rows check that each index matches its OdDbPlotSettings
    // value.
    QTest::newRow("scale custom") << scales << 35 << 0 << "Custom";
    QTest::newRow("scale first") << scales << 35 << 1 << "1/128\" = 1'";
    QTest::newRow("scale 1 foot") << scales << 35 << 15 << "1' = 1'";
    QTest::newRow("scale 1:1") << scales << 35 << int(OdDbPlotSettings::k1_1) << "1:1";
    QTest::newRow("scale 1:100") << scales << 35 << int(OdDbPlotSettings::k1_100) << "1:100";
    QTest::newRow("scale 2:1") << scales << 35 << int(OdDbPlotSettings::k2_1) << "2:1";
    QTest::newRow("scale 1000:1") << scales << 35 << int(OdDbPlotSettings::k1000_1) << "1000:1";
    QTest::newRow("scale last") << scales << 35 << 34 << "1-1/2\" = 1'";
    const QStringList units = OdqPlotDialog::paperUnitNames();
    QTest::newRow("units inches") << units << 3 << 0 << "inches";
    QTest::newRow("units mm") << units << 3 << 1 << "mm";
    QTest::newRow("units pixels") << units << 3 << 2 << "pixels";
}

void PlotDialogTest::tables()
{
    QFETCH(QStringList, table);
    QFETCH(int, size);
    QFETCH(int, index);
    QFETCH(QString, text);
    QCOMPARE(table.size(), size);
    QCOMPARE(table.at(index), text);
}

void PlotDialogTest::qualityTable_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("dpi");
    // Levels 0 to 4 have fixed DPIs, and draft gives more than preview. Level 5, custom, returns
    // the second argument unchanged, here 432.
    QTest::newRow("draft") << 0 << 200;
    QTest::newRow("preview") << 1 << 150;
    QTest::newRow("normal") << 2 << 300;
    QTest::newRow("presentation") << 3 << 600;
    QTest::newRow("maximum") << 4 << 600;
    QTest::newRow("custom keeps") << 5 << 432;
}

void PlotDialogTest::qualityTable()
{
    QFETCH(int, level);
    QFETCH(int, dpi);
    QCOMPARE(OdqPlotDialog::qualityDpi(level, 432), dpi);
}

void PlotDialogTest::orientationPictures_data()
{
    QTest::addColumn<int>("rotation");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<QString>("picture");
    // The picture is landscape when the rotation is odd and the paper tall, or the rotation even
    // and the paper wide. "_rev" marks rotations of 180 and 270 degrees.
    QTest::newRow("0 tall") << 0 << false << "orientation_p.png";
    QTest::newRow("90 tall") << 1 << false << "orientation_l.png";
    QTest::newRow("180 tall") << 2 << false << "orientation_p_rev.png";
    QTest::newRow("270 tall") << 3 << false << "orientation_l_rev.png";
    QTest::newRow("0 wide") << 0 << true << "orientation_l.png";
    QTest::newRow("90 wide") << 1 << true << "orientation_p.png";
    QTest::newRow("180 wide") << 2 << true << "orientation_l_rev.png";
    QTest::newRow("270 wide") << 3 << true << "orientation_p_rev.png";
}

void PlotDialogTest::orientationPictures()
{
    QFETCH(int, rotation);
    QFETCH(bool, wide);
    QFETCH(QString, picture);
    const QString path = OdqPlotDialog::orientationPicture(OdDbPlotSettings::PlotRotation(rotation), wide);
    QCOMPARE(path, ":/images/plot/" + picture);
    // A non-null pixmap proves the resource exists.
    QVERIFY2(!QPixmap(path).isNull(), qPrintable(path));
}

// --- Printer and paper ------------------------------------------------------------

void PlotDialogTest::printerNoneShowsNotApplicable()
{
    open("Layout2");
    QCOMPARE(control<QLabel>("PrinterName")->text(), QString("PDF"));
    // Choosing "None" sends one device call with the paper none_user_media. The labels read "Not
    // applicable", and nothing is applied to a layout.
    control<QComboBox>("PrinterPlotter")->setCurrentText("None");
    QCOMPARE(m_validator.calls, QStringList({"device None [none_user_media]"}));
    QCOMPARE(qs(m_settings->getPlotCfgName()), QString("None"));
    QCOMPARE(qs(m_settings->getCanonicalMediaName()), QString("none_user_media"));
    QCOMPARE(control<QLabel>("PrinterName")->text(), QString("None"));
    QCOMPARE(control<QLabel>("PrinterWhere")->text(), QString("Not applicable"));
    QCOMPARE(control<QLabel>("PrinterDescription")->text(), QString("Not applicable"));
    QCOMPARE(control<QComboBox>("PaperSizes")->currentText(), QString("none user media"));
    QVERIFY(!m_dialog->isApplied());
}

// The model layout has no device and the paper "Letter", which PDF does not
// offer: kept by the size the layout stores for it (215.9 x 279.4 mm); without
// that size, the device's papers are asked again and the first is taken.
void PlotDialogTest::printerRetriesWithoutPaper_data()
{
    QTest::addColumn<bool>("sized");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("paper");
    QTest::addColumn<QString>("shown");
    // With the stored size, one call keeps Letter. Without it, a second call with an empty paper
    // lets PDF pick its first paper.
    QTest::newRow("stored size") << true << QStringList{"device PDF [Letter]"} << "Letter" << "Letter";
    QTest::newRow("no size") << false << QStringList{"device PDF [Letter]", "device PDF []"}
                             << "ISO_A4_(210.00_x_297.00_MM)" << "ISO A4 (210.00 x 297.00 MM)";
}

void PlotDialogTest::printerRetriesWithoutPaper()
{
    QFETCH(bool, sized);
    QFETCH(QStringList, calls);
    QFETCH(QString, paper);
    QFETCH(QString, shown);
    // `sized` is captured by reference and read while open() runs.
    open("Model", [&](OdDbPlotSettings *s) {
        if (!sized)
            dropPaperSize(s);
    });
    control<QComboBox>("PrinterPlotter")->setCurrentText("PDF");
    QCOMPARE(m_validator.calls, calls);
    QCOMPARE(qs(m_settings->getPlotCfgName()), QString("PDF"));
    QCOMPARE(qs(m_settings->getCanonicalMediaName()), paper);
    QCOMPARE(control<QComboBox>("PaperSizes")->currentText(), shown);
    if (sized) {
        double width = 0;
        double height = 0;
        m_settings->getPlotPaperSize(width, height);
        QCOMPARE(QSizeF(width, height), QSizeF(215.9, 279.4));
    }
    QVERIFY(m_messages.isEmpty());
}

// A model layout as another program stores it by default: a device and the
// paper "A3" that the lists lack, with its size, and the area "Layout". The
// dialog shows the paper, and the area as the model plots it: its limits.
// Choosing PDF keeps the paper.
void PlotDialogTest::storedModelLayoutShown()
{
    // These changes are made directly on the copy before the dialog opens, so no validator call is
    // recorded for them.
    open("Model", [](OdDbPlotSettings *s) {
        s->setPlotCfgName(od("Adobe PDF"));
        s->setCanonicalMediaName(od("A3"));
        s->setPlotPaperSize(420, 297);
        s->setPlotType(OdDbPlotSettings::kLayout);
        s->setUseStandardScale(false);
        s->setPlotCentered(false);
    });
    QCOMPARE(control<QComboBox>("PrinterPlotter")->currentText(), QString("Adobe PDF"));
    QCOMPARE(control<QComboBox>("PaperSizes")->currentText(), QString("A3"));
    auto *area = control<QComboBox>("PlotArea");
    QCOMPARE(area->currentText(), QString("Limits"));
    // The model layout is never offered the area "Layout".
    QCOMPARE(area->findText("Layout"), -1);
    QVERIFY(control<QCheckBox>("PlotOffsetCenter")->isEnabled());
    QVERIFY(!control<QCheckBox>("PlotScaleFitToPaper")->isChecked());
    control<QComboBox>("PrinterPlotter")->setCurrentText("PDF");
    // Only one device call is made, keeping the stored paper A3 and its 420 x 297 mm size.
    QCOMPARE(m_validator.calls, QStringList{"device PDF [A3]"});
    QCOMPARE(control<QComboBox>("PaperSizes")->currentText(), QString("A3"));
    double width = 0;
    double height = 0;
    m_settings->getPlotPaperSize(width, height);
    QCOMPARE(QSizeF(width, height), QSizeF(420, 297));
    QCOMPARE(m_settings->plotType(), OdDbPlotSettings::kLayout);
    QVERIFY(m_messages.isEmpty());
}

void PlotDialogTest::printerRefusedKeepsPrevious()
{
    open("Layout2");
    // The Recording throws for "Cards" after logging it. The dialog keeps PDF with its A3 paper,
    // resets the combo box and shows one message naming the device that stays.
    m_validator.refusedDevices << "Cards";
    control<QComboBox>("PrinterPlotter")->setCurrentText("Cards");
    QCOMPARE(qs(m_settings->getPlotCfgName()), QString("PDF"));
    QCOMPARE(qs(m_settings->getCanonicalMediaName()), QString("ISO_A3_(297.00_x_420.00_MM)"));
    QCOMPARE(control<QComboBox>("PrinterPlotter")->currentText(), QString("PDF"));
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages[0].contains("\"PDF\" stays"), qPrintable(m_messages[0]));
}

void PlotDialogTest::paperSelection_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("paper");
    // Without the stored size, an unknown paper falls back to A4, or to the device's first paper
    // when it has no A4.
    QTest::addColumn<bool>("sized"); // the settings keep the paper's size (Layout2's 297 x 420 mm)
    QTest::addColumn<QString>("shown");
    QTest::newRow("the settings' paper") << "PDF" << "ISO_A2_(420.00_x_594.00_MM)" << true << "ISO A2 (420.00 x 594.00 MM)";
    QTest::newRow("unknown paper with its size: itself") << "PDF" << "Poster_A3" << true << "Poster A3";
    // An empty paper name with a stored size is shown as the size in millimetres.
    QTest::newRow("unnamed paper with its size: the size") << "PDF" << "" << true << "297 x 420 mm";
    QTest::newRow("unknown paper: A4") << "PDF" << "Poster" << false << "ISO A4 (210.00 x 297.00 MM)";
    QTest::newRow("no A4: the first") << "Cards" << "Poster" << false << "Card (100.00 x 150.00 MM)";
}

void PlotDialogTest::paperSelection()
{
    QFETCH(QString, device);
    QFETCH(QString, paper);
    QFETCH(bool, sized);
    QFETCH(QString, shown);
    open("Layout2", [&](OdDbPlotSettings *s) {
        s->setPlotCfgName(od(device));
        s->setCanonicalMediaName(od(paper));
        if (!sized)
            dropPaperSize(s);
    });
    QCOMPARE(control<QComboBox>("PaperSizes")->currentText(), shown);
    // Showing a paper changes nothing.
    QCOMPARE(qs(m_settings->getCanonicalMediaName()), paper);
    // open() cleared the calls. Showing the paper must add none.
    QVERIFY(m_validator.calls.isEmpty());
}

void PlotDialogTest::paperChoiceSetsCanonicalName()
{
    open("Layout2");
    control<QComboBox>("PaperSizes")->setCurrentText("Letter (8.50 x 11.00 Inches)");
    // The canonical name is written first, then the device again with that paper. Letter is
    // measured in inches, so the paper units turn to inches and the offset label follows.
    QCOMPARE(m_validator.calls, QStringList({"paper Letter_(8.50_x_11.00_Inches)", "device PDF [Letter_(8.50_x_11.00_Inches)]"}));
    QCOMPARE(qs(m_settings->getCanonicalMediaName()), QString("Letter_(8.50_x_11.00_Inches)"));
    QCOMPARE(m_settings->plotPaperUnits(), OdDbPlotSettings::kInches);
    QCOMPARE(control<QLabel>("PlotOffsetXUnit")->text(), QString("inches"));
}

// --- Plot area -------------------------------------------------------------------

void PlotDialogTest::windowWithoutAreaClosesWith2()
{
    open("Layout2");
    m_dialog->show();
    // With no stored window, choosing Window closes the dialog with result 2 and writes nothing.
    // As pageSetupDialogOpensPlotDialog shows, QPageSetupDlg answers 2 by asking for the corners
    // and opening the dialog again.
    control<QComboBox>("PlotArea")->setCurrentText("Window");
    QCOMPARE(m_dialog->result(), 2);
    QVERIFY(!m_dialog->isVisible());
    QVERIFY(m_validator.calls.isEmpty());
    QCOMPARE(m_settings->plotType(), OdDbPlotSettings::kLayout);
}

void PlotDialogTest::windowWithAreaIsSet()
{
    // A window area is stored first, so choosing Window only writes the plot type and the dialog
    // stays open.
    open("Layout2", [](OdDbPlotSettings *s) { s->setPlotWindowArea(0, 0, 10, 5); });
    m_dialog->show();
    control<QComboBox>("PlotArea")->setCurrentText("Window");
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(m_validator.calls, QStringList({"type 4"}));
    QVERIFY(control<QPushButton>("PlotAreaWindowButton")->isVisibleTo(m_dialog.data()));
    // The window button closes with 2 as well, so the area can be picked again.
    QTest::mouseClick(control<QPushButton>("PlotAreaWindowButton"), Qt::LeftButton);
    QCOMPARE(m_dialog->result(), 2);
}

// --- Offsets, scales and DPI ----------------------------------------------------------

void PlotDialogTest::tabbingWritesNothing()
{
    // The stored values carry more digits than the fields show. Origins are stored in millimetres.
    open("Model", [](OdDbPlotSettings *s) {
        s->setPlotSettingsName(OdString(L"Setup1"));
        s->setPlotCentered(false);
        s->setUseStandardScale(false);
        s->setPlotOrigin(12.345678, 3.3333333);
        s->setCustomPrintScale(1.23456789, 7.0);
    });
    QCOMPARE(m_settings->plotPaperUnits(), OdDbPlotSettings::kInches);
    // In inches, the stored 12.345678 mm divided by 25.4 gives 0.486050 at six decimals.
    QCOMPARE(control<QLineEdit>("PlotOffsetX")->text(), QString("0.486050"));
    showActive();
    control<QLineEdit>("PlotOffsetX")->setFocus();
    // Twelve Tab presses move the focus through the fields without typing. Leaving a field
    // unchanged must not write its rounded text back.
    for (int i = 0; i < 12; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(m_validator.calls.isEmpty());
    double x = 0;
    double y = 0;
    m_settings->getPlotOrigin(x, y);
    QCOMPARE(x, 12.345678);
    QCOMPARE(y, 3.3333333);
    double numerator = 0;
    double denominator = 0;
    m_settings->getCustomPrintScale(numerator, denominator);
    QCOMPARE(numerator, 1.23456789);
    QCOMPARE(qs(m_settings->getPlotSettingsName()), QString("Setup1"));
    QCOMPARE(control<QComboBox>("PageSetup")->currentText(), QString("Setup1"));
}

// One input table for the three fields: offsets take any finite number,
// scales finite numbers above 0, the DPI whole numbers from 100 to 600.
void PlotDialogTest::addInputTable()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("offset");
    QTest::addColumn<bool>("scale");
    QTest::addColumn<bool>("dpi");
    // "inf", "nan" and "abc" are refused by all three fields. "0" and "-1" are offsets only. "99"
    // and "601" are valid offsets and scales but outside the DPI range.
    QTest::newRow("inf") << "inf" << false << false << false;
    QTest::newRow("nan") << "nan" << false << false << false;
    QTest::newRow("abc") << "abc" << false << false << false;
    QTest::newRow("0") << "0" << true << false << false;
    QTest::newRow("-1") << "-1" << true << false << false;
    QTest::newRow("99") << "99" << true << true << false;
    QTest::newRow("100") << "100" << true << true << true;
    QTest::newRow("600") << "600" << true << true << true;
    QTest::newRow("601") << "601" << true << true << false;
}

void PlotDialogTest::offsetInput_data()
{
    // Each of the three data functions uses the shared table, and its test reads only its own
    // column.
    addInputTable();
}

void PlotDialogTest::offsetInput()
{
    QFETCH(QString, text);
    QFETCH(bool, offset);
    const bool accepted = offset;
    // Rotation 0 makes the X field map straight to the origin's x. Turning centring off makes the
    // offset fields editable.
    open("Layout2", [](OdDbPlotSettings *s) {
        s->setPlotRotation(OdDbPlotSettings::k0degrees);
        s->setPlotCentered(false);
        s->setPlotOrigin(5, 6);
    });
    showActive();
    type(control<QLineEdit>("PlotOffsetX"), text);
    double x = 0;
    double y = 0;
    m_settings->getPlotOrigin(x, y);
    if (accepted) {
        // Formatting the number as the Recording does gives, for example, "origin 99 6".
        QCOMPARE(m_validator.calls, QStringList({QStringLiteral("origin %1 6").arg(text.toDouble())}));
        QCOMPARE(x, text.toDouble());
        QVERIFY(m_messages.isEmpty());
    } else {
        QVERIFY(m_validator.calls.isEmpty());
        QCOMPARE(x, 5.0);
        QCOMPARE(m_messages, QStringList({"The plot offset must be a number."}));
        // A refused text puts back the stored 5 mm at two decimals.
        QCOMPARE(control<QLineEdit>("PlotOffsetX")->text(), QString("5.00"));
    }
    QCOMPARE(y, 6.0);
}

void PlotDialogTest::scaleInput_data()
{
    addInputTable();
}

void PlotDialogTest::scaleInput()
{
    QFETCH(QString, text);
    QFETCH(bool, scale);
    const bool accepted = scale;
    open("Layout2", [](OdDbPlotSettings *s) {
        // A custom scale of 1:2 enables the paper-units field.
        s->setUseStandardScale(false);
        s->setCustomPrintScale(1, 2);
    });
    showActive();
    QVERIFY(control<QLineEdit>("PlotScalePaperUnits")->isEnabled());
    type(control<QLineEdit>("PlotScalePaperUnits"), text);
    double numerator = 0;
    double denominator = 0;
    m_settings->getCustomPrintScale(numerator, denominator);
    // Only the numerator changes. The denominator 2 stays whatever is typed.
    QCOMPARE(denominator, 2.0);
    if (accepted) {
        // For example, "scale 99:2".
        QCOMPARE(m_validator.calls, QStringList({QStringLiteral("scale %1:2").arg(text)}));
        QCOMPARE(numerator, text.toDouble());
    } else {
        QVERIFY(m_validator.calls.isEmpty());
        QCOMPARE(numerator, 1.0);
        QCOMPARE(m_messages, QStringList({"A plot scale needs two numbers above 0."}));
    }
}

void PlotDialogTest::dpiInput_data()
{
    addInputTable();
}

void PlotDialogTest::dpiInput()
{
    QFETCH(QString, text);
    QFETCH(bool, dpi);
    const bool accepted = dpi;
    open("Layout2", [](OdDbPlotSettings *s) {
        // A custom resolution of 250 DPI enables DpiEdit, which shows only among the extra options
        // opened by MoreButton.
        s->setShadePlotResLevel(OdDbPlotSettings::kCustom);
        s->setShadePlotCustomDPI(250);
    });
    showActive();
    m_dialog->findChild<QPushButton *>("MoreButton")->click();
    QLineEdit *field = control<QLineEdit>("DpiEdit");
    QVERIFY(field->isEnabled());
    QCOMPARE(field->text(), QString("250"));
    // The field is checked when the focus moves on to another control.
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
    // Moving the focus triggers the check, with no Return pressed.
    control<QComboBox>("PaperSizes")->setFocus();
    if (accepted) {
        QCOMPARE(m_settings->shadePlotCustomDPI(), text.toInt());
        QVERIFY(m_messages.isEmpty());
    } else {
        QCOMPARE(m_settings->shadePlotCustomDPI(), 250);
        QCOMPARE(m_messages, QStringList({"Please enter a DPI between 100 and 600."}));
        // A refused DPI takes the focus back into the field.
        QCOMPARE(QApplication::focusWidget(), field);
    }
}

void PlotDialogTest::dpiCheckDoesNotBlockCancel()
{
    open("Layout2", [](OdDbPlotSettings *s) { s->setShadePlotResLevel(OdDbPlotSettings::kCustom); });
    showActive();
    m_dialog->findChild<QPushButton *>("MoreButton")->click();
    QLineEdit *dpi = control<QLineEdit>("DpiEdit");
    dpi->setFocus();
    dpi->selectAll();
    // "5" is below 100. Clicking Cancel must neither check it nor warn.
    QTest::keyClicks(dpi, "5");
    QPushButton *cancel = m_dialog->findChild<QDialogButtonBox *>("ButtonBox")->button(QDialogButtonBox::Cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(m_messages.isEmpty());
    QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
    QVERIFY(!m_dialog->isVisible());
}

void PlotDialogTest::dpiCheckHoldsFocusElsewhere()
{
    open("Layout2", [](OdDbPlotSettings *s) { s->setShadePlotResLevel(OdDbPlotSettings::kCustom); });
    showActive();
    m_dialog->findChild<QPushButton *>("MoreButton")->click();
    QLineEdit *dpi = control<QLineEdit>("DpiEdit");
    dpi->setFocus();
    dpi->selectAll();
    // The same invalid "5", this time left by a focus change, which does warn and keeps the focus.
    QTest::keyClicks(dpi, "5");
    control<QComboBox>("PaperSizes")->setFocus();
    QCOMPARE(m_messages, QStringList({"Please enter a DPI between 100 and 600."}));
    QCOMPARE(QApplication::focusWidget(), dpi);
}

// --- Buttons -------------------------------------------------------------------

void PlotDialogTest::buttonsWorkByRole()
{
    for (const QDialogButtonBox::StandardButton which : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel}) {
        open("Layout2");
        m_dialog->show();
        QPushButton *button = m_dialog->findChild<QDialogButtonBox *>("ButtonBox")->button(which);
        // The buttons are relabelled, so only their role can decide the result.
        button->setText(which == QDialogButtonBox::Ok ? "&OK" : "&Cancel");
        button->click();
        QCOMPARE(m_dialog->result(), which == QDialogButtonBox::Ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QVERIFY(!m_dialog->isVisible());
    }
}

void PlotDialogTest::applyToLayoutAndFlag()
{
    open("Layout2");
    // "1:50" is standard scale type 26.
    control<QComboBox>("PlotScale")->setCurrentText("1:50");
    QCOMPARE(m_validator.calls, QStringList({"std scale 26"}));
    // Apply copies the settings to the active layout, and isApplied stays true until the next
    // change.
    m_dialog->findChild<QDialogButtonBox *>("ButtonBox")->button(QDialogButtonBox::Apply)->click();
    QVERIFY(m_dialog->isApplied());
    // The active layout is the model layout.
    OdDbLayoutPtr model = OdDbLayout::cast(layoutNamed(m_db, "Model").openObject());
    QCOMPARE(int(model->stdScaleType()), 26);
    QCOMPARE(qs(model->getLayoutName()), QString("Model"));
    QCOMPARE(qs(model->getPlotCfgName()), QString("PDF"));
    // Any later change, here the lineweights box, clears the applied state.
    control<QCheckBox>("PlotScaleLineweights")->click();
    QVERIFY(!m_dialog->isApplied());
}

void PlotDialogTest::customScaleTakesOver()
{
    open("Layout2");
    showActive();
    control<QComboBox>("PlotScale")->setCurrentText("1:2");
    control<QComboBox>("PlotScale")->setCurrentText("Custom");
    // "1:2" is standard scale type 17. Choosing "Custom" only switches standard scales off.
    QCOMPARE(m_validator.calls, QStringList({"std scale 17", "use std scale 0"}));
    QVERIFY(!m_settings->useStandardScale());
    // A typed ratio after a standard scale makes the scale custom as well.
    control<QComboBox>("PlotScale")->setCurrentText("1:4");
    m_validator.calls.clear();
    // The typed paper units are written as a custom scale, and standard scales are switched off
    // after it.
    type(control<QLineEdit>("PlotScalePaperUnits"), "3");
    QCOMPARE(m_validator.calls, QStringList({"scale 3:1", "use std scale 0"}));
    QCOMPARE(control<QComboBox>("PlotScale")->currentText(), QString("Custom"));
}

void PlotDialogTest::okStoresSaveToLayoutChoice()
{
    m_props.saveToLayout = false;
    open("Layout2");
    // The box starts from Vars/plotsavechangestolayout.
    QVERIFY(!control<QCheckBox>("ApplyToLayoutOnOk")->isChecked());
    control<QCheckBox>("ApplyToLayoutOnOk")->setChecked(true);
    m_dialog->findChild<QDialogButtonBox *>("ButtonBox")->button(QDialogButtonBox::Ok)->click();
    // OK with the box checked stores the choice once, as a bool, and applies the settings to the
    // layout.
    QCOMPARE(m_props.sets, QStringList({"Vars/plotsavechangestolayout=1 (bool)"}));
    QVERIFY(m_dialog->isApplied());
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    // Unchanged, nothing is stored again.
    m_props.sets.clear();
    // The fake kept the stored 1, so this dialog starts with the box checked. OK with nothing
    // changed stores nothing.
    open("Layout2");
    m_dialog->findChild<QDialogButtonBox *>("ButtonBox")->button(QDialogButtonBox::Ok)->click();
    QVERIFY(m_props.sets.isEmpty());
}

// --- Page setups -------------------------------------------------------------------

void PlotDialogTest::pageSetupList()
{
    OdDbPlotSettingsPtr previous = OdRxObjectImpl<OdDbPlotSettings>::createObject();
    previous->setPlotSettingsName(OdString(L"<Previous plot>"));
    // Two more named setups are added beside the drawing's Setup1.
    previous->addToPlotSettingsDict(m_db.get());
    OdDbPlotSettingsPtr lower = OdRxObjectImpl<OdDbPlotSettings>::createObject();
    lower->setPlotSettingsName(OdString(L"alpha"));
    lower->addToPlotSettingsDict(m_db.get());
    open("Layout1");
    QComboBox *setups = control<QComboBox>("PageSetup");
    QStringList items;
    for (int i = 0; i < setups->count(); ++i)
        items << setups->itemText(i);
    // "<None>" comes first, and the layout starts on it. Capitals are listed before lower case.
    QCOMPARE(items.join("|"), QString("<None>|<Previous plot>|Setup1|alpha"));
    QCOMPARE(setups->currentText(), QString("<None>"));

    QSignalSpy activated(setups, &QComboBox::textActivated);
    setups->setCurrentIndex(2);
    // A setup takes effect on activation. Setting the index alone is not relied on, and the signal
    // is emitted as a person's choice would emit it.
    emit setups->textActivated("Setup1");
    QCOMPARE(qs(m_settings->getPlotCfgName()), QString("PDF"));
    QCOMPARE(m_settings->plotRotation(), OdDbPlotSettings::k90degrees);
    QCOMPARE(qs(m_settings->getPlotSettingsName()), QString("Setup1"));
    QCOMPARE(control<QComboBox>("PrinterPlotter")->currentText(), QString("PDF"));
    // A change makes it no longer the named setup.
    control<QComboBox>("PlotUnit")->setCurrentText("inches");
    QCOMPARE(qs(m_settings->getPlotSettingsName()), QString());
    QCOMPARE(setups->currentText(), QString("<None>"));
}

void PlotDialogTest::addPageSetup()
{
    // With no drawing, the proposal is Setup1. Layout2's drawing already holds Setup1, so it
    // proposes Setup2.
    QCOMPARE(OdqPlotDialog::proposedPageSetupName(nullptr), QString("Setup1"));
    open("Layout2");
    QString proposed;
    m_onDialog = [&](QDialog *dialog) {
        auto *edit = dialog->findChild<QLineEdit *>("PageSetupName");
        proposed = edit->text();
        // QCOMPARE returns from the function it is in when it fails. The inner lambda keeps that
        // return out of the handler, which must return an int.
        [&] { QCOMPARE(dialog->windowTitle(), QString("Add page setup")); }();
        edit->setText("Mine");
        return int(QDialog::Accepted);
    };
    control<QPushButton>("PageSetupButtonAdd")->click();
    QCOMPARE(proposed, QString("Setup2"));
    const OdDbObjectId id = m_db->findPlotSettings(OdString(L"Mine"));
    QVERIFY(!id.isNull());
    OdDbPlotSettingsPtr stored = OdDbPlotSettings::cast(id.openObject());
    QCOMPARE(qs(stored->getCanonicalMediaName()), QString("ISO_A3_(297.00_x_420.00_MM)"));
    // The stored setup is a separate object. The dialog's settings only take its name.
    QVERIFY(stored.get() != m_settings.get());
    QCOMPARE(qs(m_settings->getPlotSettingsName()), QString("Mine"));
    QCOMPARE(control<QComboBox>("PageSetup")->currentText(), QString("Mine"));
    // The new setup is written with the drawing.
    OdDbDatabasePtr reread = readBytes(writeBytes(m_db.get()));
    OdDbPlotSettingsPtr written = OdDbPlotSettings::cast(reread->findPlotSettings(OdString(L"Mine")).openObject());
    QVERIFY(!written.isNull());
    QCOMPARE(qs(written->handle()), QString("41"));
    // Writing and reading the drawing again shows the new setup beside Setup1.
    QCOMPARE(reread->plotSettingsIds().size(), 2);

    // Rejecting the name dialog adds nothing.
    m_onDialog = [](QDialog *) { return int(QDialog::Rejected); };
    control<QPushButton>("PageSetupButtonAdd")->click();
    QCOMPARE(m_db->plotSettingsIds().size(), 2);
}

void PlotDialogTest::addPageSetupRefusesExistingName()
{
    open("Layout2");
    OdDbPlotSettingsPtr before = OdDbPlotSettings::cast(m_db->findPlotSettings(OdString(L"Setup1")).openObject());
    const OdDxfTagList tags = before->tags();
    m_onDialog = [](QDialog *dialog) {
        // The names differ only in case, and the existing Setup1 still counts.
        dialog->findChild<QLineEdit *>("PageSetupName")->setText("SETUP1");
        return int(QDialog::Accepted);
    };
    control<QPushButton>("PageSetupButtonAdd")->click();
    QCOMPARE(m_db->plotSettingsIds().size(), 1);
    // The existing setup's tags must be untouched.
    QVERIFY(before->tags() == tags);
    QCOMPARE(m_messages.size(), 1);
    QVERIFY(m_messages[0].contains("exists already"));
}

// A page setup added in a drawing of a code page shows its name as typed at
// once, and is saved in that code page with escapes for what it lacks.
void PlotDialogTest::addedPageSetupInTheDrawingsCodePage()
{
    m_db = readBytes(drawingWithLayouts("ANSI_1252"));
    m_db->setAppServices(&m_services);
    // The name mixes characters that code page 1252 has with some it lacks.
    const QString name = QString::fromUtf8("Plan ⌀10 №1 é");
    open("Layout2");
    m_onDialog = [&](QDialog *dialog) {
        dialog->findChild<QLineEdit *>("PageSetupName")->setText(name);
        return int(QDialog::Accepted);
    };
    control<QPushButton>("PageSetupButtonAdd")->click();
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
    QCOMPARE(control<QComboBox>("PageSetup")->currentText(), name);
    // An index above 0 means the name sits in the list after "<None>".
    QVERIFY(control<QComboBox>("PageSetup")->findText(name) > 0);
    const QByteArray saved = writeBytes(m_db.get());
    QVERIFY2(saved.contains("\n1\nPlan \\U+230010 \\U+21161 \xE9\n"), saved.constData());
    // Reading the saved text back finds the setup by its full name.
    OdDbDatabasePtr reread = readBytes(saved);
    QVERIFY(!reread->findPlotSettings(od(name)).isNull());
}

// --- Orientation, shading, styles ----------------------------------------------------------

void PlotDialogTest::orientationChangeSetsRotation()
{
    // ISO A3 is higher than wide; Layout2 lies turned by 90 degrees (landscape).
    open("Layout2");
    // Layout2 is stored turned by 90 degrees on tall A3, so it shows landscape.
    QVERIFY(control<QRadioButton>("OrientationLandscape")->isChecked());
    QCOMPARE(control<QLabel>("OrientationPicture")->property("picturePath").toString(),
             QString(":/images/plot/orientation_l.png"));
    control<QCheckBox>("OrientationUpsideDown")->click();
    // Upside-down adds 180 degrees: 90 becomes 270, logged as "rotation 3".
    QCOMPARE(m_validator.calls, QStringList({"rotation 3"}));
    control<QRadioButton>("OrientationPortrait")->click();
    // Portrait while upside-down is 180 degrees, "rotation 2", shown as orientation_p_rev on tall
    // paper.
    QCOMPARE(m_validator.calls, QStringList({"rotation 3", "rotation 2"}));
    QCOMPARE(control<QLabel>("OrientationPicture")->property("picturePath").toString(),
             QString(":/images/plot/orientation_p_rev.png"));
    QVERIFY(!control<QLabel>("OrientationPicture")->pixmap()->isNull());
}

void PlotDialogTest::qualitySetsDpi()
{
    // A stored custom DPI of 432 lets the test check that the draft level overwrites it.
    open("Layout2", [](OdDbPlotSettings *s) { s->setShadePlotCustomDPI(432); });
    control<QComboBox>("Quality")->setCurrentIndex(0);
    QCOMPARE(m_settings->shadePlotResLevel(), OdDbPlotSettings::kDraft);
    QCOMPARE(m_settings->shadePlotCustomDPI(), 200);
    // At a fixed level the field shows "0" and is disabled.
    QCOMPARE(control<QLineEdit>("DpiEdit")->text(), QString("0"));
    QVERIFY(!control<QLineEdit>("DpiEdit")->isEnabled());
    // Custom keeps the DPI last set, 200, and enables the field.
    control<QComboBox>("Quality")->setCurrentIndex(5);
    QCOMPARE(m_settings->shadePlotCustomDPI(), 200);
    QCOMPARE(control<QLineEdit>("DpiEdit")->text(), QString("200"));
    QVERIFY(control<QLineEdit>("DpiEdit")->isEnabled());
    control<QComboBox>("Shade")->setCurrentIndex(2);
    QCOMPARE(m_settings->shadePlot(), OdDbPlotSettings::kHidden);
    // Quality and shading are set directly, never through the validator.
    QVERIFY(m_validator.calls.isEmpty());
}

void PlotDialogTest::plotStyleChoice()
{
    // Layout2 names "mono.ctb", which the validator does not offer.
    open("Layout2");
    QComboBox *styles = control<QComboBox>("PlotStyles");
    // A stored table the validator does not offer is shown as "(missing)", without a message.
    QCOMPARE(styles->currentText(), QString("mono.ctb (missing)"));
    QVERIFY(m_messages.isEmpty());
    styles->setCurrentText("acad.stb");
    QCOMPARE(m_validator.calls, QStringList({"style sheet acad.stb"}));
    // Choosing a table writes it and turns the display of plot styles on.
    QVERIFY(m_settings->showPlotStyles());
    styles->setCurrentText("None");
    // "None" clears the table and disables Edit.
    QCOMPARE(qs(m_settings->getCurrentStyleSheet()), QString());
    QVERIFY(!control<QPushButton>("PlotStyleEditButton")->isEnabled());
}

void PlotDialogTest::plotStyleEditWithoutModule()
{
    open("Layout2", [](OdDbPlotSettings *s) { s->setCurrentStyleSheet(OdString(L"acad.stb")); });
    control<QPushButton>("PlotStyleEditButton")->click();
    // With plotStyles off, the module does not load, and the console says so without a message
    // box.
    QCOMPARE(m_console.printed, QStringList({"Module PlotStyleServices was not found"}));
}

void PlotDialogTest::plotStyleEditReadsTheTable()
{
    m_system.plotStyles = true;
    // A table the services cannot find is named in a message; nothing is read.
    open("Layout2", [](OdDbPlotSettings *s) { s->setCurrentStyleSheet(OdString(L"acad.stb")); });
    control<QPushButton>("PlotStyleEditButton")->click();
    QCOMPARE(m_messages, QStringList({"The plot style table \"acad.stb\" was not found."}));
    QVERIFY(m_console.printed.isEmpty());

    QTemporaryDir dir;
    const QString path = dir.filePath("pens.stb");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The table describes itself as "Pens" and holds two style lines, hence "2 style(s)".
    file.write("QDPLOTSTYLES 1\nkind=stb\ndescription=Pens\nstyle=Thin\nstyle=Bold\n");
    file.close();
    m_messages.clear();
    open("Layout2", [&](OdDbPlotSettings *s) { s->setCurrentStyleSheet(od(path)); });
    control<QPushButton>("PlotStyleEditButton")->click();
    // Switched off right after the click, so later tests load no module.
    m_system.plotStyles = false;
    QVERIFY(m_messages.isEmpty());
    QCOMPARE(m_console.printed, QStringList({QStringLiteral("Plot style table %1: Pens (2 style(s))").arg(path)}));
}

// "Edit" reads only a regular file of bounded size as the table: a pipe does not hold the
// dialog, a device does not flood it; the message says what stands there. (The file search
// already passes over what is no regular file, so those are not found at all.)
void PlotDialogTest::plotStyleTableThatIsNoFile_data()
{
    QTest::addColumn<int>("occupant");
    QTest::addColumn<QString>("message"); // %1: the table's path
    QTest::newRow("pipe") << int(kvfixtures::Pipe) << "The plot style table \"%1\" was not found.";
    QTest::newRow("link to /dev/zero") << int(kvfixtures::LinkToZero) << "The plot style table \"%1\" was not found.";
    QTest::newRow("over the size limit") << int(kvfixtures::Oversized)
                                         << "The plot style table \"%1\" cannot be read: %1: is larger than 16777216 bytes";
}

void PlotDialogTest::plotStyleTableThatIsNoFile()
{
    QFETCH(int, occupant);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath("pens.stb");
    // The fixture puts a pipe, a link to /dev/zero or an oversized file at the table's path.
    QVERIFY(kvfixtures::putOccupant(path, kvfixtures::Occupant(occupant)));
    m_system.plotStyles = true;
    m_messages.clear();
    open("Layout2", [&](OdDbPlotSettings *s) { s->setCurrentStyleSheet(od(path)); });
    control<QPushButton>("PlotStyleEditButton")->click();
    m_system.plotStyles = false;
    // The pipe and the link are "not found". Only the oversized file is found and then refused for
    // its size.
    QCOMPARE(m_messages, QStringList({message.arg(path)}));
    QVERIFY(m_console.printed.isEmpty());
}

void PlotDialogTest::noStylePathsWarns()
{
    const OdArray<OdString> tables = m_validator.plotStyleSheetList();
    // An empty table list and empty style paths make the dialog warn while it opens.
    m_validator.setPlotStyleSheets(OdArray<OdString>());
    m_props.stylePaths.clear();
    open("Layout1");
    // The tables are restored before the comparison, because a failing QCOMPARE returns at once
    // and would leave the validator empty for later tests.
    m_validator.setPlotStyleSheets(tables);
    QCOMPARE(m_messages,
             QStringList({"You should define environment variable DDPLOTSTYLEPATHS to get plot styles in this combo box."}));
}

// --- The plotting library's page setup ------------------------------------------------------

void PlotDialogTest::pageSetupDialogOpensPlotDialog()
{
    // With this factory, QPageSetupDlg opens the application's plot dialog. The previous factory
    // is restored after the dialog block.
    const auto previous = vesk_plot::setPageSetupDialogFactory(&createOdqPlotDialog);
    OdStaticRxObject<ScriptedAnswers> io;
    // The two answers are the window's corners. They come back as the area 0, 0, 10, 5, smallest
    // values first.
    io.answers << "10,5" << "0,0";
    const OdDbObjectId layoutId = layoutNamed(m_db, "Layout2");
    QStringList seen;
    m_onDialog = [&](QDialog *dialog) {
        auto *plot = qobject_cast<OdqPlotDialog *>(dialog);
        seen << (plot ? plot->findChild<QComboBox *>("PlotArea")->currentText() : dialog->objectName());
        // Any dialog other than the plot dialog is rejected.
        if (!plot)
            return int(QDialog::Rejected);
        if (seen.size() == 1) {
            // An edit before the window is picked is kept.
            plot->findChild<QComboBox *>("PlotScale")->setCurrentText("1:2");
            // With no stored window, this closes the first dialog with 2. Its result is handed
            // back, so QPageSetupDlg asks for the corners and opens the dialog again showing
            // "Window".
            plot->findChild<QComboBox *>("PlotArea")->setCurrentText("Window");
            return plot->result();
        }
        return int(QDialog::Accepted);
    };
    {
        // The block ends the dialog's life before the factory is restored.
        QPageSetupDlg dialog(layoutId, &io, QPageSetupDlg::kFromPageSetupManager);
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    }
    vesk_plot::setPageSetupDialogFactory(previous);
    QCOMPARE(seen, QStringList({"Layout", "Window"}));
    OdDbLayoutPtr layout = OdDbLayout::cast(layoutId.openObject());
    QCOMPARE(layout->plotType(), OdDbPlotSettings::kWindow);
    QCOMPARE(int(layout->stdScaleType()), int(OdDbPlotSettings::k1_2));
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    layout->getPlotWindowArea(xmin, ymin, xmax, ymax);
    QCOMPARE(QList<double>({xmin, ymin, xmax, ymax}), QList<double>({0, 0, 10, 5}));
    QCOMPARE(qs(layout->getLayoutName()), QString("Layout2"));
}

// The plot style table chosen in the page setup of a layout of a code-page
// drawing goes into the layout in that code page; the names the layout had
// show as they read.
void PlotDialogTest::pageSetupChoiceInTheDrawingsCodePage()
{
    m_db = readBytes(drawingWithLayouts("ANSI_1251"));
    m_db->setAppServices(&m_services);
    const OdDbObjectId layoutId = layoutNamed(m_db, "Layout2");
    // The device name is set on the layout itself, before the dialog copies it.
    OdDbLayout::cast(layoutId.openObject())->setPlotCfgName(OdString(L"Плоттер"));
    const OdArray<OdString> tables = m_validator.plotStyleSheetList();
    OdArray<OdString> withCyrillic = tables;
    withCyrillic.append(OdString(L"Монохром.ctb"));
    // The table with the Cyrillic name is added to the offered list only for this test, and
    // restored after the dialog block.
    m_validator.setPlotStyleSheets(withCyrillic);
    const auto previous = vesk_plot::setPageSetupDialogFactory(&createOdqPlotDialog);
    QString device;
    m_onDialog = [&](QDialog *dialog) {
        auto *plot = qobject_cast<OdqPlotDialog *>(dialog);
        if (!plot)
            return int(QDialog::Rejected);
        device = plot->findChild<QComboBox *>("PrinterPlotter")->currentText();
        plot->findChild<QComboBox *>("PlotStyles")->setCurrentText(QString::fromUtf8("Монохром.ctb"));
        return int(QDialog::Accepted);
    };
    int result = 0;
    {
        QPageSetupDlg dialog(layoutId, nullptr, QPageSetupDlg::kFromPageSetupManager);
        result = dialog.exec();
    }
    vesk_plot::setPageSetupDialogFactory(previous);
    m_validator.setPlotStyleSheets(tables);
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(device, QString::fromUtf8("Плоттер"));
    const QByteArray saved = writeBytes(m_db.get());
    // The saved text must hold the style sheet under group 7 and the device under group 2 as bytes
    // of the code page.
    QVERIFY2(saved.contains("\n7\n\xCC\xEE\xED\xEE\xF5\xF0\xEE\xEC.ctb\n"), saved.constData());
    QVERIFY2(saved.contains("\n2\n\xCF\xEB\xEE\xF2\xF2\xE5\xF0\n"), saved.constData());
    OdDbDatabasePtr reread = readBytes(saved);
    OdDbLayoutPtr layout = OdDbLayout::cast(layoutNamed(reread, "Layout2").openObject());
    QCOMPARE(qs(layout->getCurrentStyleSheet()), QString::fromUtf8("Монохром.ctb"));
    QCOMPARE(qs(layout->getPlotCfgName()), QString::fromUtf8("Плоттер"));
}

// --- Choosing a named page setup ------------------------------------------------------

// Showing a chosen setup writes nothing: its rotation and name stay, whatever
// the rotation the dialog showed before.
void PlotDialogTest::pageSetupChoiceKeepsItsRotation_data()
{
    QTest::addColumn<int>("layoutRotation");
    QTest::addColumn<int>("setupRotation");
    QTest::newRow("0 to 270") << 0 << 3;
    QTest::newRow("180 to 90") << 2 << 1;
    QTest::newRow("90 to 0") << 1 << 0;
    QTest::newRow("270 to 180") << 3 << 2;
    QTest::newRow("0 to 90") << 0 << 1;
}

void PlotDialogTest::pageSetupChoiceKeepsItsRotation()
{
    QFETCH(int, layoutRotation);
    QFETCH(int, setupRotation);
    // Flip is Layout2 under another name and rotation, added to the drawing's page setups.
    OdDbPlotSettingsPtr flip = OdRxObjectImpl<OdDbPlotSettings>::createObject();
    flip->copyFrom(OdDbPlotSettings::cast(layoutNamed(m_db, "Layout2").openObject()).get());
    flip->setPlotSettingsName(OdString(L"Flip"));
    flip->setPlotRotation(OdDbPlotSettings::PlotRotation(setupRotation));
    flip->addToPlotSettingsDict(m_db.get());
    open("Layout2", [&](OdDbPlotSettings *s) { s->setPlotRotation(OdDbPlotSettings::PlotRotation(layoutRotation)); });
    showActive();

    // The person picks "Flip" from the list with the keyboard.
    QComboBox *setups = control<QComboBox>("PageSetup");
    setups->setFocus();
    // Pressing F picks the first item that starts with F. Like a person's choice, it must write
    // nothing through the validator.
    QTest::keyClick(setups, Qt::Key_F);
    QCOMPARE(setups->currentText(), QString("Flip"));
    QVERIFY(m_validator.calls.isEmpty());
    QCOMPARE(int(m_settings->plotRotation()), setupRotation);
    QCOMPARE(qs(m_settings->getPlotSettingsName()), QString("Flip"));
    // A3 is higher than wide: 90 and 270 degrees show landscape.
    QCOMPARE(control<QRadioButton>("OrientationLandscape")->isChecked(), (setupRotation & 1) != 0);
    QCOMPARE(control<QCheckBox>("OrientationUpsideDown")->isChecked(), setupRotation >= 2);

    // OK keeps what the setup says.
    QTest::mouseClick(m_dialog->findChild<QDialogButtonBox *>("ButtonBox")->button(QDialogButtonBox::Ok), Qt::LeftButton);
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    QCOMPARE(int(m_settings->plotRotation()), setupRotation);
    QCOMPARE(qs(m_settings->getPlotSettingsName()), QString("Flip"));
    QVERIFY(m_validator.calls.isEmpty());
}

// --- Enter and clicks after a refused edit --------------------------------------------

// A refused edit keeps the dialog open and warns once, whether the person
// ends it with Enter or with a click on OK; an accepted one is written.
void PlotDialogTest::refusedEditKeepsDialogOpen_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enter"); // else a click on OK
    QTest::addColumn<QString>("warning"); // empty: accepted, and OK closes the dialog
    const QString offset = QStringLiteral("The plot offset must be a number.");
    const QString scale = QStringLiteral("A plot scale needs two numbers above 0.");
    const QString dpi = QStringLiteral("Please enter a DPI between 100 and 600.");
    QTest::newRow("offset abc, Enter") << "PlotOffsetX" << "abc" << true << offset;
    QTest::newRow("offset abc, OK") << "PlotOffsetX" << "abc" << false << offset;
    QTest::newRow("offset 7, Enter") << "PlotOffsetX" << "7" << true << "";
    QTest::newRow("scale 0, Enter") << "PlotScalePaperUnits" << "0" << true << scale;
    QTest::newRow("dpi 5, Enter") << "DpiEdit" << "5" << true << dpi;
    QTest::newRow("dpi 5, OK") << "DpiEdit" << "5" << false << dpi;
    QTest::newRow("dpi 300, Enter") << "DpiEdit" << "300" << true << "";
}

void PlotDialogTest::refusedEditKeepsDialogOpen()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(bool, enter);
    QFETCH(QString, warning);
    // Centring off, a custom scale and a custom DPI enable all three fields, and each starts from
    // a known value.
    open("Layout2", [](OdDbPlotSettings *s) {
        s->setPlotRotation(OdDbPlotSettings::k0degrees);
        s->setPlotCentered(false);
        s->setPlotOrigin(5, 6);
        s->setUseStandardScale(false);
        s->setCustomPrintScale(1, 2);
        s->setShadePlotResLevel(OdDbPlotSettings::kCustom);
        s->setShadePlotCustomDPI(250);
    });
    showActive();
    // MoreButton shows the extra options, where DpiEdit lives.
    QTest::mouseClick(control<QPushButton>("MoreButton"), Qt::LeftButton);
    auto *edit = m_dialog->findChild<QLineEdit *>(field);
    QVERIFY(edit && edit->isEnabled());
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
    if (enter)
        QTest::keyClick(edit, Qt::Key_Return);
    else
        QTest::mouseClick(m_dialog->findChild<QDialogButtonBox *>("ButtonBox")->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    double x = 0;
    double y = 0;
    m_settings->getPlotOrigin(x, y);
    if (warning.isEmpty()) {
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
        QVERIFY(!m_dialog->isVisible());
        if (field == QLatin1String("PlotOffsetX"))
            QCOMPARE(x, text.toDouble());
        else
            QCOMPARE(m_settings->shadePlotCustomDPI(), text.toInt());
        return;
    }
    QCOMPARE(m_messages, QStringList{warning});
    QVERIFY(m_dialog->isVisible());
    // A dialog still open keeps result 0, which is Rejected.
    QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
    // After a refused edit, every stored value is unchanged.
    QCOMPARE(x, 5.0);
    QCOMPARE(m_settings->shadePlotCustomDPI(), 250);
    double numerator = 0;
    double denominator = 0;
    m_settings->getCustomPrintScale(numerator, denominator);
    QCOMPARE(numerator, 1.0);
}

// ">" widens the dialog by half of its narrow width (or to what its extra
// options need), and "<" goes back to it, however often the options are
// shown; narrow or wide, the dialog stays within the screen (the offscreen
// screen is 800 x 600), its controls scrolling when they do not fit.
void PlotDialogTest::moreOptionsWidenFromTheNarrowWidth()
{
    open("Layout2");
    showActive();
    const QSize screen = m_dialog->screen()->availableGeometry().size();
    QPushButton *more = control<QPushButton>("MoreButton");
    // The narrow width, before the extra options are ever shown.
    const int narrow = m_dialog->width();
    QVERIFY2(m_dialog->height() <= screen.height() && narrow <= screen.width(),
             qPrintable(QStringLiteral("%1 x %2").arg(narrow).arg(m_dialog->height())));
    QList<int> shown;
    QList<int> hidden;
    // Three rounds show that the width neither grows nor shrinks from one toggle to the next.
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(more, Qt::LeftButton);
        QVERIFY(control<QWidget>("ExtraOptions")->isVisible());
        QCOMPARE(more->toolTip(), QString("Less options"));
        shown << m_dialog->width();
        QTest::mouseClick(more, Qt::LeftButton);
        QVERIFY(!control<QWidget>("ExtraOptions")->isVisible());
        QCOMPARE(more->toolTip(), QString("More options"));
        hidden << m_dialog->width();
    }
    QCOMPARE(hidden, QList<int>({narrow, narrow, narrow}));
    QCOMPARE(shown, QList<int>({shown[0], shown[0], shown[0]}));
    // For example, a narrow width of 500 on the 800-pixel screen must widen to at least min(750,
    // 784), which is 750.
    QVERIFY(shown[0] >= std::min(narrow * 3 / 2, screen.width() - 16));
    QVERIFY(shown[0] <= screen.width());
    // What lies below the screen's edge is reached by scrolling.
    auto *scroll = m_dialog->findChild<QScrollArea *>("PlotDialogScroll");
    // A maximum above 0 shows the controls are taller than the view.
    QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
    QWidget *lowest = control<QCheckBox>("ApplyToLayoutOnOk");
    scroll->ensureWidgetVisible(lowest);
    // After scrolling, the bottom-right corner of the lowest control lies inside the viewport.
    QVERIFY(scroll->viewport()->rect().contains(lowest->mapTo(scroll->viewport(), lowest->rect().bottomRight())));
}

// --- Offset and orientation ---------------------------------------------------------

// A typed offset is taken in the paper's units (inches become millimetres)
// and swapped for 90 and 270 degrees; the fields show it the same way.
void PlotDialogTest::offsetFollowsRotationAndUnits_data()
{
    QTest::addColumn<int>("rotation");
    QTest::addColumn<bool>("inches");
    QTest::addColumn<QString>("typedX");
    QTest::addColumn<QString>("typedY");
    QTest::addColumn<QPointF>("origin"); // millimetres, as stored
    QTest::newRow("0, mm") << 0 << false << "10" << "20" << QPointF(10, 20);
    // At 90 and 270 degrees the typed X goes to the stored y, and the typed Y to the stored x.
    QTest::newRow("90, mm") << 1 << false << "10" << "20" << QPointF(20, 10);
    QTest::newRow("270, mm") << 3 << false << "10" << "20" << QPointF(20, 10);
    // Inches are stored in millimetres: 1 becomes 25.4 and 2 becomes 50.8. At 180 degrees there is
    // no swap.
    QTest::newRow("180, inches") << 2 << true << "1" << "2" << QPointF(25.4, 50.8);
    QTest::newRow("90, inches") << 1 << true << "1" << "2" << QPointF(50.8, 25.4);
}

void PlotDialogTest::offsetFollowsRotationAndUnits()
{
    QFETCH(int, rotation);
    QFETCH(bool, inches);
    QFETCH(QString, typedX);
    QFETCH(QString, typedY);
    QFETCH(QPointF, origin);
    open("Layout2", [&](OdDbPlotSettings *s) {
        s->setPlotRotation(OdDbPlotSettings::PlotRotation(rotation));
        s->setPlotPaperUnits(inches ? OdDbPlotSettings::kInches : OdDbPlotSettings::kMillimeters);
        s->setPlotCentered(false);
        s->setPlotOrigin(0, 0);
    });
    showActive();
    type(control<QLineEdit>("PlotOffsetX"), typedX);
    type(control<QLineEdit>("PlotOffsetY"), typedY);
    double x = 0;
    double y = 0;
    m_settings->getPlotOrigin(x, y);
    QVERIFY2(qAbs(x - origin.x()) < 1e-9 && qAbs(y - origin.y()) < 1e-9,
             qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
    // Inches are shown with six decimals and millimetres with two.
    const int decimals = inches ? 6 : 2;
    QCOMPARE(control<QLineEdit>("PlotOffsetX")->text(), QString::number(typedX.toDouble(), 'f', decimals));
    QCOMPARE(control<QLineEdit>("PlotOffsetY")->text(), QString::number(typedY.toDouble(), 'f', decimals));
    QCOMPARE(control<QLabel>("PlotOffsetXUnit")->text(), QString(inches ? "inches" : "mm"));
}

// Portrait and landscape are read against the paper: on a paper wider than
// high, landscape is the unturned plot.
void PlotDialogTest::orientationFollowsPaperProportions_data()
{
    QTest::addColumn<QString>("paper"); // on the device "Cards" (100 x 150 mm) or PDF
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<QString>("click");
    QTest::addColumn<int>("rotation");
    // On wide paper the unturned plot is landscape. On tall paper, landscape means 90 degrees.
    QTest::newRow("tall paper, landscape") << "Card_(100.00_x_150.00_MM)" << 100.0 << 150.0 << "OrientationLandscape" << 1;
    QTest::newRow("wide paper, landscape") << "Card_(100.00_x_150.00_MM)" << 150.0 << 100.0 << "OrientationLandscape" << 0;
    QTest::newRow("wide paper, portrait") << "Card_(100.00_x_150.00_MM)" << 150.0 << 100.0 << "OrientationPortrait" << 1;
    QTest::newRow("wide paper, upside-down") << "Card_(100.00_x_150.00_MM)" << 150.0 << 100.0 << "OrientationUpsideDown" << 3;
}

void PlotDialogTest::orientationFollowsPaperProportions()
{
    QFETCH(QString, paper);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(QString, click);
    QFETCH(int, rotation);
    const bool wide = width > height;
    // Start from the other choice, so that the click changes something.
    const int start = click == QLatin1String("OrientationLandscape") ? (wide ? 1 : 0) : (wide ? 0 : 1);
    open("Layout2", [&](OdDbPlotSettings *s) {
        s->setCanonicalMediaName(od(paper));
        s->setPlotPaperSize(width, height);
        s->setPlotRotation(OdDbPlotSettings::PlotRotation(click == QLatin1String("OrientationUpsideDown") ? 1 : start));
    });
    showActive();
    QTest::mouseClick(control<QPushButton>("MoreButton"), Qt::LeftButton);
    auto *button = m_dialog->findChild<QAbstractButton *>(click);
    // The click lands 4 pixels from the button's left edge, at half its height.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
    QCOMPARE(int(m_settings->plotRotation()), rotation);
    QCOMPARE(m_validator.calls, QStringList{QStringLiteral("rotation %1").arg(rotation)});
}

// --- The plot style table read by Edit -------------------------------------------------

void PlotDialogTest::plotStyleEditReadsOnlyFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("warning");
    // The services find regular files only; the dialog checks again before it reads.
    QTest::newRow("pipe") << "pipe" << "was not found|not a file";
    QTest::newRow("folder") << "folder" << "was not found|not a file|folder";
    QTest::newRow("over 16 MiB") << "big" << "is larger than 16777216 bytes";
}

void PlotDialogTest::plotStyleEditReadsOnlyFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, warning);
    QTemporaryDir dir;
    const QString path = dir.filePath("pens.stb");
    if (kind == QLatin1String("pipe")) {
        // A named pipe with mode 0600 stands where the table should be.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir("pens.stb"));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("QDPLOTSTYLES 1\nkind=stb\n");
        // 16 MiB plus one byte, 16777217 bytes, one more than the limit.
        QVERIFY(file.resize(16 * 1024 * 1024 + 1));
    }
    m_system.plotStyles = true;
    open("Layout2", [&](OdDbPlotSettings *s) { s->setCurrentStyleSheet(od(path)); });
    control<QPushButton>("PlotStyleEditButton")->click();
    m_system.plotStyles = false;
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages[0].contains(QRegularExpression(warning)), qPrintable(m_messages[0]));
    QVERIFY(m_console.printed.isEmpty());
}

// --- Plot and publish write what the drawing shows ----------------------------------------

// Through the application's dialog, as the plot command opens it: the PDF
// page shows the sample's entities where the plot settings put them.
void PlotDialogTest::plotDrawsTheDrawing_data()
{
    QTest::addColumn<QString>("click"); // a control clicked before OK; empty: none
    QTest::addColumn<QString>("typed"); // the answer to the file prompt
    QTest::addColumn<QString>("file");
    // An empty answer takes the default name beside the drawing. A name without a suffix gets
    // ".pdf", and a typed ".PDF" is kept as written.
    QTest::newRow("as set up, default name") << "" << "" << "sample.pdf";
    QTest::newRow("landscape, named") << "OrientationLandscape" << "%1/sheet" << "sheet.pdf";
    QTest::newRow("upside-down") << "OrientationUpsideDown" << "%1/turned.PDF" << "turned.PDF";
}

void PlotDialogTest::plotDrawsTheDrawing()
{
    QFETCH(QString, click);
    QFETCH(QString, typed);
    QFETCH(QString, file);
    QTemporaryDir dir;
    OdDbDatabasePtr sample = sampleDrawing(dir.filePath("sample.dxf"));
    QVERIFY(!sample.isNull());
    sample->setAppServices(&m_services);
    const auto previous = vesk_plot::setPageSetupDialogFactory(&createOdqPlotDialog);
    OdStaticRxObject<ScriptedAnswers> io;
    io.answers << (typed.contains("%1") ? typed.arg(dir.path()) : typed);
    OdDbPlotSettingsPtr used = OdRxObjectImpl<OdDbPlotSettings>::createObject();
    m_onDialog = [&](QDialog *dialog) {
        dialog->show();
        QApplication::setActiveWindow(dialog);
        auto *printer = dialog->findChild<QComboBox *>("PrinterPlotter");
        printer->setFocus();
        // Pressing P picks the PDF device.
        QTest::keyClick(printer, Qt::Key_P);
        if (!click.isEmpty()) {
            QTest::mouseClick(dialog->findChild<QPushButton *>("MoreButton"), Qt::LeftButton);
            auto *button = dialog->findChild<QAbstractButton *>(click);
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
        }
        QTest::mouseClick(dialog->findChild<QDialogButtonBox *>("ButtonBox")->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
        // The dialog and its settings are gone once exec returns, so the settings used are copied
        // here.
        used->copyFrom(qobject_cast<OdqPlotDialog *>(dialog)->plotSettings());
        return dialog->result();
    };
    {
        QPageSetupDlg command(vesk_plot::activeLayout(sample)->objectId(), &io, QPageSetupDlg::kFromPlot);
        QCOMPARE(command.exec(), int(QDialog::Accepted));
    }
    vesk_plot::setPageSetupDialogFactory(previous);
    QCOMPARE(qs(used->getPlotCfgName()), QString("PDF"));
    QVERIFY(m_messages.isEmpty());
    const QString written = dir.filePath(file);
    QCOMPARE(io.printed, QStringList{QStringLiteral("Plotted to %1").arg(written)});
    QVERIFY(QFileInfo(written).isFile());
    const double dpi = 100;
    int pages = 0;
    // The page is rendered at 100 DPI. Only the landscape row gives a page wider than it is high.
    const QImage page = renderedPage(written, 0, dpi, &pages);
    QCOMPARE(pages, 1);
    QCOMPARE(page.width() > page.height(), click == QLatin1String("OrientationLandscape"));
    const QString problem = checkSamplePage(page, dpi, *used, sample);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

// Publish writes the layouts as they are set up, each page holding the drawing.
void PlotDialogTest::publishDrawsTheDrawing()
{
    QTemporaryDir dir;
    OdDbDatabasePtr sample = sampleDrawing(dir.filePath("sample.dxf"));
    QVERIFY(!sample.isNull());
    // Publish takes the drawing from this provider. It captures `sample` by reference and is reset
    // before `sample` goes away.
    vesk_plot::setCurrentDrawingProvider([&] { return sample.get(); });
    const QString target = dir.filePath("set.pdf");
    m_onDialog = [&](QDialog *dialog) {
        dialog->show();
        QApplication::setActiveWindow(dialog);
        // The typed name "set" gets the suffix ".pdf".
        QLineEdit *name = qobject_cast<QPublishDlg *>(dialog)->fileEdit();
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, dir.filePath("set"));
        QTest::mouseClick(dialog->findChild<QPushButton *>("publishButton"), Qt::LeftButton);
        return dialog->result();
    };
    OdStaticRxObject<ScriptedAnswers> io;
    {
        QPublishDlg publish(&io);
        QCOMPARE(publish.exec(), int(QDialog::Accepted));
    }
    vesk_plot::setCurrentDrawingProvider(nullptr);
    QCOMPARE(io.printed, QStringList{QStringLiteral("Published 1 sheet(s) to %1").arg(target)});
    const double dpi = 100;
    int pages = 0;
    const QImage page = renderedPage(target, 0, dpi, &pages);
    QCOMPARE(pages, 1);
    const QString problem = checkSamplePage(page, dpi, *vesk_plot::activeLayout(sample), sample);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

// The plot command's default file lies beside the drawing and names the
// layout plotted, also when the application's dialog edits a copy of it.
void PlotDialogTest::plotOfALayoutIsNamedAfterIt()
{
    QTemporaryDir dir;
    m_db->setFilename(od(dir.filePath("plan.dxf")));
    const auto previous = vesk_plot::setPageSetupDialogFactory(&createOdqPlotDialog);
    OdStaticRxObject<ScriptedAnswers> io;
    // An empty answer takes the default file name.
    io.answers << QString();
    m_onDialog = [&](QDialog *dialog) {
        dialog->show();
        QTest::mouseClick(dialog->findChild<QDialogButtonBox *>("ButtonBox")->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
        return dialog->result();
    };
    {
        QPageSetupDlg command(layoutNamed(m_db, "Layout2"), &io, QPageSetupDlg::kFromPlot);
        QCOMPARE(command.exec(), int(QDialog::Accepted));
        // The drawing "plan.dxf" and the layout "Layout2" make the default "plan-Layout2.pdf",
        // beside the drawing.
        QCOMPARE(command.plottedFile(), dir.filePath("plan-Layout2.pdf"));
    }
    vesk_plot::setPageSetupDialogFactory(previous);
    QCOMPARE(io.printed, QStringList{QStringLiteral("Plotted to %1").arg(dir.filePath("plan-Layout2.pdf"))});
    QVERIFY(QFileInfo(dir.filePath("plan-Layout2.pdf")).isFile());
}

int main(int argc, char *argv[])
{
    // Set before the application is created, because the platform plugin is chosen when it starts.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    OdqApplication app(argc, argv);
    PlotDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_plotdialog.moc"
