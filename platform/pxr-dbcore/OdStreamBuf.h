// The platform's byte streams: a reference-counted stream with a position,
// through which every drawing is read and written, and the file-open enums.
#pragma once

#include "RxObject.h"

namespace OdDb {
// Where a seek counts from.
enum FilerSeekType { kSeekFromStart = 0, kSeekFromCurrent = 1, kSeekFromEnd = 2 };
} // namespace OdDb

namespace OdFile {
// Access-mode bits.
enum FileAccessMode : OdUInt32 {
    kFileRead = 0x80000000u,
    kFileWrite = 0x40000000u,
    kFileTmp = 0x20000000u,     // a temporary file
    kFileDelete = 0x10000000u,  // deleted when closed
    kFileNoFlush = 0x08000000u  // not flushed to disk when closed
};
// What other openers of the same file may do meanwhile.
enum FileShareMode { kShareDenyReadWrite = 0x10, kShareDenyWrite = 0x20, kShareDenyRead = 0x30, kShareDenyNo = 0x40 };
// What to do when the file exists or not.
enum FileCreationDisposition {
    kCreateNew = 1,       // fails when it exists
    kCreateAlways = 2,    // made anew, replacing what was there
    kOpenExisting = 3,    // fails when it does not exist
    kOpenAlways = 4,      // opened, made when missing
    kTruncateExisting = 5 // opened and emptied; fails when it does not exist
};
} // namespace OdFile

// A stream of bytes with a 64-bit position. The base operations raise
// OdError eNotImplementedYet; derived streams supply what they can do.
class ODSDK_EXPORT OdStreamBuf : public OdRxObject
{
    OD_RX_DECLARE_MEMBERS(OdStreamBuf)
public:
    virtual OdString fileName();
    virtual bool isEof();
    virtual OdUInt64 tell();
    virtual OdUInt64 length();
    virtual void truncate();
    // Back to the start.
    virtual void rewind();
    // Moves by `offset` from the start, the position or the end; answers the new position.
    virtual OdUInt64 seek(OdInt64 offset, OdDb::FilerSeekType from);
    virtual OdUInt8 getByte();
    virtual void getBytes(void *buffer, OdUInt32 count);
    virtual void putByte(OdUInt8 value);
    virtual void putBytes(const void *buffer, OdUInt32 count);
    // Copies the bytes from `from` to `to` (both 0: from the position to the end)
    // into `target` through its putBytes.
    virtual void copyDataTo(OdStreamBuf *target, OdUInt64 from = 0, OdUInt64 to = 0);
    virtual int getShareMode();
    // Ends the stream's use of its file: a file stream puts what it holds into
    // the file and closes it, raising OdError_FileException eFileWriteError when
    // the file could not be completed. Streams without a file do nothing.
    virtual void close();
};
typedef OdSmartPtr<OdStreamBuf> OdStreamBufPtr;
