// The console of the application: runs typed, posted and scripted commands
// through the platform command stack and prints their output in its panel.
#pragma once

#include "ConsoleUserIO.h"

#include <IqConsole.h>

#include <DbDatabase.h>
#include <RxModule.h>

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
    // Shows `prompt` and waits in the input line for the answer; raises
    // OdEdCancel on Esc, on a "^C" command and when nobody can answer.
    QString prompt(const QString &prompt, const QString &defaultValue);
    // Asks for a file to open through the modal seam; raises OdEdCancel when
    // none is chosen.
    QString chooseFileToOpen();
    // Runs the non-empty lines of a script file (UTF-8, or UTF-16 after its
    // byte-order mark) as commands, in order; a file that is not text is not run.
    void runScript(const QString &fileName);
    void setCommandLineVisible(bool visible);
    // Closes the main window once the running command has finished.
    void closeMainWindow();

    // Reads the drawing `fileName` through the application's drawing services
    // and makes it the current drawing; prints what was opened, or why not.
    void openDrawing(const QString &fileName);
    // Closes the current drawing unless it has unsaved changes; prints what it did.
    // False when no drawing is open or the drawing stays open.
    bool closeCurrentDrawing();
    // Closes every open drawing without unsaved changes; true when none is left open.
    bool closeAllDrawings();

    // False when prompts must not wait for a person (the modal seam's
    // non-interactive switch is on).
    static bool isInteractive();
    static QString toQString(const OdString &text);
    static OdString toOdString(const QString &text);

private slots:
    void onLineEntered(const QString &text);
    void onEscapePressed();
    void runPosted();

private:
    struct Posted
    {
        QString command;
        bool echo = true;
        int delay = 0;
    };
    struct PendingPrompt;
    class ExecutionScope;
    enum class RunResult { Nothing, Done, Cancelled };

    Q_INVOKABLE void appendText(const QString &text);
    Q_INVOKABLE void enqueue(const QString &command, bool echo, int delay);
    struct Drawing
    {
        OdDbDatabasePtr database;
        QString fileName;
    };
    RunResult runLine(const QString &line, bool echo);
    int drawingIndex(const OdRxObject *database) const;
    // Raises the application's "<event-refresh:database_changed>" with `change`
    // ("open", "close" or "current") as its argument.
    void announceDatabaseChange(const QString &change);
    // Closes the drawing at `index` unless it has unsaved changes.
    bool closeDrawing(int index);
    // Cancels every prompt waiting and whatever the running commands ask next.
    void requestCancel();
    void scheduleNext();

    OdRxModule *m_module;
    QPointer<QMainWindow> m_mainWindow;
    QPointer<OdqConsolePanel> m_panel;
    QTimer m_postTimer;
    QList<Posted> m_queue;
    QList<PendingPrompt *> m_prompts;
    QList<OdEdCommandContext *> m_contexts;    // of the running commands, innermost last
    OdStaticRxObject<ConsoleUserIO> m_idleIO;
    OdStaticRxObject<ConsoleCommandContext> m_idleContext;
    QList<Drawing> m_drawings; // in the order they were opened
    int m_current = -1;         // index of the current drawing, -1 without one
    int m_depth = 0;
    int m_scriptDepth = 0;
    bool m_cancelRequested = false;
};
