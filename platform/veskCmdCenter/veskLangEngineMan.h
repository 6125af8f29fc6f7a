// The platform's module loader for start-up modules.
// Loads modules by file name through the dynamic linker and keeps them loaded.
#pragma once

#include <OdString.h>

#define VESKCMDCENTER_EXPORT __attribute__((visibility("default")))

class VESKCMDCENTER_EXPORT veskLangEngineMan
{
public:
    // Loads the module `name` of the language `language` ("TX" for platform
    // modules) with the given flags; answers true when it is loaded. The module
    // stays loaded until UnloadModule.
    virtual bool LoadModule(const OdString &name, const char *language, int flags);
    // Drops what LoadModule took; answers true when the module was unloaded.
    virtual bool UnloadModule(const OdString &name);
    virtual ~veskLangEngineMan() = default;
};

VESKCMDCENTER_EXPORT veskLangEngineMan *get_veskLangEngineMan();
