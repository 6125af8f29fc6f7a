/*
 * Reads and writes the plot settings and layout records of a drawing directly in their DXF group
 * lists, and gives the database its list of layouts. Each getter looks up one group within a
 * subclass part through findIn and falls back to a default. Each setter goes through setIn, which
 * edits a copy of the groups and hands it to setTags only when a value really changes. Before the
 * database answers, it makes sure a model space and model layout exist, making up a linked pair of
 * records when the file has none, and it orders the paper-space layouts after the model layout by
 * tab order.
 */
#include "DbLayout.h"
#include "DbDatabase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwctype>

OD_RX_DEFINE_MEMBERS(OdDbBlockTableRecord, OdDbSymbolTableRecord, L"OdDbBlockTableRecord")
OD_RX_DEFINE_MEMBERS(OdDbPlotSettings, OdDbObject, L"OdDbPlotSettings")
OD_RX_DEFINE_MEMBERS(OdDbLayout, OdDbPlotSettings, L"OdDbLayout")

namespace {

// Subclass markers (values of group 100) that split a record into the parts that findIn and setIn
// search.
const char kPlotSettingsPart[] = "AcDbPlotSettings";
const char kLayoutPart[] = "AcDbLayout";

// Defaults of a sheet without plot settings of its own: ISO A4 portrait, no
// device, the drawing's extents scaled to fit and centred.
const char kDefaultDevice[] = "None";
const char kDefaultPaper[] = "ISO_A4_(210.00_x_297.00_MM)";
const double kDefaultPaperWidth = 210.0;
const double kDefaultPaperHeight = 297.0;
// Group 70 bits 4 and 16 give 20: plot centred with the standard scale in use. With group 75 at
// kScaleToFit, this reads as scale to fit.
const int kDefaultFlags = OdDbPlotSettings::kPlotCentered | OdDbPlotSettings::kUseStandardScale;
// The model layout made up for a drawing without one plots as a new layout
// does: centred, fitted, with the lineweights.
const int kMadeUpModelFlags = kDefaultFlags | OdDbPlotSettings::kPrintLineweights | OdDbPlotSettings::kModelType;

bool sameName(const OdString &a, const OdChar *b)
{
    // Case-insensitive comparison, so names of spaces and layouts match however their letters are
    // cased.
    return a.iCompare(b) == 0;
}

// The handle as a number; false for a handle that is not hexadecimal.
bool handleValue(const OdString &handle, unsigned long long &value)
{
    OdDbHandle parsed;
    if (!OdDbHandle::fromText(handle, parsed))
        return false;
    value = OdUInt64(parsed);
    return true;
}

std::string handleText(unsigned long long value)
{
    // Upper-case hexadecimal without leading zeros: 0x2F gives "2F". The 24 bytes hold any 64-bit
    // value, which has at most 16 digits.
    char text[24];
    std::snprintf(text, sizeof text, "%llX", value);
    return text;
}

} // namespace

// --- Block table records ---------------------------------------------------

OdDbObjectId OdDbBlockTableRecord::getLayoutId() const
{
    // Uses the first group 340 anywhere in the record and takes its value as the handle of the
    // layout.
    const int i = odDxfFind(m_tags, 340);
    return i < 0 ? OdDbObjectId() : OdDbObjectId(database(), odDxfToString(m_tags[size_t(i)].value));
}

bool OdDbBlockTableRecord::isLayout() const
{
    const OdString name = getName();
    // "*Paper_Space" is twelve characters long, so any name that starts with it, in any case,
    // counts; "*Paper_Space0" and "*PAPER_SPACE" both match.
    return sameName(name, modelSpaceName()) || name.left(12).iCompare(L"*Paper_Space") == 0;
}

// --- Plot settings -----------------------------------------------------------

bool OdDbPlotSettings::isMarker(const OdDxfTag &tag, const char *subclass)
{
    // The value passes through odDxfWithoutEndCrs before it is compared with the subclass name.
    return tag.code == 100 && odDxfWithoutEndCrs(tag.value) == subclass;
}

