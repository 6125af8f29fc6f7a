/*
 * Holds figures as pointers to clones made on the container's own heap, and keeps a reference on
 * that heap for the container's life. Add clones figures in, Remove and Clear delete them, and the
 * destructor clears before destroying the array and releasing the heap. Transform, IsPointInside,
 * ExplodeToVectors and IsClosest forward to each stored figure in order.
 */
#include "CRPolyVector.h"

#include "GeometryOutline.h"
#include "IHeap.h"

#include <cstring>
#include <memory>
#include <utility>

namespace {

// Starting capacity and growth step of the item array.
constexpr int kItemCapacity = 16;
constexpr int kItemGrowBy = 8;

} // namespace

CRPolyVector::CRPolyVector(IHeap *ownerHeap)
    : heap(GeometryOutline::heapOrDefault(ownerHeap)),
      items(CTArray<CRVector *>::Create(heap, kItemCapacity, kItemGrowBy))
{
    heap->AddRef();
    type = KV_RPOLYVECTOR;
}

CRPolyVector::CRPolyVector(const CRPolyVector &other)
    : CRVector(other), heap(other.heap),
      items(CTArray<CRVector *>::Create(heap, other.items->capacity, other.items->growBy))
{
    heap->AddRef();
    std::memcpy(auxBlock, other.auxBlock, sizeof auxBlock);
    try {
        // Each item is cloned onto other's heap, which this copy shares.
        for (int i = 0; i < other.items->count; ++i)
            Add(other.items->data[i]);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws.
        Clear();
        CTArray<CRVector *>::Destroy(items);
        heap->Release();
        throw;
    }
}

CRPolyVector &CRPolyVector::operator=(const CRPolyVector &other)
{
    if (this == &other)
        return *this;
    // The copy is built first, so if it throws this container is untouched; after the swaps, the
    // copy's destructor deletes the old items and releases the old heap.
    CRPolyVector copy(other);
    std::swap(heap, copy.heap);
    std::swap(items, copy.items);
    type = other.type;
    std::memcpy(auxBlock, other.auxBlock, sizeof auxBlock);
    return *this;
}

CRPolyVector::~CRPolyVector()
{
    Clear();
    CTArray<CRVector *>::Destroy(items);
    heap->Release();
}

CRVector *CRPolyVector::Clone(IHeap *cloneHeap) const
{
    // The copy, its item array and copies of the items all live on the given heap.
    IHeap *onto = GeometryOutline::heapOrDefault(cloneHeap);
    // The unique_ptr deletes the half-built copy if an Add throws.
    std::unique_ptr<CRPolyVector> copy(new (onto) CRPolyVector(onto));
    copy->items->SetCapacity(items->capacity);
    copy->items->growBy = items->growBy;
    for (int i = 0; i < items->count; ++i)
        copy->Add(items->data[i]);
    std::memcpy(copy->auxBlock, auxBlock, sizeof auxBlock);
    return copy.release();
}

void CRPolyVector::UpdateBoundRect()
{
    GeometryOutline::storeBounds(*this, auxBlock);
}

void CRPolyVector::Transform(const CRTfm *tfm)
{
    if (!tfm)
        return;
    for (int i = 0; i < items->count; ++i)
        items->data[i]->Transform(tfm);
}

int CRPolyVector::IsPointInside(const CRPoint *point) const
{
    for (int i = 0; i < items->count; ++i) {
        if (items->data[i]->IsPointInside(point))
            return 1;
    }
    return 0;
}

int CRPolyVector::ExplodeToVectors(CRPolyVector *target) const
{
    // Exploding into itself would never end.
    if (!target || target == this)
        return 0;
    int added = 0;
    for (int i = 0; i < items->count; ++i)
        added += items->data[i]->ExplodeToVectors(target);
    return added;
}

int CRPolyVector::IsClosest() const
{
    // An empty container counts as not closed; otherwise every item must be closed.
    if (items->count == 0)
        return 0;
    for (int i = 0; i < items->count; ++i) {
        if (!items->data[i]->IsClosest())
            return 0;
    }
    return 1;
}

int CRPolyVector::Add(const CRVector *figure)
{
    if (!figure)
        return 0;
    CRVector *copy = figure->Clone(heap);
    try {
        items->AddTail(copy);
    } catch (...) {
        delete copy;
        throw;
    }
    return 1;
}

int CRPolyVector::Index(const CRVector *figure) const
{
    for (int i = 0; i < items->count; ++i) {
        if (items->data[i] == figure)
            return i;
    }
    return -1;
}

void CRPolyVector::Remove(int i)
{
    // The pointer is read before RemoveFrom shifts the later items down.
    CRVector *gone = items->data[i];
    items->RemoveFrom(i, 1);
    delete gone;
}

void CRPolyVector::Clear()
{
    // The count drops before each delete, so the array never counts a deleted pointer; items go
    // from last to first.
    while (items->count > 0)
        delete items->data[--items->count];
}
