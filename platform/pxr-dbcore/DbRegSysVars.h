// The registry system variables that the application keeps between runs, as one
// list of (name, C++ type, type code, default) from which the platform's stored
// values, getters and setters and the application's load, save and reset are made.
#pragma once

#include "OdString.h"

namespace OdDb {
// Lineweights in hundredths of a millimetre, and the three special ones.
enum LineWeight : int {
    // The three negative values are not widths: they take the width from the layer, the block or
    // the default lineweight. Only values of 0 and above count hundredths of a millimetre. In the
    // list below, LWDEFAULT holds one of these values as a type 5010 (32-bit integer), with
    // kLnWt025 as its default.
    kLnWtByLayer = -1, kLnWtByBlock = -2, kLnWtByLwDefault = -3,
    // The digits in each name are the width it stands for, so kLnWt009 is 9, that is 0.09 mm, and
    // kLnWt018 is 0.18 mm. The values rise but are not evenly spaced, and a width between two of
    // them, such as 10, has no name.
    kLnWt000 = 0, kLnWt005 = 5, kLnWt009 = 9, kLnWt013 = 13, kLnWt015 = 15, kLnWt018 = 18, kLnWt020 = 20,
    // The steps widen as the values grow: 25 to 30 to 35 to 40, then 50, 53 and 60. So kLnWt053 is
    // 0.53 mm.
    kLnWt025 = 25, kLnWt030 = 30, kLnWt035 = 35, kLnWt040 = 40, kLnWt050 = 50, kLnWt053 = 53, kLnWt060 = 60,
    // kLnWt106 is 1.06 mm, between kLnWt100 at 1.00 mm and kLnWt120 at 1.20 mm.
    kLnWt070 = 70, kLnWt080 = 80, kLnWt090 = 90, kLnWt100 = 100, kLnWt106 = 106, kLnWt120 = 120,
    // kLnWt211, at 2.11 mm, is the largest value in the list, just above kLnWt200 at 2.00 mm.
    kLnWt140 = 140, kLnWt158 = 158, kLnWt200 = 200, kLnWt211 = 211
};
// How proxy entities are shown.
enum ProxyImage : int { kProxyNotShow = 0, kProxyShow = 1, kProxyBoundingBox = 2 };
} // namespace OdDb

