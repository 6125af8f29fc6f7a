/*
 * Publishes the single services object to the run-time system. It creates an interface class and
 * an implementation class derived from it, adds the object as the command context's protocol
 * extension for the interface class, and puts it into the system registry. initPropServices and
 * uninitPropServices share the file-static class pointers and the published flag, and each returns
 * quietly when that flag says there is nothing to do. queryX answers both classes with the object
 * itself and otherwise searches extensions registered on them.
 */
#include "OdPropServicesInit.h"
#include "OdPropServicesImpl.h"
#include "OdqPropDialogData.h"

#include <EdCommand.h>
#include <OdError.h>

namespace {

const OdChar kInterfaceClass[] = L"OdPropServices";
const OdChar kImplementationClass[] = L"OdPropServicesImpl";
const OdChar kRegistryKey[] = L"OdPropServices";

// Set only while published; cleared again by a failed start or by uninitPropServices.
OdRxClassPtr interfaceClass;
OdRxClassPtr implementationClass;
bool published = false;

// Whether the class dictionary holds our record under `name`.
bool holdsOurClass(const OdChar *name, const OdRxClassPtr &ours)
{
    OdRxObjectPtr found = odrxClassDictionary()->getAt(OdString(name));
    return !ours.isNull() && found.get() == ours.get();
}

} // namespace

OdRxClass *OdPropServicesImpl::desc()
{
    return implementationClass.get();
}

OdRxClass *OdPropServicesImpl::isA() const
{
    return implementationClass.get();
}

// For either of our classes the object returns itself with a reference added, as queryX callers
// expect. Extensions on those classes come next, implementation first, and the found reference is
// handed over by detach. Anything else falls back to the base lookup.
OdRxObject *OdPropServicesImpl::queryX(const OdRxClass *cls) const
{
    if (!cls)
        return nullptr;
    if (cls == implementationClass.get() || cls == interfaceClass.get()) {
        addRef();
        return const_cast<OdPropServicesImpl *>(this);
    }
    for (const OdRxClassPtr &own : {implementationClass, interfaceClass}) {
        if (own.isNull())
            continue;
        OdRxObjectPtr extension = own->getX(cls);
        if (!extension.isNull())
            return extension.detach();
    }
    return OdRxObject::queryX(cls);
}

OdPropServicesImpl &odPropServicesImpl()
{
    // Built on the first call and kept until program end, so it outlives the application object.
    static OdStaticRxObject<OdPropServicesImpl> services;
    return services;
}

bool propServicesPublished()
{
    return published;
}

void initPropServices()
{
    OdPropServicesImpl &services = odPropServicesImpl();
    if (published)
        return;
    // A class made by someone else stops the start before anything of ours exists.
    if (odrxClassDictionary()->has(OdString(kInterfaceClass))
        || odrxClassDictionary()->has(OdString(kImplementationClass)))
        throw OdError(eExtendedError, OdString(L"The property services' classes exist already."));
    OdRxClassPtr madeInterface = newOdRxClass(OdString(kInterfaceClass), OdRxObject::desc());
    OdRxClassPtr madeImplementation;
    // If making the implementation class throws, the interface class is deleted so nothing of ours
    // remains.
    try {
        madeImplementation = newOdRxClass(OdString(kImplementationClass), madeInterface.get());
    } catch (...) {
        deleteOdRxClass(madeInterface.get());
        throw;
    }
    interfaceClass = madeInterface;
    implementationClass = madeImplementation;
    try {
        OdEdCommandContext::desc()->addX(interfaceClass.get(), &services);
        odrxSysRegistry()->putAt(OdString(kRegistryKey), &services);
    } catch (...) {
        // Both classes or neither: what was made goes again.
        OdEdCommandContext::desc()->delX(interfaceClass.get());
        odrxSysRegistry()->remove(OdString(kRegistryKey));
        deleteOdRxClass(implementationClass.get());
        deleteOdRxClass(interfaceClass.get());
        implementationClass.release();
        interfaceClass.release();
        throw;
    }
    published = true;
}

void uninitPropServices()
{
    if (!published)
        return;
    // Cleared first, so if anything below throws, a second call still returns quietly.
    published = false;
    OdPropServicesImpl &services = odPropServicesImpl();
    // Dialogs never closed by their modules go now, while the application
    // object still exists; the services object outlives the application.
    services.closeAllDialogs();
    odrxSysRegistry()->remove(OdString(kRegistryKey));
    if (!interfaceClass.isNull())
        OdEdCommandContext::desc()->delX(interfaceClass.get());
    // Both classes are removed even when one is missing; then the failure is raised.
    const bool implementationThere = holdsOurClass(kImplementationClass, implementationClass);
    const bool interfaceThere = holdsOurClass(kInterfaceClass, interfaceClass);
    if (implementationThere)
        deleteOdRxClass(implementationClass.get());
    if (interfaceThere)
        deleteOdRxClass(interfaceClass.get());
    // Our pointers are dropped whether or not the classes could be deleted.
    implementationClass.release();
    interfaceClass.release();
    if (!implementationThere || !interfaceThere)
        throw OdError(eNotInitializedYet, OdString(L"A property services' class was removed before them."));
}
