// Capacity and growth step with which polygons and polylines start their arrays.
// These figures are part of the library's observable behaviour; callers size by them.
#pragma once

namespace ChainCapacity {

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

} // namespace ChainCapacity
