/*
 * Implements the run-time type layer. Each class object (OdRxClass) links to its parent, may hold
 * a creator, and keeps a map of extension objects keyed by class; objects answer isA, isKindOf and
 * queryX through it. OdRxDictionary is a mutex-guarded map from wide-string keys to objects, and
 * each slot also notes an owner library when the dictionary is shared. The system, class and
 * service dictionaries live in one never-freed Registries object, with the last two nested in the
 * system one. Class creation and extension registration record the library of their caller, found
 * from the return address, so OdRxRegistrations can take back what that library registered.
 */
#include "RxObject.h"
#include "RxRegistrations.h"

OdRxObject::~OdRxObject() = default;

// The root class has no parent and no creator. The function-local static is built once, on the
// first call, and shared by every later call.
OdRxClass *OdRxObject::desc()
{
    static OdRxClass *c = odrxStaticClass(OdString(L"OdRxObject"), nullptr, nullptr);
    return c;
}

OdRxClass *OdRxObject::isA() const
{
    return OdRxObject::desc();
}

OdRxObject *OdRxObject::queryX(const OdRxClass *cls) const
{
    return odrxQueryX(this, cls);
}

// The result carries one reference for the caller. When the object's class is cls or derives from
// it, that is the object itself with an added reference. Otherwise it is the extension registered
// for cls on the object's class or an ancestor, detached from its smart pointer. The result is
// null for a null object or class, or when neither case applies.
OdRxObject *odrxQueryX(const OdRxObject *object, const OdRxClass *cls)
{
    if (!object || !cls)
        return nullptr;
    OdRxClass *own = object->isA();
    if (own && own->isDerivedFrom(cls)) {
        object->addRef();
        return const_cast<OdRxObject *>(object);
    }
    if (own) {
        OdRxObjectPtr ext = own->getX(cls);
        if (!ext.isNull())
            return ext.detach();
    }
    return nullptr;
}

// queryX has already added the reference, so the result is attached rather than referenced again;
// a miss throws OdError_NotThatKindOfClass naming both classes.
OdRxObjectPtr OdRxObject::x(const OdRxClass *cls) const
{
    OdRxObject *p = queryX(cls);
    if (!p)
        throw OdError_NotThatKindOfClass(isA(), cls);
    return OdRxObjectPtr(p, kOdRxObjAttach);
}

// Unlike queryX, extensions do not count here.
bool OdRxObject::isKindOf(const OdRxClass *cls) const
{
    const OdRxClass *own = isA();
    return own && own->isDerivedFrom(cls);
}

// ---------------------------------------------------------------- OdRxClass

OdRxClass::OdRxClass(const OdString &name, OdRxClass *parent, OdRxPseudoConstructor creator)
    : m_name(name)
    , m_parent(parent)
    , m_creator(creator)
{
}

OdRxClass::~OdRxClass() = default;

OdRxClass *OdRxClass::desc()
{
    static OdRxClass *c = odrxStaticClass(OdString(L"OdRxClass"), OdRxObject::desc(), nullptr);
    return c;
}

OdRxClass *OdRxClass::isA() const
{
    return OdRxClass::desc();
}

// Walks from this class up through its parents, so a class counts as derived from itself; a null
// argument never matches.
bool OdRxClass::isDerivedFrom(const OdRxClass *other) const
{
    if (!other)
        return false;
    for (const OdRxClass *c = this; c; c = c->m_parent)
        if (c == other)
            return true;
    return false;
}

// m_static marks the extra reference that odrxStaticClass added. Clearing the flag first makes a
// second call do nothing.
void OdRxClass::releaseStaticReference()
{
    if (m_static) {
        m_static = false;
        release();
    }
}

// Null when the class was made without a creator, as the root class is.
OdRxObjectPtr OdRxClass::create() const
{
    return m_creator ? OdRxObjectPtr(m_creator()) : OdRxObjectPtr();
}

