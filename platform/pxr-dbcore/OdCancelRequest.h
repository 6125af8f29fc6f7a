// A request that long operations stop (a drawing being read, a script being
// run), raised from anywhere, also from a signal handler, and seen by the
// operations at their next check.
#pragma once

#include "OdPlatform.h"

// Raises the request. Async-signal-safe: it only stores into a lock-free atomic.
ODSDK_EXPORT void odRequestCancel() noexcept;
// Whether the request is raised.
ODSDK_EXPORT bool odCancelRequested() noexcept;
// Lowers the request again.
ODSDK_EXPORT void odClearCancelRequest() noexcept;
