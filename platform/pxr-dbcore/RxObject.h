// Run-time object model of the platform: reference-counted objects, class
// descriptions with protocol extensions, smart pointers and the registries.
//
// Reference rule: a new object's count is 0, so make objects with OdRxObjectImpl<T>::createObject(),
// whose answer holds the one reference; kOdRxObjAttach only adopts a reference already counted (a queryX answer).
#pragma once

#include "OdError.h"
#include "OdArray.h"

#include <atomic>
#include <cassert>
#include <map>
#include <mutex>
#include <utility>

class OdRxClass;
class OdRxRegistrations;
template <class T> class OdSmartPtr;
typedef OdSmartPtr<class OdRxObject> OdRxObjectPtr;

enum OdRxObjMod { kOdRxObjAttach };

// Declares the class-description members of a run-time class.
#define OD_RX_DECLARE_MEMBERS(Cls) \
public: \
    static OdRxClass *desc(); \
    OdRxClass *isA() const override; \
    OdRxObject *queryX(const OdRxClass *cls) const override; \
    static OdSmartPtr<Cls> cast(const OdRxObject *object); \
    static OdSmartPtr<Cls> createObject();

// Defines them; `Cls` derives from `Parent`, its class is registered under `Name`
// in the class dictionary and creates counted objects of `Cls` (or none when abstract).
#define OD_RX_DEFINE_MEMBERS_IMPL(Cls, Parent, Name, Creator) \
    OdRxClass *Cls::desc() \
    { \
        static OdRxClass *c = odrxStaticClass(OdString(Name), Parent::desc(), Creator); \
        return c; \
    } \
    OdRxClass *Cls::isA() const { return Cls::desc(); } \
    OdRxObject *Cls::queryX(const OdRxClass *cls) const { return odrxQueryX(this, cls); } \
    OdSmartPtr<Cls> Cls::cast(const OdRxObject *object) \
    { \
        return OdSmartPtr<Cls>(object ? static_cast<Cls *>(object->queryX(Cls::desc())) : nullptr, kOdRxObjAttach); \
    } \
    OdSmartPtr<Cls> Cls::createObject() \
    { \
        OdRxObjectPtr o = Cls::desc()->create(); \
        return OdSmartPtr<Cls>(o.get() ? static_cast<Cls *>(o.get()) : nullptr); \
    }

#define OD_RX_DEFINE_MEMBERS(Cls, Parent, Name) \
    OD_RX_DEFINE_MEMBERS_IMPL(Cls, Parent, Name, []() -> OdRxObject * { return new OdRxObjectImpl<Cls>; })
#define OD_RX_DEFINE_ABSTRACT_MEMBERS(Cls, Parent, Name) \
    OD_RX_DEFINE_MEMBERS_IMPL(Cls, Parent, Name, nullptr)

// Base of every platform object. The reference count belongs to the class
// that completes an object: OdRxObjectImpl (counted) or OdStaticRxObject (not).
class ODSDK_EXPORT OdRxObject
{
public:
    OdRxObject() = default;
    OdRxObject(const OdRxObject &) = default;
    OdRxObject &operator=(const OdRxObject &) { return *this; }
    virtual ~OdRxObject();

    virtual void addRef() const = 0;
    virtual void release() const = 0;
    virtual long numRefs() const = 0;

    static OdRxClass *desc();
    virtual OdRxClass *isA() const;
    // The object itself when it is of `cls`, else its protocol extension for
    // `cls`, else null. A non-null answer carries a reference for the caller.
    virtual OdRxObject *queryX(const OdRxClass *cls) const;
    // Like queryX, but raises OdError_NotThatKindOfClass instead of answering null.
    OdRxObjectPtr x(const OdRxClass *cls) const;
    bool isKindOf(const OdRxClass *cls) const;
};

