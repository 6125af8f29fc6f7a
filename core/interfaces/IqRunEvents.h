// The events by which commands and the console tell the application how a run
// goes: a run without a person that cannot go on, and a failed open, save or
// plot, which the application counts and names when the run ends.
#pragma once

#include "IqApplication.h"

// Raised when a run without a person cannot go on; listeners have the slot
// endRun(const QString &key, const QString &why).
#define IqUnanswerableRunEvent "<event-end:unanswerable_run>"
// Raised when a run without a person stops at a failure it has reported (a
// script line refused); listeners have the slot
// endFailedRun(const QString &key, const QString &why).
#define IqFailedRunEvent "<event-end:failed_run>"
// Raised for each open, save or plot that failed; listeners have the slot
// runFailed(const QString &key, const QString &what), `what` the message shown.
#define IqRunFailureEvent "<event-end:run_failure>"

// Tells the application that an open, save or plot failed, with the message
// the user was shown.
inline void reportRunFailure(const QString &what)
{
    if (IqApplication *app = getIqApplication())
        app->refreshObjects(QStringLiteral(IqRunFailureEvent), what, "1runFailed(const QString&, const QString&)");
}
