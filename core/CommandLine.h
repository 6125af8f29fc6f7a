// Turns the program's arguments into the console commands start-up queues:
// drawings to open, scripts to run and a view to restore.
#pragma once

#include "qd_global.h"

#include <QStringList>

// The console commands for `args` (the program path already removed), in
// order. Arguments that would break out of a console command (a double quote
// or a line break inside a name) are not queued; they are added to `rejected`.
// An argument in the place of a drawing that starts with "--" is an option
// the command line does not know (such as "--version"): it is not queued but
// added to `unknownOptions`. "open" is not added here when nothing was
// queued: start-up adds it last.
QStringList queuedCommands(const QStringList &args, QStringList *rejected = nullptr,
                           QStringList *unknownOptions = nullptr);
