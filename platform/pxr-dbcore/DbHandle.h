// The handle of a database record as a number, with its text form: upper-case
// hexadecimal without leading zeros, as DXF files and data lists write it.
#pragma once

#include "OdString.h"

class ODSDK_EXPORT OdDbHandle
{
public:
    OdDbHandle() = default;
    OdDbHandle(OdUInt64 value) : m_value(value) {}
    // The handle of a hexadecimal text; the null handle when the text is not
    // one to sixteen hexadecimal digits.
    explicit OdDbHandle(const OdString &text) { fromText(text, *this); }

    bool isNull() const { return m_value == 0; }
    operator OdUInt64() const { return m_value; }
    // "%llX" of the value; "0" for the null handle.
    OdString ascii() const;

    // Reads one to sixteen hexadecimal digits (either case, nothing else, not
    // even blanks); false, with `handle` unchanged, for any other text.
    static bool fromText(const OdString &text, OdDbHandle &handle);

private:
    OdUInt64 m_value = 0;
};