int OdDbPlotSettings::findIn(const char *subclass, int code) const
{
    // The part runs from just after the marker to the next group 100. Without the marker, the
    // search starts at index 0 and so covers only the groups before the first group 100. Example:
    // tags 0, 5, 100 AcDbPlotSettings, 1, 70, 100 AcDbLayout, 1 give, for AcDbLayout, start 6 and
    // end 7, so group 1 is found at index 6, not at 3.
    size_t start = 0;
    size_t end = m_tags.size();
    const auto marker = std::find_if(m_tags.begin(), m_tags.end(),
                                     [subclass](const OdDxfTag &tag) { return isMarker(tag, subclass); });
    if (marker != m_tags.end())
        start = size_t(marker - m_tags.begin()) + 1;
    const int next = odDxfFind(m_tags, 100, int(start));
    if (next >= 0)
        end = size_t(next);
    for (size_t i = start; i < end; ++i)
        if (m_tags[i].code == code)
            return int(i);
    return -1;
}

OdString OdDbPlotSettings::stringIn(const char *subclass, int code, const OdString &fallback) const
{
    const int i = findIn(subclass, code);
    return i < 0 ? fallback : odDxfToString(m_tags[size_t(i)].value, codePage());
}

int OdDbPlotSettings::intIn(const char *subclass, int code, int fallback) const
{
    const int i = findIn(subclass, code);
    return i < 0 ? fallback : odDxfToInt(m_tags[size_t(i)].value, fallback);
}

double OdDbPlotSettings::doubleIn(const char *subclass, int code, double fallback) const
{
    const int i = findIn(subclass, code);
    return i < 0 ? fallback : odDxfToDouble(m_tags[size_t(i)].value, fallback);
}

void OdDbPlotSettings::setIn(const char *subclass, int code, const std::string &value)
{
    // Edits a copy, so that setTags can validate the new list and record undo while m_tags still
    // holds the old one.
    OdDxfTagList tags = m_tags;
    // An empty record first gets a group 0 naming its kind. setTags lets the first group be chosen
    // only while the record is empty and keeps it fixed after that.
    if (tags.empty())
        tags.push_back(OdDxfTag{0, isKindOf(OdDbLayout::desc()) ? "LAYOUT" : "PLOTSETTINGS"});
    // Indices that findIn returns for m_tags also hold for the copy. The two differ only when
    // m_tags was empty, and then nothing is found.
    const int i = findIn(subclass, code);
    if (i >= 0) {
        // Returning on an unchanged value skips setTags, so no undo step is recorded and the
        // drawing is not marked modified.
        if (tags[size_t(i)].value == value)
            return;
        tags[size_t(i)].value = value;
    } else {
        auto marker = std::find_if(tags.begin(), tags.end(),
                                   [subclass](const OdDxfTag &tag) { return isMarker(tag, subclass); });
        // A record without the part gets the marker and the group appended at its end.
        if (marker == tags.end()) {
            tags.push_back(OdDxfTag{100, subclass});
            tags.push_back(OdDxfTag{code, value});
        } else {
            // The new group goes at the end of the part, just before the next group 100, or at the
            // end of the list when this part is the last one.
            const int next = odDxfFind(tags, 100, int(marker - tags.begin()) + 1);
            tags.insert(next < 0 ? tags.end() : tags.begin() + next, OdDxfTag{code, value});
        }
    }
    setTags(tags);
}

void OdDbPlotSettings::setTextIn(const char *subclass, int code, const OdString &text)
{
    // A group that reads as the text already keeps its bytes, whatever escapes they use.
    const int i = findIn(subclass, code);
    if (i >= 0 && odDxfToString(m_tags[size_t(i)].value, codePage()) == text)
        return;
    setIn(subclass, code, codePage().encode(text));
}

void OdDbPlotSettings::setIntIn(const char *subclass, int code, int value)
{
    const int i = findIn(subclass, code);
    // The fallback value ^ 1 always differs from value, so a group that does not parse as a number
    // never counts as equal and is rewritten as plain digits.
    if (i >= 0 && odDxfToInt(m_tags[size_t(i)].value, value ^ 1) == value)
        return;
    setIn(subclass, code, std::to_string(value));
}

