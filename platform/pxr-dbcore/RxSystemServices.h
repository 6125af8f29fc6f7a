// The services the application gives the platform at start-up (module
// loading now; files and environment through the same object), and the
// platform's initialisation with them.
#pragma once

#include "OdStreamBuf.h"
#include "RxModule.h"

#include <cstdarg>

// The platform's numbering of code pages.
enum OdCodePageId {
    CP_UNDEFINED = 0,
    CP_ANSI_1250 = 28, CP_ANSI_1251 = 29, CP_ANSI_1252 = 30, CP_ANSI_1253 = 32, CP_ANSI_1254 = 33,
    CP_ANSI_1255 = 34, CP_ANSI_1256 = 35, CP_ANSI_1257 = 36, CP_ANSI_874 = 37, CP_ANSI_932 = 38,
    CP_ANSI_936 = 39, CP_ANSI_949 = 40, CP_ANSI_950 = 41, CP_UTF16 = 43
};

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

    // Files. The base createFile makes no stream (null); accessFile tests the
    // access bits (OdFile::FileAccessMode) of an existing file that is not a folder.
    virtual OdStreamBufPtr createFile(const OdString &fileName, OdUInt32 accessMode,
                                      OdFile::FileShareMode shareMode,
                                      OdFile::FileCreationDisposition disposition);
    virtual bool accessFile(const OdString &fileName, int accessMode);
    // File times (seconds since 1970) and size; -1 when the file cannot be examined.
    virtual OdInt64 getFileCTime(const OdString &fileName);
    virtual OdInt64 getFileMTime(const OdString &fileName);
    virtual OdInt64 getFileSize(const OdString &fileName);
    // The message text of a result code, formatted with `args` when given.
    virtual OdString formatMessage(unsigned int code, va_list *args = nullptr);
    virtual OdCodePageId systemCodePage() const;
    // Environment: 0 on success, eKeyNotFound for an unset variable,
    // eCantSetEnvVar when it cannot be set.
    virtual OdResult getEnvVar(const OdString &name, OdString &value);
    virtual OdResult setEnvVar(const OdString &name, const OdString &value);
};
typedef OdSmartPtr<OdRxSystemServices> OdRxSystemServicesPtr;

// Starts the platform with the application's system services (kept, not owned).
// Raises OdError eNotInitializedYet, leaving the platform unstarted, while the
// environment variable QD_TEST_SERVICES_INIT_THROWS is set.
ODSDK_EXPORT void odInitialize(OdRxSystemServices *services);
// Unloads every module and forgets the system services.
ODSDK_EXPORT void odUninitialize();
// Forgets what the platform keeps of the application between start-ups: the
// system services and the console output routine. Called by the system
// services as they go, so that nothing points into them afterwards.
ODSDK_EXPORT void odCleanUpStaticData();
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
