// The command module: registration of its ten commands, the failures of the
// plotting commands, "print", "resetvars", "Mereton_link" and the customization container.
#include "OdqAppModule.h"
#include "OdqAppProps.h"
#include "OdqApplication.h"
#include "OdqCustomization.h"
#include "OdqMainWindow.h"
#include "OdqServices.h"

#include "IqViewSystem.h"
#include "DbTestDrawings.h"

#include <DbDatabase.h>
#include <DbDatabaseModule.h>
#include <DbLayout.h>
#include <QVeskModal.h>
#include <veskPlot.h>
#include <RxDynamicLinker.h>
#include <RxSystemServices.h>

#include <QDesktopServices>
#include <QListWidget>
#include <QDir>
#include <QSettings>
#include <QtTest>

namespace {

// Finds modules in the given folders; a module asked for by its platform name
// ("TD_TstDgnDb.tx") is found under its file name ("TD_TstDgnDb_kvd.tx").
class FolderServices : public OdRxSystemServices
{
public:
    // The folders are searched in this order; printRunsPlot prepends one for the length of a test.
    QStringList folders;
    OdRxModule *loadModule(const OdString &name, bool silent) override
    {
        QString file = qs(name);
        // A dot at index 0, or no dot at all, leaves only the plain name to try. For
        // "TD_TstDgnDb.tx" the dot is at 11, which gives "TD_TstDgnDb_kvd.tx".
        const int dot = file.lastIndexOf('.');
        const QString withSuffix = dot > 0 ? file.left(dot) + "_kvd" + file.mid(dot) : file;
        // In each folder the plain name is tried before the suffixed one, and the first file that
        // exists is loaded. If no folder holds either file, nullptr is returned.
        for (const QString &folder : folders)
            for (const QString &candidate : {file, withSuffix})
                if (QFile::exists(QDir(folder).filePath(candidate)))
                    return loadModuleLib(od(QDir(folder).filePath(candidate)), silent);
        return nullptr;
    }
};

// Answers prompts with the next scripted input and records prompts and output.
class RecordingIO : public OdEdUserIO
{
public:
    QStringList inputs;
    QString prompt;
    QString keywords;
    // -2 marks that getKeyword has not been called since the object was made.
    int defaultIndex = -2;
    // When 0 or more, getKeyword answers this index without asking.
    int forcedAnswer = -1;
    QStringList lines;

    OdString getString(const OdString &, int, const OdString &) override
    {
        // When the scripted inputs run out, the command sees a cancel, so a command that asks more
        // than the test scripted ends as cancelled instead of blocking.
        if (inputs.isEmpty())
            throw OdEdCancel();
        return od(inputs.takeFirst());
    }
    void putString(const OdString &text) override { lines << qs(text); }
    int getKeyword(const OdString &promptText, const OdString &keywordList, int defaultAnswer, int options,
                   OdRxObject *tracker) override
    {
        // The prompt, keyword list and default are recorded before answering, so they can be
        // compared even when the answer is forced.
        prompt = qs(promptText);
        keywords = qs(keywordList);
        defaultIndex = defaultAnswer;
        if (forcedAnswer >= 0)
            return forcedAnswer;
        // Otherwise the base class handles the keyword choice.
        return OdEdUserIO::getKeyword(promptText, keywordList, defaultAnswer, options, tracker);
    }
};

class TestContext : public OdEdCommandContext
{
public:
    // Neither pointer is owned; run() sets database before each command.
    OdEdUserIO *io = nullptr;
    OdRxObject *database = nullptr;
    OdEdUserIO *userIO() override { return io; }
    OdRxObject *baseDatabase() override { return database; }
};

// Counts the refresh events it is registered for and the output lines printed before each.
class RefreshListener : public QObject
{
    Q_OBJECT
public:
    const QStringList *output = nullptr;
    QList<int> linesAtEvent;
public slots:
    // Records how many output lines had been printed when the event arrived, or -1 when no output
    // list was set.
    void refresh(const QString &, const QString &) { linesAtEvent << (output ? output->size() : -1); }
};

// A view system with one view for every database; counts the refreshes.
class FakeViewSystem : public QObject, public IqViewSystem, public IqView
{
    Q_OBJECT
    Q_INTERFACES(IqViewSystem)
public:
    int refreshes = 0;
    OdRxObject *viewed = nullptr;
    // The object is its own only view: viewOfDatabase remembers the database and returns this, and
    // refresh() only counts the calls.
    IqView *viewAtPoint(const QPoint &, bool, bool) override { return nullptr; }
    IqView *viewOfDatabase(OdRxObject *database, const QString &, int) override
    {
        viewed = database;
        return this;
    }
    void updateViews(OdRxObject *) override {}
    OdRxObject *database() override { return viewed; }
    QWidget *widget() override { return nullptr; }
    bool screenToWorld(const QPoint &, int, double *, int) override { return false; }
    void refresh(int) override { ++refreshes; }
    QColor backgroundColor() const override { return Qt::white; }
};

// Registers a test object for the length of a test.
class Registration
{
public:
    // Registering in the constructor and unregistering in the destructor ties the registration to
    // the scope, so a failed comparison that returns early still unregisters the object.
    Registration(const QString &key, QObject *object) : m_key(key), m_object(object)
    {
        getIqApplication()->registerObject(key, object);
    }
    ~Registration() { getIqApplication()->unregisterObject(m_key, m_object); }

private:
    QString m_key;
    QObject *m_object;
};

// Opens the URLs it is handed instead of the desktop.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // The slot name "open" is the one passed to QDesktopServices::setUrlHandler, which calls it
    // with each URL instead of starting a program.
    void open(const QUrl &url) { opened << url; }
};

