// Inner settings of the platform application object: its own folder and its mode value.
// The folder holds files such as "panel_state.xml"; mode 1 forbids dropping geometry into views.
#pragma once

#include "IKVUnknown.h"

struct KVICORE_EXPORT IAppInterior : IKVUnknown
{
    KV_DECLARE_INTERFACE(IAppInterior)
    // Absolute path of the platform's writable folder, without a trailing separator.
    // The folder is created when it does not exist yet. The text is owned by the interface.
    virtual const wchar_t *folder() = 0;
    // The mode value; 1 forbids dropped geometry, 0 allows it.
    virtual int mode() = 0;
protected:
    ~IAppInterior() = default;
};
