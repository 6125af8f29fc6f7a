/*
 * Serves a console command's prompts first from the words left in its command text, then by asking
 * on the console's input line; printed text goes to the console, and the command's database is the
 * console's current drawing.
 */
#include "ConsoleUserIO.h"

#include "OdqConsole.h"

ConsoleUserIO::ConsoleUserIO(OdqConsole *console, const QStringList &answers)
    : m_console(console)
    , m_answers(answers)
{
}

OdString ConsoleUserIO::getString(const OdString &prompt, int, const OdString &defaultValue)
{
    const QString answer = hasAnswers() ? takeAnswer()
                                        : m_console->prompt(OdqConsole::toQString(prompt),
                                                            OdqConsole::toQString(defaultValue));
    // An empty answer, whether a taken word or typed, gives the caller's default value.
    return answer.isEmpty() ? defaultValue : OdqConsole::toOdString(answer);
}

void ConsoleUserIO::putString(const OdString &text)
{
    m_console->printLine(OdqConsole::toQString(text));
}

OdRxObject *ConsoleCommandContext::baseDatabase()
{
    return m_console ? m_console->currentDatabase() : nullptr;
}
