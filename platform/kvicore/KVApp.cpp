// The platform application object and its interfaces, the world-file registration and
// the small support functions of kvicore.

#include "IApp.h"
#include "IAppInterior.h"
#include "IRegisterIface.h"
#include "IStdDirs.h"
#include "KVJournal.h"
#include "KVProfile.h"
#include "KVSupport.h"
#include "KVText.h"
#include "KVWorld.h"
#include "VeskDocManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <mutex>
#include <string>
#include <utility>

// Zero-initialized at static start, so readers see null until the application object is stored
// here.
_TWrapper<IApp> theOnlyIApp;

namespace {

// The registered world file and what was read from it.
struct Registration
{
    std::mutex mutex;
    QString path;
    // Empty after a successful load; otherwise the reason that Supp_WldError returns.
    QString error;
    // Null when nothing was loaded; currentWorld then falls back to KVWorld::defaults().
    std::shared_ptr<const KVWorld> world;
};

Registration &registration()
{
    static Registration r;
    return r;
}

std::shared_ptr<const KVWorld> currentWorld()
{
    Registration &r = registration();
    // Copies the shared pointer under the lock, so a caller keeps its world alive even if
    // Supp_AddWld replaces the registered one meanwhile.
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.world ? r.world : KVWorld::defaults();
}

class StdDirs final : public CKVUnknownImpl<IStdDirs>
{
public:
    explicit StdDirs(QMap<QString, QString> dirs) : m_dirs(std::move(dirs)) {}

    int getDir(const char *name, tagKVVARIANT *value, int) override
    {
        if (!value)
            return 0;
        // The name is lowercased before lookup, so only lowercase keys in m_dirs are ever found,
        // e.g. "SHX" finds "shx"; a null name counts as missing.
        const auto it = name ? m_dirs.constFind(QString::fromUtf8(name).toLower()) : m_dirs.constEnd();
        if (it == m_dirs.constEnd()) {
            // A miss also clears the variant, so the caller never reads a stale value.
            KVVariantClear(value);
            return 0;
        }
        // Folders as wide text or as the system's bytes, so that the carried bytes of a
        // folder's name (FileNameBytes.h) stay; the bytes are UTF-8 wherever the names are.
        CKVVariant stored;
        if (value->vt == KVT_WSTR)
            stored = CXStringW(kvtext::toWide(it.value()));
        else
            stored = QFile::encodeName(it.value()).constData();
        kvReadValue(stored, value);
        return 1;
    }

private:
    QMap<QString, QString> m_dirs;
};

class AppInterior final : public CKVUnknownImpl<IAppInterior>
{
public:
    AppInterior(const QString &folder, int mode) : m_folder(kvtext::toWide(folder)), m_mode(mode) {}

    const wchar_t *folder() override
    {
        // The folder is made on the first call only; later calls, including concurrent ones
        // waiting on call_once, just return the stored path.
        std::call_once(m_made, [this] { QDir().mkpath(kvtext::fromWide(m_folder)); });
        return m_folder.c_str();
    }
    int mode() override { return m_mode; }

private:
    std::wstring m_folder;
    int m_mode;
    std::once_flag m_made;
};

class RegisterIface final : public CKVUnknownImpl<IRegisterIface>
{
public:
    ~RegisterIface() override
    {
        for (auto &entry : m_entries)
            entry.second->Release();
    }

    int getIface(const KVTypeRecord &type, void **out) override
    {
        if (!out)
            return 0;
        *out = nullptr;
        std::lock_guard<std::mutex> lock(m_mutex);
        // Entries are matched by type name with a linear search; the stored object's
        // QueryInterface adds the caller's reference.
        for (auto &entry : m_entries)
            if (entry.first == type.name)
                return entry.second->QueryInterface(type, out);
        return 0;
    }

    int registerIface(const KVTypeRecord &type, IKVUnknown *object) override
    {
        if (object) {
            // The object must answer the type it is registered for.
            void *probe = nullptr;
            // The probe's QueryInterface added a reference, which the next Release gives back,
            // leaving the count as it was.
            if (!object->QueryInterface(type, &probe) || !probe)
                return 0;
            object->Release();
        }
        IKVUnknown *dropped = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto it = m_entries.begin();
            while (it != m_entries.end() && it->first != type.name)
                ++it;
            if (it != m_entries.end()) {
                dropped = it->second;
                if (object)
                    it->second = object;
                else
                    m_entries.erase(it);
            } else if (object) {
                m_entries.emplace_back(type.name, object);
            }
            // The registry's reference is added before the dropped one is released, so
            // re-registering the same object under its type never lets its count reach zero in
            // between.
            if (object)
                object->AddRef();
        }
        // Released outside the lock: the object may reach the registry from its destructor.
        if (dropped)
            dropped->Release();
        // Removing an entry that does not exist still answers 1.
        return 1;
    }

private:
    std::mutex m_mutex;
    std::vector<std::pair<std::string, IKVUnknown *>> m_entries;
};

class AppObject final : public CKVUnknownImpl<IApp>
{
public:
    // Config and parameter trees are deep-copied, so edits through this object never reach the
    // loaded world or another application object.
    AppObject(int type, const KVWorld &world)
        : m_type(type),
          m_worldFile(kvtext::toWide(QDir::toNativeSeparators(world.path))),
          m_config(world.config->deepCopy()),
          m_params(world.params->deepCopy()),
          m_profileStore(std::make_shared<KVProfileStore>(kvProfileFile(), world.profileDefaults.get())),
          m_profile(new KVProfileObject(m_profileStore)),
          m_dirs(new StdDirs(world.dirs)),
          m_interior(new AppInterior(world.interiorFolder, world.interiorMode)),
          m_register(new RegisterIface)
    {
        auto *journal = new KVJournal<IVeskApJournal>;
        m_register->registerIface(KV_TYPEOF(IVeskApJournal), static_cast<IVeskApJournal *>(journal));
        // The registry now holds its own reference; releasing the maker's leaves the journal owned
        // by the registry alone.
        journal->Release();
    }

