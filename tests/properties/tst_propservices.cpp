/*
 * Qt Test cases for the property services object. They cover dialog creation and placement,
 * message boxes, sources added to dialogs and the result bits those sources answer, routing of
 * describe, list and write calls among registered sources, value converters, and the category
 * order file. PlacementApp serves as the running application and records which placement keys are
 * restored and saved; the view hooks installed in init expose what each source's model was given.
 * Most tests build a LocalServices of their own, so no dialog or registration carries over.
 * lifecycle, foundByRegistryAndContext and shutdownWithOpenDialog go through the process-wide
 * instance started by initPropServices. Routing tests share the globals routingConfigs and
 * routingLog, which the sources read and append to.
 */
#include "FakePropViews.h"
#include "FakeConsole.h"
#include "TestApplication.h"
#include "KVFileFixtures.h"
#include "FileSizeLimit.h"

#include <OdPropServicesImpl.h>
#include <OdPropServicesInit.h>
#include <OdqPropDialogData.h>
#include <QVeskModal.h>

#include <DbDatabase.h>
#include <DbObjectId.h>
#include <EdCommand.h>
#include <CmColor.h>
#include <OdError.h>
#include <OdFlatMemStream.h>
#include <RxDynamicLinker.h>
#include <RxSystemServices.h>

#include <QDir>
#include <QGroupBox>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace vesk_qt_ui_core;

namespace {

// Records the placements asked for.
class PlacementApp : public TestApplication
{
public:
    using TestApplication::TestApplication;
    // Both lists are mutable because the placement hooks overridden below are const; tests clear
    // them before the step they check and then compare whole lists.
    mutable QStringList restored;
    mutable QStringList saved;
    void saveWidgetPlacement(QWidget *, const QString &key) const override { saved << key; }
    // Logs "key WxH", for example "dlgs/Options 500x800", and then really resizes the widget, so
    // the dialog ends up with the size the services asked for.
    void restoreWidgetPlacement(QWidget *widget, const QString &key, int width, int height) const override
    {
        restored << QStringLiteral("%1 %2x%3").arg(key).arg(width).arg(height);
        widget->resize(width, height);
    }
};

// Casts qApp without a check; this holds because main constructs a PlacementApp before QTest runs
// any slot.
PlacementApp *app()
{
    return static_cast<PlacementApp *>(qApp);
}

// A source whose answers the test sets; `onSetValue` runs inside setValue.
class FakeSource : public OdPropSource, public OdRxObject
{
public:
    // The default XML describes one category node, so addSource has something to show; tests that
    // need a refusal clear describes instead of emptying this.
    QString xml = QStringLiteral("<Property Path=\"\" Name=\"General\" Type=\"category\" />");
    // Returned by getXmlProps; false makes addSource refuse the source and add nothing to the
    // dialog, as addSourceRefused checks.
    bool describes = true;
    // Returned by setValue: whether the source accepted the written value.
    bool takes = true;
    // Result bits handed back through setValue's answer; resultBits maps them to dialog actions,
    // for example 1 ends the dialog accepted and 16 refreshes every source.
    int result = 0;
    // One "path=value" entry per write, in call order.
    QStringList edits;
    std::function<void()> onSetValue;

    bool getXmlProps(OdString &text) override
    {
        // Appends instead of replacing, so XML already in text from other sources is kept.
        text += OdString(xml.toStdWString());
        return describes;
    }
    bool setValue(const OdString &path, const OdString &value, int &answer) override
    {
        // Logged before the callback runs, so the edit is recorded even when onSetValue closes the
        // dialog.
        edits << QString::fromStdWString(path.str()) + QLatin1Char('=') + QString::fromStdWString(value.str());
        if (onSetValue)
            onSetValue();
        // answer is written only after onSetValue returns, so a callback that changes result still
        // affects this very call.
        answer = result;
        return takes;
    }
    bool getValues(const OdString &, OdStringArray &values, OdStringArray &icons) override
    {
        // Always one value with one icon, so resultBits can check that a list call reaches the
        // edited source through its model.
        values.push_back(OdString(L"one"));
        icons.push_back(OdString(L"icon"));
        return true;
    }
    // Applicable to every class, unlike the routing source "B".
    bool isApplicable(const OdString &) override { return true; }
};
typedef OdSmartPtr<FakeSource> FakeSourcePtr;

FakeSourcePtr newFakeSource()
{
    // The returned smart pointer holds the test's reference; sourceReleasedEarly and
    // shutdownWithOpenDialog compare reference counts against it.
    return OdRxObjectImpl<FakeSource>::createObject();
}

// Named sources of the routing tests; each writes what it was asked into the log.
QStringList routingLog;
// Per-source switches read by RoutingSource, indexed by id: 0 is "CdaBased", 1 is "A", 2 is "B".
// registerRoutingSources resets all three to these defaults.
struct RoutingConfig
{
    bool describes = true;
    bool takes = true;
    bool lists = true;
    int result = 0;
};
// Global so that the factory functions, which take no argument, and the test bodies reach the same
// switches.
RoutingConfig routingConfigs[3];
const wchar_t *const routingNames[3] = {L"CdaBased", L"A", L"B"};

class RoutingSource : public OdPropSource, public OdRxObject
{
public:
    // id selects both the name in routingNames and the entry in routingConfigs, so it must be 0, 1
    // or 2.
    explicit RoutingSource(int id = 0) : m_id(id) {}
    QString name() const { return QString::fromWCharArray(routingNames[m_id]); }
    bool getXmlProps(OdString &text) override
    {
        // Each call is logged as "name:kind", so a routing row can compare the exact order in
        // which sources were asked.
        routingLog << name() + QStringLiteral(":xml");
        // Answers "<Name/>", so the concatenated XML shows which sources contributed, for example
        // "<B/><A/>".
        text += OdString((QStringLiteral("<%1/>").arg(name())).toStdWString());
        return routingConfigs[m_id].describes;
    }
    bool setValue(const OdString &, const OdString &, int &answer) override
    {
        routingLog << name() + QStringLiteral(":set");
        answer = routingConfigs[m_id].result;
        return routingConfigs[m_id].takes;
    }
    bool getValues(const OdString &, OdStringArray &values, OdStringArray &) override
    {
        routingLog << name() + QStringLiteral(":values");
        // With lists false nothing is added and false is returned, which lets the services go on
        // to the next source.
        if (routingConfigs[m_id].lists)
            values.push_back(OdString(routingNames[m_id]));
        return routingConfigs[m_id].lists;
    }
    void setFlags(int flags) override
    {
        // Logged as, for example, "A:flags6" before the base class stores the flags; the routing
        // logs show flags set on each source just before it is asked.
        routingLog << name() + QStringLiteral(":flags%1").arg(flags);
        OdPropSource::setFlags(flags);
    }
    // Only "B" (id 2) declares itself not applicable, which factories uses to make checkSource
    // fail.
    bool isApplicable(const OdString &) override { return m_id != 2; }

private:
    int m_id;
};

// The id is a template argument, so each instantiation is a separate plain function that can be
// registered as a source factory.
template <int Id>
OdRxObjectPtr makeRoutingSource()
{
    return OdRxObjectPtr(OdRxObjectImpl<RoutingSource>::createObject(Id));
}

// Converts through std::wstring; od and qs are the two directions used throughout the checks.
OdString od(const QString &text)
{
    return OdString(text.toStdWString());
}

QString qs(const OdString &text)
{
    return QString::fromStdWString(text.str());
}

// Keeps order and empty entries, so {"B", "", "A", "Y"} gives four names and routing can check
// that the empty one is skipped.
OdStringArray names(const QStringList &list)
{
    OdStringArray result;
    for (const QString &name : list)
        result.push_back(od(name));
    return result;
}

// A registry of converters that writes down what is added and removed.
class RecordingConverters : public OdPropValueConverters
{
public:
    // One "+name" or "-name" entry per registry call, in call order.
    QStringList log;
    // Text functions stored by converter name, so converters can call exactly what
    // setValueConverters registered.
    QHash<QString, ToText> toText;
    QHash<QString, FromText> fromText;
    // The list filler is ignored; a later add under the same name replaces both stored functions.
    void addConverter(const OdString &name, ToText to, FromText from, FillList) override
    {
        log << QStringLiteral("+") + qs(name);
        toText.insert(qs(name), to);
        fromText.insert(qs(name), from);
    }
    // Removal is only logged; the two maps keep the functions.
    void removeConverter(const OdString &name) override { log << QStringLiteral("-") + qs(name); }
};

// count copies of "b", for the capped-buttons row: 40 are given and 16 are expected on the box.
QStringList repeated(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QStringLiteral("b");
    return list;
}

// System services that load the database modules from the build's binary folder.
class BinFolderServices : public OdRxSystemServices
{
public:
    // Maps a name such as "TD_DgnDb.tx" to "TD_DgnDb_kvd.tx" in the folder given by QD_BIN_DIR. A
    // missing file gives null without any load attempt, so the loadModule check in categoryOrder
    // fails plainly.
    OdRxModule *loadModule(const OdString &name, bool silent) override
    {
        QString file = QString::fromStdWString(name.str());
        file.replace(QLatin1String(".tx"), QLatin1String("_kvd.tx"));
        const QString path = qEnvironmentVariable("QD_BIN_DIR") + QLatin1Char('/') + file;
        if (!QFileInfo::exists(path))
            return nullptr;
        return loadModuleLib(OdString(path.toStdWString()), silent);
    }
};

// A services object of the test's own, so that each test starts from nothing.
using LocalServices = OdStaticRxObject<OdPropServicesImpl>;

// The three routing sources, each answering everything.
void registerRoutingSources(OdPropServicesImpl &services)
{
    // Reset first, because earlier rows or tests change these globals and the factories read them
    // on every call.
    for (int id = 0; id < 3; ++id)
        routingConfigs[id] = RoutingConfig();
    // Registered under the class names "CdaBased", "A" and "B"; routing rows also name X and Y,
    // which have no source.
    services.registerSourceFactory(OdString(routingNames[0]), makeRoutingSource<0>);
    services.registerSourceFactory(OdString(routingNames[1]), makeRoutingSource<1>);
    services.registerSourceFactory(OdString(routingNames[2]), makeRoutingSource<2>);
}

} // namespace

