// The application services the drawing platform calls for everything that
// depends on the application: module loading, files, system variables.
#pragma once

#include "SysVarsRegistry.h"
#include "qd_global.h"

#include <DbHostAppServices.h>
#include "ExSystemServices.h"

#include <veskAppServices.h>

#include <RxSystemServices.h>

#include <QMap>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

// The application services and, through its second base, the system
// services that odInitialize receives.
class OdqServices : public veskAppServices, public ExSystemServices
{
    OD_RX_DECLARE_MEMBERS(OdqServices)
public:
    // One reference count for both platform-object bases; the object that
    // completes the services (OdStaticRxObject) supplies it.
    void addRef() const override = 0;
    void release() const override = 0;
    long numRefs() const override = 0;

    OdqServices();
    ~OdqServices() override;

    // Starts the platform with these services; raises OdError on failure.
    void init();
    // Shuts the platform down; safe to call when init did not run, never throws.
    void uninit();
    bool isInitialized() const;
    // The plot-settings validator of the plotting library, set up by init.
    OdDbPlotSettingsValidator *plotSettingsValidator() override;
    // A bitmap device of the render-device module with "BitmapDeviceFlags" set
    // to `flags`; null when `flags` hold 8 or the module or device is missing.
    // Raises OdError_NotThatKindOfClass when the module creates no devices.
    OdGsDevicePtr gsBitmapDevice(OdRxObject *view = nullptr, OdRxObject *database = nullptr,
                                 OdUInt32 flags = 0) override;
    // Product texts from the branding library; empty without one.
    OdString program() override;
    OdString product() override;
    OdString companyName() override;
    // The services are their own progress meter (the base's); it forwards to the application.
    OdDbHostAppProgressMeter *progressMeter() override { return this; }
    // A new in-memory undo store (ExUndoController).
    OdDbUndoControllerPtr newUndoController() override;
    void startMeter(const OdString &displayString = OdString()) override;
    void stopMeter() override;
    void stepMeter() override;
    void setMeterLimit(int max) override;
    // The console's current drawing when it is a drawing database, else null
    // (no reference added).
    OdRxObject *currentDatabase() override;
    // Passes `request` to the console's services request and answers its result.
    QVariant forwardToConsole(const QVariant &request) override;
    // Operations of the maker's services layer this application does not
    // implement: each is reported and does nothing else.
    void reinitRegSysVarsValues() override;
    void addRemoveCmdUIClient() override;
    OdRxObject *createDatabaseNotFire() override;
    void fireDatabaseCreated() override;
    // Reads a drawing through the platform, keeping its name in
    // readingFileName while the read lasts (file search looks beside it).
    OdDbDatabasePtr readFile(const OdString &fileName, bool allowCPConversion = false, bool partialLoad = false,
                             OdFile::FileShareMode shareMode = OdFile::kShareDenyWrite) override;
    using ExHostAppServices::readFile;
    // A platform warning: shown on the console and the status bar unless it
    // belongs to a named group.
    void warning(const char *group, const OdString &text) override;
    using ExHostAppServices::warning;
    // One console line for the audit's last message, headed before its first
    // error by a column line; printed with the audit's print destination.
    void auditPrintReport(OdAuditInfo *info, const OdString &line, int printDest) override;
    // The registry system variables: loaded from the platform profile at
    // start-up, saved back at shut-down; reset puts them to their defaults and
    // answers the names that changed, in table order.
    void loadRegSysVars();
    void saveRegSysVars();
    OdArray<OdString> resetRegSysVars();
    // Variable name -> profile section, as the load found it in "PrefTree".
    const SysVarSectionMap &sysVarSections() const;

    // File search and module loading (OdqServicesSearch.cpp).
    // The full path of the file `fileName` of the kind `hint`, searched in the
    // drawing's folder, the application folder, the support paths and the
    // folders configured for that kind; empty when nothing was found.
    OdString findFile(const OdString &fileName, OdRxObject *database = nullptr,
                      FindFileHint hint = kDefault) override;
    // The module loader of the system-services face: applies the module-name
    // synonyms, finds `name` along the module search paths and loads it; null
    // when it was not loaded. Loading is always silent.
    OdRxModule *loadModule(const OdString &name, bool silent) override;
    // The synonym's target for a module file name, or the name itself.
    QString moduleSynonym(const QString &name) const override;
    // The database modules found on disk or loaded: their module names
    // ("TD_IfcDb.tx") when `names` is true, their file paths otherwise.
    OdArray<OdString> findDatabaseModules(bool names);
    bool writeWithFileName(OdRxObject *writer, OdRxObject *document, const OdString &fileName, int flags);

    // The file dialog (OdqServicesFileDialog.cpp).
    // Asks for a file to open (bit 0x1 of `flags` clear) or to save (set) in
    // Qt's widget dialog with the caption translated; `filter` holds
    // "description|pattern" pairs separated by "|" (empty: all files). The
    // folder, file and filter chosen are remembered per caption. Answers the
    // chosen path with native separators; when `defExt` reads "description|"
    // in a save dialog, followed by "|", the chosen filter's description, "|",
    // its pattern and "|". Raises OdEdCancel when no file is chosen,
    // OdError_FileNotFound when the file to open is gone by then, and OdError
    // 4 when `filter` offers no filter.
    OdString fileDialog(int flags, const OdString &caption = OdString(), const OdString &defExt = OdString(),
                        const OdString &fileName = OdString(), const OdString &filter = OdString()) override;

    // Passwords and fonts (OdqServicesFonts.cpp).
    // Asks for the password of `drawingName` (OdqPasswordDialog); an accepted,
    // non-empty text is returned upper-cased. False leaves `password` unchanged.
    bool getPassword(const OdString &drawingName, bool isXref, OdString &password) override;
    // The TrueType file of `descriptor`: the platform's answer, then its file
    // name (by its file part, then without blanks) along the file search, then
    // its face and style in the font cache of the system and drawing folders.
    bool ttfFileNameByDescriptor(const OdTtfDescriptor &descriptor, OdString &fileName) override;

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

    // The platform's assertion, trace and geometry-error hooks.
    static void installPlatformHooks();
    // Runs one step of the shut-down, reporting instead of raising its failure.
    static void runShutdownStep(const std::function<void()> &step);

    bool m_initialized = false;
    OdDbPlotSettingsValidatorPtr m_plotValidator;
    SysVarSectionMap m_sysVarSections;
};

// The single application-services object (reference counting does nothing).
OdqServices &odqServices();

// What plots and publishes report their sheets to: the progress meter of
// `services` (the bar and/or the echo, as "Vars/meter" says). It starts the
// meter when a plot starts, steps it once a sheet and stops it however the
// plot ends. The services install it into the plotting library at start-up.
std::function<void(int done, int sheets)> plotMeterHandler(OdDbHostAppServices *services);
