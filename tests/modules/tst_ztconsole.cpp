// Loads the console module through the platform's dynamic linker into a small
// application of the test's own, and drives it as the application and the user do.
#include "EventWait.h"
#include "SampleDrawing.h"
#include "TestApplication.h"

#include <IqConsole.h>
#include <IqRunEvents.h>

#include <DbHostAppServices.h>
#include <EdCommand.h>
#include <OdCancelRequest.h>
#include <QVeskModal.h>
#include <RxDynamicLinker.h>

#include <QCloseEvent>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMultiHash>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const OdChar kConsoleFile[] = L"ztConsole.dll";
const OdChar kTestGroup[] = L"ztConsoleTest";

OdString od(const QString &text)
{
    return OdString(text.toStdWString());
}

QString qs(const OdString &text)
{
    return QString::fromStdWString(text.str());
}

// The UTF-16 code units of `text` (whatever they are) after a byte-order mark.
QByteArray utf16(const QString &text, bool bigEndian)
{
    QByteArray bytes(bigEndian ? "\xFE\xFF" : "\xFF\xFE");
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        bytes.append(bigEndian ? high : low).append(bigEndian ? low : high);
    }
    return bytes;
}

// An undo store of the simplest kind: whole records on a stack.
class StackUndoStore : public OdDbUndoController
{
public:
    void pushRecord(OdStreamBuf *source, OdUInt64 length, OdUInt32 options) override
    {
        std::string bytes(size_t(length), '\0');
        if (length)
            source->getBytes(&bytes[0], OdUInt32(length));
        m_records.push_back({options, bytes});
    }
    bool hasRecords() const override { return !m_records.empty(); }
    OdUInt32 popRecord(OdStreamBuf *target) override
    {
        if (m_records.empty())
            throw OdError(eEndOfFile);
        const auto record = m_records.back();
        m_records.pop_back();
        target->putBytes(record.second.data(), OdUInt32(record.second.size()));
        return record.first;
    }
    OdRxIteratorPtr newIterator() override { return OdRxIteratorPtr(); }
    void clearRecords() override { m_records.clear(); }

private:
    std::vector<std::pair<OdUInt32, std::string>> m_records;
};

// Drawing services whose file dialog answers as the test says ("" cancels)
// and notes what it was asked, and whose drawings record their changes for undo.
class DialogServices : public OdDbHostAppServices
{
public:
    QStringList answers;
    QStringList requests; // "flags|caption|default extension|file name|filter"
    OdString fileDialog(int flags, const OdString &caption, const OdString &defExt, const OdString &fileName,
                        const OdString &filter) override
    {
        requests << QStringList{QString::number(flags), qs(caption), qs(defExt), qs(fileName), qs(filter)}.join('|');
        const QString answer = answers.isEmpty() ? QString() : answers.takeFirst();
        if (answer.isEmpty())
            throw OdEdCancel();
        return od(answer);
    }
    OdDbUndoControllerPtr newUndoController() override { return OdRxObjectImpl<StackUndoStore>::createObject(); }
};

} // namespace

// A main window that, like the application's, refuses to close while
// drawings are open (asking the console to quit when it may close them) and
// unloads the console module when it closes.
class TestMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    bool unloadConsoleOnClose = false;
    int closeRequests = 0;
    int refusals = 0;
    bool consoleUnloaded = false;

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override
    {
        IqConsole *console = getIqConsole();
        const QList<OdRxObject *> open = console ? console->openDatabases() : QList<OdRxObject *>();
        if (!open.isEmpty()) {
            ++refusals;
            if (!console->queryDatabaseState(open.first()))
                console->postCommand(QStringLiteral("^C^C quit"), true, nullptr, 0);
            event->ignore();
            return;
        }
        ++closeRequests;
        if (unloadConsoleOnClose)
            consoleUnloaded = odrxDynamicLinker()->unloadModule(OdString(kConsoleFile));
        QMainWindow::closeEvent(event);
        emit closed();
    }
};

// A command of the test on the platform command stack.
class TestCommand : public OdEdCommand
{
public:
    TestCommand(const OdChar *name, std::function<void(OdEdCommandContext *)> body)
        : m_name(name)
        , m_body(std::move(body))
    {
    }
    const OdString groupName() const override { return OdString(kTestGroup); }
    const OdString globalName() const override { return m_name; }
    void execute(OdEdCommandContext *context) override { m_body(context); }

private:
    OdString m_name;
    std::function<void(OdEdCommandContext *)> m_body;
};

class ZtConsoleTest : public QObject
{
    Q_OBJECT
public:
    explicit ZtConsoleTest(TestApplication *app) : m_app(app) {}

public slots:
    // Each prompt of the console takes the next action from the queue, run
    // inside the prompt's own event loop; without one the prompt is cancelled
    // with Esc, so that no test can wait for a person.
    void onPrompt(const QString &prompt)
    {
        m_prompts.append(prompt);
        std::function<void()> action = m_actions.isEmpty() ? [this] { pressKey(Qt::Key_Escape); } : m_actions.takeFirst();
        QMetaObject::invokeMethod(this, action, Qt::QueuedConnection);
    }

private slots:
    void initTestCase();
    void init();
    void registersConsoleAndPanel();
    void builtInCommandsAreOnTheStack();
    void printing_data();
    void printing();
    void printingFromAnotherThread();
    void echo();
    void answersFromCommandText_data();
    void answersFromCommandText();
    void answersFromInputLine();
    void promptThroughIdleContext();
    void typedCommandRuns();
    void messages_data();
    void messages();
    void failures_data();
    void failures();
    void postedCommandsRunInOrderOnceTheLoopRuns();
    void postedCommandWaitsForPrompt();
    void cancelPrefix_data();
    void cancelPrefix();
    void promptWithoutPersonIsCancelled_data();
    void promptWithoutPersonIsCancelled();
    void script_data();
    void script();
    void scriptThatIsNoTextFile_data();
    void scriptThatIsNoTextFile();
    void scriptFromPipe_data();
    void scriptFromPipe();
    void scriptNameWithBlanks_data();
    void scriptNameWithBlanks();
    void longLineIsShownCapped_data();
    void longLineIsShownCapped();
    void missingScript();
    void scriptRunningItself();
    void failureStopsTheScripts_data();
    void failureStopsTheScripts();
    void commandLineStopsTogether_data();
    void commandLineStopsTogether();
    void linesFromTheEventLoopWaitTheirTurn_data();
    void linesFromTheEventLoopWaitTheirTurn();
    void typedCancelEndsTheWaitForAPipe();
    void openPromptsForFile_data();
    void openPromptsForFile();
    void openDrawing_data();
    void openDrawing();
    void closeDrawings();
    void drawingsAfterAClosedOneKeepTheirNames();
    void saving_data();
    void saving();
    void changedDrawingAsks_data();
    void changedDrawingAsks();
    void closeButtonAsksOnce();
    void undoRevertsTheLastChange();
    void newDrawingAndTextScreen();
    void recoveryCopies_data();
    void recoveryCopies();
    void cancelRequestClosesOnceIdle();
    void postedTogetherRunTogether_data();
    void postedTogetherRunTogether();
    void quitClosesDrawingsAndWindow_data();
    void quitClosesDrawingsAndWindow();
    void noDrawings();
    void commandLineVisibility();
    void historyIsBounded();
    void closeDuringPromptKeepsModule();
    void quitClosesWindowAndUnloads();
    void reloadAndUnload();
    void cleanup();
    void cleanupTestCase();

private:
    IqConsole *console() const { return getIqConsole(); }
    QPlainTextEdit *history() const { return m_window->findChild<QPlainTextEdit *>(QStringLiteral("ztConsoleHistory")); }
    QLineEdit *input() const { return m_window->findChild<QLineEdit *>(QStringLiteral("ztConsoleInput")); }
    // What the console printed since the test began.
    QString output() const { return history() ? history()->toPlainText().mid(m_mark) : QString(); }
    void pressKey(Qt::Key key) { QTest::keyClick(input(), key); }
    void type(const QString &text)
    {
        input()->setText(text);
        pressKey(Qt::Key_Return);
    }
    // Queues the next answer to a prompt.
    void answerWith(const QString &text) { m_actions.append([this, text] { type(text); }); }
    void whenPrompted(std::function<void()> action) { m_actions.append(std::move(action)); }
    // Posts "stoploop" and runs an event loop until it has run; with
    // `fromTheLoop` it is posted from inside the loop, not as one of the
    // commands posted before the event loop ran (the command line's).
    void runPostedCommands(bool fromTheLoop = false);
    bool loadConsole();
    void addCommand(const OdChar *name, std::function<void(OdEdCommandContext *)> body)
    {
        odedRegCmds()->addCommand(OdRxObjectImpl<TestCommand>::createObject(name, std::move(body)));
    }
    // Runs `open` on each file with the drawing services in place.
    void openDrawings(const QStringList &paths)
    {
        m_app->services = &m_services;
        for (const QString &path : paths)
            console()->executeCommand(QStringLiteral("open \"%1\"").arg(path), true);
    }
    void writeFile(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), qint64(content.size()));
    }

    TestApplication *m_app;
    OdStaticRxObject<DialogServices> m_services;
    TestMainWindow *m_window = nullptr;
    QString m_bin;
    QTemporaryDir m_temp;
    int m_mark = 0;
    QStringList m_recorded;
    QStringList m_prompts;
    QList<std::function<void()>> m_actions;
    QEventLoop *m_loop = nullptr;
};

bool ZtConsoleTest::loadConsole()
{
    const OdString path = od(m_bin + QStringLiteral("/ztConsole.dll"));
    if (odrxDynamicLinker()->loadModule(path, false).isNull())
        return false;
    if (QDockWidget *panel = m_window->findChild<QDockWidget *>(QStringLiteral("ztConsoleDock")))
        connect(panel, SIGNAL(promptStarted(QString)), this, SLOT(onPrompt(QString)));
    return true;
}

void ZtConsoleTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    m_bin = qEnvironmentVariable("QD_BIN_DIR");
    QVERIFY(!m_bin.isEmpty());
    QVERIFY(m_temp.isValid());
    m_window = new TestMainWindow;
    m_window->resize(640, 480);
    m_window->show();
    m_app->mainWindow = m_window;

    QVERIFY(!console());
    QVERIFY(loadConsole());
    QVERIFY(console());

    addCommand(L"record", [this](OdEdCommandContext *context) {
        m_recorded.append(qs(context->userIO()->getString(OdString(L"Word: "))));
    });
    addCommand(L"testargs", [this](OdEdCommandContext *context) {
        OdEdUserIO *io = context->userIO();
        const OdString name = io->getString(OdString(L"Name: "));
        const int mode = io->getKeyword(OdString(L"Mode [Alpha/Beta/Gamma]: "), OdString(L"Alpha Beta Gamma"));
        m_recorded.append(qs(name) + QLatin1Char('|') + QString::number(mode));
    });
    addCommand(L"fail", [](OdEdCommandContext *) { throw OdError(OdString(L"The drawing is read-only.")); });
    addCommand(L"cancelme", [](OdEdCommandContext *) { throw OdEdCancel(); });
    // As a signal handler does.
    addCommand(L"requestcancel", [](OdEdCommandContext *) { odRequestCancel(); });
    addCommand(L"throwstd", [](OdEdCommandContext *) { throw std::runtime_error("out of paper"); });
    addCommand(L"stoploop", [this](OdEdCommandContext *) {
        if (m_loop)
            m_loop->exit();
    });
    addCommand(L"say", [](OdEdCommandContext *context) { context->userIO()->putString(OdString(L"said")); });
}