// Type codes of the list: 280 8-bit integer, 290 bool, 5001 double,
// 5003 16-bit integer, 5005 text, 5010 32-bit integer.
#define OD_REG_SYSVARS(X) \
    X(PLOTTRANSPARENCYOVERRIDE, OdUInt16, 5003, OdUInt16(1)) \
    X(ATTREQ, bool, 290, true) \
    X(ATTDIA, bool, 290, false) \
    X(BLIPMODE, bool, 290, false) \
    X(DELOBJ, bool, 290, true) \
    X(FILEDIA, bool, 290, true) \
    X(COORDS, OdInt16, 5003, OdInt16(1)) \
    X(DRAGMODE, OdInt16, 5003, OdInt16(2)) \
    X(OSMODE, OdInt16, 5003, OdInt16(37)) \
    X(PICKFIRST, bool, 290, true) \
    X(PICKBOX, OdInt16, 5003, OdInt16(3)) \
    X(APERTURE, OdInt16, 5003, OdInt16(10)) \
    X(PICKADD, OdInt16, 5003, OdInt16(2)) \
    X(PICKSTYLE, OdInt16, 5003, OdInt16(1)) \
    X(LWDISPSCALE, double, 5001, 0.55) \
    X(LWDEFAULT, OdDb::LineWeight, 5010, OdDb::kLnWt025) \
    X(FONTALT, OdString, 5005, OdString(L"simplex.shx")) \
    X(PLINETYPE, OdInt16, 5003, OdInt16(2)) \
    X(PLINEREVERSEWIDTHS, bool, 290, false) \
    X(PROXYSHOW, OdDb::ProxyImage, 5010, OdDb::kProxyShow) \
    X(TEXTFILL, bool, 290, true) \
    X(GRIPHOVER, OdInt16, 5003, OdInt16(3)) \
    X(GRIPOBJLIMIT, OdInt16, 5003, OdInt16(100)) \
    X(GRIPTIPS, OdInt16, 5003, OdInt16(1)) \
    X(HPASSOC, OdInt16, 5003, OdInt16(1)) \
    X(LOCALROOTPREFIX, OdString, 5005, OdString()) \
    X(LOGFILEMODE, OdInt16, 5003, OdInt16(0)) \
    X(MAXHATCHDENSITY, OdUInt32, 5010, OdUInt32(100000)) \
    X(SILHGENMODE, OdInt16, 5003, OdInt16(0)) \
    X(SMOOTHMESHCONVERT, OdInt16, 5003, OdInt16(0)) \
    X(SILHWIDTH, OdInt16, 5003, OdInt16(-4)) \
    X(FIELDDISPLAY, OdInt16, 5003, OdInt16(1)) \
    X(UCSVIEW, OdInt16, 5003, OdInt16(1)) \
    X(GRIPBLOCK, OdInt16, 5003, OdInt16(0)) \
    X(GRIPCOLOR, OdInt16, 5003, OdInt16(160)) \
    X(GRIPCONTOUR, OdInt16, 5003, OdInt16(251)) \
    X(GRIPDYNCOLOR, OdInt16, 5003, OdInt16(140)) \
    X(GRIPHOT, OdInt16, 5003, OdInt16(1)) \
    X(GRIPS, OdInt16, 5003, OdInt16(1)) \
    X(GRIPSIZE, OdInt16, 5003, OdInt16(5)) \
    X(SAVEFIDELITY, OdInt16, 5003, OdInt16(1)) \
    X(DWFOSNAP, bool, 290, true) \
    X(DGNOSNAP, bool, 290, true) \
    X(OLEQUALITY, OdUInt8, 280, OdUInt8(3)) \
    X(OLEHIDE, OdInt8, 280, OdInt8(0)) \
    X(ISAVEPERCENT, OdInt16, 5003, OdInt16(50)) \
    X(DEMANDLOAD, OdInt16, 5003, OdInt16(3)) \
    X(LAYLOCKFADECTL, OdInt16, 5003, OdInt16(50)) \
    X(THUMBSIZE, OdInt16, 5003, OdInt16(3)) \
    X(PUBLISHHATCH, OdInt16, 5003, OdInt16(1)) \
    X(OPENPARTIAL, OdInt16, 5003, OdInt16(1)) \
    X(DGNIMPORTMAX, double, 5001, 0.0) \
    X(PLINECONVERTMODE, OdInt16, 5003, OdInt16(0)) \
    X(PDFOSNAP, bool, 290, true) \
    X(XFADECTL, OdInt16, 5003, OdInt16(50)) \
    X(XDWGFADECTL, OdInt16, 5003, OdInt16(50)) \
    X(PARAMETERCOPYMODE, OdInt16, 5003, OdInt16(1)) \
    X(OBJECTISOLATIONMODE, OdInt16, 5003, OdInt16(0)) \
    X(ARRAYTYPE, OdInt16, 5003, OdInt16(0)) \
    X(POINTCLOUDAUTOUPDATE, OdInt16, 5003, OdInt16(1)) \
    X(POINTCLOUDDENSITY, OdInt16, 5003, OdInt16(15)) \
    X(POINTCLOUDLOCK, OdInt16, 5003, OdInt16(0)) \
    X(POINTCLOUDRTDENSITY, OdInt16, 5003, OdInt16(5)) \
    X(ARRAYASSOCIATIVITY, OdInt16, 5003, OdInt16(1)) \
    X(POINTCLOUDBOUNDARY, OdInt16, 5003, OdInt16(1)) \
    X(POINTCLOUDPOINTMAX, OdUInt32, 5010, OdUInt32(1500000)) \
    X(TEXTALIGNMODE, OdInt16, 5003, OdInt16(9)) \
    X(LINESMOOTHING, OdInt16, 5003, OdInt16(0)) \
    X(HPLINETYPE, OdInt16, 5003, OdInt16(0)) \
    X(HPGAPTOL, double, 5001, 0.0) \
    X(POINTCLOUDPOINTMAXLEGACY, OdInt32, 5010, OdInt32(1500000)) \
    X(POINTCLOUDLOD, OdInt16, 5003, OdInt16(10)) \
    X(REVCLOUDCREATEMODE, OdInt16, 5003, OdInt16(1)) \
    X(REVCLOUDGRIPS, OdInt16, 5003, OdInt16(1)) \
    X(LTGAPSELECTION, bool, 290, false) \
    X(SELECTIONEFFECTCOLOR, OdInt16, 5003, OdInt16(0)) \
    X(SELECTIONEFFECT, OdInt16, 5003, OdInt16(1)) \
    X(IMAGEHLT, OdInt16, 5003, OdInt16(0)) \
    X(HPMAXCONTOURPOINTS, OdUInt32, 5010, OdUInt32(100000)) \
    X(HPCUTPOINTSLIMIT, OdUInt32, 5010, OdUInt32(7500)) \
    X(HPSMOOTHEVALUATE, OdInt16, 5003, OdInt16(0)) \
    X(HPNEWDRAW, bool, 290, true) \
    X(SAVEROUNDTRIP, bool, 290, true) \
    X(R12SaveDeviation, double, 5001, 0.0) \
    X(R12SaveAccuracy, OdInt16, 5003, OdInt16(8)) \
    X(AcisSaveAsMode, OdInt16, 5003, OdInt16(0)) \
    X(AcisProxyMode, OdInt8, 280, OdInt8(1)) \
    X(PLINECACHE, bool, 290, false) \
    X(DxfTextAdjustAlignment, bool, 290, false) \
    X(RecomputeDimBlocksRequired, bool, 290, true) \
    X(AllowSavingEmptyAcisObjects, bool, 290, false) \
    X(RestoreHatchFromBlkRef, bool, 290, true) \
    X(MtMode, OdInt16, 5003, OdInt16(1)) \
    X(NegativeHandlesReserved, bool, 290, false) \
    X(VerticalApplicationsMode, OdUInt32, 5010, OdUInt32(0xFFFFFFFBu)) \
    X(EnableAcisAudit, bool, 290, false) \
    X(HonourLockedLayer, bool, 290, false) \
    X(TableIndicator, bool, 290, true) \
    X(TableLinkIndicator, bool, 290, true) \
    X(TableSelectIndicator, bool, 290, true) \
    X(TableIndicatorColor, OdUInt32, 5010, OdUInt32(0xC2ADADADu)) \
    X(FieldIndicatorColor, OdUInt32, 5010, OdUInt32(0xC2C0C0C0u)) \
    X(PDFIMPORTIMAGEPATH, OdString, 5005, OdString()) \
    X(PartialViewingMode, bool, 290, false) \
    X(LineType3dPline, bool, 290, false) \
    X(XREFREGAPPCTL, OdInt16, 5003, OdInt16(0)) \
    X(TRACEPAPERCTL, OdUInt8, 280, OdUInt8(20)) \
    X(TRACEFADECTL, OdUInt8, 280, OdUInt8(40)) \
    X(TRACEOSNAP, OdUInt8, 280, OdUInt8(0))