void OdDbPlotSettings::setNumberIn(const char *subclass, int code, double value)
{
    const int i = findIn(subclass, code);
    // NaN compares unequal to every number, so a group that does not parse is rewritten. A value
    // such as "297.00" that parses to the same number keeps its bytes.
    if (i >= 0 && odDxfToDouble(m_tags[size_t(i)].value, std::nan("")) == value)
        return;
    setIn(subclass, code, odDxfFromDouble(value));
}

int OdDbPlotSettings::flags() const
{
    // Without group 70, the defaults apply: 20, meaning centred with a standard scale.
    return intIn(kPlotSettingsPart, 70, kDefaultFlags);
}

void OdDbPlotSettings::setFlag(int bit, bool on)
{
    // Other bits are kept. With flags at 20, clearing kPlotCentered (4) writes 16, and setting
    // kPrintLineweights (128) writes 148.
    const int value = on ? (flags() | bit) : (flags() & ~bit);
    setIntIn(kPlotSettingsPart, 70, value);
}

OdString OdDbPlotSettings::getPlotSettingsName() const
{
    return stringIn(kPlotSettingsPart, 1);
}

void OdDbPlotSettings::setPlotSettingsName(const OdString &name)
{
    setTextIn(kPlotSettingsPart, 1, name);
}

OdString OdDbPlotSettings::getPlotCfgName() const
{
    const OdString device = stringIn(kPlotSettingsPart, 2);
    return device.isEmpty() ? OdString(kDefaultDevice) : device;
}

void OdDbPlotSettings::setPlotCfgName(const OdString &device)
{
    setTextIn(kPlotSettingsPart, 2, device.isEmpty() ? OdString(kDefaultDevice) : device);
}

OdString OdDbPlotSettings::getCanonicalMediaName() const
{
    return stringIn(kPlotSettingsPart, 4, OdString(kDefaultPaper));
}

void OdDbPlotSettings::setCanonicalMediaName(const OdString &paper)
{
    setTextIn(kPlotSettingsPart, 4, paper);
}

void OdDbPlotSettings::getPlotPaperSize(double &width, double &height) const
{
    width = doubleIn(kPlotSettingsPart, 44, 0.0);
    height = doubleIn(kPlotSettingsPart, 45, 0.0);
    // A paper without a usable size is taken as the default sheet.
    if (!(width > 0.0) || !(height > 0.0)) {
        width = kDefaultPaperWidth;
        height = kDefaultPaperHeight;
    }
}

bool OdDbPlotSettings::hasPlotPaperSize() const
{
    const double width = doubleIn(kPlotSettingsPart, 44, 0.0);
    const double height = doubleIn(kPlotSettingsPart, 45, 0.0);
    // Unlike getPlotPaperSize, this also requires both values to be finite. A NaN fails the
    // comparisons with 0.
    return width > 0.0 && height > 0.0 && std::isfinite(width) && std::isfinite(height);
}

void OdDbPlotSettings::setPlotPaperSize(double width, double height)
{
    // The negated comparison rejects NaN as well as zero and negative values.
    if (!(width > 0.0) || !(height > 0.0))
        throw OdError(eInvalidInput, OdString(L"The paper's width and height must be above 0."));
    setNumberIn(kPlotSettingsPart, 44, width);
    setNumberIn(kPlotSettingsPart, 45, height);
}

OdDbPlotSettings::PlotPaperUnits OdDbPlotSettings::plotPaperUnits() const
{
    const int units = intIn(kPlotSettingsPart, 72, kMillimeters);
    // A value outside 0 to 2 reads as millimetres, as a missing group does. Groups 73 and 74 below
    // likewise fall back to k0degrees and kExtents outside their ranges.
    return units >= kInches && units <= kPixels ? PlotPaperUnits(units) : kMillimeters;
}

