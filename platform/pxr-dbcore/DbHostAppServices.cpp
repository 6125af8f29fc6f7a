#include "DbHostAppServices.h"

OD_RX_DEFINE_ABSTRACT_MEMBERS(OdDbBaseHostAppServices, OdRxObject, L"OdDbBaseHostAppServices")
OD_RX_DEFINE_ABSTRACT_MEMBERS(OdDbHostAppServices, OdDbBaseHostAppServices, L"OdDbHostAppServices")
OD_RX_DEFINE_ABSTRACT_MEMBERS(OdDbHostAppServices2, OdDbHostAppServices, L"OdDbHostAppServices2")
