// The system services the platform does its file, environment and message
// work through: file streams (OdRdFileBuf, OdWrFileBuf), access tests, file
// times and sizes, message texts, the code page and environment variables.
#pragma once

#include <RxSystemServices.h>

class RxSystemServicesImpl : public OdRxSystemServices
{
public:
    // Seeds the C library's random numbers with the time and takes the code
    // page from the locale the environment names (see environmentCodePage).
    RxSystemServicesImpl();

    // A read stream, or a write stream when `accessMode` has the write bit,
    // opened on `fileName` (see OdBaseFileBuf::open for what it raises).
    OdStreamBufPtr createFile(const OdString &fileName, OdUInt32 accessMode, OdFile::FileShareMode shareMode,
                              OdFile::FileCreationDisposition disposition) override;
    // True for an existing file, not a folder, that allows the access of the
    // read and write bits. Names beginning "rx:" are the platform's.
    bool accessFile(const OdString &fileName, int accessMode) override;
    // The creation time where the file system keeps one, else the time of the
    // last change of the file's status; -1 when the file cannot be examined.
    OdInt64 getFileCTime(const OdString &fileName) override;
    OdInt64 getFileMTime(const OdString &fileName) override;
    // The size of the first file the name matches (it may hold the wildcards
    // * and ?); 0 for a folder, -1 when nothing matches.
    OdInt64 getFileSize(const OdString &fileName) override;
    // Codes past the platform's table read "Unknown message (code: %d)".
    OdString formatMessage(unsigned int code, va_list *args = nullptr) override;
    OdCodePageId systemCodePage() const override;
    void setSystemCodePage(OdCodePageId codePage) { m_codePage = codePage; }
    // eKeyNotFound for an unset variable (or a name no variable can have),
    // eOutOfMemory when the value cannot be held.
    OdResult getEnvVar(const OdString &name, OdString &value) override;
    // An empty value removes the variable; eCantSetEnvVar for a name that
    // cannot be set (empty, or holding "=").
    OdResult setEnvVar(const OdString &name, const OdString &value) override;

    // The platform's code page for a Windows ANSI code page; CP_UNDEFINED for
    // code pages it has no number for.
    static OdCodePageId codePageOfAnsi(unsigned windowsCodePage);
    // The Windows ANSI code page that writes the script of a locale's character
    // set ("CP1251", "KOI8-R", "ISO-8859-2"...); 0 for UTF-8 and unknown sets.
    static unsigned ansiCodePageOfCodeset(const char *codeset);
    // The Windows ANSI code page of a locale name ("de_DE.UTF-8",
    // "ru_RU.KOI8-R", "sr_RS@latin"), as Windows derives it from the system
    // locale: a character set the name gives keeps its own page; otherwise the
    // language decides, and for Chinese the territory (Taiwan, Hong Kong and
    // Macao 950, else 936). 0 for "C", "POSIX" and languages without one.
    static unsigned ansiCodePageOfLocale(const char *localeName);
    // The code page of the first of LC_ALL, LC_CTYPE and LANG that is set and
    // not empty, whether or not that locale is installed; the process's own
    // locale is not looked at.
    static OdCodePageId environmentCodePage();

private:
    OdCodePageId m_codePage = CP_UNDEFINED;
};
