// The console commands start-up queues for the program's arguments.
#include "CommandLine.h"

#include <QtTest>

// Each case hands an argument list to queuedCommands and compares the console commands it returns;
// the second argument collects refused names and, in unknownOptions, a third collects unknown
// options.
class CommandLineTest : public QObject
{
    Q_OBJECT
private slots:
    void queued_data();
    void queued();
    void rejected_data();
    void rejected();
    void unknownOptions_data();
    void unknownOptions();
};

// The rows show the rules. A drawing becomes open "name", in argument order and exactly as
// written. /b takes the next argument as a semicolon list of scripts, with enclosing quotes
// stripped and empty parts dropped. /v takes the next argument as a view, queued as view restore
// only after a drawing or script. /S and /ld swallow the following value. Options work with / or
// -, in any case.
void CommandLineTest::queued_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("commands");

    QTest::newRow("nothing") << QStringList{} << QStringList{};
    QTest::newRow("drawing") << QStringList{"a.dwg"} << QStringList{"open \"a.dwg\""};
    QTest::newRow("drawing kept as written") << QStringList{"C:\\dir with blanks\\a.DWG"}
                                             << QStringList{"open \"C:\\dir with blanks\\a.DWG\""};
    QTest::newRow("quoted script list with empty part")
        << QStringList{"/b", "\"a.scr;;b.scr\""} << QStringList{"script \"a.scr\"", "script \"b.scr\""};
    // The view is dropped here because no drawing or script precedes it, not because /v lacks a
    // value.
    QTest::newRow("view without drawing dropped") << QStringList{"/v", "Top"} << QStringList{};
    QTest::newRow("view after drawing") << QStringList{"drawing.dwg", "/v", "Top"}
                                        << QStringList{"open \"drawing.dwg\"", "view restore \"Top\""};
    QTest::newRow("view after script") << QStringList{"/b", "s.scr", "-v", "Front"}
                                       << QStringList{"script \"s.scr\"", "view restore \"Front\""};
    QTest::newRow("support path skipped") << QStringList{"/S", "C:\\support", "drawing.dwg"}
                                          << QStringList{"open \"drawing.dwg\""};
    QTest::newRow("/ld value skipped") << QStringList{"-ld", "x", "y.dwg"} << QStringList{"open \"y.dwg\""};
    QTest::newRow("/b honoured after skip option")
        << QStringList{"/s", "/b", "x.scr", "y.dwg"} << QStringList{"script \"x.scr\""};
    QTest::newRow("upper-case options") << QStringList{"/B", "s.scr", "-V", "Top"}
                                        << QStringList{"script \"s.scr\"", "view restore \"Top\""};
    QTest::newRow("trailing /b") << QStringList{"a.dwg", "/b"} << QStringList{"open \"a.dwg\""};
    // /b takes the following argument even when it starts like an option, so "/v" becomes a script
    // name, not a view switch.
    QTest::newRow("value after /b that looks like an option")
        << QStringList{"/b", "/v"} << QStringList{"script \"/v\""};
    // Two quotes strip down to an empty list, and ";;" splits into empty parts only, so both queue
    // nothing and refuse nothing.
    QTest::newRow("two quotes are the empty list") << QStringList{"/b", "\"\""} << QStringList{};
    QTest::newRow("only semicolons") << QStringList{"/b", ";;"} << QStringList{};
    QTest::newRow("several drawings in order") << QStringList{"a.dwg", "b.dxf"}
                                               << QStringList{"open \"a.dwg\"", "open \"b.dxf\""};
    QTest::newRow("script and view names with blanks")
        << QStringList{"/b", "dir with blank/quit.scr", "/v", "Top view"}
        << QStringList{"script \"dir with blank/quit.scr\"", "view restore \"Top view\""};
    QTest::newRow("non-ASCII name") << QStringList{QString::fromUtf8("чертёж.dwg")}
                                    << QStringList{QString::fromUtf8("open \"чертёж.dwg\"")};
}

// Every accepted case must also leave the refused list empty, so a queued name is never reported
// as refused as well.
void CommandLineTest::queued()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, commands);
    QStringList rejected;
    QCOMPARE(queuedCommands(args, &rejected), commands);
    QVERIFY(rejected.isEmpty());
}

