#include "OdqConsole.h"

#include "ConsoleCommandText.h"
#include "ConsoleScript.h"
#include "OdqConsolePanel.h"

#include <DbHostAppServices.h>
#include <OdError.h>
#include <QVeskModal.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QEventLoop>
#include <QMainWindow>
#include <QThread>

#include <exception>

namespace {

const char kCommandPrompt[] = "Command:";
// Raised after a drawing was opened, closed or made current.
const char kDatabaseChangedEvent[] = "<event-refresh:database_changed>";
// Scripts may run scripts; deeper nesting is taken for a script that runs itself.
constexpr int kMaxScriptDepth = 16;

// Ends a command quietly: the reason has been printed already.
class SilentCancel : public OdEdCancel
{
};

bool onGuiThread(const QObject *object)
{
    return QThread::currentThread() == object->thread();
}

// A typed answer without blanks around it and without one pair of enclosing
// double quotes (file names are often typed quoted).
QString promptAnswer(const QString &typed)
{
    const QString answer = typed.trimmed();
    if (answer.size() >= 2 && answer.startsWith(QLatin1Char('"')) && answer.endsWith(QLatin1Char('"')))
        return answer.mid(1, answer.size() - 2);
    return answer;
}

} // namespace

// A prompt waiting for its answer in a nested event loop.
struct OdqConsole::PendingPrompt
{
    QString text;
    QEventLoop loop;
    bool done = false;
    bool answered = false;
    QString answer;

    void finish(bool withAnswer, const QString &value = QString())
    {
        if (done)
            return;
        done = true;
        answered = withAnswer;
        answer = value;
        loop.exit();
    }
};

// Marks a command run: holds the console module, so that closing the main
// window from inside the command (a nested event loop) cannot unload the code
// that runs it; the last one out lets the posted commands go on.
class OdqConsole::ExecutionScope
{
public:
    ExecutionScope(OdqConsole *console, OdEdCommandContext *context)
        : m_console(console)
        , m_hold(console->m_module)
    {
        ++m_console->m_depth;
        m_console->m_contexts.append(context);
    }
    ~ExecutionScope()
    {
        m_console->m_contexts.removeLast();
        if (--m_console->m_depth == 0) {
            m_console->m_cancelRequested = false;
            m_console->scheduleNext();
        }
    }
    ExecutionScope(const ExecutionScope &) = delete;
    ExecutionScope &operator=(const ExecutionScope &) = delete;

private:
    OdqConsole *m_console;
    OdRxModulePtr m_hold;
};

OdqConsole::OdqConsole(OdRxModule *module, QMainWindow *mainWindow)
    : m_module(module)
    , m_mainWindow(mainWindow)
    , m_idleIO(this, QStringList())
    , m_idleContext(&m_idleIO, this)
{
    m_postTimer.setSingleShot(true);
    connect(&m_postTimer, &QTimer::timeout, this, &OdqConsole::runPosted);

    if (mainWindow) {
        // The main window owns the panel as a dock; the console deletes it
        // when it goes, so nothing of the module outlives the module.
        m_panel = new OdqConsolePanel(mainWindow);
        m_panel->setPrompt(tr(kCommandPrompt));
        mainWindow->addDockWidget(Qt::BottomDockWidgetArea, m_panel);
        connect(m_panel.data(), &OdqConsolePanel::lineEntered, this, &OdqConsole::onLineEntered);
        connect(m_panel.data(), &OdqConsolePanel::escapePressed, this, &OdqConsole::onEscapePressed);
    }
}

OdqConsole::~OdqConsole()
{
    m_postTimer.stop();
    m_queue.clear();
    for (PendingPrompt *pending : qAsConst(m_prompts))
        pending->finish(false);
    delete m_panel.data();
}

QString OdqConsole::toQString(const OdString &text)
{
    return QString::fromStdWString(text.str());
}

OdString OdqConsole::toOdString(const QString &text)
{
    return OdString(text.toStdWString());
}

bool OdqConsole::isInteractive()
{
    return !vesk_qt_ui_core::isNonInteractive();
}

// ------------------------------------------------------------------ running

OdVariant OdqConsole::executeCommand(const QString &command, bool echo, OdRxObject *)
{
    // The database argument is not used: commands run on the current drawing,
    // and callers may pass values that are no object at all (dropped files pass -1).
    const QStringList lines = splitCommandLines(command);
    for (const QString &line : lines)
        runLine(line, echo);
    return OdVariant();
}

