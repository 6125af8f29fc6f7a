// The interface through which the platform asks a window to rebuild itself from new parameters.
// The main window offers it; ReInit runs the rebuild, the three IKVUnknown operations come first.
#pragma once

#include "IKVUnknown.h"

struct IParam;

struct KVICORE_EXPORT IPropReactor : IKVUnknown
{
    KV_DECLARE_INTERFACE(IPropReactor)
    // Rebuilds the parts of the window that the platform makes (the main window's ribbon)
    // from `param`, null for the defaults. `windowHandle` is the native window the caller
    // means, or null. Answers 0 on success, else an error code.
    virtual int ReInit(IParam *param, void *windowHandle) = 0;
protected:
    ~IPropReactor() = default;
};
