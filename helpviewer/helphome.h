// The help viewer's home folder, where its settings go.
#pragma once

#include <OdHomeFolder.h>

#include <memory>

// Leaves the home folder HOME names, or sets the password database's (odSettleHomeFolder: a
// HOME that is unset, relative, "/" or missing counts as none). Without either, makes a private
// folder of this run only (OdRunOnlyHome: mode 0700, a random name in the temporary folder)
// that HOME names while the viewer runs and that goes with the object returned, or with the
// viewer when it ends without destroying it (the display gone, or none to start on); the
// viewer started by Quadrel comes here when Quadrel knew no home either. Null when a home is
// known, or when no folder could be made (said on standard error). Runs before the
// application object is made.
std::unique_ptr<OdRunOnlyHome> settleHelpHome();