OdqConsole::RunResult OdqConsole::runLine(const QString &line, bool echo)
{
    const ConsoleCommandText text = parseCommandText(line);
    if (text.cancel && !m_prompts.isEmpty()) {
        // A command waits for an answer below us: cancel it, and run the rest
        // once it has unwound.
        requestCancel();
        if (!text.command.isEmpty()) {
            m_queue.prepend(Posted{text.command, echo, 0});
            scheduleNext();
        }
        return RunResult::Cancelled;
    }
    if (text.name.isEmpty())
        return RunResult::Nothing;

    if (echo)
        printLine(tr("%1 %2").arg(tr(kCommandPrompt), text.command));

    const OdEdCommandPtr command = odedRegCmds()->lookupCmd(toOdString(text.name));
    if (command.isNull()) {
        printLine(tr("Unknown command \"%1\".").arg(text.name));
        return RunResult::Nothing;
    }

    OdStaticRxObject<ConsoleUserIO> io(this, text.arguments);
    OdStaticRxObject<ConsoleCommandContext> context(&io, this);
    ExecutionScope scope(this, &context);
    try {
        command->execute(&context);
        return RunResult::Done;
    } catch (const SilentCancel &) {
        return RunResult::Cancelled;
    } catch (const OdEdCancel &) {
        printLine(tr("*Cancel*"));
        return RunResult::Cancelled;
    } catch (const OdError &error) {
        printLine(toQString(error.description()));
    } catch (const std::exception &error) {
        printLine(tr("The command \"%1\" failed: %2").arg(text.name, QString::fromLocal8Bit(error.what())));
    } catch (...) {
        printLine(tr("The command \"%1\" failed.").arg(text.name));
    }
    return RunResult::Done;
}

void OdqConsole::postCommand(const QString &command, bool echo, OdRxObject *, int delay)
{
    if (onGuiThread(this))
        enqueue(command, echo, delay);
    else
        QMetaObject::invokeMethod(this, "enqueue", Qt::QueuedConnection, Q_ARG(QString, command), Q_ARG(bool, echo),
                                  Q_ARG(int, delay));
}

void OdqConsole::enqueue(const QString &command, bool echo, int delay)
{
    m_queue.append(Posted{command, echo, qMax(0, delay)});
    scheduleNext();
}

void OdqConsole::scheduleNext()
{
    if (!m_queue.isEmpty() && !m_postTimer.isActive())
        m_postTimer.start(m_queue.first().delay);
}

void OdqConsole::runPosted()
{
    if (m_queue.isEmpty())
        return;
    // Posted commands wait for the event loop: a timer may also fire in a
    // plain processEvents() during start-up, before the loop runs.
    if (QThread::currentThread()->loopLevel() == 0) {
        m_postTimer.start(qMax(10, m_queue.first().delay));
        return;
    }
    if (m_depth > 0) {
        // One command at a time; the running one resumes the queue when it
        // ends. A "^C" command cancels it now.
        for (const Posted &posted : qAsConst(m_queue)) {
            if (parseCommandText(posted.command).cancel) {
                requestCancel();
                break;
            }
        }
        return;
    }
    const Posted posted = m_queue.takeFirst();
    runLine(posted.command, posted.echo);
    scheduleNext();
}

void OdqConsole::requestCancel()
{
    if (m_depth > 0)
        m_cancelRequested = true;
    for (PendingPrompt *pending : qAsConst(m_prompts))
        pending->finish(false);
}

QString OdqConsole::prompt(const QString &promptText, const QString &defaultValue)
{
    Q_UNUSED(defaultValue);
    if (m_cancelRequested)
        throw OdEdCancel();
    if (!m_panel || !onGuiThread(this) || !isInteractive()) {
        printLine(promptText);
        throw OdEdCancel();
    }
    // A prompt counts as a running command even when it comes through the
    // idle context: posted commands wait, and the module stays loaded.
    ExecutionScope scope(this, commandContext());
    if (!m_panel->atLineStart())
        appendText(QString(QLatin1Char('\n')));
    appendText(promptText);

    PendingPrompt pending;
    pending.text = promptText;
    m_prompts.append(&pending);
    if (m_panel)
        m_panel->startPrompt(promptText);
    // Whoever answers from inside startPrompt has already finished the prompt.
    if (!pending.done)
        pending.loop.exec();
    m_prompts.removeOne(&pending);
    if (m_panel)
        m_panel->setPrompt(m_prompts.isEmpty() ? tr(kCommandPrompt) : m_prompts.last()->text);

    if (!pending.answered) {
        // Esc, a "^C" command, or the application leaving its event loops.
        appendText(QString(QLatin1Char('\n')));
        throw OdEdCancel();
    }
    appendText(pending.answer + QLatin1Char('\n'));
    return pending.answer;
}

void OdqConsole::onLineEntered(const QString &text)
{
    if (!m_prompts.isEmpty()) {
        const ConsoleCommandText parsed = parseCommandText(text);
        if (parsed.cancel)
            runLine(text, true);
        else
            m_prompts.last()->finish(true, promptAnswer(text));
        return;
    }
    if (m_depth > 0) {
        // A command runs without waiting for input (a dialog of its own):
        // the typed command follows it.
        enqueue(text, true, 0);
        return;
    }
    executeCommand(text, true, nullptr);
}

