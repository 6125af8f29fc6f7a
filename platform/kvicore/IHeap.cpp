/*
 * Supplies the process's default heap: one static object that lives until the process ends, whose
 * Alloc and Free call malloc and free and whose AddRef and Release always answer 1.
 */
#include "IHeap.h"

#include <cstdlib>

namespace {

// The default heap is static: reference counting does nothing.
class DefaultHeap final : public IHeap
{
public:
    long AddRef() override { return 1; }
    long Release() override { return 1; }
    int QueryInterface(const KVTypeRecord &type, void **out) override
    {
        if (out && (type == KV_TYPEOF(IHeap) || type == KV_TYPEOF(IKVUnknown))) {
            *out = static_cast<IHeap *>(this);
            return 1;
        }
        if (out)
            *out = nullptr;
        return 0;
    }
    // Zero bytes become one, so malloc always gets a non-zero size.
    void *Alloc(size_t bytes) override { return std::malloc(bytes ? bytes : 1); }
    void Free(void *block) override { std::free(block); }
};

} // namespace

IHeap *Mem_DefaultHeap(int)
{
    static DefaultHeap heap;
    return &heap;
}
