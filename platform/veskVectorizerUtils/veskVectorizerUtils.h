// The maker's vectorizer utilities: chooses the kind of render device and
// loads the platform module that provides it.
#pragma once

#include <RxModule.h>

#define VESKVECTORIZERUTILS_EXPORT __attribute__((visibility("default")))

// The kinds of render device the library can choose.
enum VeskRenderDeviceKind { kVeskBitmapDevice = 0 };

// The file name of the render-device module of `kind`; empty for an unknown kind.
VESKVECTORIZERUTILS_EXPORT OdString renderDeviceModuleName(int kind);
// Chooses the render-device kind, stores it in `chosenKind` when given and
// loads its module through the dynamic linker; null when it cannot be loaded.
VESKVECTORIZERUTILS_EXPORT OdRxModulePtr loadRenderDeviceModule(int *chosenKind = nullptr);
