/*
 * Base behaviour of the byte stream. Every data operation raises OdError eNotImplementedYet until
 * a derived stream overrides it. rewind and copyDataTo are built only from the virtual seek, tell,
 * length, getBytes and putBytes, so they work on any stream that supplies those.
 */
#include "OdStreamBuf.h"
#include "OdError.h"

#include <algorithm>
#include <vector>

OD_RX_DEFINE_MEMBERS(OdStreamBuf, OdRxObject, L"OdStreamBuf")

OdString OdStreamBuf::fileName() { return OdString(); }
bool OdStreamBuf::isEof() { throw OdError(eNotImplementedYet); }
OdUInt64 OdStreamBuf::tell() { throw OdError(eNotImplementedYet); }
OdUInt64 OdStreamBuf::length() { throw OdError(eNotImplementedYet); }
void OdStreamBuf::truncate() { throw OdError(eNotImplementedYet); }
// Goes through the virtual seek, so a stream that overrides seek needs no rewind of its own.
void OdStreamBuf::rewind() { seek(0, OdDb::kSeekFromStart); }
OdUInt64 OdStreamBuf::seek(OdInt64, OdDb::FilerSeekType) { throw OdError(eNotImplementedYet); }
OdUInt8 OdStreamBuf::getByte() { throw OdError(eNotImplementedYet); }
void OdStreamBuf::getBytes(void *, OdUInt32) { throw OdError(eNotImplementedYet); }
void OdStreamBuf::putByte(OdUInt8) { throw OdError(eNotImplementedYet); }
void OdStreamBuf::putBytes(const void *, OdUInt32) { throw OdError(eNotImplementedYet); }
int OdStreamBuf::getShareMode() { return OdFile::kShareDenyNo; }
void OdStreamBuf::close() {}

void OdStreamBuf::copyDataTo(OdStreamBuf *target, OdUInt64 from, OdUInt64 to)
{
    if (!target)
        throw OdError(eNullObjectPointer);
    if (from == 0 && to == 0) {
        from = tell();
        to = length();
    }
    // An empty or reversed range copies nothing and leaves the position where it was.
    if (from >= to)
        return;
    seek(OdInt64(from), OdDb::kSeekFromStart);
    // The buffer holds at most 1 MiB: copying 3,500,000 bytes reads three blocks of 1,048,576 and
    // a last block of 354,272.
    std::vector<OdUInt8> block(size_t(std::min<OdUInt64>(to - from, 1u << 20)));
    for (OdUInt64 left = to - from; left > 0;) {
        const OdUInt32 n = OdUInt32(std::min<OdUInt64>(left, block.size()));
        getBytes(block.data(), n);
        target->putBytes(block.data(), n);
        left -= n;
    }
}
