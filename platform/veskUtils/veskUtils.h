// Small utilities of the platform: its operation flags.
// The flags are process-wide; the application sets them once at start-up.
#pragma once

#define VESKUTILS_EXPORT __attribute__((visibility("default")))

// Stores the platform's operation flags. Throws std::runtime_error, leaving the flags
// unchanged, when the environment variable QD_TEST_OPFLAGS_THROWS is "1" (a test seam:
// start-up must go on when this call fails).
VESKUTILS_EXPORT void veskSetOperationFlags(int flags);
// The flags last stored; 0 before the first call.
VESKUTILS_EXPORT int veskOperationFlags();
