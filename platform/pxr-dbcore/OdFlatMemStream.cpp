/*
 * Reads a borrowed memory block through the stream interface by moving one position over it. init
 * checks the pointer and the size, keeping the position within 0..size. Every read and seek checks
 * against the size before it touches memory and leaves the position as it was when it fails. Each
 * write is refused.
 */
#include "OdFlatMemStream.h"

#include <algorithm>
#include <cstring>
#include <limits>

OdFlatMemStream::OdFlatMemStream(const void *data, OdUInt64 size, OdUInt64 position)
{
    init(data, size, position);
}

OdSmartPtr<OdFlatMemStream> OdFlatMemStream::createNew(const void *data, OdUInt64 size, OdUInt64 position)
{
    return OdRxObjectImpl<OdFlatMemStream>::createObject(data, size, position);
}

void OdFlatMemStream::init(const void *data, OdUInt64 size, OdUInt64 position)
{
    if (!data && size != 0)
        throw OdError(eNullObjectPointer);
    if (position > size)
        throw OdError(eInvalidInput);
    m_data = static_cast<const OdUInt8 *>(data);
    m_size = size;
    m_position = position;
}

OdUInt64 OdFlatMemStream::seek(OdInt64 offset, OdDb::FilerSeekType from)
{
    // Any `from` other than current or end counts from the start, base 0.
    OdUInt64 base = 0;
    if (from == OdDb::kSeekFromCurrent)
        base = m_position;
    else if (from == OdDb::kSeekFromEnd)
        base = m_size;
    // In unsigned arithmetic, so that no offset can overflow the sum.
    const OdUInt64 magnitude = offset < 0 ? 0 - OdUInt64(offset) : OdUInt64(offset);
    // Trace: size 10, position 4. seek(-5, current) has magnitude 5 > base 4 and throws; seek(6,
    // current) needs 6 <= 10-4 and lands at 10, the end, which is allowed.
    if (offset < 0 ? magnitude > base : magnitude > m_size - base)
        throw OdError(eInvalidInput);
    m_position = offset < 0 ? base - magnitude : base + magnitude;
    return m_position;
}

OdUInt8 OdFlatMemStream::getByte()
{
    if (m_position >= m_size)
        throw OdError(eEndOfFile);
    return m_data[m_position++];
}

void OdFlatMemStream::getBytes(void *buffer, OdUInt32 count)
{
    // Compared against the bytes left, which works because position <= size always holds, so
    // position + count cannot overflow; a short read copies nothing.
    if (count > m_size - m_position)
        throw OdError(eEndOfFile);
    // A zero count returns before memcpy, so an empty block's null pointer is never handed to it.
    if (count == 0)
        return;
    std::memcpy(buffer, m_data + m_position, count);
    m_position += count;
}

void OdFlatMemStream::copyDataTo(OdStreamBuf *target, OdUInt64 from, OdUInt64 to)
{
    if (!target)
        throw OdError(eNullObjectPointer);
    if (from == 0 && to == 0) {
        from = m_position;
        to = m_size;
    }
    if (from >= to)
        return;
    // Here from < to holds, so a to within the block puts from within it as well.
    if (to > m_size)
        throw OdError(eEndOfFile);
    // putBytes takes an OdUInt32 count, so a larger range is sent in pieces of at most 2^32-1
    // bytes.
    const OdUInt64 chunk = std::numeric_limits<OdUInt32>::max();
    for (OdUInt64 at = from; at < to;) {
        const OdUInt32 n = OdUInt32(std::min(to - at, chunk));
        target->putBytes(m_data + at, n);
        at += n;
    }
}

void OdFlatMemStream::putByte(OdUInt8)
{
    throw OdError(eNotApplicable);
}

void OdFlatMemStream::putBytes(const void *, OdUInt32)
{
    throw OdError(eNotApplicable);
}

void OdFlatMemStream::truncate()
{
    throw OdError(eNotApplicable);
}
