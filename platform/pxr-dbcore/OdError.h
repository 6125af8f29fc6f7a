// Exceptions of the platform: OdError with a result code and a description,
// and the named error kinds the platform raises.
#pragma once

#include "OdResult.h"

#include <exception>
#include <string>

class ODSDK_EXPORT OdError : public std::exception
{
public:
    explicit OdError(OdResult code);
    OdError(OdResult code, const OdString &description);
    explicit OdError(const OdString &description);
    OdError(const OdError &) = default;
    OdError &operator=(const OdError &) = default;
    ~OdError() override;

    OdResult code() const { return m_code; }
    OdString description() const { return m_description; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    OdResult m_code;
    OdString m_description;
    std::string m_utf8;
};

// A file operation failed; the description names the file and the reason.
class ODSDK_EXPORT OdError_FileException : public OdError
{
public:
    OdError_FileException(OdResult code, const OdString &fileName, const OdString &reason = OdString());
    OdString fileName() const { return m_fileName; }
private:
    OdString m_fileName;
};

class ODSDK_EXPORT OdError_FileNotFound : public OdError_FileException
{
public:
    explicit OdError_FileNotFound(const OdString &fileName);
};

class OdRxClass;
// An object was not of the class an operation needed.
class ODSDK_EXPORT OdError_NotThatKindOfClass : public OdError
{
public:
    OdError_NotThatKindOfClass();
    OdError_NotThatKindOfClass(const OdRxClass *objectClass, const OdRxClass *wantedClass);
};

// The user cancelled an interactive operation (a prompt, a file dialog).
class ODSDK_EXPORT OdEdCancel : public OdError
{
public:
    OdEdCancel();
};
