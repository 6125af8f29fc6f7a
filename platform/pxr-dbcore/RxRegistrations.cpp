#include "RxRegistrations.h"

#include <dlfcn.h>
#include <set>

namespace {

// The owner the innermost Scope gives registrations made on this thread.
struct ScopeState
{
    bool active = false;
    const void *owner = nullptr;
};
thread_local ScopeState t_scope;

} // namespace

const void *OdRxRegistrations::libraryAt(const void *address)
{
    Dl_info info;
    if (!address || !::dladdr(address, &info))
        return nullptr;
    return info.dli_fbase;
}

const void *OdRxRegistrations::libraryOf(const OdRxObject *object)
{
    // The first word of a polymorphic object points at its virtual table,
    // which lives in the library that defines the object's class.
    return object ? libraryAt(*reinterpret_cast<const void *const *>(object)) : nullptr;
}

const void *OdRxRegistrations::ownerFor(const void *caller)
{
    return t_scope.active ? t_scope.owner : libraryAt(caller);
}

OdRxRegistrations::Scope::Scope(const void *library)
    : m_wasActive(t_scope.active)
    , m_previous(t_scope.owner)
{
    t_scope.active = true;
    t_scope.owner = library;
}

OdRxRegistrations::Scope::~Scope()
{
    t_scope.active = m_wasActive;
    t_scope.owner = m_previous;
}

void OdRxRegistrations::markShared(OdRxDictionary *dictionary)
{
    std::lock_guard<std::mutex> lock(dictionary->m_mutex);
    dictionary->m_shared = true;
}

void OdRxRegistrations::putClass(OdRxClass *cls, const void *owner)
{
    odrxClassDictionary()->put(cls->name(), cls, owner);
}

std::vector<OdRxObjectPtr> OdRxRegistrations::takeBack(const void *library)
{
    std::vector<OdRxObjectPtr> taken;
    if (!library)
        return taken;
    takeBackCommands(library, taken);
    takeBackEntries(odrxServiceDictionary(), library, taken);
    takeBackEntries(odrxSysRegistry(), library, taken);
    takeBackClasses(library, taken);
    return taken;
}

void OdRxRegistrations::takeBackEntries(OdRxDictionary *dictionary, const void *library,
                                        std::vector<OdRxObjectPtr> &taken)
{
    std::lock_guard<std::mutex> lock(dictionary->m_mutex);
    for (auto it = dictionary->m_entries.begin(); it != dictionary->m_entries.end();) {
        if (it->second.owner == library || libraryOf(it->second.object.get()) == library) {
            taken.push_back(std::move(it->second.object));
            it = dictionary->m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

void OdRxRegistrations::takeBackClasses(const void *library, std::vector<OdRxObjectPtr> &taken)
{
    // The classes the library declared or whose objects its code makes.
    std::vector<OdRxClassPtr> all;
    std::set<const OdRxClass *> gone;
    const OdRxClass *classClass = OdRxClass::desc(); // made before the dictionary is locked
    {
        OdRxDictionary *classes = odrxClassDictionary();
        std::lock_guard<std::mutex> lock(classes->m_mutex);
        for (auto it = classes->m_entries.begin(); it != classes->m_entries.end();) {
            OdRxObject *object = it->second.object.get();
            if (!object || !object->isKindOf(classClass)) {
                ++it;
                continue;
            }
            auto *cls = static_cast<OdRxClass *>(object);
            all.push_back(OdRxClassPtr(cls));
            const auto creator = reinterpret_cast<const void *>(cls->constructor());
            if (it->second.owner == library || libraryOf(cls) == library || (creator && libraryAt(creator) == library)) {
                gone.insert(cls);
                taken.push_back(std::move(it->second.object));
                it = classes->m_entries.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Extensions the library attached or runs, and those for its classes.
    for (const OdRxClassPtr &cls : all) {
        std::lock_guard<std::mutex> lock(cls->m_mutex);
        for (auto it = cls->m_extensions.begin(); it != cls->m_extensions.end();) {
            if (gone.count(it->first) || it->second.owner == library || libraryOf(it->second.object.get()) == library) {
                taken.push_back(std::move(it->second.object));
                it = cls->m_extensions.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Nothing that stays can reach the classes that went: drop the reference
    // their declaring code kept, so they go with the objects taken.
    for (const OdRxClassPtr &cls : all)
        if (gone.count(cls.get()))
            cls->releaseStaticReference();
}
