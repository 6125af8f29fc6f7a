/*
 * Gives the module's defaults: no file extensions, no owned database, no reset document variables
 * and no palette, while kindName is built from fileExtensions, so a module overriding only that
 * method gets its kind name too.
 */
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

OdString OdDbDatabaseModule::kindName(bool shortName) const
{
    const OdArray<OdString> extensions = fileExtensions();
    if (extensions.isEmpty())
        return OdString();
    OdString kind = extensions[0];
    // The first extension, cased for the caller: "Dgn" gives "dgn" as the short name and "DGN"
    // otherwise.
    return shortName ? kind.makeLower() : kind.makeUpper();
}

OdArray<OdString> OdDbDatabaseModule::resetDocVars(OdRxObject *)
{
    return OdArray<OdString>();
}

bool OdDbDatabaseModule::getPalette(OdRxObject *, ODCOLORREF &, OdArray<ODCOLORREF> &)
{
    return false;
}
