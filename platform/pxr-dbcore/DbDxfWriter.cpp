#include "DbDxfWriter.h"
#include "DbDatabase.h"
#include "FileNameBytes.h"
#include "OdError.h"
#include "OdMemoryStream.h"
#include "OdPendingFile.h"
#include "RxSystemServices.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

OD_RX_DEFINE_ABSTRACT_MEMBERS(OdDbFileWriter, OdRxObject, L"OdDbFileWriter")
OD_RX_DEFINE_MEMBERS(OdDbDxfWriter, OdDbFileWriter, L"OdDbDxfWriter")

namespace {

std::atomic<OdUInt64> g_writeLimit{0};

// `why` tells what the errno alone does not (OdPendingFile::failure).
[[noreturn]] void raiseWriteError(const OdString &fileName, int error, const std::string &why = std::string())
{
    if (!why.empty())
        throw OdError_FileException(eFileWriteError, fileName, OdString((why + "; the file is left as it was").c_str()));
    // A name taken by another file fails as the open of a new file does.
    throw OdError_FileException(error == EEXIST ? eCantOpenFile : eFileWriteError, fileName,
                                OdString(std::strerror(error)));
}

// Passes the drawing's bytes on to `target` while they stay within what the
// reader opens again; the block that would pass it is refused before it is
// written, so that the write is abandoned before anything is replaced.
class SizeLimitedStream : public OdStreamBuf
{
public:
    // `limited` false: every byte passes.
    SizeLimitedStream(OdStreamBuf *target, const OdString &fileName, bool limited)
        : m_target(target)
        , m_fileName(fileName)
        , m_limit(limited ? odDxfWriteLimit() : ~OdUInt64(0))
    {
    }
    void putBytes(const void *buffer, OdUInt32 count) override
    {
        if (count > m_limit - m_written) {
            const OdUInt64 mib = OdUInt64(1) << 20;
            OdString size;
            if (m_limit % mib == 0)
                size.format(L"%llu MiB", static_cast<unsigned long long>(m_limit / mib));
            else
                size.format(L"%llu bytes", static_cast<unsigned long long>(m_limit));
            throw OdError_FileException(eFileWriteError, m_fileName,
                                        OdString(L"the drawing would be larger than ") + size
                                            + L", which cannot be opened again");
        }
        m_target->putBytes(buffer, count);
        m_written += count;
    }
    void putByte(OdUInt8 value) override { putBytes(&value, 1); }

private:
    OdStreamBuf *m_target;
    OdString m_fileName;
    OdUInt64 m_limit;
    OdUInt64 m_written = 0;
};

// Writes the drawing into `stream`; unless the write is beyond the reader's
// limits, a value longer than the reader takes (a text grown by its escapes,
// a name set that long) fails the write: the file would not open again.
void writeDrawing(OdDbDatabase &database, OdStreamBuf &stream, const OdString &fileName, bool limited)
{
    try {
        database.writeFile(&stream, limited ? OdUInt32(OdDbDatabase::kMaxValueBytes) : 0);
    } catch (const OdError_FileException &) {
        throw;
    } catch (const OdError &error) {
        if (error.code() != eInvalidInput)
            throw;
        throw OdError_FileException(eFileWriteError, fileName, error.description());
    }
}

// Writes the drawing through a stream of the system services; false when they
// give none. An exception leaves with the stream, which then does not complete the file.
bool writeThroughServices(OdDbDatabase &database, const OdString &fileName, bool createNew, bool limited)
{
    OdRxSystemServices *services = odrxSystemServices();
    if (!services)
        return false;
    OdStreamBufPtr stream = services->createFile(fileName, OdFile::kFileWrite, OdFile::kShareDenyReadWrite,
                                                 createNew ? OdFile::kCreateNew : OdFile::kCreateAlways);
    if (stream.isNull())
        return false;
    OdStaticRxObject<SizeLimitedStream> sized(stream.get(), fileName, limited);
    writeDrawing(database, sized, fileName, limited);
    // Closing completes the file; its failure is the write's failure.
    stream->close();
    return true;
}

// Writes `bytes` into `path` without ever leaving it half-written: a file out
// of sight beside it takes the content and then the name, over an existing
// file, or only where no file has the name for `createNew` and for a name at
// which nothing stood. Used when the system services give no stream.
void replaceFileWith(const OdString &fileName, const std::string &bytes, bool createNew)
{
    const std::string path = fileNameBytes(fileName).toStdString();
    struct stat st;
    bool existing = false;
    if (createNew) {
        if (::lstat(path.c_str(), &st) == 0)
            raiseWriteError(fileName, EEXIST);
    } else if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            throw OdError_FileException(eFileWriteError, fileName, OdString(L"it is not a regular file"));
        existing = true;
    }
    OdPendingFile file;
    const int fd = file.create(path, existing ? 0600 : 0666);
    if (fd < 0)
        raiseWriteError(fileName, errno, file.failure());
    // The owner and group stay where this process may give them (before the
    // mode: a change of owner clears set-ID bits).
    if (existing)
        (void)::fchown(fd, st.st_uid, st.st_gid);
    int error = existing && ::fchmod(fd, st.st_mode & 07777) != 0 ? errno : 0;
    for (size_t done = 0; done < bytes.size() && !error;) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            error = n < 0 ? errno : ENOSPC;
        else
            done += size_t(n);
    }
    if (!error)
        file.noteWritten(bytes.data(), bytes.size());
    if (!error)
        error = existing ? file.replace(true) : file.publish(true);
    if (error)
        raiseWriteError(fileName, error, file.failure()); // the file goes with `file`
}

} // namespace

OdUInt64 odDxfWriteLimit()
{
    const OdUInt64 lowered = g_writeLimit.load();
    return lowered ? lowered : OdDbDatabase::kMaxFileBytes;
}

void odDxfSetWriteLimitForTests(OdUInt64 bytes)
{
    g_writeLimit = bytes;
}

bool OdDbDxfWriter::write(OdRxObject *document, const OdString &fileName, int flags)
{
    OdDbDatabasePtr database = OdDbDatabase::cast(document);
    if (database.isNull())
        return false;
    if (fileName.isEmpty())
        throw OdError(eNoFileName);
    const bool wasModified = database->isModified();
    const bool createNew = flags & kCreateNew;
    try {
        const bool limited = !(flags & kBeyondReaderLimit);
        if (!writeThroughServices(*database, fileName, createNew, limited)) {
            OdSmartPtr<OdMemoryStream> memory = OdRxObjectImpl<OdMemoryStream>::createObject();
            OdStaticRxObject<SizeLimitedStream> sized(memory.get(), fileName, limited);
            writeDrawing(*database, sized, fileName, limited);
            replaceFileWith(fileName, memory->bytes(), createNew);
        }
    } catch (...) {
        // Nothing this write did not make is removed: a file that failed is
        // given up by its stream, and what stands at the name stays.
        database->setModified(wasModified);
        throw;
    }
    return true;
}
