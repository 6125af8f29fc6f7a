/*
 * Holds the request in one process-wide atomic flag; relaxed loads and stores are enough because
 * only the flag's own value is passed, with nothing ordered by it.
 */
#include "OdCancelRequest.h"

#include <atomic>

namespace {

std::atomic<bool> s_cancelRequested{false};
static_assert(ATOMIC_BOOL_LOCK_FREE == 2, "a signal handler may only store into a lock-free atomic");

} // namespace

void odRequestCancel() noexcept
{
    s_cancelRequested.store(true, std::memory_order_relaxed);
}

bool odCancelRequested() noexcept
{
    return s_cancelRequested.load(std::memory_order_relaxed);
}

void odClearCancelRequest() noexcept
{
    s_cancelRequested.store(false, std::memory_order_relaxed);
}
