// Result codes of platform operations; OdError carries one of them.
// odResultText gives our message text for a code.
#pragma once

#include "OdString.h"

enum OdResult
{
    eOk = 0,
    eNotImplementedYet = 1,
    eNotApplicable = 2,
    eInvalidInput = 3,
    eAmbiguousInput = 4,
    eAmbiguousOutput = 5,
    eOutOfMemory = 9,
    eNoInterface = 10,
    eNullObjectPointer = 20,
    eNullObjectId = 21,
    eKeyNotFound = 26,
    eNotThatKindOfClass = 41,
    eEndOfFile = 46,
    eWasErased = 84,
    eCantOpenFile = 48,
    eFileWriteError = 50,
    eNoFileName = 51,
    eFileAccessErr = 53,
    eFileInternalErr = 55,
    eInvalidFileVersion = 60,
    eNoDatabase = 122,
    eIteratorDone = 129,
    eFileNotFound = 147,
    eNotInitializedYet = 255,
    eAlreadyActive = 260,
    eExtendedError = 314,
    eSharingViolation = 339,
    eUserBreak = 400,
    eCantSetEnvVar = 469,
    eLastResultCode = 911
};

// The message text of a code: our own wording; codes without a text of their
// own read "Error %d"; codes beyond the table read "Unknown message (code: %d)".
ODSDK_EXPORT OdString odResultText(int code);
