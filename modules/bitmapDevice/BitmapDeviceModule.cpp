// The render-device module: creates bitmap devices whose one property,
// "BitmapDeviceFlags", starts at 0. They draw nothing.
#include <GsModule.h>
#include <RxDynamicLinker.h>
#include <RxVariantValue.h>

namespace {

// A device holds its module, so the module's code stays mapped while a device lives.
class BitmapDevice : public OdGsDevice
{
public:
    explicit BitmapDevice(OdRxModule *module)
        : m_module(module)
    {
        properties()->putAt(OdString(L"BitmapDeviceFlags"), OdRxObjectImpl<OdRxVariantValue>::createObject(OdUInt32(0)));
    }

private:
    OdRxModulePtr m_module;
};

class BitmapDeviceModule : public OdGsModule
{
public:
    OdGsDevicePtr createBitmapDevice() override
    {
        return OdRxObjectImpl<BitmapDevice>::createObject(this);
    }
};

} // namespace

OD_IMPLEMENT_MODULE(BitmapDeviceModule)
