// System services for tests that find no module file at all, so that a main
// window starts without its console and the test decides what is registered.
#pragma once

#include <RxSystemServices.h>

class NoModuleServices : public OdRxSystemServices
{
public:
    OdRxModule *loadModule(const OdString &, bool) override { return nullptr; }
};
