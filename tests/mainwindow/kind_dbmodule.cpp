// A database module of the kind KIND_NAME: it owns the object a test puts into
// the system registry under "tstdb.<kind>" and resets one document variable.
#include <DbDatabaseModule.h>

namespace {

class KindDatabaseModule : public OdDbDatabaseModule
{
public:
    OdArray<OdString> fileExtensions(int, int, bool) const override { return {OdString(KIND_NAME)}; }
    bool isDatabaseOwner(OdRxObject *database) const override
    {
        return database && odrxSysRegistry()->getAt(OdString(L"tstdb.") + KIND_NAME).get() == database;
    }
    OdArray<OdString> resetDocVars(OdRxObject *database) override
    {
        if (!isDatabaseOwner(database))
            return OdArray<OdString>();
        OdString name(KIND_NAME);
        return {name.makeUpper() + L"VAR"};
    }
};

} // namespace

OD_IMPLEMENT_MODULE(KindDatabaseModule)
