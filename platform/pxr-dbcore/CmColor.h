// Colour and transparency values of drawing objects: the 32-bit entity colour (method byte and
// value), the colour interface the platform hands to outside modules, and the 32-bit transparency.
#pragma once

#include "OdString.h"

// A colour as Windows keeps it: 0x00BBGGRR, red in the low byte.
typedef OdUInt32 ODCOLORREF;
#define ODRGB(r, g, b) (ODCOLORREF(OdUInt8(r)) | (ODCOLORREF(OdUInt8(g)) << 8) | (ODCOLORREF(OdUInt8(b)) << 16))
#define ODGETRED(c) OdUInt8((c) & 0xFF)
#define ODGETGREEN(c) OdUInt8(((c) >> 8) & 0xFF)
#define ODGETBLUE(c) OdUInt8(((c) >> 16) & 0xFF)

// The colour of an entity in 32 bits: the colour method in the top byte; for
// kByColor red, green and blue in bits 16-23, 8-15 and 0-7; for kByACI the
// colour index in the low 16 bits.
class ODSDK_EXPORT OdCmEntityColor
{
public:
    enum ColorMethod : OdUInt8 {
        kByLayer = 0xC0,
        kByBlock = 0xC1,
        kByColor = 0xC2,
        kByACI = 0xC3,
        kByPen = 0xC4,
        kForeground = 0xC5,
        kLayerOff = 0xC6,
        kLayerFrozen = 0xC7,
        kNone = 0xC8
    };
    // The index colour numbers with a meaning of their own.
    enum ACIcolorMethod { kACIbyBlock = 0, kACIRed = 1, kACIYellow = 2, kACIGreen = 3, kACICyan = 4,
                          kACIBlue = 5, kACIMagenta = 6, kACIforeground = 7, kACIbyLayer = 256, kACInone = 257 };

    OdCmEntityColor() = default;
    explicit OdCmEntityColor(ColorMethod method) : m_value(OdUInt32(method) << 24) {}
    OdCmEntityColor(OdUInt8 red, OdUInt8 green, OdUInt8 blue) { setRGB(red, green, blue); }

    ColorMethod colorMethod() const { return ColorMethod(m_value >> 24); }
    // Changes the method and keeps the value bits.
    void setColorMethod(ColorMethod method) { m_value = (m_value & 0x00FFFFFF) | (OdUInt32(method) << 24); }
    // The whole 32-bit value.
    OdUInt32 color() const { return m_value; }
    void setColor(OdUInt32 value) { m_value = value; }

    // Makes the colour kByColor with these components.
    void setRGB(OdUInt8 red, OdUInt8 green, OdUInt8 blue);
    OdUInt8 red() const { return OdUInt8(m_value >> 16); }
    OdUInt8 green() const { return OdUInt8(m_value >> 8); }
    OdUInt8 blue() const { return OdUInt8(m_value); }

    // Makes the colour kByACI with `index` in the low 16 bits, whatever the index.
    void setColorIndex(OdUInt16 index) { m_value = (OdUInt32(kByACI) << 24) | index; }
    // The index number of the colour: the index of kByACI (and of the methods
    // kByPen, kLayerOff and kLayerFrozen, which keep one too), 256 for kByLayer,
    // 0 for kByBlock, 7 for kForeground, the nearest index 1..255 for kByColor
    // and 257 for kNone.
    OdUInt16 colorIndex() const;

    bool isByLayer() const { return colorMethod() == kByLayer; }
    bool isByBlock() const { return colorMethod() == kByBlock; }
    bool isByColor() const { return colorMethod() == kByColor; }
    bool isByACI() const { return colorMethod() == kByACI; }
    bool isForeground() const { return colorMethod() == kForeground; }
    bool isNone() const { return colorMethod() == kNone; }

    // The standard colour of index `index` as 0x00RRGGBB; black outside 0..255.
    static OdUInt32 lookUpRGB(int index);
    // The index 1..255 whose standard colour is nearest to these components
    // (the lowest such index on a tie).
    static OdUInt8 lookUpACI(OdUInt8 red, OdUInt8 green, OdUInt8 blue);

    friend bool operator==(const OdCmEntityColor &a, const OdCmEntityColor &b) { return a.m_value == b.m_value; }
    friend bool operator!=(const OdCmEntityColor &a, const OdCmEntityColor &b) { return a.m_value != b.m_value; }

private:
    OdUInt32 m_value = OdUInt32(kByColor) << 24;
};

// The 256 standard index colours as 0x00BBGGRR for drawing on `background`
// (also 0x00BBGGRR): index 7 and index 0 are black on a light background and
// white on a dark one. The table lives as long as the program.
ODSDK_EXPORT const ODCOLORREF *odcmAcadPalette(ODCOLORREF background);

