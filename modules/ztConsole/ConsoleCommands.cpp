#include "ConsoleCommands.h"

#include "ConsoleCommandText.h"
#include "ConsoleUserIO.h"
#include "OdqConsole.h"

#include <IHelpService.h>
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

// The words a command of the console takes after its name: at most `count`,
// described as `what` ("one file name"); kOnePerDrawing: one answer for each
// open drawing, and one when none is open.
struct Words
{
    static constexpr int kOnePerDrawing = -1;
    int count;
    const char *what;
};

// One command of the console: a name, the words it takes and what it does.
// A line with more words is refused whole before anything is done: a name
// split by a stray quote or a word the command ignores (qsave "other.dxf")
// would otherwise have the command do what was not meant.
class ConsoleCommand : public OdEdCommand
{
public:
    using Body = void (*)(OdqConsole *, OdEdCommandContext *);
    ConsoleCommand(const OdChar *name, Words words, Body body, OdqConsole *console)
        : m_name(name)
        , m_words(words)
        , m_body(body)
        , m_console(console)
    {
    }

    const OdString groupName() const override { return OdString(kConsoleCommandGroup); }
    const OdString globalName() const override { return m_name; }
    void execute(OdEdCommandContext *context) override
    {
        if (takesItsWords(dynamic_cast<const ConsoleUserIO *>(context->userIO())))
            m_body(m_console, context);
    }

private:
    bool takesItsWords(const ConsoleUserIO *io) const
    {
        const int taken = m_words.count == Words::kOnePerDrawing ? qMax(1, m_console->openDatabases().size())
                                                                 : m_words.count;
        if (!io || io->answers().size() <= taken)
            return true;
        const int words = io->answers().size();
        const QString follow = words == 1 ? tr("1 word follows it") : tr("%1 words follow it").arg(words);
        m_console->printFailure(tr("The line is refused: %1 takes %2, and %3 (%4); nothing was done.")
                                    .arg(OdqConsole::toQString(m_name), tr(m_words.what), follow,
                                         quotedWords(io->answers())));
        return false;
    }

    OdString m_name;
    Words m_words;
    Body m_body;
    OdqConsole *m_console;
};

// open ["file"]: the file from the command text, else from a file chooser.
void openCommand(OdqConsole *console, OdEdCommandContext *context)
{
    QString fileName;
    auto *io = dynamic_cast<ConsoleUserIO *>(context->userIO());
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
    // A view asked for and not shown is a failure: what follows would work on another view.
    if (console->currentDatabase())
        console->printFailure(tr("Cannot restore the view \"%1\": the drawing has no saved views.").arg(name));
    else
        console->printFailure(tr("Cannot restore the view \"%1\": no drawing is open.").arg(name));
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
        console->printFailure(tr("The help viewer could not be started."));
}

} // namespace

void registerConsoleCommands(OdqConsole *console)
{
    const Words none{0, QT_TRANSLATE_NOOP("ConsoleCommands", "no words")};
    const Words oneName{1, QT_TRANSLATE_NOOP("ConsoleCommands", "one file name")};
    const struct
    {
        const OdChar *name;
        Words words;
        ConsoleCommand::Body body;
    } commands[] = {
        {L"open", oneName, openCommand},
        {L"close", {1, QT_TRANSLATE_NOOP("ConsoleCommands", "one answer")}, closeCommand},
        {L"script", oneName, scriptCommand},
        {L"view", {2, QT_TRANSLATE_NOOP("ConsoleCommands", "an option and a view name")}, viewCommand},
        {L"quit",
         {Words::kOnePerDrawing, QT_TRANSLATE_NOOP("ConsoleCommands", "one answer for each open drawing")},
         quitCommand},
        {L"commandline", none, commandLineCommand},
        {L"commandlinehide", none, commandLineHideCommand},
        {L"help", none, helpCommand},
        {L"qsave", none, qsaveCommand},
        {L"saveas", oneName, saveasCommand},
        {L"new", none, newCommand},
        {L"undo", none, undoCommand},
        {L"textscr", none, textScreenCommand},
    };
    OdEdCommandStack *stack = odedRegCmds();
    for (const auto &c : commands)
        stack->addCommand(OdRxObjectImpl<ConsoleCommand>::createObject(c.name, c.words, c.body, console));
}

void unregisterConsoleCommands()
{
    odedRegCmds()->removeGroup(OdString(kConsoleCommandGroup));
}
