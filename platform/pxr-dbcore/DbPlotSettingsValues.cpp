// The further values of plot settings (origin, window, view, shading and the
// plot flags), copying plot settings and the drawing's plot-settings dictionary.
#include "DbDatabase.h"
#include "DbHandle.h"
#include "DbLayout.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char kPart[] = "AcDbPlotSettings";
const int kDefaultDpi = 300;

// True when the record's group 0 is `kind` and, if `name` is given, its first group 2 is `name`.
// Both values pass through odDxfWithoutEndCrs before the comparison.
bool isRecord(const OdDbObjectPtr &record, const char *kind, const char *name = nullptr)
{
    const OdDxfTagList &tags = record->tags();
    if (tags.empty() || tags.front().code != 0 || odDxfWithoutEndCrs(tags.front().value) != kind)
        return false;
    const int i = odDxfFind(tags, 2);
    return !name || (i >= 0 && odDxfWithoutEndCrs(tags[size_t(i)].value) == name);
}

} // namespace

void OdDbPlotSettings::getPlotOrigin(double &x, double &y) const
{
    // Groups 46 and 47 of the AcDbPlotSettings part, with 0 when a group is absent.
    x = doubleIn(kPart, 46, 0.0);
    y = doubleIn(kPart, 47, 0.0);
}

void OdDbPlotSettings::setPlotOrigin(double x, double y)
{
    setNumberIn(kPart, 46, x);
    setNumberIn(kPart, 47, y);
}

void OdDbPlotSettings::getPlotWindowArea(double &xmin, double &ymin, double &xmax, double &ymax) const
{
    xmin = doubleIn(kPart, 48, 0.0);
    ymin = doubleIn(kPart, 49, 0.0);
    xmax = doubleIn(kPart, 140, 0.0);
    ymax = doubleIn(kPart, 141, 0.0);
}

void OdDbPlotSettings::setPlotWindowArea(double xmin, double ymin, double xmax, double ymax)
{
    setNumberIn(kPart, 48, xmin);
    setNumberIn(kPart, 49, ymin);
    setNumberIn(kPart, 140, xmax);
    setNumberIn(kPart, 141, ymax);
}

OdString OdDbPlotSettings::getPlotViewName() const
{
    return stringIn(kPart, 6);
}

void OdDbPlotSettings::setPlotViewName(const OdString &viewName)
{
    setTextIn(kPart, 6, viewName);
}

OdDbPlotSettings::ShadePlotType OdDbPlotSettings::shadePlot() const
{
    const int type = intIn(kPart, 76, kAsDisplayed);
    // A stored value outside kAsDisplayed to kRendered reads as kAsDisplayed, so callers never get
    // an undefined enum value.
    return type >= kAsDisplayed && type <= kRendered ? ShadePlotType(type) : kAsDisplayed;
}

void OdDbPlotSettings::setShadePlot(ShadePlotType type)
{
    setIntIn(kPart, 76, int(type));
}

OdDbPlotSettings::ShadePlotResLevel OdDbPlotSettings::shadePlotResLevel() const
{
    const int level = intIn(kPart, 77, kNormal);
    // Likewise, a level outside kDraft to kCustom, or an absent group, reads as kNormal.
    return level >= kDraft && level <= kCustom ? ShadePlotResLevel(level) : kNormal;
}

void OdDbPlotSettings::setShadePlotResLevel(ShadePlotResLevel level)
{
    setIntIn(kPart, 77, int(level));
}

int OdDbPlotSettings::shadePlotCustomDPI() const
{
    return intIn(kPart, 78, kDefaultDpi);
}

void OdDbPlotSettings::setShadePlotCustomDPI(int dpi)
{
    setIntIn(kPart, 78, dpi);
}

