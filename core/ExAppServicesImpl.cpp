#include "ExAppServicesImpl.h"

#include <OdError.h>

OD_RX_DEFINE_MEMBERS(ExAppServicesImpl, OdRxObject, L"ExAppServicesImpl")

namespace {

const OdChar kRegistryKey[] = L"ExAppServices";
bool registered = false;

} // namespace

void registerExAppServices()
{
    if (registered)
        return;
    OdSmartPtr<ExAppServicesImpl> services = OdRxObjectImpl<ExAppServicesImpl>::createObject();
    odrxSysRegistry()->putAt(OdString(kRegistryKey), services.get());
    // Marked only once the registry holds them, so a failed registration is
    // never undone as if it had happened.
    registered = true;
}

void unregisterExAppServices()
{
    if (!registered)
        return;
    registered = false;
    odrxSysRegistry()->remove(OdString(kRegistryKey));
}

bool exAppServicesRegistered()
{
    return registered;
}
