// A stream over an open file of the system: opening with the access, share
// and creation rules of the platform's files, and every stream operation as a
// direct system call. The read and write streams build on it.
#pragma once

#include "FileReplacement.h"
#include "FileSharing.h"

#include <OdStreamBuf.h>

class OdBaseFileBuf : public OdStreamBuf
{
public:
    OdBaseFileBuf();
    // Closes the file; a failure to close is not reported from here (see close).
    ~OdBaseFileBuf() override;

    // Opens `fileName` after closing any file the stream holds. `accessMode`
    // holds OdFile::FileAccessMode bits. Raises OdError eNoFileName for an
    // empty name, OdError_FileNotFound for a missing file, OdError_FileException
    // eFileAccessErr when access is refused (a stream without the write bit that
    // would empty the file included), eSharingViolation when another opener's
    // share mode forbids this one or this one's forbids theirs, eCantOpenFile for
    // any other failure; the last three carry the system's text of the cause.
    // A stream that writes and makes the file anew (kCreateAlways) over an
    // existing regular file writes a new file beside it, which replaces the
    // file at a successful close; while the stream is open, and when the
    // writing fails, the file keeps its old content. Through a symbolic link
    // the link's target is replaced; the file's mode, group, extended attributes
    // (its access control list) and, where allowed, owner are kept; what could not
    // be kept is told to the user after the close (reportFileFailure). Where no file can
    // be made beside it (a folder the user may not write to) the open fails
    // with eCantOpenFile naming the folder: the file is never rewritten in place.
    // A writing stream that makes a new file (kCreateNew, and kCreateAlways
    // where nothing stands at the name) writes out of sight too and gives the
    // file its name at a successful close, never replacing: a name that is
    // taken fails the open, one taken meanwhile the close (eCantOpenFile with
    // the system's text, "File exists"). New files get mode 0666 less the umask.
    virtual void open(const OdString &fileName, OdFile::FileShareMode shareMode, OdUInt32 accessMode,
                      OdFile::FileCreationDisposition disposition);
    // Closes the file: writes it to disk when something was written (unless
    // kFileNoFlush), puts a rewritten or new file in place, deletes a kFileDelete
    // file. A stream with the write bit raises OdError_FileException
    // eFileWriteError when a write of it failed or the file could not be
    // completed, with the system's reason; the stream is closed all the same.
    // A stream destroyed by an exception leaving its writer is not completed:
    // a rewritten file keeps its old content and a new file is not made.
    virtual void close();
    bool isOpen() const { return m_fd >= 0; }

    OdString fileName() override;
    bool isEof() override;
    OdUInt64 tell() override;
    OdUInt64 length() override;
    void truncate() override;
    OdUInt64 seek(OdInt64 offset, OdDb::FilerSeekType from) override;
    OdUInt8 getByte() override;
    void getBytes(void *buffer, OdUInt32 count) override;
    void putByte(OdUInt8 value) override;
    void putBytes(const void *buffer, OdUInt32 count) override;
    void copyDataTo(OdStreamBuf *target, OdUInt64 from = 0, OdUInt64 to = 0) override;
    int getShareMode() override;

protected:
    int handle() const { return m_fd; }
    OdUInt32 accessMode() const { return m_accessMode; }
    bool writeFailed() const { return m_failed; }
    // Whether the stream is being destroyed by an exception thrown since it was opened.
    bool unwoundByException() const;
    // Closes the stream without completing its file: a rewritten file keeps its
    // old content, a new one is not made; a file written in place is closed as it is.
    void abandon();
    // Raises OdError_FileException `code` with the stream's file name.
    [[noreturn]] void raise(OdResult code) const;

private:
    // Both answer the open descriptor, or -errno (EBUSY for a sharing violation).
    int openInPlace(const std::string &path, int flags, bool emptyIt, const FileSharingRequest &sharing);
    int openNew(const std::string &path);
    int openForRewrite(const OdString &fileName, const std::string &path, int flags, const FileSharingRequest &sharing);
    // Clears the stream's state once its file is closed.
    void forget();

    int m_fd = -1;
    OdString m_fileName;
    int m_shareMode = 0;
    OdUInt32 m_accessMode = 0;
    bool m_written = false;
    bool m_failed = false;
    int m_writeError = 0; // the errno of the failed write
    int m_exceptionsAtOpen = 0;
    FileReplacement m_replacement;
};
