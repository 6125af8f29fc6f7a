// Storage rules shared by polygons and polylines: the capacity and growth step their
// arrays start with (observable behaviour that callers size by) and how they are cloned.
#pragma once

#include "CRVector.h"
#include "IHeap.h"

#include <cstring>
#include <memory>

namespace ChainStorage {

constexpr int defaultCapacity = 16;
constexpr int defaultGrowBy = 8;

// Room for n elements, at least one.
inline int sizedCapacity(int n)
{
    return n >= 2 ? n : 1;
}

// Half of n, at least one.
inline int sizedGrowBy(int n)
{
    return n / 2 >= 2 ? n / 2 : 1;
}

// A copy of the chain whose object and array both live on `heap` (null: the default
// heap), with the source array's capacity and growth step.
template <class Chain, class Element>
CRVector *cloneChain(const Chain &source, CTArray<Element> *Chain::*array, IHeap *heap)
{
    IHeap *onto = heap ? heap : Mem_DefaultHeap(0);
    const CTArray<Element> &from = *(source.*array);
    std::unique_ptr<Chain> copy(new (onto) Chain(onto, from.capacity));
    CTArray<Element> &to = *(copy.get()->*array);
    to.growBy = from.growBy;
    to.Append(from);
    std::memcpy(copy->auxBlock, source.auxBlock, sizeof source.auxBlock);
    return copy.release();
}

} // namespace ChainStorage