void ZtConsoleTest::init()
{
    m_mark = history() ? history()->toPlainText().size() : 0;
    m_recorded.clear();
    m_prompts.clear();
    m_actions.clear();
}

void ZtConsoleTest::cleanup()
{
    odClearCancelRequest();
    // No drawing stays open for the next test.
    if (console()) {
        for (OdRxObject *database : console()->openDatabases())
            OdDbDatabase::cast(database)->setModified(false);
        console()->executeCommand(QStringLiteral("close\nclose\nclose"), false);
    }
    m_app->services = nullptr;
    m_services.answers.clear();
    m_services.requests.clear();
    vesk_qt_ui_core::setModalHandler(vesk_qt_ui_core::ModalHandler());
    vesk_qt_ui_core::setNonInteractive(false);
    qunsetenv("QD_NONINTERACTIVE");
}

void ZtConsoleTest::runPostedCommands(bool fromTheLoop)
{
    QVERIFY(console());
    if (fromTheLoop)
        QTimer::singleShot(0, this, [this] { console()->postCommand(QStringLiteral("stoploop"), false, nullptr, 0); });
    else
        console()->postCommand(QStringLiteral("stoploop"), false, nullptr, 0);
    QEventLoop loop;
    m_loop = &loop;
    // Only a guard against a broken console: the test fails when it fires.
    QTimer guard;
    bool timedOut = false;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.exit();
    });
    guard.start(60000);
    loop.exec();
    m_loop = nullptr;
    QVERIFY2(!timedOut, "the posted commands did not run");
}

void ZtConsoleTest::registersConsoleAndPanel()
{
    QObject *object = m_app->singleObject(QStringLiteral("odq.IqConsole"));
    QVERIFY(object);
    QCOMPARE(static_cast<void *>(object->qt_metacast("odq.IqConsole")), static_cast<void *>(console()));

    auto *panel = m_window->findChild<QDockWidget *>(QStringLiteral("ztConsoleDock"));
    QVERIFY(panel);
    QCOMPARE(m_window->dockWidgetArea(panel), Qt::BottomDockWidgetArea);
    QVERIFY(history());
    QVERIFY(input());
    QVERIFY(panel->isAncestorOf(history()));
    QVERIFY(panel->isAncestorOf(input()));
    QVERIFY(console()->isCommandLineVisible());
}

void ZtConsoleTest::builtInCommandsAreOnTheStack()
{
    for (const OdChar *name : {L"open", L"close", L"script", L"view", L"quit", L"commandline", L"commandlinehide", L"help",
                               L"qsave", L"saveas", L"new", L"undo", L"textscr"}) {
        const OdEdCommandPtr command = odedRegCmds()->lookupCmd(OdString(name));
        QVERIFY2(!command.isNull(), qPrintable(qs(OdString(name))));
        QCOMPARE(qs(command->groupName()), QStringLiteral("ztConsole"));
    }
}

void ZtConsoleTest::printing_data()
{
    // Each call is "text:", "message:" or "echo:" followed by what is printed.
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("expected");
    QTest::newRow("text as it is") << QStringList{"text:a", "text:b\n"} << "ab\n";
    QTest::newRow("message is a line") << QStringList{"message:one", "message:two\n"} << "one\ntwo\n";
    QTest::newRow("message after partial text") << QStringList{"text:partial", "message:whole"} << "partial\nwhole\n";
    QTest::newRow("echo as it is") << QStringList{"echo:\nLoading 50%", "echo:\n"} << "\nLoading 50%\n";
    QTest::newRow("unicode") << QStringList{"text:\u00e9t\u00e9 \u5316\n"} << "\u00e9t\u00e9 \u5316\n";
}

void ZtConsoleTest::printing()
{
    QFETCH(QStringList, calls);
    QFETCH(QString, expected);
    console()->printMessage(QStringLiteral("start"));
    m_mark = history()->toPlainText().size();
    for (const QString &call : calls) {
        const QString kind = call.section(QLatin1Char(':'), 0, 0);
        const QString text = call.section(QLatin1Char(':'), 1);
        if (kind == QLatin1String("text"))
            console()->printText(od(text), 0);
        else if (kind == QLatin1String("message"))
            console()->printMessage(text);
        else
            console()->printEcho(od(text));
    }
    QCOMPARE(output(), expected);
}

void ZtConsoleTest::printingFromAnotherThread()
{
    IqConsole *c = console();
    std::thread worker([c] {
        c->printEcho(OdString(L"from the worker\n"));
        c->printMessage(QStringLiteral("message from the worker"));
    });
    worker.join();
    QCoreApplication::processEvents();
    QVERIFY2(output().contains(QStringLiteral("from the worker\n")), qPrintable(output()));
    QVERIFY2(output().contains(QStringLiteral("message from the worker\n")), qPrintable(output()));
}

void ZtConsoleTest::echo()
{
    console()->executeCommand(QStringLiteral("record shown"), true);
    console()->executeCommand(QStringLiteral("record hidden"), false);
    QCOMPARE(m_recorded, (QStringList{"shown", "hidden"}));
    QCOMPARE(output(), QStringLiteral("Command: record shown\n"));

    console()->executeCommand(QStringLiteral("say"), false);
    QVERIFY(output().endsWith(QStringLiteral("said\n")));
}

void ZtConsoleTest::answersFromCommandText_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("recorded");
    QTest::newRow("plain words") << "testargs foo beta" << "foo|1";
    QTest::newRow("name in capitals") << "TESTARGS foo Beta" << "foo|1";
    QTest::newRow("quoted words") << "testargs \"two words\" gamma" << "two words|2";
    QTest::newRow("keyword by its start") << "testargs foo g" << "foo|2";
    QTest::newRow("blanks around") << "   testargs   foo   alpha  " << "foo|0";
    QTest::newRow("empty quoted word") << "testargs \"\" alpha" << "|0";
    QTest::newRow("words left over are ignored") << "testargs a beta gamma" << "a|1";
}

void ZtConsoleTest::answersFromCommandText()
{
    QFETCH(QString, command);
    QFETCH(QString, recorded);
    console()->executeCommand(command, true);
    QCOMPARE(m_recorded, QStringList{recorded});
    QVERIFY(m_prompts.isEmpty());
}

void ZtConsoleTest::answersFromInputLine()
{
    answerWith(QStringLiteral("Gamma"));
    console()->executeCommand(QStringLiteral("testargs foo"), true);
    QCOMPARE(m_recorded, QStringList{"foo|2"});
    QCOMPARE(m_prompts, QStringList{"Mode [Alpha/Beta/Gamma]: "});
    QVERIFY2(output().contains(QStringLiteral("Mode [Alpha/Beta/Gamma]: Gamma\n")), qPrintable(output()));

    // Both answers typed, one after the other.
    m_recorded.clear();
    m_prompts.clear();
    answerWith(QStringLiteral("two words"));
    answerWith(QStringLiteral("a"));
    console()->executeCommand(QStringLiteral("testargs"), true);
    QCOMPARE(m_recorded, QStringList{"two words|0"});
    QCOMPARE(m_prompts.size(), 2);
    // The prompt shown beside the input line is back to the command prompt.
    auto *label = m_window->findChild<QLabel *>(QStringLiteral("ztConsolePrompt"));
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("Command:"));
}

void ZtConsoleTest::promptThroughIdleContext()
{
    // Asked outside of any command: posted commands still wait for the answer.
    whenPrompted([this] {
        console()->postCommand(QStringLiteral("record posted"), true, nullptr, 0);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        m_recorded.append(QStringLiteral("answering"));
        type(QStringLiteral("  \"C:\\My Files\\a b.dwg\"  "));
    });
    OdEdUserIO *io = console()->commandContext()->userIO();
    QVERIFY(io);
    const OdString answer = io->getString(OdString(L"File: "));
    QCOMPARE(qs(answer), QStringLiteral("C:\\My Files\\a b.dwg"));
    QCOMPARE(m_recorded, QStringList{"answering"});
    runPostedCommands();
    QCOMPARE(m_recorded, (QStringList{"answering", "posted"}));
}

void ZtConsoleTest::typedCommandRuns()
{
    type(QStringLiteral("record typed"));
    QCOMPARE(m_recorded, QStringList{"typed"});
    QCOMPARE(output(), QStringLiteral("Command: record typed\n"));
    QVERIFY(input()->text().isEmpty());

    // Up recalls the line typed before.
    pressKey(Qt::Key_Up);
    QCOMPARE(input()->text(), QStringLiteral("record typed"));
    pressKey(Qt::Key_Escape);
    QVERIFY(input()->text().isEmpty());
}

