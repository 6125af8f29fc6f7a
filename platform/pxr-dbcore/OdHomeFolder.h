// The user's home folder as a program of the platform takes it from the system: HOME when it
// names one, else the password database's. A HOME that is unset, relative, the root folder or
// missing counts as none; a missing folder is never made. A program that knows no home keeps
// its settings in a private home of its run only (OdRunOnlyHome).
#pragma once

#include "OdPlatform.h"

#include <QString>

#include <memory>

class QTemporaryDir;

// Whether `path` names a home folder: an absolute path of an existing folder that is not the
// root folder (by any spelling).
ODSDK_EXPORT bool odIsHomeFolder(const char *path);

// Leaves HOME when it names a home folder, else sets it to the password database's home folder
// when that is one. False when neither is: no home folder is known.
ODSDK_EXPORT bool odSettleHomeFolder();

// A private home folder of this run only: mode 0700 under a random name "<prefix>-XXXXXX" in
// the temporary folder (else /tmp), named by HOME while it lasts. It goes with the object, and
// also where the program ends without destroying it: at exit() (Qt calls it from inside the
// event loop when the display goes away) and at a fatal message (Qt's when there is no display
// to start on), which abort() follows. One at a time.
class ODSDK_EXPORT OdRunOnlyHome
{
public:
    explicit OdRunOnlyHome(const QString &prefix);
    ~OdRunOnlyHome();
    OdRunOnlyHome(const OdRunOnlyHome &) = delete;
    OdRunOnlyHome &operator=(const OdRunOnlyHome &) = delete;

    // Whether the folder was made: HOME names it then.
    bool isValid() const;
    // The folder as HOME names it; empty when none was made.
    QString path() const;
    // Removes the folder at once, for an end that destroys nothing.
    void remove();

private:
    std::unique_ptr<QTemporaryDir> m_folder;
};
