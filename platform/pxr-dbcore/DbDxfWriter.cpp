#include "DbDxfWriter.h"
#include "DbDatabase.h"
#include "OdError.h"
#include "OdMemoryStream.h"
#include "RxSystemServices.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

OD_RX_DEFINE_ABSTRACT_MEMBERS(OdDbFileWriter, OdRxObject, L"OdDbFileWriter")
OD_RX_DEFINE_MEMBERS(OdDbDxfWriter, OdDbFileWriter, L"OdDbDxfWriter")

namespace {

[[noreturn]] void raiseWriteError(const OdString &fileName, int error)
{
    throw OdError_FileException(eFileWriteError, fileName, OdString(std::strerror(error)));
}

// The folder part of `path` ("." for a bare name).
std::string folderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Writes `bytes` into `path` without ever leaving it half-written: a temporary
// file beside it takes the content and then the name. Used when the system
// services give no stream.
void replaceFileWith(const OdString &fileName, const std::string &bytes)
{
    const std::string path = fileName.toUtf8();
    mode_t mode = 0666 & ~[] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return mask;
    }();
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            throw OdError_FileException(eFileWriteError, fileName, OdString(L"it is not a regular file"));
        mode = st.st_mode & 07777;
    }
    std::string temporary = folderOf(path) + "/.dxfwrite.XXXXXX";
    const int fd = ::mkstemp(&temporary[0]);
    if (fd < 0)
        raiseWriteError(fileName, errno);
    int error = 0;
    for (size_t done = 0; done < bytes.size() && !error;) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            error = n < 0 ? errno : ENOSPC;
        else
            done += size_t(n);
    }
    if (!error && ::fchmod(fd, mode) != 0)
        error = errno;
    if (!error && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && !error)
        error = errno;
    if (!error && ::rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error) {
        ::unlink(temporary.c_str());
        raiseWriteError(fileName, error);
    }
}

} // namespace

bool OdDbDxfWriter::write(OdRxObject *document, const OdString &fileName, int)
{
    OdDbDatabasePtr database = OdDbDatabase::cast(document);
    if (database.isNull())
        return false;
    if (fileName.isEmpty())
        throw OdError(eNoFileName);
    const bool wasModified = database->isModified();
    const std::string path = fileName.toUtf8();
    struct stat st;
    const bool existed = ::lstat(path.c_str(), &st) == 0;
    OdStreamBufPtr stream;
    try {
        if (OdRxSystemServices *services = odrxSystemServices())
            stream = services->createFile(fileName, OdFile::kFileWrite, OdFile::kShareDenyReadWrite,
                                          OdFile::kCreateAlways);
        if (stream.isNull()) {
            OdSmartPtr<OdMemoryStream> memory = OdRxObjectImpl<OdMemoryStream>::createObject();
            database->writeFile(memory.get());
            replaceFileWith(fileName, memory->bytes());
        } else {
            database->writeFile(stream.get());
            // Closing completes the file; its failure is the write's failure.
            stream->close();
            stream.release();
        }
    } catch (...) {
        // The stream gives up its temporary file as it goes; a file this
        // write made anew is not left behind half-written.
        stream.release();
        if (!existed)
            ::unlink(path.c_str());
        database->setModified(wasModified);
        throw;
    }
    return true;
}