// Names that would end the quoted file name early or start a second command
// are refused; the other arguments are still queued.
void CommandLineTest::rejected_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QStringList>("rejected");

    // The quote would close the quoted name in open "…", so the whole argument is refused, while
    // the next drawing, b.dwg, is still queued.
    QTest::newRow("quote in drawing") << QStringList{"a\" & script evil.scr & \".dwg", "b.dwg"}
                                      << QStringList{"open \"b.dwg\""}
                                      << QStringList{"a\" & script evil.scr & \".dwg"};
    QTest::newRow("line break in drawing") << QStringList{"a.dwg\nquit"} << QStringList{}
                                           << QStringList{"a.dwg\nquit"};
    // The list is split at semicolons before the check, so only "a.scr\rquit" is refused and
    // "b.scr" is still queued as a script.
    QTest::newRow("carriage return in script") << QStringList{"/b", "a.scr\rquit;b.scr"}
                                               << QStringList{"script \"b.scr\""} << QStringList{"a.scr\rquit"};
    // A lone quote character is not stripped as a pair of enclosing quotes, so it stays in the
    // name and is refused.
    QTest::newRow("single quote character as script list") << QStringList{"/b", "\""} << QStringList{}
                                                           << QStringList{"\""};
    // The view needs a drawing or script argument, not a queued command: the script here is
    // refused, yet view restore "Top" is still queued.
    QTest::newRow("rejected script still lets the view through")
        << QStringList{"/b", "a\".scr", "/v", "Top"} << QStringList{"view restore \"Top\""} << QStringList{"a\".scr"};
    QTest::newRow("rejected drawing still lets the view through")
        << QStringList{"a\nb.dwg", "/v", "Top"} << QStringList{"view restore \"Top\""} << QStringList{"a\nb.dwg"};
    QTest::newRow("line break in view name") << QStringList{"a.dwg", "/v", "Top\nquit"}
                                             << QStringList{"open \"a.dwg\""} << QStringList{"Top\nquit"};
}

// The refused names are compared as a whole list, so their order and count matter as well as their
// text.
void CommandLineTest::rejected()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, commands);
    QFETCH(QStringList, rejected);
    QStringList refused;
    QCOMPARE(queuedCommands(args, &refused), commands);
    QCOMPARE(refused, rejected);
}

// An argument in a drawing's place that starts with "--" is an option the
// command line does not know: it is named, not opened; a script or view of
// that name is still taken.
void CommandLineTest::unknownOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QStringList>("unknown");

    QTest::newRow("--version") << QStringList{"--version"} << QStringList{} << QStringList{"--version"};
    QTest::newRow("between drawings") << QStringList{"a.dxf", "--help", "b.dxf"}
                                      << QStringList{"open \"a.dxf\"", "open \"b.dxf\""} << QStringList{"--help"};
    QTest::newRow("a lone --") << QStringList{"--"} << QStringList{} << QStringList{"--"};
    // Values taken by /b and /v are never checked for "--", so they queue as given and the unknown
    // list stays empty.
    QTest::newRow("script named like an option") << QStringList{"/b", "--x.scr"} << QStringList{"script \"--x.scr\""}
                                                 << QStringList{};
    QTest::newRow("view named like an option") << QStringList{"a.dxf", "/v", "--top"}
                                               << QStringList{"open \"a.dxf\"", "view restore \"--top\""} << QStringList{};
    // Only a double dash marks an option; "-plan.dxf" matches no known switch and opens as a
    // drawing.
    QTest::newRow("one dash is a drawing") << QStringList{"-plan.dxf"} << QStringList{"open \"-plan.dxf\""}
                                           << QStringList{};
}

// None of these rows may refuse a name; unknown options are reported only through the third list.
void CommandLineTest::unknownOptions()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, commands);
    QFETCH(QStringList, unknown);
    QStringList rejected;
    QStringList found;
    QCOMPARE(queuedCommands(args, &rejected, &found), commands);
    QCOMPARE(found, unknown);
    QVERIFY(rejected.isEmpty());
}

// Runs without an application object, whereas the other programs in this folder build an
// OdqApplication in main.
QTEST_APPLESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