// OD_NOINLINE keeps the return address inside the caller, so ownerFor sees the library that
// registered the extension. Any extension already held for that class is taken out and returned,
// and a null extension only removes. Only this class's own map changes; subclasses still see the
// change through getX.
OD_NOINLINE OdRxObjectPtr OdRxClass::addX(OdRxClass *extensionClass, OdRxObject *extension)
{
    const void *owner = OdRxRegistrations::ownerFor(__builtin_return_address(0));
    std::lock_guard<std::mutex> lock(m_mutex);
    OdRxObjectPtr previous;
    const auto it = m_extensions.find(extensionClass);
    if (it != m_extensions.end()) {
        previous = it->second.object;
        m_extensions.erase(it);
    }
    if (extension)
        m_extensions.emplace(extensionClass, Extension{OdRxObjectPtr(extension), owner});
    return previous;
}

// Searches this class first and then each parent, locking one class at a time. The nearest class
// with an extension for extensionClass wins, so a subclass entry hides its parent's.
OdRxObjectPtr OdRxClass::getX(const OdRxClass *extensionClass) const
{
    for (const OdRxClass *c = this; c; c = c->m_parent) {
        std::lock_guard<std::mutex> lock(c->m_mutex);
        const auto it = c->m_extensions.find(extensionClass);
        if (it != c->m_extensions.end())
            return it->second.object;
    }
    return OdRxObjectPtr();
}

// Unlike getX, this looks only at this class, so an extension inherited from a parent is not
// removed.
OdRxObjectPtr OdRxClass::delX(OdRxClass *extensionClass)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_extensions.find(extensionClass);
    if (it == m_extensions.end())
        return OdRxObjectPtr();
    OdRxObjectPtr previous = it->second.object;
    m_extensions.erase(it);
    return previous;
}

// ----------------------------------------------------------- OdRxDictionary

OD_RX_DEFINE_MEMBERS(OdRxDictionary, OdRxObject, L"OdRxDictionary")

OdRxObjectPtr OdRxDictionary::getAt(const OdString &key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.find(key.str());
    return it == m_entries.end() ? OdRxObjectPtr() : it->second.object;
}

// Only a shared dictionary records the calling library as the slot's owner; any other stores null.
// OD_NOINLINE keeps the return address in the caller.
OD_NOINLINE OdRxObjectPtr OdRxDictionary::putAt(const OdString &key, OdRxObject *object)
{
    return put(key, object, m_shared ? OdRxRegistrations::ownerFor(__builtin_return_address(0)) : nullptr);
}

OdRxObjectPtr OdRxDictionary::put(const OdString &key, OdRxObject *object, const void *owner)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // operator[] creates the slot when the key is new. A null object is stored as an empty slot
    // rather than removed, so has() stays true for that key.
    Slot &slot = m_entries[key.str()];
    // The old value is moved out and returned, so it is released in the caller after the lock is
    // gone.
    OdRxObjectPtr previous = std::move(slot.object);
    slot.object = object;
    slot.owner = owner;
    return previous;
}

OdRxObjectPtr OdRxDictionary::remove(const OdString &key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    OdRxObjectPtr previous;
    const auto it = m_entries.find(key.str());
    if (it != m_entries.end()) {
        previous = std::move(it->second.object);
        m_entries.erase(it);
    }
    return previous;
}

bool OdRxDictionary::has(const OdString &key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.count(key.str()) != 0;
}

int OdRxDictionary::numEntries() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_entries.size());
}

// Follows std::map order: keys come sorted by wide-character comparison, not in insertion order.
OdArray<OdString> OdRxDictionary::keys() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    OdArray<OdString> result;
    for (const auto &e : m_entries)
        result.append(OdString(e.first));
    return result;
}

void OdRxDictionary::clear()
{
    // A destructor that calls back into this dictionary would block on the non-recursive
    // std::mutex if objects were released while it is held.
    std::map<std::wstring, Slot> old;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        old.swap(m_entries);
    }
    // `old` releases its objects here, outside the lock.
}

// ------------------------------------------------------------- registries

