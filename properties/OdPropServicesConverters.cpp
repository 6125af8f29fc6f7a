// Value texts of the property services: colours, linetypes, lineweights and
// transparencies, the four named converters, and the name and type adjustments.
#include "OdPropServicesImpl.h"
#include "OdPropServicesText.h"
#include "OdqValueTexts.h"

#include <CmColor.h>
#include <DbObjectId.h>
#include <OdError.h>

#include <QObject>

#include <cstdlib>

namespace {

// ---- The display texts of the drawing platform's values, as the property
// cells show them; a text that names no value is a failure.
OdString colourText(const OdCmEntityColor &color, OdRxObject *database)
{
    return propToOdString(::colorToText(color, database));
}

bool colourFromText(const OdString &text, OdRxObject *database, OdCmEntityColor &color)
{
    bool ok = false;
    // The target is assigned only on success, so on failure `color` keeps what the caller gave.
    const OdCmEntityColor parsed = ::colorFromText(propToQString(text), &ok, database);
    if (ok)
        color = parsed;
    return ok;
}

OdString linetypeText(const OdDbObjectId &linetypeId)
{
    return propToOdString(::linetypeToText(linetypeId));
}

bool linetypeFromName(OdRxObject *database, const OdString &text, OdDbObjectId &linetypeId)
{
    const OdDbObjectId found = ::linetypeFromText(database, propToQString(text));
    // A null id counts as failure, and linetypeId is left unchanged.
    if (found.isNull())
        return false;
    linetypeId = found;
    return true;
}

void appendTexts(const QStringList &texts, OdStringArray &list)
{
    for (const QString &text : texts)
        list.push_back(propToOdString(text));
}

// The icon-text array is left unfilled.
bool linetypeNameList(OdRxObject *database, OdStringArray &values, OdStringArray &)
{
    QStringList names;
    if (!linetypeNames(database, names))
        return false;
    appendTexts(names, values);
    return true;
}

OdString lineweightText(int lineweight, bool isIndex)
{
    return propToOdString(::lineweightToText(lineweight, isIndex));
}

// The value of a text that names no lineweight.
const int kNoLineweight = -100;

bool lineweightFromName(const OdString &text, int &lineweight)
{
    const int value = ::lineweightFromText(propToQString(text));
    // kNoLineweight is the value that marks a failed parse; the caller's lineweight is left
    // unchanged in that case.
    if (value == kNoLineweight)
        return false;
    lineweight = value;
    return true;
}

bool lineweightNameList(OdStringArray &values, OdStringArray &)
{
    QStringList texts;
    if (!lineweightList(texts))
        return false;
    appendTexts(texts, values);
    return true;
}

OdString transparencyValueText(OdUInt32 value)
{
    OdCmTransparency transparency;
    // `value` is the serialized form, which serializeIn unpacks into the transparency.
    transparency.serializeIn(value);
    return propToOdString(::transparencyToText(transparency));
}

bool transparencyValueFromText(const OdString &text, OdUInt32 &value)
{
    const OdCmTransparency transparency = ::transparencyFromText(propToQString(text));
    // An invalid transparency is a failure, and `value` is left unchanged.
    if (transparency.isInvalid())
        return false;
    value = transparency.serializeOut();
    return true;
}

bool transparencyNameList(OdStringArray &values)
{
    QStringList texts;
    if (!transparencyList(texts))
        return false;
    appendTexts(texts, values);
    return true;
}
// ---- end of the display texts.

// A number in the "%i" form: decimal, "0x" hexadecimal or leading-0 octal;
// `fallback` when the text is empty or not such a number.
long readNumber(const OdString &text, long fallback)
{
    // A character outside Latin-1 becomes '?', which ends the number at that point.
    const QByteArray bytes = propToQString(text).trimmed().toLatin1();
    if (bytes.isEmpty())
        return fallback;
    char *end = nullptr;
    // Base 0 gives the "%i" forms: "0x1F" is 31 and "010" is 8. Text after the digits is ignored,
    // so "12abc" is 12. An out-of-range number is clamped to the long limits.
    const long value = std::strtol(bytes.constData(), &end, 0);
    // When end has not moved, no digits were read, so "abc" gives the fallback.
    return end == bytes.constData() ? fallback : value;
}

OdString numberText(long value)
{
    return OdString(QString::number(value).toStdWString());
}

OdString linetypeValueToText(const OdString &value)
{
    // An empty value is the ByLayer linetype.
    if (!value.isEmpty())
        return value;
    try {
        // Any exception while building the ByLayer text gives an empty text.
        return linetypeText(OdDbObjectId());
    } catch (const OdError &) {
        return OdString();
    }
}

bool linetypeValueList(OdStringArray &values, OdStringArray &iconTexts, OdRxObject *database)
{
    try {
        return linetypeNameList(database, values, iconTexts);
    } catch (const OdError &) {
        return false;
    }
}

OdString lineweightValueToText(const OdString &value)
{
    // An empty or unreadable value is passed on as -1. false means the number is a lineweight, not
    // an index.
    return lineweightText(int(readNumber(value, -1)), false);
}

// A text that names no lineweight gives the failure value, never an empty
// text: an empty value would read back as ByLayer.
OdString lineweightTextToValue(const OdString &text)
{
    int lineweight = kNoLineweight;
    lineweightFromName(text, lineweight);
    // For example, a text naming no lineweight such as "abc" gives "-100".
    return numberText(lineweight);
}

bool lineweightValueList(OdStringArray &values, OdStringArray &iconTexts, OdRxObject *)
{
    return lineweightNameList(values, iconTexts);
}

OdString transparencyValueToText(const OdString &value)
{
    // An empty or unreadable value is read as 0.
    return transparencyValueText(OdUInt32(readNumber(value, 0)));
}

OdString transparencyTextToValue(const OdString &text)
{
    // ByLayer (value 0) gives an empty value; an unreadable text gives the
    // error value 50331648, so that a typo does not turn into ByLayer.
    const OdUInt32 transparency = ::transparencyFromText(propToQString(text)).serializeOut();
    // Every serialized value whose top byte is zero gives an empty value here, not only 0.
    if (transparency <= 0xFFFFFF)
        return OdString();
    return numberText(long(transparency));
}

bool transparencyValueList(OdStringArray &values, OdStringArray &, OdRxObject *)
{
    return transparencyNameList(values);
}

OdString yesNoValueToText(const OdString &value)
{
    const QString folded = propToQString(value).toLower().trimmed();
    // "TRUE" and " 1 " give Yes; everything else, including an empty value, gives No.
    const bool yes = folded == QLatin1String("true") || folded == QLatin1String("1");
    return propToOdString(yes ? QStringLiteral("Yes") : QStringLiteral("No"));
}

OdString yesNoTextToValue(const OdString &text)
{
    const QString folded = propToQString(text).toLower().trimmed();
    // Any prefix of "yes" is accepted, without case: "y", "Ye" and "YES" give true, while "yess",
    // "n" and "" give false.
    const bool yes = !folded.isEmpty() && QStringLiteral("yes").startsWith(folded);
    return propToOdString(yes ? QStringLiteral("true") : QStringLiteral("false"));
}

bool yesNoValueList(OdStringArray &values, OdStringArray &, OdRxObject *)
{
    values.push_back(propToOdString(QStringLiteral("Yes")));
    values.push_back(propToOdString(QStringLiteral("No")));
    return true;
}

// One row of the converter registry: the converter's name and its three callbacks.
struct Converter
{
    const OdChar *name;
    OdPropValueConverters::ToText toText;
    OdPropValueConverters::FromText fromText;
    OdPropValueConverters::FillList fillList;
};

// LINETYPE uses the same function in both directions, so a linetype value is kept as its name.
const Converter kConverters[] = {
    {L"LINETYPE", linetypeValueToText, linetypeValueToText, linetypeValueList},
    {L"LINEWEIGHT", lineweightValueToText, lineweightTextToValue, lineweightValueList},
    {L"TRANSPARENCY", transparencyValueToText, transparencyTextToValue, transparencyValueList},
    {L"YESNO", yesNoValueToText, yesNoTextToValue, yesNoValueList},
};

} // namespace