void ZtConsoleTest::messages_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("output");
    QTest::newRow("unknown command") << "nosuchcommand a b"
                                     << "Command: nosuchcommand a b\nUnknown command \"nosuchcommand\".\n";
    QTest::newRow("open quoted") << "open \"x.dwg\""
                                 << "Command: open \"x.dwg\"\n"
                                    "Cannot open \"<cwd>/x.dwg\": no drawing format is available.\n";
    QTest::newRow("open with blanks and backslashes")
        << "open \"C:\\My Files\\a b.dwg\""
        << "Command: open \"C:\\My Files\\a b.dwg\"\n"
           "Cannot open \"<cwd>/C:\\My Files\\a b.dwg\": no drawing format is available.\n";
    QTest::newRow("open unquoted") << "OPEN y.dxf"
                                   << "Command: OPEN y.dxf\nCannot open \"<cwd>/y.dxf\": no drawing format is available.\n";
    QTest::newRow("view restore") << "view restore Top"
                                  << "Command: view restore Top\n"
                                     "Cannot restore the view \"Top\": no drawing is open.\n";
    QTest::newRow("view restore by its start") << "view r \"My view\""
                                               << "Command: view r \"My view\"\n"
                                                  "Cannot restore the view \"My view\": no drawing is open.\n";
    QTest::newRow("view, other option") << "view zoom Top" << "Command: view zoom Top\nInvalid input\n";
    // Cut short inside a quote: nothing of the line is done.
    QTest::newRow("a line ending inside a quote")
        << "open \"x.dwg" << "Command: open \"x.dwg\nThe line \"open \"x.dwg\" is refused: it ends inside a quote; "
                              "nothing was done.\n";
    QTest::newRow("a line of a lone quote")
        << "  \"  " << "Command: \"\nThe line \"\"\" is refused: it ends inside a quote; nothing was done.\n";
    QTest::newRow("words after an empty name")
        << "\"\" qsave" << "Command: \"\" qsave\nUnknown command \"\".\n";
    QTest::newRow("saveas with two names")
        << "saveas \"a.dxf\" b" << "Command: saveas \"a.dxf\" b\nThe line is refused: saveas takes one file name, and "
                                   "2 words follow it (\"a.dxf\", \"b\"); nothing was done.\n";
    QTest::newRow("qsave without a drawing") << "qsave" << "Command: qsave\nNo drawing is open.\n";
    // Words a command does not take: the line is refused before anything is done.
    QTest::newRow("qsave with a name") << "qsave \"other.dxf\""
                                       << "Command: qsave \"other.dxf\"\nThe line is refused: qsave takes no words, and "
                                          "1 word follows it (\"other.dxf\"); nothing was done.\n";
    QTest::newRow("new with a word") << "new x" << "Command: new x\nThe line is refused: new takes no words, and 1 word "
                                                   "follows it (\"x\"); nothing was done.\n";
    QTest::newRow("close with an answer too many")
        << "close N extra" << "Command: close N extra\nThe line is refused: close takes one answer, and 2 words follow "
                              "it (\"N\", \"extra\"); nothing was done.\n";
    QTest::newRow("quit with an answer too many")
        << "quit N N" << "Command: quit N N\nThe line is refused: quit takes one answer for each open drawing, and 2 "
                         "words follow it (\"N\", \"N\"); nothing was done.\n";
    QTest::newRow("view restore with a word too many")
        << "view restore Top x" << "Command: view restore Top x\nThe line is refused: view takes an option and a view "
                                   "name, and 3 words follow it (\"restore\", \"Top\", \"x\"); nothing was done.\n";
    QTest::newRow("saveas without a drawing") << "saveas a.dxf" << "Command: saveas a.dxf\nNo drawing is open.\n";
    QTest::newRow("undo without a drawing") << "undo" << "Command: undo\nNo drawing is open.\n";
    QTest::newRow("new without drawing services")
        << "new" << "Command: new\nCannot make a new drawing: no drawing format is available.\n";
    // No help viewer beside the test program: the service says so.
    QTest::newRow("help") << "help" << "Command: help\nThe help viewer could not be started.\n";
}

void ZtConsoleTest::messages()
{
    QFETCH(QString, command);
    QFETCH(QString, output);
    // Files are named in full: relative to the working folder.
    output.replace(QStringLiteral("<cwd>"), QDir::currentPath());
    console()->executeCommand(command, true);
    QCOMPARE(this->output(), output);
    QVERIFY(m_prompts.isEmpty());
}

void ZtConsoleTest::failures_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("message");
    QTest::newRow("OdError") << "fail" << "The drawing is read-only.";
    QTest::newRow("OdEdCancel") << "cancelme" << "*Cancel*";
    QTest::newRow("no such keyword") << "testargs foo delta" << "Invalid input";
    QTest::newRow("Esc at a prompt") << "testargs" << "*Cancel*";
    QTest::newRow("other exception") << "throwstd" << "The command \"throwstd\" failed: out of paper";
}

void ZtConsoleTest::failures()
{
    QFETCH(QString, command);
    QFETCH(QString, message);
    console()->executeCommand(command, true);
    QVERIFY2(output().endsWith(message + QLatin1Char('\n')), qPrintable(output()));
    QVERIFY(m_recorded.isEmpty());

    // The console goes on working.
    console()->executeCommand(QStringLiteral("record after"), true);
    QCOMPARE(m_recorded, QStringList{"after"});
}

void ZtConsoleTest::postedCommandsRunInOrderOnceTheLoopRuns()
{
    console()->postCommand(QStringLiteral("record a"), true, nullptr, 0);
    console()->postCommand(QStringLiteral("record b"), true, nullptr, 100);
    console()->postCommand(QStringLiteral("record c"), false, nullptr, 0);
    // Start-up processes events before its event loop runs: nothing may run yet.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    QVERIFY(m_recorded.isEmpty());

    runPostedCommands();
    QCOMPARE(m_recorded, (QStringList{"a", "b", "c"}));
    QCOMPARE(output(), QStringLiteral("Command: record a\nCommand: record b\n"));
}

void ZtConsoleTest::postedCommandWaitsForPrompt()
{
    console()->postCommand(QStringLiteral("testargs foo"), true, nullptr, 0);
    console()->postCommand(QStringLiteral("record after"), true, nullptr, 0);
    // While the first command waits for its answer, commands posted before
    // and during the wait fall due; they run only after it has ended.
    whenPrompted([this] {
        console()->postCommand(QStringLiteral("record during"), true, nullptr, 0);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        m_recorded.append(QStringLiteral("answering"));
        type(QStringLiteral("beta"));
    });
    runPostedCommands();
    QCOMPARE(m_recorded, (QStringList{"answering", "foo|1", "after"}));
    // "during" was posted after the "stoploop" of the first round.
    runPostedCommands();
    QCOMPARE(m_recorded, (QStringList{"answering", "foo|1", "after", "during"}));
}

void ZtConsoleTest::cancelPrefix_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("typed") << "typed";
    QTest::newRow("posted") << "posted";
    QTest::newRow("executed") << "executed";
}

void ZtConsoleTest::cancelPrefix()
{
    QFETCH(QString, how);
    whenPrompted([this, how] {
        const QString command = QStringLiteral("^C^C record ") + how;
        if (how == QLatin1String("typed"))
            type(command);
        else if (how == QLatin1String("posted"))
            console()->postCommand(command, true, nullptr, 0);
        else
            console()->executeCommand(command, true);
    });
    console()->executeCommand(QStringLiteral("testargs"), true);
    QVERIFY(m_recorded.isEmpty());
    QVERIFY2(output().endsWith(QStringLiteral("Name: \n*Cancel*\n")), qPrintable(output()));

    // The rest of the cancelling command runs once the cancelled one is gone.
    runPostedCommands();
    QCOMPARE(m_recorded, QStringList{how});
    QCOMPARE(m_prompts.size(), 1);
}

void ZtConsoleTest::promptWithoutPersonIsCancelled_data()
{
    QTest::addColumn<bool>("byEnvironment");
    QTest::newRow("switched on") << false;
    QTest::newRow("QD_NONINTERACTIVE=1") << true;
}

void ZtConsoleTest::promptWithoutPersonIsCancelled()
{
    QFETCH(bool, byEnvironment);
    if (byEnvironment)
        qputenv("QD_NONINTERACTIVE", "1");
    else
        vesk_qt_ui_core::setNonInteractive(true);
    console()->executeCommand(QStringLiteral("testargs foo"), true);
    QVERIFY(m_prompts.isEmpty());
    QVERIFY(m_recorded.isEmpty());
    QVERIFY2(output().endsWith(QStringLiteral("Mode [Alpha/Beta/Gamma]: \n*Cancel*\n")), qPrintable(output()));
}

void ZtConsoleTest::script_data()
{
    // `shown` is the message the script ends with, empty when it runs.
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("recorded");
    QTest::addColumn<QString>("shown");
    const QString unicodeScript = QStringLiteral("record \u00e9t\u00e9\r\nrecord \"a b\"\nrecord \U0001F600\n");
    const QStringList unicodeRecorded{"\u00e9t\u00e9", "a b", "\U0001F600"};
    const QString notText = QStringLiteral("is not run: it is not text (%1).");

    QTest::newRow("lines in order") << "a.scr" << QByteArray("record s1\nrecord s2\nrecord s3\n")
                                    << QStringList{"s1", "s2", "s3"} << "";
    QTest::newRow("blank lines and CRLF") << "b.scr" << QByteArray("record s1\r\n\r\n   \n\trecord s2\r\n")
                                          << QStringList{"s1", "s2"} << "";
    QTest::newRow("UTF-8 without BOM") << "u8.scr" << unicodeScript.toUtf8() << unicodeRecorded << "";
    QTest::newRow("UTF-8 with BOM, blank in file name")
        << "with blank.scr" << QByteArray("\xEF\xBB\xBF") + unicodeScript.toUtf8() << unicodeRecorded << "";
    QTest::newRow("UTF-16LE with BOM") << "u16le.scr" << utf16(unicodeScript, false) << unicodeRecorded << "";
    QTest::newRow("UTF-16BE with BOM") << "u16be.scr" << utf16(unicodeScript, true) << unicodeRecorded << "";
    QTest::newRow("an error stops it") << "c.scr" << QByteArray("record s1\nfail\nrecord s2\n")
                                       << QStringList{"s1"} << "";
    QTest::newRow("a cancel stops it") << "d.scr" << QByteArray("record s1\ncancelme\nrecord s2\n")
                                       << QStringList{"s1"} << "";
    QTest::newRow("a cancel request stops it before its next line")
        << "d2.scr" << QByteArray("record s1\nrequestcancel\nrecord s2\n") << QStringList{"s1"} << "";
    QTest::newRow("prompts answered by the line") << "e.scr" << QByteArray("testargs x gamma\n")
                                                  << QStringList{"x|2"} << "";
    QTest::newRow("empty file") << "f.scr" << QByteArray() << QStringList{} << "";
    QTest::newRow("only a BOM") << "g.scr" << QByteArray("\xFF\xFE") << QStringList{} << "";

    // Not text: nothing of it runs, not even the lines before the fault.
    QTest::newRow("UTF-16 without BOM") << "h.scr" << utf16(unicodeScript, false).mid(2) << QStringList{}
                                        << notText.arg("it holds NUL bytes");
    QTest::newRow("binary") << "i.scr" << QByteArray("\x7F" "ELF\x02\x01\x01\0\0\0record s1\n", 20)
                            << QStringList{} << notText.arg("it holds NUL bytes");
    QTest::newRow("NUL after a line") << "j.scr" << QByteArray("record s1\n\0record s2\n", 21) << QStringList{}
                                      << notText.arg("it holds NUL bytes");
    QTest::newRow("invalid UTF-8") << "k.scr" << QByteArray("record s1\nrecord \xC3(\n") << QStringList{}
                                   << notText.arg("it is not valid UTF-8");
    QTest::newRow("UTF-16 cut in half a character") << "l.scr" << utf16(QStringLiteral("record s1\n"), false) + 'x'
                                                    << QStringList{} << notText.arg("it ends in half a UTF-16 character");
    QTest::newRow("UTF-16 with NUL") << "m.scr" << utf16(QStringLiteral("record s1\n") + QChar(0), true)
                                     << QStringList{} << notText.arg("it holds NUL characters");
    QTest::newRow("UTF-16 unpaired surrogate") << "n.scr" << utf16(QStringLiteral("record \xD800x\n"), false)
                                               << QStringList{} << notText.arg("it holds an unpaired surrogate");
}

