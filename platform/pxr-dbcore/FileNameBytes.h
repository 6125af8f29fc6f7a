// File names as the bytes the system gave them. Where the locale speaks UTF-8, the program's
// locale codec decodes each byte of a name that is not part of valid UTF-8 to one of
// U+DC80..U+DCFF and encodes it back to that byte, so that Qt's arguments, current folder, file
// dialogs and file classes carry such a name unchanged instead of turning it into U+FFFD (which
// names another file). The platform names files in UTF-8: the commands that take a file name
// refuse one whose bytes are not its UTF-8, before anything is read or written.
#pragma once

#include "OdPlatform.h"

#include <QString>

// Makes the codec above the locale codec when the locale codec is UTF-8; else leaves it.
// Called before the application object is made, so that its arguments are decoded by it.
ODSDK_EXPORT void installFileNameCodec();

// Whether the bytes that name `name` to the system are not its UTF-8: it holds carried bytes,
// or the locale encodes it otherwise.
ODSDK_EXPORT bool hasBytesNotUtf8(const QString &name);

// `name` for a message: its bytes to the system, those that are not UTF-8 as "\xHH".
ODSDK_EXPORT QString printableFileName(const QString &name);

// Why such a name is refused: the name "…" is not valid UTF-8.
ODSDK_EXPORT QString notUtf8Reason(const QString &name);
