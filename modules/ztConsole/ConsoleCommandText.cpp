/*
 * Splits console command text: leading "^C" pairs are stripped into a cancel flag, and the rest is
 * cut into blank-separated words in which a double quote toggles a quoted stretch and is itself
 * dropped. Multi-line text is cut into its non-blank lines, and a word list can be joined back in
 * quoted form for messages.
 */
#include "ConsoleCommandText.h"

QStringList splitCommandWords(const QString &text, bool *openQuote)
{
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (const QChar c : text) {
        // A quote also sets inWord, so "" yields an empty word; ab"c d"e gives the single word abc
        // de.
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && c.isSpace()) {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
        } else {
            word.append(c);
            inWord = true;
        }
    }
    if (inWord)
        words.append(word);
    if (openQuote)
        *openQuote = quoted;
    return words;
}

ConsoleCommandText parseCommandText(const QString &text)
{
    ConsoleCommandText result;
    QString rest = text.trimmed();
    // Each round strips one "^C" or "^c", so "^C ^c open" leaves "open" with cancel set.
    while (rest.size() >= 2 && rest.at(0) == QLatin1Char('^') && rest.at(1).toUpper() == QLatin1Char('C')) {
        result.cancel = true;
        rest = rest.mid(2).trimmed();
    }
    result.command = rest;
    QStringList words = splitCommandWords(rest, &result.openQuote);
    if (!words.isEmpty())
        result.name = words.takeFirst();
    result.arguments = words;
    return result;
}

QString quotedWords(const QStringList &words)
{
    QStringList quoted;
    for (const QString &word : words)
        quoted << QLatin1Char('"') + word + QLatin1Char('"');
    return quoted.join(QStringLiteral(", "));
}

QStringList splitCommandLines(const QString &text)
{
    QStringList lines;
    int start = 0;
    // i reaches text.size() so that a last line without CR or LF is also taken; a CRLF makes an
    // empty piece between CR and LF, which the blank check drops.
    for (int i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text.at(i) != QLatin1Char('\r') && text.at(i) != QLatin1Char('\n'))
            continue;
        const QString line = text.mid(start, i - start);
        if (!line.trimmed().isEmpty())
            lines.append(line);
        start = i + 1;
    }
    return lines;
}
