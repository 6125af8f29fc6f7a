// The store in which a drawing database keeps its undo data: a sequence of
// opaque byte records, each with an options word, newest last.
#pragma once

#include "OdStreamBuf.h"
#include "RxIterator.h"

// One record as an iterator over the store shows it: its options word.
class ODSDK_EXPORT OdDbUndoControllerRecord : public OdRxObject
{
    OD_RX_DECLARE_MEMBERS(OdDbUndoControllerRecord)
public:
    virtual OdUInt32 options() const = 0;
};
typedef OdSmartPtr<OdDbUndoControllerRecord> OdDbUndoControllerRecordPtr;

class ODSDK_EXPORT OdDbUndoController : public OdRxObject
{
    OD_RX_DECLARE_MEMBERS(OdDbUndoController)
public:
    // Stores a new newest record: `options`, then `length` bytes of `source`
    // from its position on. A record the store cannot hold is not stored.
    virtual void pushRecord(OdStreamBuf *source, OdUInt64 length, OdUInt32 options) = 0;
    virtual bool hasRecords() const = 0;
    // Writes the newest record's bytes to `target`, removes the record and
    // answers its options word; raises OdError eEndOfFile when there is none.
    virtual OdUInt32 popRecord(OdStreamBuf *target) = 0;
    // A walk over the records from the newest to the oldest, yielding
    // OdDbUndoControllerRecord objects.
    virtual OdRxIteratorPtr newIterator() = 0;
    virtual void clearRecords() = 0;
};
typedef OdSmartPtr<OdDbUndoController> OdDbUndoControllerPtr;