void OdqConsole::onEscapePressed()
{
    if (!m_prompts.isEmpty())
        m_prompts.last()->finish(false);
}

// ----------------------------------------------------------------- printing

void OdqConsole::appendText(const QString &text)
{
    if (!onGuiThread(this)) {
        QMetaObject::invokeMethod(this, "appendText", Qt::QueuedConnection, Q_ARG(QString, text));
        return;
    }
    if (m_panel)
        m_panel->appendText(text);
}

void OdqConsole::printLine(const QString &text)
{
    if (!onGuiThread(this)) {
        QMetaObject::invokeMethod(this, "printLine", Qt::QueuedConnection, Q_ARG(QString, text));
        return;
    }
    if (!m_panel)
        return;
    QString line = text;
    if (!m_panel->atLineStart())
        line.prepend(QLatin1Char('\n'));
    if (!line.endsWith(QLatin1Char('\n')))
        line.append(QLatin1Char('\n'));
    m_panel->appendText(line);
}

void OdqConsole::printText(const OdString &text, int)
{
    appendText(toQString(text));
}

void OdqConsole::printMessage(const QString &text, OdRxObject *)
{
    printLine(text);
}

void OdqConsole::printEcho(const OdString &text, OdRxObject *)
{
    appendText(toQString(text));
}

// ------------------------------------------------------ helpers of commands

QString OdqConsole::chooseFileToOpen()
{
    const QString caption = tr("Open");
    const QString filter = tr("Drawings (*.dwg *.dxf *.dxb *.dws *.dwt);;All files (*)");
    const QString fileName = vesk_qt_ui_core::getOpenFileName(m_mainWindow.data(), caption, QString(), filter);
    if (fileName.isEmpty())
        throw OdEdCancel();
    return fileName;
}

void OdqConsole::runScript(const QString &fileName)
{
    if (m_scriptDepth >= kMaxScriptDepth) {
        printLine(tr("The script \"%1\" is not run: scripts are nested more than %2 deep.")
                      .arg(fileName)
                      .arg(kMaxScriptDepth));
        throw SilentCancel();
    }
    const ScriptFile script = readScriptFile(fileName);
    switch (script.status) {
    case ScriptFile::Read:
        break;
    case ScriptFile::NotFound:
        printLine(tr("Script file \"%1\" was not found.").arg(fileName));
        return;
    case ScriptFile::NotRegular:
        printLine(tr("The script \"%1\" is not run: it is not a regular file.").arg(fileName));
        return;
    case ScriptFile::TooLarge:
        printLine(tr("The script \"%1\" is not run: it is larger than %2 MiB.")
                      .arg(fileName)
                      .arg(kMaxScriptBytes / (1024 * 1024)));
        return;
    case ScriptFile::Unreadable:
        printLine(tr("Cannot read the script file \"%1\": %2.").arg(fileName, script.reason));
        return;
    case ScriptFile::NotText:
        printLine(tr("The script \"%1\" is not run: it is not text (%2).").arg(fileName, script.reason));
        return;
    }

    ++m_scriptDepth;
    struct DepthGuard
    {
        int &depth;
        ~DepthGuard() { --depth; }
    } guard{m_scriptDepth};

    const QStringList lines = splitCommandLines(script.text);
    for (const QString &line : lines) {
        // A cancelled line, or a "^C" command from outside, ends the script.
        if (m_cancelRequested || runLine(line, true) == RunResult::Cancelled)
            throw SilentCancel();
    }
}

void OdqConsole::setCommandLineVisible(bool visible)
{
    if (!m_panel)
        return;
    m_panel->setVisible(visible);
    if (visible) {
        m_panel->raise();
        m_panel->focusInput();
    }
}

void OdqConsole::closeMainWindow()
{
    QMainWindow *window = m_mainWindow.data();
    if (!window)
        if (IqApplication *app = getIqApplication())
            window = app->activeMainWindow();
    // Closing unloads this module; the queued call runs from the event loop
    // with no code of the module on the stack.
    if (window)
        QTimer::singleShot(0, window, SLOT(close()));
}

// ---------------------------------------------------------------- databases

QString OdqConsole::expandMacro(const QString &text, OdRxObject *)
{
    return text;
}

void OdqConsole::activateDatabase(OdRxObject *database)
{
    // Only the address is compared: callers may pass values that are no object.
    const int index = drawingIndex(database);
    if (index < 0 || index == m_current)
        return;
    m_current = index;
    announceDatabaseChange(QStringLiteral("current"));
}

