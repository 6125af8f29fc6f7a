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
    enum WriteFlags { kCreateNew = 1 };
    // Writes the drawing database `document` (false, with nothing written, for
    // anything else) through a stream of the system services made with
    // kCreateAlways, which replace an existing file only once the new content
    // is complete; without system services (or when they give no stream) the
    // writer does the same by itself: a temporary file beside the target,
    // renamed over it when complete. A file that existed keeps its content
    // when the write fails; a file that did not is removed again. The
    // database's modified mark is cleared only when the file was completed.
    // `flags` are not used.
    bool write(OdRxObject *document, const OdString &fileName, int flags) override;
};
typedef OdSmartPtr<OdDbDxfWriter> OdDbDxfWriterPtr;
