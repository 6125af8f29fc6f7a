// A module object that lives in the application itself rather than in a module
// file: allocated with the platform allocator, never deleted by a release.
#pragma once

#include "RxModule.h"

#include <atomic>
#include <new>

// The platform allocator. odrxAlloc answers null when no memory is left;
// odrxFree takes what odrxAlloc gave (null is allowed).
ODSDK_EXPORT void *odrxAlloc(size_t bytes);
ODSDK_EXPORT void odrxFree(void *memory);

// Completes the module class T (an OdRxModule) with an atomic reference count
// and a name. References only count: the owner frees the object with deleteModuleObject.
template <class T>
class OdRxStaticModule : public T
{
public:
    // A new module object named `name`, made in memory of odrxAlloc; raises
    // std::bad_alloc when there is none.
    static OdRxStaticModule *createModule(const OdString &name)
    {
        void *memory = odrxAlloc(sizeof(OdRxStaticModule));
        if (!memory)
            throw std::bad_alloc();
        try {
            return ::new (memory) OdRxStaticModule(name);
        } catch (...) {
            odrxFree(memory);
            throw;
        }
    }

    void addRef() const override { ++m_refs; }
    // Never deletes: the object is not owned by its references.
    void release() const override { --m_refs; }
    long numRefs() const override { return m_refs.load(); }
    // The module's system data: none for a module without a file.
    void *sysData() const { return nullptr; }
    // Destroys the object and gives its memory back to the platform allocator.
    void deleteModuleObject() override
    {
        this->~OdRxStaticModule();
        odrxFree(this);
    }
    OdString moduleName() const override { return m_name; }

private:
    explicit OdRxStaticModule(const OdString &name) : m_name(name) {}
    ~OdRxStaticModule() override = default;

    mutable std::atomic<long> m_refs{0};
    OdString m_name;
};