void ZtConsoleTest::script()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, recorded);
    QFETCH(QString, shown);
    const QString path = m_temp.filePath(fileName);
    writeFile(path, content);

    console()->executeCommand(QStringLiteral("script \"%1\"").arg(path), true);
    QCOMPARE(m_recorded, recorded);
    QVERIFY(m_prompts.isEmpty());
    if (shown.isEmpty())
        QVERIFY2(!output().contains(QStringLiteral("is not run")), qPrintable(output()));
    else
        QVERIFY2(output().endsWith(QStringLiteral("The script \"%1\" %2\n").arg(path, shown)), qPrintable(output()));
}

void ZtConsoleTest::scriptThatIsNoTextFile_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a folder") << "folder" << "The script \"<path>\" is not run: it is neither a regular file nor a pipe.";
    QTest::newRow("over 16 MiB") << "large" << "The script \"<path>\" is not run: it is larger than 16 MiB.";
    QTest::newRow("UTF-16 without a byte-order mark")
        << "utf16" << "The script \"<path>\" is not run: it is not text (it looks like UTF-16 without a byte-order mark).";
    QTest::newRow("a path over 4096 bytes") << QString(4400, QLatin1Char('d')).replace(QLatin1String("dd"), QLatin1String("d/"))
                                            << "Cannot read the script file \"<start>...<end>\": File name too long.";
}

void ZtConsoleTest::scriptThatIsNoTextFile()
{
    QFETCH(QString, fixture);
    QFETCH(QString, shown);
    const QString path = m_temp.filePath(fixture + QStringLiteral(".scr"));
    if (fixture == QLatin1String("folder")) {
        QVERIFY(QDir(m_temp.path()).mkpath(fixture + QStringLiteral(".scr")));
    } else if (fixture == QLatin1String("utf16")) {
        writeFile(path, QByteArray("r\0e\0c\0o\0r\0d\0 \0u\0\n\0", 18));
    } else if (fixture.size() > 1000) {
        // A path the system refuses as too long, not one that is missing.
    } else {
        // One byte over the limit, its first line a command; sparse where the
        // file system allows.
        writeFile(path, "record s1\n");
        QFile file(path);
        QVERIFY(file.resize(16 * 1024 * 1024 + 1));
    }
    console()->executeCommand(QStringLiteral("script \"%1\"").arg(path), true);
    QVERIFY(m_recorded.isEmpty());
    shown.replace(QStringLiteral("<path>"), path)
        .replace(QStringLiteral("<start>"), path.left(100))
        .replace(QStringLiteral("<end>"), path.right(100));
    QVERIFY2(output().endsWith(shown + QLatin1Char('\n')), qPrintable(output()));
}

void ZtConsoleTest::scriptFromPipe_data()
{
    // What a writer puts into the pipe (none: no writer comes); whether a
    // cancel request is raised before the read; what runs.
    QTest::addColumn<bool>("writer");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<QStringList>("recorded");
    QTest::newRow("written and closed") << true << false << QStringList{"p1", "p2"};
    QTest::newRow("no writer, a cancel request") << false << true << QStringList{};
}

// A script given as a pipe (`/b <(printf ...)`, a named pipe) is read to its
// end once its writer has closed it; a cancel request ends the wait for one.
void ZtConsoleTest::scriptFromPipe()
{
    QFETCH(bool, writer);
    QFETCH(bool, cancelled);
    QFETCH(QStringList, recorded);
    const QString path = m_temp.filePath(QStringLiteral("pipe-%1.scr").arg(QTest::currentDataTag()).replace(' ', '-'));
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    std::thread writing;
    if (writer)
        writing = std::thread([path] {
            // Waits for the console to open the pipe for reading.
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
            if (fd >= 0) {
                (void)!::write(fd, "record p1\nrecord p2\n", 20);
                ::close(fd);
            }
        });
    if (cancelled)
        odRequestCancel();
    console()->executeCommand(QStringLiteral("script \"%1\"").arg(path), true);
    if (writing.joinable())
        writing.join();
    QCOMPARE(m_recorded, recorded);
    QVERIFY2(!output().contains(QStringLiteral("is not run")), qPrintable(output()));
}

void ZtConsoleTest::scriptNameWithBlanks_data()
{
    // Start-up queues a script by its name as given, relative to the current
    // folder, in double quotes.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("typed");
    QTest::newRow("quoted with blanks") << "script \"dir with blank/quit.scr\"" << "";
    QTest::newRow("unquoted") << "script plain/quit.scr" << "";
    QTest::newRow("quoted at the prompt") << "script" << "\"dir with blank/quit.scr\"";
    QTest::newRow("unquoted at the prompt") << "script" << "dir with blank/quit.scr";
}

void ZtConsoleTest::scriptNameWithBlanks()
{
    QFETCH(QString, command);
    QFETCH(QString, typed);
    QVERIFY(QDir(m_temp.path()).mkpath(QStringLiteral("dir with blank")));
    QVERIFY(QDir(m_temp.path()).mkpath(QStringLiteral("plain")));
    writeFile(m_temp.filePath(QStringLiteral("dir with blank/quit.scr")), "record blank\n");
    writeFile(m_temp.filePath(QStringLiteral("plain/quit.scr")), "record plain\n");
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_temp.path()));
    if (!typed.isEmpty())
        answerWith(typed);

    console()->executeCommand(command, true);

    QDir::setCurrent(before);
    QCOMPARE(m_recorded, QStringList{command.contains(QLatin1String("plain")) ? "plain" : "blank"});
    QVERIFY2(!output().contains(QStringLiteral("not found")), qPrintable(output()));
}

void ZtConsoleTest::longLineIsShownCapped_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("run") << "run";
    QTest::newRow("typed") << "typed";
    QTest::newRow("in a script") << "script";
    QTest::newRow("answer to a prompt") << "prompt";
}

void ZtConsoleTest::longLineIsShownCapped()
{
    // The command receives the whole line, also one longer than a line edit
    // takes by default; the history shows its first 4096 characters and how
    // many were left out.
    QFETCH(QString, how);
    const QString word = QString(40000, QLatin1Char('x')) + QStringLiteral("end");
    QString line = QStringLiteral("record ") + word;
    QString shownLine = QStringLiteral("Command: ") + line;
    if (how == QLatin1String("run")) {
        console()->executeCommand(line, true);
    } else if (how == QLatin1String("typed")) {
        type(line);
    } else if (how == QLatin1String("script")) {
        const QString path = m_temp.filePath(QStringLiteral("long.scr"));
        writeFile(path, line.toUtf8());
        console()->executeCommand(QStringLiteral("script \"%1\"").arg(path), true);
    } else {
        answerWith(word);
        console()->executeCommand(QStringLiteral("record"), true);
        shownLine = QStringLiteral("Word: ") + word;
    }
    QCOMPARE(m_recorded, QStringList{word});
    const QString expected = shownLine.left(4096)
                             + QStringLiteral(" ... (%1 more characters not shown)\n").arg(shownLine.size() - 4096);
    QVERIFY2(output().endsWith(expected), qPrintable(output().right(200)));
    QVERIFY(!output().contains(QStringLiteral("xend")));

    // The next line is shown whole again.
    console()->printMessage(QStringLiteral("short"));
    QVERIFY(output().endsWith(QStringLiteral("not shown)\nshort\n")));
}

void ZtConsoleTest::missingScript()
{
    const QString path = m_temp.filePath(QStringLiteral("missing.scr"));
    console()->executeCommand(QStringLiteral("script \"%1\"").arg(path), true);
    QVERIFY2(output().endsWith(QStringLiteral("Script file \"%1\" was not found.\n").arg(path)), qPrintable(output()));

    // A script that runs a missing one stops there.
    const QString outer = m_temp.filePath(QStringLiteral("outer.scr"));
    QFile file(outer);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("script \"%1\"\nrecord after\n").arg(path).toUtf8());
    file.close();
    console()->executeCommand(QStringLiteral("script \"%1\"").arg(outer), true);
    QVERIFY(m_recorded.isEmpty());
    QVERIFY2(output().endsWith(QStringLiteral("The script \"%1\" stops at its failed line \"script \"%2\"\".\n")
                                   .arg(outer, path)),
             qPrintable(output()));
}

