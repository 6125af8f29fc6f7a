// Allocator interface through which component objects and geometry arrays get memory.
// Mem_DefaultHeap(0) is the process's default heap.
#pragma once

#include "IKVUnknown.h"

#include <cstddef>

struct KVICORE_EXPORT IHeap : IKVUnknown
{
    KV_DECLARE_INTERFACE(IHeap)
    // Allocates a block of `bytes` bytes; null when the heap cannot supply it.
    virtual void *Alloc(size_t bytes) = 0;
    // Frees a block that Alloc of this heap returned; null is ignored.
    virtual void Free(void *block) = 0;
protected:
    ~IHeap() = default;
};

// The process's default heap (malloc/free); lives as long as the process.
// The argument selects nothing here and is kept for callers that pass 0.
extern "C" KVICORE_EXPORT IHeap *Mem_DefaultHeap(int reserved);