void OdDbPlotSettings::setPlotPaperUnits(PlotPaperUnits units)
{
    setIntIn(kPlotSettingsPart, 72, int(units));
}

OdDbPlotSettings::PlotRotation OdDbPlotSettings::plotRotation() const
{
    const int rotation = intIn(kPlotSettingsPart, 73, k0degrees);
    return rotation >= k0degrees && rotation <= k270degrees ? PlotRotation(rotation) : k0degrees;
}

void OdDbPlotSettings::setPlotRotation(PlotRotation rotation)
{
    setIntIn(kPlotSettingsPart, 73, int(rotation));
}

OdDbPlotSettings::PlotType OdDbPlotSettings::plotType() const
{
    const int type = intIn(kPlotSettingsPart, 74, kExtents);
    return type >= kDisplay && type <= kLayout ? PlotType(type) : kExtents;
}

void OdDbPlotSettings::setPlotType(PlotType type)
{
    setIntIn(kPlotSettingsPart, 74, int(type));
}

bool OdDbPlotSettings::plotCentered() const
{
    return (flags() & kPlotCentered) != 0;
}

void OdDbPlotSettings::setPlotCentered(bool centered)
{
    setFlag(kPlotCentered, centered);
}

bool OdDbPlotSettings::useStandardScale() const
{
    return (flags() & kUseStandardScale) != 0;
}

void OdDbPlotSettings::setUseStandardScale(bool use)
{
    setFlag(kUseStandardScale, use);
}

OdDbPlotSettings::StdScaleType OdDbPlotSettings::stdScaleType() const
{
    return StdScaleType(intIn(kPlotSettingsPart, 75, kScaleToFit));
}

void OdDbPlotSettings::setStdScaleType(StdScaleType type)
{
    setIntIn(kPlotSettingsPart, 75, int(type));
}

void OdDbPlotSettings::getCustomPrintScale(double &numerator, double &denominator) const
{
    numerator = doubleIn(kPlotSettingsPart, 142, 1.0);
    denominator = doubleIn(kPlotSettingsPart, 143, 1.0);
    // When either part is not above 0, or is NaN, both become 1, so the scale reads 1:1 rather
    // than pairing a valid part with a default.
    if (!(numerator > 0.0) || !(denominator > 0.0))
        numerator = denominator = 1.0;
}

void OdDbPlotSettings::setCustomPrintScale(double numerator, double denominator)
{
    if (!(numerator > 0.0) || !(denominator > 0.0))
        throw OdError(eInvalidInput, OdString(L"Both parts of a plot scale must be above 0."));
    setNumberIn(kPlotSettingsPart, 142, numerator);
    setNumberIn(kPlotSettingsPart, 143, denominator);
}

OdString OdDbPlotSettings::getCurrentStyleSheet() const
{
    return stringIn(kPlotSettingsPart, 7);
}

void OdDbPlotSettings::setCurrentStyleSheet(const OdString &fileName)
{
    setTextIn(kPlotSettingsPart, 7, fileName);
}

bool OdDbPlotSettings::modelType() const
{
    return (flags() & kModelType) != 0;
}

// --- Layouts -------------------------------------------------------------------

OdString OdDbLayout::getLayoutName() const
{
    return stringIn(kLayoutPart, 1);
}