void ZtConsoleTest::scriptRunningItself()
{
    const QString path = m_temp.filePath(QStringLiteral("self.scr"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("record in\nscript \"%1\"\nrecord out\n").arg(path).toUtf8());
    file.close();

    console()->executeCommand(QStringLiteral("script \"%1\"").arg(path), true);
    // Sixteen levels ran their first line; the seventeenth was refused and
    // that ended every level, with the true reason and nothing else.
    QCOMPARE(m_recorded.size(), 16);
    QVERIFY(!m_recorded.contains(QStringLiteral("out")));
    QCOMPARE(output().count(QStringLiteral("is not run: scripts call each other more than 16 deep.")), 1);
    QVERIFY2(!output().contains(QStringLiteral("Nobody can answer")), qPrintable(output()));
}

void ZtConsoleTest::failureStopsTheScripts_data()
{
    // A line of inner.scr, which outer.scr runs between two lines of its own;
    // what the line says of its failure.
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("failure");
    QTest::newRow("an error") << "fail" << "The drawing is read-only.";
    QTest::newRow("another exception") << "throwstd" << "The command \"throwstd\" failed: out of paper";
    QTest::newRow("an unknown command") << "nosuch" << "Unknown command \"nosuch\".";
    QTest::newRow("a word too many") << "qsave \"other.dxf\""
                                     << "The line is refused: qsave takes no words, and 1 word follows it";
    QTest::newRow("a cut quote") << "record \"s" << "The line \"record \"s\" is refused: it ends inside a quote";
    QTest::newRow("a missing script") << "script \"<dir>/missing.scr\"" << "Script file \"<dir>/missing.scr\" was not found.";
    QTest::newRow("a view not restored") << "view restore Top" << "Cannot restore the view \"Top\": no drawing is open.";
    QTest::newRow("undo without a drawing") << "undo" << "No drawing is open.";
    QTest::newRow("close without a drawing") << "close" << "No drawing is open.";
    QTest::newRow("a command leaving words") << "record a b" << "The line \"record a b\" is refused: record did not take \"b\"";
}

// A line that fails stops its script and every script that called it: no
// later line runs, and the command line names the failure and the stop.
void ZtConsoleTest::failureStopsTheScripts()
{
    QFETCH(QString, line);
    QFETCH(QString, failure);
    line.replace(QStringLiteral("<dir>"), m_temp.path());
    failure.replace(QStringLiteral("<dir>"), m_temp.path());
    const QString inner = m_temp.filePath(QStringLiteral("inner.scr"));
    const QString outer = m_temp.filePath(QStringLiteral("outer.scr"));
    writeFile(inner, QStringLiteral("record i1\n%1\nrecord i2\n").arg(line).toUtf8());
    writeFile(outer, QStringLiteral("record o1\nscript \"%1\"\nrecord o2\n").arg(inner).toUtf8());

    console()->executeCommand(QStringLiteral("script \"%1\"").arg(outer), true);

    // "record a b" records its first word before its second is found unused.
    QCOMPARE(m_recorded, (QStringList{"o1", "i1"} + (line.startsWith("record a") ? QStringList{"a"} : QStringList{})));
    QVERIFY2(output().contains(failure), qPrintable(output()));
    const QString stop = QStringLiteral("The script \"%1\" stops at its failed line \"%2\". So do the scripts that "
                                        "called it: \"%3\".\n")
                             .arg(inner, line, outer);
    QVERIFY2(output().endsWith(stop), qPrintable(output()));
    QVERIFY(m_prompts.isEmpty());

    // The console goes on working.
    console()->executeCommand(QStringLiteral("record after"), true);
    QCOMPARE(m_recorded.last(), QStringLiteral("after"));
}

void ZtConsoleTest::commandLineStopsTogether_data()
{
    // The second of the commands posted before the event loop ran (the
    // command line's), what runs of them and what is said of the rest; with
    // `failedBefore` a failure is reported before any of them runs (an
    // argument start-up could not take).
    QTest::addColumn<QString>("second");
    QTest::addColumn<QStringList>("recorded");
    QTest::addColumn<QString>("said");
    QTest::addColumn<bool>("failedBefore");
    QTest::newRow("a failed command") << "fail" << QStringList{"a"}
                                      << "After that failure the command line's other commands are not run: record b."
                                      << false;
    QTest::newRow("a script stopped at a failure")
        << "script \"<dir>/stops.scr\"" << QStringList{"a", "s1"}
        << "After that failure the command line's other commands are not run: record b." << false;
    QTest::newRow("a cancelled command") << "cancelme" << QStringList{"a"}
                                         << "After that cancel the command line's other commands are not run: record b."
                                         << false;
    QTest::newRow("nothing fails") << "record s1" << QStringList{"a", "s1", "b"} << "" << false;
    QTest::newRow("a failure before any of them ran")
        << "record s1" << QStringList{}
        << "After that failure the command line's other commands are not run: record a, record s1, record b." << true;
}

// The command line's drawings, scripts and view run as one script: after a
// failure or a cancel among them the rest is not run (a person is told);
// commands posted later are not theirs and run.
void ZtConsoleTest::commandLineStopsTogether()
{
    QFETCH(QString, second);
    QFETCH(QStringList, recorded);
    QFETCH(QString, said);
    QFETCH(bool, failedBefore);
    writeFile(m_temp.filePath(QStringLiteral("stops.scr")), "record s1\nfail\nrecord s2\n");
    console()->postCommand(QStringLiteral("record a"), true, nullptr, 100);
    console()->postCommand(QString(second).replace(QStringLiteral("<dir>"), m_temp.path()), true, nullptr, 100);
    console()->postCommand(QStringLiteral("record b"), true, nullptr, 100);
    if (failedBefore)
        reportRunFailure(QStringLiteral("Ignored the argument \"a\"b.dxf\"."));
    runPostedCommands(true);
    QCOMPARE(m_recorded, recorded);
    if (said.isEmpty())
        QVERIFY2(!output().contains(QStringLiteral("are not run")), qPrintable(output()));
    else
        QVERIFY2(output().endsWith(said + QLatin1Char('\n')), qPrintable(output()));
}

void ZtConsoleTest::linesFromTheEventLoopWaitTheirTurn_data()
{
    QTest::addColumn<bool>("pipe"); // else a question
    // With drawings, a.dxf and b.dxf are open and a.dxf is current at the key
    // press; the script's first line; the drawing the key's line runs on
    // ("none": it does not run).
    QTest::addColumn<QString>("scriptFirst");
    QTest::addColumn<QString>("keyRunsOn");
    QTest::newRow("while a command asks a question") << false << "" << "";
    QTest::newRow("while a script waits for a pipe") << true << "" << "";
    QTest::newRow("the script makes another drawing current") << true << "open \"<b>\"" << "a.dxf";
    QTest::newRow("the script closes the key's drawing") << true << "close" << "none";
}

// A line that comes from the event loop while a command waits (a hot key's
// executeCommand) runs after it, as a typed one does, on the drawing it was
// given (a hot key's: the one current at the key press); a line the running
// command issues itself runs at once.
void ZtConsoleTest::linesFromTheEventLoopWaitTheirTurn()
{
    QFETCH(bool, pipe);
    QFETCH(QString, scriptFirst);
    QFETCH(QString, keyRunsOn);
    addCommand(L"issue", [this](OdEdCommandContext *) { console()->executeCommand(QStringLiteral("record own"), false); });
    // Records "key@" and the title of the drawing it runs on.
    addCommand(L"keyline", [this](OdEdCommandContext *context) {
        const auto database = quintptr(context->baseDatabase());
        m_recorded.append(QStringLiteral("key@")
                          + console()->servicesRequest(QVariantMap{{"request", "title"}, {"database", QVariant::fromValue(database)}})
                                .toString());
    });
    struct Remove
    {
        ~Remove()
        {
            odedRegCmds()->removeCmd(OdString(kTestGroup), OdString(L"issue"));
            odedRegCmds()->removeCmd(OdString(kTestGroup), OdString(L"keyline"));
        }
    } remove;
    if (!scriptFirst.isEmpty()) {
        const QString b = m_temp.filePath(QStringLiteral("b.dxf"));
        for (const QString &path : {m_temp.filePath(QStringLiteral("a.dxf")), b}) {
            QFile::remove(path);
            QVERIFY(QFile::copy(samplePath(), path));
        }
        openDrawings({b, m_temp.filePath(QStringLiteral("a.dxf"))});
        scriptFirst = scriptFirst.replace(QStringLiteral("<b>"), b) + QLatin1Char('\n');
    }
    const auto key = [this] {
        console()->executeCommand(QStringLiteral("keyline"), true, console()->currentDatabase());
        m_recorded.append(QStringLiteral("keyed"));
    };
    if (pipe) {
        const QString path = m_temp.filePath(QStringLiteral("turn.fifo"));
        QFile::remove(path);
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        // Runs in the wait for the pipe: the key, then the script's lines.
        QTimer::singleShot(0, this, [&] {
            key();
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                const QByteArray lines = scriptFirst.toUtf8() + "issue\nrecord p1\n";
                (void)!::write(fd, lines.constData(), size_t(lines.size()));
                ::close(fd);
            }
        });
        console()->executeCommand(QStringLiteral("script \"%1\"").arg(path), true);
        QCOMPARE(m_recorded, (QStringList{"keyed", "own", "p1"}));
    } else {
        whenPrompted([&] {
            key();
            type(QStringLiteral("x"));
        });
        answerWith(QStringLiteral("beta"));
        console()->executeCommand(QStringLiteral("testargs"), true);
        QCOMPARE(m_recorded, (QStringList{"keyed", "x|1"}));
    }
    runPostedCommands(true);
    if (keyRunsOn == QLatin1String("none")) {
        QVERIFY(m_recorded.filter(QStringLiteral("key@")).isEmpty());
        QVERIFY2(output().contains("\"keyline\" is not run: the drawing it was given for has been closed."),
                 qPrintable(output()));
        return;
    }
    QCOMPARE(m_recorded.last(), QStringLiteral("key@") + keyRunsOn);
    QCOMPARE(m_recorded.filter(QStringLiteral("key@")).size(), 1);
}

// "^C" typed at the command line ends a script's wait for a pipe as Escape
// does: the script is cancelled, and nothing of it runs.
void ZtConsoleTest::typedCancelEndsTheWaitForAPipe()
{
    const QString path = m_temp.filePath(QStringLiteral("cancel.fifo"));
    QFile::remove(path);
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    writeFile(m_temp.filePath(QStringLiteral("outer.scr")),
              QStringLiteral("script \"%1\"\nrecord after\n").arg(path).toUtf8());
    QTimer::singleShot(0, this, [this] { type(QStringLiteral("^C")); });
    // Only a guard against a wait that goes on: the pipe is written then, and the test fails.
    QTimer guard;
    guard.setSingleShot(true);
    bool guardFired = false;
    connect(&guard, &QTimer::timeout, this, [path, &guardFired] {
        guardFired = true;
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            (void)!::write(fd, "record late\n", 12);
            ::close(fd);
        }
    });
    guard.start(kEventWait);
    console()->executeCommand(QStringLiteral("script \"%1\"").arg(m_temp.filePath(QStringLiteral("outer.scr"))), true);
    guard.stop();
    QVERIFY(!guardFired);
    QVERIFY(m_recorded.isEmpty());
    QVERIFY(!console()->servicesRequest(QVariantMap{{"request", "busy"}}).toBool());
    // The typed line itself does nothing more once the script has ended.
    runPostedCommands(true);
    QVERIFY(m_recorded.isEmpty());
}

void ZtConsoleTest::openPromptsForFile_data()
{
    // The name comes from the drawing services' file dialog; "" as its answer
    // cancels, and without services nobody is asked.
    QTest::addColumn<bool>("withServices");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("message");
    QTest::newRow("file chosen") << true << "/data/plan.dwg"
                                 << "Cannot open \"/data/plan.dwg\": File not found: /data/plan.dwg";
    QTest::newRow("dialog cancelled") << true << "" << "*Cancel*";
    QTest::newRow("no drawing services") << false << ""
                                         << "Cannot ask for a drawing: no drawing format is available.";
}

void ZtConsoleTest::openPromptsForFile()
{
    QFETCH(bool, withServices);
    QFETCH(QString, chosen);
    QFETCH(QString, message);
    if (withServices)
        m_app->services = &m_services;
    m_services.answers << chosen;

    console()->executeCommand(QStringLiteral("open"), true);

    QCOMPARE(m_services.requests.size(), withServices ? 1 : 0);
    if (withServices) {
        // An open dialog (flags 0) whose last filter, the one it starts with, takes the drawings.
        const QStringList request = m_services.requests.first().split(QLatin1Char('|'));
        QCOMPARE(request.at(0), QStringLiteral("0"));
        QCOMPARE(request.at(1), QStringLiteral("Open"));
        QVERIFY2(request.at(request.size() - 4).contains(QStringLiteral("*.dxf")), qPrintable(request.join('|')));
    }
    QVERIFY2(output().endsWith(message + QLatin1Char('\n')), qPrintable(output()));
    QVERIFY(m_prompts.isEmpty());
}

void ZtConsoleTest::openDrawing_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content"); // written into the file unless empty
    QTest::addColumn<QString>("message");
    QTest::newRow("sample") << "<sample>" << QByteArray() << "Opened \"sample.dxf\": 4 layers, 13 entities.";
    QTest::newRow("malformed") << "bad.dxf" << QByteArray("0\nSECTION\nx\nHEADER\n")
                               << "Cannot open \"<path>\": Line 3: group code expected, found \"x\"";
    QTest::newRow("missing") << "missing.dxf" << QByteArray() << "Cannot open \"<path>\": File not found: <path>";
    QFile sample(samplePath());
    QVERIFY(sample.open(QIODevice::ReadOnly));
    QTest::newRow("a name holding %1 and %2") << "rev%1%2.dxf" << sample.readAll()
                                              << "Opened \"rev%1%2.dxf\": 4 layers, 13 entities.";
    // It reports size 0 but has bytes: they are read, and they are no drawing.
    QTest::newRow("a file that reports size 0") << "/proc/self/status" << QByteArray()
                                                << "Cannot open \"<path>\": Line 1: group code expected";
}

