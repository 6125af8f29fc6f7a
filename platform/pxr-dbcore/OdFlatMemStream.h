// A read-only stream over a block of memory that belongs to someone else, so
// that bytes already in memory are read without a copy.
#pragma once

#include "OdStreamBuf.h"

// The block must outlive the stream. Reads past the end raise OdError
// eEndOfFile and read nothing; seeks outside the block raise eInvalidInput
// and leave the position; writes raise eNotApplicable.
class ODSDK_EXPORT OdFlatMemStream : public OdStreamBuf
{
public:
    OdFlatMemStream() = default;
    // Raises eNullObjectPointer for a null block of non-zero size and
    // eInvalidInput for a position past its end.
    OdFlatMemStream(const void *data, OdUInt64 size, OdUInt64 position = 0);

    // A new counted stream over the block.
    static OdSmartPtr<OdFlatMemStream> createNew(const void *data, OdUInt64 size, OdUInt64 position = 0);
    // Points the stream at another block.
    void init(const void *data, OdUInt64 size, OdUInt64 position = 0);
    const void *data() const { return m_data; }

    bool isEof() override { return m_position >= m_size; }
    OdUInt64 tell() override { return m_position; }
    OdUInt64 length() override { return m_size; }
    OdUInt64 seek(OdInt64 offset, OdDb::FilerSeekType from) override;
    OdUInt8 getByte() override;
    void getBytes(void *buffer, OdUInt32 count) override;
    // Hands the bytes from `from` to `to` (both 0: from the position to the
    // end) straight from the block to `target`; the position stays.
    void copyDataTo(OdStreamBuf *target, OdUInt64 from = 0, OdUInt64 to = 0) override;
    void putByte(OdUInt8 value) override;
    void putBytes(const void *buffer, OdUInt32 count) override;
    void truncate() override;

private:
    const OdUInt8 *m_data = nullptr;
    OdUInt64 m_size = 0;
    OdUInt64 m_position = 0;
};
typedef OdSmartPtr<OdFlatMemStream> OdFlatMemStreamPtr;
