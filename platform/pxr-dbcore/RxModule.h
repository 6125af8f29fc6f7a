// A run-time module: a shared library loaded by the dynamic linker, whose
// module object is told when the module starts and before it is unloaded.
#pragma once

#include "RxObject.h"

class ODSDK_EXPORT OdRxModule : public OdRxObject
{
    OD_RX_DECLARE_MEMBERS(OdRxModule)
public:
    OdRxModule();
    ~OdRxModule() override;

    // Called by the linker once after loading and once before unloading.
    virtual void initApp() {}
    virtual void uninitApp() {}

    // The module's name as the platform reports it: the path of its file.
    virtual OdString moduleName() const { return m_path; }
    // Frees a module object its owner made (OdRxStaticModule). Module files'
    // objects are freed by the linker with their last reference: nothing here.
    virtual void deleteModuleObject() {}
    // Set by the linker when it creates the module object.
    void setModulePath(const OdString &path) { m_path = path; }

private:
    OdString m_path;
};
typedef OdSmartPtr<OdRxModule> OdRxModulePtr;

// The entry every module file exports: creates its module object (count 0;
// the linker takes the first reference).
typedef OdRxModule *(*OdRxModuleEntry)();
#define OD_MODULE_ENTRY_NAME "odrxModuleEntry"

// Put once into a module's sources: exports the entry creating `ModuleClass`.
#define OD_IMPLEMENT_MODULE(ModuleClass) \
    extern "C" __attribute__((visibility("default"))) OdRxModule *odrxModuleEntry() \
    { \
        return new OdRxObjectImpl<ModuleClass>; \
    }
