// Checks and sets the plot settings of layouts: the platform's default
// validator, which plotting libraries replace with their own.
#pragma once

#include "DbLayout.h"
#include "OdArray.h"
#include "RxObject.h"

#include <vector>

// Every change goes through a validator so that the settings only ever name a
// device it knows, a paper that device offers and a plot style table it
// lists. The lists are the validator's: the platform's own knows the device
// "None" with its one paper "none_user_media"; a plotting library hands it
// longer ones with setDevices and setPlotStyleSheets. Setters raise OdError
// eInvalidInput, with the settings unchanged, for what they refuse.
class ODSDK_EXPORT OdDbPlotSettingsValidator : public OdRxObject
{
    OD_RX_DECLARE_MEMBERS(OdDbPlotSettingsValidator)
public:
    // A paper: canonical name as settings keep it, size as it lies unrotated
    // in its own units, and those units.
    struct Media
    {
        OdString canonicalName;
        double width = 0.0;
        double height = 0.0;
        OdDbPlotSettings::PlotPaperUnits units = OdDbPlotSettings::kMillimeters;
    };
    // A plot device and the papers it offers, in the order shown.
    struct Device
    {
        OdString name;
        std::vector<Media> media;
    };

    OdDbPlotSettingsValidator();

    // The names of the plot devices the validator knows.
    virtual OdArray<OdString> plotDeviceList();
    // The canonical names of the papers of the settings' device.
    virtual OdArray<OdString> canonicalMediaNameList(const OdDbPlotSettings *settings);
    // The name a person reads: underscores become blanks ("ISO A4 (210.00 x 297.00 MM)").
    virtual OdString getLocaleMediaName(const OdDbPlotSettings *settings, const OdString &canonicalName);
    // The plot style table files the validator offers.
    virtual OdArray<OdString> plotStyleSheetList();
    // Reads the lists again; the platform's own has nothing to re-read.
    virtual void refreshLists(const OdDbPlotSettings *settings) {}

    // Sets device and paper. An empty paper keeps the settings' paper when the
    // device offers it, else takes the device's first. The paper's size and
    // units come along. The settings' own paper is kept, with the size they
    // store, also where the device does not offer it.
    virtual void setPlotCfgName(OdDbPlotSettings *settings, const OdString &device,
                                const OdString &mediaName = OdString());
    virtual void setCanonicalMediaName(OdDbPlotSettings *settings, const OdString &mediaName);
    virtual void setPlotType(OdDbPlotSettings *settings, OdDbPlotSettings::PlotType type);
    // Refuses values that are not finite.
    virtual void setPlotOrigin(OdDbPlotSettings *settings, double x, double y);
    virtual void setPlotCentered(OdDbPlotSettings *settings, bool centered);
    virtual void setPlotRotation(OdDbPlotSettings *settings, OdDbPlotSettings::PlotRotation rotation);
    virtual void setPlotPaperUnits(OdDbPlotSettings *settings, OdDbPlotSettings::PlotPaperUnits units);
    // Refuses types outside 0 to 34; switches the standard scale on.
    virtual void setStdScaleType(OdDbPlotSettings *settings, OdDbPlotSettings::StdScaleType type);
    virtual void setUseStandardScale(OdDbPlotSettings *settings, bool use);
    // Refuses parts that are not finite or not above 0.
    virtual void setCustomPrintScale(OdDbPlotSettings *settings, double numerator, double denominator);
    // An empty name sets no table; any other must be one of plotStyleSheetList.
    virtual void setCurrentStyleSheet(OdDbPlotSettings *settings, const OdString &styleSheet);
    virtual void setPlotViewName(OdDbPlotSettings *settings, const OdString &viewName);
    virtual void setPlotWindowArea(OdDbPlotSettings *settings, double xmin, double ymin, double xmax, double ymax);

    // The lists the validator works from.
    void setDevices(const std::vector<Device> &devices);
    const std::vector<Device> &devices() const { return m_devices; }
    void setPlotStyleSheets(const OdArray<OdString> &styleSheets);

protected:
    // The device of that name (compared without case), or null.
    const Device *findDevice(const OdString &name) const;

private:
    std::vector<Device> m_devices;
    OdArray<OdString> m_styleSheets;
};
typedef OdSmartPtr<OdDbPlotSettingsValidator> OdDbPlotSettingsValidatorPtr;

// The platform's own validator (static; reference counting does nothing).
ODSDK_EXPORT OdDbPlotSettingsValidator *odDefaultPlotSettingsValidator();
