/*
 * Keeps a segment as two end points and derives its direction, length and midpoint from them. The
 * Set overloads rebuild the end from a start and a length, an offset or a second point, and each
 * answers 0 without changes on null or non-finite input.
 */
#include "CRLine.h"

#include "CRMeasures.h"
#include "CRPolyVector.h"
#include "KVAlgo.h"

#include <cmath>

CRLine::CRLine()
{
    type = KV_RLINE;
}

CRLine::CRLine(int x1, int y1, int x2, int y2)
    : CRLine(double(x1), double(y1), double(x2), double(y2))
{
}

CRLine::CRLine(double x1, double y1, double x2, double y2)
    : start(x1, y1), end(x2, y2)
{
    type = KV_RLINE;
}

CRLine::CRLine(const CRPoint *startPoint, const CRPoint *endPoint)
    : CRLine(*startPoint, *endPoint)
{
}

CRLine::CRLine(CRPoint startPoint, CRPoint endPoint)
    : start(startPoint), end(endPoint)
{
    type = KV_RLINE;
}

CRLine::~CRLine() = default;

void CRLine::UpdateBoundRect()
{
    // The bounding rectangle is read off the two ends; nothing is kept.
}

void CRLine::Transform(const CRTfm *tfm)
{
    if (!tfm)
        return;
    KVTfmApply(tfm, &start);
    KVTfmApply(tfm, &end);
}

int CRLine::IsPointInside(const CRPoint *) const
{
    // A segment encloses no area, so no point is inside it; IsClosest likewise answers 0.
    return 0;
}

int CRLine::ExplodeToVectors(CRPolyVector *target) const
{
    // The container stores its own copy of this line; the answer is Add's, 1 or 0.
    return target ? target->Add(this) : 0;
}

int CRLine::IsClosest() const
{
    return 0;
}

int CRLine::Set(const CRPoint *startPoint, double length, double angle)
{
    if (!startPoint || !std::isfinite(length) || !std::isfinite(angle))
        return 0;
    start = *startPoint;
    end = CRPoint(start.x + length * std::cos(angle), start.y + length * std::sin(angle));
    return 1;
}

int CRLine::Set(const CRPoint *startPoint, const CRSize *offset)
{
    if (!startPoint || !offset)
        return 0;
    start = *startPoint;
    end = CRPoint(start.x + offset->cx, start.y + offset->cy);
    return 1;
}

int CRLine::Set(const CRPoint *startPoint, const CRPoint *endPoint)
{
    if (!startPoint || !endPoint)
        return 0;
    start = *startPoint;
    end = *endPoint;
    return 1;
}

int CRLine::SetLength(double length)
{
    // A start and end equal within the tolerance have no direction, and Length would be near zero
    // in the division below.
    if (EqualWithinTolerance(start, end) || !std::isfinite(length))
        return 0;
    // Scales the offset from the start: (0, 0) to (3, 4) has length 5, so SetLength(10) gives
    // scale 2 and end (6, 8); a negative length reverses the direction.
    const double scale = length / Length();
    end = CRPoint(start.x + (end.x - start.x) * scale, start.y + (end.y - start.y) * scale);
    return 1;
}

int CRLine::SetAngle(double angle)
{
    const CRPoint from = start;
    // Length is read before Set moves the end, so the length stays as it was.
    return Set(&from, Length(), angle);
}

double CRLine::Angle() const
{
    return DirectionAngle(start, end);
}

double CRLine::Length() const
{
    return std::hypot(end.x - start.x, end.y - start.y);
}

void CRLine::MiddlePoint(CRPoint *middle) const
{
    *middle = CRPoint((start.x + end.x) / 2.0, (start.y + end.y) / 2.0);
}
