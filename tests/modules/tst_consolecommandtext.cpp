// How the console splits command text into the cancel prefix, the command
// name and the words that answer its prompts.
#include "ConsoleCommandText.h"

#include <QtTest>

// Data-driven checks of parseCommandText, which yields the cancel flag, the name, the arguments
// and openQuote, and of splitCommandLines.
class ConsoleCommandTextTest : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void lines_data();
    void lines();
};

void ConsoleCommandTextTest::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("openQuote");

    // Empty and blank-only text give no name and no arguments, and runs of blanks of any length,
    // tabs included, only separate words.
    QTest::newRow("empty") << "" << false << "" << QStringList{} << false;
    QTest::newRow("blanks only") << " \t " << false << "" << QStringList{} << false;
    QTest::newRow("name only") << "open" << false << "open" << QStringList{} << false;
    QTest::newRow("blanks around") << "  view   restore  Top " << false << "view" << QStringList{"restore", "Top"} << false;
    QTest::newRow("quoted file") << "open \"C:\\My Files\\a b.dwg\"" << false << "open"
                                 << QStringList{"C:\\My Files\\a b.dwg"} << false;
    QTest::newRow("empty quotes") << "name \"\" x" << false << "name" << QStringList{"", "x"} << false;
    // An unclosed quote still yields the words after it ("a b") and sets openQuote; in the next
    // row the quote after "a" opens again and stays open, so only "a" is an argument.
    QTest::newRow("unterminated quote") << "open \"a b" << false << "open" << QStringList{"a b"} << true;
    QTest::newRow("closed after a cut") << "saveas \"a\"\"" << false << "saveas" << QStringList{"a"} << true;
    // Quotes group without splitting: ab"c d"e is one argument, abc de, with the quotes dropped
    // and the blank inside kept.
    QTest::newRow("quote inside a word") << "x ab\"c d\"e" << false << "x" << QStringList{"abc de"} << false;
    QTest::newRow("tab separates") << "a\tb" << false << "a" << QStringList{"b"} << false;
    // The cancel prefix counts only at the very start, in either case, and may be glued to the
    // name; a caret alone, or ^C after a word, is plain text.
    QTest::newRow("cancel and quit") << "^C^C quit" << true << "quit" << QStringList{} << false;
    QTest::newRow("cancel glued") << "^C^Cline 1,2" << true << "line" << QStringList{"1,2"} << false;
    QTest::newRow("single cancel") << "^c" << true << "" << QStringList{} << false;
    QTest::newRow("caret only") << "^ x" << false << "^" << QStringList{"x"} << false;
    QTest::newRow("cancel later is a word") << "a ^C" << false << "a" << QStringList{"^C"} << false;
}

void ConsoleCommandTextTest::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, cancel);
    QFETCH(QString, name);
    QFETCH(QStringList, arguments);
    QFETCH(bool, openQuote);
    const ConsoleCommandText parsed = parseCommandText(text);
    QCOMPARE(parsed.cancel, cancel);
    QCOMPARE(parsed.name, name);
    QCOMPARE(parsed.arguments, arguments);
    QCOMPARE(parsed.openQuote, openQuote);
}

void ConsoleCommandTextTest::lines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("one") << "quit" << QStringList{"quit"};
    // CRLF, LF and CR each end a line, and a last line needs no line end.
    QTest::newRow("LF, CRLF and CR") << "a\nb\r\nc\rd" << QStringList{"a", "b", "c", "d"};
    // Lines of blanks only are dropped, yet a kept line keeps its leading tab.
    QTest::newRow("blank lines dropped") << "\n  \n\ta\n\t\n" << QStringList{"\ta"};
    QTest::newRow("no final line end") << "a\nb" << QStringList{"a", "b"};
}

void ConsoleCommandTextTest::lines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(splitCommandLines(text), lines);
}

// No QApplication is made: the parsing needs none.
QTEST_APPLESS_MAIN(ConsoleCommandTextTest)
#include "tst_consolecommandtext.moc"
