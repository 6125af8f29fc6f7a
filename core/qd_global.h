// Export macro of the application library `qd`.
// The library builds with hidden visibility; what others may call is marked QD_EXPORT.
#pragma once

#define QD_EXPORT __attribute__((visibility("default")))