// A smart pointer holding one reference to a platform object of type T.
template <class T>
class OdSmartPtr
{
public:
    OdSmartPtr() = default;
    OdSmartPtr(std::nullptr_t) {}
    OdSmartPtr(const T *object) : m_p(const_cast<T *>(object)) { if (m_p) m_p->addRef(); }
    // Takes over a reference the caller owns.
    OdSmartPtr(const T *object, OdRxObjMod) : m_p(const_cast<T *>(object)) { assertCounted(); }
    OdSmartPtr(const OdSmartPtr &o) : m_p(o.m_p) { if (m_p) m_p->addRef(); }
    OdSmartPtr(OdSmartPtr &&o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
    template <class U, class = std::enable_if_t<std::is_convertible<U *, T *>::value>>
    OdSmartPtr(const OdSmartPtr<U> &o) : m_p(o.get()) { if (m_p) m_p->addRef(); }
    ~OdSmartPtr() { release(); }

    OdSmartPtr &operator=(const OdSmartPtr &o)
    {
        if (o.m_p)
            o.m_p->addRef();
        release();
        m_p = o.m_p;
        return *this;
    }
    OdSmartPtr &operator=(OdSmartPtr &&o) noexcept
    {
        if (this != &o) {
            release();
            m_p = o.m_p;
            o.m_p = nullptr;
        }
        return *this;
    }
    OdSmartPtr &operator=(const T *object) { return *this = OdSmartPtr(object); }

    void release()
    {
        if (m_p) {
            T *p = m_p;
            m_p = nullptr;
            p->release();
        }
    }
    // Takes over a reference the caller owns.
    void attach(const T *object) { release(); m_p = const_cast<T *>(object); assertCounted(); }
    T *detach() { T *p = m_p; m_p = nullptr; return p; }

    T *get() const { return m_p; }
    T *operator->() const { return m_p; }
    T &operator*() const { return *m_p; }
    operator T *() const { return m_p; }
    bool isNull() const { return m_p == nullptr; }

private:
    // A fresh object has no reference to take over: attaching it would free it
    // with the first release while this pointer still holds it.
    void assertCounted() const
    {
#ifndef NDEBUG
        assert((!m_p || m_p->numRefs() > 0) && "kOdRxObjAttach on an object nobody holds");
#endif
    }

    T *m_p = nullptr;
};

// Completes the platform class T with a reference count starting at 0; the
// last release deletes the object.
template <class T>
class OdRxObjectImpl : public T
{
public:
    using T::T;

    // A new object of T made from `args`, held once by the answer.
    template <class... Args>
    static OdSmartPtr<T> createObject(Args &&...args)
    {
        return OdSmartPtr<T>(static_cast<T *>(new OdRxObjectImpl(std::forward<Args>(args)...)));
    }

    void addRef() const override { ++m_refs; }
    void release() const override
    {
        assert(m_refs.load() > 0 && "release without a reference");
        if (--m_refs == 0)
            delete this;
    }
    long numRefs() const override { return m_refs.load(); }

private:
    mutable std::atomic<long> m_refs{0};
};

// Wraps a static or member object whose lifetime is not governed by references.
template <class T>
class OdStaticRxObject : public T
{
public:
    using T::T;
    void addRef() const override {}
    void release() const override {}
    long numRefs() const override { return 1; }
};

typedef OdRxObject *(*OdRxPseudoConstructor)();

// Describes a run-time class: its name, its parent, how to create an object
// of it, and the protocol extensions attached to it.
class ODSDK_EXPORT OdRxClass : public OdRxObject
{
public:
    OdRxClass(const OdString &name, OdRxClass *parent, OdRxPseudoConstructor creator);
    ~OdRxClass() override;

    static OdRxClass *desc();
    OdRxClass *isA() const override;

    const OdString &name() const { return m_name; }
    OdRxClass *myParent() const { return m_parent; }
    bool isDerivedFrom(const OdRxClass *other) const;
    // A new object of the class, or null for an abstract class.
    OdRxObjectPtr create() const;
    OdRxPseudoConstructor constructor() const { return m_creator; }
    // A class made by odrxStaticClass: the code that declared it keeps one reference for good.
    bool isStatic() const { return m_static; }
    // Drops that reference once the code that kept it is unloaded.
    void releaseStaticReference();