namespace {

// The registry objects live for the whole process: static classes keep
// pointers into the class dictionary until the library is unloaded.
struct Registries
{
    // Holds the class and service dictionaries under the two keys set below.
    OdStaticRxObject<OdRxDictionary> system;
    OdStaticRxObject<OdRxDictionary> classes;
    OdStaticRxObject<OdRxDictionary> services;
};

Registries &registries()
{
    // Never destroyed: classes of modules may be released after static
    // destruction of this library has begun.
    static Registries *r = [] {
        auto *regs = new Registries;
        regs->system.putAt(OdString(L"ClassDictionary"), &regs->classes);
        regs->system.putAt(OdString(L"ServiceDictionary"), &regs->services);
        // Entries made from here on remember who made them.
        for (OdRxDictionary *shared : {&regs->system, &regs->classes, &regs->services})
            OdRxRegistrations::markShared(shared);
        return regs;
    }();
    return *r;
}

} // namespace

OdRxDictionary *odrxSysRegistry() { return &registries().system; }
OdRxDictionary *odrxClassDictionary() { return &registries().classes; }
OdRxDictionary *odrxServiceDictionary() { return &registries().services; }

// OD_NOINLINE keeps the return address inside the desc() that asked, so libraryAt names that
// library. m_static and the extra addRef belong together: releaseStaticReference drops exactly
// that one reference.
OD_NOINLINE OdRxClass *odrxStaticClass(const OdString &name, OdRxClass *parent, OdRxPseudoConstructor creator)
{
    // Static classes are never freed; the dictionary holds one more reference.
    auto *cls = new OdRxObjectImpl<OdRxClass>(name, parent, creator);
    cls->m_static = true;
    cls->addRef();
    // The class belongs to the library whose desc() asked for it.
    OdRxRegistrations::putClass(cls, OdRxRegistrations::libraryAt(__builtin_return_address(0)));
    return cls;
}

namespace {

// A run-time class of the library `owner`; the dictionary holds its one reference.
OdRxClass *createClassFor(const OdString &name, OdRxClass *parent, OdRxPseudoConstructor creator, const void *owner)
{
    // Names are unique in the class dictionary: a second class of the same name throws instead of
    // replacing the first.
    if (odrxClassDictionary()->has(name))
        throw OdError(eExtendedError, OdString(L"A class of that name exists already."));
    // A null parent becomes the root class, so every run-time class has OdRxObject above it.
    OdRxClassPtr cls = OdRxObjectImpl<OdRxClass>::createObject(name, parent ? parent : OdRxObject::desc(), creator);
    OdRxRegistrations::putClass(cls.get(), owner);
    // cls releases its reference on return, so the returned pointer stays valid only while the
    // dictionary holds the class, for example until odrxDeleteClass removes it.
    return cls.get();
}

} // namespace

OD_NOINLINE OdRxClass *odrxCreateClass(const OdString &name, OdRxClass *parent, OdRxPseudoConstructor creator)
{
    return createClassFor(name, parent, creator, OdRxRegistrations::libraryAt(__builtin_return_address(0)));
}

// Identical to odrxCreateClass. Each must take the return address itself, because if one called
// the other, the owner found would be this library.
OD_NOINLINE OdRxClass *newOdRxClass(const OdString &name, OdRxClass *parent, OdRxPseudoConstructor creator)
{
    return createClassFor(name, parent, creator, OdRxRegistrations::libraryAt(__builtin_return_address(0)));
}

// Removes whatever class holds the name now, unlike deleteOdRxClass, which checks identity first.
void odrxDeleteClass(const OdString &name)
{
    odrxClassDictionary()->remove(name);
}

void deleteOdRxClass(OdRxClass *cls)
{
    if (!cls)
        return;
    // Only the class held under its name: a namesake made since stays.
    OdRxObjectPtr held = odrxClassDictionary()->getAt(cls->name());
    if (held.get() == cls)
        odrxClassDictionary()->remove(cls->name());
}
