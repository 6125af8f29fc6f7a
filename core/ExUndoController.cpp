/*
 * Keeps undo records as byte arrays in a list, oldest first, each starting with its little-endian
 * options word. pushRecord copies the source's data through a RecordSink into a finished record,
 * then lets makeRoom drop the oldest records before appending it. popRecord hands the newest
 * record's data to a stream and removes it. Every change bumps m_generation, which each
 * ExUndoControllerIterator checks against the value it took when made.
 */
#include "ExUndoController.h"

#include <new>

namespace {
// A stream that takes exactly the bytes of one record's data into `record`
// after its options word, and refuses more.
class RecordSink : public OdStreamBuf
{
public:
    RecordSink(OdArray<OdUInt8> &record, OdUInt64 length) : m_record(record), m_length(length) {}
    OdUInt64 written() const { return m_written; }
    void putByte(OdUInt8 value) override { putBytes(&value, 1); }
    void putBytes(const void *buffer, OdUInt32 count) override
    {
        // m_written never exceeds m_length, so the subtraction cannot wrap; a source offering
        // extra bytes throws instead of writing past the record.
        if (count > m_length - m_written)
            throw OdError(eInvalidInput, OdString(L"The source gave more bytes than the record holds."));
        // The first 4 bytes hold the options word, so data starts at offset 4.
        std::copy_n(static_cast<const OdUInt8 *>(buffer), count, m_record.asArrayPtr() + 4 + m_written);
        m_written += count;
    }

private:
    OdArray<OdUInt8> &m_record;
    OdUInt64 m_length;
    OdUInt64 m_written = 0;
};

OdUInt32 optionsOf(const OdArray<OdUInt8> &record)
{
    const OdUInt8 *p = record.getPtr();
    // Little-endian: bytes 01 02 00 00 give 0x201, that is 513.
    return OdUInt32(p[0]) | OdUInt32(p[1]) << 8 | OdUInt32(p[2]) << 16 | OdUInt32(p[3]) << 24;
}
} // namespace

// A walk over the records of an ExUndoController from the newest to the
// oldest; it holds the store, and refuses to walk once the records changed.
class ExUndoControllerIterator : public OdRxIterator
{
public:
    // The smart pointer keeps the store alive while the iterator exists.
    explicit ExUndoControllerIterator(ExUndoController *store)
        : m_store(store), m_generation(store->m_generation), m_pos(store->m_records.crbegin()),
          m_end(store->m_records.crend())
    {
    }

    bool done() override { return !isCurrent() || m_pos == m_end; }
    bool next() override
    {
        checkCurrent();
        if (m_pos == m_end)
            return false;
        ++m_pos;
        return m_pos != m_end;
    }
    OdRxObjectPtr object() const override
    {
        checkCurrent();
        if (m_pos == m_end)
            throw OdError(eIteratorDone);
        if (m_pos->size() < 4)
            throw OdError(eInvalidInput, OdString(L"The record has no options word."));
        // Only the options word is exposed; the data stays in the store.
        return OdRxObjectImpl<ExUndoControllerRecord>::createObject(optionsOf(*m_pos));
    }

private:
    bool isCurrent() const { return m_store->m_generation == m_generation; }
    void checkCurrent() const
    {
        if (!isCurrent())
            throw OdError(eIteratorDone);
    }

    OdSmartPtr<ExUndoController> m_store;
    OdUInt64 m_generation;
    std::list<ExUndoController::Record>::const_reverse_iterator m_pos;
    std::list<ExUndoController::Record>::const_reverse_iterator m_end;
};

void ExUndoController::pushRecord(OdStreamBuf *source, OdUInt64 length, OdUInt32 options)
{
    const OdUInt64 size = length + 4;
    // m_byteCount minus m_recordBytes is what remains with every record dropped. For example, at
    // the defaults that is 48, so a length of 16777170 gives a size of 16777174, whose sum of
    // 16777222 exceeds the limit of 16777216, and the push is ignored.
    if (length > m_byteLimit || OdUInt64(m_byteCount) - m_recordBytes + size > m_byteLimit)
        return; // it would not fit even alone
    if (!source && length > 0)
        throw OdError(eNullObjectPointer);
    Record record;
    try {
        record.resize(int(size));
    } catch (const std::bad_alloc &) {
        throw OdError(eOutOfMemory);
    }
    for (int i = 0; i < 4; ++i)
        record[i] = OdUInt8((options >> (8 * i)) & 0xFF);
    if (length > 0) {
        OdStaticRxObject<RecordSink> sink(record, length);
        const OdUInt64 from = source->tell();
        source->copyDataTo(&sink, from, from + length);
        if (sink.written() != length)
            throw OdError(eEndOfFile);
    }
    // Runs only after the copy succeeded, so a failing source never costs stored records.
    if (!makeRoom(size))
        return;
    m_records.push_back(std::move(record));
    ++m_numRecords;
    // Both counts grow by the same amount, keeping their difference as the base that makeRoom and
    // pushRecord test.
    m_recordBytes += size + kRecordOverhead;
    m_byteCount = OdUInt32(m_byteCount + size + kRecordOverhead);
    ++m_generation;
}

bool ExUndoController::makeRoom(OdUInt64 size)
{
    const OdUInt64 base = OdUInt64(m_byteCount) - m_recordBytes;
    // A record limit of 0 stores nothing.
    if (m_recordLimit == 0 || base + size > m_byteLimit)
        return false;
    // The loop stops once one more record fits; for example, a limit of 3 holding 3 records drops
    // one.
    while (!m_records.empty()
           && (m_numRecords + 1 > m_recordLimit || OdUInt64(m_byteCount) + size > m_byteLimit))
        dropOldest();
    return true;
}

void ExUndoController::dropOldest()
{
    const OdUInt64 bytes = OdUInt64(m_records.front().size()) + kRecordOverhead;
    m_records.pop_front();
    --m_numRecords;
    m_recordBytes -= bytes;
    m_byteCount = OdUInt32(m_byteCount - bytes);
    ++m_generation;
}

bool ExUndoController::hasRecords() const
{
    return !m_records.empty();
}

OdUInt32 ExUndoController::popRecord(OdStreamBuf *target)
{
    if (m_records.empty() || m_records.back().size() < 4)
        throw OdError(eEndOfFile);
    const Record &record = m_records.back();
    // A record without data needs no target.
    if (record.size() > 4) {
        if (!target)
            throw OdError(eNullObjectPointer);
        target->putBytes(record.getPtr() + 4, OdUInt32(record.size() - 4));
    }
    const OdUInt32 options = optionsOf(record);
    const OdUInt64 bytes = OdUInt64(record.size()) + kRecordOverhead;
    m_records.pop_back();
    --m_numRecords;
    m_recordBytes -= bytes;
    m_byteCount = OdUInt32(m_byteCount - bytes);
    ++m_generation;
    return options;
}

OdRxIteratorPtr ExUndoController::newIterator()
{
    return OdRxObjectImpl<ExUndoControllerIterator>::createObject(this);
}

void ExUndoController::clearRecords()
{
    m_records.clear();
    m_numRecords = 0;
    m_recordBytes = 0;
    // This is 0 rather than kInitialBytes, so later pushes may fill the whole byte limit with
    // records.
    m_byteCount = 0;
    ++m_generation;
}
