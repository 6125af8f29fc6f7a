// The registry system variables of the services: loaded from the platform
// profile at start-up, saved back at shut-down, put back to their defaults on
// request. One list (DbRegSysVars.h) drives all three.
#include "OdqServices.h"
#include "SysVarsRegistry.h"

#include "StatusJournal.h"

#include <IApp.h>
#include <IProfile.h>

#include <QCoreApplication>

#include <limits>
#include <type_traits>

namespace {

// Texts compare by their characters, numbers by value.
bool sameValue(const OdString &a, const OdString &b)
{
    return a.compare(b) == 0;
}

template <class T>
bool sameValue(const T &a, const T &b)
{
    return a == b;
}

// The integer type whose range a variable's values have: its own, or for an
// enumeration the type under it.
template <class T, bool isEnum = std::is_enum<T>::value>
struct IntegerOf
{
    using type = T;
};

template <class T>
struct IntegerOf<T, true>
{
    using type = typename std::underlying_type<T>::type;
};

// Reads and writes one variable through the profile. Integer types (bools and
// enumerations included) go through the 64-bit integer form of their code.
template <class T, bool direct = std::is_same<T, OdString>::value || std::is_floating_point<T>::value>
struct SysVarTraits
{
    static bool read(IParam *registry, const OdString &name, int code, T &value)
    {
        long long stored = 0;
        if (!getRegSysVar(registry, name, code, stored))
            return false;
        if (code == 290) {
            value = T(stored != 0);
            return true;
        }
        // A number the variable's own type cannot hold (40000 for a signed 16-bit
        // variable) is no setting: narrowed it would turn into another number.
        using Limits = std::numeric_limits<typename IntegerOf<T>::type>;
        static_assert(sizeof(T) < sizeof(long long), "the range must fit the stored form");
        if (stored < (long long)Limits::min() || stored > (long long)Limits::max())
            return false;
        value = T(stored);
        return true;
    }
    static void write(IParam *registry, const OdString &name, int code, const T &value)
    {
        setRegSysVar(registry, name, code, (long long)value);
    }
};

// Texts and doubles have readers and writers of their own type.
template <class T>
struct SysVarTraits<T, true>
{
    static bool read(IParam *registry, const OdString &name, int code, T &value)
    {
        return getRegSysVar(registry, name, code, value);
    }
    static void write(IParam *registry, const OdString &name, int code, const T &value)
    {
        setRegSysVar(registry, name, code, value);
    }
};

// Holds a registry for one load or save and releases it on every path.
class RegistryHolder
{
public:
    explicit RegistryHolder(const SysVarSectionMap &sections) : m_registry(SysVarsRegistry::create(sections)) {}
    ~RegistryHolder() { m_registry->Release(); }
    IParam *get() const { return m_registry; }

private:
    SysVarsRegistry *m_registry;
};

const int kPrefTreeDepthLimit = 64;

} // namespace

void OdqServices::loadRegSysVars()
{
    m_sysVarSections.emplace(std::string(), kDefaultSysVarSection);
    if (KVPtr<IConfigParam> config = theOnlyIApp.query<IConfigParam>()) {
        KVPtr<IParam> tree(config->child("PrefTree", 0));
        collectSysVarSections(tree.get(), m_sysVarSections, std::string(), kPrefTreeDepthLimit);
    }
    RegistryHolder registry(m_sysVarSections);
    // A variable the profile does not hold, or holds in a form its type cannot
    // read, takes its default; the setter runs only for a changed value.
#define OD_LOAD_SYSVAR(name, type, code, initial) \
    { \
        type value = initial; \
        SysVarTraits<type>::read(registry.get(), OdString(#name), code, value); \
        if (!sameValue(value, get##name())) \
            set##name(value); \
    }
    OD_REG_SYSVARS(OD_LOAD_SYSVAR)
#undef OD_LOAD_SYSVAR
}

void OdqServices::saveRegSysVars()
{
    // A save without a load (start-up ended early) still has the default section.
    RegistryHolder registry(m_sysVarSections);
#define OD_SAVE_SYSVAR(name, type, code, initial) \
    SysVarTraits<type>::write(registry.get(), OdString(#name), code, get##name());
    OD_REG_SYSVARS(OD_SAVE_SYSVAR)
#undef OD_SAVE_SYSVAR
    // Written to disk now rather than when the platform object goes, so that a failure (a full
    // disk) reaches the user while the journal is still there. The previous profile is kept.
    if (KVPtr<IProfile> profile = theOnlyIApp.query<IProfile>()) {
        if (!profile->flush())
            reportFileFailure(QCoreApplication::translate(
                "OdqServices", "The system variables could not be saved to the profile; the previous profile is kept."));
    }
}

OdArray<OdString> OdqServices::resetRegSysVars()
{
    OdArray<OdString> changed;
    // Defaults go straight into the stored values, without the setters.
#define OD_RESET_SYSVAR(name, type, code, initial) \
    { \
        const type defaultValue = initial; \
        if (!sameValue(get##name(), defaultValue)) { \
            m_##name = defaultValue; \
            changed.append(OdString(#name)); \
        } \
    }
    OD_REG_SYSVARS(OD_RESET_SYSVAR)
#undef OD_RESET_SYSVAR
    return changed;
}

const SysVarSectionMap &OdqServices::sysVarSections() const
{
    return m_sysVarSections;
}
