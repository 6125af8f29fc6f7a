// The maker's help service: opens the product manual in the help viewer program, at a bookmark.
// Get_IHelpService hands out a service object with one reference for the caller.
#pragma once

#include <IKVUnknown.h>

#define EVHUB5_EXPORT __attribute__((visibility("default")))

struct EVHUB5_EXPORT IHelpService : IKVUnknown
{
    KV_DECLARE_INTERFACE(IHelpService)
    // Starts the help viewer "qdhelp" of the program folder, detached, on the manual
    // "help/QD.pdf" beside it, at the outline entry titled `bookmark` (null or empty: the
    // manual's start). A viewer already running takes the request over. Answers non-zero
    // when the viewer was started, 0 when it is missing or could not be started (a warning
    // goes to the log, nothing to the user).
    virtual int ShowHelp(const wchar_t *bookmark) = 0;
protected:
    ~IHelpService() = default;
};

// The environment variable that names a home folder the program made for its run only (it
// knew none): while HOME names that folder, the viewer is started without HOME, since the
// folder goes when the program ends and the viewer may outlive it.
constexpr char kRunOnlyHomeVariable[] = "QD_RUN_ONLY_HOME";

// A new help service with one reference, or null when none can be made (no application
// object, whose folder is the program folder).
EVHUB5_EXPORT IHelpService *Get_IHelpService();
