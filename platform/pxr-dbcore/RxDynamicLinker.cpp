#include "RxDynamicLinker.h"
#include "RxSystemServices.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <vector>

OD_RX_DEFINE_MEMBERS(OdRxModule, OdRxObject, L"OdRxModule")

OdRxModule::OdRxModule() = default;
OdRxModule::~OdRxModule() = default;

namespace {

// Takes the classes whose objects are made by code of the library at `base`
// out of the class dictionary: after the library is unloaded nobody may find
// them by name and call into the unloaded code.
void forgetClassesOf(const void *base)
{
    if (!base)
        return;
    OdRxDictionary *classes = odrxClassDictionary();
    for (const OdString &name : classes->keys()) {
        OdRxObjectPtr object = classes->getAt(name);
        if (object.isNull() || !object->isKindOf(OdRxClass::desc()))
            continue;
        auto *cls = static_cast<OdRxClass *>(object.get());
        const auto creator = cls->constructor();
        Dl_info info;
        if (creator && ::dladdr(reinterpret_cast<void *>(creator), &info) && info.dli_fbase == base) {
            classes->remove(name);
            cls->releaseStaticReference();
        }
    }
}

const void *libraryBase(void *handle)
{
    void *symbol = handle ? ::dlsym(handle, OD_MODULE_ENTRY_NAME) : nullptr;
    Dl_info info;
    return symbol && ::dladdr(symbol, &info) ? info.dli_fbase : nullptr;
}

struct Entry
{
    OdString path;                 // canonical path of the file
    std::vector<OdString> names;   // names it was asked for, lower-cased
    OdRxModulePtr module;          // the linker's own reference
    void *handle = nullptr;
    int locks = 0;                 // loadApp calls not yet matched by unloadModule
};

OdString lowerName(const OdString &name)
{
    OdString n(name);
    return n.makeLower();
}

OdString fileNameOf(const OdString &path)
{
    const int slash = path.reverseFind(L'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

OdString canonicalPath(const OdString &path)
{
    char resolved[PATH_MAX];
    if (::realpath(path.toUtf8().c_str(), resolved))
        return OdString(resolved);
    return path;
}

} // namespace

struct OdRxDynamicLinker::Private
{
    mutable std::recursive_mutex mutex;
    std::vector<Entry> entries;

    Entry *find(const OdString &name)
    {
        const OdString lower = lowerName(name);
        // Modules are known by the names they were asked for, by their full
        // path and by their file name (file names compare case-insensitively,
        // as on the target system).
        for (Entry &e : entries) {
            if (std::find(e.names.begin(), e.names.end(), lower) != e.names.end())
                return &e;
            if (e.path == name || lowerName(fileNameOf(e.path)) == lower)
                return &e;
        }
        return nullptr;
    }

    void unload(size_t index)
    {
        Entry e = std::move(entries[index]);
        entries.erase(entries.begin() + long(index));
        try {
            e.module->uninitApp();
        } catch (...) {
            // A module that fails to stop is unloaded all the same.
        }
        e.module.release();
        if (e.handle) {
            forgetClassesOf(libraryBase(e.handle));
            ::dlclose(e.handle);
        }
    }
};

OdRxDynamicLinker::OdRxDynamicLinker()
    : d(new Private)
{
}

OdRxDynamicLinker::~OdRxDynamicLinker() = default;

OdRxDynamicLinker *odrxDynamicLinker()
{
    // Kept for the whole process: modules may be released late during exit.
    static OdRxDynamicLinker *linker = new OdRxDynamicLinker;
    return linker;
}

OdRxModulePtr OdRxDynamicLinker::loadModule(const OdString &name, bool silent)
{
    std::lock_guard<std::recursive_mutex> lock(d->mutex);
    if (Entry *e = d->find(name))
        return e->module;
    OdRxModule *module = nullptr;
    if (OdRxSystemServices *services = odrxSystemServices())
        module = services->loadModule(name, silent);
    else
        module = OdStaticRxObject<OdRxSystemServices>().loadModule(name, silent);
    if (!module)
        return OdRxModulePtr();
    for (Entry &e : d->entries) {
        if (e.module.get() == module) {
            const OdString lower = lowerName(name);
            if (std::find(e.names.begin(), e.names.end(), lower) == e.names.end())
                e.names.push_back(lower);
            break;
        }
    }
    return OdRxModulePtr(module);
}

OdRxModulePtr OdRxDynamicLinker::loadApp(const OdString &name, bool silent)
{
    std::lock_guard<std::recursive_mutex> lock(d->mutex);
    OdRxModulePtr module = loadModule(name, silent);
    if (!module.isNull()) {
        for (Entry &e : d->entries)
            if (e.module.get() == module.get())
                ++e.locks;
    }
    return module;
}

OdRxModulePtr OdRxDynamicLinker::loadModuleFile(const OdString &path, bool silent)
{
    std::lock_guard<std::recursive_mutex> lock(d->mutex);
    const OdString canonical = canonicalPath(path);
    for (Entry &e : d->entries)
        if (e.path == canonical)
            return e.module;

    void *handle = ::dlopen(canonical.toUtf8().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (silent)
            return OdRxModulePtr();
        const char *why = ::dlerror();
        throw OdError_FileException(eCantOpenFile, path, OdString(why ? why : ""));
    }
    auto entry = reinterpret_cast<OdRxModuleEntry>(::dlsym(handle, OD_MODULE_ENTRY_NAME));
    OdRxModulePtr module(entry ? entry() : nullptr);
    if (module.isNull()) {
        ::dlclose(handle);
        if (silent)
            return OdRxModulePtr();
        throw OdError_FileException(eCantOpenFile, path, OdString(L"not a module"));
    }
    module->setModulePath(canonical);

    Entry e;
    e.path = canonical;
    e.names.push_back(lowerName(fileNameOf(path)));
    e.module = module;
    e.handle = handle;
    d->entries.push_back(std::move(e));
    try {
        module->initApp();
    } catch (...) {
        // A module that fails to start is not kept.
        for (size_t i = 0; i < d->entries.size(); ++i) {
            if (d->entries[i].module.get() == module.get()) {
                Entry failed = std::move(d->entries[i]);
                d->entries.erase(d->entries.begin() + long(i));
                module.release();
                failed.module.release();
                ::dlclose(failed.handle);
                break;
            }
        }
        if (silent)
            return OdRxModulePtr();
        throw;
    }
    return module;
}

bool OdRxDynamicLinker::unloadModule(const OdString &name)
{
    std::lock_guard<std::recursive_mutex> lock(d->mutex);
    Entry *e = d->find(name);
    if (!e)
        return false;
    if (e->locks > 0)
        --e->locks;
    if (e->locks > 0 || e->module->numRefs() > 1)
        return false;
    d->unload(size_t(e - d->entries.data()));
    return true;
}

bool OdRxDynamicLinker::unloadUnreferenced()
{
    std::lock_guard<std::recursive_mutex> lock(d->mutex);
    bool any = false;
    bool changed = true;
    while (changed) {
        changed = false;
        for (size_t i = d->entries.size(); i-- > 0;) {
            const Entry &e = d->entries[i];
            if (e.locks == 0 && e.module->numRefs() == 1) {
                d->unload(i);
                any = changed = true;
                break;
            }
        }
    }
    return any;
}

OdRxModulePtr OdRxDynamicLinker::getModule(const OdString &name) const
{
    std::lock_guard<std::recursive_mutex> lock(d->mutex);
    Entry *e = d->find(name);
    return e ? e->module : OdRxModulePtr();
}

OdArray<OdRxModulePtr> OdRxDynamicLinker::modules() const
{
    std::lock_guard<std::recursive_mutex> lock(d->mutex);
    OdArray<OdRxModulePtr> result;
    for (const Entry &e : d->entries)
        result.append(e.module);
    return result;
}

void OdRxDynamicLinker::unloadAll()
{
    std::lock_guard<std::recursive_mutex> lock(d->mutex);
    while (!d->entries.empty())
        d->unload(d->entries.size() - 1);
}