// Loaded once from the Qt resource in initTestCase.
const QString kAppPropsDocument = QStringLiteral("qrc:/odq_props.xml");

} // namespace

class CommandsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void moduleRegistersTenCommands();
    void moduleFlags_data();
    void moduleFlags();
    void failedInitLeavesNothingRegistered();
    void freedModuleLeavesNoCommand();
    void staticModuleReferences();
    void databaseKindName();

    void drawingChecks_data();
    void drawingChecks();
    void plottingDialogs_data();
    void plottingDialogs();
    void layoutsManagerKeepsOrRestores_data();
    void layoutsManagerKeepsOrRestores();
    void printWithoutMainWindow();
    void printRunsPlot_data();
    void printRunsPlot();

    void resetVars_data();
    void resetVars();
    void resetVarsAnswerOutsideList();
    void resetVarsAlreadyDone();
    void restoredNameLines_data();
    void restoredNameLines();
    void toolbarSizeEvent_data();
    void toolbarSizeEvent();

    void meretonLink_data();
    void meretonLink();

    void customizationLookup_data();
    void customizationLookup();
    void customizationTakesEvents();

private:
    // Runs the command `name` of the registered commands.
    void run(const char *name, OdRxObject *database = nullptr);
    // The database object standing for the given situation (see resetVars_data).
    OdRxObject *databaseFor(const QString &situation);

    // These objects live as members of the test and are not deleted through reference counting.
    OdStaticRxObject<FolderServices> m_services;
    OdStaticRxObject<RecordingIO> m_io;
    OdStaticRxObject<TestContext> m_context;
    OdqAppModule *m_module = nullptr;
    OdDbDatabasePtr m_drawing;
    OdRxObjectPtr m_notDrawing;
    QMap<QString, OdRxObjectPtr> m_kindDatabases;
    // Registered with the application for the whole run and unregistered in cleanupTestCase.
    QScopedPointer<OdqAppProps> m_props;
    // The plotting dialogs run through the modal seam: their class names and
    // parents, in order; each is answered with m_dialogAnswer after
    // m_dialogAction (when set) acted on it as a person would.
    QStringList m_dialogs;
    QList<QWidget *> m_dialogParents;
    int m_dialogAnswer = QDialog::Rejected;
    std::function<void(QDialog *)> m_dialogAction;
};

void CommandsTest::initTestCase()
{
    // Test mode points the standard locations at test folders, which keeps the user's real ones
    // untouched.
    QStandardPaths::setTestModeEnabled(true);
    m_services.folders = QStringList{QStringLiteral(DBMODULE_DIR)};
    // The services must hold their folders before initialisation, because module loading goes
    // through FolderServices.
    odInitialize(&m_services);
    OdqServices::applicationDir = QStringLiteral(DBMODULE_DIR);
    m_drawing = OdRxObjectImpl<OdDbDatabase>::createObject();
    m_notDrawing = OdRxObjectPtr(OdRxObjectImpl<OdRxDictionary>::createObject());
    // Each dictionary stands for a document of one kind. It is registered under "tstdb.<kind>" for
    // the whole run and removed again in cleanupTestCase.
    for (const char *kind : {"dgn", "bim", "dxf"}) {
        OdRxObjectPtr database = OdRxObjectImpl<OdRxDictionary>::createObject();
        odrxSysRegistry()->putAt(OdString(L"tstdb.") + od(kind), database);
        m_kindDatabases.insert(kind, database);
    }
    m_props.reset(new OdqAppProps);
    QVERIFY(m_props->load(kAppPropsDocument));
    QVERIFY(getIqApplication()->registerObject(QStringLiteral(IqAppProps_iid), m_props.data()));
    m_context.io = &m_io;
    // Every modal request passes through here. Requests that are not dialogs get a default answer.
    // For dialogs, the class name and parent are recorded and the per-test action runs before
    // m_dialogAnswer is returned.
    vesk_qt_ui_core::setModalHandler([this](const vesk_qt_ui_core::ModalRequest &request) {
        vesk_qt_ui_core::ModalAnswer answer;
        if (request.kind != vesk_qt_ui_core::ModalKind::Dialog || !request.dialog)
            return answer;
        m_dialogs << QString::fromLatin1(request.dialog->metaObject()->className());
        m_dialogParents << request.dialog->parentWidget();
        if (m_dialogAction)
            m_dialogAction(request.dialog);
        answer.result = m_dialogAnswer;
        return answer;
    });
}

