// A module under the console's file name that registers no console.
#include <RxModule.h>

class SilentConsoleModule : public OdRxModule
{
};

OD_IMPLEMENT_MODULE(SilentConsoleModule)