// Each private slot is a test run by QTest; a slot ending in _data supplies the rows for the slot
// of the same name, and init and cleanup run around every test.
class PropServicesTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void lifecycle_data();
    void lifecycle();
    void foundByRegistryAndContext();
    void dialogSettingsKey_data();
    void dialogSettingsKey();
    void createDialogPlacement();
    void distinctTitlesKeepApart_data();
    void distinctTitlesKeepApart();
    void execDialogAnswer_data();
    void execDialogAnswer();
    void dialogStack();
    void embeddedDialog();
    void messageBox_data();
    void messageBox();
    void messageBoxWithoutPerson_data();
    void messageBoxWithoutPerson();
    void styleText_data();
    void styleText();
    void addSourceRefused();
    void resultBits_data();
    void resultBits();
    void refreshAndFilter();
    void sourceClosesDialogDuringExec();
    void sourceClosesPaletteDuringEdit();
    void sourceReleasedEarly();
    void shutdownWithOpenDialog();
    void factories();
    void routing_data();
    void routing();
    void writeRouting_data();
    void writeRouting();
    void converters_data();
    void converters();
    void converterRegistry();
    void adjustments();
    void valueTexts();
    void patternRoad();
    void categoryOrder();
    void categoryFile();
    void categorySave();
    void categoryFileKinds_data();
    void categoryFileKinds();
    void categorySaveOnFullDisk_data();
    void categorySaveOnFullDisk();

private:
    // A QPointer, so cleanup does not delete twice after shutdownWithOpenDialog has already
    // deleted the window.
    QPointer<QMainWindow> m_window;
};

void PropServicesTest::init()
{
    // Replaces the real property views, so models record what they were given (pages, filters,
    // root path) for the checks.
    propViewHooks() = fakePropViewHooks();
    m_window = new QMainWindow;
    // 1000x800: dialog size factors are applied to this window, so a width factor of 0.5 gives
    // 500.
    m_window->resize(1000, 800);
    // Dialogs created without a layout take this window as their parent.
    app()->mainWindow = m_window;
    // A default-constructed handler, so no modal answer carries over from a previous test.
    setModalHandler(ModalHandler());
}

void PropServicesTest::cleanup()
{
    // Reset before anything closes, because handlers capture locals of the test that has just
    // returned.
    setModalHandler(ModalHandler());
    delete m_window.data();
    // Tests on the global instance can leave dialogs open; closing them here keeps the next test's
    // dialog stack empty.
    odPropServicesImpl().closeAllDialogs();
    // Runs pending deleteLater deletions now, so closed dialogs are really gone before the next
    // test starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Each row: the steps run in order and, per step, "ok" or the error code it raised.
void PropServicesTest::lifecycle_data()
{
    // steps and outcomes pair up by index; lifecycle compares the whole outcome list at the end.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("outcomes");
    // Starting twice is accepted, and a single uninit afterwards suffices.
    QTest::newRow("init twice") << QStringList{"init", "init", "uninit"} << QStringList{"ok", "ok", "ok"};
    // Stopping something never started is accepted.
    QTest::newRow("uninit without init") << QStringList{"uninit"} << QStringList{"ok"};
    QTest::newRow("again after uninit") << QStringList{"init", "uninit", "init", "uninit"}
                                        << QStringList{"ok", "ok", "ok", "ok"};
    // A class already registered under the interface name makes init throw code 314; once it is
    // freed, init succeeds.
    QTest::newRow("interface class taken") << QStringList{"take OdPropServices", "init", "free OdPropServices", "init",
                                                          "uninit"}
                                           << QStringList{"ok", "314", "ok", "ok", "ok"};
    // The same holds when the implementation's class name is taken.
    QTest::newRow("implementation class taken")
        << QStringList{"take OdPropServicesImpl", "init", "free OdPropServicesImpl", "init", "uninit"}
        << QStringList{"ok", "314", "ok", "ok", "ok"};
    // Freeing the class behind running services makes uninit throw 255; a later init starts over
    // normally.
    QTest::newRow("implementation class removed")
        << QStringList{"init", "free OdPropServicesImpl", "uninit", "init", "uninit"}
        << QStringList{"ok", "ok", "255", "ok", "ok"};
    QTest::newRow("interface class removed") << QStringList{"init", "free OdPropServices", "uninit", "init", "uninit"}
                                             << QStringList{"ok", "ok", "255", "ok", "ok"};
}

void PropServicesTest::lifecycle()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, outcomes);
    QStringList got;
    for (const QString &step : steps) {
        try {
            // "take" creates a plain class under the given name to block init; "free" deletes a
            // class by name, whoever created it.
            if (step == QLatin1String("init"))
                initPropServices();
            else if (step == QLatin1String("uninit"))
                uninitPropServices();
            else if (step.startsWith(QLatin1String("take ")))
                odrxCreateClass(od(step.mid(5)), OdRxObject::desc());
            else if (step.startsWith(QLatin1String("free ")))
                odrxDeleteClass(od(step.mid(5)));
            got << QStringLiteral("ok");
        } catch (const OdError &error) {
            // The error code becomes the step's outcome, so rows compare it as text.
            got << QString::number(error.code());
        }
        // A failed start leaves nothing half made.
        if (got.last() == QLatin1String("314")) {
            // A refused start publishes nothing and leaves no registry entry behind.
            QVERIFY(!propServicesPublished());
            QVERIFY(!odrxSysRegistry()->has(OdString(L"OdPropServices")));
        }
    }
    QCOMPARE(got, outcomes);
    // Whatever the row did, the end state is clean: nothing published, no registry entry, and
    // neither class name left in the dictionary.
    QVERIFY(!propServicesPublished());
    QVERIFY(!odrxSysRegistry()->has(OdString(L"OdPropServices")));
    QVERIFY(!odrxClassDictionary()->has(OdString(L"OdPropServices")));
    QVERIFY(!odrxClassDictionary()->has(OdString(L"OdPropServicesImpl")));
}

void PropServicesTest::foundByRegistryAndContext()
{
    initPropServices();
    OdPropServices *found = odPropServices();
    // The lookup function returns the very object behind odPropServicesImpl.
    QCOMPARE(found, static_cast<OdPropServices *>(&odPropServicesImpl()));
    QVERIFY(OdPropServices::desc());
    // The implementation's class has the interface class as its parent.
    QCOMPARE(odPropServicesImpl().isA()->myParent(), OdPropServices::desc());
    OdRxObjectPtr context = OdRxObjectImpl<OdEdCommandContext>::createObject();
    // A command context asked for the interface class hands back the services; kOdRxObjAttach
    // takes over the reference queryX returns.
    OdRxObjectPtr viaContext(context->queryX(OdPropServices::desc()), kOdRxObjAttach);
    QCOMPARE(viaContext.get(), static_cast<OdRxObject *>(&odPropServicesImpl()));
    // Asking the services for their implementation class gives the same object.
    OdRxObjectPtr itself(found->queryX(OdPropServicesImpl::desc()), kOdRxObjAttach);
    QCOMPARE(itself.get(), static_cast<OdRxObject *>(found));
    uninitPropServices();
    // After uninit the lookup answers null, and the context no longer yields the services.
    QVERIFY(!odPropServices());
    OdRxObjectPtr gone(context->queryX(odPropServicesImpl().isA()), kOdRxObjAttach);
    QVERIFY(gone.isNull());
}

void PropServicesTest::dialogSettingsKey_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("key");
    // Every key starts with "dlgs"; an empty title, or one that is only the program's name, adds
    // no second part.
    QTest::newRow("empty") << "" << "dlgs";
    QTest::newRow("plain") << "Layer Properties" << "dlgs/LayerProperties";
    // The program's name "Quadrel" and the " - " after it are dropped.
    QTest::newRow("app name and dash") << "Quadrel - Options" << "dlgs/Options";
    // Leading colons, the slash and spaces are removed, while a colon and dash inside the text
    // stay.
    QTest::newRow("colons and slashes") << "::Draw/Line: a-b" << "dlgs/DrawLine:a-b";
    QTest::newRow("only the app name") << "Quadrel" << "dlgs";
    // Backslashes are removed too.
    QTest::newRow("backslash") << "A\\B" << "dlgs/AB";
}

void PropServicesTest::dialogSettingsKey()
{
    QFETCH(QString, title);
    QFETCH(QString, key);
    QWidget widget;
    widget.setWindowTitle(title);
    // Static: the key depends only on the widget's title.
    QCOMPARE(OdPropServicesImpl::dialogSettingsKey(&widget), key);
}

void PropServicesTest::createDialogPlacement()
{
    LocalServices services;
    app()->restored.clear();
    // %ls in the title becomes the program's name, and the width factor 0.5 of the 1000-pixel
    // window gives 500.
    const OdString name = services.createDialog(OdString(L"%ls Options"), nullptr, false, 0, 0.5, 7.0);
    QVERIFY(!name.isEmpty());
    // dialogData looks a dialog up by the name createDialog returned.
    QDialog *dialog = services.dialogData(name)->dialog();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Quadrel Options"));
    QCOMPARE(dialog->parentWidget(), static_cast<QWidget *>(m_window.data()));
    // A height factor beyond the window is held to the window's height.
    QCOMPARE(app()->restored, QStringList{"dlgs/Options 500x800"});
    // The test expects a NaN width factor to give 500 and a negative height factor 40; page style
    // 1 reaches the dialog.
    const OdString nan = services.createDialog(OdString(L"Other"), nullptr, false, 1, std::nan(""), -3);
    QCOMPARE(app()->restored.last(), QStringLiteral("dlgs/Other 500x40"));
    QCOMPARE(static_cast<FakePropDialog *>(services.dialogData(nan)->dialog())->pageStyle, 1u);
    app()->saved.clear();
    // Closing saves the placement under the key it was restored with; a second close of the same
    // name answers false.
    QVERIFY(services.closeDialog(name));
    QCOMPARE(app()->saved, QStringList{"dlgs/Options"});
    QVERIFY(!services.closeDialog(name));
    // Clears the second dialog, which is still open.
    services.closeAllDialogs();
}

