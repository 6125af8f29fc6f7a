#include "veskVectorizerUtils.h"

#include <RxDynamicLinker.h>

OdString renderDeviceModuleName(int kind)
{
    return kind == kVeskBitmapDevice ? OdString(L"WinBitmap.txv") : OdString();
}

OdRxModulePtr loadRenderDeviceModule(int *chosenKind)
{
    // Only the bitmap device exists here, so it is always the choice.
    const int kind = kVeskBitmapDevice;
    if (chosenKind)
        *chosenKind = kind;
    return odrxDynamicLinker()->loadModule(renderDeviceModuleName(kind));
}
