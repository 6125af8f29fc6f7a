// Reads a script file for the console: the whole file or pipe, in UTF-8 or,
// after its byte-order mark, UTF-16; a file that is not text is refused.
#pragma once

#include <QByteArray>
#include <QString>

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
// waiting for its writer; a cancel request ends the wait.
ScriptFile readScriptFile(const QString &fileName);