void PropServicesTest::distinctTitlesKeepApart_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // The rows differ by a word, the program's name, an added suffix or a dash, which the key
    // rules could otherwise merge.
    QTest::newRow("palette and pages") << "Properties" << "Property Pages";
    QTest::newRow("with the program's name") << "%ls Properties" << "%ls Property Pages";
    QTest::newRow("a word added") << "Properties" << "Properties (pages)";
    QTest::newRow("a dash inside") << "Properties" << "Properties - Pages";
}

// Two dialogs of different titles, such as the palette and the page dialog, keep their
// placements apart: each is restored and saved under a key of its own.
void PropServicesTest::distinctTitlesKeepApart()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    LocalServices services;
    app()->restored.clear();
    app()->saved.clear();
    const OdString palette = services.createDialog(OdString(first.toStdWString().c_str()), nullptr, false, 0, 0.4, 0.8);
    const OdString pages = services.createDialog(OdString(second.toStdWString().c_str()), nullptr, false, 1, 0.7, 0.8);
    QVERIFY(!palette.isEmpty() && !pages.isEmpty());
    QCOMPARE(app()->restored.size(), 2);
    // The key is the part of "key WxH" before the first space.
    const QString paletteKey = app()->restored.at(0).section(QLatin1Char(' '), 0, 0);
    const QString pagesKey = app()->restored.at(1).section(QLatin1Char(' '), 0, 0);
    QVERIFY2(paletteKey != pagesKey, qPrintable(paletteKey));
    QVERIFY(services.closeDialog(pages));
    QVERIFY(services.closeDialog(palette));
    // Saved in closing order, pages first, each under the key it was restored with.
    QCOMPARE(app()->saved, (QStringList{pagesKey, paletteKey}));
}

void PropServicesTest::execDialogAnswer_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("answer");
    // Each row: the code the modal loop returns and what execDialog answers.
    QTest::newRow("accepted") << int(QDialog::Accepted) << true;
    QTest::newRow("rejected") << int(QDialog::Rejected) << false;
    // A code other than Accepted, as a message box's Ok button would give, is no acceptance.
    QTest::newRow("other code") << int(QMessageBox::Ok) << false;
}

void PropServicesTest::execDialogAnswer()
{
    QFETCH(int, code);
    QFETCH(bool, answer);
    LocalServices services;
    const OdString name = services.createDialog(OdString(L"Run"), nullptr, false, 0, 0.5, 0.5);
    int runs = 0;
    // The handler replaces the modal loop and returns code only for a dialog; any other modal
    // request is rejected.
    setModalHandler([&](const ModalRequest &request) {
        ++runs;
        ModalAnswer reply;
        reply.result = request.kind == ModalKind::Dialog ? code : int(QDialog::Rejected);
        return reply;
    });
    // Only QDialog::Accepted gives true, and the loop runs once per execDialog.
    QCOMPARE(services.execDialog(name), answer);
    QCOMPARE(runs, 1);
    QVERIFY(services.closeDialog(name));
}

void PropServicesTest::dialogStack()
{
    LocalServices services;
    // With a null argument, isDialogActive answers whether any window dialog is on the stack.
    QVERIFY(!services.isDialogActive(nullptr));
    const OdString a = services.createDialog(OdString(L"A"), nullptr, false, 0, 0.5, 0.5);
    const OdString b = services.createDialog(OdString(L"B"), nullptr, false, 0, 0.5, 0.5);
    // Names are stacked in creation order.
    QCOMPARE(services.dialogNameStack(), (std::vector<OdString>{a, b}));
    QVERIFY(services.isDialogActive(nullptr));
    // Closed out of order: no stale name stays behind.
    QVERIFY(services.closeDialog(a));
    QCOMPARE(services.dialogNameStack(), (std::vector<OdString>{b}));
    QVERIFY(services.closeDialog(b));
    QVERIFY(services.dialogNameStack().empty());
    QVERIFY(!services.isDialogActive(nullptr));
    // Without a property-system module an argument answers false.
    int anything = 0;
    QVERIFY(!services.isDialogActive(&anything));
    QVERIFY(!services.forwardToPropSystem(nullptr, nullptr, nullptr, false));
    QVERIFY(!services.forwardToConsole(QVariant(1)).isValid());
    // tr answers empty for null or empty text and returns untranslated text unchanged.
    QVERIFY(services.tr(nullptr).isEmpty());
    QVERIFY(services.tr("").isEmpty());
    QCOMPARE(qs(services.tr("Close")), QStringLiteral("Close"));
    // The services answer false to emptyQuery.
    QVERIFY(!services.emptyQuery());
}

void PropServicesTest::embeddedDialog()
{
    LocalServices services;
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    // Given a layout, the dialog is placed in the layout's widget and is not stacked.
    const OdString inLayout = services.createDialog(OdString(L"Inside"), layout, false, 0, 0.5, 0.5);
    QCOMPARE(services.dialogData(inLayout)->dialog()->parentWidget(), &host);
    QVERIFY(services.dialogNameStack().empty());
    // A dialog inside someone's layout is not run as a window.
    setModalHandler([](const ModalRequest &) { return ModalAnswer::button(QMessageBox::Ok); });
    QVERIFY(!services.execDialog(inLayout));
    // An object that is no layout counts as none: the dialog becomes a window.
    QObject notALayout;
    // A QObject that is not a layout is treated like no layout at all.
    const OdString window = services.createDialog(OdString(L"Window"), &notALayout, false, 0, 0.5, 0.5);
    QCOMPARE(services.dialogData(window)->dialog()->parentWidget(), static_cast<QWidget *>(m_window.data()));
    QCOMPARE(services.dialogNameStack(), (std::vector<OdString>{window}));
    // Layout pushes and pops must pair: a second pop fails, and an unknown name cannot be pushed.
    QVERIFY(services.pushDialogLayout(window));
    QVERIFY(services.popDialogLayout(window));
    QVERIFY(!services.popDialogLayout(window));
    QVERIFY(!services.pushDialogLayout(OdString(L"none")));
    services.closeAllDialogs();
}

void PropServicesTest::messageBox_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("press"); // -1: close the box without a button
    QTest::addColumn<int>("icon");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<QString>("shownText");
    QTest::addColumn<int>("answer");
    // A leading "~" marks the default button and is dropped from its text; %ls becomes the
    // program's name; pressing the second button answers 1.
    QTest::newRow("question") << "Are you sure?" << "Delete %ls?" << QStringList{"~Yes", "No"} << 1
                              << int(QMessageBox::Question) << QStringList{"Yes", "No"} << 0 << "Delete Quadrel?" << 1;
    // A title naming both a warning and an error gets the critical icon.
    QTest::newRow("error beats warning") << "Warning: ERROR" << "x" << QStringList{"OK"} << 0
                                         << int(QMessageBox::Critical) << QStringList{"OK"} << -1 << "x" << 0;
    // With no buttons given, a single Close button is shown and pressing it answers 0.
    QTest::newRow("warning") << "A warning" << "x" << QStringList{} << 0 << int(QMessageBox::Warning)
                             << QStringList{"Close"} << -1 << "x" << 0;
    // Closing the box without any button answers -1.
    QTest::newRow("closed without button") << "Note" << "x" << QStringList{"A", "B"} << -1
                                           << int(QMessageBox::Information) << QStringList{"A", "B"} << -1 << "x" << -1;
    // Only %ls is expanded; other % sequences in the text stay as written.
    QTest::newRow("user data with %n stays") << "Note" << "100%n %2 done" << QStringList{} << 0
                                             << int(QMessageBox::Information) << QStringList{"Close"} << -1
                                             << "100%n %2 done" << 0;
    // Titles, texts and buttons beyond Latin-1 reach the box unchanged.
    QTest::newRow("beyond Latin-1") << "Замечание" << "Слой «Ω»" << QStringList{"Да"} << 0
                                    << int(QMessageBox::Information) << QStringList{"Да"} << -1 << "Слой «Ω»" << 0;
    // Of the 40 buttons, the 21 passed in the call below reach the services, which show at most
    // 16; pressing the last shown one answers 15.
    QTest::newRow("many buttons are capped") << "Note" << "x" << repeated(40) << 15
                                             << int(QMessageBox::Information) << repeated(16)
                                             << -1 << "x" << 15;
}

void PropServicesTest::messageBox()
{
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QStringList, buttons);
    QFETCH(int, press);
    QFETCH(int, icon);
    QFETCH(QStringList, shown);
    QFETCH(int, defaultButton);
    QFETCH(QString, shownText);
    QFETCH(int, answer);
    LocalServices services;
    // A window dialog is created first, so the last check can see the box take it as parent.
    const OdString dialogName = services.createDialog(OdString(L"Over"), nullptr, false, 0, 0.5, 0.5);
    int seenIcon = -1;
    QStringList seenButtons;
    int seenDefault = -2;
    QString seenText;
    QWidget *seenParent = nullptr;
    // The handler reads the box's state instead of showing it; press clicks a button directly, and
    // -1 leaves the box closed without one.
    setModalHandler([&](const ModalRequest &request) {
        auto *box = qobject_cast<QMessageBox *>(request.dialog);
        seenIcon = box->icon();
        seenText = box->text();
        seenParent = box->parentWidget();
        const QList<QAbstractButton *> all = box->buttons();
        for (QAbstractButton *button : all)
            seenButtons << button->text();
        // indexOf gives -1 when the box has no default button.
        seenDefault = all.indexOf(box->defaultButton());
        if (press >= 0)
            all.at(press)->click();
        return ModalAnswer();
    });
    std::vector<std::wstring> texts;
    for (const QString &button : buttons)
        texts.push_back(button.toStdWString());
    std::vector<const OdChar *> args;
    for (const std::wstring &t : texts)
        args.push_back(t.c_str());
    // Padding with null pointers means every slot passed below is either a button or null,
    // whatever the row's button count.
    while (args.size() < 41)
        args.push_back(nullptr);
    const std::wstring titleText = title.toStdWString();
    const std::wstring bodyText = text.toStdWString();
    // Twenty-one button slots follow the title and text, and a final nullptr ends the list.
    const int result = services.messageBox(titleText.c_str(), bodyText.c_str(), args[0], args[1], args[2], args[3],
                                           args[4], args[5], args[6], args[7], args[8], args[9], args[10], args[11],
                                           args[12], args[13], args[14], args[15], args[16], args[17], args[18],
                                           args[19], args[20], nullptr);
    QCOMPARE(result, answer);
    QCOMPARE(seenIcon, icon);
    QCOMPARE(seenButtons, shown);
    QCOMPARE(seenDefault, defaultButton);
    QCOMPARE(seenText, shownText);
    // The box's parent is the open dialog, not the main window.
    QCOMPARE(seenParent, static_cast<QWidget *>(services.dialogData(dialogName)->dialog()));
    services.closeAllDialogs();
}

