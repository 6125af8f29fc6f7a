// The application services the drawing platform calls for everything that
// depends on the application: module loading, files, system variables.
#pragma once

#include "qd_global.h"

#include <DbHostAppServices.h>
#include <RxSystemServices.h>

#include <QStringList>

#include <memory>

class QD_EXPORT OdqServices : public OdDbHostAppServices
{
    OD_RX_DECLARE_MEMBERS(OdqServices)
public:
    OdqServices();
    ~OdqServices() override;

    // Starts the platform with these services; raises OdError on failure.
    void init();
    // Shuts the platform down; safe to call when init did not run.
    void uninit();
    // Loads the stored system variables from the platform profile.
    void loadRegSysVars();

    // The module loader of the system-services face: finds `name` along the
    // module search paths and loads it; null when it was not loaded.
    OdRxModule *loadModule(const OdString &name, bool silent);
    OdArray<OdString> findDatabaseModules(bool names);
    bool writeWithFileName(OdRxObject *writer, OdRxObject *document, const OdString &fileName, int flags);

private:
    class SystemServices;
    std::unique_ptr<SystemServices> m_systemServices;
    bool m_initialized = false;
    QString m_applicationDir;
    QStringList m_moduleSearchPaths;
};

// The single application-services object (reference counting does nothing).
QD_EXPORT OdqServices &odqServices();
