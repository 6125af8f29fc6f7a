// Layouts of a drawing: the block table records that hold a space, the plot
// settings of a sheet (named page setups) and the layouts that tie the two together.
#pragma once

#include "DbObjectId.h"

// A record of the BLOCK_RECORD table; "*Model_Space" holds the model space.
class ODSDK_EXPORT OdDbBlockTableRecord : public OdDbSymbolTableRecord
{
    OD_RX_DECLARE_MEMBERS(OdDbBlockTableRecord)
public:
    static const OdChar *modelSpaceName() { return L"*Model_Space"; }
    // Group 340: the layout that shows this space; null when the record has none.
    OdDbObjectId getLayoutId() const;
    // True for "*Model_Space" and the paper spaces ("*Paper_Space...").
    bool isLayout() const;
};
typedef OdSmartPtr<OdDbBlockTableRecord> OdDbBlockTableRecordPtr;

// How a sheet is plotted: the device, the paper and its size, the area, the
// scale, centring, rotation and plot style table. A PLOTSETTINGS record (a
// named page setup) or the first part of a LAYOUT record. Values come from
// the record's groups after "100 AcDbPlotSettings"; a value the record does
// not have reads as its default (no device, ISO A4 portrait in millimetres,
// the drawing's extents scaled to fit and centred). Setters change the
// record's groups through setTags, so they are undoable for records of the file.
class ODSDK_EXPORT OdDbPlotSettings : public OdDbObject
{
    OD_RX_DECLARE_MEMBERS(OdDbPlotSettings)
public:
    enum PlotPaperUnits { kInches = 0, kMillimeters = 1, kPixels = 2 };
    enum PlotRotation { k0degrees = 0, k90degrees = 1, k180degrees = 2, k270degrees = 3 };
    enum PlotType { kDisplay = 0, kExtents = 1, kLimits = 2, kView = 3, kWindow = 4, kLayout = 5 };
    // Standard scales; only the ones the stand-in names are listed.
    enum StdScaleType { kScaleToFit = 0, k1_1 = 16 };
    // Bits of group 70.
    enum PlotFlags { kPlotCentered = 4, kUseStandardScale = 16, kModelType = 1024 };

    // The name of the page setup (group 1); empty for an unnamed one.
    OdString getPlotSettingsName() const;
    void setPlotSettingsName(const OdString &name);
    // The plot device (group 2); "None" for no device.
    OdString getPlotCfgName() const;
    void setPlotCfgName(const OdString &device);
    // The paper's name (group 4).
    OdString getCanonicalMediaName() const;
    void setCanonicalMediaName(const OdString &paper);
    // The paper's width and height in millimetres as it lies unrotated (groups 44, 45).
    void getPlotPaperSize(double &width, double &height) const;
    // Raises OdError eInvalidInput, with nothing changed, unless both are above 0.
    void setPlotPaperSize(double width, double height);
    PlotPaperUnits plotPaperUnits() const; // group 72
    void setPlotPaperUnits(PlotPaperUnits units);
    PlotRotation plotRotation() const; // group 73
    void setPlotRotation(PlotRotation rotation);
    PlotType plotType() const; // group 74
    void setPlotType(PlotType type);
    bool plotCentered() const;
    void setPlotCentered(bool centered);
    // Scale to fit is the standard scale kScaleToFit with the standard scale in use.
    bool useStandardScale() const;
    void setUseStandardScale(bool use);
    StdScaleType stdScaleType() const; // group 75
    void setStdScaleType(StdScaleType type);
    bool isScaleToFit() const { return useStandardScale() && stdScaleType() == kScaleToFit; }
    // Paper units per drawing units (groups 142, 143), used without a standard scale.
    void getCustomPrintScale(double &numerator, double &denominator) const;
    // Raises OdError eInvalidInput, with nothing changed, unless both are above 0.
    void setCustomPrintScale(double numerator, double denominator);
    // The plot style table's file name (group 7); empty for none.
    OdString getCurrentStyleSheet() const;
    void setCurrentStyleSheet(const OdString &fileName);
    // Set for the model layout and page setups made for model space.
    bool modelType() const;

protected:
    // The index of the first group `code` in the part after "100 `subclass`"
    // up to the next group 100 (the whole list when the marker is missing), or -1.
    int findIn(const char *subclass, int code) const;
    // That group's value, or the fallback without one.
    OdString stringIn(const char *subclass, int code, const OdString &fallback = OdString()) const;
    int intIn(const char *subclass, int code, int fallback) const;
    double doubleIn(const char *subclass, int code, double fallback) const;
    // Sets that group's value, adding the group (and the part) when missing.
    void setIn(const char *subclass, int code, const std::string &value);
    int flags() const;
    void setFlag(int bit, bool on);
};
typedef OdSmartPtr<OdDbPlotSettings> OdDbPlotSettingsPtr;

// A sheet of the drawing: its plot settings, its name and the block table
// record of its space. The model layout is named "Model" and cannot be renamed.
class ODSDK_EXPORT OdDbLayout : public OdDbPlotSettings
{
    OD_RX_DECLARE_MEMBERS(OdDbLayout)
public:
    static const OdChar *modelLayoutName() { return L"Model"; }

    // Group 1 after "100 AcDbLayout".
    OdString getLayoutName() const;
    // Renames the layout. Raises OdError eInvalidInput, with nothing changed,
    // for the model layout, for an empty name or one with characters a layout
    // name cannot hold (<>/\":;?*|,=`), for a name longer than 255 characters
    // and for the name of another layout of the drawing (compared without case).
    void setLayoutName(const OdString &name);
    // Group 71: the tab's place, 0 for the model layout.
    int getTabOrder() const;
    // Group 330 after "100 AcDbLayout".
    OdDbObjectId getBlockTableRecordId() const;
    // True when this is the model layout.
    bool isModelLayout() const;
};
typedef OdSmartPtr<OdDbLayout> OdDbLayoutPtr;
