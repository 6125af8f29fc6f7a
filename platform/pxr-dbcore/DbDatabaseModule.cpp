#include "DbDatabaseModule.h"

OD_RX_DEFINE_ABSTRACT_MEMBERS(OdDbDatabaseModule, OdRxModule, L"OdDbDatabaseModule")

OdArray<OdString> OdDbDatabaseModule::fileExtensions(int, int, bool) const
{
    return OdArray<OdString>();
}

bool OdDbDatabaseModule::isDatabaseOwner(OdRxObject *) const
{
    return false;
}
