// Whole-file reads and writes of the files the program keeps for the user (the application
// variables' copy, the category order, property patterns, plot-style tables): a read takes only a
// regular file of bounded size and never waits on a pipe; a write replaces the file only once
// every byte of the new content has been written.
#pragma once

#include "qd_global.h"

#include <QByteArray>
#include <QString>

// The largest file read whole: 16 MiB, far above any settings or pattern file.
constexpr qint64 kMaxWholeFileSize = 16 * 1024 * 1024;

// Reads the file at `path` (links followed; a name beginning with ":" is a resource) into
// *bytes. Anything but a regular file (a folder, a pipe, a device), a file larger than `maxSize`
// and a read that fails give false with *error "<path>: <reason>". A pipe is never waited on.
QD_EXPORT bool readWholeFile(const QString &path, QByteArray *bytes, QString *error,
                             qint64 maxSize = kMaxWholeFileSize);

// Replaces the file at `path` with `bytes`: written into a temporary file beside it, which takes
// the name only once every byte has been taken by the system. On failure the old file stays as
// it was and *error says why (the system's text, or how many bytes were taken).
QD_EXPORT bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *error);
