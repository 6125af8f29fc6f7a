// An empty platform module: it loads, starts and stops and provides nothing.
// One file built under each name of the start-up module table.
#include <RxModule.h>

namespace {

class StartupStubModule : public OdRxModule
{
public:
    void initApp() override {}
    void uninitApp() override {}
};

} // namespace

OD_IMPLEMENT_MODULE(StartupStubModule)