void CommandsTest::cleanupTestCase()
{
    getIqApplication()->unregisterObject(QStringLiteral(IqAppProps_iid), m_props.data());
    for (const char *kind : {"dgn", "bim", "dxf"})
        odrxSysRegistry()->remove(OdString(L"tstdb.") + od(kind));
}

void CommandsTest::init()
{
    // Scripted state is cleared, and forcedAnswer goes back to -1 so getKeyword stops forcing an
    // answer.
    m_io.inputs.clear();
    m_io.lines.clear();
    m_io.prompt.clear();
    m_io.forcedAnswer = -1;
    m_dialogs.clear();
    m_dialogParents.clear();
    m_dialogAnswer = QDialog::Rejected;
    m_dialogAction = nullptr;
    // Both variable stores go back to their defaults, so each resetvars test knows exactly which
    // variables it changed; resetVarsAlreadyDone relies on this.
    odqServices().resetRegSysVars();
    m_props->resetVars();
    // Each test gets a fresh module with its commands registered; cleanup() removes and frees it.
    m_module = OdqAppModule::create();
    m_module->initApp();
}

void CommandsTest::cleanup()
{
    // m_module is null when a test already freed the module, as freedModuleLeavesNoCommand does,
    // or when printRunsPlot called cleanup() itself.
    if (m_module) {
        m_module->uninitApp();
        m_module->deleteModuleObject();
        m_module = nullptr;
    }
}

void CommandsTest::run(const char *name, OdRxObject *database)
{
    // The lookup is by global name across all groups. QVERIFY2 returns only from run(), so after a
    // missing command the caller goes on.
    OdEdCommandPtr command = odedRegCmds()->lookupCmd(OdString(QString::fromLatin1(name).toStdWString()));
    QVERIFY2(!command.isNull(), name);
    m_context.database = database;
    command->execute(&m_context);
}

OdRxObject *CommandsTest::databaseFor(const QString &situation)
{
    // "no module" stands for a real drawing, for which no module is registered (databaseKindName
    // checks this). An unknown situation yields a null pointer from value().
    if (situation == "no drawing")
        return nullptr;
    if (situation == "no module")
        return m_drawing.get();
    return m_kindDatabases.value(situation).get();
}

// ------------------------------------------------------------------ module

void CommandsTest::moduleRegistersTenCommands()
{
    // The expected list is in registration order, so a change in order fails the comparison.
    const QStringList names{"plot",      "pagesetup",     "print", "preview",      "plotstylemanager",
                            "layoutsmanager", "publish", "resetvars", "about", "Mereton_link"};
    QStringList registered;
    for (const OdEdCommandPtr &command : odedRegCmds()->commands()) {
        if (qs(command->groupName()) != "OdqAppModule")
            continue;
        registered << qs(command->globalName());
        // Each command of the group has equal local and global names and refers back to the module
        // that made it.
        QCOMPARE(qs(command->localName()), qs(command->globalName()));
        QCOMPARE(static_cast<OdqCommand *>(command.get())->module(), m_module);
    }
    QCOMPARE(registered, names);
    QCOMPARE(qs(m_module->moduleName()), QStringLiteral("OdqAppModule"));

    // After uninitApp no command of the group may remain registered.
    m_module->uninitApp();
    for (const OdEdCommandPtr &command : odedRegCmds()->commands())
        QVERIFY2(qs(command->groupName()) != "OdqAppModule", qPrintable(qs(command->globalName())));
}

void CommandsTest::moduleFlags_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("flags");
    const int noUndoMarker = 0x01000000;
    QTest::newRow("plot") << "plot" << 0;
    QTest::newRow("pagesetup") << "pagesetup" << noUndoMarker;
    QTest::newRow("print") << "print" << 0;
    QTest::newRow("preview") << "preview" << noUndoMarker;
    QTest::newRow("plotstylemanager") << "plotstylemanager" << noUndoMarker;
    QTest::newRow("layoutsmanager") << "layoutsmanager" << 0;
    QTest::newRow("publish") << "publish" << noUndoMarker;
    QTest::newRow("resetvars") << "resetvars" << noUndoMarker;
    QTest::newRow("about") << "about" << noUndoMarker;
    QTest::newRow("Mereton_link") << "Mereton_link" << noUndoMarker;
}

void CommandsTest::moduleFlags()
{
    QFETCH(QString, name);
    QFETCH(int, flags);
    OdEdCommandPtr command = odedRegCmds()->lookupCmd(od(name), OdString(L"OdqAppModule"));
    QVERIFY(!command.isNull());
    QCOMPARE(command->flags(), flags);
}

