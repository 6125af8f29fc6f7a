/*
 * Buffers the writes of a write-only or read-write stream in m_buffer, with m_count bytes pending,
 * and passes them to the base stream through flush(). Any call that reads, seeks or copies flushes
 * first, so the base's descriptor offset is right when it acts. tell() and length() add the
 * pending bytes without writing them. close() flushes and then lets the base complete or report
 * the file.
 */
#include "OdWrFileBuf.h"

#include <OdError.h>

#include <algorithm>
#include <cstring>

OdWrFileBuf::OdWrFileBuf() = default;

OdWrFileBuf::~OdWrFileBuf()
{
    // When an exception is unwinding, the pending bytes are dropped and the file is abandoned
    // instead of completed.
    if (unwoundByException()) {
        // The writer gave up: what is buffered is not written, the file not completed.
        m_count = 0;
        abandon();
        return;
    }
    try {
        close();
    } catch (...) {
        // Reported only by an explicit close; the file is closed either way.
    }
}

void OdWrFileBuf::open(const OdString &fileName, OdFile::FileShareMode shareMode, OdUInt32 accessMode,
                       OdFile::FileCreationDisposition disposition)
{
    if (accessMode == OdFile::kFileRead)
        throw OdError_FileException(eCantOpenFile, fileName);
    OdBaseFileBuf::open(fileName, shareMode, accessMode, disposition);
}

void OdWrFileBuf::close()
{
    // After a failed write the pending bytes are not retried; the base close reports the earlier
    // error.
    if (isOpen() && !writeFailed()) {
        try {
            flush();
        } catch (const OdError &) {
            // The failed write is marked; the close below reports it.
        }
    }
    m_count = 0;
    OdBaseFileBuf::close();
}

void OdWrFileBuf::flush()
{
    if (m_count == 0)
        return;
    const OdUInt32 count = m_count;
    // The count is cleared before the write, so a write that throws leaves an empty buffer instead
    // of bytes that a later flush would write twice.
    m_count = 0;
    OdBaseFileBuf::putBytes(m_buffer, count);
}

OdUInt64 OdWrFileBuf::tell()
{
    return OdBaseFileBuf::tell() + m_count;
}

OdUInt64 OdWrFileBuf::length()
{
    // Pending bytes can extend the file. With a file length of 100, a base position of 95 and 10
    // bytes buffered, the length is 105.
    return std::max(OdBaseFileBuf::length(), OdBaseFileBuf::tell() + m_count);
}

OdUInt64 OdWrFileBuf::seek(OdInt64 offset, OdDb::FilerSeekType from)
{
    flush();
    return OdBaseFileBuf::seek(offset, from);
}

OdUInt8 OdWrFileBuf::getByte()
{
    flush();
    return OdBaseFileBuf::getByte();
}

void OdWrFileBuf::getBytes(void *buffer, OdUInt32 count)
{
    flush();
    OdBaseFileBuf::getBytes(buffer, count);
}

void OdWrFileBuf::putBytes(const void *buffer, OdUInt32 count)
{
    if (count == 0)
        return;
    // A block larger than the buffer goes straight to the file after the pending bytes, so the
    // bytes stay in order.
    if (count > kBufferSize) {
        flush();
        OdBaseFileBuf::putBytes(buffer, count);
        return;
    }
    // With 8000 bytes pending, a write of 500 bytes flushes the 8000 first and then buffers the
    // 500.
    if (m_count + count > kBufferSize)
        flush();
    std::memcpy(m_buffer + m_count, buffer, count);
    m_count += count;
}

void OdWrFileBuf::copyDataTo(OdStreamBuf *target, OdUInt64 from, OdUInt64 to)
{
    flush();
    OdBaseFileBuf::copyDataTo(target, from, to);
}
