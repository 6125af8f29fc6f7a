/*
 * Works on the one std::wstring member and reads null text arguments as empty text. It converts
 * between UTF-8 and wide characters, formats into a growing buffer and maps case through sorted
 * run tables. Searches and slices answer -1 or an empty string when their input is out of range,
 * and compareOrdinal orders texts by UTF-16 code units.
 */
#include "OdString.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <vector>

const OdString OdString::kEmpty;

OdString::OdString(const OdChar *text)
    : m_s(text ? text : L"")
{
}

OdString::OdString(const OdChar *text, int length)
{
    if (text && length > 0)
        m_s.assign(text, static_cast<size_t>(length));
}

OdString::OdString(OdChar ch, int repeat)
{
    if (repeat > 0)
        m_s.assign(static_cast<size_t>(repeat), ch);
}

OdString::OdString(const char *utf8)
{
    if (!utf8)
        return;
    // Decode UTF-8; an invalid sequence gives U+FFFD for its first byte.
    const auto *p = reinterpret_cast<const unsigned char *>(utf8);
    // Example: bytes C3 A9 give cp = 0x03, then (0x03 << 6) | 0x29 = U+00E9. A lead byte cut
    // short, as C3 followed by 'A', gives U+FFFD and moves on by one byte, so the 'A' is still
    // decoded.
    while (*p) {
        unsigned c = *p;
        int extra = 0;
        unsigned cp = 0;
        if (c < 0x80) { cp = c; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; extra = 1; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; extra = 2; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; extra = 3; }
        else { m_s += wchar_t(0xFFFD); ++p; continue; }
        int i = 1;
        for (; i <= extra; ++i) {
            // At the end of the text p[i] is the terminating zero, which fails this test, so a
            // truncated sequence never reads past the terminator.
            if ((p[i] & 0xC0) != 0x80)
                break;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        if (i <= extra) { m_s += wchar_t(0xFFFD); ++p; continue; }
        m_s += static_cast<wchar_t>(cp);
        p += extra + 1;
    }
}

std::string OdString::toUtf8() const
{
    std::string out;
    out.reserve(m_s.size());
    for (wchar_t wc : m_s) {
        auto cp = static_cast<std::uint32_t>(wc);
        // Values beyond U+10FFFF and lone surrogate values, which UTF-8 cannot carry, become
        // U+FFFD.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            cp = 0xFFFD;
        // Example: U+20AC takes the three-byte branch and gives E2 82 AC.
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

OdString &OdString::format(const OdChar *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    formatV(fmt, args);
    va_end(args);
    return *this;
}

OdString &OdString::formatV(const OdChar *fmt, va_list args)
{
    // The string is cleared first, so every failing path below leaves it empty.
    m_s.clear();
    if (!fmt)
        return *this;
    // vswprintf answers -1 both for a too small buffer and for a format
    // error; only the error sets errno, so a short buffer alone makes it grow.
    std::vector<wchar_t> buf(256);
    for (;;) {
        va_list copy;
        // Each attempt reads its own copy, since a va_list cannot be reused after vswprintf has
        // read it.
        va_copy(copy, args);
        errno = 0;
        const int n = std::vswprintf(buf.data(), buf.size(), fmt, copy);
        const int error = errno;
        va_end(copy);
        if (n >= 0 && size_t(n) < buf.size()) {
            m_s.assign(buf.data(), size_t(n));
            return *this;
        }
        if (error != 0 || buf.size() > size_t(kMaxFormatLength))
            return *this;
        // The buffer grows fourfold (256, 1024, 4096 and so on) up to kMaxFormatLength + 1, which
        // is room for the longest allowed text and its terminator. A failure at that size ends the
        // loop.
        buf.resize(std::min(buf.size() * 4, size_t(kMaxFormatLength) + 1));
    }
}

int OdString::compare(const OdChar *other) const
{
    return m_s.compare(other ? other : L"");
}

namespace {

struct CaseRun
{
    std::uint32_t first;
    std::uint32_t last;
    std::int32_t delta;
    std::uint32_t stride;
};

#include "OdStringCase.inc"

template <size_t N>
OdChar mapCase(const CaseRun (&runs)[N], OdChar ch)
{
    const auto c = static_cast<std::uint32_t>(ch);
    const CaseRun *end = runs + N;
    // The runs must be sorted by ascending last value, because lower_bound finds the first run
    // whose last is not below the character.
    const CaseRun *run = std::lower_bound(runs, end, c, [](const CaseRun &r, std::uint32_t v) { return r.last < v; });
    // A character inside a run changes only when it lies a whole number of strides from the run's
    // first: with first 10 and stride 2, 12 is mapped and 13 is kept.
    if (run == end || c < run->first || (c - run->first) % run->stride != 0)
        return ch;
    return static_cast<OdChar>(std::int64_t(c) + run->delta);
}

} // namespace

int OdString::iCompare(const OdChar *other) const
{
    const std::wstring b(other ? other : L"");
    const size_t n = std::min(m_s.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const OdChar x = mapCase(kFoldRuns, m_s[i]);
        const OdChar y = mapCase(kFoldRuns, b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // When one text is a prefix of the other after folding, the shorter one sorts first.
    return m_s.size() == b.size() ? 0 : (m_s.size() < b.size() ? -1 : 1);
}

OdString &OdString::makeLower()
{
    for (wchar_t &c : m_s)
        c = mapCase(kLowerRuns, c);
    return *this;
}

OdString &OdString::makeUpper()
{
    for (wchar_t &c : m_s)
        c = mapCase(kUpperRuns, c);
    return *this;
}

OdString &OdString::trimLeft()
{
    size_t i = 0;
    while (i < m_s.size() && std::iswspace(wint_t(m_s[i])))
        ++i;
    m_s.erase(0, i);
    return *this;
}

OdString &OdString::trimRight()
{
    size_t n = m_s.size();
    while (n > 0 && std::iswspace(wint_t(m_s[n - 1])))
        --n;
    m_s.resize(n);
    return *this;
}

int OdString::find(OdChar ch, int start) const
{
    if (start < 0 || size_t(start) > m_s.size())
        return -1;
    const size_t pos = m_s.find(ch, size_t(start));
    return pos == std::wstring::npos ? -1 : int(pos);
}

int OdString::find(const OdChar *text, int start) const
{
    if (!text || start < 0 || size_t(start) > m_s.size())
        return -1;
    const size_t pos = m_s.find(text, size_t(start));
    return pos == std::wstring::npos ? -1 : int(pos);
}

int OdString::reverseFind(OdChar ch) const
{
    const size_t pos = m_s.rfind(ch);
    return pos == std::wstring::npos ? -1 : int(pos);
}

OdString OdString::mid(int start, int count) const
{
    // A negative start counts from 0, and a negative count takes the rest of the text.
    if (start < 0)
        start = 0;
    if (size_t(start) >= m_s.size())
        return OdString();
    return OdString(m_s.substr(size_t(start), count < 0 ? std::wstring::npos : size_t(count)));
}

OdString OdString::left(int count) const
{
    // substr clamps a count past the end, so left(100) of a 3-character string is the whole
    // string.
    return count <= 0 ? OdString() : OdString(m_s.substr(0, size_t(count)));
}

OdString OdString::right(int count) const
{
    if (count <= 0)
        return OdString();
    const size_t n = std::min(m_s.size(), size_t(count));
    return OdString(m_s.substr(m_s.size() - n));
}

int OdString::replace(const OdChar *from, const OdChar *to)
{
    if (!from || !*from)
        return 0;
    const std::wstring f(from), t(to ? to : L"");
    int count = 0;
    size_t pos = 0;
    while ((pos = m_s.find(f, pos)) != std::wstring::npos) {
        m_s.replace(pos, f.size(), t);
        // The search resumes after the inserted text, so that text is never rescanned: replacing
        // "a" by "aa" in "aa" gives "aaaa" and answers 2.
        pos += t.size();
        ++count;
    }
    return count;
}

namespace {

// Appends the UTF-16 code units of `ch`; a value that is no character gives U+FFFD.
int utf16Units(OdChar ch, std::uint16_t units[2])
{
    auto c = static_cast<std::uint32_t>(ch);
    if (c > 0x10FFFF)
        c = 0xFFFD;
    if (c < 0x10000) {
        units[0] = std::uint16_t(c);
        return 1;
    }
    // Example: U+1F600 less 0x10000 is 0xF600, which gives the pair 0xD83D (0xD800 + 0x3D) and
    // 0xDE00 (0xDC00 + 0x200).
    c -= 0x10000;
    units[0] = std::uint16_t(0xD800 + (c >> 10));
    units[1] = std::uint16_t(0xDC00 + (c & 0x3FF));
    return 2;
}

} // namespace

int compareOrdinal(const OdString &a, const OdString &b)
{
    // Walks both texts unit by unit up to and including the terminating zero.
    const OdChar *pa = a.c_str();
    const OdChar *pb = b.c_str();
    std::uint16_t ua[2], ub[2];
    int na = 0, nb = 0, ia = 0, ib = 0;
    for (;;) {
        // A new character is expanded only once every unit of the previous one is used. The
        // pointer stops at the terminator, so a shorter text keeps yielding zero units.
        if (ia == na) {
            na = utf16Units(*pa, ua);
            ia = 0;
            if (*pa)
                ++pa;
        }
        if (ib == nb) {
            nb = utf16Units(*pb, ub);
            ib = 0;
            if (*pb)
                ++pb;
        }
        const std::uint16_t x = ua[ia++];
        const std::uint16_t y = ub[ib++];
        // Example: "a" against "ab" compares 0 with 'b' at the second step and answers -1.
        if (x != y)
            return x < y ? -1 : 1;
        // Equal zero units mean both texts ended together.
        if (x == 0)
            return 0;
    }
}
