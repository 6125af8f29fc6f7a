/*
 * Loads and unloads modules through the platform's dynamic linker, for one manager shared by the
 * process.
 */
#include "veskLangEngineMan.h"

#include <RxDynamicLinker.h>

bool veskLangEngineMan::LoadModule(const OdString &name, const char *, int)
{
    try {
        // An OdError raised while loading becomes false.
        return !odrxDynamicLinker()->loadApp(name, true).isNull();
    } catch (const OdError &) {
        return false;
    }
}

bool veskLangEngineMan::UnloadModule(const OdString &name)
{
    return odrxDynamicLinker()->unloadModule(name);
}

veskLangEngineMan *get_veskLangEngineMan()
{
    static veskLangEngineMan manager;
    return &manager;
}