// A clash part-way through takes back what the module had added, and leaves the other command.
void CommandsTest::failedInitLeavesNothingRegistered()
{
    // The test's own module steps aside first, so the foreign "about" command, whose group is
    // counted as the module's, is the only one left.
    m_module->uninitApp();
    OdStaticRxObject<OdqCmd_About> foreign;
    odedRegCmds()->addCommand(&foreign);
    OdqAppModule *second = OdqAppModule::create();
    // Initialising the second module clashes at "about" and throws. The commands it had already
    // added must be removed again, leaving a count of 1: the foreign command.
    QVERIFY_EXCEPTION_THROWN(second->initApp(), OdError);
    int ours = 0;
    for (const OdEdCommandPtr &command : odedRegCmds()->commands())
        ours += qs(command->groupName()) == "OdqAppModule";
    QCOMPARE(ours, 1);
    QCOMPARE(odedRegCmds()->lookupCmd(OdString(L"about")).get(), static_cast<OdEdCommand *>(&foreign));
    // Uninitialising the failed module must not remove the command it did not add.
    second->uninitApp();
    QCOMPARE(odedRegCmds()->lookupCmd(OdString(L"about")).get(), static_cast<OdEdCommand *>(&foreign));
    second->deleteModuleObject();
    // The foreign command lives on the stack, so the test removes it before it goes out of scope.
    odedRegCmds()->removeCmd(OdString(L"OdqAppModule"), OdString(L"about"));
}

void CommandsTest::freedModuleLeavesNoCommand()
{
    // Freeing the module alone, without uninitApp, must leave none of its commands; cleanup() then
    // skips the null module.
    m_module->deleteModuleObject();
    m_module = nullptr;
    QVERIFY(odedRegCmds()->lookupCmd(OdString(L"plot"), OdString(L"OdqAppModule")).isNull());
}

// References only count: the module lives until deleteModuleObject.
void CommandsTest::staticModuleReferences()
{
    // A scoped smart pointer raises the count by one and lowers it again. Two releases below the
    // current count must not free the module or its commands, and the two addRef calls restore the
    // count for cleanup().
    const long before = m_module->numRefs();
    {
        OdRxModulePtr held(m_module);
        QCOMPARE(m_module->numRefs(), before + 1);
    }
    QCOMPARE(m_module->numRefs(), before);
    m_module->release();
    m_module->release();
    QVERIFY(!odedRegCmds()->lookupCmd(OdString(L"resetvars"), OdString(L"OdqAppModule")).isNull());
    m_module->addRef();
    m_module->addRef();
}

void CommandsTest::databaseKindName()
{
    // kindName(true) gives the lower-case kind name and kindName(false) the upper-case one.
    OdDbDatabaseModulePtr module =
        OdDbDatabaseModule::cast(getIqApplication()->moduleForObject(m_kindDatabases.value("dgn")));
    QVERIFY(!module.isNull());
    QCOMPARE(qs(module->kindName(true)), QStringLiteral("dgn"));
    QCOMPARE(qs(module->kindName(false)), QStringLiteral("DGN"));
    QVERIFY(!getIqApplication()->moduleForObject(m_drawing.get()));
}

// ------------------------------------------------------------------ plotting

void CommandsTest::drawingChecks_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("database");
    QTest::addColumn<int>("code");
    // Each of the six plotting commands is run with no database and with a database that is not a
    // drawing; plot is also run on a drawing with no view system registered.
    for (const char *command : {"plot", "pagesetup", "preview", "plotstylemanager", "layoutsmanager", "publish"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 without drawing").arg(command))) << command << "none" << 122;
        QTest::newRow(qPrintable(QStringLiteral("%1 on another database").arg(command))) << command << "other" << 3;
    }
    QTest::newRow("plot without view system") << "plot" << "drawing" << 4;
}

void CommandsTest::drawingChecks()
{
    QFETCH(QString, command);
    QFETCH(QString, database);
    QFETCH(int, code);
    OdRxObject *object = database == "drawing" ? m_drawing.get()
                         : database == "other" ? m_notDrawing.get()
                                               : nullptr;
    // -1 means nothing was thrown, and a row expecting a code then fails.
    int thrown = -1;
    try {
        run(qPrintable(command), object);
    } catch (const OdError &e) {
        thrown = e.code();
    }
    QCOMPARE(thrown, code);
}

void CommandsTest::plottingDialogs_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("refreshes"); // of the drawing's view
    QTest::newRow("plot accepted") << "plot" << "QPageSetupDlg" << int(QDialog::Accepted) << 1;
    QTest::newRow("plot cancelled") << "plot" << "QPageSetupDlg" << int(QDialog::Rejected) << 1;
    QTest::newRow("pagesetup") << "pagesetup" << "QPlotSetManagerDlg" << int(QDialog::Accepted) << 0;
    QTest::newRow("preview") << "preview" << "QPlotPreviewDlg" << int(QDialog::Rejected) << 0;
    QTest::newRow("plotstylemanager") << "plotstylemanager" << "QPlotStyleManagerDlg" << int(QDialog::Rejected) << 0;
    QTest::newRow("layoutsmanager") << "layoutsmanager" << "QLayoutsManDlg" << int(QDialog::Accepted) << 0;
    QTest::newRow("publish") << "publish" << "QPublishDlg" << int(QDialog::Rejected) << 0;
}

