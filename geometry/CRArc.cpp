/*
 * Implements an arc figure stored as start point, end point and bulge. Each constructor tags the
 * object as KV_RARC. The setters check their input and hand the circle geometry to free functions
 * (ArcFromCentre, ArcThroughPoints, ArcSet*). Every read accessor (centre, radius, angles, length,
 * middle) is derived again from the stored triple on each call, so nothing else has to be kept in
 * step. Transform moves both ends and flips the bulge's sign under a mirroring transform.
 */
#include "CRArc.h"

#include "CRMeasures.h"
#include "CRPolyVector.h"
#include "GeometryOutline.h"
#include "KVAlgo.h"

#include <cmath>
#include <utility>

CRArc::CRArc()
{
    type = KV_RARC;
}

CRArc::CRArc(double x1, double y1, double x2, double y2, double arcBulge)
    : start(x1, y1), bulge(arcBulge), end(x2, y2)
{
    type = KV_RARC;
}

// Forwards to the by-value constructor, which is the one that sets the type.
CRArc::CRArc(const CRPoint *startPoint, const CRPoint *endPoint, double arcBulge)
    : CRArc(*startPoint, *endPoint, arcBulge)
{
}

CRArc::CRArc(CRPoint startPoint, CRPoint endPoint, double arcBulge)
    : start(startPoint), bulge(arcBulge), end(endPoint)
{
    type = KV_RARC;
}

CRArc::~CRArc() = default;

void CRArc::UpdateBoundRect()
{
    // GeometryOutline writes the bounds into auxBlock, so they match the ends and bulge as they
    // are at the time of this call.
    GeometryOutline::storeBounds(*this, auxBlock);
}

void CRArc::Transform(const CRTfm *tfm)
{
    if (!tfm)
        return;
    KVTfmApply(tfm, &start);
    KVTfmApply(tfm, &end);
    // A mirroring transform turns the arc the other way round.
    if (KVTfmDeterminant(tfm) < 0.0)
        bulge = -bulge;
}

int CRArc::IsPointInside(const CRPoint *) const
{
    return 0;
}

int CRArc::ExplodeToVectors(CRPolyVector *target) const
{
    return target ? target->Add(this) : 0;
}

int CRArc::IsClosest() const
{
    return 0;
}

int CRArc::Set(const CRPoint *centre, double radius, double startAngle, double endAngle)
{
    return centre ? ArcFromCentre(centre, radius, startAngle, endAngle, &start, &end, &bulge) : 0;
}

// The bulge goes into a local first, so a failed fit leaves the arc untouched; p2 only shapes the
// bulge, while p1 and p3 become the ends.
int CRArc::Set(const CRPoint *p1, const CRPoint *p2, const CRPoint *p3)
{
    double b = 0.0;
    if (!p1 || !p2 || !p3 || !ArcThroughPoints(p1, p2, p3, &b))
        return 0;
    start = *p1;
    end = *p3;
    bulge = b;
    return 1;
}

int CRArc::Set(const CRPoint *startPoint, const CRPoint *endPoint, double arcBulge)
{
    // A NaN or infinite bulge is refused; a zero bulge is accepted as a straight arc.
    if (!startPoint || !endPoint || !std::isfinite(arcBulge))
        return 0;
    start = *startPoint;
    end = *endPoint;
    bulge = arcBulge;
    return 1;
}

int CRArc::SetLength(double length)
{
    return ArcSetLength(&start, &end, &bulge, length);
}

int CRArc::SetRadius(double radius)
{
    return ArcSetRadius(&start, &end, &bulge, radius);
}

int CRArc::SetStartAngle(double angle)
{
    return ArcSetStartAngle(&start, &end, &bulge, angle);
}

int CRArc::SetEndAngle(double angle)
{
    return ArcSetEndAngle(&start, &end, &bulge, angle);
}

void CRArc::GetEnds(CRPoint *startPoint, CRPoint *endPoint) const
{
    *startPoint = start;
    *endPoint = end;
}

CRPoint CRArc::Center() const
{
    CRPoint centre;
    SegmentToCircleParameters(&start, &end, bulge, &centre, nullptr);
    return centre;
}

double CRArc::Radius() const
{
    double radius = 0.0;
    SegmentToCircleParameters(&start, &end, bulge, nullptr, &radius);
    return radius;
}

void CRArc::GetAngles(double *startAngle, double *endAngle) const
{
    const CRPoint centre = Center();
    *startAngle = DirectionAngle(centre, start);
    *endAngle = DirectionAngle(centre, end);
}

int CRArc::Direction() const
{
    // A zero bulge counts as counter-clockwise.
    return bulge < 0.0 ? -1 : 1;
}

double CRArc::Sector() const
{
    // The included angle is four times the arctangent of the bulge: a bulge of 1 gives 4·π/4 = π,
    // a half circle.
    return std::fabs(4.0 * std::atan(bulge));
}

double CRArc::Length() const
{
    return SegmentLength(start, end, bulge);
}

void CRArc::MiddlePoint(CRPoint *middle) const
{
    const double mx = (start.x + end.x) / 2.0;
    const double my = (start.y + end.y) / 2.0;
    // A bulge within tolerance is treated as straight, so the chord's midpoint is the answer.
    if (std::fabs(bulge) <= KV_TOLERANCE) {
        *middle = CRPoint(mx, my);
        return;
    }
    // The arc's middle lies on the chord's perpendicular, |bulge| half-chords away.
    const double dx = end.x - start.x;
    const double dy = end.y - start.y;
    const double k = std::fabs(bulge) / 2.0;
    // A positive bulge puts the middle to the right of start→end. Example: start (0,0), end (2,0),
    // bulge 1 gives k 0.5 and a middle of (1,-1), the low point of the counter-clockwise half
    // circle.
    if (bulge >= 0.0)
        *middle = CRPoint(mx + k * dy, my - k * dx);
    else
        *middle = CRPoint(mx - k * dy, my + k * dx);
}

void CRArc::NormalizeDirection()
{
    // Swapping the ends and negating the bulge traces the same points, now counter-clockwise.
    if (bulge < 0.0) {
        std::swap(start, end);
        bulge = -bulge;
    }
}

int CRArc::Tangent(const CRPoint *point, CRPoint *out1, CRPoint *out2) const
{
    return TangentToArc(point, &start, &end, bulge, out1, out2);
}