// Nobody to ask: the box is logged as "title<TAB>text" and answers its default
// button, else its first.
void PropServicesTest::messageBoxWithoutPerson_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("answer");
    // Both ways of running without a person go through the same three rows.
    for (const char *how : {"QD_NONINTERACTIVE", "QD_MESSAGE_LOG"}) {
        const QByteArray w(how);
        // The "~" default wins over the first button, so the answer is 1.
        QTest::newRow(w + ", default button") << how << QStringList{"Yes", "~No", "Cancel"} << 1;
        QTest::newRow(w + ", first button") << how << QStringList{"Keep", "Discard"} << 0;
        // With no buttons the answer is 0.
        QTest::newRow(w + ", no buttons") << how << QStringList{} << 0;
    }
}

void PropServicesTest::messageBoxWithoutPerson()
{
    QFETCH(QString, how);
    QFETCH(QStringList, buttons);
    QFETCH(int, answer);
    QTemporaryDir temp;
    const QString log = temp.filePath(QStringLiteral("messages.log"));
    if (how == QLatin1String("QD_NONINTERACTIVE")) {
        // With QD_NONINTERACTIVE the box is written as a warning with the newline shown as
        // backslash-n; ignoreMessage makes that warning expected instead of a failure.
        qputenv("QD_NONINTERACTIVE", "1");
        QTest::ignoreMessage(QtWarningMsg, "Note\tDelete Quadrel?\\nNow.");
    } else {
        // With QD_MESSAGE_LOG the same line goes to the named file instead.
        qputenv("QD_MESSAGE_LOG", QFile::encodeName(log));
    }
    std::vector<std::wstring> texts;
    for (const QString &button : buttons)
        texts.push_back(button.toStdWString());
    std::vector<const OdChar *> args;
    for (const std::wstring &t : texts)
        args.push_back(t.c_str());
    // Four slots, padded with nulls.
    while (args.size() < 4)
        args.push_back(nullptr);
    LocalServices services;
    const int result = services.messageBox(L"Note", L"Delete %ls?\nNow.", args[0], args[1], args[2], args[3]);
    // Both variables are cleared before the checks, so a failing check cannot leave them set for
    // later tests.
    qunsetenv("QD_NONINTERACTIVE");
    qunsetenv("QD_MESSAGE_LOG");
    QCOMPARE(result, answer);
    if (how == QLatin1String("QD_MESSAGE_LOG")) {
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The log line ends with a real newline; the newline inside the text is escaped.
        QCOMPARE(file.readAll(), QByteArray("Note\tDelete Quadrel?\\nNow.\n"));
    }
}

void PropServicesTest::styleText_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QString>("modelRoot");
    // Each row: style text, its separator, the view expected (object name, or class name when it
    // has none), the group-box title, the layout alignment and the model's root path.
    QTest::newRow("empty") << "" << QChar(';') << "QWidget" << "" << 0 << "";
    // A palette type with "simple" in the same part gives the plain palette; only palettes get the
    // base path as model root.
    QTest::newRow("plain palette") << "type=palette simple" << QChar(';') << "plain palette" << "" << 0 << "Base";
    // The type value is read case-insensitively.
    QTest::newRow("styled palette") << "type=Palette" << QChar(';') << "styled palette" << "" << 0 << "Base";
    // "simple" in another part does not make the palette plain.
    QTest::newRow("simple in another part") << "type=palette;simple" << QChar(';') << "styled palette" << "" << 0
                                            << "Base";
    // A dialog type shows the model in a plain widget.
    QTest::newRow("dialog") << "type=dialog" << QChar(';') << "QWidget" << "" << 0 << "";
    // Spaces around the key and value are trimmed, and the title keeps its case.
    QTest::newRow("title keeps case") << "Title = My Props" << QChar(';') << "QGroupBox" << "My Props" << 0 << "";
    // Parts split on the given separator; the later title part turns the view into a group box.
    QTest::newRow("last view wins") << "type=palette|title=T" << QChar('|') << "QGroupBox" << "T" << 0 << "";
    QTest::newRow("first alignment word") << "alignment=top,left" << QChar(';') << "QWidget" << "" << 1 << "";
    // center gives Qt::AlignCenter, 0x84: horizontal and vertical centring together.
    QTest::newRow("center") << "alignment=center" << QChar(';') << "QWidget" << "" << 0x84 << "";
}

