// Export macro of the kvicore stand-in library.
// Everything the library offers is exported with default visibility.
#pragma once

#if defined(KVICORE_BUILD)
#  define KVICORE_EXPORT __attribute__((visibility("default")))
#else
#  define KVICORE_EXPORT __attribute__((visibility("default")))
#endif