void CommandsTest::plottingDialogs()
{
    QFETCH(QString, command);
    QFETCH(QString, dialog);
    QFETCH(int, answer);
    QFETCH(int, refreshes);
    FakeViewSystem viewSystem;
    Registration registration(QStringLiteral(IqViewSystem_iid), &viewSystem);
    // The drawing holds the layouts "Model", "Layout1" and "Layout2", as
    // layoutsManagerKeepsOrRestores reads them back.
    OdDbDatabasePtr drawing = readBytes(drawingWithLayouts());
    QString pageSetupLayout;
    int callFrom = -1;
    m_dialogAnswer = answer;
    // For the page setup dialog, the action records which caller opened it and the name of the
    // layout its plot settings belong to.
    m_dialogAction = [&](QDialog *shown) {
        if (auto *pageSetup = qobject_cast<QPageSetupDlg *>(shown)) {
            callFrom = pageSetup->callFrom();
            OdDbLayoutPtr layout = OdDbLayout::cast(pageSetup->plotSettings());
            pageSetupLayout = layout.isNull() ? QString() : qs(layout->getLayoutName());
        }
    };
    // A plot dialog left without OK cancels the command.
    bool cancelled = false;
    try {
        run(qPrintable(command), drawing.get());
    } catch (const OdEdCancel &) {
        cancelled = true;
    }
    // Only plot cancels when its dialog is not accepted; the other dialogs end their commands
    // normally whatever the answer.
    QCOMPARE(cancelled, command == "plot" && answer != QDialog::Accepted);
    QCOMPARE(m_dialogs, QStringList{dialog});
    // With no main window, each dialog is shown without a parent.
    QCOMPARE(m_dialogParents, QList<QWidget *>{nullptr});
    // Plot refreshes the drawing's view once, whether the dialog is accepted or cancelled; the
    // other commands do not refresh it.
    QCOMPARE(viewSystem.refreshes, refreshes);
    if (command == "plot") {
        QCOMPARE(viewSystem.viewed, static_cast<OdRxObject *>(drawing.get()));
        QCOMPARE(callFrom, int(QPageSetupDlg::kFromPlot));
        QCOMPARE(pageSetupLayout, QStringLiteral("Model"));
    }
}

void CommandsTest::layoutsManagerKeepsOrRestores_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("viewUpdates");
    QTest::newRow("accepted keeps the new name") << int(QDialog::Accepted) << "Renamed" << 0;
    QTest::newRow("cancelled restores the old name") << int(QDialog::Rejected) << "Layout1" << 1;
}

void CommandsTest::layoutsManagerKeepsOrRestores()
{
    QFETCH(int, answer);
    QFETCH(QString, name);
    QFETCH(int, viewUpdates);
    OdDbDatabasePtr drawing = readBytes(drawingWithLayouts());
    int updates = 0;
    // Only updates of this drawing are counted.
    vesk_plot::setViewUpdateHandler([&](OdDbDatabase *database) { updates += database == drawing.get(); });
    m_dialogAnswer = answer;
    // The second list entry is the first layout after "Model"; renaming it as a person would shows
    // whether the answer keeps or undoes the edit.
    m_dialogAction = [](QDialog *shown) {
        auto *manager = qobject_cast<QLayoutsManDlg *>(shown);
        QVERIFY(manager);
        QCOMPARE(manager->layoutList()->item(1)->text(), QStringLiteral("Layout1"));
        manager->layoutList()->item(1)->setText(QStringLiteral("Renamed"));
    };
    run("layoutsmanager", drawing.get());
    vesk_plot::setViewUpdateHandler(nullptr);
    QStringList names;
    for (const OdDbObjectId &id : drawing->layoutIds())
        names << qs(OdDbLayout::cast(id.openObject())->getLayoutName());
    // Accepting keeps the new name. Cancelling restores "Layout1" and updates the view once.
    QCOMPARE(names, (QStringList{"Model", name, "Layout2"}));
    QCOMPARE(updates, viewUpdates);
}

void CommandsTest::printWithoutMainWindow()
{
    // With no main window active, print must return quietly for both no database and a database
    // that is not a drawing.
    QVERIFY(!qobject_cast<OdqMainWindow *>(getIqApplication()->activeMainWindow()));
    run("print", nullptr);
    run("print", m_notDrawing.get());
}

void CommandsTest::printRunsPlot_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<int>("code");
    QTest::newRow("without drawing") << "none" << 122;
    QTest::newRow("on another database") << "other" << 3;
    QTest::newRow("without view system") << "drawing" << 4;
    // The plot dialog, answered with Cancel, cancels the command.
    QTest::newRow("plots") << "view system" << int(eUserBreak);
}