// The colour interface the platform hands to outside modules: an entity colour
// value with an optional colour name and colour book name.
class ODSDK_EXPORT OdCmColorBase
{
public:
    virtual ~OdCmColorBase();

    virtual OdCmEntityColor::ColorMethod colorMethod() const = 0;
    virtual void setColorMethod(OdCmEntityColor::ColorMethod method) = 0;
    // The whole 32-bit value (method byte and value).
    virtual OdUInt32 color() const = 0;
    virtual void setColor(OdUInt32 value) = 0;
    virtual void setRGB(OdUInt8 red, OdUInt8 green, OdUInt8 blue) = 0;
    virtual OdUInt8 red() const = 0;
    virtual OdUInt8 green() const = 0;
    virtual OdUInt8 blue() const = 0;
    virtual OdUInt16 colorIndex() const = 0;
    virtual void setColorIndex(OdUInt16 index) = 0;
    // The colour's own name and the book it comes from; both empty for most colours.
    virtual bool setNames(const OdString &colorName, const OdString &bookName = OdString()) = 0;
    virtual OdString colorName() const = 0;
    virtual OdString bookName() const = 0;

    bool isByLayer() const { return colorMethod() == OdCmEntityColor::kByLayer; }
    bool isByBlock() const { return colorMethod() == OdCmEntityColor::kByBlock; }
    bool isByColor() const { return colorMethod() == OdCmEntityColor::kByColor; }
    bool isByACI() const { return colorMethod() == OdCmEntityColor::kByACI; }
};

// The plain colour value behind OdCmColorBase. Changing the colour value
// drops the names, which belong to the colour they were given for.
class ODSDK_EXPORT OdCmColor : public OdCmColorBase
{
public:
    OdCmColor() = default;
    explicit OdCmColor(const OdCmEntityColor &color) : m_color(color) {}
    explicit OdCmColor(OdCmEntityColor::ColorMethod method) : m_color(method) {}

    OdCmEntityColor::ColorMethod colorMethod() const override { return m_color.colorMethod(); }
    void setColorMethod(OdCmEntityColor::ColorMethod method) override;
    OdUInt32 color() const override { return m_color.color(); }
    void setColor(OdUInt32 value) override;
    void setRGB(OdUInt8 red, OdUInt8 green, OdUInt8 blue) override;
    OdUInt8 red() const override { return m_color.red(); }
    OdUInt8 green() const override { return m_color.green(); }
    OdUInt8 blue() const override { return m_color.blue(); }
    OdUInt16 colorIndex() const override { return m_color.colorIndex(); }
    void setColorIndex(OdUInt16 index) override;
    bool setNames(const OdString &colorName, const OdString &bookName = OdString()) override;
    OdString colorName() const override { return m_colorName; }
    OdString bookName() const override { return m_bookName; }

    const OdCmEntityColor &entityColor() const { return m_color; }

private:
    OdCmEntityColor m_color;
    OdString m_colorName;
    OdString m_bookName;
};

// A transparency in 32 bits: the method in the top byte (kByLayer 0, kByBlock 1,
// kByAlpha 2, kErrorValue 3) and, for kByAlpha, the alpha in the low byte
// (0 fully transparent, 255 opaque). The default is ByLayer (0).
class ODSDK_EXPORT OdCmTransparency
{
public:
    enum transparencyMethod : OdUInt8 { kByLayer = 0, kByBlock = 1, kByAlpha = 2, kErrorValue = 3 };

    OdCmTransparency() = default;
    explicit OdCmTransparency(transparencyMethod method) : m_value(OdUInt32(method) << 24) {}
    // kByAlpha with this alpha.
    explicit OdCmTransparency(OdUInt8 alpha) { setAlpha(alpha); }

    transparencyMethod method() const { return transparencyMethod(m_value >> 24); }
    void setMethod(transparencyMethod method) { m_value = OdUInt32(method) << 24; }
    OdUInt8 alpha() const { return OdUInt8(m_value); }
    // Makes the transparency kByAlpha with this alpha.
    void setAlpha(OdUInt8 alpha) { m_value = (OdUInt32(kByAlpha) << 24) | alpha; }
    bool isByLayer() const { return method() == kByLayer; }
    bool isByBlock() const { return method() == kByBlock; }
    bool isByAlpha() const { return method() == kByAlpha; }
    bool isInvalid() const { return method() == kErrorValue; }

    // The whole 32-bit value, as group 440 holds it.
    OdUInt32 serializeOut() const { return m_value; }
    void serializeIn(OdUInt32 value) { m_value = value; }

    friend bool operator==(const OdCmTransparency &a, const OdCmTransparency &b) { return a.m_value == b.m_value; }
    friend bool operator!=(const OdCmTransparency &a, const OdCmTransparency &b) { return a.m_value != b.m_value; }

private:
    OdUInt32 m_value = 0;
};
