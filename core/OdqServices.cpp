#include "OdqServices.h"
#include "OdqStartup.h"

#include <RxDynamicLinker.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

OD_RX_DEFINE_MEMBERS(OdqServices, OdDbHostAppServices, L"OdqServices")

// The system-services face handed to odInitialize; module loading goes
// through the application services.
class OdqServices::SystemServices : public OdRxSystemServices
{
public:
    explicit SystemServices(OdqServices *owner) : m_owner(owner) {}
    OdRxModule *loadModule(const OdString &name, bool silent) override { return m_owner->loadModule(name, silent); }

private:
    OdqServices *m_owner;
};

OdqServices::OdqServices()
    : m_systemServices(new OdStaticRxObject<SystemServices>(this))
{
}

OdqServices::~OdqServices() = default;

OdqServices &odqServices()
{
    static OdStaticRxObject<OdqServices> services;
    return services;
}

void OdqServices::init()
{
    // Modules are searched in the program's folder, then in the folders of
    // "PathPrefix" in the section "Starter" of the start-up settings.
    m_applicationDir = QCoreApplication::applicationDirPath();
    m_moduleSearchPaths = QStringList{m_applicationDir};
    std::wstring prefix;
    if (startupIni().value(L"Starter", L"PathPrefix", prefix)) {
        const QDir base(m_applicationDir);
        for (const QString &folder : QString::fromStdWString(prefix).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString path = QDir::cleanPath(base.absoluteFilePath(folder.trimmed()));
            if (!m_moduleSearchPaths.contains(path))
                m_moduleSearchPaths.append(path);
        }
    }
    odInitialize(m_systemServices.get());
    m_initialized = true;
}

void OdqServices::uninit()
{
    if (!m_initialized)
        return;
    m_initialized = false;
    odUninitialize();
}

void OdqServices::loadRegSysVars()
{
}

OdRxModule *OdqServices::loadModule(const OdString &name, bool silent)
{
    const QString qname = QString::fromStdWString(name.str());
    const QFileInfo info(qname);
    if (info.isAbsolute())
        return info.exists() ? m_systemServices->loadModuleLib(name, silent) : nullptr;
    for (const QString &folder : m_moduleSearchPaths) {
        const QString candidate = QDir(folder).filePath(qname);
        if (QFileInfo::exists(candidate))
            return m_systemServices->loadModuleLib(OdString(candidate.toStdWString()), silent);
    }
    return nullptr;
}

OdArray<OdString> OdqServices::findDatabaseModules(bool)
{
    return OdArray<OdString>();
}

bool OdqServices::writeWithFileName(OdRxObject *, OdRxObject *, const OdString &, int)
{
    return false;
}
