/*
 * The platform allocator over malloc; a zero-byte request asks for one byte, so null means no
 * memory.
 */
#include "RxStaticModule.h"

#include <cstdlib>

void *odrxAlloc(size_t bytes)
{
    return std::malloc(bytes ? bytes : 1);
}

void odrxFree(void *memory)
{
    std::free(memory);
}