// With a main window, "print" fails exactly as "plot" does.
void CommandsTest::printRunsPlot()
{
    QFETCH(QString, database);
    QFETCH(int, code);
    // The window makes its own command module: this test's one steps aside.
    cleanup();
    // Prepending makes this folder win the search. At the end it is removed and the console module
    // is unloaded.
    m_services.folders.prepend(QStringLiteral(SILENT_CONSOLE_DIR));
    {
        OdqMainWindow window;
        QVERIFY(window.isInitialized());
        if (!window.getAppModule())
            QSKIP("the main window makes no command module");
        FakeViewSystem viewSystem;
        OdDbDatabasePtr drawing = readBytes(drawingWithLayouts());
        QScopedPointer<Registration> registration;
        if (database == "view system")
            registration.reset(new Registration(QStringLiteral(IqViewSystem_iid), &viewSystem));
        OdRxObject *object = database == "drawing" ? m_drawing.get()
                             : database == "other" ? m_notDrawing.get()
                             : database == "view system" ? drawing.get()
                                                         : nullptr;
        int thrown = -1;
        try {
            run("print", object);
        } catch (const OdError &e) {
            thrown = e.code();
        }
        QCOMPARE(thrown, code);
        // In this row the dialog gets the default answer set in init(), Rejected, and the command
        // ends as a user break.
        if (code == eUserBreak) {
            // With the main window, page setup edits in the application's plot dialog.
            QCOMPARE(m_dialogs, QStringList{"OdqPlotDialog"});
            QCOMPARE(m_dialogParents, QList<QWidget *>{&window});
            QCOMPARE(viewSystem.refreshes, 1);
        } else {
            QVERIFY(m_dialogs.isEmpty());
        }
    }
    m_services.folders.removeFirst();
    odrxDynamicLinker()->unloadModule(OdString(L"ztConsole.dll"));
}

// ------------------------------------------------------------------ resetvars

void CommandsTest::resetVars_data()
{
    QTest::addColumn<QString>("situation"); // "no drawing", "no module" or the module's kind
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("keywords");
    QTest::addColumn<int>("defaultIndex");
    QTest::addColumn<QStringList>("restored"); // output lines after the header

    // Each group has one changed variable: OSMODE (registry), METER (application)
    // and <KIND>VAR (the module's document).
    const QString prompt = QStringLiteral("Enter group of registry variables to restore [%1]<%2>");
    // The prompt has two placeholders. The first arg() fills the keyword list, and the second, in
    // each row, fills the default, e.g. "<app>".
    const QString plain = prompt.arg("ALl/Dwg/App");
    // The default index points at "App" with no drawing, at "Dwg" for a drawing without a module,
    // and at the kind's own keyword for dgn and bim.
    QTest::newRow("no drawing, default") << "no drawing" << "" << plain.arg("app") << "ALl Dwg App" << 2
                                         << QStringList{"  METER"};
    QTest::newRow("no drawing, dwg") << "no drawing" << "d" << plain.arg("app") << "ALl Dwg App" << 2
                                     << QStringList{"  OSMODE"};
    // "AL" matches the keyword "ALl". Names share a line in columns: "  OSMODE" plus 16 blanks
    // puts METER at column 24.
    QTest::newRow("no drawing, all") << "no drawing" << "AL" << plain.arg("app") << "ALl Dwg App" << 2
                                     << QStringList{"  OSMODE" + QString(16, ' ') + "METER"};
    QTest::newRow("no module, default") << "no module" << "" << plain.arg("dwg") << "ALl Dwg App" << 1
                                        << QStringList{"  OSMODE"};
    QTest::newRow("no module, app") << "no module" << "app" << plain.arg("dwg") << "ALl Dwg App" << 1
                                    << QStringList{"  METER"};
    const QString dgn = prompt.arg("ALl/DWg/DGn/App").arg("dgn");
    QTest::newRow("dgn, default") << "dgn" << "" << dgn << "ALl DWg DGn App" << 2 << QStringList{"  DGNVAR"};
    // Abbreviations such as "ap" or "dw" and upper-case input such as "APP" pick the matching
    // keyword.
    QTest::newRow("dgn, app") << "dgn" << "ap" << dgn << "ALl DWg DGn App" << 2 << QStringList{"  METER"};
    QTest::newRow("dgn, dwg") << "dgn" << "dw" << dgn << "ALl DWg DGn App" << 2 << QStringList{"  OSMODE"};
    QTest::newRow("dgn, all") << "dgn" << "all" << dgn << "ALl DWg DGn App" << 2
                              << QStringList{"  OSMODE" + QString(16, ' ') + "DGNVAR" + QString(16, ' ') + "METER"};
    const QString bim = prompt.arg("ALl/Dwg/Bim/App").arg("bim");
    QTest::newRow("bim, default") << "bim" << "" << bim << "ALl Dwg Bim App" << 2 << QStringList{"  BIMVAR"};
    QTest::newRow("bim, app") << "bim" << "APP" << bim << "ALl Dwg Bim App" << 2 << QStringList{"  METER"};
    // A module of another kind offers the plain keywords; its default is the last of them.
    QTest::newRow("other kind, default") << "dxf" << "" << plain.arg("app") << "ALl Dwg App" << 2
                                         << QStringList{"  METER"};
    QTest::newRow("other kind, all") << "dxf" << "al" << plain.arg("app") << "ALl Dwg App" << 2
                                     << QStringList{"  OSMODE" + QString(16, ' ') + "METER"};
}