// Each pair reads one bit of flags() and writes it through setFlag.
bool OdDbPlotSettings::printLineweights() const { return (flags() & kPrintLineweights) != 0; }
void OdDbPlotSettings::setPrintLineweights(bool on) { setFlag(kPrintLineweights, on); }
bool OdDbPlotSettings::plotPlotStyles() const { return (flags() & kPlotPlotStyles) != 0; }
void OdDbPlotSettings::setPlotPlotStyles(bool on) { setFlag(kPlotPlotStyles, on); }
bool OdDbPlotSettings::showPlotStyles() const { return (flags() & kShowPlotStyles) != 0; }
void OdDbPlotSettings::setShowPlotStyles(bool on) { setFlag(kShowPlotStyles, on); }
bool OdDbPlotSettings::drawViewportsFirst() const { return (flags() & kDrawViewportsFirst) != 0; }
void OdDbPlotSettings::setDrawViewportsFirst(bool on) { setFlag(kDrawViewportsFirst, on); }
bool OdDbPlotSettings::plotHidden() const { return (flags() & kPlotHiddenLines) != 0; }
void OdDbPlotSettings::setPlotHidden(bool on) { setFlag(kPlotHiddenLines, on); }
bool OdDbPlotSettings::scaleLineweights() const { return (flags() & kScaleLineweights) != 0; }
void OdDbPlotSettings::setScaleLineweights(bool on) { setFlag(kScaleLineweights, on); }

void OdDbPlotSettings::copyFrom(const OdDbPlotSettings *other)
{
    if (!other)
        throw OdError(eNullObjectPointer);
    // Copying onto itself returns at once, before its own part would be erased and refilled from
    // itself.
    if (other == this)
        return;
    // The other's part: from its marker (or its first group after kind and
    // handle, for groups without a marker) up to the next marker.
    const OdDxfTagList &from = other->tags();
    OdDxfTagList part;
    size_t start = from.size();
    // The part starts after the first AcDbPlotSettings marker and runs to the next group 100 or to
    // the end of the list.
    for (size_t i = 0; i < from.size(); ++i)
        if (isMarker(from[i], kPart)) {
            start = i + 1;
            break;
        }
    for (size_t i = start; i < from.size() && from[i].code != 100; ++i)
        part.push_back(from[i]);
    OdDxfTagList tags = m_tags;
    // A copy of no drawing takes the other's values as they stand, and its
    // code page with them: copied back, they are the very bytes.
    const OdDxfCodePage codePageAfter = m_database ? codePage() : other->codePage();
    recodeTexts(part, other->codePage(), codePageAfter);
    recodeTexts(tags, codePage(), codePageAfter);
    // An empty record gets a group 0 chosen by its class, because setTags needs the record's group
    // 0 first.
    if (tags.empty())
        tags.push_back(OdDxfTag{0, isKindOf(OdDbLayout::desc()) ? "LAYOUT" : "PLOTSETTINGS"});
    size_t begin = tags.size();
    for (size_t i = 0; i < tags.size(); ++i)
        if (isMarker(tags[i], kPart)) {
            begin = i + 1;
            break;
        }
    // Example: for [0 PLOTSETTINGS, 5 1A, 100 AcDbLayout, ...] the marker goes in at index 2,
    // before AcDbLayout, and begin becomes 3.
    if (begin == tags.size()) {
        // No part yet: it goes before the layout's part, else at the end.
        size_t at = tags.size();
        for (size_t i = 0; i < tags.size(); ++i)
            if (isMarker(tags[i], "AcDbLayout")) {
                at = i;
                break;
            }
        tags.insert(tags.begin() + long(at), OdDxfTag{100, kPart});
        begin = at + 1;
    }
    // The old part is every group after the marker up to the next group 100. It is replaced as a
    // whole, so groups the other record lacks are dropped.
    size_t end = begin;
    while (end < tags.size() && tags[end].code != 100)
        ++end;
    tags.erase(tags.begin() + long(begin), tags.begin() + long(end));
    tags.insert(tags.begin() + long(begin), part.begin(), part.end());
    // setTags may raise. The own code page is changed only after it succeeds, so a refused copy
    // leaves the record as it was.
    setTags(tags);
    if (!m_database)
        m_ownCodePage = codePageAfter;
}

void OdDbPlotSettings::addToPlotSettingsDict(OdDbDatabase *database)
{
    if (!database)
        throw OdError(eNoDatabase);
    // Only plain plot settings may be added. Layouts, settings already in a drawing, nameless ones
    // and names already taken (compared without case) are refused.
    if (isKindOf(OdDbLayout::desc()))
        throw OdError(eInvalidInput, OdString(L"A layout is no named page setup."));
    if (m_database)
        throw OdError(eInvalidInput, OdString(L"The page setup belongs to a drawing already."));
    const OdString name = getPlotSettingsName();
    if (name.isEmpty())
        throw OdError(eInvalidInput, OdString(L"A page setup needs a name."));
    if (!database->findPlotSettings(name).isNull())
        throw OdError(eInvalidInput, OdString(L"The drawing has a page setup of that name already."));
    // The names it holds go into the drawing in the drawing's code page.
    recodeTexts(m_tags, codePage(), database->codePage());
    database->addPlotSettings(this);
}