void PropServicesTest::styleText()
{
    QFETCH(QString, style);
    QFETCH(QChar, separator);
    QFETCH(QString, view);
    QFETCH(QString, title);
    QFETCH(int, alignment);
    QFETCH(QString, modelRoot);
    LocalServices services;
    const OdString name = services.createDialog(OdString(L"Styles"), nullptr, false, 0, 0.5, 0.5);
    FakeSourcePtr source = newFakeSource();
    const std::wstring styleText = style.toStdWString();
    // addSource takes the base path "Base", an empty second path, the style text and its
    // separator.
    QVERIFY(services.addSource(name, source.get(), OdString(L"Base"), OdString(), styleText.c_str(),
                               OdChar(separator.unicode())));
    OdqPropDialogData *record = services.dialogData(name);
    QCOMPARE(record->sources.size(), 1);
    auto *model = fakeModel(record->sources.first()->model());
    QWidget *shownIn = qobject_cast<QWidget *>(model->ownerView.data());
    QVERIFY(shownIn);
    // A view with an object name is matched by it, otherwise by its class name.
    const QString kind = shownIn->objectName().isEmpty() ? QString::fromLatin1(shownIn->metaObject()->className())
                                                         : shownIn->objectName();
    QCOMPARE(kind, view);
    if (auto *box = qobject_cast<QGroupBox *>(shownIn))
        QCOMPARE(box->title(), title);
    auto *dialog = static_cast<FakePropDialog *>(record->dialog());
    // The view must sit in the dialog's first layout, where its alignment is read.
    const int at = dialog->layouts.first()->indexOf(shownIn);
    QVERIFY(at >= 0);
    QCOMPARE(int(dialog->layouts.first()->itemAt(at)->alignment()), alignment);
    QCOMPARE(model->rootPath, modelRoot);
    if (auto *tree = qobject_cast<QAbstractItemView *>(shownIn))
        QCOMPARE(tree->model(), static_cast<QAbstractItemModel *>(model));
    // The model receives XML starting with this declaration and a Properties root.
    QVERIFY(model->xml.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<Properties>")));
    // One page fill happens when the source is added.
    QCOMPARE(model->pages, 1);
    services.closeAllDialogs();
}

void PropServicesTest::addSourceRefused()
{
    LocalServices services;
    const OdString name = services.createDialog(OdString(L"Refused"), nullptr, false, 0, 0.5, 0.5);
    FakeSourcePtr source = newFakeSource();
    // A source that fails to describe itself leaves nothing behind: no view in the layout, no
    // group box, no source record.
    source->describes = false;
    QVERIFY(!services.addSource(name, source.get(), OdString(L"Base"), OdString(), L"title=T", L';'));
    auto *dialog = static_cast<FakePropDialog *>(services.dialogData(name)->dialog());
    QCOMPARE(dialog->layouts.first()->count(), 0);
    QVERIFY(dialog->findChildren<QGroupBox *>().isEmpty());
    QVERIFY(services.dialogData(name)->sources.isEmpty());
    // A null source, an unknown dialog name, and refreshing a dialog without sources all answer
    // false.
    QVERIFY(!services.addSource(name, nullptr, OdString(L"Base"), OdString(), nullptr, L';'));
    QVERIFY(!services.addSource(OdString(L"nothing"), source.get(), OdString(L"Base"), OdString(), nullptr, L';'));
    QVERIFY(!services.refreshDialog(name, nullptr, false));
    services.closeAllDialogs();
}

// The result bits a source answers and what the dialog and the model see.
void PropServicesTest::resultBits_data()
{
    QTest::addColumn<bool>("takes");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("callbackAnswer");
    QTest::addColumn<int>("dialogResult"); // -1: still open
    QTest::addColumn<int>("ownRefreshes");
    QTest::addColumn<int>("otherRefreshes");
    QTest::addColumn<bool>("forced");
    // A refused write: the callback answers false and nothing else happens.
    QTest::newRow("refused") << false << 0 << false << -1 << 0 << 0 << false;
    // Taken with no bits: the callback answers true.
    QTest::newRow("taken") << true << 0 << true << -1 << 0 << 0 << false;
    // Bit 1 ends the dialog accepted (result 1).
    QTest::newRow("accept") << true << 1 << false << 1 << 0 << 0 << false;
    // 5 holds the accept bit 1, so it accepts too.
    QTest::newRow("accept forced") << true << 5 << false << 1 << 0 << 0 << false;
    // Bit 2 ends the dialog rejected (result 0).
    QTest::newRow("reject") << true << 2 << false << 0 << 0 << 0 << false;
    // Bit 8 refreshes the edited source's pages once, unforced.
    QTest::newRow("refresh this") << true << 8 << false << -1 << 1 << 0 << false;
    // 12 is 8 and 4: one refresh of this source, forced.
    QTest::newRow("refresh this forced") << true << 12 << false << -1 << 1 << 0 << true;
    // 16 refreshes every source in the dialog, the edited one included.
    QTest::newRow("refresh all") << true << 16 << false << -1 << 1 << 1 << false;
    // 9 holds 8 and 1, yet the row expects neither an accept nor a refresh, and a true callback
    // answer.
    QTest::newRow("nine is any other") << true << 9 << true << -1 << 0 << 0 << false;
}

void PropServicesTest::resultBits()
{
    QFETCH(bool, takes);
    QFETCH(int, result);
    QFETCH(bool, callbackAnswer);
    QFETCH(int, dialogResult);
    QFETCH(int, ownRefreshes);
    QFETCH(int, otherRefreshes);
    QFETCH(bool, forced);
    LocalServices services;
    const OdString name = services.createDialog(OdString(L"Bits"), nullptr, false, 0, 0.5, 0.5);
    FakeSourcePtr edited = newFakeSource();
    FakeSourcePtr other = newFakeSource();
    QVERIFY(services.addSource(name, edited.get(), OdString(L"A"), OdString(), nullptr, L';'));
    QVERIFY(services.addSource(name, other.get(), OdString(L"B"), OdString(), nullptr, L';'));
    OdqPropDialogData *record = services.dialogData(name);
    // Page counts are taken before the edit, so refreshes are counted as differences.
    auto *editedModel = fakeModel(record->sources.at(0)->model());
    auto *otherModel = fakeModel(record->sources.at(1)->model());
    const int editedPages = editedModel->pages;
    const int otherPages = otherModel->pages;
    // The dialog is shown and its result set to -1, neither Accepted nor Rejected, so a row that
    // leaves it open is told apart from a reject (0).
    record->dialog()->show();
    record->dialog()->setResult(-1);
    edited->takes = takes;
    edited->result = result;
    // The model calls the services with its context, as a view does on edit; the non-Latin value
    // checks that the text passes through intact.
    QCOMPARE(editedModel->setValue(editedModel->context, QStringLiteral("General/Color"), QStringLiteral("Червоний")),
             callbackAnswer);
    QCOMPARE(edited->edits, QStringList{"General/Color=Червоний"});
    QCOMPARE(record->dialog()->result(), dialogResult);
    QCOMPARE(editedModel->pages - editedPages, ownRefreshes);
    QCOMPARE(otherModel->pages - otherPages, otherRefreshes);
    if (ownRefreshes)
        QCOMPARE(editedModel->lastForce, forced);
    QStringList values, icons;
    // Choices are asked of the edited source and come back with its icons.
    QVERIFY(editedModel->getValues(editedModel->context, QStringLiteral("General/Color"), values, icons));
    QCOMPARE(values, QStringList{"one"});
    QCOMPARE(icons, QStringList{"icon"});
    services.closeAllDialogs();
}

void PropServicesTest::refreshAndFilter()
{
    LocalServices services;
    // Created with page style 2.
    const OdString name = services.createDialog(OdString(L"Pages"), nullptr, true, 2, 0.5, 0.5);
    FakeSourcePtr first = newFakeSource();
    FakeSourcePtr second = newFakeSource();
    FakeSourcePtr stranger = newFakeSource();
    QVERIFY(services.addSource(name, first.get(), OdString(L"Base"), OdString(), nullptr, L';'));
    QVERIFY(services.addSource(name, second.get(), OdString(L"Base"), OdString(), nullptr, L';'));
    OdqPropDialogData *record = services.dialogData(name);
    auto *firstModel = fakeModel(record->sources.at(0)->model());
    auto *secondModel = fakeModel(record->sources.at(1)->model());
    // Without a source every source is refreshed; a source that is not in the dialog fails.
    QVERIFY(services.refreshDialog(name, nullptr, true));
    QVERIFY(!services.refreshDialog(name, stranger.get(), false));
    QVERIFY(services.refreshDialog(name, second.get(), false));
    // Filter: "*" shows every object; a path under the base path is not taken.
    QVERIFY(!services.updateSource(name, first.get(), OdString(L"*"), OdString(L"Handle"), OdString(L"Base/x")));
    QVERIFY(services.updateSource(name, first.get(), OdString(L"1F"), OdString(), OdString(L"Objects/Header")));
    // The filter is recorded as "id|name|path"; the empty name given in this call keeps the
    // earlier Handle.
    QCOMPARE(firstModel->filters.last(), QStringLiteral("1F|Handle|Objects/Header"));
    auto *dialog = static_cast<FakePropDialog *>(record->dialog());
    // The page dialog shows the model of the source just updated.
    QCOMPARE(dialog->pageModel.data(), static_cast<QObject *>(firstModel));
    // With no source given, the test expects the page dialog to switch to the second source's
    // model.
    QVERIFY(services.updateSource(name, nullptr, OdString(L"2A"), OdString(), OdString(L"Objects/Header")));
    QCOMPARE(dialog->pageModel.data(), static_cast<QObject *>(secondModel));
    // The refresh event shows every source again, unfiltered.
    app()->refreshObjects(QStringLiteral("<event-refresh:setprop_ended>"), QString(),
                          SLOT(refresh(const QString &, const QString &)));
    // The id is cleared, while name and path stay.
    QCOMPARE(firstModel->filters.last(), QStringLiteral("|Handle|Objects/Header"));
    QCOMPARE(secondModel->filters.last(), QStringLiteral("||Objects/Header"));
    QVERIFY(services.closeDialog(name));
    // Closing the dialog unregisters it from the event.
    QVERIFY(app()->objects(QStringLiteral("<event-refresh:setprop_ended>")).isEmpty());
}

void PropServicesTest::sourceClosesDialogDuringExec()
{
    LocalServices services;
    const OdString name = services.createDialog(OdString(L"Closing"), nullptr, false, 0, 0.5, 0.5);
    FakeSourcePtr source = newFakeSource();
    QVERIFY(services.addSource(name, source.get(), OdString(L"Base"), OdString(), nullptr, L';'));
    // The source closes the dialog from inside setValue, while execDialog's modal loop is still
    // running.
    source->onSetValue = [&] { QVERIFY(services.closeDialog(name)); };
    // 16 asks for a refresh of every source, in a dialog that no longer exists.
    source->result = 16;
    bool edited = false;
    setModalHandler([&](const ModalRequest &request) {
        auto *model = fakeModel(services.dialogData(name)->sources.first()->model());
        model->edit(QStringLiteral("General/Layer"), QStringLiteral("0"));
        edited = true;
        ModalAnswer answer;
        // Returns the dialog's own result, whatever the close left there.
        answer.result = request.dialog->result();
        return answer;
    });
    // execDialog answers false, the record is gone, and a second exec of the name fails.
    QVERIFY(!services.execDialog(name));
    QVERIFY(edited);
    QVERIFY(!services.dialogData(name));
    QVERIFY(!services.execDialog(name));
}

void PropServicesTest::sourceClosesPaletteDuringEdit()
{
    LocalServices services;
    const OdString name = services.createDialog(OdString(L"Palette"), nullptr, false, 0, 0.5, 0.5);
    FakeSourcePtr source = newFakeSource();
    QVERIFY(services.addSource(name, source.get(), OdString(L"Base"), OdString(), L"type=palette", L';'));
    // The record and the dialog are held only for the check; the record pointer is dropped before
    // the edit, so only the services keep it.
    std::shared_ptr<OdqPropSourceData> record = services.dialogData(name)->sources.first();
    QPointer<QDialog> dialog = services.dialogData(name)->dialog();
    auto *model = fakeModel(record->model());
    record.reset();
    source->onSetValue = [&] { QVERIFY(services.closeDialog(name)); };
    // The model applies the value after the source closed the dialog: what it
    // uses is still there until control is back in the event loop.
    QVERIFY(model->edit(QStringLiteral("General/Layer"), QStringLiteral("0")));
    QVERIFY(dialog);
    // Deferred deletes run here, and only then is the dialog gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!dialog);
}

void PropServicesTest::sourceReleasedEarly()
{
    LocalServices services;
    const OdString name = services.createDialog(OdString(L"Early"), nullptr, false, 0, 0.5, 0.5);
    FakeSourcePtr source = newFakeSource();
    QPointer<QObject> probe;
    QVERIFY(services.addSource(name, source.get(), OdString(L"Base"), OdString(), nullptr, L';'));
    FakeSource *raw = source.get();
    // release drops the test's reference, so the count below is the services' own.
    source.release();
    QCOMPARE(raw->numRefs(), 1L);
    // The dialog still refreshes with the source kept alive only by the services.
    QVERIFY(services.refreshDialog(name, nullptr, false));
    QVERIFY(services.closeDialog(name));
}

void PropServicesTest::shutdownWithOpenDialog()
{
    initPropServices();
    OdPropServicesImpl &services = odPropServicesImpl();
    // Created on the global instance; the check below finds one object registered for the refresh
    // event.
    const OdString name = services.createDialog(OdString(L"Left open"), nullptr, true, 0, 0.5, 0.5);
    FakeSourcePtr source = newFakeSource();
    QVERIFY(services.addSource(name, source.get(), OdString(L"Base"), OdString(), L"type=palette", L';'));
    QPointer<QDialog> dialog = services.dialogData(name)->dialog();
    // The main window goes first and takes its child dialog with it.
    delete m_window.data();
    QVERIFY(!dialog);
    // The refresh registration outlives the deleted dialog until uninit.
    QCOMPARE(app()->objects(QStringLiteral("<event-refresh:setprop_ended>")).size(), 1);
    uninitPropServices();
    // uninit forgets the dialog record and empties the stack.
    QVERIFY(!services.dialogData(name));
    QVERIFY(services.dialogNameStack().empty());
    QVERIFY(app()->objects(QStringLiteral("<event-refresh:setprop_ended>")).isEmpty());
    // uninit has let go of the source: only the test's reference remains.
    QCOMPARE(source->numRefs(), 1L);
}

void PropServicesTest::factories()
{
    LocalServices services;
    QVERIFY(!services.hasSourceFactory(OdString(L"A")));
    services.registerSourceFactory(OdString(L"A"), makeRoutingSource<1>);
    QVERIFY(services.hasSourceFactory(OdString(L"A")));
    // createSource runs the registered factory.
    QVERIFY(!services.createSource(OdString(L"A"), nullptr, nullptr).isNull());
    // checkSource answers with the made source's isApplicable: A answers true, B false, and the
    // unknown C false.
    QVERIFY(services.checkSource(nullptr, nullptr, OdString(L"A")));
    services.registerSourceFactory(OdString(L"B"), makeRoutingSource<2>);
    QVERIFY(!services.checkSource(nullptr, nullptr, OdString(L"B")));
    QVERIFY(!services.checkSource(nullptr, nullptr, OdString(L"C")));
    // After unregistering, the name still reads as having a factory, but nothing is made.
    services.unregisterSourceFactory(OdString(L"A"));
    QVERIFY(services.hasSourceFactory(OdString(L"A")));
    QVERIFY(services.createSource(OdString(L"A"), nullptr, nullptr).isNull());
    // The database of a source made for an object is the object's.
    OdDbDatabasePtr database = OdRxObjectImpl<OdDbDatabase>::createObject();
    // A handle in the database gives an object stub to make a source for.
    OdDbStub *stub = OdDbObjectId(database.get(), OdString(L"1F")).stub();
    QVERIFY(stub);
    OdRxObjectPtr made = services.createSource(OdString(L"B"), stub, nullptr);
    auto *source = dynamic_cast<OdPropSource *>(made.get());
    QCOMPARE(source->database(), static_cast<OdRxObject *>(database.get()));
    QCOMPARE(source->objectId(), stub);
}

// Which sources a describe or list call asks, by collect flags.
void PropServicesTest::routing_data()
{
    // Each row: collect flags, whether an object is passed, class names, the describe log and XML,
    // then the list log and values.
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("withObject");
    QTest::addColumn<QStringList>("classNames");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QString>("xml");
    // Choices, with a "CdaBased" source that lists none: who was asked, and the list answered.
    QTest::addColumn<QStringList>("valuesLog");
    QTest::addColumn<QStringList>("values");
    // Flags 4 ask only the CdaBased source, here without an object.
    QTest::newRow("cda alone") << 4 << false << QStringList{"A"} << QStringList{"CdaBased:flags4", "CdaBased:xml"}
                               << "<CdaBased/>" << QStringList{"CdaBased:flags4", "CdaBased:values"}
                               << QStringList{};
    // With flags 6 and an object, A's own source is asked and CdaBased is skipped; X has no
    // source.
    QTest::newRow("cda skipped for a class with a source")
        << 6 << true << QStringList{"X", "A"} << QStringList{"A:flags6", "A:xml"} << "<A/>"
        << QStringList{"A:flags6", "A:values"} << QStringList{"A"};
    // Without an object CdaBased describes; for choices it lists none, so A is asked next and
    // answers.
    QTest::newRow("cda without object") << 6 << false << QStringList{"A"}
                                        << QStringList{"CdaBased:flags6", "CdaBased:xml"} << "<CdaBased/>"
                                        << QStringList{"CdaBased:flags6", "CdaBased:values", "A:flags6", "A:values"}
                                        << QStringList{"A"};
    // Flags 2 ask registered sources in class-name order, skipping the empty name and Y; B answers
    // the choices first.
    QTest::newRow("registered sources in order") << 2 << false << QStringList{"B", "", "A", "Y"}
                                                 << QStringList{"B:flags2", "B:xml", "A:flags2", "A:xml"}
                                                 << "<B/><A/>" << QStringList{"B:flags2", "B:values"}
                                                 << QStringList{"B"};
    // Flags 1 without an object ask nothing.
    QTest::newRow("patterns need an object") << 1 << false << QStringList{"A"} << QStringList{} << ""
                                             << QStringList{} << QStringList{};
    // With no flags no source is asked.
    QTest::newRow("no flags") << 0 << true << QStringList{"A"} << QStringList{} << "" << QStringList{}
                              << QStringList{};
}

void PropServicesTest::routing()
{
    QFETCH(int, flags);
    QFETCH(bool, withObject);
    QFETCH(QStringList, classNames);
    QFETCH(QStringList, log);
    QFETCH(QString, xml);
    QFETCH(QStringList, valuesLog);
    QFETCH(QStringList, values);
    LocalServices services;
    registerRoutingSources(services);
    OdDbDatabasePtr database = OdRxObjectImpl<OdDbDatabase>::createObject();
    // withObject decides whether a stub for handle 2A is passed.
    OdDbStub *stub = withObject ? OdDbObjectId(database.get(), OdString(L"2A")).stub() : nullptr;
    routingLog.clear();
    QCOMPARE(qs(services.getXmlProps(OdString(L"Root"), stub, names(classNames), flags, database.get())), xml);
    QCOMPARE(routingLog, log);
    // The services keep the flags of the last describe call.
    QCOMPARE(services.collectFlags(), flags);
    // An empty root path or name list asks nothing and keeps the flags.
    routingLog.clear();
    // 31 sets every flag, yet an empty root or name list returns before the flags are stored.
    QVERIFY(services.getXmlProps(OdString(), stub, names(classNames), 31, database.get()).isEmpty());
    QVERIFY(services.getXmlProps(OdString(L"Root"), stub, OdStringArray(), 31, database.get()).isEmpty());
    QVERIFY(routingLog.isEmpty());
    QCOMPARE(services.collectFlags(), flags);
    // Choices: the "CdaBased" source first, then the named ones; the first answer wins.
    routingConfigs[0].lists = false;
    routingLog.clear();
    OdStringArray listed, icons;
    const bool answered = services.getValuesXmlProps(stub, names(classNames), OdString(L"General/Layer"), listed,
                                                     icons, flags, database.get());
    QCOMPARE(routingLog, valuesLog);
    QStringList listedTexts;
    for (const OdString &value : listed)
        listedTexts << qs(value);
    QCOMPARE(listedTexts, values);
    // getValuesXmlProps answers true exactly when a source listed a value.
    QCOMPARE(answered, !values.isEmpty());
}

// Writing a value, by collect flags, with the sources' answers and the error texts.
void PropServicesTest::writeRouting_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<QStringList>("classNames");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("cdaTakes");
    QTest::addColumn<int>("cdaResult");
    QTest::addColumn<bool>("aTakes");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QString>("answer");
    // An empty path fails before any source is asked.
    QTest::newRow("no path") << 2 << QStringList{"A"} << "" << true << 0 << true << QStringList{}
                             << "Invalid params of OdPropServices::setValueXmlProps.";
    // An empty name list fails the same way.
    QTest::newRow("no names") << 2 << QStringList{} << "P" << true << 0 << true << QStringList{}
                              << "Invalid params of OdPropServices::setValueXmlProps.";
    // An empty answer means the write succeeded.
    QTest::newRow("cda takes") << 4 << QStringList{"A"} << "P" << true << 0 << true
                               << QStringList{"CdaBased:flags4", "CdaBased:set"} << "";
    // A refusal from CdaBased ends the write with this text, whether or not bit 0x40 is set in its
    // answer.
    QTest::newRow("cda refuses, not its property") << 4 << QStringList{"A"} << "General/X" << false << 64 << true
                                                   << QStringList{"CdaBased:flags4", "CdaBased:set"}
                                                   << "Failed to set Non-Com baset property General/X";
    QTest::newRow("cda refuses without bit 0x40") << 4 << QStringList{"A"} << "General/X" << false << 0 << true
                                                  << QStringList{"CdaBased:flags4", "CdaBased:set"}
                                                  << "Failed to set Non-Com baset property General/X";
    // B is asked first and refuses, so the write goes on to A, which takes it.
    QTest::newRow("named source takes") << 2 << QStringList{"B", "A"} << "P" << true << 0 << true
                                        << QStringList{"B:flags2", "B:set", "A:flags2", "A:set"} << "";
    // When no named source takes the value, the not-found text comes back.
    QTest::newRow("nobody takes") << 2 << QStringList{"B", "A"} << "P" << true << 0 << false
                                  << QStringList{"B:flags2", "B:set", "A:flags2", "A:set"}
                                  << "OdPropServices::setValueXmlProps error : path to set value was not found.";
    // With no flags no source is asked and the not-found text comes back.
    QTest::newRow("no way to write") << 0 << QStringList{"A"} << "P" << true << 0 << true << QStringList{}
                                     << "OdPropServices::setValueXmlProps error : path to set value was not found.";
}

