// Export macro of the geometry value classes of qd.
// The classes are an interface of the library, so they keep default visibility.
#pragma once

#define QD_GEOMETRY_EXPORT __attribute__((visibility("default")))
