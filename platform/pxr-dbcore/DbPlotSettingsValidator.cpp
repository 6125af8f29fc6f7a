#include "DbPlotSettingsValidator.h"

OD_RX_DEFINE_MEMBERS(OdDbPlotSettingsValidator, OdRxObject, L"OdDbPlotSettingsValidator")

OdArray<OdString> OdDbPlotSettingsValidator::plotDeviceList()
{
    OdArray<OdString> devices;
    devices.append(OdString(L"None"));
    return devices;
}

OdDbPlotSettingsValidator *odDefaultPlotSettingsValidator()
{
    static OdStaticRxObject<OdDbPlotSettingsValidator> validator;
    return &validator;
}
