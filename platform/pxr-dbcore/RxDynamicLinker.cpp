#include "RxDynamicLinker.h"
#include "FileNameBytes.h"
#include "RxRegistrations.h"
#include "RxSystemServices.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <link.h>
#include <mutex>
#include <optional>
#include <vector>

OD_RX_DEFINE_MEMBERS(OdRxModule, OdRxObject, L"OdRxModule")

OdRxModule::OdRxModule() = default;
OdRxModule::~OdRxModule() = default;

namespace {

// The base address of an opened library, found through its dynamic section,
// which every shared object has.
const void *libraryBase(void *handle)
{
    struct link_map *map = nullptr;
    if (!handle || ::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map)
        return nullptr;
    return OdRxRegistrations::libraryAt(map->l_ld);
}

// A copy of the exception being handled, as an OdError made by this library:
// the original may be of a type whose code goes with the module that threw it.
OdError copyOfCurrentError()
{
    try {
        throw;
    } catch (const OdError &error) {
        return OdError(error.code(), error.description());
    } catch (const std::exception &error) {
        return OdError(eExtendedError, OdString(error.what()));
    } catch (...) {
        return OdError(eExtendedError);
    }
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
    const QByteArray bytes = fileNameBytes(path);
    if (!bytes.isEmpty() && ::realpath(bytes.constData(), resolved))
        return odFileName(resolved);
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

    // Stops the module at `index` and discards it.
    void unload(size_t index)
    {
        Entry e = std::move(entries[index]);
        entries.erase(entries.begin() + long(index));
        {
            // What a module leaves behind while it stops is left on purpose;
            // objects that run its code are still taken back below.
            const OdRxRegistrations::Scope nobody(nullptr);
            try {
                e.module->uninitApp();
            } catch (...) {
                // A module that fails to stop is unloaded all the same.
            }
        }
        discard(e);
    }

    // Takes back everything the module registered, lets its objects go while
    // its code is mapped, then closes its file. Unloading and a failed start
    // both end here. A module object that someone still holds keeps the file
    // open: better a library left loaded than a call into unmapped code.
    static void discard(Entry &e)
    {
        OdRxRegistrations::takeBack(libraryBase(e.handle));
        const bool held = !e.module.isNull() && e.module->numRefs() > 1;
        e.module.release();
        if (e.handle && !held)
            ::dlclose(e.handle);
    }

    // Discards the started module `module` after its start failed.
    void discardFailed(const OdRxModule *module)
    {
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].module.get() == module) {
                Entry e = std::move(entries[i]);
                entries.erase(entries.begin() + long(i));
                discard(e);
                return;
            }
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

    // An empty name would open the program itself.
    const QByteArray file = fileNameBytes(canonical);
    void *handle = file.isEmpty() ? nullptr : ::dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (silent)
            return OdRxModulePtr();
        const char *why = file.isEmpty() ? "no bytes name it" : ::dlerror();
        throw OdError_FileException(eCantOpenFile, path, odFileName(why));
    }
    const void *library = libraryBase(handle);
    Entry e;
    e.path = canonical;
    e.names.push_back(lowerName(fileNameOf(path)));
    e.handle = handle;
    // Errors are copied where they are caught, so the original is gone before
    // the module's file is closed.
    std::optional<OdError> failure;
    {
        const OdRxRegistrations::Scope scope(library);
        try {
            if (auto entry = reinterpret_cast<OdRxModuleEntry>(::dlsym(handle, OD_MODULE_ENTRY_NAME)))
                e.module = entry();
        } catch (...) {
            failure = copyOfCurrentError();
        }
    }
    if (e.module.isNull()) {
        Private::discard(e);
        if (silent)
            return OdRxModulePtr();
        if (failure)
            throw *failure;
        throw OdError_FileException(eCantOpenFile, path, OdString(L"not a module"));
    }
    OdRxModule *module = e.module.get();
    module->setModulePath(canonical);
    // Known while it starts, so that it can find itself.
    d->entries.push_back(std::move(e));
    {
        const OdRxRegistrations::Scope scope(library);
        try {
            module->initApp();
        } catch (...) {
            failure = copyOfCurrentError();
        }
    }
    if (failure) {
        // A module that fails to start is not kept.
        d->discardFailed(module);
        if (silent)
            return OdRxModulePtr();
        throw *failure;
    }
    return OdRxModulePtr(module);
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