void CommandsTest::resetVars()
{
    QFETCH(QString, situation);
    QFETCH(QString, input);
    QFETCH(QString, prompt);
    QFETCH(QString, keywords);
    QFETCH(int, defaultIndex);
    QFETCH(QStringList, restored);

    // Each group gets one changed value, so the restored list shows which groups were reset.
    odqServices().setOSMODE(4133);
    QVERIFY(m_props->set(OdString(L"Vars/meter"), OdVariant(OdInt32(0))));
    m_io.inputs = QStringList{input};
    run("resetvars", databaseFor(situation));
    QCOMPARE(m_io.prompt, prompt);
    QCOMPARE(m_io.keywords, keywords);
    QCOMPARE(m_io.defaultIndex, defaultIndex);
    QCOMPARE(m_io.lines, QStringList{"  The next variables were restored to default values:"} + restored);
    // What was not chosen keeps its value.
    QCOMPARE(odqServices().getOSMODE() == 4133, !restored.join(' ').contains("OSMODE"));
    QCOMPARE(m_props->toInt(OdString(L"Vars/meter"), -1) == 0, !restored.join(' ').contains("METER"));
}

void CommandsTest::resetVarsAnswerOutsideList()
{
    odqServices().setOSMODE(4133);
    // Index 4 lies past the four dgn keywords (0 to 3). The command must throw, restore nothing
    // and print nothing.
    m_io.forcedAnswer = 4;
    int thrown = -1;
    try {
        run("resetvars", m_kindDatabases.value("dgn").get());
    } catch (const OdError &e) {
        thrown = e.code();
    }
    QCOMPARE(thrown, 3);
    QCOMPARE(int(odqServices().getOSMODE()), 4133);
    QVERIFY(m_io.lines.isEmpty());
}

void CommandsTest::resetVarsAlreadyDone()
{
    // init() already restored every default, so choosing all finds nothing to restore and prints
    // only the one line.
    m_io.inputs = QStringList{"all"};
    run("resetvars", nullptr);
    QCOMPARE(m_io.lines, QStringList{"  Alredy done."});
}

void CommandsTest::restoredNameLines_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("none") << QStringList{} << QStringList{};
    QTest::newRow("one") << QStringList{"OSMODE"} << QStringList{"  OSMODE"};
    const QString a(22, 'A');
    // Names start at columns 2, 24 and 46, three to a line: "  ONE" plus 19 blanks puts TWO at 24,
    // and TWO plus 19 blanks puts THREE at 46.
    QTest::newRow("seven names, three lines")
        << QStringList{"ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX", "SEVEN"}
        << QStringList{"  ONE" + QString(19, ' ') + "TWO" + QString(19, ' ') + "THREE",
                       "  FOUR" + QString(18, ' ') + "FIVE" + QString(18, ' ') + "SIX", "  SEVEN"};
    // A name that reaches the next column moves the following name to one blank after it. The 22
    // A's end at column 24, so B lands at 25, and C still lands at column 46.
    QTest::newRow("first name of 22 characters") << QStringList{a, "B", "C"}
                                                 << QStringList{"  " + a + " B" + QString(20, ' ') + "C"};
    // A name running past the third column pushes the next name to one blank after it: 30 B's from
    // column 24 put C at 55, still on the same line.
    QTest::newRow("second name past the third column")
        << QStringList{"A", QString(30, 'B'), "C"}
        << QStringList{"  A" + QString(21, ' ') + QString(30, 'B') + " C"};
}

void CommandsTest::restoredNameLines()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, lines);
    OdArray<OdString> list;
    for (const QString &name : names)
        list.append(od(name));
    // The "::" calls the free function, not the test slot of the same name.
    const QStringList result = ::restoredNameLines(list);
    QCOMPARE(result, lines);
}

void CommandsTest::toolbarSizeEvent_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("linesBeforeEvent"); // header included
    // The application variables that change: IFCVIEW, LARGETOOLBARS, METER.
    QTest::newRow("second column of the first line") << "app" << 2;
    // OSMODE first pushes LARGETOOLBARS into the third column.
    QTest::newRow("third column of the first line") << "all" << 2;
}

void CommandsTest::toolbarSizeEvent()
{
    QFETCH(QString, input);
    QFETCH(int, linesBeforeEvent);
    RefreshListener listener;
    listener.output = &m_io.lines;
    // Registered under the toolbar-size refresh key, the listener's refresh slot runs when that
    // event is sent.
    Registration registration(QStringLiteral("<event-refresh:toolbarsize_changed>"), &listener);
    odqServices().setOSMODE(4133);
    // Each "key=value" pair is split at '=' and set as a string value.
    for (const char *change : {"Vars/meter=2", "Vars/largetoolbars=true", "Vars/ifcview=SWI"}) {
        const QStringList parts = QString::fromLatin1(change).split('=');
        QVERIFY(m_props->set(od(parts[0]), OdVariant(od(parts[1]))));
    }
    m_io.inputs = QStringList{input};
    run("resetvars", nullptr);
    // The event must arrive exactly once, after the header and the first line of names have been
    // printed.
    QCOMPARE(listener.linesAtEvent, QList<int>{linesBeforeEvent});
    QVERIFY(m_io.lines.join('\n').contains("LARGETOOLBARS"));
}