void OdPropServicesImpl::setValueConverters(OdPropValueConverters *registry)
{
    // Handing over the current registry again does nothing, so the rows are never added twice.
    if (registry == m_converters)
        return;
    if (!registry) {
        // m_converters cannot be null here, because a null registry equal to it returned above.
        for (const Converter &converter : kConverters)
            m_converters->removeConverter(OdString(converter.name));
        m_converters = nullptr;
        return;
    }
    // A registry replaced by another keeps what was added to it.
    m_converters = registry;
    // Each of the four rows is added to the new registry under its name.
    for (const Converter &converter : kConverters)
        registry->addConverter(OdString(converter.name), converter.toText, converter.fromText, converter.fillList);
}

OdString OdPropServicesImpl::colorToText(OdRxObject *database, const OdCmColorBase &color)
{
    OdCmEntityColor entityColor;
    // Only the colour value is carried over; the text comes from the entity-colour form.
    entityColor.setColor(color.color());
    return colourText(entityColor, database);
}

bool OdPropServicesImpl::colorFromText(OdRxObject *database, const OdString &text, OdCmColorBase &color)
{
    OdCmEntityColor parsed;
    if (!colourFromText(text, database, parsed))
        return false;
    color.setColor(parsed.color());
    return true;
}

OdString OdPropServicesImpl::linetypeToText(OdRxObject *, const OdDbObjectId &linetypeId)
{
    try {
        // A linetype whose text cannot be built gives an empty text, not an exception. The
        // database is not used.
        return linetypeText(linetypeId);
    } catch (const OdError &) {
        return OdString();
    }
}

