/*
 * Builds the texts of the platform's exceptions. odResultText maps a result code to a fixed
 * English message, and each error kind hands OdError either that message or a text of its own.
 * OdError keeps the description together with a UTF-8 copy for what(). File errors add the file
 * name and the reason, and cast errors name both classes, "?" standing for a null class.
 */
#include "OdError.h"
#include "RxObject.h"

#include <map>

OdString odResultText(int code)
{
    static const std::map<int, const wchar_t *> texts = {
        {eOk, L"No error"},
        {eNotImplementedYet, L"Not implemented yet"},
        {eNotApplicable, L"Not applicable"},
        {eInvalidInput, L"Invalid input"},
        {eAmbiguousInput, L"Ambiguous input"},
        {eAmbiguousOutput, L"Ambiguous output"},
        {eOutOfMemory, L"Out of memory"},
        {eNoInterface, L"No interface"},
        {eNullObjectPointer, L"Null object pointer"},
        {eNullObjectId, L"Null object id"},
        {eNotThatKindOfClass, L"Object of class %ls can't be cast to %ls"},
        {eEndOfFile, L"Unexpected end of file"},
        {eWasErased, L"Object was erased"},
        {eCantOpenFile, L"Can't open file"},
        {eFileWriteError, L"File write error"},
        {eNoFileName, L"No filename"},
        {eFileAccessErr, L"File access error"},
        {eFileInternalErr, L"File internal error"},
        {eInvalidFileVersion, L"Invalid file version"},
        {eKeyNotFound, L"Key not found"},
        {eNoDatabase, L"No database"},
        {eIteratorDone, L"Iterator done"},
        {eFileNotFound, L"File not found"},
        {eNotInitializedYet, L"Not initialized yet"},
        {eAlreadyActive, L"Already active"},
        {eExtendedError, L"Extended error"},
        {eSharingViolation, L"File sharing violation"},
        {eUserBreak, L"User break"},
        {eCantSetEnvVar, L"Can not set environment variable"},
    };
    OdString text;
    // A code outside 0..eLastResultCode, such as -1, gives "Unknown message (code: -1)"; a code
    // inside the range but not in the table gives "Error <code>".
    if (code < 0 || code > eLastResultCode)
        return text.format(L"Unknown message (code: %d)", code);
    const auto it = texts.find(code);
    if (it != texts.end())
        return OdString(it->second);
    return text.format(L"Error %d", code);
}

OdError::OdError(OdResult code)
    : OdError(code, odResultText(code))
{
}

// The UTF-8 copy is made once here, so the pointer that what() returns stays valid as long as the
// error lives.
OdError::OdError(OdResult code, const OdString &description)
    : m_code(code)
    , m_description(description)
    , m_utf8(description.toUtf8())
{
}

OdError::OdError(const OdString &description)
    : OdError(eExtendedError, description)
{
}

OdError::~OdError() = default;

static OdString fileErrorText(OdResult code, const OdString &fileName, const OdString &reason)
{
    OdString text = odResultText(code);
    if (!fileName.isEmpty())
        text += OdString(L": ") + fileName;
    if (!reason.isEmpty())
        text += OdString(L" (") + reason + L")";
    return text;
}

OdError_FileException::OdError_FileException(OdResult code, const OdString &fileName, const OdString &reason)
    : OdError(code, fileErrorText(code, fileName, reason))
    , m_fileName(fileName)
{
}

OdError_FileNotFound::OdError_FileNotFound(const OdString &fileName)
    : OdError_FileException(eFileNotFound, fileName)
{
}

OdError_NotThatKindOfClass::OdError_NotThatKindOfClass()
    : OdError(eNotThatKindOfClass, OdString(L"Object is not of the required class"))
{
}

static OdString castText(const OdRxClass *from, const OdRxClass *to)
{
    OdString text;
    return text.format(L"Object of class %ls can't be cast to %ls",
                       from ? from->name().c_str() : L"?", to ? to->name().c_str() : L"?");
}

// Either class may be null; castText then writes "?" in its place.
OdError_NotThatKindOfClass::OdError_NotThatKindOfClass(const OdRxClass *objectClass, const OdRxClass *wantedClass)
    : OdError(eNotThatKindOfClass, castText(objectClass, wantedClass))
{
}

// Carries eUserBreak, so its description is "User break".
OdEdCancel::OdEdCancel()
    : OdError(eUserBreak)
{
}
