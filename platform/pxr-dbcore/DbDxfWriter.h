// Writers that put a document into a file: the application hands one, with the
// document and the file name, to its writeWithFileName. OdDbDxfWriter writes a
// drawing database as the ASCII DXF the reader takes, every record as it was
// read or changed since (DbDatabase.h), so that the file reads back into the
// same records.
#pragma once

#include "RxObject.h"

class ODSDK_EXPORT OdDbFileWriter : public OdRxObject
{
    OD_RX_DECLARE_MEMBERS(OdDbFileWriter)
public:
    // Writes `document` into the file `fileName`; `flags` are the writer's own.
    // True when the file holds the whole document. Failures of the file raise
    // OdError (OdError_FileException with the file's name and the cause).
    virtual bool write(OdRxObject *document, const OdString &fileName, int flags) = 0;
};
typedef OdSmartPtr<OdDbFileWriter> OdDbFileWriterPtr;

class ODSDK_EXPORT OdDbDxfWriter : public OdDbFileWriter
{
    OD_RX_DECLARE_MEMBERS(OdDbDxfWriter)
public:
    enum WriteFlags { kCreateNew = 1, kBeyondReaderLimit = 2 };

    // Writes the drawing database `document` (false, with nothing written, for
    // anything else) through a stream of the system services made with
    // kCreateAlways, which replace an existing file only once the new content
    // is complete; without system services (or when they give no stream) the
    // writer does the same by itself: a file out of sight beside the target,
    // which takes its name when complete. A file that existed keeps its content
    // when the write fails; a name where nothing stood stays free. With
    // kCreateNew in `flags` the file is made only where no file has the name,
    // never replacing one (OdError_FileException, "File exists", otherwise).
    // A drawing larger than the reader takes (OdDbDatabase::kMaxFileBytes), or
    // with a value longer than it takes (OdDbDatabase::kMaxValueBytes), is not
    // written, unless `flags` hold kBeyondReaderLimit (a recovery copy: the
    // drawing is kept whatever its size). The database's modified mark is
    // cleared only when the file was completed.
    bool write(OdRxObject *document, const OdString &fileName, int flags) override;
};
typedef OdSmartPtr<OdDbDxfWriter> OdDbDxfWriterPtr;

// The largest file the DXF writer writes without kBeyondReaderLimit: the
// reader's limit, OdDbDatabase::kMaxFileBytes, unless lowered for tests.
ODSDK_EXPORT OdUInt64 odDxfWriteLimit();
// Lowers the largest file the DXF writer writes, for tests; 0 restores the reader's limit.
ODSDK_EXPORT void odDxfSetWriteLimitForTests(OdUInt64 bytes);
