// The services the application gives the platform at start-up (module
// loading now; files and environment through the same object), and the
// platform's initialisation with them.
#pragma once

#include "RxModule.h"

class ODSDK_EXPORT OdRxSystemServices : public OdRxObject
{
    OD_RX_DECLARE_MEMBERS(OdRxSystemServices)
public:
    // Loads the module file at `path` through the dynamic linker; null when it
    // cannot be loaded (with silent false the failure is raised as OdError).
    virtual OdRxModule *loadModuleLib(const OdString &path, bool silent);
    // Finds the module file for `name` and loads it. The base search takes an
    // absolute path as it is and looks for other names in the folder of the
    // running program only (never in the working folder).
    virtual OdRxModule *loadModule(const OdString &name, bool silent);
    // The value of an environment variable; empty when it is not set.
    virtual OdString getEnvVar(const OdString &name);
};
typedef OdSmartPtr<OdRxSystemServices> OdRxSystemServicesPtr;

// Starts the platform with the application's system services (kept, not owned).
// Raises OdError eNotInitializedYet, leaving the platform unstarted, while the
// environment variable QD_TEST_SERVICES_INIT_THROWS is set.
ODSDK_EXPORT void odInitialize(OdRxSystemServices *services);
// Unloads every module and forgets the system services.
ODSDK_EXPORT void odUninitialize();
// The system services given to odInitialize; null outside of it.
ODSDK_EXPORT OdRxSystemServices *odrxSystemServices();
// The folder of the running program, without a trailing separator.
ODSDK_EXPORT OdString odrxApplicationFolder();

// Console output of the platform: a printf-style routine the application installs.
typedef int (*OdPrintConsoleFunc)(const OdChar *format, va_list args);
// Installs `func` (null removes it); answers the routine installed before.
ODSDK_EXPORT OdPrintConsoleFunc odExSetPrintConsoleInsideFunc(OdPrintConsoleFunc func);
// Formats and hands the text to the installed routine; answers its result, 0 without one.
ODSDK_EXPORT int odPrintConsoleString(const OdChar *format, ...);