void ZtConsoleTest::openDrawing()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    const QString path = file == QLatin1String("<sample>") ? samplePath()
                         : file.startsWith(QLatin1Char('/')) ? file
                                                             : m_temp.filePath(file);
    if (!content.isEmpty())
        writeFile(path, content);
    const bool opens = message.startsWith(QLatin1String("Opened"));
    openDrawings({path});
    QVERIFY2(output().contains(QString(message).replace(QStringLiteral("<path>"), path)), qPrintable(output()));
    IqConsole *c = console();
    QCOMPARE(c->openDatabases().size(), opens ? 1 : 0);
    QCOMPARE(c->currentDatabase() != nullptr, opens);
    QCOMPARE(c->activeDatabase(), c->currentDatabase());
    if (!opens)
        return;
    OdRxObject *database = c->currentDatabase();
    QCOMPARE(QString::fromStdWString(c->databaseFileName(database).str()), path);
    QCOMPARE(OdDbDatabase::cast(database)->numEntities(), 13);
    if (file != QLatin1String("<sample>"))
        return;
    // Commands run on the current drawing.
    OdRxObject *seen = nullptr;
    addCommand(L"seedrawing", [&seen](OdEdCommandContext *context) { seen = context->baseDatabase(); });
    c->executeCommand(QStringLiteral("seedrawing"), false);
    QCOMPARE(seen, database);
}

void ZtConsoleTest::closeDrawings()
{
    const QString copy = m_temp.filePath(QStringLiteral("copy.dxf"));
    QFile::remove(copy);
    QVERIFY(QFile::copy(samplePath(), copy));
    openDrawings({samplePath(), copy, samplePath()});
    IqConsole *c = console();
    QCOMPARE(c->openDatabases().size(), 2);
    QVERIFY(output().endsWith(QStringLiteral("\"%1\" is open already.\n").arg(samplePath())));
    // Opening it again made the sample current.
    QCOMPARE(c->currentDatabase(), c->openDatabases().first());
    OdRxObject *second = c->openDatabases().last();
    c->activateDatabase(second);
    QCOMPARE(c->currentDatabase(), second);

    m_mark = history()->toPlainText().size();
    c->executeCommand(QStringLiteral("close\nclose\nclose"), true);
    QCOMPARE(output(), QStringLiteral("Command: close\nClosed \"copy.dxf\".\n"
                                      "Command: close\nClosed \"sample.dxf\".\n"
                                      "Command: close\nNo drawing is open.\n"));
    QVERIFY(c->openDatabases().isEmpty());
    QVERIFY(!c->currentDatabase());
    QVERIFY(c->databaseFileName(second).isEmpty());
}

// Closing the first of three drawings moves the others up: each is still
// found as itself, by its name and when made current.
void ZtConsoleTest::drawingsAfterAClosedOneKeepTheirNames()
{
    const QStringList paths{samplePath(), m_temp.filePath(QStringLiteral("second.dxf")),
                            m_temp.filePath(QStringLiteral("third.dxf"))};
    for (int i = 1; i < 3; ++i) {
        QFile::remove(paths[i]);
        QVERIFY(QFile::copy(samplePath(), paths[i]));
    }
    openDrawings(paths);
    IqConsole *c = console();
    const QList<OdRxObject *> open = c->openDatabases();
    QCOMPARE(open.size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(qs(c->databaseFileName(open[i])), paths[i]);
    c->activateDatabase(open[0]);
    c->executeCommand(QStringLiteral("close"), true);
    QCOMPARE(c->openDatabases(), open.mid(1));
    for (int i = 1; i < 3; ++i) {
        QCOMPARE(qs(c->databaseFileName(open[i])), paths[i]);
        c->activateDatabase(open[i]);
        QCOMPARE(c->currentDatabase(), open[i]);
    }
    c->executeCommand(QStringLiteral("close\nclose"), true);
    QVERIFY(c->openDatabases().isEmpty());
}

void ZtConsoleTest::saving_data()
{
    // `command` runs on a changed copy of the sample ("<dir>" is the test's
    // folder); `dialog` answers the file dialog ("" cancels, "-" expects none);
    // `written` is the file that gets the changed drawing ("" none), and
    // `shown` ends what the command prints.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("shown");
    QTest::newRow("qsave") << "qsave" << "-" << "copy.dxf" << "Saved \"<dir>/copy.dxf\".";
    QTest::newRow("saveas a bare name") << "saveas \"<dir>/other\"" << "-" << "other.dxf"
                                        << "Saved \"<dir>/other.dxf\".";
    QTest::newRow("saveas, suffix in capitals") << "saveas <dir>/big.DXF" << "-" << "big.DXF"
                                                << "Saved \"<dir>/big.DXF\".";
    QTest::newRow("saveas in the dialog") << "saveas" << "<dir>/chosen.dxf" << "chosen.dxf"
                                          << "Saved \"<dir>/chosen.dxf\".";
    QTest::newRow("saveas, dialog cancelled") << "saveas" << "" << "" << "*Cancel*";
    QTest::newRow("saveas another kind") << "saveas <dir>/plan.dwg" << "-" << ""
                                         << "Cannot save as \"<dir>/plan.dwg\": drawings are saved as DXF (*.dxf) only.";
    // It would be the hidden file "<dir>/.dxf".
    QTest::newRow("saveas a name of 64 KiB") << "saveas <dir>/" + QString(65536, QLatin1Char('a')) + ".dxf" << "-" << ""
                                             << "\": the file name is longer than 255 bytes.";
    QTest::newRow("saveas a folder's name") << "saveas \"<dir>/\"" << "-" << ""
                                            << "Cannot save as \"<dir>/\": the name has no file name, only a folder.";
    QTest::newRow("saveas over another open drawing")
        << "saveas <sample>" << "-" << ""
        << "Cannot save as \"<sample>\": the drawing \"<sample>\" is open from that file.";
    QTest::newRow("folder missing") << "saveas <dir>/missing/x.dxf" << "-" << ""
                                    << "Cannot save \"<dir>/missing/x.dxf\": the folder \"<dir>/missing\" does not exist.";
    QTest::newRow("folder is a file") << "saveas <dir>/copy.dxf/x.dxf" << "-" << ""
                                      << "Cannot save \"<dir>/copy.dxf/x.dxf\": \"<dir>/copy.dxf\" is not a folder.";
}

void ZtConsoleTest::saving()
{
    QFETCH(QString, command);
    QFETCH(QString, dialog);
    QFETCH(QString, written);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("copy.dxf"));
    QVERIFY(QFile::copy(samplePath(), copy));
    if (dialog != QLatin1String("-"))
        m_services.answers << QString(dialog).replace(QStringLiteral("<dir>"), dir.path());
    openDrawings({samplePath(), copy});
    OdRxObject *database = console()->currentDatabase();
    setRadius(database, 7.5);
    m_mark = history()->toPlainText().size();

    auto expand = [&](QString text) { return text.replace(QStringLiteral("<dir>"), dir.path()).replace(QStringLiteral("<sample>"), samplePath()); };
    console()->executeCommand(expand(command), true);

    QVERIFY2(output().contains(expand(shown)), qPrintable(output()));
    QCOMPARE(m_services.requests.size(), dialog == QLatin1String("-") ? 0 : 1);
    if (!m_services.requests.isEmpty())
        QCOMPARE(m_services.requests.first(),
                 QStringLiteral("1|Save Drawing As|dxf|%1|DXF (*.dxf)|*.dxf||").arg(copy));
    const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(files.size(), written.isEmpty() || written == QLatin1String("copy.dxf") ? 1 : 2);
    // The original stays as it was unless it was the file saved.
    QCOMPARE(fileRadius(copy), written == QLatin1String("copy.dxf") ? 7.5 : 5.0);
    QCOMPARE(fileRadius(samplePath()), 5.0);
    OdDbDatabase *drawing = OdDbDatabase::cast(database).get();
    QCOMPARE(drawing->isModified(), written.isEmpty());
    if (!written.isEmpty()) {
        const QString path = dir.filePath(written);
        QCOMPARE(fileRadius(path), 7.5);
        // The drawing now belongs to the file it was saved to.
        QCOMPARE(qs(console()->databaseFileName(database)), path);
        // Saved again, it goes to that file.
        setRadius(database, 8.0);
        console()->executeCommand(QStringLiteral("qsave"), true);
        QCOMPARE(fileRadius(path), 8.0);
    } else {
        QCOMPARE(qs(console()->databaseFileName(database)), copy);
    }
}

void ZtConsoleTest::changedDrawingAsks_data()
{
    // `command` runs on a changed copy of the sample (and, with "<two>", on a
    // changed second copy opened after it); `typed` answers the questions in the
    // input line ("<esc>" presses Escape); `nonInteractive` leaves nobody to ask.
    // Afterwards `open` drawings are left, the copy holds radius `saved`, and
    // the window was closed or not.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<bool>("nonInteractive");
    QTest::addColumn<int>("open");
    QTest::addColumn<double>("saved");
    QTest::addColumn<bool>("windowClosed");
    QTest::addColumn<QString>("shown");
    const QString question = QStringLiteral("Save changes to \"copy.dxf\"? [Yes/No/Cancel] <Yes>: ");
    QTest::newRow("close Y saves") << "close Y" << QStringList{} << false << 0 << 7.5 << false << question + "Y";
    QTest::newRow("close N discards") << "close no" << QStringList{} << false << 0 << 5.0 << false << question + "no";
    QTest::newRow("close C keeps it") << "close c" << QStringList{} << false << 1 << 5.0 << false
                                      << "\"copy.dxf\" stays open.";
    QTest::newRow("close, Enter is Yes") << "close" << QStringList{""} << false << 0 << 7.5 << false << "Closed \"copy.dxf\".";
    QTest::newRow("close, typed n") << "close" << QStringList{"n"} << false << 0 << 5.0 << false << question + "n";
    QTest::newRow("close, Escape keeps it") << "close" << QStringList{"<esc>"} << false << 1 << 5.0 << false
                                            << "\"copy.dxf\" stays open.";
    QTest::newRow("close, unclear answer asked again") << "close maybe" << QStringList{"N"} << false << 0 << 5.0 << false
                                                       << "Answer Yes, No or Cancel.";
    QTest::newRow("close, nobody to ask") << "close" << QStringList{} << true << 1 << 5.0 << false
                                          << "Nobody can answer in this run: Cancel.";
    QTest::newRow("quit N") << "quit N" << QStringList{} << false << 0 << 5.0 << true << "Closed \"copy.dxf\".";
    QTest::newRow("quit, typed Yes") << "quit" << QStringList{"yes"} << false << 0 << 7.5 << true << question + "yes";
    QTest::newRow("quit, nobody to ask") << "quit" << QStringList{} << true << 1 << 5.0 << false
                                         << "\"copy.dxf\" stays open.";
    QTest::newRow("quit Y, then Cancel for the second")
        << "<two>quit Y C" << QStringList{} << false << 1 << 7.5 << false << "\"second.dxf\" stays open.";
    QTest::newRow("quit N, then Escape for the second")
        << "<two>quit N" << QStringList{"<esc>"} << false << 1 << 5.0 << false << "\"second.dxf\" stays open.";
    QTest::newRow("quit Y, Y") << "<two>quit" << QStringList{"y", "y"} << false << 0 << 7.5 << true
                               << "Closed \"second.dxf\".";
}

