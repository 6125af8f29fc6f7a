// The extension services that platform extensions find in the system
// registry under "ExAppServices"; registered by the services' start-up.
#pragma once

#include <RxObject.h>

class ExAppServicesImpl : public OdRxObject
{
    OD_RX_DECLARE_MEMBERS(ExAppServicesImpl)
};

// Puts the extension services into the system registry; raises OdError when
// that fails, leaving nothing registered.
void registerExAppServices();
// Takes them out again; does nothing when they are not registered.
void unregisterExAppServices();
bool exAppServicesRegistered();
