// Loads run-time modules from files, keeps them by name and unloads them.
// Files are found through the system services given to odInitialize.
#pragma once

#include "RxModule.h"

#include <memory>

class ODSDK_EXPORT OdRxDynamicLinker
{
public:
    OdRxDynamicLinker();
    ~OdRxDynamicLinker();

    // Loads a module by name or path (or answers the loaded one); null when it
    // cannot be had. With silent false a failure raises OdError.
    OdRxModulePtr loadModule(const OdString &name, bool silent = true);
    // Loads a module and locks it as an application: it stays loaded until a
    // matching unloadModule.
    OdRxModulePtr loadApp(const OdString &name, bool silent = true);
    // Drops an application lock; unloads the module when nothing else holds it.
    // Answers true when the module was unloaded.
    bool unloadModule(const OdString &name);
    // Unloads every loaded module that no one holds; answers whether any went.
    bool unloadUnreferenced();
    // The loaded module of that name or file path; null when it is not loaded.
    OdRxModulePtr getModule(const OdString &name) const;
    // The loaded modules, oldest first.
    OdArray<OdRxModulePtr> modules() const;

    // Opens a module file, creates its module object and starts it (used by
    // the system services once they found the file).
    OdRxModulePtr loadModuleFile(const OdString &path, bool silent);
    // Unloads everything, newest first (odUninitialize).
    void unloadAll();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

ODSDK_EXPORT OdRxDynamicLinker *odrxDynamicLinker();