void ZtConsoleTest::changedDrawingAsks()
{
    QFETCH(QString, command);
    QFETCH(QStringList, typed);
    QFETCH(bool, nonInteractive);
    QFETCH(int, open);
    QFETCH(double, saved);
    QFETCH(bool, windowClosed);
    QFETCH(QString, shown);
    m_window->show();
    m_window->closeRequests = 0;
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.dxf"));
    const QString second = dir.filePath(QStringLiteral("second.dxf"));
    QVERIFY(QFile::copy(samplePath(), copy));
    QVERIFY(QFile::copy(samplePath(), second));
    const bool two = command.startsWith(QLatin1String("<two>"));
    command.remove(QStringLiteral("<two>"));
    openDrawings(two ? QStringList{copy, second} : QStringList{copy});
    for (OdRxObject *database : console()->openDatabases())
        setRadius(database, 7.5);
    for (const QString &answer : typed) {
        if (answer == QLatin1String("<esc>"))
            whenPrompted([this] { pressKey(Qt::Key_Escape); });
        else
            answerWith(answer);
    }
    if (nonInteractive)
        vesk_qt_ui_core::setNonInteractive(true);
    QSignalSpy closed(m_window, &TestMainWindow::closed);
    // A hidden command line is shown for the question.
    if (!typed.isEmpty())
        console()->executeCommand(QStringLiteral("commandlinehide"), false);
    m_mark = history()->toPlainText().size();

    console()->executeCommand(command, true);

    QVERIFY2(output().contains(shown), qPrintable(output()));
    QCOMPARE(m_prompts.size(), typed.size());
    if (!typed.isEmpty())
        QVERIFY(console()->isCommandLineVisible());
    QCOMPARE(console()->openDatabases().size(), open);
    QCOMPARE(fileRadius(copy), saved);
    if (two)
        QCOMPARE(fileRadius(second), saved == 7.5 && open == 0 ? 7.5 : 5.0);
    if (windowClosed)
        QVERIFY(closed.wait(10000));
    else
        runPostedCommands();
    QCOMPARE(m_window->closeRequests, windowClosed ? 1 : 0);
    // What stays open keeps its change.
    for (OdRxObject *database : console()->openDatabases())
        QCOMPARE(drawingRadius(database), 7.5);
    m_window->show();
    m_window->closeRequests = 0;
}

// The window's close button with a changed drawing: "^C^C quit" asks, and
// while the question waits, another close posts nothing more.
void ZtConsoleTest::closeButtonAsksOnce()
{
    m_window->show();
    m_window->closeRequests = 0;
    m_window->refusals = 0;
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.dxf"));
    QVERIFY(QFile::copy(samplePath(), copy));
    openDrawings({copy});
    OdRxObject *database = console()->currentDatabase();
    setRadius(database, 7.5);
    QVERIFY(!console()->queryDatabaseState(database));
    bool askingState = false;
    whenPrompted([&] {
        askingState = console()->queryDatabaseState(database);
        QVERIFY(!m_window->close());
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // The second close posted nothing, so nothing cancelled the question.
        QCOMPARE(m_prompts.size(), 1);
        type(QStringLiteral("N"));
    });
    QSignalSpy closed(m_window, &TestMainWindow::closed);
    QVERIFY(!m_window->close());
    QVERIFY(closed.wait(10000));
    QVERIFY(askingState);
    QCOMPARE(m_window->refusals, 2);
    QCOMPARE(m_prompts.size(), 1);
    QCOMPARE(fileRadius(copy), 5.0);
    QVERIFY(console()->openDatabases().isEmpty());
    m_window->show();
    m_window->closeRequests = 0;
}

void ZtConsoleTest::undoRevertsTheLastChange()
{
    openDrawings({samplePath()});
    OdRxObject *database = console()->currentDatabase();
    setRadius(database, 7.5);
    setRadius(database, 9.0);
    m_mark = history()->toPlainText().size();
    console()->executeCommand(QStringLiteral("undo\nundo\nundo"), true);
    QCOMPARE(output(), QStringLiteral("Command: undo\nUndid the last change of \"sample.dxf\".\n"
                                      "Command: undo\nUndid the last change of \"sample.dxf\".\n"
                                      "Command: undo\nNothing to undo in \"sample.dxf\".\n"));
    QCOMPARE(drawingRadius(database), 5.0);
    // Undone changes are still changes to save or discard.
    QVERIFY(OdDbDatabase::cast(database)->isModified());
}

void ZtConsoleTest::newDrawingAndTextScreen()
{
    m_app->services = &m_services;
    console()->executeCommand(QStringLiteral("commandlinehide"), false);
    m_mark = history()->toPlainText().size();
    console()->executeCommand(QStringLiteral("new\nnew\ntextscr"), true);
    QCOMPARE(output(), QStringLiteral("Command: new\nNew drawing \"Drawing1.dxf\"; save it with saveas.\n"
                                      "Command: new\nNew drawing \"Drawing2.dxf\"; save it with saveas.\n"
                                      "Command: textscr\n"));
    QVERIFY(console()->isCommandLineVisible());
    QCOMPARE(console()->openDatabases().size(), 2);
    OdDbDatabase *drawing = OdDbDatabase::cast(console()->currentDatabase()).get();
    QCOMPARE(drawing->numEntities(), 0);
    QCOMPARE(drawing->numLayers(), 1);
    QVERIFY(console()->databaseFileName(drawing).isEmpty());
    // Saved without a file of its own, it asks for one, proposing its name.
    QTemporaryDir dir;
    m_services.answers << dir.filePath(QStringLiteral("plan"));
    console()->executeCommand(QStringLiteral("qsave"), true);
    QCOMPARE(m_services.requests, QStringList{"1|Save Drawing As|dxf|Drawing2.dxf|DXF (*.dxf)|*.dxf||"});
    QCOMPARE(qs(console()->databaseFileName(drawing)), dir.filePath(QStringLiteral("plan.dxf")));
    OdStaticRxObject<OdDbHostAppServices> reader;
    QCOMPARE(reader.readFile(od(dir.filePath(QStringLiteral("plan.dxf"))))->numLayers(), 1);
}

void ZtConsoleTest::recoveryCopies_data()
{
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<bool>("temporaryWritable");
    QTest::newRow("copies written") << true << true;
    QTest::newRow("folder cannot be made: the temporary folder") << false << true;
    QTest::newRow("neither the folder nor $TMPDIR: /tmp") << false << false;
}

// What the application asks for at SIGTERM: a recovery copy of each changed
// drawing (never over its file; in the temporary folder where the recovery
// folder cannot take it, in /tmp where $TMPDIR cannot either), then every
// drawing closed without asking.
void ZtConsoleTest::recoveryCopies()
{
    QFETCH(bool, folderWritable);
    QFETCH(bool, temporaryWritable);
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.dxf"));
    const QString unchanged = dir.filePath(QStringLiteral("unchanged.dxf"));
    QVERIFY(QFile::copy(samplePath(), copy));
    QVERIFY(QFile::copy(samplePath(), unchanged));
    openDrawings({copy, unchanged});
    console()->executeCommand(QStringLiteral("new"), false);
    setRadius(console()->openDatabases().at(0), 7.5);
    // The new drawing gets a circle-less change: its layer table record is rewritten.
    OdDbDatabase *fresh = OdDbDatabase::cast(console()->openDatabases().at(2)).get();
    fresh->layerAt(0)->setTags(fresh->layerAt(0)->tags());
    writeFile(dir.filePath(QStringLiteral("file")), "x");
    const QString folder = dir.filePath(folderWritable ? QStringLiteral("data/recovery") : QStringLiteral("file/recovery"));
    QString temporary = dir.filePath(temporaryWritable ? QStringLiteral("tmp") : QStringLiteral("file/tmp"));
    QVERIFY(!temporaryWritable || QDir().mkpath(temporary));
    const QByteArray savedTemporary = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporary));
    m_mark = history()->toPlainText().size();

    const QVariantMap result = console()->servicesRequest(QVariantMap{{"request", "recover"}, {"folder", folder}}).toMap();
    qputenv("TMPDIR", savedTemporary);

    const QStringList copies = result.value(QStringLiteral("copies")).toStringList();
    const QStringList notes = result.value(QStringLiteral("notes")).toStringList();
    const QStringList failures = result.value(QStringLiteral("failures")).toStringList();
    const QString place = folderWritable ? folder : temporaryWritable ? temporary : QStringLiteral("/tmp");
    // Copies in /tmp are the test's to take away.
    struct TakenAway
    {
        QStringList files;
        ~TakenAway()
        {
            for (const QString &file : files)
                QFile::remove(file);
        }
    } takenAway{place == QLatin1String("/tmp") ? copies.filter(QRegularExpression("^/tmp/[^/]+$")) : QStringList()};
    QVERIFY(console()->openDatabases().isEmpty());
    QCOMPARE(fileRadius(copy), 5.0);
    QCOMPARE(copies.size(), 2);
    QCOMPARE(notes.size(), folderWritable ? 0 : 2);
    QCOMPARE(failures.size(), 0);
    {
        if (place != QLatin1String("/tmp"))
            QCOMPARE(QDir(place).entryList(QDir::Files).size(), 2);
        QCOMPARE(QFileInfo(copies.at(0)).path(), place);
        QCOMPARE(QFileInfo(copies.at(1)).path(), place);
        QVERIFY2(QFileInfo(copies.at(0)).fileName().startsWith(QStringLiteral("copy-")), qPrintable(copies.at(0)));
        QVERIFY2(QFileInfo(copies.at(1)).fileName().startsWith(QStringLiteral("Drawing")), qPrintable(copies.at(1)));
        QCOMPARE(fileRadius(copies.at(0)), 7.5);
        // The drawing is named by its path: drawings of one name from two folders are told apart.
        QVERIFY2(output().contains(QStringLiteral("Recovery copy of \"%1\": %2\n").arg(copy, copies.at(0))),
                 qPrintable(output()));
        QVERIFY2(output().contains(QStringLiteral("Recovery copy of \"Drawing")), qPrintable(output()));
        if (!folderWritable)
            QVERIFY2(notes.first().startsWith(QStringLiteral("The recovery folder cannot take the copy of \"%1\"").arg(copy)),
                     qPrintable(notes.first()));
        for (const QString &note : notes)
            QVERIFY2(output().contains(note), qPrintable(output()));
    }
}

