// File names as the bytes the system gave them. Where the locale speaks UTF-8, the program's
// locale codec decodes each byte of a name that is not part of valid UTF-8 to one of
// U+DC80..U+DCFF and encodes it back to that byte, so that Qt's arguments, current folder, file
// dialogs and file classes carry such a name unchanged instead of turning it into U+FFFD (which
// names another file). The commands that take a drawing's or a plot's name refuse one whose
// bytes are not its UTF-8, before anything is read or written.
//
// A name moves between QString, OdString (and its std::wstring) and the system only through
// the functions here or QFile::encodeName/decodeName: QString::toStdWString, toUtf8,
// fromUtf8 and OdString::toUtf8 turn a carried byte into another character.
#pragma once

#include "OdPlatform.h"
#include "OdString.h"

#include <QByteArray>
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

// The same UTF-16 text as an OdString and back, lone surrogates (carried bytes) included:
// nothing becomes U+FFFD on the way.
ODSDK_EXPORT OdString fileNameToOd(const QString &name);
ODSDK_EXPORT QString fileNameFromOd(const OdString &name);

// The bytes that name `name` to the system (QFile::encodeName). Empty when no bytes name it:
// its bytes would name another file (a lone surrogate that carries no byte, a character the
// locale cannot encode, a NUL).
ODSDK_EXPORT QByteArray fileNameBytes(const QString &name);
ODSDK_EXPORT QByteArray fileNameBytes(const OdString &name);

// The name the system's bytes `bytes` give, as an OdString that keeps them.
ODSDK_EXPORT OdString odFileName(const char *bytes);

// `name` in full: a relative name behind the working folder. Not cleaned: a ".." after a link
// leads where the system takes it, into the link's target, which a cleaned path would not.
ODSDK_EXPORT QString absoluteFileName(const QString &name);