void OdDbLayout::setLayoutName(const OdString &name)
{
    // All checks come before any change, so a rejected name leaves the record untouched.
    if (isModelLayout())
        throw OdError(eInvalidInput, OdString(L"The model layout cannot be renamed."));
    OdString trimmed = name;
    // Only the emptiness test uses the trimmed copy. The length test, the character test and the
    // stored name all use the name as given, surrounding spaces included.
    trimmed.trimLeft().trimRight();
    if (trimmed.isEmpty())
        throw OdError(eInvalidInput, OdString(L"A layout name cannot be empty."));
    if (name.getLength() > 255)
        throw OdError(eInvalidInput, OdString(L"A layout name has at most 255 characters."));
    for (int i = 0; i < name.getLength(); ++i)
        if (std::wcschr(L"<>/\\\":;?*|,=`", name[i]) || std::iswcntrl(wint_t(name[i])))
            throw OdError(eInvalidInput, OdString(L"A layout name cannot hold the characters <>/\\\":;?*|,=`."));
    // The comparison ignores case, so "model" and "MODEL" are refused too.
    if (sameName(name, modelLayoutName()))
        throw OdError(eInvalidInput, OdString(L"Only the model layout is named Model."));
    if (database()) {
        const OdArray<OdDbObjectId> ids = database()->layoutIds();
        // An entry that opens to this very object is skipped, so only other layouts count as
        // duplicates. The model layout in this list is already ruled out by the name check above.
        for (int i = 0; i < ids.size(); ++i) {
            OdDbLayoutPtr other = OdDbLayout::cast(ids[i].openObject());
            if (other.get() != this && other && sameName(other->getLayoutName(), name.c_str()))
                throw OdError(eInvalidInput, OdString(L"The drawing has a layout of that name already."));
        }
    }
    setTextIn(kLayoutPart, 1, name);
}

int OdDbLayout::getTabOrder() const
{
    return intIn(kLayoutPart, 71, 0);
}

OdDbObjectId OdDbLayout::getBlockTableRecordId() const
{
    // Group 330 of the layout part is the handle of its block table record. Without it, the id is
    // null.
    const OdString handle = stringIn(kLayoutPart, 330);
    return handle.isEmpty() ? OdDbObjectId() : OdDbObjectId(database(), handle);
}

bool OdDbLayout::isModelLayout() const
{
    // A layout is the model layout by its name alone, compared without case.
    return sameName(getLayoutName(), modelLayoutName());
}

// --- The database's layouts ------------------------------------------------------

OdDbObjectPtr OdDbDatabase::objectByHandle(const OdString &handle) const
{
    // A linear search: the stand-in's database keeps no index by handle.
    for (const OdDbObjectPtr &record : m_records)
        if (record->handle().iCompare(handle.c_str()) == 0)
            return record;
    // Made-up records are searched after the file's own, so a file record wins on the same handle.
    // Handles compare without case, and a miss gives a null pointer.
    for (const OdDbObjectPtr &record : m_madeUp)
        if (record->handle().iCompare(handle.c_str()) == 0)
            return record;
    return OdDbObjectPtr();
}

