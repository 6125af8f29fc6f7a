// Shared icons of the platform's Qt user interface, embedded in this library.
// After init() they are available under ":/veskQtResourcePrefix/".
#pragma once

#define VESKQTRESOURCES_EXPORT __attribute__((visibility("default")))

namespace vesk_qt_resources {

// Makes the icons under ":/veskQtResourcePrefix/" available; calling it again is harmless.
VESKQTRESOURCES_EXPORT void init();

} // namespace vesk_qt_resources
