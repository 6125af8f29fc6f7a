#include "DbBaseDatabasePE.h"

#include "DbDatabase.h"
#include "RxRegistrations.h"

namespace {

// The extension of the drawing database: its own file name.
class DbDatabasePE : public OdDbBaseDatabasePE
{
public:
    OdString getFilename(OdRxObject *database) override
    {
        OdSmartPtr<OdDbDatabase> drawing = OdDbDatabase::cast(database);
        return drawing.isNull() ? OdString() : drawing->getFilename();
    }
};

OdRxClass *createBaseDatabasePEClass()
{
    OdRxClass *cls = odrxStaticClass(OdString(L"OdDbBaseDatabasePE"), OdRxObject::desc(), nullptr);
    static OdStaticRxObject<DbDatabasePE> drawingExtension;
    // The extension belongs to the platform even when a module's start asks
    // for the class first: unloading that module must not take it away.
    const OdRxRegistrations::Scope platform(
        OdRxRegistrations::libraryAt(reinterpret_cast<const void *>(&createBaseDatabasePEClass)));
    OdDbDatabase::desc()->addX(cls, &drawingExtension);
    return cls;
}

} // namespace

OdRxClass *OdDbBaseDatabasePE::desc()
{
    static OdRxClass *c = createBaseDatabasePEClass();
    return c;
}

OdRxClass *OdDbBaseDatabasePE::isA() const
{
    return desc();
}

OdRxObject *OdDbBaseDatabasePE::queryX(const OdRxClass *cls) const
{
    return odrxQueryX(this, cls);
}

OdSmartPtr<OdDbBaseDatabasePE> OdDbBaseDatabasePE::cast(const OdRxObject *object)
{
    OdRxObject *found = object ? object->queryX(desc()) : nullptr;
    return OdSmartPtr<OdDbBaseDatabasePE>(static_cast<OdDbBaseDatabasePE *>(found), kOdRxObjAttach);
}
