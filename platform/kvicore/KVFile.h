// Reads the platform's own files (the world file, the profile) whole, refusing anything but
// a regular file of bounded size: a pipe or a device named there must not block or flood start-up.
#pragma once

#include "kvicore_global.h"

#include <QByteArray>
#include <QString>

struct KVFileRead
{
    enum Status { Read, Missing, Refused };
    // Why a read was refused, for callers that word the message themselves.
    enum Reason { NoReason, NotRegular, TooLarge, Unreadable };
    Status status = Missing;
    QByteArray bytes;          // the content when Read
    QString error;             // "<file>: <reason>" when Refused
    Reason reason = NoReason;  // set when Refused
    int systemError = 0;       // the errno when Missing or Unreadable
    unsigned fileMode = 0;     // the st_mode of what stands there when NotRegular
};

// The largest file read (16 MiB): as large as the start-up settings reader takes.
constexpr qint64 kvMaxFileSize = 16 * 1024 * 1024;

// Reads `path` after following links. Missing when nothing (or a dangling link) is there;
// Refused when it is no regular file, is larger than `maxSize` bytes or cannot be read. The
// file is checked before it is opened and again on what was opened (without blocking, so that
// a pipe put there meanwhile never holds the caller), and read to at most one byte past
// `maxSize`, so that a file grown since it was measured is refused too.
KVICORE_EXPORT KVFileRead kvReadRegularFile(const QString &path, qint64 maxSize = kvMaxFileSize);

// Replaces the file at `path` with `bytes` through a temporary file beside it, which takes the
// name only once the system has taken every byte and written it to the disk. On failure the old
// file stays as it was and *error says why (the system's reason). The platform's files written
// at exit (the profile, the layout) go this way.
KVICORE_EXPORT bool kvWriteFileAtomically(const QString &path, const QByteArray &bytes, QString *error);
// Makes the flush to the disk of kvWriteFileAtomically fail with `errnoValue`, for tests; 0 restores it.
KVICORE_EXPORT void kvSetSyncFailureForTests(int errnoValue);
// Makes the rename that never replaces fail with `errnoValue` (EINVAL: a file system without
// it), for tests; 0 restores it.
KVICORE_EXPORT void kvSetNoReplaceRenameFailureForTests(int errnoValue);

// Moves whatever is at `path` (a file, a link, a folder) to "<path>.bad", or to the first free
// "<path>.bad.N" when that name is taken, never replacing anything: with one rename that never
// replaces, or where the file system has none, a second name (a folder, which has none, is
// renamed to a name checked free). A link in a loop through `path` stays a loop: it is kept as
// a link to its new name, which the file made at `path` later cannot take over. Answers the
// new name, or empty with *error set.
KVICORE_EXPORT QString kvMoveAside(const QString &path, QString *error);
