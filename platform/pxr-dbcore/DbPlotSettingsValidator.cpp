/*
 * Keeps the lists of plot devices, their papers and plot style tables, and checks each change to
 * plot settings against them before handing it to the settings' own setter. A null settings
 * pointer raises eNullObjectPointer first, and a refusal raises OdError eInvalidInput before
 * anything is written. setCanonicalMediaName goes through setPlotCfgName with the settings'
 * current device, so both share one path for picking a paper and copying its size. One
 * process-wide instance serves as the default.
 */
#include "DbPlotSettingsValidator.h"

#include <cmath>

OD_RX_DEFINE_MEMBERS(OdDbPlotSettingsValidator, OdRxObject, L"OdDbPlotSettingsValidator")

namespace {

// Every refusal goes through here, so each one carries eInvalidInput and a readable reason.
[[noreturn]] void refuse(const wchar_t *why)
{
    throw OdError(eInvalidInput, OdString(why));
}

void checkSettings(const OdDbPlotSettings *settings)
{
    if (!settings)
        throw OdError(eNullObjectPointer);
}

} // namespace

OdDbPlotSettingsValidator::OdDbPlotSettingsValidator()
{
    // The default list is device None with one 210 by 297 millimetre paper, so a fresh validator
    // can accept settings that name None.
    Device none;
    none.name = OdString(L"None");
    Media media;
    media.canonicalName = OdString(L"none_user_media");
    media.width = 210.0;
    media.height = 297.0;
    none.media.push_back(media);
    m_devices.push_back(none);
}

void OdDbPlotSettingsValidator::setDevices(const std::vector<Device> &devices)
{
    // Replaces the whole list, so the None device is dropped unless the new list has it too.
    m_devices = devices;
}

void OdDbPlotSettingsValidator::setPlotStyleSheets(const OdArray<OdString> &styleSheets)
{
    m_styleSheets = styleSheets;
}

const OdDbPlotSettingsValidator::Device *OdDbPlotSettingsValidator::findDevice(const OdString &name) const
{
    for (const Device &device : m_devices)
        if (device.name.iCompare(name.c_str()) == 0)
            return &device;
    return nullptr;
}

OdArray<OdString> OdDbPlotSettingsValidator::plotDeviceList()
{
    OdArray<OdString> names;
    for (const Device &device : m_devices)
        names.append(device.name);
    return names;
}

OdArray<OdString> OdDbPlotSettingsValidator::canonicalMediaNameList(const OdDbPlotSettings *settings)
{
    checkSettings(settings);
    OdArray<OdString> names;
    // An unknown device gives an empty list, not an error.
    if (const Device *device = findDevice(settings->getPlotCfgName()))
        for (const Media &media : device->media)
            names.append(media.canonicalName);
    return names;
}

OdString OdDbPlotSettingsValidator::getLocaleMediaName(const OdDbPlotSettings *, const OdString &canonicalName)
{
    OdString name = canonicalName;
    // Example: "none_user_media" becomes "none user media". The settings are not consulted.
    for (int i = 0; i < name.getLength(); ++i)
        if (name[i] == L'_')
            name.setAt(i, L' ');
    return name;
}

OdArray<OdString> OdDbPlotSettingsValidator::plotStyleSheetList()
{
    return m_styleSheets;
}

void OdDbPlotSettingsValidator::setPlotCfgName(OdDbPlotSettings *settings, const OdString &deviceName,
                                               const OdString &mediaName)
{
    checkSettings(settings);
    const Device *device = findDevice(deviceName);
    if (!device)
        refuse(L"The validator knows no such plot device.");
    // An empty mediaName stands for the paper the settings already name.
    const OdString wanted = mediaName.isEmpty() ? settings->getCanonicalMediaName() : mediaName;
    const Media *chosen = nullptr;
    // Paper names match with case. The loop does not stop early, so among duplicate names the last
    // one listed is chosen.
    for (const Media &media : device->media)
        if (media.canonicalName.compare(wanted.c_str()) == 0)
            chosen = &media;
    // A paper the device does not list is kept by the size the settings store
    // for it (a drawing's page setup written for another device).
    if (!chosen && wanted.compare(settings->getCanonicalMediaName().c_str()) == 0 && settings->hasPlotPaperSize()) {
        // Only the device changes here; the stored paper name, size and units stay.
        settings->setPlotCfgName(device->name);
        return;
    }
    // The device's first paper is a fallback only when no paper was asked for; a named paper the
    // device lacks is refused below.
    if (!chosen && mediaName.isEmpty() && !device->media.empty())
        chosen = &device->media.front();
    if (!chosen)
        refuse(L"The plot device offers no such paper.");
    // Nothing has been written before this point, so every refusal above leaves the settings
    // unchanged.
    settings->setPlotCfgName(device->name);
    settings->setCanonicalMediaName(chosen->canonicalName);
    // The size is stored in millimetres: an 8.5 by 11 inch paper becomes 215.9 by 279.4.
    // Millimetre and pixel sizes pass through unscaled.
    const double toMm = chosen->units == OdDbPlotSettings::kInches ? 25.4 : 1.0;
    settings->setPlotPaperSize(chosen->width * toMm, chosen->height * toMm);
    // A pixel paper leaves the settings' paper units as they were.
    if (chosen->units != OdDbPlotSettings::kPixels)
        settings->setPlotPaperUnits(chosen->units);
}