    // Attaches `extension` for `extensionClass`; answers the extension it replaced.
    OdRxObjectPtr addX(OdRxClass *extensionClass, OdRxObject *extension);
    // The extension for `extensionClass` of this class or of its nearest ancestor.
    OdRxObjectPtr getX(const OdRxClass *extensionClass) const;
    // Removes and answers the extension for `extensionClass`.
    OdRxObjectPtr delX(OdRxClass *extensionClass);

private:
    friend OdRxClass *odrxStaticClass(const OdString &, OdRxClass *, OdRxPseudoConstructor);
    friend class OdRxRegistrations;
    struct Extension
    {
        OdRxObjectPtr object;
        const void *owner; // the library that attached it
    };

    OdString m_name;
    OdRxClass *m_parent;
    OdRxPseudoConstructor m_creator;
    bool m_static = false;
    mutable std::mutex m_mutex;
    std::map<const OdRxClass *, Extension> m_extensions;
};
typedef OdSmartPtr<OdRxClass> OdRxClassPtr;

// A named collection of platform objects (the system registry and its dictionaries).
class ODSDK_EXPORT OdRxDictionary : public OdRxObject
{
    OD_RX_DECLARE_MEMBERS(OdRxDictionary)
public:
    OdRxObjectPtr getAt(const OdString &key) const;
    // Stores `object` under `key`; answers what was stored there before.
    OdRxObjectPtr putAt(const OdString &key, OdRxObject *object);
    OdRxObjectPtr remove(const OdString &key);
    bool has(const OdString &key) const;
    int numEntries() const;
    OdArray<OdString> keys() const;
    void clear();

private:
    friend class OdRxRegistrations;
    struct Slot
    {
        OdRxObjectPtr object;
        const void *owner; // the library that registered it, in a shared registry
    };
    OdRxObjectPtr put(const OdString &key, OdRxObject *object, const void *owner);

    mutable std::mutex m_mutex;
    std::map<std::wstring, Slot> m_entries;
    bool m_shared = false; // a registry of the system: entries know their owner
};
typedef OdSmartPtr<OdRxDictionary> OdRxDictionaryPtr;

// The system registry, holding "ClassDictionary" and "ServiceDictionary".
ODSDK_EXPORT OdRxDictionary *odrxSysRegistry();
ODSDK_EXPORT OdRxDictionary *odrxClassDictionary();
ODSDK_EXPORT OdRxDictionary *odrxServiceDictionary();

// A class created once and kept in the class dictionary (used by OD_RX_DEFINE_MEMBERS).
ODSDK_EXPORT OdRxClass *odrxStaticClass(const OdString &name, OdRxClass *parent, OdRxPseudoConstructor creator);
// Creates a class at run time and puts it into the class dictionary; raises
// OdError eExtendedError when a class of that name exists already.
ODSDK_EXPORT OdRxClass *odrxCreateClass(const OdString &name, OdRxClass *parent, OdRxPseudoConstructor creator = nullptr);
// Removes a run-time class from the class dictionary (it is deleted with its last reference).
ODSDK_EXPORT void odrxDeleteClass(const OdString &name);
// The platform's names for the two above. newOdRxClass looks the name up
// first and raises OdError eExtendedError (314) when a class of that name
// exists already; the class belongs to the caller's library. deleteOdRxClass
// takes `cls` out of the class dictionary when it is the class held there.
ODSDK_EXPORT OdRxClass *newOdRxClass(const OdString &name, OdRxClass *parent, OdRxPseudoConstructor creator = nullptr);
ODSDK_EXPORT void deleteOdRxClass(OdRxClass *cls);
// The common queryX body: the object itself for its own classes, else a protocol extension.
ODSDK_EXPORT OdRxObject *odrxQueryX(const OdRxObject *object, const OdRxClass *cls);
