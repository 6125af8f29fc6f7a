/*
 * Builds the 256 standard index colours once and converts between them and true colours. Entity
 * colours pack a method byte above 24 value bits. colorIndex and lookUpACI map a true colour to
 * its nearest index. odcmAcadPalette turns the table into a draw palette whose foreground entries
 * follow the background brightness. OdCmColor wraps an entity colour with names that any change of
 * value clears.
 */
#include "CmColor.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The standard index colours as 0x00RRGGBB: black, the seven named colours,
// two greys, then 24 hues 15 degrees apart, each in five brightnesses, full and
// half saturated (indexes 10..249), and six greys (250..255).
std::array<OdUInt32, 256> makeStandardColors()
{
    std::array<OdUInt32, 256> table{};
    const OdUInt32 base[] = {0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF,
                             0x0000FF, 0xFF00FF, 0xFFFFFF, 0x808080, 0xC0C0C0};
    const OdUInt32 greys[] = {0x333333, 0x505050, 0x696969, 0x828282, 0xBEBEBE, 0xFFFFFF};
    const int values[] = {255, 204, 153, 127, 76};
    for (int index = 0; index < 256; ++index) {
        if (index < 10) {
            table[size_t(index)] = base[index];
            continue;
        }
        if (index >= 250) {
            table[size_t(index)] = greys[index - 250];
            continue;
        }
        // Integer division groups ten indexes per hue, giving 0..5.75 in sixths of the circle;
        // index 10 gives hue 0, index 20 gives 0.25.
        const double hue = (index - 10) / 10 * 15.0 / 60.0;
        const int step = (index - 10) % 10;
        const int value = values[step / 2];
        // Odd steps are the pale variants, so each pair of steps shares one brightness from
        // values.
        const bool pale = step % 2 == 1;
        auto component = [&](double c) {
            c = std::clamp(c, 0.0, 1.0);
            if (pale)
                c = 0.5 + c / 2;
            return OdUInt32(std::floor(c * value));
        };
        // Index 10 traces to red 1, green 0, blue -2→0, so 0xFF0000; index 11 is pale, giving
        // green 0.5*255 floored to 127, so 0xFF7F7F.
        table[size_t(index)] = component(std::fabs(hue - 3) - 1) << 16 | component(2 - std::fabs(hue - 2)) << 8
                               | component(2 - std::fabs(hue - 4));
    }
    return table;
}

const std::array<OdUInt32, 256> &standardColors()
{
    // Built once, on first use, and shared by every later lookup.
    static const std::array<OdUInt32, 256> table = makeStandardColors();
    return table;
}

ODCOLORREF toColorRef(OdUInt32 rgb)
{
    // ODRGB keeps only the low byte of each shift; 0xFF8000 becomes red 0xFF, green 0x80, blue
    // 0x00, so 0x0080FF.
    return ODRGB(rgb >> 16, rgb >> 8, rgb);
}

std::array<ODCOLORREF, 256> makePalette(ODCOLORREF foreground)
{
    std::array<ODCOLORREF, 256> palette{};
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = toColorRef(standardColors()[i]);
    // Entries 0 and 7 follow the foreground; all other entries keep the standard colour.
    palette[0] = foreground;
    palette[7] = foreground;
    return palette;
}

} // namespace

void OdCmEntityColor::setRGB(OdUInt8 red, OdUInt8 green, OdUInt8 blue)
{
    m_value = (OdUInt32(kByColor) << 24) | (OdUInt32(red) << 16) | (OdUInt32(green) << 8) | blue;
}

OdUInt16 OdCmEntityColor::colorIndex() const
{
    switch (colorMethod()) {
    case kByLayer:
        return kACIbyLayer;
    case kByBlock:
        return kACIbyBlock;
    case kForeground:
        return kACIforeground;
    case kByColor:
        // True colours have no index of their own, so the nearest standard colour is searched each
        // call.
        return lookUpACI(red(), green(), blue());
    case kByACI:
    case kByPen:
    case kLayerOff:
    case kLayerFrozen:
        // These methods keep an index in the low 16 bits, read as stored.
        return OdUInt16(m_value & 0xFFFF);
    default:
        return kACInone;
    }
}

OdUInt32 OdCmEntityColor::lookUpRGB(int index)
{
    return index < 0 || index > 255 ? 0 : standardColors()[size_t(index)];
}

OdUInt8 OdCmEntityColor::lookUpACI(OdUInt8 red, OdUInt8 green, OdUInt8 blue)
{
    const std::array<OdUInt32, 256> &table = standardColors();
    // The search starts at 1, so index 0 is never answered; the strict less-than keeps the lowest
    // index on a tie; -1 marks that no distance is known yet.
    int best = 1;
    long bestDistance = -1;
    for (int index = 1; index < 256; ++index) {
        const OdUInt32 rgb = table[size_t(index)];
        const long dr = long(rgb >> 16 & 0xFF) - red;
        const long dg = long(rgb >> 8 & 0xFF) - green;
        const long db = long(rgb & 0xFF) - blue;
        // Squared distance, at most 3*255*255 = 195075, fits a long.
        const long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            best = index;
            bestDistance = distance;
        }
    }
    return OdUInt8(best);
}

const ODCOLORREF *odcmAcadPalette(ODCOLORREF background)
{
    // Both palettes are built on the first call and live as long as the program.
    static const std::array<ODCOLORREF, 256> onDark = makePalette(ODRGB(255, 255, 255));
    static const std::array<ODCOLORREF, 256> onLight = makePalette(ODRGB(0, 0, 0));
    // Perceived brightness of the background, 0..255.
    const int brightness = (ODGETRED(background) * 299 + ODGETGREEN(background) * 587 + ODGETBLUE(background) * 114) / 1000;
    // A white background scores 255 and gets black foreground entries; pure blue scores 29 and
    // gets white ones.
    return brightness >= 128 ? onLight.data() : onDark.data();
}

OdCmColorBase::~OdCmColorBase() = default;

void OdCmColor::setColorMethod(OdCmEntityColor::ColorMethod method)
{
    m_color.setColorMethod(method);
    // Names belong to the colour they were given for, so every change of value clears them, even
    // one that keeps kByColor.
    m_colorName = m_bookName = OdString();
}

void OdCmColor::setColor(OdUInt32 value)
{
    m_color.setColor(value);
    m_colorName = m_bookName = OdString();
}

void OdCmColor::setRGB(OdUInt8 red, OdUInt8 green, OdUInt8 blue)
{
    m_color.setRGB(red, green, blue);
    m_colorName = m_bookName = OdString();
}

void OdCmColor::setColorIndex(OdUInt16 index)
{
    m_color.setColorIndex(index);
    m_colorName = m_bookName = OdString();
}

bool OdCmColor::setNames(const OdString &colorName, const OdString &bookName)
{
    // Only a true colour carries names.
    if (!m_color.isByColor())
        return false;
    m_colorName = colorName;
    m_bookName = bookName;
    return true;
}
