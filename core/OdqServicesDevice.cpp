// Graphics devices of the application services: the bitmap device of the
// render-device module.
#include "OdqServices.h"

#include <RxVariantValue.h>
#include <veskVectorizerUtils.h>

namespace {

// Flags that ask for no device at all.
const OdUInt32 kNoBitmapDevice = 8;

} // namespace

OdGsDevicePtr OdqServices::gsBitmapDevice(OdRxObject *view, OdRxObject *database, OdUInt32 flags)
{
    Q_UNUSED(view);
    Q_UNUSED(database);
    if (flags & kNoBitmapDevice)
        return OdGsDevicePtr();
    // The library chooses the kind of device; the choice is not needed here.
    const OdRxModulePtr module = loadRenderDeviceModule();
    if (module.isNull())
        return OdGsDevicePtr();
    const OdGsModulePtr gsModule = OdGsModule::cast(module);
    if (gsModule.isNull())
        throw OdError_NotThatKindOfClass(module->isA(), OdGsModule::desc());
    OdGsDevicePtr device = gsModule->createBitmapDevice();
    if (device.isNull())
        return OdGsDevicePtr();
    const OdRxDictionaryPtr properties = device->properties();
    const OdString name(L"BitmapDeviceFlags");
    if (!properties.isNull() && properties->has(name))
        properties->putAt(name, OdRxObjectImpl<OdRxVariantValue>::createObject(flags));
    return device;
}
