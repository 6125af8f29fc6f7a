/*
 * Turns the argument list into quoted console commands in a single pass, with flags carrying state
 * from an option over to the argument after it. "/b" makes the next argument a semicolon-separated
 * script list, "/v" a view name, and "/s" or "/ld" an argument to skip. Every name goes through
 * one check before it is queued, so a quote or line break never ends up inside a command.
 */
#include "CommandLine.h"

namespace {

// A name that a console command would read past: it could end the quoted
// file name early or start a second command.
bool breaksCommand(const QString &text)
{
    return text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

} // namespace

QStringList queuedCommands(const QStringList &args, QStringList *rejected, QStringList *unknownOptions)
{
    static const QStringList skipOptions{QStringLiteral("/s"), QStringLiteral("-s"), QStringLiteral("/ld"),
                                         QStringLiteral("-ld")};
    QStringList commands;
    bool scriptListExpected = false;
    bool viewNameExpected = false;
    bool skipNext = false;
    bool somethingQueued = false;

    // Answers false and records the value when it would break the command; otherwise it appends
    // pattern with the value filled in.
    auto queue = [&](const QString &pattern, const QString &value) {
        if (breaksCommand(value)) {
            if (rejected)
                rejected->append(value);
            return false;
        }
        commands.append(pattern.arg(value));
        return true;
    };

    for (const QString &arg : args) {
        const QString lower = arg.toLower();
        // The pending-argument states are tested before the option matches, so "/b /v" takes "/v"
        // as a script name rather than as an option.
        if (scriptListExpected) {
            scriptListExpected = false;
            QString list = arg;
            // Strips one pair of surrounding quotes: "\"a.scr;b.scr\"" queues a.scr and b.scr, and
            // SkipEmptyParts drops the empty parts of ";;".
            if (list.size() >= 2 && list.startsWith(QLatin1Char('"')) && list.endsWith(QLatin1Char('"')))
                list = list.mid(1, list.size() - 2);
            // A rejected part still counts as named, so a view that follows it
            // is not silently dropped.
            for (const QString &part : list.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                queue(QStringLiteral("script \"%1\""), part);
                somethingQueued = true;
            }
        } else if (viewNameExpected) {
            viewNameExpected = false;
            // A view is restored only after an open or a script, so "/v name" given first consumes
            // the name and queues nothing.
            if (somethingQueued)
                queue(QStringLiteral("view restore \"%1\""), arg);
        } else if (lower == QLatin1String("/b") || lower == QLatin1String("-b")) {
            scriptListExpected = true;
        } else if (lower == QLatin1String("/v") || lower == QLatin1String("-v")) {
            viewNameExpected = true;
        } else if (skipNext) {
            skipNext = false;
        } else if (skipOptions.contains(lower)) {
            skipNext = true;
        } else if (arg.startsWith(QLatin1String("--"))) {
            if (unknownOptions)
                unknownOptions->append(arg);
        } else {
            queue(QStringLiteral("open \"%1\""), arg);
            somethingQueued = true;
        }
    }
    return commands;
}
