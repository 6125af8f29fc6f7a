/*
 * Serves reads of a read-only stream from a memory mapping of the whole file when open() could map
 * it, and otherwise through the base stream's system calls. Every read, seek and size method
 * checks m_view first, so a stream that could not be mapped behaves exactly like its base. While
 * mapped, the stream keeps its own position and size in m_position and m_size. Small reads copy
 * from the mapping through guardedCopy, and large ones use pread (copyOut). close() unmaps before
 * the base closes the descriptor.
 */
#include "OdRdFileBuf.h"
#include "GuardedCopy.h"

#include <OdError.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Blocks in which a mapped copyDataTo hands bytes to its target: the target
// gets a copy, never a pointer into the mapping (see GuardedCopy.h).
constexpr OdUInt64 kCopyBlock = 1u << 20;

} // namespace

OdRdFileBuf::OdRdFileBuf() = default;

OdRdFileBuf::~OdRdFileBuf()
{
    // The base close of a read stream is still wrapped in a try block, so a destructor never lets
    // an exception out.
    try {
        close();
    } catch (...) {
        // A read stream's close has nothing to report.
    }
}

void OdRdFileBuf::open(const OdString &fileName, OdFile::FileShareMode shareMode, OdUInt32 accessMode,
                       OdFile::FileCreationDisposition disposition)
{
    // The write bit is refused before the base opens anything, so a read stream never creates,
    // empties or replaces a file.
    if (accessMode & OdFile::kFileWrite)
        throw OdError_FileException(eCantOpenFile, fileName);
    OdBaseFileBuf::open(fileName, shareMode, accessMode, disposition);
    // Only kOpenExisting and kOpenAlways are mapped; a stream opened with another disposition
    // reads through the base calls.
    if (disposition != OdFile::kOpenExisting && disposition != OdFile::kOpenAlways)
        return;
    struct stat st;
    // An fstat failure, a file that is not regular, an empty file or one larger than size_t can
    // hold each leave the stream unmapped, but the open still succeeds.
    if (::fstat(handle(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0
        || OdUInt64(st.st_size) > SIZE_MAX)
        return;
    // The size comes from fstat at open: if the file later grows, the stream does not see the new
    // bytes; if it shrinks, copyOut or guardedCopy reports the bytes as missing.
    void *view = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED, handle(), 0);
    if (view == MAP_FAILED)
        return;
    m_view = static_cast<const OdUInt8 *>(view);
    m_size = OdUInt64(st.st_size);
    m_position = 0;
}

void OdRdFileBuf::unmap()
{
    // munmap gets the same length that mmap was given, because m_size is set only together with
    // m_view.
    if (m_view)
        ::munmap(const_cast<OdUInt8 *>(m_view), size_t(m_size));
    m_view = nullptr;
    m_size = 0;
    m_position = 0;
}

void OdRdFileBuf::close()
{
    // Unmapping clears m_view, so a stream that is closed or reopened goes back to the base calls.
    unmap();
    OdBaseFileBuf::close();
}

bool OdRdFileBuf::copyOut(void *buffer, OdUInt64 offset, OdUInt32 count)
{
    // Below kDirectRead, for example 100 bytes, the bytes are copied from the mapping; at 16384
    // bytes or more they are read with pread into the caller's buffer.
    if (count < kDirectRead)
        return guardedCopy(buffer, m_view + offset, count);
    auto *out = static_cast<char *>(buffer);
    for (OdUInt32 done = 0; done < count;) {
        // pread reads at an explicit offset, so the descriptor's own offset, which the base stream
        // uses, is never moved.
        const ssize_t n = ::pread(handle(), out + done, count - done, off_t(offset + done));
        // A read interrupted by a signal is retried with the same offset and count.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            raise(eFileInternalErr);
        // pread returns zero when the file ends before offset + count, so the file holds fewer
        // bytes than m_size says.
        if (n == 0)
            return false; // shortened since it was mapped
        done += OdUInt32(n);
    }
    return true;
}

bool OdRdFileBuf::isEof()
{
    return m_view ? m_position >= m_size : OdBaseFileBuf::isEof();
}

OdUInt64 OdRdFileBuf::tell()
{
    return m_view ? m_position : OdBaseFileBuf::tell();
}

OdUInt64 OdRdFileBuf::length()
{
    return m_view ? m_size : OdBaseFileBuf::length();
}

OdUInt64 OdRdFileBuf::seek(OdInt64 offset, OdDb::FilerSeekType from)
{
    if (!m_view)
        return OdBaseFileBuf::seek(offset, from);
    // The sum is computed in 128 bits, so even a base of INT64_MAX plus an offset of INT64_MAX
    // cannot overflow.
    __int128 base;
    switch (from) {
    case OdDb::kSeekFromStart:
        base = 0;
        break;
    case OdDb::kSeekFromCurrent:
        base = m_position;
        break;
    case OdDb::kSeekFromEnd:
        base = m_size;
        break;
    // An unknown seek type moves nothing and returns the current position.
    default:
        return m_position;
    }
    // Positions are those of a file: from 0 to the largest signed 64-bit value.
    const __int128 position = base + offset;
    // For example, at position 10, seeking -20 from the current position gives -10, which raises;
    // m_position then keeps 10.
    if (position < 0 || position > INT64_MAX)
        raise(eFileInternalErr);
    m_position = OdUInt64(position);
    return m_position;
}

OdUInt8 OdRdFileBuf::getByte()
{
    if (!m_view)
        return OdBaseFileBuf::getByte();
    // A position at or past the end, which seek allows, raises here rather than reading outside
    // the mapping.
    if (m_position >= m_size)
        raise(eEndOfFile);
    OdUInt8 value;
    // guardedCopy returns false when the page is no longer backed by the file because another
    // program cut the file short.
    if (!guardedCopy(&value, m_view + m_position, 1))
        raise(eEndOfFile);
    ++m_position;
    return value;
}

void OdRdFileBuf::getBytes(void *buffer, OdUInt32 count)
{
    if (!m_view)
        return OdBaseFileBuf::getBytes(buffer, count);
    // Testing m_position > m_size first keeps m_size - m_position from wrapping. With size 100,
    // position 90 and count 20, 20 > 10 raises and the position stays at 90.
    if (m_position > m_size || count > m_size - m_position)
        raise(eEndOfFile);
    if (!copyOut(buffer, m_position, count))
        raise(eEndOfFile);
    m_position += count;
}

void OdRdFileBuf::putByte(OdUInt8 value)
{
    // A mapped stream refuses every write; an unmapped one passes it to the base.
    if (m_view)
        raise(eFileWriteError);
    OdBaseFileBuf::putByte(value);
}

void OdRdFileBuf::putBytes(const void *buffer, OdUInt32 count)
{
    if (m_view)
        raise(eFileWriteError);
    OdBaseFileBuf::putBytes(buffer, count);
}

void OdRdFileBuf::truncate()
{
    if (m_view)
        raise(eFileWriteError);
    OdBaseFileBuf::truncate();
}

void OdRdFileBuf::copyDataTo(OdStreamBuf *target, OdUInt64 from, OdUInt64 to)
{
    if (!m_view)
        return OdBaseFileBuf::copyDataTo(target, from, to);
    if (!target)
        raise(eNullObjectPointer);
    // When both bounds are zero, the copy runs from the current position to the end. With position
    // 40 and size 100, bytes 40 to 99 are copied.
    if (from == 0 && to == 0) {
        from = m_position;
        to = m_size;
    }
    // An empty or reversed range copies nothing and raises nothing.
    if (from >= to)
        return;
    if (to > m_size)
        raise(eEndOfFile);
    // The buffer holds at most kCopyBlock (1 MiB). A range of 3 MiB plus 5 bytes goes out as three
    // full blocks and one of 5 bytes.
    std::vector<OdUInt8> block(size_t(std::min(to - from, kCopyBlock)));
    for (OdUInt64 at = from; at < to;) {
        const OdUInt32 n = OdUInt32(std::min<OdUInt64>(to - at, block.size()));
        // Blocks of kDirectRead or more are read with pread, so each full block bypasses the
        // mapping.
        if (!copyOut(block.data(), at, n))
            raise(eEndOfFile);
        target->putBytes(block.data(), n);
        at += n;
    }
}
