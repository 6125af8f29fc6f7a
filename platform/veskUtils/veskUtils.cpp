/*
 * Holds the operation flags in one atomic integer, read whole from any thread; the test seam's
 * variable is checked anew at each store.
 */
#include "veskUtils.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {
std::atomic<int> operationFlags{0};
}

void veskSetOperationFlags(int flags)
{
    const char *seam = std::getenv("QD_TEST_OPFLAGS_THROWS");
    if (seam && std::strcmp(seam, "1") == 0)
        throw std::runtime_error("veskSetOperationFlags: refused by QD_TEST_OPFLAGS_THROWS");
    operationFlags.store(flags);
}

int veskOperationFlags()
{
    return operationFlags.load();
}
