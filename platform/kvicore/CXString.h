// Narrow and wide strings of the maker's libraries.
// CXString holds 8-bit text (UTF-8 here), CXStringW wide text (wchar_t).
#pragma once

#include "kvicore_global.h"

#include <string>

class KVICORE_EXPORT CXString
{
public:
    CXString() = default;
    // A null pointer becomes empty text, so c_str never answers null.
    CXString(const char *text) : m_s(text ? text : "") {}
    CXString(const std::string &text) : m_s(text) {}

    const char *c_str() const { return m_s.c_str(); }
    // The implicit conversion lets the string pass where a const char * is expected; the pointer
    // lasts only while this object lives unchanged.
    operator const char *() const { return m_s.c_str(); }
    // Counts bytes, not characters, narrowed to int.
    int GetLength() const { return static_cast<int>(m_s.size()); }
    bool IsEmpty() const { return m_s.empty(); }
    const std::string &str() const { return m_s; }

    bool operator==(const CXString &o) const { return m_s == o.m_s; }
    bool operator!=(const CXString &o) const { return m_s != o.m_s; }

private:
    std::string m_s;
};

class KVICORE_EXPORT CXStringW
{
public:
    CXStringW() = default;
    // As with CXString, null becomes empty text.
    CXStringW(const wchar_t *text) : m_s(text ? text : L"") {}
    CXStringW(const std::wstring &text) : m_s(text) {}

    const wchar_t *c_str() const { return m_s.c_str(); }
    operator const wchar_t *() const { return m_s.c_str(); }
    // Counts wchar_t units, narrowed to int.
    int GetLength() const { return static_cast<int>(m_s.size()); }
    bool IsEmpty() const { return m_s.empty(); }
    const std::wstring &str() const { return m_s; }

    // Compares contents, not pointers.
    bool operator==(const CXStringW &o) const { return m_s == o.m_s; }
    bool operator!=(const CXStringW &o) const { return m_s != o.m_s; }

private:
    std::wstring m_s;
};
