/*
 * Registers OdAuditInfo's runtime class, derived from OdRxObject.
 */
#include "DbAuditInfo.h"

OD_RX_DEFINE_MEMBERS(OdAuditInfo, OdRxObject, L"OdAuditInfo")
