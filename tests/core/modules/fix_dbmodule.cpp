// A database module for the database-module scan; FIX_VALID (0 or 1) is the
// answer of its validity query.
#include <DbDatabaseModule.h>

namespace {

class FixDatabaseModule : public OdDbDatabaseModule
{
public:
    bool isValid() const override { return FIX_VALID != 0; }
};

} // namespace

OD_IMPLEMENT_MODULE(FixDatabaseModule)
