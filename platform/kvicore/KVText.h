// Text conversions shared inside kvicore: UTF-8, wide text and QString.
// Internal to the library; wide text is UTF-32 where wchar_t has 32 bits, UTF-16 where it has 16.
#pragma once

#include "CXString.h"

#include <QString>

#include <string>

namespace kvtext {

inline QString fromWide(const wchar_t *text, size_t length)
{
    return QString::fromWCharArray(text, int(length));
}
inline QString fromWide(const std::wstring &text) { return fromWide(text.data(), text.size()); }
inline std::wstring toWide(const QString &text) { return text.toStdWString(); }
inline QString fromUtf8(const std::string &text) { return QString::fromUtf8(text.data(), int(text.size())); }
inline std::string toUtf8(const QString &text) { return text.toStdString(); }

inline std::wstring utf8ToWide(const std::string &text) { return toWide(fromUtf8(text)); }
inline std::string wideToUtf8(const std::wstring &text) { return toUtf8(fromWide(text)); }

} // namespace kvtext
