// The console of the application: runs typed, posted and scripted commands
// through the platform command stack and prints their output in its panel.
#pragma once

#include "ConsoleFileIdentity.h"
#include "ConsoleScript.h"
#include "ConsoleUserIO.h"

#include <IqConsole.h>

#include <DbDatabase.h>
#include <RxModule.h>

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class OdEdCommandContext;
class OdqConsolePanel;
class QEventLoop;
class QMainWindow;

class OdqConsole : public QObject, public IqConsole
{
    Q_OBJECT
    Q_INTERFACES(IqConsole)
public:
    // `module` is the console module (held while a command runs, so that it
    // cannot be unloaded under a running command); the panel docks into `mainWindow`.
    OdqConsole(OdRxModule *module, QMainWindow *mainWindow);
    ~OdqConsole() override;

    OdVariant executeCommand(const QString &command, bool echo = true, OdRxObject *database = nullptr) override;
    void postCommand(const QString &command, bool echo = true, OdRxObject *database = nullptr, int delay = 0) override;
    QString expandMacro(const QString &text, OdRxObject *database = nullptr) override;
    void activateDatabase(OdRxObject *database) override;
    void printText(const OdString &text, int flags = 0) override;
    void printMessage(const QString &text, OdRxObject *database = nullptr) override;
    void printEcho(const OdString &text, OdRxObject *database = nullptr) override;
    QVariant propServicesRequest(const QVariant &request) override;
    OdRxObject *currentDatabase() override;
    QList<OdRxObject *> openDatabases() override;
    OdEdCommandContext *commandContext() override;
    OdRxObject *activeDatabase() override;
    QVariant servicesRequest(const QVariant &request) override;
    bool queryDatabaseState(OdRxObject *database) override;
    OdString databaseFileName(OdRxObject *database) override;
    bool isCommandLineVisible() override;

    // Helpers of the commands.

    // Prints `text` as a line of its own (from any thread).
    Q_INVOKABLE void printLine(const QString &text);
    // Prints `text` and reports it as a failure of the run: the line that
    // runs fails, and a script stops at it.
    void printFailure(const QString &text);
    // Shows `prompt` and waits in the input line for the answer; raises
    // OdEdCancel on Esc, on a "^C" command and when nobody can answer.
    QString prompt(const QString &prompt, const QString &defaultValue);
    // Asks for a drawing to open in the application services' file dialog;
    // raises OdEdCancel when none is chosen.
    QString chooseFileToOpen();
    // Runs the non-empty lines of a script file or pipe (UTF-8, or UTF-16
    // after its byte-order mark) as commands, in order; a file that is not
    // text is not run. A cancel request or a signal ends it before its next
    // line, and a line that fails stops it and the scripts that called it (ScriptRuns).
    void runScript(const QString &fileName);
    void setCommandLineVisible(bool visible);
    // Shows the command line with room for its history, scrolled to the end.
    void showHistory();
    // Closes the main window once the running command has finished.
    void closeMainWindow();

    // Reads the drawing `fileName` through the application's drawing services
    // and makes it the current drawing; prints what was opened, or why not.
    void openDrawing(const QString &fileName);
    // Makes a new empty drawing without a file ("Drawing1.dxf" until saved) the current one.
    void newDrawing();
    // Closes the current drawing; with unsaved changes it asks first (askToSave).
    // False when no drawing is open or the drawing stays open.
    bool closeCurrentDrawing(ConsoleUserIO *io);
    // Closes the open drawings in the order they were opened, asking for each
    // changed one; a Cancel (or a save that fails) keeps that drawing and the
    // ones after it open. True when none is left open.
    bool closeAllDrawings(ConsoleUserIO *io);
    // Writes the current drawing to its file (qsave), or under `fileName`
    // (saveas; empty: asked for in the file dialog). Without a file of its own
    // qsave asks for one too. Prints what it did; false when nothing was saved.
    bool saveCurrentDrawing(bool saveAs, const QString &fileName);
    // Reverts the current drawing's last recorded change; prints what it did.
    void undoLastChange();

