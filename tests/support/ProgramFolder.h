// A folder that looks like the installed program, for the tests that run the real program:
// a copy of the launcher (which finds its modules beside itself) and links to everything else
// of the build's output folder, and, where a test acts from inside the program, its start-up
// module.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

// Fills `folder` from the output folder `bin`, leaving out the names in `omit`. False when a
// file could not be copied or linked.
inline bool fillProgramFolder(const QString &bin, const QString &folder, const QStringList &omit = {})
{
    if (!QDir().mkpath(folder))
        return false;
    bool filled = true;
    for (const QString &name : QDir(bin).entryList(QDir::Files)) {
        if (omit.contains(name))
            continue;
        const QString from = bin + QLatin1Char('/') + name;
        const QString to = folder + QLatin1Char('/') + name;
        const bool done = name == QLatin1String("quadrel") ? QFile::copy(from, to) : QFile::link(from, to);
        filled = filled && done;
    }
    return filled;
}

// Links the module file `modulePath` into the program folder and writes a quadrel.ini there
// that loads it, and only it, at start-up. False when either fails.
inline bool addStartupModule(const QString &folder, const QString &modulePath)
{
    const QString name = QFileInfo(modulePath).fileName();
    const QByteArray ini = "[LoadModules]\n" + QFile::encodeName(name) + "\n";
    QFile file(folder + QStringLiteral("/quadrel.ini"));
    return QFile::link(modulePath, folder + QLatin1Char('/') + name) && file.open(QIODevice::WriteOnly)
           && file.write(ini) == ini.size();
}
