// Export macro of the ribbon loader stand-in library.
// Everything the library offers is exported with default visibility.
#pragma once

#define VESKRIBBONLOADER_EXPORT __attribute__((visibility("default")))
