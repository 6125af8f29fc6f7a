// A stream over bytes in memory, readable and writable, growing as it is written.
#pragma once

#include "OdStreamBuf.h"

#include <string>

class ODSDK_EXPORT OdMemoryStream : public OdStreamBuf
{
public:
    OdMemoryStream() = default;
    explicit OdMemoryStream(std::string bytes) : m_bytes(std::move(bytes)) {}

    const std::string &bytes() const { return m_bytes; }

    bool isEof() override { return m_pos >= m_bytes.size(); }
    OdUInt64 tell() override { return m_pos; }
    OdUInt64 length() override { return m_bytes.size(); }
    void truncate() override { m_bytes.resize(m_pos); }
    // Positions outside the bytes raise OdError eInvalidInput.
    OdUInt64 seek(OdInt64 offset, OdDb::FilerSeekType from) override;
    // Reading past the end raises OdError eEndOfFile and reads nothing.
    OdUInt8 getByte() override;
    void getBytes(void *buffer, OdUInt32 count) override;
    void putByte(OdUInt8 value) override { putBytes(&value, 1); }
    void putBytes(const void *buffer, OdUInt32 count) override;

private:
    std::string m_bytes;
    size_t m_pos = 0;
};