bool OdPropServicesImpl::linetypeFromText(OdRxObject *database, const OdString &text, OdDbObjectId &linetypeId)
{
    try {
        return linetypeFromName(database, text, linetypeId);
    } catch (const OdError &) {
        return false;
    }
}

OdString OdPropServicesImpl::lineweightToText(OdRxObject *, int lineweight, bool isIndex)
{
    return lineweightText(lineweight, isIndex);
}

bool OdPropServicesImpl::lineweightFromText(OdRxObject *, const OdString &text, int &lineweight)
{
    return lineweightFromName(text, lineweight);
}

OdString OdPropServicesImpl::transparencyToText(OdRxObject *, const OdCmTransparency &transparency)
{
    return transparencyValueText(transparency.serializeOut());
}

bool OdPropServicesImpl::transparencyFromText(OdRxObject *, const OdString &text, OdCmTransparency &transparency)
{
    OdUInt32 value = 0;
    if (!transparencyValueFromText(text, value))
        return false;
    transparency.serializeIn(value);
    return true;
}

bool OdPropServicesImpl::adjustCategoryName(void *, OdString &category)
{
    // True only when the name was changed; an empty category becomes "Internal".
    if (!category.isEmpty())
        return false;
    category = OdString(L"Internal");
    return true;
}

bool OdPropServicesImpl::adjustVisibleName(void *, const OdString &category, OdString &name, OdString *visibleName)
{
    const QString qName = propToQString(name);
    // This test runs first and is case-sensitive. For example, "LayerId" becomes "Layer", while
    // "Id" alone is kept because it is shorter than three characters.
    if (qName.size() >= 3 && qName.endsWith(QLatin1String("Id"))) {
        name = propToOdString(qName.left(qName.size() - 2));
        return true;
    }
    // A visible name is filled in only when the caller passed one and it is still empty.
    if (category == OdString(L"General") && name == OdString(L"LinetypeScale") && visibleName
        && visibleName->isEmpty()) {
        *visibleName = OdString(L"Linetype scale");
        return true;
    }
    return false;
}

bool OdPropServicesImpl::adjustType(void *, const OdString &category, const OdString &name, OdString &type)
{
    const OdString given = type;
    if (category == OdString(L"General") && name == OdString(L"LinetypeScale"))
        type = OdString(L"combo");
    else if (category == OdString(L"General") && name == OdString(L"Transparency"))
        type = OdString(L"transparency");
    // True only when the type really changed, so a type already "combo" gives false.
    return type != given;
}
