// The description of a TrueType font: its face, its file and its style flags.
#pragma once

#include "OdString.h"
#include "OdPlatform.h"

class OdTtfDescriptor
{
public:
    // Style bits of the flags.
    enum { kItalic = 0x01000000, kBold = 0x02000000 };

    OdTtfDescriptor() = default;
    // The flags start at 0, so setBold and setItalic here only set bits; false for both leaves the
    // flags at 0.
    OdTtfDescriptor(const OdString &typeface, const OdString &fileName, bool bold = false, bool italic = false)
        : m_typeface(typeface), m_fileName(fileName)
    {
        setBold(bold);
        setItalic(italic);
    }

    const OdString &typeface() const { return m_typeface; }
    void setTypeFace(const OdString &typeface) { m_typeface = typeface; }
    const OdString &fileName() const { return m_fileName; }
    void setFileName(const OdString &fileName) { m_fileName = fileName; }
    OdUInt32 flags() const { return m_flags; }
    // Replaces every bit, the style bits included, so isBold and isItalic follow the new value.
    void setFlags(OdUInt32 flags) { m_flags = flags; }

    bool isBold() const { return (m_flags & kBold) != 0; }
    bool isItalic() const { return (m_flags & kItalic) != 0; }
    // Touches only the bold bit and keeps the rest: flags 0x01000000 with setBold(true) become
    // 0x03000000, and setBold(false) returns them to 0x01000000.
    void setBold(bool on) { m_flags = on ? (m_flags | kBold) : (m_flags & ~OdUInt32(kBold)); }
    void setItalic(bool on) { m_flags = on ? (m_flags | kItalic) : (m_flags & ~OdUInt32(kItalic)); }

private:
    OdString m_typeface;
    OdString m_fileName;
    OdUInt32 m_flags = 0;
};
