/*
 * Implements a circle figure stored as centre and radius, tagged KV_RCIRCLE by every constructor.
 * Each Set overload first computes into locals or checks its input, and assigns the members only
 * on success, so a failed call leaves the circle as it was. Transform moves the centre and scales
 * the radius by the transform's length scale.
 */
#include "CRCircle.h"

#include "CRArc.h"
#include "CRMeasures.h"
#include "CRPolyVector.h"
#include "GeometryOutline.h"
#include "KVAlgo.h"

#include <cmath>

CRCircle::CRCircle()
{
    type = KV_RCIRCLE;
}

// Integer coordinates are widened to double and forwarded.
CRCircle::CRCircle(int cx, int cy, int r)
    : CRCircle(double(cx), double(cy), double(r))
{
}

CRCircle::CRCircle(double cx, double cy, double r)
    : center(cx, cy), radius(r)
{
    type = KV_RCIRCLE;
}

CRCircle::CRCircle(const CRPoint *centre, double r)
    : CRCircle(*centre, r)
{
}

CRCircle::CRCircle(CRPoint centre, double r)
    : center(centre), radius(r)
{
    type = KV_RCIRCLE;
}

CRCircle::~CRCircle() = default;

void CRCircle::UpdateBoundRect()
{
    // The bounding rectangle is read off the centre and radius; nothing is kept.
}

void CRCircle::Transform(const CRTfm *tfm)
{
    if (!tfm)
        return;
    KVTfmApply(tfm, &center);
    radius *= KVTfmLengthScale(tfm);
}

int CRCircle::IsPointInside(const CRPoint *point) const
{
    return GeometryOutline::insideArea(*this, point);
}

int CRCircle::ExplodeToVectors(CRPolyVector *target) const
{
    return target ? target->Add(this) : 0;
}

int CRCircle::IsClosest() const
{
    return 1;
}

int CRCircle::Set(const CRArc *arc)
{
    CRPoint centre;
    double r = 0.0;
    // SegmentToCircleParameters fails for a straight arc, so the call answers 0.
    if (!arc || !SegmentToCircleParameters(&arc->start, &arc->end, arc->bulge, &centre, &r))
        return 0;
    center = centre;
    radius = r;
    return 1;
}

int CRCircle::Set(const CRPoint *p1, const CRPoint *p2, const CRPoint *p3)
{
    CRPoint centre;
    double r = 0.0;
    if (!p1 || !p2 || !p3 || !CircleThroughPoints(p1, p2, p3, &centre, &r))
        return 0;
    center = centre;
    radius = r;
    return 1;
}

int CRCircle::Set(const CRPoint *centre, const CRPoint *onCircle)
{
    // Coincident points are refused because they would give a zero radius.
    if (!centre || !onCircle || EqualWithinTolerance(*centre, *onCircle))
        return 0;
    // Example: centre (1,1) and onCircle (4,5) give hypot(3,4) = 5.
    radius = std::hypot(onCircle->x - centre->x, onCircle->y - centre->y);
    center = *centre;
    return 1;
}

int CRCircle::Set(const CRPoint *centre, double r)
{
    // A finite negative radius passes this check and is stored with its sign.
    if (!centre || !std::isfinite(r) || std::fabs(r) <= KV_TOLERANCE)
        return 0;
    center = *centre;
    radius = r;
    return 1;
}

double CRCircle::Area() const
{
    // The absolute value keeps the area positive even for a negative radius; r = 2 gives 4π.
    return std::fabs(radius * KV_PI * radius);
}

double CRCircle::Length() const
{
    return radius * KV_2PI;
}

int CRCircle::Tangent(const CRPoint *point, CRPoint *out1, CRPoint *out2) const
{
    return TangentToCircle(point, &center, radius, out1, out2);
}
