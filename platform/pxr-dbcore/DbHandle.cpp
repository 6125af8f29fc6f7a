/*
 * Turns record handles into upper-case hexadecimal text and parses such text back, one digit at a
 * time, into the 64-bit value.
 */
#include "DbHandle.h"

OdString OdDbHandle::ascii() const
{
    OdString text;
    return text.format(L"%llX", static_cast<unsigned long long>(m_value));
}

bool OdDbHandle::fromText(const OdString &text, OdDbHandle &handle)
{
    if (text.isEmpty() || text.getLength() > 16)
        return false;
    OdUInt64 value = 0;
    for (int i = 0; i < text.getLength(); ++i) {
        const OdChar c = text[i];
        int digit;
        if (c >= L'0' && c <= L'9')
            digit = c - L'0';
        else if (c >= L'a' && c <= L'f')
            digit = c - L'a' + 10;
        else if (c >= L'A' && c <= L'F')
            digit = c - L'A' + 10;
        else
            return false;
        // Each digit shifts the value up four bits: "1A" gives 1, then 1 << 4 | 10 = 26.
        value = value << 4 | OdUInt64(digit);
    }
    handle = OdDbHandle(value);
    return true;
}
