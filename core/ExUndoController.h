// The in-memory undo store the application gives every drawing database:
// byte records, oldest first, within a record limit and a byte limit.
//
// A record is its options word (32 bits, little-endian) followed by its data.
// The byte count starts at kInitialBytes and counts each record's length plus
// kRecordOverhead; when a new record does not fit, the oldest records are
// dropped, but only when the new record fits once they are gone.
#pragma once

#include <DbUndoController.h>

#include <cstdint>
#include <list>

class ExUndoController : public OdDbUndoController
{
public:
    static const OdUInt32 kInitialBytes = 48;
    static const OdUInt32 kRecordOverhead = 40;
    static const OdUInt32 kDefaultRecordLimit = 0xFFFFFFFFu;
    static const OdUInt32 kDefaultByteLimit = 0x1000000u;

    ExUndoController() = default;

    // The source's bytes are copied first; a source that cannot give them
    // all raises its error and leaves the store as it was.
    void pushRecord(OdStreamBuf *source, OdUInt64 length, OdUInt32 options) override;
    bool hasRecords() const override;
    OdUInt32 popRecord(OdStreamBuf *target) override;
    // An iterator that raises OdError eIteratorDone once the records were
    // pushed, popped or cleared after it was made.
    OdRxIteratorPtr newIterator() override;
    // Drops every record; the byte count becomes 0.
    void clearRecords() override;

    OdUInt64 numRecords() const { return m_numRecords; }
    OdUInt32 byteCount() const { return m_byteCount; }
    OdUInt32 recordLimit() const { return m_recordLimit; }
    OdUInt32 byteLimit() const { return m_byteLimit; }

private:
    friend class ExUndoControllerIterator;
    typedef OdArray<OdUInt8> Record;

    // Makes room for a record of `size` bytes, dropping the oldest records
    // when that lets it fit; false, with nothing dropped, when it cannot fit.
    bool makeRoom(OdUInt64 size);
    void dropOldest();

    std::list<Record> m_records; // oldest first
    OdUInt64 m_numRecords = 0;
    OdUInt32 m_byteCount = kInitialBytes;
    OdUInt64 m_recordBytes = 0; // the part of the byte count the stored records make up
    OdUInt32 m_recordLimit = kDefaultRecordLimit;
    OdUInt32 m_byteLimit = kDefaultByteLimit;
    // Grows with every change of the records; iterators made before a change refuse to walk.
    OdUInt64 m_generation = 0;
};

// One record of an ExUndoController as its iterator shows it.
class ExUndoControllerRecord : public OdDbUndoControllerRecord
{
public:
    explicit ExUndoControllerRecord(OdUInt32 options) : m_options(options) {}
    OdUInt32 options() const override { return m_options; }

private:
    OdUInt32 m_options;
};