void OdDbPlotSettingsValidator::setCanonicalMediaName(OdDbPlotSettings *settings, const OdString &mediaName)
{
    checkSettings(settings);
    // Refused here because in setPlotCfgName an empty name means "keep the current paper".
    if (mediaName.isEmpty())
        refuse(L"A paper needs a name.");
    setPlotCfgName(settings, settings->getPlotCfgName(), mediaName);
}

void OdDbPlotSettingsValidator::setPlotType(OdDbPlotSettings *settings, OdDbPlotSettings::PlotType type)
{
    checkSettings(settings);
    // The range check also catches integers cast into the enum.
    if (type < OdDbPlotSettings::kDisplay || type > OdDbPlotSettings::kLayout)
        refuse(L"No such plot area.");
    settings->setPlotType(type);
}

void OdDbPlotSettingsValidator::setPlotOrigin(OdDbPlotSettings *settings, double x, double y)
{
    checkSettings(settings);
    // isfinite refuses both infinities and NaN.
    if (!std::isfinite(x) || !std::isfinite(y))
        refuse(L"The plot offset must be a finite number.");
    settings->setPlotOrigin(x, y);
}

void OdDbPlotSettingsValidator::setPlotCentered(OdDbPlotSettings *settings, bool centered)
{
    checkSettings(settings);
    settings->setPlotCentered(centered);
}

void OdDbPlotSettingsValidator::setPlotRotation(OdDbPlotSettings *settings, OdDbPlotSettings::PlotRotation rotation)
{
    checkSettings(settings);
    if (rotation < OdDbPlotSettings::k0degrees || rotation > OdDbPlotSettings::k270degrees)
        refuse(L"No such rotation.");
    settings->setPlotRotation(rotation);
}

void OdDbPlotSettingsValidator::setPlotPaperUnits(OdDbPlotSettings *settings, OdDbPlotSettings::PlotPaperUnits units)
{
    checkSettings(settings);
    if (units < OdDbPlotSettings::kInches || units > OdDbPlotSettings::kPixels)
        refuse(L"No such paper units.");
    settings->setPlotPaperUnits(units);
}

void OdDbPlotSettingsValidator::setStdScaleType(OdDbPlotSettings *settings, OdDbPlotSettings::StdScaleType type)
{
    checkSettings(settings);
    if (type < OdDbPlotSettings::kScaleToFit || type > OdDbPlotSettings::k1and1_2in_1ft)
        refuse(L"No such standard scale.");
    settings->setStdScaleType(type);
    settings->setUseStandardScale(true);
}

void OdDbPlotSettingsValidator::setUseStandardScale(OdDbPlotSettings *settings, bool use)
{
    checkSettings(settings);
    settings->setUseStandardScale(use);
}

void OdDbPlotSettingsValidator::setCustomPrintScale(OdDbPlotSettings *settings, double numerator, double denominator)
{
    checkSettings(settings);
    // Zero or negative parts are refused, so scales such as 1:0 or -1:48 never reach the settings.
    if (!std::isfinite(numerator) || !std::isfinite(denominator) || !(numerator > 0.0) || !(denominator > 0.0))
        refuse(L"Both parts of a plot scale must be finite numbers above 0.");
    settings->setCustomPrintScale(numerator, denominator);
}

void OdDbPlotSettingsValidator::setCurrentStyleSheet(OdDbPlotSettings *settings, const OdString &styleSheet)
{
    checkSettings(settings);
    if (!styleSheet.isEmpty()) {
        bool known = false;
        // Table names match without case. The name is stored as the caller gave it, not as the
        // list spells it.
        for (int i = 0; i < m_styleSheets.size() && !known; ++i)
            known = m_styleSheets[i].iCompare(styleSheet.c_str()) == 0;
        if (!known)
            refuse(L"The validator offers no such plot style table.");
    }
    settings->setCurrentStyleSheet(styleSheet);
}

void OdDbPlotSettingsValidator::setPlotViewName(OdDbPlotSettings *settings, const OdString &viewName)
{
    checkSettings(settings);
    settings->setPlotViewName(viewName);
}

void OdDbPlotSettingsValidator::setPlotWindowArea(OdDbPlotSettings *settings, double xmin, double ymin, double xmax,
                                                  double ymax)
{
    checkSettings(settings);
    // Only finiteness is checked; corners in either order are stored as they stand.
    if (!std::isfinite(xmin) || !std::isfinite(ymin) || !std::isfinite(xmax) || !std::isfinite(ymax))
        refuse(L"The plot window must have finite corners.");
    settings->setPlotWindowArea(xmin, ymin, xmax, ymax);
}

OdDbPlotSettingsValidator *odDefaultPlotSettingsValidator()
{
    // A function-local static, built on the first call and destroyed at program exit, so callers
    // never release it.
    static OdStaticRxObject<OdDbPlotSettingsValidator> validator;
    return &validator;
}
