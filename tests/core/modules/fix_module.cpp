// A plain module for the module-loading tests: loads and does nothing.
#include <RxModule.h>

namespace {

class FixModule : public OdRxModule
{
};

} // namespace

OD_IMPLEMENT_MODULE(FixModule)
