#include "OdqConsole.h"

#include "ConsoleCommandText.h"
#include "ConsoleCommands.h"
#include "ConsoleScript.h"
#include "OdqConsolePanel.h"
#include "RecoveryCopy.h"

#include <DbDxfCodePage.h>
#include <DbDxfWriter.h>
#include <DbHostAppServices.h>
#include <FileNameBytes.h>
#include <IqRunEvents.h>
#include <IqViewSystem.h>
#include <OdCancelRequest.h>
#include <OdError.h>
#include <OdMemoryStream.h>
#include <OdPublishWatch.h>
#include <QVeskMessageBox.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QEventLoop>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <sys/stat.h>

namespace {

const char kCommandPrompt[] = "Command:";
// Raised after a drawing was opened, closed or made current.
const char kDatabaseChangedEvent[] = "<event-refresh:database_changed>";
// Recovery copies of one name and second are numbered up to this.
constexpr int kMaxRecoveryNumber = 1000;

// Ends a command quietly: the reason has been printed already.
class SilentCancel : public OdEdCancel
{
};

bool onGuiThread(const QObject *object)
{
    return QThread::currentThread() == object->thread();
}

// A name too long for the history's line (a path the system refuses as too
// long) by its start and end, so that the reason after it stays in view.
QString shortenedName(const QString &name)
{
    return name.size() <= 1024 ? name : name.left(100) + QStringLiteral("...") + name.right(100);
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

// The content of a new drawing: the header, the continuous linetype, the
// layer "0" and no entities.
// The system's code page follows $ACADVER as "  9 $DWGCODEPAGE  3 <page>" (emptyDrawing): an
// R2000 drawing that names none is read in the code page of whatever system opens it.
const char kEmptyDrawing[] =
    "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n  1\r\nAC1015\r\n"
    "  9\r\n$INSUNITS\r\n 70\r\n4\r\n  9\r\n$CLAYER\r\n  8\r\n0\r\n  0\r\nENDSEC\r\n"
    "  0\r\nSECTION\r\n  2\r\nTABLES\r\n"
    "  0\r\nTABLE\r\n  2\r\nLTYPE\r\n  5\r\n1\r\n 70\r\n1\r\n"
    "  0\r\nLTYPE\r\n  5\r\n2\r\n  2\r\nCONTINUOUS\r\n 70\r\n0\r\n  3\r\nSolid line\r\n"
    " 72\r\n65\r\n 73\r\n0\r\n 40\r\n0.0\r\n  0\r\nENDTAB\r\n"
    "  0\r\nTABLE\r\n  2\r\nLAYER\r\n  5\r\n3\r\n 70\r\n1\r\n"
    "  0\r\nLAYER\r\n  5\r\n4\r\n  2\r\n0\r\n 70\r\n0\r\n 62\r\n7\r\n  6\r\nCONTINUOUS\r\n"
    "  0\r\nENDTAB\r\n  0\r\nENDSEC\r\n"
    "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n";

// A new drawing: kEmptyDrawing naming the system's code page, so that its texts read the same
// on systems of another code page, in this program and in others.
std::string emptyDrawing()
{
    std::string drawing(kEmptyDrawing);
    const std::string version = "AC1015\r\n";
    drawing.insert(drawing.find(version) + version.size(),
                   "  9\r\n$DWGCODEPAGE\r\n  3\r\n" + OdDxfCodePage::systemCodePageName() + "\r\n");
    return drawing;
}

// Whether a typed answer is `word` or its start ("n", "No", "NO").
bool answers(const QString &typed, const QString &word)
{
    return !typed.isEmpty() && word.startsWith(typed, Qt::CaseInsensitive);
}

// A batch run writes what the command line shows to standard output as well.
bool mirrorsToStandardOutput()
{
    return qEnvironmentVariableIntValue("QD_NONINTERACTIVE") == 1;
}

// The file at `path` (whose identity is `now`) with the checksum of its
// content, when it may hold the bytes `recorded` held but is not as recorded:
// only a regular file of the recorded size is read, and no further. `now`
// itself otherwise.
FileIdentity contentToCompare(const FileIdentity &recorded, const FileIdentity &now, const std::string &path)
{
    if (!now.exists || !S_ISREG(now.mode) || now.size != recorded.size || recorded.checksum.empty()
        || unchangedFile(recorded, now))
        return now;
    return fileIdentityAt(path, recorded.size);
}

// Whether `now`, what stands at the name (contentToCompare), is the file
// `accepted` that a save agreed to replace, or holds its content; nothing
// there counts too (the name is written anew).
bool isAcceptedFile(const FileIdentity &accepted, const FileIdentity &now)
{
    return !now.exists || unchangedFile(accepted, now) || sameContent(accepted, now);
}

// Rounds of a save whose file another program keeps replacing while it is written.
constexpr int kMaxSaveRounds = 8;

// Watches the file a save writes as it takes its name: the name must still
// lead to the file that was agreed to be replaced, or to its content (another
// program may have changed its metadata, or put the same bytes there under
// another inode); what took the name is recorded from the written file itself.
class SaveWatch : public OdPublishWatch
{
public:
    explicit SaveWatch(const FileIdentity &accepted) : m_accepted(accepted) {}

    int beforePublish(const std::string &target, int fd, bool, const std::string &checksum) override
    {
        // The checksum is of the bytes as they were written: the file is not read.
        m_written = fileIdentity(fd);
        m_written.checksum = checksum;
        const FileIdentity now = contentToCompare(m_accepted, fileIdentityAt(target), target);
        // A name freed meanwhile is written anew.
        if (!isAcceptedFile(m_accepted, now)) {
            m_refused = true;
            return ECANCELED;
        }
        m_otherNames = now.exists && now.links > 1 ? int(now.links - 1) : 0;
        return 0;
    }

    void published(const std::string &target, int fd, const struct stat &named) override
    {
        // Taken from the file written the moment it took the name (the change
        // time is the rename's), whatever has its name by now.
        m_record = fileIdentity(named);
        m_record.checksum = m_written.checksum;
        m_nameTaken = !sameFile(m_record, fileIdentityAt(target));
        // The rename changes its change time only: another size or
        // modification time than the file had when it was written was written
        // by another program before that state was taken.
        const bool writtenAtRename = m_record.size != m_written.size
                                     || m_record.modified.tv_sec != m_written.modified.tv_sec
                                     || m_record.modified.tv_nsec != m_written.modified.tv_nsec;
        if (writtenAtRename || !unchangedFile(m_record, fileIdentity(fd))) {
            // Written by another program right after it took the name (or
            // renamed away): the record holds no checksum, and is never the
            // state of what the other program wrote, so that the next save asks.
            m_changedAfter = !m_nameTaken;
            if (writtenAtRename)
                m_record = m_written;
            m_record.checksum.clear();
        }
    }

    bool refused() const { return m_refused; }
    // The file that took the name; exists is false when none did.
    const FileIdentity &record() const { return m_record; }
    bool changedAfter() const { return m_changedAfter; }
    bool nameTaken() const { return m_nameTaken; }
    // The other names (hard links) of the file that was replaced.
    int otherNames() const { return m_otherNames; }

private:
    FileIdentity m_accepted;
    FileIdentity m_written;
    FileIdentity m_record;
    bool m_refused = false;
    bool m_changedAfter = false;
    bool m_nameTaken = false;
    int m_otherNames = 0;
};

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
        m_console->m_loopLevels.append(QThread::currentThread()->loopLevel());
    }
    ~ExecutionScope()
    {
        m_console->m_contexts.removeLast();
        m_console->m_loopLevels.removeLast();
        if (--m_console->m_depth == 0) {
            m_console->m_cancelRequested = false;
            m_console->m_quitAccepted = false;
            // A close of the main window waited for the command to end.
            if (m_console->m_closeWhenIdle) {
                m_console->m_closeWhenIdle = false;
                m_console->closeMainWindow();
            }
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
    m_clock.start();
    // Never early: a command falls due no sooner than its delay says, so the
    // ones posted with it are due too once it has run.
    m_postTimer.setTimerType(Qt::PreciseTimer);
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
    // Failures reported by any command (a plot, too) make the running line fail.
    if (IqApplication *app = getIqApplication())
        app->registerObject(QString::fromLatin1(IqRunFailureEvent), this);
}

OdqConsole::~OdqConsole()
{
    if (IqApplication *app = getIqApplication())
        app->unregisterObject(QString::fromLatin1(IqRunFailureEvent), this);
    m_postTimer.stop();
    m_queue.clear();
    for (PendingPrompt *pending : qAsConst(m_prompts))
        pending->finish(false);
    delete m_panel.data();
}

// Both keep a lone surrogate as it is: a name's bytes that are not UTF-8 are
// carried so (FileNameBytes.h), and the commands must see them to refuse it.
QString OdqConsole::toQString(const OdString &text)
{
    return fileNameFromOd(text);
}

OdString OdqConsole::toOdString(const QString &text)
{
    return fileNameToOd(text);
}

bool OdqConsole::isInteractive()
{
    return !vesk_qt_ui_core::isNonInteractive();
}

// ------------------------------------------------------------------ running

OdVariant OdqConsole::executeCommand(const QString &command, bool echo, OdRxObject *database)
{
    // Commands run on the current drawing, and callers may pass values that
    // are no object at all (dropped files pass -1): the database argument is
    // only compared with the open drawings. A line that waits its turn keeps
    // the open drawing it was given (a hot key's, current at the key press),
    // which is made current again when it runs.
    const QStringList lines = splitCommandLines(command);
    const bool waits = lineWaitsItsTurn();
    const int given = waits ? drawingIndex(database) : -1;
    for (const QString &line : lines) {
        if (waits) {
            enqueue(line, echo, 0);
            if (given >= 0)
                m_queue.last().drawing = m_drawings[given].database;
        } else {
            runLine(line, echo);
        }
    }
    return OdVariant();
}

bool OdqConsole::lineWaitsItsTurn() const
{
    // A running command's own lines come at the event loop level it runs on;
    // a line from a loop above that (a hot key while a script waits for a
    // pipe or a question, a drop onto a dialog's loop) comes between the
    // running command's steps, and follows it as a typed line does.
    return m_depth > 0 && onGuiThread(this) && QThread::currentThread()->loopLevel() > m_loopLevels.last();
}

void OdqConsole::runFailed(const QString &, const QString &)
{
    ++m_failures;
    // A failure outside any command while the command line's commands wait (an
    // argument start-up could not take) is one of theirs: they run as one
    // script, and none of them runs.
    const auto ofCommandLine = [](const Posted &posted) { return posted.commandLine; };
    if (m_depth == 0 && std::any_of(m_queue.cbegin(), m_queue.cend(), ofCommandLine))
        afterCommandLineCommand(LineOutcome::Failed);
}

LineOutcome OdqConsole::runLine(const QString &line, bool echo)
{
    const int failures = m_failures;
    const LineOutcome outcome = executeLine(line, echo);
    return m_failures != failures ? LineOutcome::Failed : outcome;
}

LineOutcome OdqConsole::executeLine(const QString &line, bool echo)
{
    const ConsoleCommandText text = parseCommandText(line);
    if (text.cancel && !m_prompts.isEmpty()) {
        // A command waits for an answer below us: cancel it, and run the rest
        // once it has unwound.
        requestCancel();
        if (!text.command.isEmpty()) {
            m_queue.prepend(Posted{text.command, echo, m_clock.nsecsElapsed()});
            scheduleNext();
        }
        return LineOutcome::Cancelled;
    }
    // A blank line does nothing. A line of a lone quote has no name but was
    // cut short all the same, and words after an empty name ("" qsave) are
    // an unknown command, not a line to pass over.
    if (text.name.isEmpty() && !text.openQuote && text.arguments.isEmpty())
        return LineOutcome::Nothing;

    if (echo)
        printLine(tr("%1 %2").arg(tr(kCommandPrompt), text.command));

    // A line cut short inside a quote (a file or pipe that ended there) would
    // run with a name that was never meant, such as the drawing's own file.
    if (text.openQuote) {
        printFailure(tr("The line \"%1\" is refused: it ends inside a quote; nothing was done.").arg(text.command));
        return LineOutcome::Failed;
    }
    const OdEdCommandPtr command = odedRegCmds()->lookupCmd(toOdString(text.name));
    if (command.isNull()) {
        printFailure(tr("Unknown command \"%1\".").arg(text.name));
        return LineOutcome::Failed;
    }

    OdStaticRxObject<ConsoleUserIO> io(this, text.arguments);
    OdStaticRxObject<ConsoleCommandContext> context(&io, this);
    ExecutionScope scope(this, &context);
    try {
        command->execute(&context);
        // The console's own commands refuse words they do not take before
        // they start; of other commands, words left over show afterwards.
        if (io.hasAnswers() && command->groupName() != OdString(kConsoleCommandGroup))
            printFailure(tr("The line \"%1\" is refused: %2 did not take %3; what it did stays done.")
                             .arg(text.command, text.name, quotedWords(io.answers())));
        return LineOutcome::Done;
    } catch (const SilentCancel &) {
        return LineOutcome::Cancelled;
    } catch (const OdEdCancel &) {
        printLine(tr("*Cancel*"));
        return LineOutcome::Cancelled;
    } catch (const OdError &error) {
        printLine(toQString(error.description()));
    } catch (const std::exception &error) {
        printLine(tr("The command \"%1\" failed: %2").arg(text.name, QString::fromLocal8Bit(error.what())));
    } catch (...) {
        printLine(tr("The command \"%1\" failed.").arg(text.name));
    }
    reportRunFailure(m_lastLine);
    return LineOutcome::Failed;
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
    // The delay counts from now: commands posted together fall due together,
    // however long the ones before them take. Start-up posts the command
    // line's commands before the event loop runs.
    const bool commandLine = QThread::currentThread()->loopLevel() == 0;
    m_queue.append(Posted{command, echo, m_clock.nsecsElapsed() + qint64(qMax(0, delay)) * 1000000, commandLine});
    scheduleNext();
}

int OdqConsole::millisecondsToFirstDue() const
{
    // Rounded down: what falls due within the millisecond runs now.
    return int(qBound<qint64>(0, (m_queue.first().due - m_clock.nsecsElapsed()) / 1000000, INT_MAX));
}

void OdqConsole::scheduleNext()
{
    if (!m_queue.isEmpty() && !m_postTimer.isActive())
        m_postTimer.start(millisecondsToFirstDue());
}

void OdqConsole::runPosted()
{
    if (m_queue.isEmpty())
        return;
    // Posted commands wait for the event loop: a timer may also fire in a
    // plain processEvents() during start-up, before the loop runs.
    if (QThread::currentThread()->loopLevel() == 0) {
        m_postTimer.start(qMax(10, millisecondsToFirstDue()));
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
    if (!posted.drawing.isNull() && drawingIndex(posted.drawing.get()) < 0) {
        printLine(tr("\"%1\" is not run: the drawing it was given for has been closed.").arg(posted.command));
    } else {
        if (!posted.drawing.isNull())
            activateDatabase(posted.drawing.get());
        const LineOutcome outcome = runLine(posted.command, posted.echo);
        if (posted.commandLine)
            afterCommandLineCommand(outcome);
    }
    scheduleNext();
    // Nobody will type the next command: a run without a person whose posted
    // commands (the command line's drawings and scripts) have all run ends,
    // unless it is ending already.
    if (!isInteractive() && m_queue.isEmpty() && m_depth == 0 && !m_closing && !odCancelRequested())
        endUnanswerableRun(tr("Nothing is left to do in this run without a person: the program ends as on SIGTERM."));
}

void OdqConsole::afterCommandLineCommand(LineOutcome outcome)
{
    if (!ScriptRuns::stops(outcome) || m_unanswered)
        return;
    QStringList notRun;
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        if (it->commandLine) {
            notRun << it->command;
            it = m_queue.erase(it);
        } else {
            ++it;
        }
    }
    const QString message = ScriptRuns::commandLineStopMessage(outcome, notRun);
    if (!message.isEmpty())
        printLine(message);
    // Without a person a failure ends the run; a cancel ends it as nothing is left to do.
    if (outcome == LineOutcome::Failed && !isInteractive())
        endFailedRun();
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
    if (m_cancelRequested || odCancelRequested())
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
        showText(text);
}

void OdqConsole::showText(const QString &text)
{
    m_panel->appendText(text);
    if (mirrorsToStandardOutput()) {
        const QByteArray bytes = text.toLocal8Bit();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        std::fflush(stdout);
    }
}

void OdqConsole::printFailure(const QString &text)
{
    printLine(text);
    reportRunFailure(text);
}

void OdqConsole::printLine(const QString &text)
{
    if (!onGuiThread(this)) {
        QMetaObject::invokeMethod(this, "printLine", Qt::QueuedConnection, Q_ARG(QString, text));
        return;
    }
    if (!m_panel)
        return;
    m_lastLine = text;
    QString line = text;
    if (!m_panel->atLineStart())
        line.prepend(QLatin1Char('\n'));
    if (!line.endsWith(QLatin1Char('\n')))
        line.append(QLatin1Char('\n'));
    showText(line);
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
    OdSmartPtr<OdDbHostAppServices> services = hostServices();
    if (services.isNull()) {
        printFailure(tr("Cannot ask for a drawing: no drawing format is available."));
        throw SilentCancel();
    }
    // The dialog preselects the last filter: the drawings.
    const QString filter = tr("All files (*.*)|*.*|Drawings (*.dwg *.dxf *.dxb *.dws *.dwt)|"
                              "*.dwg;*.dxf;*.dxb;*.dws;*.dwt||");
    return toQString(services->fileDialog(0, toOdString(tr("Open")), OdString(), OdString(), toOdString(filter)));
}

void OdqConsole::runScript(const QString &name)
{
    // Named in full in every message.
    const QString fileName = absoluteFileName(name);
    const QString tooDeep = m_scripts.refusal(fileName);
    if (!tooDeep.isEmpty()) {
        printFailure(tooDeep);
        stopScripts();
    }
    const ScriptFile script = readScriptFile(fileName, [this] { return m_cancelRequested; });
    QString refusal;
    switch (script.status) {
    case ScriptFile::Read:
        break;
    case ScriptFile::Cancelled:
        throw SilentCancel();
    case ScriptFile::NotFound:
        refusal = tr("Script file \"%1\" was not found.").arg(fileName);
        break;
    case ScriptFile::NotRegular:
        refusal = tr("The script \"%1\" is not run: it is neither a regular file nor a pipe.").arg(fileName);
        break;
    case ScriptFile::TooLarge:
        refusal = tr("The script \"%1\" is not run: it is larger than %2 MiB.")
                      .arg(fileName, QString::number(kMaxScriptBytes / (1024 * 1024)));
        break;
    case ScriptFile::Unreadable:
        refusal = tr("Cannot read the script file \"%1\": %2.").arg(shortenedName(fileName), script.reason);
        break;
    case ScriptFile::NotText:
        refusal = tr("The script \"%1\" is not run: it is not text (%2).").arg(fileName, script.reason);
        break;
    }
    if (!refusal.isEmpty()) {
        printFailure(refusal);
        return;
    }

    m_scripts.enter(fileName);
    struct Leave
    {
        ScriptRuns &scripts;
        ~Leave() { scripts.leave(); }
    } leave{m_scripts};

    const QStringList lines = splitCommandLines(script.text);
    for (const QString &line : lines) {
        // A cancelled line, a "^C" command from outside or a signal ends the
        // script before its next line: the lines run without the event loop,
        // which hears of the signal only once the script has ended.
        if (m_cancelRequested || odCancelRequested())
            throw SilentCancel();
        const LineOutcome outcome = runLine(line, true);
        // An accepted quit ends this script and the ones that called it.
        if (m_quitAccepted)
            throw SilentCancel();
        if (outcome == LineOutcome::Failed) {
            const QString stop = m_scripts.takeStopMessage(line);
            if (!stop.isEmpty())
                printLine(stop);
            stopScripts();
        }
        if (outcome == LineOutcome::Cancelled) {
            // Nobody can answer what the command asked: a run without a
            // person ends rather than wait for one.
            if (!isInteractive() && !m_cancelRequested && !odCancelRequested())
                endUnanswerableRun(tr("Nobody can answer in this run: the script \"%1\" stopped at the cancelled "
                                      "command \"%2\"; the program ends as on SIGTERM.")
                                       .arg(fileName, line.trimmed()));
            throw SilentCancel();
        }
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

void OdqConsole::showHistory()
{
    if (!m_panel)
        return;
    setCommandLineVisible(true);
    // Room for a screenful of history: half the window while the panel is docked.
    if (QMainWindow *window = m_mainWindow.data()) {
        if (!m_panel->isFloating() && m_panel->height() < window->height() / 2)
            window->resizeDocks({m_panel.data()}, {window->height() / 2}, Qt::Vertical);
    }
    if (auto *history = m_panel->findChild<QPlainTextEdit *>())
        history->verticalScrollBar()->setValue(history->verticalScrollBar()->maximum());
}

void OdqConsole::closeMainWindow()
{
    QMainWindow *window = m_mainWindow.data();
    if (!window)
        if (IqApplication *app = getIqApplication())
            window = app->activeMainWindow();
    // Closing unloads this module; the queued call runs from the event loop
    // with no code of the module on the stack.
    if (window) {
        m_closing = true;
        m_quitAccepted = m_depth > 0;
        QTimer::singleShot(0, window, SLOT(close()));
    }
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

QVariant OdqConsole::servicesRequest(const QVariant &request)
{
    // The application's requests about running commands and leaving:
    //   "busy"    whether a command runs (bool);
    //   "cancel"  drops the posted commands and cancels the running ones;
    //             with "closeWhenIdle" true the main window is closed once
    //             they have ended; answers whether one still runs (bool);
    //   "recover" with "folder": recoverDrawings (the copies, notes and
    //             failures), once no command runs (answers nothing while
    //             one does); with "now" true at
    //             once, leaving the drawings open, for a process that ends
    //             without returning to the commands on the stack;
    //   "title"   with "database" (its address as a number): the name the
    //             console shows for that drawing ("Drawing1.dxf" for a new one);
    //   "drawingOfFile" with "file": the full name of the file of the open
    //             drawing that file is, under any name, link or hard link, as
    //             saveas finds it; nothing for none.
    const QVariantMap map = request.toMap();
    const QString what = map.value(QStringLiteral("request")).toString();
    if (what == QLatin1String("drawingOfFile")) {
        const int index = drawingOfFile(map.value(QStringLiteral("file")).toString(), -1);
        return index >= 0 ? QVariant(QDir::toNativeSeparators(m_drawings[index].fileName)) : QVariant();
    }
    if (what == QLatin1String("title")) {
        const auto *database = reinterpret_cast<const OdRxObject *>(map.value(QStringLiteral("database")).value<quintptr>());
        const int index = drawingIndex(database);
        return index >= 0 ? QVariant(m_drawings[index].title) : QVariant();
    }
    if (what == QLatin1String("busy"))
        return m_depth > 0;
    if (what == QLatin1String("cancel")) {
        m_postTimer.stop();
        m_queue.clear();
        requestCancel();
        if (map.value(QStringLiteral("closeWhenIdle")).toBool() && m_depth > 0)
            m_closeWhenIdle = true;
        return m_depth > 0;
    }
    if (what == QLatin1String("recover") && map.value(QStringLiteral("now")).toBool())
        return recoverDrawings(map.value(QStringLiteral("folder")).toString(), false);
    if (what == QLatin1String("recover") && m_depth == 0)
        return recoverDrawings(map.value(QStringLiteral("folder")).toString(), true);
    return QVariant();
}

bool OdqConsole::queryDatabaseState(OdRxObject *)
{
    // The main window's "^C^C quit" closes drawings as a person answers for
    // them; only while that quit asks is there nothing more to post.
    return m_quitQuestions > 0;
}

OdString OdqConsole::databaseFileName(OdRxObject *database)
{
    const int index = drawingIndex(database);
    return index < 0 ? OdString() : toOdString(m_drawings[index].fileName);
}

int OdqConsole::drawingIndex(const OdRxObject *database) const
{
    // The places are checked, not trusted: drawings open and close without
    // telling them, and a drawing not open costs one look over all. They
    // belong to the console's thread; another thread only looks over all.
    const auto isAt = [this, database](int i) {
        return i >= 0 && i < m_drawings.size() && m_drawings[i].database.get() == database;
    };
    if (!onGuiThread(this)) {
        for (int i = 0; i < m_drawings.size(); ++i)
            if (isAt(i))
                return i;
        return -1;
    }
    const int known = m_drawingPlaces.value(database, -1);
    if (isAt(known))
        return known;
    m_drawingPlaces.clear();
    for (int i = 0; i < m_drawings.size(); ++i)
        m_drawingPlaces.insert(m_drawings[i].database.get(), i);
    const int found = m_drawingPlaces.value(database, -1);
    return isAt(found) ? found : -1;
}

OdSmartPtr<OdDbHostAppServices> OdqConsole::hostServices() const
{
    IqApplication *app = getIqApplication();
    OdDbBaseHostAppServices *base = app ? app->appServices() : nullptr;
    OdSmartPtr<OdDbHostAppServices> services;
    if (base)
        services.attach(static_cast<OdDbHostAppServices *>(base->queryX(OdDbHostAppServices::desc())));
    return services;
}

void OdqConsole::openDrawing(const QString &name)
{
    // Named in full in every message, and kept so.
    const QString fileName = absoluteFileName(name);
    OdSmartPtr<OdDbHostAppServices> services = hostServices();
    if (services.isNull()) {
        printLine(tr("Cannot open \"%1\": no drawing format is available.").arg(fileName));
        reportRunFailure(m_lastLine);
        return;
    }
    // Drawings are read and written through the platform, which names files in
    // UTF-8: refused here, before there is anything to save.
    const QString path = QFileInfo(fileName).absoluteFilePath();
    if (hasBytesNotUtf8(path)) {
        printLine(tr("Cannot open \"%1\": %2; a drawing is opened only under a name it can be saved to.")
                      .arg(printableFileName(fileName), notUtf8Reason(path)));
        reportRunFailure(m_lastLine);
        return;
    }
    const int open = drawingOfFile(fileName, -1);
    if (open >= 0) {
        const QString title = m_drawings[open].title;
        if (QFileInfo(fileName).fileName() == title)
            printLine(tr("\"%1\" is open already.").arg(fileName));
        else
            printLine(tr("\"%1\" is open already as \"%2\".").arg(fileName, title));
        if (m_current != open) {
            m_current = open;
            announceDatabaseChange(QStringLiteral("current"));
        }
        return;
    }
    // Taken before the read: a file swapped in meanwhile counts as changed
    // under the drawing, and the next qsave asks before replacing it.
    FileIdentity identity = fileIdentity(fileName);
    OdDbDatabasePtr database;
    OdReadChecksum read;
    try {
        database = services->readFile(toOdString(fileName));
    } catch (const OdEdCancel &) {
        throw; // a signal cancelled the read, and with it the command
    } catch (const OdError &error) {
        printLine(tr("Cannot open \"%1\": %2").arg(fileName, toQString(error.description())));
        reportRunFailure(m_lastLine);
        return;
    }
    // The checksum tells a later change of the file's metadata alone from a
    // change of its content; it is of the bytes as they were read, all of the
    // file, while it is as it was before the read.
    const std::string checksum = read.result();
    if (!checksum.empty() && read.size() == static_cast<unsigned long long>(identity.size)
        && unchangedFile(identity, fileIdentity(fileName)))
        identity.checksum = checksum;
    m_drawings.append(Drawing{database, fileName, QFileInfo(fileName).fileName(), identity});
    m_current = m_drawings.size() - 1;
    printLine(tr("Opened \"%1\": %2 layers, %3 entities.")
                  .arg(QFileInfo(fileName).fileName(), QString::number(database->numLayers()),
                       QString::number(database->numEntities())));
    announceDatabaseChange(QStringLiteral("open"));
}

void OdqConsole::newDrawing()
{
    OdSmartPtr<OdDbHostAppServices> services = hostServices();
    if (services.isNull()) {
        printFailure(tr("Cannot make a new drawing: no drawing format is available."));
        return;
    }
    OdSmartPtr<OdMemoryStream> content = OdRxObjectImpl<OdMemoryStream>::createObject(emptyDrawing());
    OdDbDatabasePtr database = services->readFile(content.get());
    database->setFilename(OdString());
    const QString title = tr("Drawing%1.dxf").arg(++m_untitled);
    m_drawings.append(Drawing{database, QString(), title, FileIdentity()});
    m_current = m_drawings.size() - 1;
    printLine(tr("New drawing \"%1\"; save it with saveas.").arg(title));
    announceDatabaseChange(QStringLiteral("open"));
}

OdqConsole::SaveAnswer OdqConsole::askToSave(int index, ConsoleUserIO *io)
{
    const QString question = tr("Save changes to \"%1\"? [Yes/No/Cancel] <Yes>: ").arg(m_drawings[index].title);
    for (;;) {
        QString answer;
        if (io && io->hasAnswers()) {
            answer = io->takeAnswer().trimmed();
            printLine(question + answer);
        } else if (isInteractive() && m_panel && onGuiThread(this)) {
            // The question is asked where it can be seen.
            setCommandLineVisible(true);
            try {
                answer = prompt(question, QStringLiteral("Yes")).trimmed();
            } catch (const OdEdCancel &) {
                return SaveAnswer::Cancel;
            }
        } else {
            printLine(question);
            printLine(tr("Nobody can answer in this run: Cancel."));
            return isInteractive() ? SaveAnswer::Cancel : SaveAnswer::Nobody;
        }
        if (answer.isEmpty() || answers(answer, QStringLiteral("Yes")))
            return SaveAnswer::Yes;
        if (answers(answer, QStringLiteral("No")))
            return SaveAnswer::No;
        if (answers(answer, QStringLiteral("Cancel")))
            return SaveAnswer::Cancel;
        printLine(tr("Answer Yes, No or Cancel."));
    }
}

bool OdqConsole::closeDrawing(int index, bool ask, ConsoleUserIO *io)
{
    if (ask && m_drawings[index].database->isModified()) {
        const QString title = m_drawings[index].title;
        // The database stays alive while the question waits, whatever runs meanwhile.
        const OdDbDatabasePtr held = m_drawings[index].database;
        const SaveAnswer answer = askToSave(index, io);
        index = drawingIndex(held.get());
        if (index < 0)
            return true; // closed meanwhile
        if (answer == SaveAnswer::Cancel || answer == SaveAnswer::Nobody) {
            printLine(tr("\"%1\" stays open.").arg(title));
            if (answer == SaveAnswer::Nobody)
                endUnanswerableRun(tr("Nobody can answer in this run: \"%1\" was not closed; the program ends as "
                                      "on SIGTERM.")
                                       .arg(title));
            return false;
        }
        if (answer == SaveAnswer::Yes) {
            bool saved = false;
            bool chosen = true;
            try {
                saved = saveDrawing(index, false, QString());
            } catch (const OdEdCancel &) {
                chosen = false; // no file chosen for a drawing without one
            }
            index = drawingIndex(held.get());
            if (index < 0)
                return true;
            if (!saved) {
                if (chosen)
                    reportRunFailure(m_lastLine);
                printLine(tr("\"%1\" stays open.").arg(title));
                return false;
            }
        }
    }
    const Drawing drawing = m_drawings[index];
    m_drawings.removeAt(index);
    if (m_current >= m_drawings.size() || m_current == index)
        m_current = m_drawings.size() - 1;
    else if (m_current > index)
        --m_current;
    printLine(tr("Closed \"%1\".").arg(drawing.title));
    announceDatabaseChange(QStringLiteral("close"));
    return true;
}

bool OdqConsole::closeCurrentDrawing(ConsoleUserIO *io)
{
    if (m_current < 0) {
        printFailure(tr("No drawing is open."));
        return false;
    }
    return closeDrawing(m_current, true, io);
}

bool OdqConsole::closeAllDrawings(ConsoleUserIO *io)
{
    ++m_quitQuestions;
    struct Asked
    {
        int &count;
        ~Asked() { --count; }
    } asked{m_quitQuestions};
    while (!m_drawings.isEmpty())
        if (!closeDrawing(0, true, io))
            return false;
    return true;
}

QString OdqConsole::dxfFileName(int index, const QString &name, QString *typed)
{
    // Named in full in every message; blanks at either end belong to the name, as open keeps them.
    QString fileName = absoluteFileName(name);
    const QString shown = QDir::toNativeSeparators(fileName);
    const QFileInfo info(fileName);
    // "sub/" would become the hidden "sub/.dxf".
    if (info.fileName().isEmpty()) {
        printLine(tr("Cannot save as \"%1\": the name has no file name, only a folder.").arg(shown));
        return QString();
    }
    // The system takes names of at most NAME_MAX bytes and paths of fewer
    // than PATH_MAX, ".dxf" included where it is added.
    const int added = info.suffix().isEmpty() && !fileName.endsWith(QLatin1Char('.')) ? 4 : 0;
    if (QFile::encodeName(info.fileName()).size() + added > NAME_MAX) {
        printLine(tr("Cannot save as \"%1\": the file name is longer than %2 bytes.")
                      .arg(shortenedName(shown), QString::number(NAME_MAX)));
        return QString();
    }
    if (QFile::encodeName(info.absoluteFilePath()).size() + added >= PATH_MAX) {
        printLine(tr("Cannot save as \"%1\": the path is longer than %2 bytes.")
                      .arg(shortenedName(shown), QString::number(PATH_MAX - 1)));
        return QString();
    }
    if (added)
        fileName += QStringLiteral(".dxf");
    else if (info.suffix().compare(QLatin1String("dxf"), Qt::CaseInsensitive) != 0) {
        printLine(tr("Cannot save as \"%1\": drawings are saved as DXF (*.dxf) only.").arg(shown));
        return QString();
    }
    if (typed)
        *typed = QDir::toNativeSeparators(fileName);
    if (hasBytesNotUtf8(fileName)) {
        printLine(tr("Cannot save as \"%1\": %2.").arg(printableFileName(shown), notUtf8Reason(fileName)));
        return QString();
    }
    const int other = drawingOfFile(fileName, index);
    if (other >= 0) {
        printLine(tr("Cannot save as \"%1\": the drawing \"%2\" is open from that file.")
                      .arg(QDir::toNativeSeparators(fileName), QDir::toNativeSeparators(m_drawings[other].fileName)));
        return QString();
    }
    return fileName;
}

int OdqConsole::drawingOfFile(const QString &fileName, int except) const
{
    const QString path = resolvedPath(fileName);
    const FileIdentity identity = fileIdentity(fileName);
    for (int i = 0; i < m_drawings.size(); ++i) {
        const Drawing &drawing = m_drawings[i];
        if (i == except || drawing.fileName.isEmpty())
            continue;
        // The file the drawing came from, while it holds what it held (not a
        // new file that got its freed inode number; renamed or not), and the
        // one its name leads to now (which its next qsave would replace).
        if (resolvedPath(drawing.fileName) == path
            || (sameFile(drawing.file, identity)
                && (unchangedFile(drawing.file, identity)
                    || sameContent(drawing.file,
                                   contentToCompare(drawing.file, identity, QFile::encodeName(fileName).toStdString()))))
            || sameFile(identity, fileIdentity(drawing.fileName)))
            return i;
    }
    return -1;
}

bool OdqConsole::refusesNoFile(const QString &path, const FileIdentity &now, bool newName)
{
    // Only a file is replaced, never what else stands at the name.
    const QString kind = describeKind(now);
    if (kind.isEmpty())
        return false;
    printLine((newName ? tr("Cannot save as \"%1\": %2 is at its name, not a file; it was left as it was.")
                       : tr("Cannot save \"%1\": %2 is at its name, not a file; it was left as it was."))
                  .arg(path, kind));
    return true;
}

bool OdqConsole::mayReplace(int index, const QString &fileName, const QString &shown, bool newName,
                            FileIdentity *accepted, QString *kept)
{
    kept->clear();
    const FileIdentity &recorded = m_drawings[index].file;
    // A drawing opened by a relative name is named by its full path all the same.
    const QString path = QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
    // A name that leads nowhere is written anew; the drawing's own file is its
    // own for qsave to replace while nobody else has written it (or its inode)
    // since. saveas asks for it as for any existing file: a name cut short or
    // mistyped can lead there.
    *accepted = fileIdentity(fileName);
    if (!nameIsTaken(fileName))
        return true;
    const bool ownFile = sameFile(recorded, *accepted);
    if (!newName && unchangedFile(recorded, *accepted)) {
        *accepted = recorded;
        return true;
    }
    // Its content as it was, with another mode, owner, attributes, times or
    // link (a backup tool's), or under another inode (a copy put back) for
    // its own name, is no conflict: what matters of the change is told.
    *accepted = contentToCompare(recorded, *accepted, QFile::encodeName(fileName).toStdString());
    if (!newName && sameContent(recorded, *accepted)) {
        const QString change = describeMetadataChange(recorded, *accepted);
        if (!change.isEmpty())
            *kept = tr("\"%1\" was changed by another program since it was opened or last saved, its content "
                       "not: %2. The save keeps that.")
                        .arg(path, change);
        return true;
    }
    if (refusesNoFile(path, *accepted, newName))
        return false;
    // The answer is about this file (its inode, size and times: it is not
    // read): one put there while the question is open is asked about again.
    // Through a link, Yes replaces the file it leads to: the question names it.
    const QString leadsTo = QDir::toNativeSeparators(linkDestination(fileName));
    QString change = describeChange(recorded, *accepted);
    if (!leadsTo.isEmpty())
        change = tr("%1; it is a link to \"%2\"").arg(change, leadsTo);
    vesk_qt_ui_core::MessageBoxRequest request;
    request.icon = QMessageBox::Question;
    request.parent = m_mainWindow.data();
    request.buttons = QMessageBox::Yes | QMessageBox::No;
    request.defaultButton = QMessageBox::No;
    if (newName) {
        request.title = tr("Save Drawing As");
        request.text = leadsTo.isEmpty()
                           ? tr("\"%1\" exists already. Do you want to replace it?").arg(shown)
                           : tr("\"%1\" exists already; it is a link to \"%2\". Do you want to replace it?")
                                 .arg(shown, leadsTo);
    } else {
        request.title = tr("Save Drawing");
        request.text = tr("\"%1\" was changed by another program since it was opened or last saved: %2. "
                          "Do you want to replace it?")
                           .arg(path, change);
    }
    if (vesk_qt_ui_core::showMessageBox(request) == QMessageBox::Yes)
        return true;
    if (!isInteractive() && newName && ownFile)
        printLine(tr("Cannot save as \"%1\": it is the drawing's own file, and nobody can answer whether to replace "
                     "it; qsave writes the drawing to its own file.")
                      .arg(path));
    else if (!isInteractive() && newName)
        printLine(tr("Cannot save as \"%1\": \"%2\" exists already, and nobody can answer whether to replace it.")
                      .arg(path, shown));
    else if (!isInteractive())
        printLine(tr("Cannot save \"%1\": \"%2\" was changed by another program since it was opened or last saved "
                     "(%3), and nobody can answer whether to replace it.")
                      .arg(path, shown, change));
    else
        printLine(tr("\"%1\" was kept; the drawing was not saved.").arg(shown));
    return false;
}

QString OdqConsole::chooseFileToSave(int index)
{
    OdSmartPtr<OdDbHostAppServices> services = hostServices();
    if (services.isNull()) {
        printFailure(tr("Cannot ask for a file: no drawing format is available."));
        throw SilentCancel();
    }
    const Drawing &drawing = m_drawings[index];
    const QString proposed = drawing.fileName.isEmpty() ? drawing.title : drawing.fileName;
    return toQString(services->fileDialog(1, toOdString(tr("Save Drawing As")), OdString(L"dxf"),
                                          toOdString(QDir::toNativeSeparators(proposed)),
                                          toOdString(tr("DXF (*.dxf)|*.dxf||"))));
}

bool OdqConsole::writeDrawing(int index, const QString &fileName, QString *reason, int flags)
{
    const Drawing drawing = m_drawings[index];
    IqApplication *app = getIqApplication();
    OdDbFileWriterPtr writer = OdDbDxfWriter::createObject();
    QString why;
    // The platform's stream would only say the file was not found.
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        why = (QFileInfo::exists(folder) ? tr("\"%1\" is not a folder.") : tr("the folder \"%1\" does not exist."))
                  .arg(QDir::toNativeSeparators(folder));
    } else {
        try {
            if (app && app->writeWithFileName(writer.get(), drawing.database.get(), toOdString(fileName), flags))
                return true;
            why = tr("the application does not write drawings.");
        } catch (const OdError &error) {
            why = toQString(error.description());
        } catch (const std::exception &error) {
            why = QString::fromLocal8Bit(error.what());
        }
    }
    if (reason)
        *reason = why;
    else
        printLine(tr("Cannot save \"%1\": %2").arg(QDir::toNativeSeparators(fileName), why));
    return false;
}

bool OdqConsole::saveCurrentDrawing(bool saveAs, const QString &name)
{
    if (m_current < 0) {
        printLine(tr("No drawing is open."));
        reportRunFailure(m_lastLine);
        return false;
    }
    if (saveDrawing(m_current, saveAs, name))
        return true;
    reportRunFailure(m_lastLine);
    return false;
}

bool OdqConsole::saveDrawing(int index, bool saveAs, const QString &name)
{
    const OdDbDatabasePtr held = m_drawings[index].database;
    QString fileName = saveAs ? name : m_drawings[index].fileName;
    // The file dialog has asked before a file is replaced: that answer counts
    // for the name it answered.
    QString chosen;
    if (fileName.isEmpty()) {
        fileName = chosen = QFileInfo(chooseFileToSave(index)).absoluteFilePath();
        index = drawingIndex(held.get());
        if (index < 0)
            throw OdEdCancel(); // the drawing went while the dialog was open
    }
    const bool newName = saveAs || m_drawings[index].fileName.isEmpty();
    QString shown = m_drawings[index].title;
    if (newName) {
        fileName = dxfFileName(index, fileName, &shown);
        if (fileName.isEmpty())
            return false;
    }
    QString stickyFolder;
    QString owner;
    if (othersFileInStickyFolder(fileName, &stickyFolder, &owner)) {
        // The system would refuse to replace it only after the whole drawing was written.
        printLine(tr("Cannot save \"%1\": the folder \"%2\" is sticky and the file is another user's (%3), so only "
                     "its owner may replace it; the file is left as it was: save it elsewhere with saveas")
                      .arg(QDir::toNativeSeparators(fileName), QDir::toNativeSeparators(stickyFolder), owner));
        return false;
    }
    // The file agreed to be replaced: the name is checked against it once
    // more right before the written file takes it. The file dialog asked
    // about the file it showed.
    bool ask = fileName != chosen;
    FileIdentity accepted = ask ? FileIdentity() : fileIdentity(fileName);
    if (!ask && refusesNoFile(QDir::toNativeSeparators(fileName), accepted, newName))
        return false;
    FileIdentity record;
    QString kept; // what the save keeps of another program's change, said once it is saved
    int otherNames = 0;
    bool changedAfter = false;
    bool nameTaken = false;
    for (int round = 1;; ++round) {
        if (ask) {
            const bool replace = mayReplace(index, fileName, shown, newName, &accepted, &kept);
            // The question runs events: the drawing may have gone meanwhile.
            index = drawingIndex(held.get());
            if (index < 0)
                throw OdEdCancel();
            if (!replace)
                return false;
            // The question ran events: what another program put at the name
            // meanwhile is asked about in turn before the save opens anything
            // there (a pipe's reader would see a writer come and go).
            const std::string path = QFile::encodeName(fileName).toStdString();
            if (round < kMaxSaveRounds && !isAcceptedFile(accepted, contentToCompare(accepted, fileIdentityAt(path), path)))
                continue;
        }
        ask = true;
        QString why;
        bool written;
        bool refused;
        {
            SaveWatch watch(accepted);
            written = writeDrawing(index, fileName, &why);
            refused = watch.refused();
            record = watch.record();
            otherNames = watch.otherNames();
            changedAfter = watch.changedAfter();
            nameTaken = watch.nameTaken();
        }
        index = drawingIndex(held.get());
        if (index < 0)
            throw OdEdCancel();
        if (written)
            break;
        if (!refused || round == kMaxSaveRounds) {
            if (refused)
                why = tr("another program keeps putting other files at its name while it is written.");
            printLine(tr("Cannot save \"%1\": %2").arg(QDir::toNativeSeparators(fileName), why));
            return false;
        }
        // Another program put a file at the name while the drawing was
        // written: that file is asked about as any other.
    }
    Drawing &drawing = m_drawings[index];
    const QString path = QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
    drawing.file = record.exists ? record : fileIdentity(fileName);
    if (!kept.isEmpty())
        printLine(kept);
    if (otherNames > 0)
        printLine(tr("\"%1\" had %n other name(s) (hard links), which keep the drawing as it was: the save gave this "
                     "name a new file.",
                     nullptr, otherNames)
                      .arg(path));
    if (changedAfter)
        printLine(tr("\"%1\" was changed by another program right after it was saved; the next save asks before "
                     "replacing it.")
                      .arg(path));
    else if (nameTaken)
        printLine(tr("Another program put another file at \"%1\" right after it was saved; the next save asks "
                     "before replacing it.")
                      .arg(path));
    if (drawing.fileName != fileName) {
        drawing.fileName = fileName;
        drawing.title = QFileInfo(fileName).fileName();
        drawing.database->setFilename(toOdString(fileName));
        // Views show the drawing under its new name.
        if (index == m_current)
            announceDatabaseChange(QStringLiteral("current"));
    }
    printLine(tr("Saved \"%1\".").arg(QDir::toNativeSeparators(fileName)));
    return true;
}

void OdqConsole::undoLastChange()
{
    // An undo asked for and not done is a failure: a script must not go on
    // as if the drawing were back as it was.
    if (m_current < 0) {
        printFailure(tr("No drawing is open."));
        return;
    }
    const Drawing drawing = m_drawings[m_current];
    if (!drawing.database->undo()) {
        printFailure(tr("Nothing to undo in \"%1\".").arg(drawing.title));
        return;
    }
    if (IqViewSystem *views = getIqViewSystem())
        views->updateViews(drawing.database.get());
    printLine(tr("Undid the last change of \"%1\".").arg(drawing.title));
}

QVariantMap OdqConsole::recoverDrawings(const QString &folder, bool close)
{
    // This may run from an exit handler after Qt's objects made in the event
    // loop have gone: the stamp, the folders and the names come from the
    // system's calls, not from Qt's date, path and locale objects.
    QStringList copies;
    QStringList notes;
    QStringList failures;
    const QByteArray stamp = recoveryStamp(std::time(nullptr));
    const QByteArray recovery = QFile::encodeName(folder);
    const QByteArray temporary = temporaryFolder();
    {
        // The copies are the user's alone: the folder 0700, the copies 0600.
        const PrivateFileMask mask;
        QString folderFault;
        if (recovery.isEmpty())
            folderFault = tr("no recovery folder is known");
        else if (const int error = makeRecoveryFolder(recovery))
            folderFault = tr("the folder \"%1\" cannot be made: %2").arg(folder, QString::fromLocal8Bit(std::strerror(error)));
        for (int i = 0; i < m_drawings.size(); ++i) {
            if (!m_drawings[i].database->isModified())
                continue;
            // Drawings of one name from several folders are told apart by their paths.
            const QString &file = m_drawings[i].fileName;
            const QString title = file.isEmpty() ? m_drawings[i].title : absoluteFileName(file);
            QString reason = folderFault;
            QString path = reason.isEmpty() ? writeRecoveryCopy(i, recovery, stamp, &reason) : QString();
            if (path.isEmpty()) {
                QString temporaryReason;
                path = writeRecoveryCopy(i, temporary, stamp, &temporaryReason);
                // A $TMPDIR that cannot take it (a folder that is gone, say): /tmp then.
                if (path.isEmpty() && temporary != kSystemTemporaryFolder) {
                    QString systemReason;
                    path = writeRecoveryCopy(i, kSystemTemporaryFolder, stamp, &systemReason);
                    if (path.isEmpty())
                        temporaryReason += tr("; nor in \"%1\": %2").arg(QFile::decodeName(kSystemTemporaryFolder), systemReason);
                }
                if (path.isEmpty()) {
                    failures << tr("No recovery copy of \"%1\": %2; nor in the temporary folder \"%3\": %4")
                                    .arg(title, reason, QFile::decodeName(temporary), temporaryReason);
                    printLine(failures.last());
                    continue;
                }
                notes << tr("The recovery folder cannot take the copy of \"%1\" (%2); it went to the temporary folder.")
                             .arg(title, reason);
                printLine(notes.last());
            }
            copies << path;
            printLine(tr("Recovery copy of \"%1\": %2").arg(title, path));
            const QString oversized = oversizedCopyNote(title, QFile::encodeName(path), odDxfWriteLimit());
            if (!oversized.isEmpty()) {
                notes << oversized;
                printLine(oversized);
            }
        }
    }
    while (close && !m_drawings.isEmpty())
        closeDrawing(m_drawings.size() - 1, false, nullptr);
    QVariantMap result;
    result.insert(QStringLiteral("copies"), copies);
    result.insert(QStringLiteral("notes"), notes);
    result.insert(QStringLiteral("failures"), failures);
    return result;
}

QString OdqConsole::writeRecoveryCopy(int index, const QByteArray &folder, const QByteArray &stamp, QString *reason)
{
    for (int number = 1; number <= kMaxRecoveryNumber; ++number) {
        const QByteArray path = folder + '/' + recoveryFileName(m_drawings[index].title, stamp, number);
        const QString name = QFile::decodeName(path);
        // The writer publishes the copy only under a name no file has; when
        // another instance took the name first, the next number is tried.
        // Kept whatever its size: a copy larger than the reader opens is said to be so.
        if (writeDrawing(index, name, reason, OdDbDxfWriter::kCreateNew | OdDbDxfWriter::kBeyondReaderLimit))
            return name;
        struct stat st;
        if (::lstat(path.constData(), &st) != 0)
            return QString();
    }
    return QString();
}

void OdqConsole::endUnanswerableRun(const QString &why)
{
    if (m_unanswered)
        return;
    printLine(why);
    std::fprintf(stderr, "%s\n", why.toLocal8Bit().constData());
    std::fflush(stderr);
    endRun(why, QStringLiteral(IqUnanswerableRunEvent), "1endRun(const QString&, const QString&)");
}

void OdqConsole::stopScripts()
{
    if (!isInteractive())
        endFailedRun();
    else
        requestCancel();
    throw SilentCancel();
}

void OdqConsole::endFailedRun()
{
    endRun(m_lastLine, QStringLiteral(IqFailedRunEvent), "1endFailedRun(const QString&, const QString&)");
}

void OdqConsole::endRun(const QString &why, const QString &event, const char *slot)
{
    if (m_unanswered)
        return;
    m_unanswered = true;
    m_postTimer.stop();
    m_queue.clear();
    requestCancel();
    // The application ends the run as on SIGTERM once the commands have ended.
    if (IqApplication *app = getIqApplication())
        app->refreshObjects(event, why, slot);
}

bool OdqConsole::isCommandLineVisible()
{
    // Shown, or shown with the main window once that shows: only an explicit
    // hide (its close button, "commandlinehide") makes it invisible.
    return m_panel && !(m_panel->isHidden() && m_panel->testAttribute(Qt::WA_WState_ExplicitShowHide));
}
