#include "OdString.h"

#include <algorithm>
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
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            cp = 0xFFFD;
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
    m_s.clear();
    if (!fmt)
        return *this;
    // vswprintf reports a too small buffer and a format error alike (-1), so
    // grow the buffer up to a bound and give up beyond it.
    std::vector<wchar_t> buf(256);
    while (buf.size() <= (size_t(1) << 24)) {
        va_list copy;
        va_copy(copy, args);
        const int n = std::vswprintf(buf.data(), buf.size(), fmt, copy);
        va_end(copy);
        if (n >= 0 && size_t(n) < buf.size()) {
            m_s.assign(buf.data(), size_t(n));
            return *this;
        }
        buf.resize(buf.size() * 4);
    }
    return *this;
}

int OdString::compare(const OdChar *other) const
{
    return m_s.compare(other ? other : L"");
}

int OdString::iCompare(const OdChar *other) const
{
    OdString a(*this), b(other);
    return a.makeLower().compare(b.makeLower().c_str());
}

OdString &OdString::makeLower()
{
    std::transform(m_s.begin(), m_s.end(), m_s.begin(), [](wchar_t c) { return wchar_t(std::towlower(wint_t(c))); });
    return *this;
}

OdString &OdString::makeUpper()
{
    std::transform(m_s.begin(), m_s.end(), m_s.begin(), [](wchar_t c) { return wchar_t(std::towupper(wint_t(c))); });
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
    if (start < 0)
        start = 0;
    if (size_t(start) >= m_s.size())
        return OdString();
    return OdString(m_s.substr(size_t(start), count < 0 ? std::wstring::npos : size_t(count)));
}

OdString OdString::left(int count) const
{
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
        pos += t.size();
        ++count;
    }
    return count;
}