void PropServicesTest::writeRouting()
{
    QFETCH(int, flags);
    QFETCH(QStringList, classNames);
    QFETCH(QString, path);
    QFETCH(bool, cdaTakes);
    QFETCH(int, cdaResult);
    QFETCH(bool, aTakes);
    QFETCH(QStringList, log);
    QFETCH(QString, answer);
    LocalServices services;
    registerRoutingSources(services);
    // CdaBased and A are set per row, while B always refuses.
    routingConfigs[0].takes = cdaTakes;
    routingConfigs[0].result = cdaResult;
    routingConfigs[1].takes = aTakes;
    routingConfigs[2].takes = false;
    routingLog.clear();
    int resultFlags = 0;
    // No object or database is passed; routing depends only on flags and class names.
    const OdString written = services.setValueXmlProps(nullptr, names(classNames), od(path), OdString(L"1"),
                                                       OdString(), resultFlags, flags, nullptr);
    QCOMPARE(qs(written), answer);
    QCOMPARE(routingLog, log);
}

void PropServicesTest::converters_data()
{
    QTest::addColumn<QString>("converter");
    QTest::addColumn<bool>("toText");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    // To text, "TRUE " and "1" read as Yes; anything else, even "yes", reads as No.
    QTest::newRow("yes from TRUE ") << "YESNO" << true << "TRUE " << "Yes";
    QTest::newRow("yes from 1") << "YESNO" << true << "1" << "Yes";
    QTest::newRow("no from yes") << "YESNO" << true << "yes" << "No";
    // From text, "y" and " Yes " give true; empty text and other words give false.
    QTest::newRow("y") << "YESNO" << false << "y" << "true";
    QTest::newRow("Yes ") << "YESNO" << false << " Yes " << "true";
    QTest::newRow("empty") << "YESNO" << false << "" << "false";
    QTest::newRow("yesno") << "YESNO" << false << "yesno" << "false";
    // A linetype name is shown as is, and an empty one as ByLayer.
    QTest::newRow("linetype name kept") << "LINETYPE" << true << "DASHED" << "DASHED";
    QTest::newRow("empty linetype is ByLayer") << "LINETYPE" << true << "" << "ByLayer";
    QTest::newRow("empty lineweight is ByLayer") << "LINEWEIGHT" << true << "" << "ByLayer";
    // 0x19 is 25, which shows as 0.25 mm, matching the value row below.
    QTest::newRow("lineweight in hexadecimal") << "LINEWEIGHT" << true << "0x19" << "0.25 mm";
    QTest::newRow("lineweight value") << "LINEWEIGHT" << false << "0.25 mm" << "25";
    // A text that names no value gives the failure value, not the empty ByLayer value.
    QTest::newRow("no lineweight") << "LINEWEIGHT" << false << "0.26 mm" << "-100";
    // A misspelt ByLayer also gives -100.
    QTest::newRow("lineweight typo") << "LINEWEIGHT" << false << "ByLayr" << "-100";
    // ByLayer gives -1.
    QTest::newRow("lineweight ByLayer") << "LINEWEIGHT" << false << "ByLayer" << "-1";
    // ByLayer transparency is the empty text.
    QTest::newRow("transparency ByLayer") << "TRANSPARENCY" << false << "ByLayer" << "";
    QTest::newRow("transparency ByBlock") << "TRANSPARENCY" << false << "byblock" << "16777216";
    QTest::newRow("transparency typo") << "TRANSPARENCY" << false << "ByLayr" << "50331648";
    // Above 100 percent gives the same value as unreadable text.
    QTest::newRow("transparency beyond 100") << "TRANSPARENCY" << false << "101" << "50331648";
    // 50 percent: (100 - 50) x 255 / 100 = 127.5, cut to alpha 127, 0x7F in the low byte.
    QTest::newRow("transparency 50") << "TRANSPARENCY" << false << "50" << QString::number(0x0200007F);
    // The alpha is the integer part of 0.1 x 255, not the nearest integer.
    QTest::newRow("transparency 90 cuts the alpha") << "TRANSPARENCY" << false << "90" << QString::number(0x02000019);
    // Back to text: 100.5 - 127 x 100 / 255 = 50.7, cut to 50.
    QTest::newRow("transparency text") << "TRANSPARENCY" << true << QString::number(0x0200007F) << "50";
    // The percentage is 100.5 - alpha x 100 / 255 cut: alpha 1 reads 100, alpha 25 reads 90.
    QTest::newRow("transparency text of alpha 1") << "TRANSPARENCY" << true << QString::number(0x02000001) << "100";
    QTest::newRow("transparency text of alpha 25") << "TRANSPARENCY" << true << QString::number(0x02000019) << "90";
    // The value that from-text gives for unreadable input reads back as ErrorValue.
    QTest::newRow("transparency error text") << "TRANSPARENCY" << true << "50331648" << "ErrorValue";
}

