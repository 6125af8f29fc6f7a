// Text conversions shared inside kvicore: UTF-8, wide text and QString.
// Internal to the library; wide text is UTF-32 where wchar_t has 32 bits, UTF-16 where it has 16.
#pragma once

#include "CXString.h"

#include <FileNameBytes.h>

#include <QString>

#include <cstring>
#include <string>

namespace kvtext {

// Wide text and QString keep every UTF-16 unit: a folder's carried bytes (FileNameBytes.h) stay.
inline QString fromWide(const std::wstring &text) { return fileNameFromOd(OdString(text)); }
inline QString fromWide(const wchar_t *text, size_t length) { return fromWide(std::wstring(text, length)); }
inline std::wstring toWide(const QString &text) { return fileNameToOd(text).str(); }
inline QString fromUtf8(const std::string &text) { return QString::fromUtf8(text.data(), int(text.size())); }
inline std::string toUtf8(const QString &text) { return text.toStdString(); }

inline std::wstring utf8ToWide(const std::string &text) { return toWide(fromUtf8(text)); }
inline std::string wideToUtf8(const std::wstring &text) { return toUtf8(fromWide(text)); }

// `text` with '\\' as "\\\\", line feed, carriage return and tab as "\\n", "\\r" and "\\t",
// other control characters as "\\xHH", and each character of `marked` behind a backslash.
inline QString escaped(const QString &text, const char *marked = "")
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (u == '\n')
            out += QLatin1String("\\n");
        else if (u == '\r')
            out += QLatin1String("\\r");
        else if (u == '\t')
            out += QLatin1String("\\t");
        else if (u < 0x20 || u == 0x7f)
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        else if (u < 0x80 && std::strchr(marked, char(u)))
            out += QLatin1Char('\\') + c;
        else
            out += c;
    }
    return out;
}

} // namespace kvtext
