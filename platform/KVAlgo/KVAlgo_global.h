// Export macro of the geometry library stand-in.
// Everything the library offers is exported with default visibility.
#pragma once

#define KVALGO_EXPORT __attribute__((visibility("default")))
