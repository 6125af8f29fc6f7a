// What the application may ask of a database of any kind without knowing its
// class: a protocol extension attached to each database class.
#pragma once

#include "OdString.h"
#include "RxObject.h"

// The platform attaches one to OdDbDatabase; other database modules attach
// their own to their database classes.
class ODSDK_EXPORT OdDbBaseDatabasePE : public OdRxObject
{
public:
    // The class; asking for it also attaches the extension of OdDbDatabase, so
    // that a drawing database always answers.
    static OdRxClass *desc();
    OdRxClass *isA() const override;
    OdRxObject *queryX(const OdRxClass *cls) const override;
    // The extension of `object`'s class, null when it has none.
    static OdSmartPtr<OdDbBaseDatabasePE> cast(const OdRxObject *object);

    // The name of the file `database` was read from or last saved to; empty
    // when it has none.
    virtual OdString getFilename(OdRxObject *database) = 0;
};
typedef OdSmartPtr<OdDbBaseDatabasePE> OdDbBaseDatabasePEPtr;
