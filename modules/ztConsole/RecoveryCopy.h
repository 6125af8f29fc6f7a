// Names and places of the recovery copies the console writes when the program
// is ended from outside: the system's bytes of names (QFile::encodeName, whose
// codec is made at start-up and outlives the exit handler) and system calls
// only, as they also run from an exit handler after Qt's event-loop objects
// have gone.
#pragma once

#include <QByteArray>
#include <QString>

#include <ctime>
#include <sys/types.h>

// The longest file name (in bytes) the file systems take.
constexpr int kMaxFileNameBytes = 255;

// "20250101-120000": local time `when` as recovery copies are stamped.
QByteArray recoveryStamp(std::time_t when);

// The file name (the system's bytes) of copy `number` of the drawing named `title`:
// "plan-<stamp>.dxf" for the first, "plan-<stamp>-2.dxf" for the second, ...
// The drawing's base name is shortened on a character boundary so that the
// name fits into kMaxFileNameBytes; the stamp, number and ".dxf" stay.
QByteArray recoveryFileName(const QString &title, const QByteArray &stamp, int number);

// For a recovery copy at `path` of the drawing named `title` that is larger than
// `limit`, the largest drawing the program opens: a note that says so; empty
// otherwise. Recovery copies are written whatever their size, so that no change is lost.
QString oversizedCopyNote(const QString &title, const QByteArray &path, quint64 limit);

// Makes the folder `path` with its parents, 0700 (an existing folder is left
// as it is). 0 when `path` is a folder, else the error number.
int makeRecoveryFolder(const QByteArray &path);

// The system's temporary folder, where a copy goes when $TMPDIR cannot take it.
constexpr char kSystemTemporaryFolder[] = "/tmp";

// The temporary folder: $TMPDIR when it is an absolute path, else "/tmp".
QByteArray temporaryFolder();

// Sets the file mode mask while it lives, so that new files and folders are
// the user's alone; the mask before comes back when it goes.
class PrivateFileMask
{
public:
    PrivateFileMask();
    ~PrivateFileMask();
    PrivateFileMask(const PrivateFileMask &) = delete;
    PrivateFileMask &operator=(const PrivateFileMask &) = delete;

private:
    mode_t m_saved;
};
