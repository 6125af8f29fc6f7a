/*
 * Implements OdMemoryStream's seeking, reading and writing over a std::string, with m_pos as the
 * one cursor shared by reads and writes.
 */
#include "OdMemoryStream.h"

#include <cstring>

OdUInt64 OdMemoryStream::seek(OdInt64 offset, OdDb::FilerSeekType from)
{
    const OdInt64 base = from == OdDb::kSeekFromStart ? 0
                         : from == OdDb::kSeekFromCurrent ? OdInt64(m_pos)
                                                          : OdInt64(m_bytes.size());
    const OdInt64 target = base + offset;
    // The end itself is a valid position. In a 10-byte stream, seeking 0 from the end gives 10,
    // and seeking 1 from it throws.
    if (target < 0 || OdUInt64(target) > m_bytes.size())
        throw OdError(eInvalidInput);
    m_pos = size_t(target);
    return m_pos;
}

OdUInt8 OdMemoryStream::getByte()
{
    if (m_pos >= m_bytes.size())
        throw OdError(eEndOfFile);
    return OdUInt8(m_bytes[m_pos++]);
}

void OdMemoryStream::getBytes(void *buffer, OdUInt32 count)
{
    // Subtracting avoids wrapping a sum. m_pos never passes the size, so the difference cannot
    // underflow.
    if (count > m_bytes.size() - m_pos)
        throw OdError(eEndOfFile);
    std::memcpy(buffer, m_bytes.data() + m_pos, count);
    m_pos += count;
}

void OdMemoryStream::putBytes(const void *buffer, OdUInt32 count)
{
    if (m_pos + count > m_bytes.size())
        m_bytes.resize(m_pos + count);
    std::memcpy(&m_bytes[m_pos], buffer, count);
    m_pos += count;
}
