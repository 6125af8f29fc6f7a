// Where the program's status texts and reports of failed writes go: the platform's journals,
// and for failures also the console and standard error.
#pragma once

#include "qd_global.h"

#include <QString>

// Writes a status text to the active document's journal, else to the application's journal.
// A missing interface on the way ends it quietly.
QD_EXPORT void writeStatusToJournal(const QString &text);

// Tells the user that a file the program keeps could not be written (or not kept as it was: a
// saved drawing that could not keep its owner), wherever a message can
// still reach them (at shut-down the console is often gone): the journal, the console when
// there is one, and standard error (unless the console mirrors its lines to standard output,
// in a run without a person: each failure reaches the terminal once).
QD_EXPORT void reportFileFailure(const QString &text);
