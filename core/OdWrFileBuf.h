// The write stream of the file services: small writes are collected in a
// buffer of 8192 bytes, larger blocks go straight to the file. close() writes
// what is left and reports whether the whole file was written.
#pragma once

#include "OdBaseFileBuf.h"

class OdWrFileBuf : public OdBaseFileBuf
{
public:
    static constexpr OdUInt32 kBufferSize = 8192;

    OdWrFileBuf();
    // Closes the file, writing the buffer; never throws. Callers that must know
    // whether the file was written call close() first. Destroyed by an
    // exception, the stream abandons its file (see OdBaseFileBuf::close).
    ~OdWrFileBuf() override;

    // Raises OdError_FileException eCantOpenFile for an access mode that is only kFileRead.
    void open(const OdString &fileName, OdFile::FileShareMode shareMode, OdUInt32 accessMode,
              OdFile::FileCreationDisposition disposition) override;
    // Writes the buffer (unless a write has failed already), then closes; see OdBaseFileBuf::close.
    void close() override;

    OdUInt64 tell() override;
    OdUInt64 length() override;
    OdUInt64 seek(OdInt64 offset, OdDb::FilerSeekType from) override;
    OdUInt8 getByte() override;
    void getBytes(void *buffer, OdUInt32 count) override;
    // Inline and final: called through this class it costs a store and a test.
    void putByte(OdUInt8 value) final
    {
        if (m_count == kBufferSize)
            flush();
        m_buffer[m_count++] = value;
    }
    void putBytes(const void *buffer, OdUInt32 count) override;
    void copyDataTo(OdStreamBuf *target, OdUInt64 from = 0, OdUInt64 to = 0) override;

private:
    // Writes the buffered bytes and empties the buffer, also when the write fails.
    void flush();

    OdUInt32 m_count = 0;
    OdUInt8 m_buffer[kBufferSize];
};