void PropServicesTest::converters()
{
    QFETCH(QString, converter);
    QFETCH(bool, toText);
    QFETCH(QString, input);
    QFETCH(QString, output);
    LocalServices services;
    RecordingConverters registry;
    services.setValueConverters(&registry);
    // Both functions are fetched from what setValueConverters registered.
    const OdString result = toText ? registry.toText.value(converter)(od(input))
                                   : registry.fromText.value(converter)(od(input));
    QCOMPARE(qs(result), output);
    // Unregisters before the local registry goes out of scope.
    services.setValueConverters(nullptr);
}

void PropServicesTest::converterRegistry()
{
    LocalServices services;
    RecordingConverters first;
    RecordingConverters second;
    services.setValueConverters(&first);
    // Setting the same registry again adds nothing: four entries, not eight.
    services.setValueConverters(&first);
    QCOMPARE(first.log, (QStringList{"+LINETYPE", "+LINEWEIGHT", "+TRANSPARENCY", "+YESNO"}));
    // Switching registries removes nothing from the first.
    services.setValueConverters(&second);
    QCOMPARE(first.log.size(), 4);
    QCOMPARE(services.valueConverters(), static_cast<OdPropValueConverters *>(&second));
    // Clearing removes all four from the current registry, in the order they were added.
    services.setValueConverters(nullptr);
    QCOMPARE(second.log, (QStringList{"+LINETYPE", "+LINEWEIGHT", "+TRANSPARENCY", "+YESNO", "-LINETYPE",
                                      "-LINEWEIGHT", "-TRANSPARENCY", "-YESNO"}));
    QVERIFY(!services.valueConverters());
    // A second clear with nothing set is accepted.
    services.setValueConverters(nullptr);
}

void PropServicesTest::adjustments()
{
    LocalServices services;
    // Each row: category, name and visible name in; whether anything changed; name and visible
    // name out.
    struct Row
    {
        const wchar_t *category, *name, *visible;
        bool answer;
        const wchar_t *newName, *newVisible;
    } rows[] = {{L"General", L"LayerId", L"", true, L"Layer", L""},
                {L"General", L"Id", L"", false, L"Id", L""},
                {L"General", L"LinetypeScale", L"", true, L"LinetypeScale", L"Linetype scale"},
                {L"General", L"LinetypeScale", L"Scale", false, L"LinetypeScale", L"Scale"},
                {L"Geometry", L"LinetypeScale", L"", false, L"LinetypeScale", L""}};
    // LayerId becomes Layer; LinetypeScale gets "Linetype scale" only in General and only when no
    // visible name is given; Id is left alone.
    for (const Row &row : rows) {
        OdString name(row.name), visible(row.visible);
        QCOMPARE(services.adjustVisibleName(nullptr, OdString(row.category), name, &visible), row.answer);
        QCOMPARE(name, OdString(row.newName));
        QCOMPARE(visible, OdString(row.newVisible));
    }
    OdString type(L"combo");
    // In General, Transparency's type becomes transparency, while LinetypeScale's stays as it was.
    QVERIFY(services.adjustType(nullptr, OdString(L"General"), OdString(L"Transparency"), type));
    QCOMPARE(type, OdString(L"transparency"));
    type = OdString(L"combo");
    QVERIFY(!services.adjustType(nullptr, OdString(L"General"), OdString(L"LinetypeScale"), type));
    OdString category;
    // An empty category becomes Internal; a name already set is left alone and answers false.
    QVERIFY(services.adjustCategoryName(nullptr, category));
    QCOMPARE(category, OdString(L"Internal"));
    QVERIFY(!services.adjustCategoryName(nullptr, category));
}

// The colour, lineweight and transparency operations; texts that name no value are failures.
void PropServicesTest::valueTexts()
{
    LocalServices services;
    OdCmColor colour;
    // Colours are read and written as "r,g,b".
    QVERIFY(services.colorFromText(nullptr, OdString(L"10,200,30"), colour));
    QCOMPARE(qs(services.colorToText(nullptr, colour)), QStringLiteral("10,200,30"));
    // An out-of-range component (300) fails and leaves the colour as it was.
    QVERIFY(!services.colorFromText(nullptr, OdString(L"300,0,0"), colour));
    QCOMPARE(qs(services.colorToText(nullptr, colour)), QStringLiteral("10,200,30"));
    int lineweight = 7;
    QVERIFY(services.lineweightFromText(nullptr, OdString(L"0.25 mm"), lineweight));
    QCOMPARE(lineweight, 25);
    // 0.26 mm names no lineweight: false, with the value kept.
    QVERIFY(!services.lineweightFromText(nullptr, OdString(L"0.26 mm"), lineweight));
    QCOMPARE(lineweight, 25);
    OdCmTransparency transparency;
    QVERIFY(services.transparencyFromText(nullptr, OdString(L"50"), transparency));
    QCOMPARE(qs(services.transparencyToText(nullptr, transparency)), QStringLiteral("50"));
    // 101 percent fails and leaves alpha 127 from the 50 percent set before.
    QVERIFY(!services.transparencyFromText(nullptr, OdString(L"101"), transparency));
    QCOMPARE(int(transparency.alpha()), 127);
    OdDbObjectId linetype;
    // Without a database no linetype can be found by name.
    QVERIFY(!services.linetypeFromText(nullptr, OdString(L"DASHED"), linetype));
}

// Objects without a source of their class are described and written through
// the property patterns of their class names.
void PropServicesTest::patternRoad()
{
    // A minimal DXF text: a layer table with layers 0 and Walls, and one LINE with handle 2A on
    // layer 0 from (0,0,0) to (3,4,0).
    static const char drawingText[] = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\n0\n70\n0\n62\n7\n"
                                      "0\nLAYER\n2\nWalls\n70\n0\n62\n1\n0\nENDTAB\n0\nENDSEC\n"
                                      "0\nSECTION\n2\nENTITIES\n0\nLINE\n5\n2A\n100\nAcDbEntity\n8\n0\n"
                                      "100\nAcDbLine\n10\n0\n20\n0\n30\n0\n11\n3\n21\n4\n31\n0\n0\nENDSEC\n0\nEOF\n";
    OdDbDatabasePtr drawing = OdRxObjectImpl<OdDbDatabase>::createObject();
    // The size leaves out the terminating null.
    OdSmartPtr<OdFlatMemStream> stream = OdFlatMemStream::createNew(drawingText, sizeof(drawingText) - 1);
    drawing->readFile(stream.get());
    QCOMPARE(drawing->numEntities(), 1);
    OdDbStub *line = drawing->entityAt(0)->objectId().stub();
    LocalServices services;
    const OdStringArray classNames = names({"AcDbEntity", "AcDbLine"});
    // Described through the patterns of both class names: the XML holds Layer under Line/General
    // and EndX.
    const QString xml = qs(services.getXmlProps(OdString(L"Line"), line, classNames, kPropXmlPattern, drawing.get()));
    QVERIFY2(xml.contains(QStringLiteral("Path=\"Line/General\" Name=\"Layer\"")), qPrintable(xml));
    QVERIFY2(xml.contains(QStringLiteral("Name=\"EndX\"")), qPrintable(xml));
    int resultFlags = 0;
    // Writing an existing layer name succeeds (empty text) and changes the entity's layer.
    QCOMPARE(qs(services.setValueXmlProps(line, classNames, OdString(L"General/Layer"), OdString(L"Walls"),
                                          OdString(), resultFlags, kPropXmlPattern, drawing.get())),
             QString());
    QCOMPARE(drawing->entityAt(0)->layer(), OdString(L"Walls"));
    // A scale that is not a number gives the pattern's input error.
    QCOMPARE(qs(services.setValueXmlProps(line, classNames, OdString(L"General/LinetypeScale"), OdString(L"abc"),
                                          OdString(), resultFlags, kPropXmlPattern, drawing.get())),
             QStringLiteral("Error : Invalid input."));
    // A path no pattern knows gives the not-found text.
    QCOMPARE(qs(services.setValueXmlProps(line, classNames, OdString(L"General/Nothing"), OdString(L"1"), OdString(),
                                          resultFlags, kPropXmlPattern, drawing.get())),
             QStringLiteral("OdPropServices::setValueXmlProps error : path to set value was not found."));
    // A source of the class that refuses the value ends that name: its pattern, which
    // knows the path, is not tried.
    routingConfigs[1] = RoutingConfig();
    routingConfigs[1].takes = false;
    services.registerSourceFactory(OdString(L"AcDbEntity"), makeRoutingSource<1>);
    routingLog.clear();
    QCOMPARE(qs(services.setValueXmlProps(line, names({"AcDbEntity"}), OdString(L"General/Layer"), OdString(L"0"),
                                          OdString(), resultFlags, kPropXmlPattern | kPropRegisteredSource,
                                          drawing.get())),
             QStringLiteral("OdPropServices::setValueXmlProps error : path to set value was not found."));
    // The combined flags show as 3 in the log; A refuses, and the layer stays Walls.
    QCOMPARE(routingLog, (QStringList{"A:flags3", "A:set"}));
    QCOMPARE(drawing->entityAt(0)->layer(), OdString(L"Walls"));
}

