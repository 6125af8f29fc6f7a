/*
 * Provides the process-wide system services: the current services object and the console print
 * hook live in atomics that any thread may read. odInitialize stores the services object, and
 * odUninitialize first unloads every module through the dynamic linker, then empties the service
 * dictionary, and only then clears the services pointer. Module loading resolves a bare name only
 * inside the executable's folder and hands the path to the linker. The file queries use stat and
 * access and answer -1 or false when a file cannot be examined.
 */
#include "RxSystemServices.h"
#include "FileNameBytes.h"
#include "RxDynamicLinker.h"

#include <algorithm>
#include <atomic>
#include <vector>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

OD_RX_DEFINE_MEMBERS(OdRxSystemServices, OdRxObject, L"OdRxSystemServices")

namespace {

std::atomic<OdRxSystemServices *> g_services{nullptr};
std::atomic<OdPrintConsoleFunc> g_print{nullptr};

bool fileExists(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

OdRxModule *OdRxSystemServices::loadModuleLib(const OdString &path, bool silent)
{
    // The smart pointer drops its reference on return, so the raw answer depends on the linker's
    // reference.
    OdRxModulePtr module = odrxDynamicLinker()->loadModuleFile(path, silent);
    return module.get(); // the linker keeps its own reference
}

OdRxModule *OdRxSystemServices::loadModule(const OdString &name, bool silent)
{
    // An empty name answers null even when not silent.
    if (name.isEmpty())
        return nullptr;
    // An absolute path goes to the linker unchecked; only bare names are looked up and tested
    // here.
    if (name[0] == L'/')
        return loadModuleLib(name, silent);
    // Only the program's own folder: a file that happens to lie in the
    // working folder is never run.
    const OdString candidate = odrxApplicationFolder() + L"/" + name;
    // stat follows links, so a link to a regular file counts while a folder does not.
    if (fileExists(fileNameBytes(candidate).toStdString()))
        return loadModuleLib(candidate, silent);
    // The error names the requested name, not the candidate path.
    if (!silent)
        throw OdError_FileNotFound(name);
    return nullptr;
}


void odInitialize(OdRxSystemServices *services)
{
    // Lets the start-up tests of an application see a platform that fails to start.
    if (std::getenv("QD_TEST_SERVICES_INIT_THROWS"))
        throw OdError(eNotInitializedYet);
    // The test hook throws before this store, so a failed start leaves the previous services in
    // place.
    g_services = services;
}

void odUninitialize()
{
    odrxDynamicLinker()->unloadAll();
    odrxServiceDictionary()->clear();
    g_services = nullptr;
}

void odCleanUpStaticData()
{
    // Only resets both pointers; unlike odUninitialize it unloads nothing.
    g_services = nullptr;
    g_print = nullptr;
}

OdRxSystemServices *odrxSystemServices()
{
    return g_services.load();
}

OdString odrxApplicationFolder()
{
    std::string buf(4096, '\0');
    // readlink writes no terminator, so its length is taken from n and one byte is kept spare.
    const ssize_t n = ::readlink("/proc/self/exe", &buf[0], buf.size() - 1);
    if (n <= 0)
        return OdString(L".");
    buf.resize(size_t(n));
    // For "/opt/app/bin/prog" the folder is "/opt/app/bin"; a path without a slash gives ".".
    const size_t slash = buf.rfind('/');
    return odFileName(slash == std::string::npos ? "." : buf.substr(0, slash).c_str());
}

OdPrintConsoleFunc odExSetPrintConsoleInsideFunc(OdPrintConsoleFunc func)
{
    // Answers the previous hook so that a caller can put it back.
    return g_print.exchange(func);
}

int odPrintConsoleString(const OdChar *format, ...)
{
    const OdPrintConsoleFunc func = g_print.load();
    // Without a hook or a format nothing is formatted and the answer is 0.
    if (!func || !format)
        return 0;
    va_list args;
    va_start(args, format);
    const int result = func(format, args);
    va_end(args);
    return result;
}

OdStreamBufPtr OdRxSystemServices::createFile(const OdString &, OdUInt32, OdFile::FileShareMode,
                                              OdFile::FileCreationDisposition)
{
    // Every request answers a null stream.
    return OdStreamBufPtr();
}

bool OdRxSystemServices::accessFile(const OdString &fileName, int accessMode)
{
    struct stat st;
    const std::string path = fileNameBytes(fileName).toStdString();
    // A folder answers false even when it is readable.
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    // F_OK alone checks only existence, so an access mode with neither flag tests that the file is
    // there.
    int mode = F_OK;
    if (accessMode & OdFile::kFileRead)
        mode |= R_OK;
    if (accessMode & OdFile::kFileWrite)
        mode |= W_OK;
    return ::access(path.c_str(), mode) == 0;
}

OdInt64 OdRxSystemServices::getFileCTime(const OdString &fileName)
{
    struct stat st;
    // On POSIX st_ctime is the status-change time; -1 means stat failed.
    return ::stat(fileNameBytes(fileName).constData(), &st) == 0 ? OdInt64(st.st_ctime) : -1;
}

OdInt64 OdRxSystemServices::getFileMTime(const OdString &fileName)
{
    struct stat st;
    return ::stat(fileNameBytes(fileName).constData(), &st) == 0 ? OdInt64(st.st_mtime) : -1;
}

OdInt64 OdRxSystemServices::getFileSize(const OdString &fileName)
{
    struct stat st;
    return ::stat(fileNameBytes(fileName).constData(), &st) == 0 ? OdInt64(st.st_size) : -1;
}

OdString OdRxSystemServices::formatMessage(unsigned int code, va_list *args)
{
    OdString text = odResultText(int(code));
    if (args) {
        OdString formatted;
        va_list copy;
        // The copy leaves the caller's va_list unconsumed, so it can be used again.
        va_copy(copy, *args);
        formatted.formatV(text.c_str(), copy);
        va_end(copy);
        return formatted;
    }
    return text;
}

OdCodePageId OdRxSystemServices::systemCodePage() const
{
    return CP_UNDEFINED;
}

OdResult OdRxSystemServices::getEnvVar(const OdString &name, OdString &value)
{
    // The name is passed as UTF-8; an unset variable answers eKeyNotFound and leaves value
    // untouched.
    const char *found = std::getenv(name.toUtf8().c_str());
    if (!found)
        return eKeyNotFound;
    // A value may be a folder: its bytes are kept.
    value = odFileName(found);
    return eOk;
}

OdResult OdRxSystemServices::setEnvVar(const OdString &name, const OdString &value)
{
    const QByteArray bytes = fileNameBytes(value);
    // A non-empty value whose bytes come out empty is refused instead of being set to an empty
    // string.
    if (bytes.isEmpty() && !value.isEmpty())
        return eCantSetEnvVar;
    // The last argument 1 replaces an existing value.
    return ::setenv(name.toUtf8().c_str(), bytes.constData(), 1) == 0 ? eOk : eCantSetEnvVar;
}
