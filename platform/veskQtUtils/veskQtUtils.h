// Conversions between the platform's strings (CXString, CXStringW) and QString.
// Lossless both ways for valid Unicode text, characters outside the BMP included.
#pragma once

#include "CXString.h"

#include <QString>

#define VESKQTUTILS_EXPORT __attribute__((visibility("default")))

namespace veskqt {

// Wide text: UTF-32 where wchar_t has 32 bits, UTF-16 where it has 16.
VESKQTUTILS_EXPORT CXStringW cxStringW(const QString &text);
VESKQTUTILS_EXPORT QString qString(const CXStringW &text);
// A zero-terminated wide text when `length` is negative, else `length` characters.
// A null pointer gives the empty text.
VESKQTUTILS_EXPORT QString qString(const wchar_t *text, int length = -1);
// UTF-16 text, zero-terminated when `length` is negative.
VESKQTUTILS_EXPORT QString qString(const char16_t *text, int length = -1);

// Narrow text is UTF-8.
VESKQTUTILS_EXPORT CXString cxString(const QString &text);
VESKQTUTILS_EXPORT QString qString(const CXString &text);

} // namespace veskqt