OdDbObjectId OdDbDatabase::findPlotSettings(const OdString &name) const
{
    // Only the exact class matches, so layouts never do. Erased records are skipped, and the first
    // name that matches without case is returned.
    for (const OdDbObjectPtr &record : m_records)
        if (record->isA() == OdDbPlotSettings::desc() && !record->isErased()
            && OdDbPlotSettings::cast(record.get())->getPlotSettingsName().iCompare(name.c_str()) == 0)
            return record->objectId();
    return OdDbObjectId();
}

OdDbObjectId OdDbDatabase::addPlotSettings(OdDbPlotSettings *settings)
{
    if (!settings)
        throw OdError(eNullObjectPointer);
    ensureModelLayout();
    unsigned long long last = 0;
    // Handles of both the real and the made-up records are scanned, so the new handle clashes with
    // neither. Handles that do not parse are ignored.
    for (const auto *records : {&m_records, &m_madeUp})
        for (const OdDbObjectPtr &record : *records) {
            OdDbHandle value;
            if (OdDbHandle::fromText(record->handle(), value))
                last = std::max<unsigned long long>(last, value);
        }
    // Handles below the header's $HANDSEED may have been given out before.
    // (The header's own record reads the seed as its handle, so the scan above
    // already steps past it; the seed is taken for drawings without one.)
    const OdDxfTagList seed = headerVariable(OdString(L"$HANDSEED"));
    OdDbHandle seedValue;
    if (!seed.empty() && OdDbHandle::fromText(odDxfToString(seed.front().value), seedValue) && !seedValue.isNull())
        last = std::max<unsigned long long>(last, OdUInt64(seedValue) - 1);
    char handle[24];
    // The handle is uppercase hex without leading zeros; 24 bytes hold the 16 digits of any 64-bit
    // value.
    std::snprintf(handle, sizeof handle, "%llX", last + 1);

    OdDxfTagList tags = settings->m_tags;
    // A record without group 0 gets PLOTSETTINGS first. Any group 5 after it is removed, and the
    // new handle goes straight after group 0.
    if (tags.empty() || tags.front().code != 0)
        tags.insert(tags.begin(), OdDxfTag{0, "PLOTSETTINGS"});
    tags.erase(std::remove_if(tags.begin() + 1, tags.end(), [](const OdDxfTag &tag) { return tag.code == 5; }),
               tags.end());
    tags.insert(tags.begin() + 1, OdDxfTag{5, handle});
    // The tags are written directly, not through setTags, so this change is not stored in the undo
    // store.
    settings->m_tags = tags;
    settings->m_database = this;

    // The end of the OBJECTS section; without one a section is made before EOF.
    size_t at = m_records.size();
    bool inObjects = false;
    bool placed = false;
    // Looks for the ENDSEC that follows the first OBJECTS section start; the record goes just
    // before it, at the end of that section.
    for (size_t i = 0; i < m_records.size() && !placed; ++i) {
        if (isRecord(m_records[i], "SECTION", "OBJECTS"))
            inObjects = true;
        else if (inObjects && isRecord(m_records[i], "ENDSEC")) {
            at = i;
            placed = true;
        }
    }
    OdDbObjectPtr record(settings);
    if (placed) {
        m_records.insert(m_records.begin() + long(at), record);
    } else {
        // Without an OBJECTS section end, a new section holding the record goes before the first
        // EOF record, or at the end of the list when there is none.
        for (size_t i = 0; i < m_records.size(); ++i)
            if (isRecord(m_records[i], "EOF")) {
                at = i;
                break;
            }
        OdDbObjectPtr section = OdRxObjectImpl<OdDbObject>::createObject().get();
        section->m_tags = {{0, "SECTION"}, {2, "OBJECTS"}};
        section->m_database = this;
        OdDbObjectPtr end = OdRxObjectImpl<OdDbObject>::createObject().get();
        end->m_tags = {{0, "ENDSEC"}};
        end->m_database = this;
        m_records.insert(m_records.begin() + long(at), {section, record, end});
    }
    m_modified = true;
    return settings->objectId();
}