// The window closes while a command waits for input: the command is cancelled
// first, and the window is closed once it has ended.
void ZtConsoleTest::cancelRequestClosesOnceIdle()
{
    m_window->show();
    m_window->closeRequests = 0;
    const QVariantMap busy{{"request", "busy"}};
    QVERIFY(!console()->servicesRequest(busy).toBool());
    bool busyWhileAsking = false;
    bool stillBusy = false;
    whenPrompted([&] {
        busyWhileAsking = console()->servicesRequest(busy).toBool();
        stillBusy = console()->servicesRequest(QVariantMap{{"request", "cancel"}, {"closeWhenIdle", true}}).toBool();
    });
    QSignalSpy closed(m_window, &TestMainWindow::closed);
    console()->executeCommand(QStringLiteral("testargs foo"), true);
    QVERIFY(busyWhileAsking);
    QVERIFY(stillBusy);
    QVERIFY(m_recorded.isEmpty());
    QVERIFY(output().endsWith(QStringLiteral("*Cancel*\n")));
    QCOMPARE(m_window->closeRequests, 0);
    QVERIFY(closed.wait(10000));
    QCOMPARE(m_window->closeRequests, 1);
    m_window->show();
    m_window->closeRequests = 0;
}

void ZtConsoleTest::postedTogetherRunTogether_data()
{
    QTest::addColumn<int>("firstWorks"); // milliseconds the first command works
    QTest::newRow("the first returns at once") << 0;
    QTest::newRow("the first works 300 ms") << 300;
}

// Commands posted together fall due together: each delay counts from its
// post, so the second does not wait its 100 ms again after the first has run.
// The second must run no later than (its post time - the first's) + 10 ms
// after the first. That is told by Qt's own timers, not by clock readings:
// once the first has ended, a witness timer is started that falls due that
// much later, and Qt fires due timers in the order they fall due, so on a
// loaded machine the second and the witness are late alike and keep their
// order; only a console that waits again lets the witness fire first.
void ZtConsoleTest::postedTogetherRunTogether()
{
    QFETCH(int, firstWorks);
    QElapsedTimer clock;
    clock.start();
    qint64 posted[2] = {0, 0};
    bool witnessFiredFirst = false;
    QTimer witness;
    witness.setTimerType(Qt::PreciseTimer);
    witness.setSingleShot(true);
    connect(&witness, &QTimer::timeout, this, [&] { witnessFiredFirst = !m_recorded.contains(QStringLiteral("second")); });
    addCommand(L"first", [&](OdEdCommandContext *) {
        QThread::msleep(ulong(firstWorks));
        m_recorded.append(QStringLiteral("first"));
        // Runs once the command has ended and the console has scheduled the second.
        QTimer::singleShot(0, this, [&] { witness.start(int((posted[1] - posted[0]) / 1000000) + 10); });
    });
    struct Remove
    {
        ~Remove() { odedRegCmds()->removeCmd(OdString(kTestGroup), OdString(L"first")); }
    } remove;
    posted[0] = clock.nsecsElapsed();
    console()->postCommand(QStringLiteral("first"), false, nullptr, 100);
    console()->postCommand(QStringLiteral("record second"), false, nullptr, 100);
    posted[1] = clock.nsecsElapsed();
    runPostedCommands();
    QCOMPARE(m_recorded, (QStringList{"first", "second"}));
    QVERIFY(!witnessFiredFirst);
}

void ZtConsoleTest::quitClosesDrawingsAndWindow_data()
{
    // How the close is asked for: the quit command, or the window's close
    // button, which the window answers with "^C^C quit".
    QTest::addColumn<bool>("closeButton");
    QTest::newRow("quit command") << false;
    QTest::newRow("close button") << true;
}

void ZtConsoleTest::quitClosesDrawingsAndWindow()
{
    QFETCH(bool, closeButton);
    m_window->show();
    m_window->closeRequests = 0;
    m_window->refusals = 0;
    openDrawings({samplePath()});
    QCOMPARE(console()->openDatabases().size(), 1);
    QSignalSpy closed(m_window, &TestMainWindow::closed);
    if (closeButton) {
        QVERIFY(!m_window->close());
        QCOMPARE(m_window->refusals, 1);
    } else {
        console()->executeCommand(QStringLiteral("quit"), true);
    }
    QVERIFY(closed.wait(10000));
    QVERIFY(output().contains(QStringLiteral("Closed \"sample.dxf\".\n")));
    QVERIFY(console()->openDatabases().isEmpty());
    QCOMPARE(m_window->closeRequests, 1);
    QVERIFY(!m_window->isVisible());
    m_window->show();
    m_window->closeRequests = 0;
}

void ZtConsoleTest::noDrawings()
{
    IqConsole *c = console();
    QVERIFY(c->openDatabases().isEmpty());
    QVERIFY(!c->currentDatabase());
    QVERIFY(!c->activeDatabase());
    // Dropped files pass -1 for the database: never taken for an object.
    auto *bogus = reinterpret_cast<OdRxObject *>(~quintptr(0));
    c->activateDatabase(bogus);
    QVERIFY(!c->queryDatabaseState(bogus));
    QVERIFY(c->databaseFileName(bogus).isEmpty());
    c->postCommand(QStringLiteral("record dropped"), true, bogus, 0);
    runPostedCommands();
    QCOMPARE(m_recorded, QStringList{"dropped"});
    QVERIFY(!c->currentDatabase());

    OdEdCommandContext *context = c->commandContext();
    QVERIFY(context);
    QVERIFY(context->userIO());
    QVERIFY(!context->baseDatabase());
    OdRxObjectPtr same(context->queryX(OdEdCommandContext::desc()), kOdRxObjAttach);
    QCOMPARE(same.get(), static_cast<OdRxObject *>(context));
    QCOMPARE(c->expandMacro(QStringLiteral("line;")), QStringLiteral("line;"));
}

void ZtConsoleTest::commandLineVisibility()
{
    auto *panel = m_window->findChild<QDockWidget *>(QStringLiteral("ztConsoleDock"));
    QVERIFY(console()->isCommandLineVisible());
    console()->executeCommand(QStringLiteral("commandlinehide"), true);
    QVERIFY(!console()->isCommandLineVisible());
    QVERIFY(panel->isHidden());
    console()->executeCommand(QStringLiteral("commandline"), true);
    QVERIFY(console()->isCommandLineVisible());
    QVERIFY(panel->isVisible());

    // Closed by its own close button.
    panel->close();
    QVERIFY(!console()->isCommandLineVisible());
    console()->postCommand(QStringLiteral("commandline"), true, nullptr, 0);
    runPostedCommands();
    QVERIFY(console()->isCommandLineVisible());
}

void ZtConsoleTest::historyIsBounded()
{
    for (int i = 0; i < 6000; ++i)
        console()->printMessage(QStringLiteral("line %1").arg(i));
    const QString text = history()->toPlainText();
    QVERIFY(history()->document()->blockCount() <= 5001);
    QVERIFY(text.contains(QStringLiteral("line 5999\n")));
    QVERIFY(!text.contains(QStringLiteral("line 999\n")));
    m_mark = 0;
}

void ZtConsoleTest::closeDuringPromptKeepsModule()
{
    // The main window closes while a command waits: the console must stay
    // loaded until the command has ended.
    bool unloaded = true;
    whenPrompted([&] {
        unloaded = odrxDynamicLinker()->unloadModule(OdString(kConsoleFile));
        type(QStringLiteral("alpha"));
    });
    console()->executeCommand(QStringLiteral("testargs foo"), true);
    QVERIFY(!unloaded);
    QVERIFY(console());
    QCOMPARE(m_recorded, QStringList{"foo|0"});
}

void ZtConsoleTest::quitClosesWindowAndUnloads()
{
    // "quit" in a script: the window must not close before the running
    // command has ended, since closing it unloads the console; no line of
    // the script runs after the quit.
    const QString path = m_temp.filePath(QStringLiteral("quit.scr"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("record before\nquit\nrecord after\n");
    file.close();
    m_window->unloadConsoleOnClose = true;
    console()->executeCommand(QStringLiteral("script \"%1\"").arg(path), true);
    QCOMPARE(m_recorded, QStringList{"before"});
    QCOMPARE(m_window->closeRequests, 0);
    QVERIFY(m_window->isVisible());

    QEventLoop loop;
    connect(m_window, &TestMainWindow::closed, &loop, &QEventLoop::quit);
    loop.exec();
    QCOMPARE(m_window->closeRequests, 1);
    QVERIFY(m_window->consoleUnloaded);
    QVERIFY(!m_window->isVisible());
    QVERIFY(!console());
    QVERIFY(!m_window->findChild<QDockWidget *>(QStringLiteral("ztConsoleDock")));
    QVERIFY(odedRegCmds()->lookupCmd(OdString(L"quit")).isNull());
    m_window->unloadConsoleOnClose = false;
}

void ZtConsoleTest::reloadAndUnload()
{
    m_window->show();
    if (console())
        QVERIFY(odrxDynamicLinker()->unloadModule(OdString(kConsoleFile)));
    QVERIFY(!console());
    // Loaded again, the module starts afresh: its commands and its
    // registration went with the first unload.
    QVERIFY(loadConsole());
    QVERIFY(console());
    m_mark = 0;
    console()->executeCommand(QStringLiteral("record again"), true);
    QCOMPARE(m_recorded, QStringList{"again"});
    QCOMPARE(output(), QStringLiteral("Command: record again\n"));
}

void ZtConsoleTest::cleanupTestCase()
{
    if (!console())
        QVERIFY(loadConsole());
    // A posted command that has not run yet goes with the module.
    console()->postCommand(QStringLiteral("record late"), true, nullptr, 0);
    QVERIFY(odrxDynamicLinker()->unloadModule(OdString(kConsoleFile)));
    QVERIFY(odrxDynamicLinker()->getModule(OdString(kConsoleFile)).isNull());
    QVERIFY(!console());
    QCOMPARE(m_app->registrySize(), 0);
    QVERIFY(odedRegCmds()->lookupCmd(OdString(L"script")).isNull());
    QVERIFY(odedRegCmds()->lookupCmd(OdString(L"open")).isNull());
    QVERIFY(!m_window->findChild<QDockWidget *>(QStringLiteral("ztConsoleDock")));
    QCoreApplication::processEvents();
    QVERIFY(!m_recorded.contains(QStringLiteral("late")));

    odedRegCmds()->removeGroup(OdString(kTestGroup));
    delete m_window;
}

int main(int argc, char *argv[])
{
    TestApplication app(argc, argv);
    // Closing the test's window must not end the event loops of later tests.
    app.setQuitOnLastWindowClosed(false);
    ZtConsoleTest test(&app);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ztconsole.moc"
