// Scripts of the console: reading a script file (the whole file or pipe, in
// UTF-8 or, after its byte-order mark, UTF-16; a file that is not text is
// refused) and the rules by which scripts run and stop.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

struct ScriptFile
{
    // Cancelled: a cancel request (odRequestCancel, a signal) came while a pipe was read.
    enum Status { Read, NotFound, NotRegular, TooLarge, Unreadable, NotText, Cancelled };
    Status status = NotFound;
    QString text;    // Read: the text without its byte-order mark
    QString reason;  // Unreadable: the system's reason; NotText: what is wrong
};

// Scripts larger than this many bytes are not read.
constexpr qint64 kMaxScriptBytes = 16 * 1024 * 1024;

// Decodes the bytes of a script. A UTF-16 (LE or BE) or UTF-8 byte-order mark
// chooses the encoding, else it is UTF-8. Not text: a NUL character, bytes
// not valid in the encoding, an unpaired surrogate.
ScriptFile decodeScript(const QByteArray &bytes);

// Reads and decodes a regular file or a pipe (a named one, or one given as
// /dev/fd/N) of at most kMaxScriptBytes bytes. A pipe is read to its end,
// waiting for its writer; a cancel request ends the wait, and so does
// `cancelled` answering true (it is asked while the wait goes on).
ScriptFile readScriptFile(const QString &fileName, const std::function<bool()> &cancelled = {});

// How a line that the console ran ended.
enum class LineOutcome {
    Nothing,   // a blank line
    Done,
    Cancelled, // by the person, a cancel request or for want of an answer
    Failed     // an error, a refusal (extra words, a cut quote), a missing script: a failure of the run
};

// The scripts that run now, the outermost first, and the rules they run by.
// A line that fails stops its script and every script that called it, and
// the commands of the command line (its drawings, scripts and view) run as
// one script: after a failure or a cancel among them the rest is not run.
// With a person the failure and the stop are named on the command line;
// without one the run ends (exit code 2). Scripts call each other at most
// kMaxDepth deep.
class ScriptRuns
{
public:
    static constexpr int kMaxDepth = 16;

    // Why `fileName` is not run when it would nest too deep; empty otherwise.
    QString refusal(const QString &fileName) const;
    // The script `fileName` starts and ends; while the outermost runs, a stop
    // is said once.
    void enter(const QString &fileName);
    void leave();
    bool isEmpty() const { return m_files.isEmpty(); }

    // Whether the running scripts (or the command line's commands) stop after a line that ended so.
    static bool stops(LineOutcome outcome) { return outcome == LineOutcome::Failed || outcome == LineOutcome::Cancelled; }
    // What the innermost script says when it stops at its failed `line`: its
    // name and those of the scripts that called it. Empty when a script
    // further in has said so already.
    QString takeStopMessage(const QString &line);
    // What is said of the command line's commands that are not run after `outcome`.
    static QString commandLineStopMessage(LineOutcome outcome, const QStringList &notRun);

private:
    QStringList m_files;
    bool m_stopSaid = false;
};
