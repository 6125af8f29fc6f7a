#include "helphome.h"

#include <OdHomeFolder.h>

#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>

std::unique_ptr<QTemporaryDir> settleHelpHome()
{
    if (odSettleHomeFolder())
        return nullptr;
    for (const QString &folder : {QDir::tempPath(), QStringLiteral("/tmp")}) {
        auto home = std::make_unique<QTemporaryDir>(folder + QStringLiteral("/qdhelp-home-XXXXXX"));
        if (home->isValid()) {
            ::setenv("HOME", QFile::encodeName(home->path()).constData(), 1);
            return home;
        }
    }
    std::fprintf(stderr, "No home folder is known, and no private folder could be made for the settings.\n");
    return nullptr;
}