void PropServicesTest::categoryOrder()
{
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    // HOME points at an empty folder only while the services are built, because they read the
    // user's category file then.
    qputenv("HOME", home.path().toLocal8Bit());
    LocalServices services;
    qputenv("HOME", oldHome);
    float weight = 0;
    OdDbDatabasePtr drawing = OdRxObjectImpl<OdDbDatabase>::createObject();
    // Built-in categories keep their weights; the first new one, Foo, takes the dwg counter 70,
    // Bar then 80, and Foo keeps 70. A null database counts as dwg.
    const struct
    {
        OdRxObject *database;
        const wchar_t *category;
        float weight;
    } rows[] = {{drawing.get(), L"Geometry", 40}, {drawing.get(), L"Foo", 70}, {nullptr, L"Bar", 80},
                {drawing.get(), L"Foo", 70},      {nullptr, L"General", 10}};
    for (const auto &row : rows) {
        QVERIFY(services.categoryOrder(row.database, OdString(row.category), weight));
        QCOMPARE(weight, row.weight);
    }
    // The counter after two new categories: 70 + 10 + 10 = 90.
    QCOMPARE(services.categoryTable().at(OdString(L"dwg")), 90.0f);

    // Other kinds of drawing: the keys get the kind's prefix, and new ones take its counter.
    OdStaticRxObject<BinFolderServices> system;
    odInitialize(&system);
    // The scope guard uninitialises the library even when a check returns early.
    const auto uninitialize = qScopeGuard([] { odUninitialize(); });
    // Loading the dgn module registers its database class, which is then created by name.
    QVERIFY(!odrxDynamicLinker()->loadModule(OdString(L"TD_DgnDb.tx"), true).isNull());
    const OdRxObjectPtr dgnClass = odrxClassDictionary()->getAt(OdString(L"OdDgDatabase"));
    QVERIFY(!dgnClass.isNull());
    const OdRxObjectPtr dgn = static_cast<OdRxClass *>(dgnClass.get())->create();
    // dgn uses its own weights: General 10, then a new Foo takes the dgn counter 40 and Bar takes
    // 50.
    const struct
    {
        const wchar_t *category;
        float weight;
    } dgnRows[] = {{L"General", 10}, {L"Foo", 40}, {L"Bar", 50}, {L"Foo", 40}};
    for (const auto &row : dgnRows) {
        QVERIFY(services.categoryOrder(dgn.get(), OdString(row.category), weight));
        QCOMPARE(weight, row.weight);
    }
    QCOMPARE(services.categoryTable().at(OdString(L"dgn:Foo")), 40.0f);
    QCOMPARE(services.categoryTable().at(OdString(L"dgn")), 60.0f);
    // Foo for dwg keeps 70: the two kinds keep separate keys.
    QCOMPARE(services.categoryTable().at(OdString(L"Foo")), 70.0f);
}

void PropServicesTest::categoryFile()
{
    QTemporaryDir home;
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("Odq/prop")));
    QFile file(home.path() + QStringLiteral("/Odq/prop/prop_categories.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Lines starting with ; or / are comments, an empty key or a missing colon skips the line,
    // keys and values are trimmed, an unreadable number counts as 0, and a repeated key keeps its
    // last value.
    file.write("; comment: 5\r\n/ also: 6\n:no key: 7\nGeneral: 3\n  Text :  4.5 \nno colon\nBad: x\n"
               "Слой: 8\nGeneral: 2\n");
    file.close();
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    LocalServices services;
    qputenv("HOME", oldHome);
    // Only the file's categories and the dwg counter 10 remain; the built-in weights are not added
    // when the file was read.
    std::map<OdString, float, OdStringOrdinalLess> expected{
        {OdString(L"General"), 2}, {OdString(L"Text"), 4.5f}, {OdString(L"Bad"), 0},
        {OdString(L"Слой"), 8},    {OdString(L"dwg"), 10}};
    QCOMPARE(services.categoryTable(), expected);
}

void PropServicesTest::categorySave()
{
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    LocalServices services;
    float weight = 0;
    // Adds Zeta at the dwg counter 70, moving it to 80.
    services.categoryOrder(nullptr, OdString(L"Zeta"), weight);
    // No folder: nothing is written and no folder is made.
    services.saveCategoryOrder();
    QVERIFY(!QDir(home.path() + QStringLiteral("/Odq")).exists());
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("Odq/prop")));
    // With the folder present, the save writes prop_categories.txt.
    services.saveCategoryOrder();
    qputenv("HOME", oldHome);
    QFile file(home.path() + QStringLiteral("/Odq/prop/prop_categories.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Lines sort by ordinal key order, so digit and upper-case keys precede the lower-case dgn and
    // dwg keys.
    QCOMPARE(QString::fromUtf8(file.readAll()),
             QStringLiteral("3D Visualization: 20\nAnnotationScaling: 60\nGeneral: 10\nGeometry: 40\nMisc: 50\n"
                            "Solid History: 70\nText: 30\nZeta: 70\ndgn: 40\ndgn:General: 10\ndgn:Geometry: 20\n"
                            "dgn:Raw Data: 30\ndwg: 80\n"));
}

// Only a regular file of bounded size is read as the user's category order: a pipe there
// does not hold the start, a device does not flood it.
void PropServicesTest::categoryFileKinds_data()
{
    QTest::addColumn<int>("occupant");
    QTest::addColumn<QString>("reason");
    QTest::newRow("pipe") << int(kvfixtures::Pipe) << "is a pipe, not a file";
    QTest::newRow("link to /dev/zero") << int(kvfixtures::LinkToZero) << "is a device, not a file";
    QTest::newRow("folder") << int(kvfixtures::Folder) << "is a folder, not a file";
    QTest::newRow("over the size limit") << int(kvfixtures::Oversized) << "is larger than";
}

void PropServicesTest::categoryFileKinds()
{
    QFETCH(int, occupant);
    QFETCH(QString, reason);
    QTemporaryDir home;
    const QString path = home.path() + QStringLiteral("/Odq/prop/prop_categories.ini");
    // Puts the row's occupant at the path where the user's category file would be.
    QVERIFY(kvfixtures::putOccupant(path, kvfixtures::Occupant(occupant)));
    // The fingerprints before and after show that reading did not change or consume the occupant.
    const QString before = kvfixtures::fingerprint(path);
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    // The warning names the path and the reason; escaping makes the path match literally.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(path + QStringLiteral(": ") + reason)));
    LocalServices services;
    qputenv("HOME", oldHome);
    // Only the dwg counter is left after a rejected file.
    std::map<OdString, float, OdStringOrdinalLess> expected{{OdString(L"dwg"), 10}};
    QCOMPARE(services.categoryTable(), expected);
    QCOMPARE(kvfixtures::fingerprint(path), before);
}

// A full disk at close keeps the category order written before, and says so.
void PropServicesTest::categorySaveOnFullDisk_data()
{
    QTest::addColumn<int>("limit"); // bytes a file may hold while the order is written
    QTest::newRow("nothing fits") << 0;
    QTest::newRow("part fits") << 64;
}

void PropServicesTest::categorySaveOnFullDisk()
{
    QFETCH(int, limit);
    QTemporaryDir home;
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("Odq/prop")));
    const QString path = home.path() + QStringLiteral("/Odq/prop/prop_categories.txt");
    // Old content that must survive the failed save byte for byte.
    const QByteArray old("General: 10\nText: 30\ndwg: 40\n");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(old), qint64(old.size()));
    }
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    LocalServices services;
    // The warning must name the path and give some reason after the colon.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^The category order is not saved to \"%1\": .+")
                                                .arg(QRegularExpression::escape(path))));
    {
        // The limit holds only within this scope, around the save.
        FileSizeLimit limited{rlim_t(limit)};
        QVERIFY(limited.isSet());
        services.saveCategoryOrder();
    }
    qputenv("HOME", oldHome);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The old file is unchanged, and no other file, hidden ones included, is left in the folder.
    QCOMPARE(file.readAll(), old);
    QCOMPARE(QDir(home.path() + QStringLiteral("/Odq/prop")).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("prop_categories.txt")});
}

int main(int argc, char **argv)
{
    // The application must exist before the tests run, since app() casts qApp to this type.
    PlacementApp application(argc, argv);
    PropServicesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_propservices.moc"
