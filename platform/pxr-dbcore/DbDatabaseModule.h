// A module that reads and writes one kind of drawing database: tells its file
// extensions, whether a database is its own, and whether it can work here.
#pragma once

#include "CmColor.h"
#include "RxModule.h"

class ODSDK_EXPORT OdDbDatabaseModule : public OdRxModule
{
    OD_RX_DECLARE_MEMBERS(OdDbDatabaseModule)
public:
    // The file extensions (lower case, without '.') the module opens.
    virtual OdArray<OdString> fileExtensions(int reserved1 = 0, int reserved2 = 0, bool all = true) const;
    // Whether `database` belongs to this module.
    virtual bool isDatabaseOwner(OdRxObject *database) const;
    // Whether the module can work in this process.
    virtual bool isValid() const { return true; }
    // The kind of drawing the module reads: with `shortName` a short lower-case
    // name ("dgn", "bim"), else a name to show. By default its first file extension.
    virtual OdString kindName(bool shortName = true) const;
    // Resets the document variables of `database` to their defaults; answers
    // the names of those whose value changed. By default there are none.
    virtual OdArray<OdString> resetDocVars(OdRxObject *database);
    // The index-colour palette of `database`: fills `palette` with 256 colours
    // (0x00BBGGRR) and sets `checkColor` to the colour its last entry must
    // have while the palette is current. By default the module has none: false.
    virtual bool getPalette(OdRxObject *database, ODCOLORREF &checkColor, OdArray<ODCOLORREF> &palette);
};
typedef OdSmartPtr<OdDbDatabaseModule> OdDbDatabaseModulePtr;
