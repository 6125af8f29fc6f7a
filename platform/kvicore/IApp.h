// The platform application object and the process-wide holder theOnlyIApp through which it is found.
// Readers add a reference, query the interface they need and drop both references before returning.
#pragma once

#include "IKVUnknown.h"

#include <atomic>
#include <cstddef>

class VeskApDocManager;

// Answers the platform's interfaces: IConfigParam (configuration tree), IParam (parameter
// tree, with "HotKeys"), IProfile (per-user profile), IStdDirs, IAppInterior and IRegisterIface.
struct KVICORE_EXPORT IApp : IKVUnknown
{
    KV_DECLARE_INTERFACE(IApp)
    // The application type the object was created with.
    virtual int appType() = 0;
    // The object's document manager (owned by the object).
    virtual VeskApDocManager *docManager() = 0;
    // The world file the object was made from; empty when it was made from the built-in defaults.
    virtual const wchar_t *worldFile() = 0;
protected:
    ~IApp() = default;
};

// Holds a pointer to the single object of an interface. Assigning neither adds nor drops
// a reference: whoever stores a pointer here hands over the reference it owns, and whoever
// clears it takes that reference back and releases it.
template <class T>
class _TWrapper
{
public:
    _TWrapper() = default;
    _TWrapper(const _TWrapper &) = delete;
    _TWrapper &operator=(const _TWrapper &) = delete;

    _TWrapper &operator=(T *p) { m_p.store(p); return *this; }
    _TWrapper &operator=(std::nullptr_t) { m_p.store(nullptr); return *this; }
    operator T *() const { return m_p.load(); }
    T *operator->() const { return m_p.load(); }
    T *get() const { return m_p.load(); }

    // The object with a reference added for the caller; empty when none is held.
    KVPtr<T> hold() const
    {
        T *p = m_p.load();
        if (p)
            p->AddRef();
        return KVPtr<T>(p);
    }
    // Adds a reference, queries the object for I and drops the added reference again.
    template <class I>
    KVPtr<I> query() const
    {
        KVPtr<T> object = hold();
        return KVPtr<I>::query(object.get());
    }

private:
    std::atomic<T *> m_p{nullptr};
};

// The platform application object; filled by new_IApp, cleared by main at the end.
extern KVICORE_EXPORT _TWrapper<IApp> theOnlyIApp;
