// The platform's Unicode string: value semantics over wide characters.
// Formatting follows the wide printf conventions (%ls for OdChar text, %d, %2.2lf).
// Case operations use fixed Unicode tables: the C locale never changes them.
#pragma once

#include "OdPlatform.h"

#include <cstdarg>
#include <string>

class ODSDK_EXPORT OdString
{
public:
    static const OdString kEmpty;

    OdString() = default;
    OdString(const OdChar *text);
    OdString(const OdChar *text, int length);
    OdString(OdChar ch, int repeat);
    // 8-bit text is read as UTF-8; texts in another encoding (the settings and
    // profiles are Windows-1251) need a conversion of their own.
    explicit OdString(const char *utf8);
    OdString(const std::wstring &text) : m_s(text) {}
    OdString(std::wstring &&text) : m_s(std::move(text)) {}

    int getLength() const { return static_cast<int>(m_s.size()); }
    bool isEmpty() const { return m_s.empty(); }
    const OdChar *c_str() const { return m_s.c_str(); }
    operator const OdChar *() const { return m_s.c_str(); }
    const std::wstring &str() const { return m_s; }
    OdChar getAt(int index) const { return m_s.at(static_cast<size_t>(index)); }
    void setAt(int index, OdChar ch) { m_s.at(static_cast<size_t>(index)) = ch; }
    OdChar operator[](int index) const { return getAt(index); }
    void empty() { m_s.clear(); }

    // Replaces the content by the formatted text. On a format error, or when the
    // text would be longer than kMaxFormatLength characters, the string is left empty.
    static const int kMaxFormatLength = (16 << 20) / int(sizeof(OdChar));
    OdString &format(const OdChar *fmt, ...);
    OdString &formatV(const OdChar *fmt, va_list args);

    // Ordinal comparison of the characters (negative, zero, positive).
    int compare(const OdChar *other) const;
    // Comparison after the simple Unicode case fold of both sides.
    int iCompare(const OdChar *other) const;

    OdString &makeLower();
    OdString &makeUpper();
    OdString &trimLeft();
    OdString &trimRight();
    int find(OdChar ch, int start = 0) const;
    int find(const OdChar *text, int start = 0) const;
    int reverseFind(OdChar ch) const;
    OdString mid(int start, int count = -1) const;
    OdString left(int count) const;
    OdString right(int count) const;
    int replace(const OdChar *from, const OdChar *to);
    // UTF-8 form of the text.
    std::string toUtf8() const;

    OdString &operator+=(const OdString &other) { m_s += other.m_s; return *this; }
    OdString &operator+=(const OdChar *other) { if (other) m_s += other; return *this; }
    OdString &operator+=(OdChar ch) { m_s += ch; return *this; }

    friend OdString operator+(const OdString &a, const OdString &b) { return OdString(a.m_s + b.m_s); }
    friend OdString operator+(const OdString &a, const OdChar *b) { OdString r(a); r += b; return r; }
    friend OdString operator+(const OdChar *a, const OdString &b) { OdString r(a); r += b; return r; }
    friend bool operator==(const OdString &a, const OdString &b) { return a.m_s == b.m_s; }
    friend bool operator!=(const OdString &a, const OdString &b) { return a.m_s != b.m_s; }
    friend bool operator==(const OdString &a, const OdChar *b) { return a.compare(b) == 0; }
    friend bool operator!=(const OdString &a, const OdChar *b) { return a.compare(b) != 0; }
    friend bool operator<(const OdString &a, const OdString &b) { return a.m_s < b.m_s; }

private:
    std::wstring m_s;
};

// Three-way ordinal comparison by UTF-16 code units (-1, 0 or 1): a character
// beyond U+FFFF compares as its surrogate pair, so it sorts between U+D7FF and
// U+E000; the end of a text compares as a zero unit, so a proper prefix is smaller.
ODSDK_EXPORT int compareOrdinal(const OdString &a, const OdString &b);
