#include "DbHostAppServices.h"
#include "DbObjectId.h"

OD_RX_DEFINE_ABSTRACT_MEMBERS(OdDbBaseHostAppServices, OdRxObject, L"OdDbBaseHostAppServices")
OD_RX_DEFINE_ABSTRACT_MEMBERS(OdDbHostAppServices, OdDbBaseHostAppServices, L"OdDbHostAppServices")
OD_RX_DEFINE_ABSTRACT_MEMBERS(OdDbHostAppServices2, OdDbHostAppServices, L"OdDbHostAppServices2")

void OdDbHostAppServices::warning(const char *group, OdWarning code, const OdDbObjectId &objectId)
{
    warning(group, odResultText(code) + L" (object " + objectId.getHandle() + L")");
}
