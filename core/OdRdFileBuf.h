// The read stream of the file services: opened for an existing file (or one
// opened always) it maps the whole file into memory and serves reads from
// there; otherwise, or when the file cannot be mapped (an empty one), it reads
// through the base stream's system calls. Blocks of kDirectRead bytes or more
// are read with one system call each even while mapped: copying them out of
// the mapping costs a page fault per page, which is many times the price of
// the call (see bench/streams).
#pragma once

#include "OdBaseFileBuf.h"

class OdRdFileBuf : public OdBaseFileBuf
{
public:
    static constexpr OdUInt32 kDirectRead = 16 * 1024;

    OdRdFileBuf();
    ~OdRdFileBuf() override;

    // Raises OdError_FileException eCantOpenFile for an access mode with the write bit.
    void open(const OdString &fileName, OdFile::FileShareMode shareMode, OdUInt32 accessMode,
              OdFile::FileCreationDisposition disposition) override;
    void close() override;
    bool isMapped() const { return m_view != nullptr; }

    // While mapped: positions past the end are allowed, a read there raises
    // eEndOfFile, as does a read of bytes another program has cut off the file
    // since it was mapped; writing raises eFileWriteError.
    bool isEof() override;
    OdUInt64 tell() override;
    OdUInt64 length() override;
    void truncate() override;
    OdUInt64 seek(OdInt64 offset, OdDb::FilerSeekType from) override;
    OdUInt8 getByte() override;
    void getBytes(void *buffer, OdUInt32 count) override;
    void putByte(OdUInt8 value) override;
    void putBytes(const void *buffer, OdUInt32 count) override;
    // While mapped the stream's own position does not move.
    void copyDataTo(OdStreamBuf *target, OdUInt64 from = 0, OdUInt64 to = 0) override;

private:
    void unmap();
    // Copies `count` bytes of the file from `offset` to `buffer`; false when
    // the file no longer holds them.
    bool copyOut(void *buffer, OdUInt64 offset, OdUInt32 count);

    const OdUInt8 *m_view = nullptr;
    OdUInt64 m_size = 0;
    OdUInt64 m_position = 0;
};
