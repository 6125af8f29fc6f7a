// The bytes this process has read so far through read calls (/proc/self/io):
// a file read whole shows there, a look at its inode does not.
#pragma once

#include <QFile>

inline qint64 bytesReadByThisProcess()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}
