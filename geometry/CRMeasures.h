// Free measuring functions of the geometry value classes: the direction from one point
// to another and the length of a segment given by its ends and bulge.
#pragma once

#include "qdgeometry_global.h"

#include "KVGeomRecords.h"

#include <cmath>

// Angle in [0, 2 pi) of the direction from `from` to `to`; offsets within the tolerance
// count as 0, and two equal points give 0.
QD_GEOMETRY_EXPORT double DirectionAngle(const tagRPOINT &from, const tagRPOINT &to);

// Length of the arc from start to end with the bulge, or of the straight segment when
// the bulge gives no arc.
QD_GEOMETRY_EXPORT double SegmentLength(const tagRPOINT &start, const tagRPOINT &end, double bulge);

// Two values, or two points coordinate by coordinate, are equal within the tolerance.
inline bool EqualWithinTolerance(double a, double b)
{
    return std::fabs(a - b) <= KV_TOLERANCE;
}

inline bool EqualWithinTolerance(const tagRPOINT &a, const tagRPOINT &b)
{
    return EqualWithinTolerance(a.x, b.x) && EqualWithinTolerance(a.y, b.y);
}