    // False when prompts must not wait for a person (the modal seam's
    // non-interactive switch is on).
    static bool isInteractive();
    static QString toQString(const OdString &text);
    static OdString toOdString(const QString &text);

public slots:
    // A failure of the run was reported (IqRunFailureEvent): the line that runs
    // has failed; one outside any command stops the command line's commands
    // that wait (afterCommandLineCommand).
    void runFailed(const QString &key, const QString &what);

private slots:
    void onLineEntered(const QString &text);
    void onEscapePressed();
    void runPosted();

private:
    struct Posted
    {
        QString command;
        bool echo = true;
        qint64 due = 0; // nanoseconds on m_clock: when it was posted, plus its delay
        bool commandLine = false; // posted before the event loop ran: one of the command line's commands
        OdDbDatabasePtr drawing;  // the open drawing it was given (a hot key's), made current before it runs
    };
    // Nobody: a Cancel because nobody can answer in this run.
    enum class SaveAnswer { Yes, No, Cancel, Nobody };
    struct PendingPrompt;
    class ExecutionScope;

    Q_INVOKABLE void appendText(const QString &text);
    Q_INVOKABLE void enqueue(const QString &command, bool echo, int delay);
    // Also to standard output in a batch run (QD_NONINTERACTIVE=1).
    void showText(const QString &text);
    struct Drawing
    {
        OdDbDatabasePtr database;
        QString fileName; // empty for a drawing never saved
        QString title;    // the name shown: the file's name, or "Drawing1.dxf"
        FileIdentity file; // the file as it was when it was opened or last saved
    };
    // Runs one line; Failed when a failure of the run was reported meanwhile.
    LineOutcome runLine(const QString &line, bool echo);
    LineOutcome executeLine(const QString &line, bool echo);
    // Whether a line given to executeCommand now comes from the event loop
    // while a command runs or waits (a hot key, a drop): it waits its turn.
    bool lineWaitsItsTurn() const;
    // After a command of the command line ended with `outcome`: the rest of
    // them is dropped when it stops them (ScriptRuns::stops).
    void afterCommandLineCommand(LineOutcome outcome);
    int drawingIndex(const OdRxObject *database) const;
    // Raises the application's "<event-refresh:database_changed>" with `change`
    // ("open", "close" or "current") as its argument.
    void announceDatabaseChange(const QString &change);
    // Closes the drawing at `index`; with `ask`, a drawing with unsaved changes
    // is asked for first (askToSave, the words of `io` answering).
    bool closeDrawing(int index, bool ask, ConsoleUserIO *io);
    // Asks whether to save the changes of the drawing at `index`: the next word
    // of the command text answers, else the input line (shown first), else,
    // with nobody to ask, Cancel. Escape is Cancel.
    SaveAnswer askToSave(int index, ConsoleUserIO *io);
    // saveCurrentDrawing for the drawing at `index`.
    bool saveDrawing(int index, bool saveAs, const QString &fileName);
    // Writes the drawing at `index` to `fileName` through the application's
    // writeWithFileName with the writer's `flags`; answers false when that
    // fails, with why in `reason`, or printed without one.
    bool writeDrawing(int index, const QString &fileName, QString *reason = nullptr, int flags = 0);
    // The DXF name to save under, absolute: `name` with ".dxf" added when it
    // has no suffix (as typed into `typed`); empty, with the reason printed,
    // for another suffix or a file that another open drawing comes from.
    QString dxfFileName(int index, const QString &name, QString *typed = nullptr);
    // The open drawing, other than the one at `except`, whose file `fileName`
    // reaches: through links, hard links and other spellings of its name, also
    // a dangling link to its name; -1 for none.
    int drawingOfFile(const QString &fileName, int except) const;
    // Whether the drawing at `index` may be written to `fileName` (`shown` as
    // the person knows it): a file there that is not the drawing's own as it
    // was opened or last saved (by device, inode, size and times) is replaced
    // only when the person answers Yes to the question; else prints why not.
    // `newName`: saved under another name (else the drawing's own name now
    // leads to another file, or its file was written by someone else). A file
    // whose content is as recorded, only its metadata changed, is no conflict.
    // `accepted` gets the file agreed to be replaced (with its checksum), or
    // none when nothing has the name; `kept` what of such a change the save
    // keeps, to be said once it is saved (empty for nothing).
    // When `now`, what stands at the name `path` (named in full), is no file (a
    // pipe, a folder, a device): says so and answers true; it is left as it was.
    bool refusesNoFile(const QString &path, const FileIdentity &now, bool newName);
    bool mayReplace(int index, const QString &fileName, const QString &shown, bool newName, FileIdentity *accepted,
                    QString *kept);
    // Asks for the file to save the drawing at `index` under in the file dialog;
    // raises OdEdCancel when none is chosen.
    QString chooseFileToSave(int index);
    // The application's drawing services; null without them.
    OdSmartPtr<OdDbHostAppServices> hostServices() const;
    // Writes a recovery copy of every changed drawing into `folder`, or into
    // the temporary folder where `folder` cannot take it, and, with `close`,
    // closes every drawing without asking. Answers the copies' paths under
    // "copies", why a copy is not in `folder` under "notes" and one text per
    // drawing that has no copy under "failures".
    QVariantMap recoverDrawings(const QString &folder, bool close);
    // Writes a recovery copy of the drawing at `index` into `folder` under a
    // name no file had (the next number while the names are taken); answers
    // its path, or an empty one with why in `reason`.
    QString writeRecoveryCopy(int index, const QByteArray &folder, const QByteArray &stamp, QString *reason);
    // In a run without a person: a script stopped on a cancelled command or a
    // close refused for want of an answer cannot go on. Says `why` on standard
    // error and the command line, stops what runs and raises the
    // application's "<event-end:unanswerable_run>" (endRun(why)), which ends
    // the program as SIGTERM does, with exit code 1.
    void endUnanswerableRun(const QString &why);
    // Stops the running scripts, the ones that called them too, after a
    // failure they have reported; in a run without a person the run ends as
    // SIGTERM ends it, and its failures make the exit code. Raises SilentCancel.
    [[noreturn]] void stopScripts();
    // Without a person: the run ends at a failure it has reported, as on
    // SIGTERM; its failures make the exit code.
    void endFailedRun();
    // Stops what runs and raises the application's `event` with `why`.
    void endRun(const QString &why, const QString &event, const char *slot);
    // Cancels every prompt waiting and whatever the running commands ask next.
    void requestCancel();
    void scheduleNext();
    int millisecondsToFirstDue() const;

