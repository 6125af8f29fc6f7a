// What a command run by the console talks to: answers taken first from the
// words of the command text, then asked for in the console's input line.
#pragma once

#include <EdCommand.h>

#include <QStringList>

class OdqConsole;

class ConsoleUserIO : public OdEdUserIO
{
public:
    ConsoleUserIO(OdqConsole *console, const QStringList &answers);

    OdString getString(const OdString &prompt, int options = 0, const OdString &defaultValue = OdString()) override;
    void putString(const OdString &text) override;

    // True while words of the command text are left to answer prompts.
    bool hasAnswers() const { return !m_answers.isEmpty(); }
    // The words of the command text left to answer prompts.
    const QStringList &answers() const { return m_answers; }
    // The next word of the command text (hasAnswers() must be true).
    QString takeAnswer() { return m_answers.takeFirst(); }

private:
    OdqConsole *m_console;
    QStringList m_answers;
};

// The context of one command run: its user IO and the console's current drawing.
class ConsoleCommandContext : public OdEdCommandContext
{
public:
    ConsoleCommandContext(OdEdUserIO *io, OdqConsole *console) : m_io(io), m_console(console) {}

    OdEdUserIO *userIO() override { return m_io; }
    OdRxObject *baseDatabase() override;

private:
    OdEdUserIO *m_io;
    OdqConsole *m_console;
};
