/*
 * Converts between QString and the platform's CXString (UTF-8 bytes) and CXStringW (a
 * std::wstring) through the standard-library strings each side exposes. The raw-pointer overloads
 * accept null and a negative length for zero-terminated input.
 */
#include "veskQtUtils.h"

#include <cwchar>

namespace veskqt {

CXStringW cxStringW(const QString &text)
{
    return CXStringW(text.toStdWString());
}

QString qString(const CXStringW &text)
{
    return QString::fromStdWString(text.str());
}

QString qString(const wchar_t *text, int length)
{
    if (!text)
        return QString();
    // A negative length measures the text with wcslen; for example, L"abc" with -1 reads 3
    // characters.
    return QString::fromWCharArray(text, length < 0 ? int(std::wcslen(text)) : length);
}

QString qString(const char16_t *text, int length)
{
    if (!text)
        return QString();
    return length < 0 ? QString::fromUtf16(text) : QString::fromUtf16(text, length);
}

CXString cxString(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return CXString(std::string(utf8.constData(), size_t(utf8.size())));
}

QString qString(const CXString &text)
{
    return QString::fromUtf8(text.str().data(), int(text.str().size()));
}

} // namespace veskqt
