#include "ExAppServices.h"

OD_RX_DEFINE_ABSTRACT_MEMBERS(ExAppServices, OdRxObject, L"ExAppServices")
