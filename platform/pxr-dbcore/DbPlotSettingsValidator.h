// Checks and sets the plot settings of layouts: the platform's default
// validator, which plotting libraries replace with their own.
#pragma once

#include "OdArray.h"
#include "RxObject.h"

class ODSDK_EXPORT OdDbPlotSettingsValidator : public OdRxObject
{
    OD_RX_DECLARE_MEMBERS(OdDbPlotSettingsValidator)
public:
    // The names of the plot devices the validator knows.
    virtual OdArray<OdString> plotDeviceList();
};
typedef OdSmartPtr<OdDbPlotSettingsValidator> OdDbPlotSettingsValidatorPtr;

// The platform's own validator (static; reference counting does nothing).
ODSDK_EXPORT OdDbPlotSettingsValidator *odDefaultPlotSettingsValidator();
