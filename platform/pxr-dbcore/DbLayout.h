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
    // Standard scales (group 75): 0 fits the area to the paper, 1 to 34 are named scales.
    enum StdScaleType {
        kScaleToFit = 0, k1_128in_1ft, k1_64in_1ft, k1_32in_1ft, k1_16in_1ft, k3_32in_1ft, k1_8in_1ft,
        k3_16in_1ft, k1_4in_1ft, k3_8in_1ft, k1_2in_1ft, k3_4in_1ft, k1in_1ft, k3in_1ft, k6in_1ft, k1ft_1ft,
        k1_1, k1_2, k1_4, k1_5, k1_8, k1_10, k1_16, k1_20, k1_30, k1_40, k1_50, k1_100, k2_1, k4_1, k8_1,
        k10_1, k100_1, k1000_1, k1and1_2in_1ft
    };
    // How shaded viewports are plotted (group 76) and at what resolution (group 77).
    enum ShadePlotType { kAsDisplayed = 0, kWireframe = 1, kHidden = 2, kRendered = 3 };
    enum ShadePlotResLevel { kDraft = 0, kPreview = 1, kNormal = 2, kPresentation = 3, kMaximum = 4, kCustom = 5 };
    // Bits of group 70.
    enum PlotFlags {
        kPlotViewportBorders = 1, kShowPlotStyles = 2, kPlotCentered = 4, kPlotHiddenLines = 8,
        kUseStandardScale = 16, kPlotPlotStyles = 32, kScaleLineweights = 64, kPrintLineweights = 128,
        kDrawViewportsFirst = 512, kModelType = 1024
    };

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
    // True when the record gives the paper's size itself (groups 44 and 45, both above 0).
    bool hasPlotPaperSize() const;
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

    // Where the plot starts on the paper, in millimetres (groups 46, 47).
    void getPlotOrigin(double &x, double &y) const;
    void setPlotOrigin(double x, double y);
    // The window a "Window" plot shows, in drawing units (groups 48, 49, 140, 141).
    void getPlotWindowArea(double &xmin, double &ymin, double &xmax, double &ymax) const;
    void setPlotWindowArea(double xmin, double ymin, double xmax, double ymax);
    // The named view a "View" plot shows (group 6).
    OdString getPlotViewName() const;
    void setPlotViewName(const OdString &viewName);
    ShadePlotType shadePlot() const; // group 76
    void setShadePlot(ShadePlotType type);
    ShadePlotResLevel shadePlotResLevel() const; // group 77
    void setShadePlotResLevel(ShadePlotResLevel level);
    // Dots per inch of the custom resolution level (group 78); 300 without one.
    int shadePlotCustomDPI() const;
    void setShadePlotCustomDPI(int dpi);
    // Flags of group 70 by name.
    bool printLineweights() const;
    void setPrintLineweights(bool on);
    bool plotPlotStyles() const;
    void setPlotPlotStyles(bool on);
    bool showPlotStyles() const;
    void setShowPlotStyles(bool on);
    bool drawViewportsFirst() const;
    void setDrawViewportsFirst(bool on);
    bool plotHidden() const;
    void setPlotHidden(bool on);
    bool scaleLineweights() const;
    void setScaleLineweights(bool on);

    // Takes over every plot value of `other` (its AcDbPlotSettings part, name
    // included), its names re-encoded in this record's code page; the
    // record's own groups (kind, handle, layout part) stay.
    // Raises OdError eNullObjectPointer for null.
    void copyFrom(const OdDbPlotSettings *other);
    // Adds these settings, which must belong to no drawing yet, to the
    // drawing's plot-settings dictionary under their name, their names
    // re-encoded in the drawing's code page. Raises OdError
    // eInvalidInput, with nothing added, for a layout, for settings of a
    // drawing, for an empty name and for a name the dictionary holds already
    // (compared without case).
    void addToPlotSettingsDict(OdDbDatabase *database);

protected:
    // Whether the tag is the marker "100 `subclass`" (odDxfWithoutEndCrs).
    static bool isMarker(const OdDxfTag &tag, const char *subclass);
    // The index of the first group `code` in the part after "100 `subclass`"
    // up to the next group 100 (the whole list when the marker is missing), or -1.
    int findIn(const char *subclass, int code) const;
    // That group's value, or the fallback without one.
    OdString stringIn(const char *subclass, int code, const OdString &fallback = OdString()) const;
    int intIn(const char *subclass, int code, int fallback) const;
    double doubleIn(const char *subclass, int code, double fallback) const;
    // Sets that group's value, adding the group (and the part) when missing.
    void setIn(const char *subclass, int code, const std::string &value);
    // Set that group to `text` in the record's code page, or to the number; a
    // group that reads as that already is left as it stands (its bytes as the
    // file has them: "\U+00e9", "297.00").
    void setTextIn(const char *subclass, int code, const OdString &text);
    void setIntIn(const char *subclass, int code, int value);
    void setNumberIn(const char *subclass, int code, double value);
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