void OdqConsole::announceDatabaseChange(const QString &change)
{
    // Listeners (the drawing views) read the open and current drawings again.
    if (IqApplication *app = getIqApplication())
        app->refreshObjects(QString::fromLatin1(kDatabaseChangedEvent), change,
                            "1refresh(const QString&, const QString&)");
}

QVariant OdqConsole::propServicesRequest(const QVariant &)
{
    return QVariant();
}

OdRxObject *OdqConsole::currentDatabase()
{
    return m_current >= 0 ? m_drawings[m_current].database.get() : nullptr;
}

QList<OdRxObject *> OdqConsole::openDatabases()
{
    QList<OdRxObject *> databases;
    for (const Drawing &drawing : qAsConst(m_drawings))
        databases.append(drawing.database.get());
    return databases;
}

OdEdCommandContext *OdqConsole::commandContext()
{
    return m_contexts.isEmpty() ? static_cast<OdEdCommandContext *>(&m_idleContext) : m_contexts.last();
}

OdRxObject *OdqConsole::activeDatabase()
{
    return currentDatabase();
}

QVariant OdqConsole::servicesRequest(const QVariant &)
{
    return QVariant();
}

bool OdqConsole::queryDatabaseState(OdRxObject *database)
{
    // False asks the main window for "quit", which closes the drawing: only
    // for a drawing the console can close without losing changes.
    const int index = drawingIndex(database);
    return index < 0 || m_drawings[index].database->isModified();
}

OdString OdqConsole::databaseFileName(OdRxObject *database)
{
    const int index = drawingIndex(database);
    return index < 0 ? OdString() : toOdString(m_drawings[index].fileName);
}

int OdqConsole::drawingIndex(const OdRxObject *database) const
{
    for (int i = 0; i < m_drawings.size(); ++i)
        if (m_drawings[i].database.get() == database)
            return i;
    return -1;
}

void OdqConsole::openDrawing(const QString &fileName)
{
    IqApplication *app = getIqApplication();
    OdDbBaseHostAppServices *base = app ? app->appServices() : nullptr;
    OdSmartPtr<OdDbHostAppServices> services;
    if (base)
        services.attach(static_cast<OdDbHostAppServices *>(base->queryX(OdDbHostAppServices::desc())));
    if (services.isNull()) {
        printLine(tr("Cannot open \"%1\": no drawing format is available.").arg(fileName));
        return;
    }
    const QString absolute = QFileInfo(fileName).absoluteFilePath();
    for (int i = 0; i < m_drawings.size(); ++i) {
        if (QFileInfo(m_drawings[i].fileName).absoluteFilePath() == absolute) {
            printLine(tr("\"%1\" is open already.").arg(fileName));
            if (m_current != i) {
                m_current = i;
                announceDatabaseChange(QStringLiteral("current"));
            }
            return;
        }
    }
    OdDbDatabasePtr database;
    try {
        database = services->readFile(toOdString(fileName));
    } catch (const OdError &error) {
        printLine(tr("Cannot open \"%1\": %2").arg(fileName, toQString(error.description())));
        return;
    }
    m_drawings.append(Drawing{database, fileName});
    m_current = m_drawings.size() - 1;
    printLine(tr("Opened \"%1\": %2 layers, %3 entities.")
                  .arg(QFileInfo(fileName).fileName())
                  .arg(database->numLayers())
                  .arg(database->numEntities()));
    announceDatabaseChange(QStringLiteral("open"));
}

bool OdqConsole::closeDrawing(int index)
{
    const Drawing drawing = m_drawings[index];
    const QString name = QFileInfo(drawing.fileName).fileName();
    if (drawing.database->isModified()) {
        printLine(tr("\"%1\" has unsaved changes; it stays open.").arg(name));
        return false;
    }
    m_drawings.removeAt(index);
    if (m_current >= m_drawings.size() || m_current == index)
        m_current = m_drawings.size() - 1;
    else if (m_current > index)
        --m_current;
    printLine(tr("Closed \"%1\".").arg(name));
    announceDatabaseChange(QStringLiteral("close"));
    return true;
}

bool OdqConsole::closeCurrentDrawing()
{
    if (m_current < 0) {
        printLine(tr("No drawing is open."));
        return false;
    }
    return closeDrawing(m_current);
}

bool OdqConsole::closeAllDrawings()
{
    for (int i = m_drawings.size(); i-- > 0;)
        closeDrawing(i);
    return m_drawings.isEmpty();
}

bool OdqConsole::isCommandLineVisible()
{
    // Shown, or shown with the main window once that shows: only an explicit
    // hide (its close button, "commandlinehide") makes it invisible.
    return m_panel && !(m_panel->isHidden() && m_panel->testAttribute(Qt::WA_WState_ExplicitShowHide));
}