    OdRxModule *m_module;
    QPointer<QMainWindow> m_mainWindow;
    QPointer<OdqConsolePanel> m_panel;
    QTimer m_postTimer;
    QList<Posted> m_queue;
    QList<PendingPrompt *> m_prompts;
    QList<OdEdCommandContext *> m_contexts;    // of the running commands, innermost last
    QList<int> m_loopLevels;                   // the event loop's level as each of them started
    OdStaticRxObject<ConsoleUserIO> m_idleIO;
    OdStaticRxObject<ConsoleCommandContext> m_idleContext;
    QList<Drawing> m_drawings; // in the order they were opened
    // Where each drawing stood in m_drawings when drawingIndex last looked;
    // a place found wrong or missing makes it look again.
    mutable QHash<const OdRxObject *, int> m_drawingPlaces;
    int m_current = -1;         // index of the current drawing, -1 without one
    int m_depth = 0;
    ScriptRuns m_scripts;
    int m_failures = 0;         // failures of the run reported so far
    int m_untitled = 0;         // new drawings made so far
    int m_quitQuestions = 0;    // save questions of "quit" waiting for their answer
    bool m_cancelRequested = false;
    bool m_closeWhenIdle = false;
    bool m_unanswered = false;  // endUnanswerableRun has ended this run
    bool m_closing = false;     // closeMainWindow has been asked to close the main window
    bool m_quitAccepted = false; // the running commands closed the main window: their scripts end
    QString m_lastLine;         // the line printLine printed last, for the failure it names
    QElapsedTimer m_clock;      // posted commands fall due on it
};
