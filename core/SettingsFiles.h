// The Qt settings files the program keeps or reads (window and dialog placements, palette
// column widths, the file dialogs' remembered folders): checked before the first QSettings
// reads them, and written through one sync that is checked against what it was to write.
#pragma once

#include "qd_global.h"

#include <QString>
#include <QStringList>

#include <functional>

class QSettings;

// The largest settings file read (4 MiB, as for the dock layout): these files hold a few
// hundred short values, and Qt reads a larger one slowly and into much more memory.
constexpr qint64 kMaxSettingsFileSize = 4 * 1024 * 1024;

// The user's settings files of this program, worked out without a QSettings (whose
// constructor reads them), in the user's configuration folder (XDG_CONFIG_HOME, else
// ~/.config): Mereton/Quadrel.conf, Mereton/<program>.conf (the file dialogs),
// Odq/<program>.conf (palettes and editor controls), the organisation-wide Mereton.conf and
// Odq.conf that Qt reads beside them, and QtProject.conf, where Qt's own file dialog keeps its
// state. <program> is the base name of the running executable.
QD_EXPORT QStringList userSettingsFiles();

// Checks each of `files` by the platform reader's rules: a regular file, or a link to one, of
// at most kMaxSettingsFileSize bytes. Anything else (a pipe, a device, a folder, a file too
// large or unreadable) is moved aside to "<file>.bad" and named on standard error, so that no
// QSettings ever opens it. When it cannot be moved, the settings of this run are kept in a
// private folder instead, neither read from nor written to the user's files, and that is said
// too. Start-up runs it on userSettingsFiles() before anything makes a QSettings.
QD_EXPORT void checkSettingsFiles(const QStringList &files);

// Writes the changes made through `settings` to its file with Qt's own writer, checked: the
// file as it was is kept aside first; after the sync the file is read back and compared with
// the values in memory, and on a difference (a full disk cuts the file short, and Qt still puts
// it in place) the file as it was is put back and the user is told (status journal, command
// line, standard error). Answers whether the file now holds the values. The file as it was is
// kept as "<file>.keep" while the write runs; one left by a run that ended meanwhile is set
// aside to "<file>.keep.bad" and named, never removed. Instances of the program that write one
// file at the same moment take turns ("<file>.keep.lock", held while a turn lasts). A lock of
// this host that no process holds was left by a run that ended, and is removed; one of another
// host when it has stayed unchanged for a minute by this host's clock: it is removed then, and
// named. An instance that cannot have its turn within a minute does not write, and says so,
// naming the lock's holder. Anything else at the lock's name (a pipe, a link) is neither opened
// nor removed: the write does not take place, and that is said, naming what stands there. A
// cancel request (the program asked to end by a signal) that comes while an instance waits for
// its turn ends the wait, and the waits of the run's later writes: those writes do not take
// place, and that is said. Only the holder of the turn takes a kept copy for an ended run's.
QD_EXPORT bool syncSettings(QSettings &settings);
// The same, with the changes `change` makes to `settings` made only in this instance's turn:
// an instance that cannot have it makes none, so that Qt does not write them when `settings`
// ends, outside the turn, and says that its changes are dropped. Changes made to `settings`
// before the call are not dropped that way: the program's writes make theirs here.
QD_EXPORT bool syncSettings(QSettings &settings, const std::function<void()> &change);

// Makes syncSettings measure its wait for the turn, and its watch of another host's lock, by
// `milliseconds` (a clock a test moves itself), for tests; an empty function restores the
// steady clock. Either way a wait that a cancel request ended is forgotten.
QD_EXPORT void setSettingsClockForTests(const std::function<qint64()> &milliseconds);