    // Each member object loses the one reference taken when it was made; an object a caller still
    // holds outlives this.
    ~AppObject() override
    {
        // The profile is written when the application object goes, whoever still holds it.
        m_profileStore->save();
        m_register->Release();
        m_interior->Release();
        m_dirs->Release();
        m_profile->Release();
    }

    int appType() override { return m_type; }
    VeskApDocManager *docManager() override { return &m_docs; }
    const wchar_t *worldFile() override { return m_worldFile.c_str(); }

protected:
    int queryImpl(const KVTypeRecord &type, void **out) override
    {
        if (!out)
            return 0;
        *out = nullptr;
        IKVUnknown *answer = nullptr;
        // Each IConfigParam or IParam query makes a new wrapper, and wrappers from separate
        // queries all work on the same tree, m_config or m_params.
        if (type == KV_TYPEOF(IConfigParam)) {
            *out = static_cast<IConfigParam *>(new KVParamObject(m_config, KVParamObject::ConfigRoot));
            return 1;
        }
        if (type == KV_TYPEOF(IParam)) {
            *out = static_cast<IParam *>(new KVParamObject(m_params, KVParamObject::TreeNode));
            return 1;
        }
        if (type == KV_TYPEOF(IProfile))
            answer = m_profile;
        else if (type == KV_TYPEOF(IStdDirs))
            answer = m_dirs;
        else if (type == KV_TYPEOF(IAppInterior))
            answer = m_interior;
        else if (type == KV_TYPEOF(IRegisterIface))
            answer = m_register;
        // Member objects answer through their own QueryInterface, which adds the caller's
        // reference; anything else falls to the base, which answers only IApp and IKVUnknown.
        if (answer)
            return answer->QueryInterface(type, out);
        return CKVUnknownImpl<IApp>::queryImpl(type, out);
    }

private:
    int m_type;
    std::wstring m_worldFile;
    std::shared_ptr<KVNode> m_config;
    std::shared_ptr<KVNode> m_params;
    std::shared_ptr<KVProfileStore> m_profileStore;
    KVProfileObject *m_profile;
    StdDirs *m_dirs;
    AppInterior *m_interior;
    RegisterIface *m_register;
    VeskApDocManager m_docs;
};

} // namespace

int Supp_AddWld(const CXStringW &path)
{
    Registration &r = registration();
    const QString given = kvtext::fromWide(path.str());
    const QString absolute = given.isEmpty() ? QString() : QFileInfo(given).absoluteFilePath();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        // A repeat of the registered path answers the stored result without loading again, even
        // after a failed load; an empty path never matches and always records an error.
        if (!absolute.isEmpty() && absolute == r.path)
            return r.error.isEmpty() ? 1 : 0;
    }
    // The lock is not held while loading, so other readers are not blocked by the file reading.
    QString error;
    std::shared_ptr<const KVWorld> world;
    // With no path, world stays null, so currentWorld answers the built-in defaults.
    if (absolute.isEmpty())
        error = QStringLiteral("no world file was named");
    else
        world = KVWorld::load(absolute, &error);
    if (!error.isEmpty())
        qWarning("kvicore: %s; the built-in defaults are used", qPrintable(error));
    std::lock_guard<std::mutex> lock(r.mutex);
    r.path = absolute;
    r.error = error;
    r.world = world;
    return error.isEmpty() ? 1 : 0;
}

CXStringW Supp_WldError()
{
    Registration &r = registration();
    std::lock_guard<std::mutex> lock(r.mutex);
    return CXStringW(kvtext::toWide(r.error));
}

CXStringW Supp_WldPath()
{
    Registration &r = registration();
    std::lock_guard<std::mutex> lock(r.mutex);
    return CXStringW(kvtext::toWide(QDir::toNativeSeparators(r.path)));
}

IConfigParam *Supp_WldConfig()
{
    // Every call answers a new deep copy, so the caller's edits never reach the registered world.
    return new KVParamObject(currentWorld()->config->deepCopy(), KVParamObject::ConfigRoot);
}

CXStringW Supp_Translate(const CXStringW &text)
{
    const std::string source = kvtext::wideToUtf8(text.str());
    // Both overloads translate in the "Supp" context, converting through UTF-8.
    return CXStringW(kvtext::toWide(QCoreApplication::translate("Supp", source.c_str())));
}

CXString Supp_Translate(const CXString &text)
{
    return CXString(kvtext::toUtf8(QCoreApplication::translate("Supp", text.c_str())));
}

IApp *Supp_CreateApp(int appType)
{
    const std::shared_ptr<const KVWorld> world = currentWorld();
    // The object copies what it needs from the world current now; a later Supp_AddWld does not
    // change it.
    return new AppObject(appType, *world);
}

CXStringW Supp_ProfilePath()
{
    return CXStringW(kvtext::toWide(QDir::toNativeSeparators(kvProfileFile())));
}

std::vector<CXStringW> Supp_ApJournalMessages(int count)
{
    // Answers an empty list when no application object is held or no journal is registered; both
    // references are dropped on return by KVPtr.
    KVPtr<IRegisterIface> reg = theOnlyIApp.query<IRegisterIface>();
    if (!reg)
        return {};
    void *p = nullptr;
    if (!reg->getIface(KV_TYPEOF(IVeskApJournal), &p) || !p)
        return {};
    KVPtr<IVeskApJournal> journal(static_cast<IVeskApJournal *>(p));
    return journal->lastMessages(count);
}
