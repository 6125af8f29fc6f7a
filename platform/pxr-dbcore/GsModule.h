// Graphics devices of the platform and the modules that create them. A device
// describes itself through a dictionary of named properties.
#pragma once

#include "RxModule.h"

class ODSDK_EXPORT OdGsDevice : public OdRxObject
{
    OD_RX_DECLARE_MEMBERS(OdGsDevice)
public:
    OdGsDevice();
    ~OdGsDevice() override;

    // The device's properties by name; a device puts in the ones it has.
    virtual OdRxDictionaryPtr properties();

private:
    OdRxDictionaryPtr m_properties;
};
typedef OdSmartPtr<OdGsDevice> OdGsDevicePtr;

// A module that creates graphics devices.
class ODSDK_EXPORT OdGsModule : public OdRxModule
{
    OD_RX_DECLARE_MEMBERS(OdGsModule)
public:
    // A new device that draws into a bitmap; null when the module has none.
    virtual OdGsDevicePtr createBitmapDevice() = 0;
};
typedef OdSmartPtr<OdGsModule> OdGsModulePtr;
