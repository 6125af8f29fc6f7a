// The font services an application registers in the system registry under
// "OdDbFontServices": they describe the TrueType font of a file.
#pragma once

#include "RxObject.h"
#include "TtfDescriptor.h"

class ODSDK_EXPORT OdFontServices : public OdRxObject
{
    OD_RX_DECLARE_MEMBERS(OdFontServices)
public:
    // Fills `descriptor` with the face and style of the font file `path`;
    // false when the file is not a font these services read.
    virtual bool getTtfDescriptor(const OdString &path, OdTtfDescriptor &descriptor) = 0;
};
typedef OdSmartPtr<OdFontServices> OdFontServicesPtr;