void OdDbDatabase::ensureModelLayout() const
{
    // Does its work once per database: after that, m_modelSpace stays set, either to the file's
    // model space or to the made-up one.
    if (!m_modelSpace.isNull())
        return;
    // The file's own model space, when it names a model layout that names it back.
    unsigned long long lastHandle = 0;
    // Tracks the highest hexadecimal handle seen so far, for numbering made-up records. A handle
    // that does not parse is passed over.
    for (const OdDbObjectPtr &record : m_records) {
        unsigned long long value = 0;
        if (handleValue(record->handle(), value))
            lastHandle = std::max(lastHandle, value);
        OdDbBlockTableRecordPtr space = OdDbBlockTableRecord::cast(record.get());
        if (space.isNull() || !sameName(space->getName(), OdDbBlockTableRecord::modelSpaceName()))
            continue;
        OdDbLayoutPtr layout = OdDbLayout::cast(space->getLayoutId().openObject());
        // The pair counts only when both links agree: the space's group 340 opens a layout named
        // Model whose group 330 points back at the space.
        if (!layout.isNull() && layout->isModelLayout() && layout->getBlockTableRecordId() == space->objectId()) {
            m_modelSpace = record;
            return;
        }
    }
    // $HANDSEED is read as the next free handle, so the seed minus 1 counts as used. Example: a
    // highest record handle of 1F and a seed of 30 give lastHandle 2F, a space handle of 30 and a
    // layout handle of 31.
    const OdDxfTagList seed = headerVariable(OdString(L"$HANDSEED"));
    unsigned long long seedValue = 0;
    if (!seed.empty() && handleValue(odDxfToString(seed.front().value), seedValue) && seedValue > 0)
        lastHandle = std::max(lastHandle, seedValue - 1);
    const std::string spaceHandle = handleText(lastHandle + 1);
    const std::string layoutHandle = handleText(lastHandle + 2);

    // const_cast lets the const getters that call this fill in the cached members and give the
    // made-up records their database.
    OdDbDatabase *self = const_cast<OdDbDatabase *>(this);
    OdDbObjectPtr space = OdRxObjectImpl<OdDbBlockTableRecord>::createObject().get();
    // Assigning m_tags directly bypasses setTags, so making up the records adds no undo step and
    // does not mark the drawing modified.
    space->m_tags = {{0, "BLOCK_RECORD"}, {5, spaceHandle},
                     {100, "AcDbSymbolTableRecord"}, {100, "AcDbBlockTableRecord"},
                     {2, "*Model_Space"}, {340, layoutHandle}};
    space->m_database = self;
    OdDbObjectPtr layout = OdRxObjectImpl<OdDbLayout>::createObject().get();
    // The made-up layout plots with kMadeUpModelFlags, 1172. It links to the space through group
    // 330, as the space links to it through 340, so the pair passes the same check as a file's own
    // pair.
    layout->m_tags = {{0, "LAYOUT"}, {5, layoutHandle}, {100, kPlotSettingsPart},
                      {1, ""}, {2, kDefaultDevice}, {4, kDefaultPaper},
                      {44, odDxfFromDouble(kDefaultPaperWidth)}, {45, odDxfFromDouble(kDefaultPaperHeight)},
                      {70, std::to_string(kMadeUpModelFlags)},
                      {72, std::to_string(int(OdDbPlotSettings::kMillimeters))},
                      {73, std::to_string(int(OdDbPlotSettings::k0degrees))},
                      {74, std::to_string(int(OdDbPlotSettings::kExtents))}, {7, ""},
                      {75, std::to_string(int(OdDbPlotSettings::kScaleToFit))}, {142, "1"}, {143, "1"},
                      {100, kLayoutPart}, {1, "Model"}, {70, "1"}, {71, "0"}, {330, spaceHandle}};
    layout->m_database = self;
    // The made-up pair is kept outside m_records, so the scans of m_records in layoutIds and
    // plotSettingsIds never see it, while objectByHandle still finds it.
    m_madeUp = {space, layout};
    m_modelSpace = space;
}

OdDbObjectId OdDbDatabase::getActiveLayoutBTRId() const
{
    // The active layout here is always the model space.
    ensureModelLayout();
    return m_modelSpace->objectId();
}

OdArray<OdDbObjectId> OdDbDatabase::layoutIds() const
{
    ensureModelLayout();
    // The model layout comes first and is taken from the space's group 340 rather than found by
    // scanning.
    const OdDbObjectId model = OdDbBlockTableRecord::cast(m_modelSpace.get())->getLayoutId();
    std::vector<OdDbLayoutPtr> sheets;
    for (const OdDbObjectPtr &record : m_records) {
        OdDbLayoutPtr layout = OdDbLayout::cast(record.get());
        // A second model layout of the file (one that no model space names) is left out.
        if (!layout.isNull() && !layout->isModelLayout())
            sheets.push_back(layout);
    }
    // Stable sort: layouts with the same tab order keep their order in the file.
    std::stable_sort(sheets.begin(), sheets.end(), [](const OdDbLayoutPtr &a, const OdDbLayoutPtr &b) {
        return a->getTabOrder() < b->getTabOrder();
    });
    OdArray<OdDbObjectId> ids;
    ids.append(model);
    for (const OdDbLayoutPtr &sheet : sheets)
        ids.append(sheet->objectId());
    return ids;
}

OdArray<OdDbObjectId> OdDbDatabase::plotSettingsIds() const
{
    OdArray<OdDbObjectId> ids;
    for (const OdDbObjectPtr &record : m_records)
        if (record->isA() == OdDbPlotSettings::desc())
            ids.append(record->objectId());
    return ids;
}
