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

OdRxSystemServices *OdqServices::systemServicesFace() const
{
    return m_systemServices.get();
}

OdqServices &odqServices()
{
    static OdStaticRxObject<OdqServices> services;
    return services;
}

void OdqServices::init()
{
    // Modules are searched in the program's folder, then in the folders of
    // "PathPrefix" in the section "Starter" of the start-up settings.
    applicationDir = QCoreApplication::applicationDirPath();
    moduleSearchPaths = QStringList{applicationDir};
    std::wstring prefix;
    if (startupIni().value(L"Starter", L"PathPrefix", prefix)) {
        const QDir base(applicationDir);
        for (const QString &folder : QString::fromStdWString(prefix).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString path = QDir::cleanPath(base.absoluteFilePath(folder.trimmed()));
            if (!moduleSearchPaths.contains(path))
                moduleSearchPaths.append(path);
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

bool OdqServices::writeWithFileName(OdRxObject *, OdRxObject *, const OdString &, int)
{
    return false;
}
