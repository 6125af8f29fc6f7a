/*
 * Returns null when a home is settled already, else a valid run-only home, or null after an error
 * message.
 */
#include "helphome.h"

#include <QString>

#include <cstdio>

std::unique_ptr<OdRunOnlyHome> settleHelpHome()
{
    if (odSettleHomeFolder())
        return nullptr;
    auto home = std::make_unique<OdRunOnlyHome>(QStringLiteral("qdhelp-home"));
    if (home->isValid())
        return home;
    std::fprintf(stderr, "No home folder is known, and no private folder could be made for the settings.\n");
    return nullptr;
}
