// Splits the text of a console command into the "^C" cancel prefix, the command
// name and the words that answer the command's prompts.
#pragma once

#include <QString>
#include <QStringList>

struct ConsoleCommandText
{
    bool cancel = false;    // the text began with one or more "^C"
    QString command;        // the text after the prefix, trimmed
    QString name;           // the first word of `command`
    QStringList arguments;  // the words after the name
    bool openQuote = false; // the text ends inside a double-quoted stretch
};

// Blank-separated words; a double-quoted stretch belongs to one word, its
// quotes removed (so "" is an empty word and "a b" one word with a blank).
// `openQuote`, when given, tells whether the text ends inside a quote.
QStringList splitCommandWords(const QString &text, bool *openQuote = nullptr);

ConsoleCommandText parseCommandText(const QString &text);

// The lines of a text with at least one non-blank character; CR, LF and CRLF
// all end a line.
QStringList splitCommandLines(const QString &text);

// The words each in double quotes, separated by commas: "a", "b c".
QString quotedWords(const QStringList &words);
