#include "ConsoleCommands.h"

#include "ConsoleUserIO.h"
#include "OdqConsole.h"

#include <IHelpService.h>
#include <IqRunEvents.h>
#include <OdError.h>

#include <QCoreApplication>

const OdChar kConsoleCommandGroup[] = L"ztConsole";

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ConsoleCommands", text);
}

QString ask(OdEdCommandContext *context, const char *prompt)
{
    OdEdUserIO *io = context->userIO();
    if (!io)
        throw OdEdCancel();
    return OdqConsole::toQString(io->getString(OdqConsole::toOdString(tr(prompt))));
}

// One command of the console: a name and what it does.
class ConsoleCommand : public OdEdCommand
{
public:
    using Body = void (*)(OdqConsole *, OdEdCommandContext *);
    ConsoleCommand(const OdChar *name, Body body, OdqConsole *console)
        : m_name(name)
        , m_body(body)
        , m_console(console)
    {
    }

    const OdString groupName() const override { return OdString(kConsoleCommandGroup); }
    const OdString globalName() const override { return m_name; }
    void execute(OdEdCommandContext *context) override { m_body(m_console, context); }

private:
    OdString m_name;
    Body m_body;
    OdqConsole *m_console;
};

// Whether the command text gives `command` at most the one file name it
// takes. More words are refused with the whole line, before anything is done:
// a name split by a stray quote would otherwise be written or run in part.
bool takesOneName(OdqConsole *console, const ConsoleUserIO *io, const char *command)
{
    if (!io || io->answers().size() <= 1)
        return true;
    QStringList words;
    for (const QString &word : io->answers())
        words << QStringLiteral("\"%1\"").arg(word);
    const QString refusal =
        tr("The line is refused: %1 takes one file name, and %2 words follow it (%3); nothing was done.")
            .arg(QLatin1String(command), QString::number(words.size()), words.join(QStringLiteral(", ")));
    console->printLine(refusal);
    reportRunFailure(refusal);
    return false;
}

// open ["file"]: the file from the command text, else from a file chooser.
void openCommand(OdqConsole *console, OdEdCommandContext *context)
{
    QString fileName;
    auto *io = dynamic_cast<ConsoleUserIO *>(context->userIO());
    if (!takesOneName(console, io, "open"))
        return;
    if (io && io->hasAnswers())
        fileName = io->takeAnswer();
    else if (io)
        fileName = console->chooseFileToOpen();
    else
        fileName = ask(context, "Enter name of file to open: ");
    if (fileName.isEmpty())
        throw OdEdCancel();
    console->openDrawing(fileName);
}

void closeCommand(OdqConsole *console, OdEdCommandContext *context)
{
    console->closeCurrentDrawing(dynamic_cast<ConsoleUserIO *>(context->userIO()));
}

// qsave: the current drawing to its file (a drawing without one is asked a name for).
void qsaveCommand(OdqConsole *console, OdEdCommandContext *)
{
    console->saveCurrentDrawing(false, QString());
}

// saveas ["file"]: the current drawing under the name given, else one chosen in the file dialog.
void saveasCommand(OdqConsole *console, OdEdCommandContext *context)
{
    auto *io = dynamic_cast<ConsoleUserIO *>(context->userIO());
    if (!takesOneName(console, io, "saveas"))
        return;
    const QString fileName = io && io->hasAnswers() ? io->takeAnswer() : QString();
    console->saveCurrentDrawing(true, fileName);
}

void newCommand(OdqConsole *console, OdEdCommandContext *)
{
    console->newDrawing();
}

void undoCommand(OdqConsole *console, OdEdCommandContext *)
{
    console->undoLastChange();
}

// textscr: the command line shown, with its history.
void textScreenCommand(OdqConsole *console, OdEdCommandContext *)
{
    console->showHistory();
}

// script <file>: runs the file's lines as commands.
void scriptCommand(OdqConsole *console, OdEdCommandContext *context)
{
    if (!takesOneName(console, dynamic_cast<ConsoleUserIO *>(context->userIO()), "script"))
        return;
    const QString fileName = ask(context, "Enter script file name: ");
    if (fileName.isEmpty())
        throw OdEdCancel();
    console->runScript(fileName);
}

// view restore <name>: the drawings read have no views to restore.
void viewCommand(OdqConsole *console, OdEdCommandContext *context)
{
    OdEdUserIO *io = context->userIO();
    if (!io)
        throw OdEdCancel();
    io->getKeyword(OdqConsole::toOdString(tr("Enter an option [Restore]: ")), OdString(L"Restore"));
    const QString name = ask(context, "Enter view name to restore: ");
    if (console->currentDatabase())
        console->printLine(tr("Cannot restore the view \"%1\": the drawing has no saved views.").arg(name));
    else
        console->printLine(tr("Cannot restore the view \"%1\": no drawing is open.").arg(name));
}

// quit: closes the drawings, asking for each changed one, then the main
// window; a Cancel keeps that drawing, the ones after it and the window open.
void quitCommand(OdqConsole *console, OdEdCommandContext *context)
{
    if (console->closeAllDrawings(dynamic_cast<ConsoleUserIO *>(context->userIO())))
        console->closeMainWindow();
}

void commandLineCommand(OdqConsole *console, OdEdCommandContext *)
{
    console->setCommandLineVisible(true);
}

void commandLineHideCommand(OdqConsole *console, OdEdCommandContext *)
{
    console->setCommandLineVisible(false);
}

// Opens the manual in the help viewer through the platform's help service.
// With nobody to read it the viewer is not started: it would outlive the run.
void helpCommand(OdqConsole *console, OdEdCommandContext *)
{
    if (!OdqConsole::isInteractive()) {
        console->printLine(tr("Nobody can read the manual in this run: the help viewer is not started."));
        return;
    }
    IHelpService *help = Get_IHelpService();
    const int started = help ? help->ShowHelp(L"") : 0;
    if (help)
        help->Release();
    if (!started)
        console->printLine(tr("The help viewer could not be started."));
}

} // namespace

void registerConsoleCommands(OdqConsole *console)
{
    const struct
    {
        const OdChar *name;
        ConsoleCommand::Body body;
    } commands[] = {
        {L"open", openCommand},
        {L"close", closeCommand},
        {L"script", scriptCommand},
        {L"view", viewCommand},
        {L"quit", quitCommand},
        {L"commandline", commandLineCommand},
        {L"commandlinehide", commandLineHideCommand},
        {L"help", helpCommand},
        {L"qsave", qsaveCommand},
        {L"saveas", saveasCommand},
        {L"new", newCommand},
        {L"undo", undoCommand},
        {L"textscr", textScreenCommand},
    };
    OdEdCommandStack *stack = odedRegCmds();
    for (const auto &c : commands)
        stack->addCommand(OdRxObjectImpl<ConsoleCommand>::createObject(c.name, c.body, console));
}

void unregisterConsoleCommands()
{
    odedRegCmds()->removeGroup(OdString(kConsoleCommandGroup));
}
