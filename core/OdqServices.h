// The application services the drawing platform calls for everything that
// depends on the application: module loading, files, system variables.
#pragma once

#include "qd_global.h"

#include <DbHostAppServices.h>
#include <RxSystemServices.h>

#include <QMap>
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

    // File search and module loading (OdqServicesSearch.cpp).
    // The full path of the file `fileName` of the kind `hint`, searched in the
    // drawing's folder, the application folder, the support paths and the
    // folders configured for that kind; empty when nothing was found.
    OdString findFile(const OdString &fileName, OdRxObject *database = nullptr,
                      FindFileHint hint = kDefault) override;
    // The module loader of the system-services face: applies the module-name
    // synonyms, finds `name` along the module search paths and loads it; null
    // when it was not loaded. Loading is always silent.
    OdRxModule *loadModule(const OdString &name, bool silent);
    // The synonym's target for a module file name, or the name itself.
    QString moduleSynonym(const QString &name) const;
    // The database modules found on disk or loaded: their module names
    // ("TD_IfcDb.tx") when `names` is true, their file paths otherwise.
    OdArray<OdString> findDatabaseModules(bool names);
    bool writeWithFileName(OdRxObject *writer, OdRxObject *document, const OdString &fileName, int flags);

    // Process-wide values of the services.
    // Absolute application folder, native separators.
    static QString applicationDir;
    // The folders given with "/s" on the command line, in command-line order.
    static QStringList supportPaths;
    // The application folder, then the "PathPrefix" folders of the start-up settings.
    static QStringList moduleSearchPaths;
    // The drawing being read or written at this moment; empty otherwise.
    static OdString readingFileName;
    static OdString writingFileName;

    // Module file name ("in") to the module file loaded in its place ("out").
    QMap<QString, QString> moduleSynonyms;

private:
    OdRxModule *loadModuleFrom(const QString &name, bool silent, bool byPath);
    void rememberDatabaseModule(OdRxModule *module);
    // The face handed to odInitialize: module files and the environment.
    OdRxSystemServices *systemServicesFace() const;
    // The database modules found on disk or loaded, as parallel lists.
    OdArray<OdString> databaseModuleNames;
    OdArray<OdString> databaseModulePaths;
    // Whether the folders were scanned for database modules; loading a module
    // adds to the lists but does not stand for a scan.
    bool databaseModulesScanned = false;

    class SystemServices;
    std::unique_ptr<SystemServices> m_systemServices;
    bool m_initialized = false;
};

// The single application-services object (reference counting does nothing).
QD_EXPORT OdqServices &odqServices();