// ------------------------------------------------------------------ Mereton_link

void CommandsTest::meretonLink_data()
{
    QTest::addColumn<QVariant>("setting"); // invalid: nothing stored
    QTest::addColumn<bool>("nobody");      // a run without a person
    QTest::addColumn<QString>("opened");   // empty: nothing opened
    QTest::addColumn<QString>("error");    // the command's error, empty for none
    QTest::addColumn<QString>("said");     // what it prints, empty for nothing
    const QString notHttps = QStringLiteral("The web site address \"%1\" is not an https: address; nothing was opened.");
    QTest::newRow("default address") << QVariant() << false << "https://www.mereton.example/" << "" << "";
    QTest::newRow("https address") << QVariant("https://quadrel.mereton.example/start") << false
                                   << "https://quadrel.mereton.example/start" << "" << "";
    QTest::newRow("file url") << QVariant("file:///etc/passwd") << false << "" << notHttps.arg("file:///etc/passwd") << "";
    QTest::newRow("local path") << QVariant("/usr/bin/xterm") << false << "" << notHttps.arg("/usr/bin/xterm") << "";
    QTest::newRow("plain http") << QVariant("http://www.mereton.example/") << false << ""
                                << notHttps.arg("http://www.mereton.example/") << "";
    QTest::newRow("https without host") << QVariant("https:///tmp/x") << false << "" << notHttps.arg("https:///tmp/x")
                                        << "";
    QTest::newRow("nobody to read it") << QVariant() << true << "" << ""
                                       << "Nobody can read the web site in this run: no browser is started.";
}

// An address that cannot be opened is the command's error (a failure of a
// run); with nobody to read the site nothing is started.
void CommandsTest::meretonLink()
{
    QFETCH(QVariant, setting);
    QFETCH(bool, nobody);
    QFETCH(QString, opened);
    QFETCH(QString, error);
    QFETCH(QString, said);
    // QSettings uses the organisation and application names set in main().
    QSettings settings;
    if (setting.isValid())
        settings.setValue("Links/mereton", setting);
    else
        settings.remove("Links/mereton");
    UrlRecorder recorder;
    // Sending the three schemes to the recorder means any URL the command hands to
    // QDesktopServices shows up in opened instead of starting a program.
    for (const char *scheme : {"https", "http", "file"})
        QDesktopServices::setUrlHandler(scheme, &recorder, "open");
    vesk_qt_ui_core::setNonInteractive(nobody);
    QString thrown;
    try {
        run("Mereton_link", nullptr);
    } catch (const OdError &e) {
        thrown = qs(e.description());
    }
    // The flag, handlers and setting are restored before the comparisons, so a failed comparison
    // leaves no state for later tests.
    vesk_qt_ui_core::setNonInteractive(false);
    for (const char *scheme : {"https", "http", "file"})
        QDesktopServices::unsetUrlHandler(scheme);
    settings.remove("Links/mereton");
    QCOMPARE(thrown, error);
    QCOMPARE(m_io.lines, said.isEmpty() ? QStringList() : QStringList{said});
    QCOMPARE(recorder.opened, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)});
}

// ------------------------------------------------------------------ customization

void CommandsTest::customizationLookup_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("module with suffix") << "C:/x/menus_kvd.dll";
    QTest::newRow("windows separators") << "C:\\x\\menus_kvd.dll";
    QTest::newRow("no suffix") << "menus";
    QTest::newRow("empty") << "";
}

void CommandsTest::customizationLookup()
{
    QFETCH(QString, path);
    OdqCustomization customization;
    // Every path, the empty one included, gives an empty result both from a fresh customization
    // and through the application.
    QCOMPARE(customization.lookupCuiByFileName(path), QString());
    QCOMPARE(getIqApplication()->lookupCuiByFileName(path), QString());
}

void CommandsTest::customizationTakesEvents()
{
    IqApplication *app = getIqApplication();
    // Made on the heap so it can be deleted while still registered; the loop checks that
    // construction alone registered it for the six refresh events.
    auto *customization = new OdqCustomization;
    for (const char *event : {"database_changed", "dwg_layout_changed", "dwg_cvport_changed", "appvar_changed",
                              "drawing_history_changed", "toolbarsize_changed"}) {
        const QString key = QStringLiteral("<event-refresh:%1>").arg(event);
        QVERIFY2(app->objects(key).contains(customization), event);
        // The leading "1" is the code Qt's SLOT() macro puts before a slot signature.
        app->refreshObjects(key, QString(), "1refresh(const QString&, const QString&)");
    }
    delete customization;
    // The registry's guarded pointer is null now: the event reaches nobody and harms nothing.
    app->refreshObjects(QStringLiteral("<event-refresh:appvar_changed>"), QString(),
                        "1refresh(const QString&, const QString&)");
}

int main(int argc, char *argv[])
{
    // The application object must exist before any test calls getIqApplication(). The names set
    // next determine where QSettings stores the link setting.
    OdqApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Mereton");
    QCoreApplication::setApplicationName("QuadrelCommandsTest");
    CommandsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_commands.moc"
