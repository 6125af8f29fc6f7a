// OdDbHostAppServices::readFile: the file-name way into the drawing reader.
#include "DbHostAppServices.h"
#include "FileNameBytes.h"
#include "RxSystemServices.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The name as a message may show it: long names keep their start and end.
OdString shownName(const OdString &fileName)
{
    if (fileName.getLength() <= 200)
        return fileName;
    // A 300-character name is shown as its first 100 characters, "..." and its last 100, which is
    // 203 characters in all.
    return fileName.left(100) + L"..." + fileName.right(100);
}

// A read-only stream over a regular file, used when the system services give no stream.
// A file that reports size 0 (those of /proc) may still hold bytes: its length
// is unknown, and it is read up to its end.
class ReadFileStream : public OdStreamBuf
{
public:
    ReadFileStream(const OdString &fileName, std::FILE *file, OdUInt64 size)
        : m_fileName(fileName)
        , m_file(file)
        , m_size(size)
    {
    }
    ~ReadFileStream() override { std::fclose(m_file); }

    OdString fileName() override { return m_fileName; }
    bool isEof() override
    {
        // With a known size, the end is where the position reaches it. Otherwise one byte is read
        // and pushed back, so the next getBytes still reads it.
        if (m_size > 0)
            return m_pos >= m_size;
        const int next = std::fgetc(m_file);
        if (next == EOF)
            return true;
        std::ungetc(next, m_file);
        return false;
    }
    OdUInt64 tell() override { return m_pos; }
    OdUInt64 length() override
    {
        // A file that reports size 0 has no known length, so callers get eNotApplicable rather
        // than a length of 0.
        if (m_size == 0)
            throw OdError(eNotApplicable);
        return m_size;
    }
    OdUInt64 seek(OdInt64 offset, OdDb::FilerSeekType from) override
    {
        const OdInt64 base = from == OdDb::kSeekFromStart ? 0 : from == OdDb::kSeekFromCurrent ? OdInt64(m_pos) : OdInt64(m_size);
        const OdInt64 target = base + offset;
        // Targets beyond m_size are refused, so a file of unknown size can be sought only to 0.
        if (target < 0 || OdUInt64(target) > m_size || std::fseek(m_file, long(target), SEEK_SET) != 0)
            throw OdError(eInvalidInput);
        m_pos = OdUInt64(target);
        return m_pos;
    }
    OdUInt8 getByte() override
    {
        OdUInt8 byte = 0;
        getBytes(&byte, 1);
        return byte;
    }
    void getBytes(void *buffer, OdUInt32 count) override
    {
        if (count == 0)
            return;
        // A short read fails with eEndOfFile when the file ended and eFileAccessErr otherwise;
        // m_pos advances only after a full read.
        if (std::fread(buffer, 1, count, m_file) != count)
            throw OdError_FileException(std::feof(m_file) ? eEndOfFile : eFileAccessErr, shownName(m_fileName));
        m_pos += count;
    }

private:
    OdString m_fileName;
    std::FILE *m_file;
    OdUInt64 m_size;
    OdUInt64 m_pos = 0;
};

OdStreamBufPtr openReadStream(const OdString &fileName)
{
    const std::string path = fileNameBytes(fileName).toStdString();
    struct stat st;
    // stat follows links; a name with nothing behind it is reported as not found before any open
    // is tried.
    if (::stat(path.c_str(), &st) != 0)
        throw OdError_FileNotFound(shownName(fileName));
    if (!S_ISREG(st.st_mode))
        throw OdError_FileException(eCantOpenFile, shownName(fileName), OdString(L"not a regular file"));
    // Opened without waiting and checked again: a pipe put at the name since must not hold us.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw OdError_FileException(eCantOpenFile, shownName(fileName), OdString(std::strerror(errno)));
    // The flags are read so that O_NONBLOCK can be cleared once the check passes; later reads then
    // wait for data as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    // fstat checks the file that was actually opened, not the name, which may have been replaced
    // since the stat. Any failure here closes fd before raising.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        throw OdError_FileException(eCantOpenFile, shownName(fileName), OdString(L"not a regular file"));
    }
    // From here on the FILE owns fd, and the stream's destructor closes both with fclose.
    std::FILE *file = ::fdopen(fd, "rb");
    if (!file) {
        // errno is kept before close, which may change it.
        const int error = errno;
        ::close(fd);
        throw OdError_FileException(eCantOpenFile, shownName(fileName), OdString(std::strerror(error)));
    }
    // The size comes from the fstat of the open descriptor, so it describes the file that will be
    // read.
    return OdRxObjectImpl<ReadFileStream>::createObject(fileName, file, OdUInt64(st.st_size));
}

} // namespace

OdDbDatabasePtr OdDbHostAppServices::readFile(const OdString &fileName, bool, bool, OdFile::FileShareMode shareMode)
{
    if (fileName.isEmpty())
        throw OdError(eNoFileName);
    // The length is counted in characters of the OdString, checked before any file is touched.
    if (fileName.getLength() > kMaxFileNameLength)
        throw OdError_FileException(eNoFileName, shownName(fileName),
                                    OdString(L"the name is longer than 4096 characters"));
    OdStreamBufPtr stream;
    // The system services are tried first with the caller's share mode. The platform's own stream
    // is used only when there are no services or they return no stream.
    if (OdRxSystemServices *services = odrxSystemServices())
        stream = services->createFile(fileName, OdFile::kFileRead, shareMode, OdFile::kOpenExisting);
    if (stream.isNull())
        stream = openReadStream(fileName);
    OdDbDatabasePtr database = readFile(stream.get(), false, false);
    // The stream overload names the database after the stream. This sets the name again, exactly
    // as the caller gave it.
    database->setFilename(fileName);
    return database;
}

OdDbDatabasePtr OdDbHostAppServices::readFile(OdStreamBuf *stream, bool, bool, const OdString &)
{
    if (!stream)
        throw OdError(eNullObjectPointer);
    OdDbDatabasePtr database = OdDbDatabase::createObject();
    // The services are set before reading, so the database is bound to them while its file is
    // read.
    database->setAppServices(this);
    database->readFile(stream);
    database->setFilename(stream->fileName());
    return database;
}
