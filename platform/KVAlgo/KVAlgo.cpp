/*
 * Provides plane geometry on points, straight or bulged segments, circles, rotated frames and 2D
 * affine transforms. A segment's bulge is tan(sweep/4), and its sign gives the sense: positive is
 * counter-clockwise. ArcGeometry, derived through SegmentToCircleParameters, gives every arc
 * routine its centre, radius and sweep. The piece routines first reduce each KVPiece to a Carrier
 * (point, line or circle), compute candidate points on the carriers, and keep only those that
 * KVPiecePosition places on both pieces. A tolerance of zero or less selects KV_TOLERANCE.
 */
#include "KVAlgo.h"

#include <algorithm>
#include <cmath>

namespace {

// Full-precision pi for the library's own trigonometry; the KV_ constants are the
// drawing code's rounded values and stay with the code that defines them.
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// Any non-positive tolerance, and NaN (for which the comparison is false), selects the default, so
// callers pass 0 to mean "default".
double tolOr(double tolerance)
{
    return tolerance > 0.0 ? tolerance : KV_TOLERANCE;
}

// This is a per-axis box test, not a Euclidean one. Points 0.9 tolerance apart on both axes count
// as the same, although they lie about 1.27 tolerance apart.
bool samePoint(const tagRPOINT &a, const tagRPOINT &b, double tolerance = KV_TOLERANCE)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
}

double distance(const tagRPOINT &a, const tagRPOINT &b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

double cross(double ax, double ay, double bx, double by)
{
    return ax * by - ay * bx;
}

// Brings an angle into [0, 2 pi).
double normalAngle(double a)
{
    // fmod keeps the sign of its argument: -pi/2 stays -pi/2 and then becomes 3pi/2 below.
    a = std::fmod(a, kTwoPi);
    if (a < 0.0)
        a += kTwoPi;
    // Adding 2 pi to a tiny negative value can round to exactly 2 pi; this brings it back to 0.
    if (a >= kTwoPi)
        a -= kTwoPi;
    return a;
}

double angleAt(const tagRPOINT &centre, const tagRPOINT &p)
{
    return normalAngle(std::atan2(p.y - centre.y, p.x - centre.x));
}

tagRPOINT onCircle(const tagRPOINT &centre, double radius, double angle)
{
    return {centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)};
}

bool finitePoint(const tagRPOINT &p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// The circle, sense and sweep of an arc segment.
struct ArcGeometry
{
    tagRPOINT centre{0.0, 0.0};
    double radius = 0.0;
    int dir = 1;           // 1 counter-clockwise, -1 clockwise
    double sweep = 0.0;    // included angle, (0, 2 pi)
    double startAngle = 0.0;
};

// Fails whenever SegmentToCircleParameters finds no circle (near-zero or non-finite bulge, or
// coincident ends). Callers then treat the segment as straight. For a bulge of 1, the sweep is
// 4·atan(1) = pi, a half circle.
bool arcGeometry(const tagRPOINT &start, const tagRPOINT &end, double bulge, ArcGeometry *arc)
{
    if (!SegmentToCircleParameters(&start, &end, bulge, &arc->centre, &arc->radius))
        return false;
    arc->dir = bulge < 0.0 ? -1 : 1;
    arc->sweep = 4.0 * std::atan(std::fabs(bulge));
    arc->startAngle = angleAt(arc->centre, start);
    return true;
}

// Angle travelled from the arc's start to `angle` in the arc's own sense, in [0, 2 pi).
double travelled(const ArcGeometry &arc, double angle)
{
    // For a counter-clockwise arc starting at 350°, the angle 10° gives normalAngle(-340°) = 20°.
    return arc.dir > 0 ? normalAngle(angle - arc.startAngle) : normalAngle(arc.startAngle - angle);
}

bool withinSweep(const ArcGeometry &arc, const tagRPOINT &p)
{
    // The test is inclusive at the end angle, and no tolerance is applied to the angle itself.
    return travelled(arc, angleAt(arc.centre, p)) <= arc.sweep;
}

} // namespace

int SegmentToCircleParameters(const tagRPOINT *start, const tagRPOINT *end, double bulge,
                              tagRPOINT *centre, double *radius)
{
    const double dx = end->x - start->x;
    const double dy = end->y - start->y;
    const tagRPOINT mid{(start->x + end->x) / 2.0, (start->y + end->y) / 2.0};
    // Degenerate input still writes the chord's midpoint and a zero radius, and returns 0.
    if (!std::isfinite(bulge) || std::fabs(bulge) <= KV_TOLERANCE || samePoint(*start, *end)) {
        if (centre)
            *centre = mid;
        if (radius)
            *radius = 0.0;
        return 0;
    }
    // The centre lies on the chord's perpendicular bisector; the offset along the left
    // normal (-dy, dx) is (1 - b^2) / (4 b) chords.
    const double offset = (1.0 - bulge * bulge) / (4.0 * bulge);
    if (centre)
        *centre = {mid.x - offset * dy, mid.y + offset * dx};
    if (radius)
        *radius = std::hypot(dx, dy) * (1.0 + bulge * bulge) / (4.0 * std::fabs(bulge));
    return 1;
}

int TangentToCircle(const tagRPOINT *point, const tagRPOINT *centre, double radius,
                    tagRPOINT *out1, tagRPOINT *out2)
{
    const double r = std::fabs(radius);
    if (r <= KV_TOLERANCE || !finitePoint(*point))
        return 0;
    const double d = distance(*centre, *point);
    // A point on the circle within tolerance is its own single tangent point, written to both
    // outputs.
    if (std::fabs(d - r) <= KV_TOLERANCE) {
        if (out1)
            *out1 = *point;
        if (out2)
            *out2 = *point;
        return 1;
    }
    if (d < r)
        return 0;
    const double towards = std::atan2(point->y - centre->y, point->x - centre->x);
    // Centre at the origin, r = 1, point (2,0): spread = acos(0.5) = 60°, giving touch points
    // (0.5, ±0.866). out1 is the one counter-clockwise from the direction to the point.
    const double spread = std::acos(r / d);
    if (out1)
        *out1 = onCircle(*centre, r, towards + spread);
    if (out2)
        *out2 = onCircle(*centre, r, towards - spread);
    return 2;
}

int TangentToArc(const tagRPOINT *point, const tagRPOINT *start, const tagRPOINT *end, double bulge,
                 tagRPOINT *out1, tagRPOINT *out2)
{
    ArcGeometry arc;
    if (!arcGeometry(*start, *end, bulge, &arc))
        return 0;
    tagRPOINT touch[2];
    // Tangents are found on the full circle, and only touch points within the arc's span are kept.
    const int n = TangentToCircle(point, &arc.centre, arc.radius, &touch[0], &touch[1]);
    tagRPOINT found[2];
    int count = 0;
    for (int i = 0; i < n; ++i) {
        if (PointInArc(&touch[i], start, end, bulge, 0) & KV_PT_ON_SEGMENT)
            found[count++] = touch[i];
    }
    // With one touch point kept, both outputs receive it; with none, the outputs are left
    // unwritten.
    if (count > 0) {
        if (out1)
            *out1 = found[0];
        if (out2)
            *out2 = found[count - 1];
    }
    return count;
}

int NormalToLine(const tagRPOINT *point, const tagRPOINT *start, const tagRPOINT *end, tagRPOINT *foot)
{
    if (samePoint(*start, *end))
        return 0;
    const double dx = end->x - start->x;
    const double dy = end->y - start->y;
    // t is not clamped, so the foot may lie beyond either end, on the infinite line.
    const double t = ((point->x - start->x) * dx + (point->y - start->y) * dy) / (dx * dx + dy * dy);
    if (!std::isfinite(t))
        return 0;
    if (foot)
        *foot = {start->x + t * dx, start->y + t * dy};
    return 1;
}

int NormalToArc(const tagRPOINT *point, const tagRPOINT *start, const tagRPOINT *end, double bulge,
                tagRPOINT *foot)
{
    tagRPOINT centre;
    double radius = 0.0;
    if (!SegmentToCircleParameters(start, end, bulge, &centre, &radius))
        return 0;
    const double vx = point->x - centre.x;
    const double vy = point->y - centre.y;
    const double len = std::hypot(vx, vy);
    // A point at the centre has no defined normal direction, so the function returns 0. The foot
    // lies on the full circle; the arc's span is not checked.
    if (!(len > 1e-12) || !std::isfinite(len))
        return 0;
    if (foot)
        *foot = {centre.x + vx * radius / len, centre.y + vy * radius / len};
    return 1;
}

// A point at either end of a segment or arc lies on it and on its carrier; 0 elsewhere.
static unsigned endFlags(const tagRPOINT &point, const tagRPOINT &start, const tagRPOINT &end, double t)
{
    unsigned flags = 0;
    if (samePoint(point, start, t))
        flags |= KV_PT_AT_START;
    if (samePoint(point, end, t))
        flags |= KV_PT_AT_END;
    // A point near both ends of a very short segment gets both end flags.
    return flags ? flags | KV_PT_ON_CARRIER | KV_PT_ON_SEGMENT : 0;
}

unsigned PointInLine(const tagRPOINT *point, const tagRPOINT *start, const tagRPOINT *end, double tolerance)
{
    const double t = tolOr(tolerance);
    unsigned flags = endFlags(*point, *start, *end, t);
    if (flags)
        return flags;
    if (samePoint(*start, *end, t))
        return 0;
    const double dx = end->x - start->x;
    const double dy = end->y - start->y;
    const double len = std::hypot(dx, dy);
    const double px = point->x - start->x;
    const double py = point->y - start->y;
    // |cross| / len is the point's distance from the infinite line. The projection may overshoot
    // either end by up to t and still count as on the segment.
    if (std::fabs(cross(dx, dy, px, py)) / len <= t) {
        flags |= KV_PT_ON_CARRIER;
        const double along = (px * dx + py * dy) / len;
        if (along >= -t && along <= len + t)
            flags |= KV_PT_ON_SEGMENT;
    }
    return flags;
}

unsigned PointInArc(const tagRPOINT *point, const tagRPOINT *start, const tagRPOINT *end, double bulge,
                    double tolerance)
{
    ArcGeometry arc;
    if (!arcGeometry(*start, *end, bulge, &arc))
        return PointInLine(point, start, end, tolerance);
    const double t = tolOr(tolerance);
    unsigned flags = endFlags(*point, *start, *end, t);
    if (flags)
        return flags;
    // Points near the circle are on the carrier; they are on the segment only if their angle falls
    // within the sweep.
    if (std::fabs(distance(arc.centre, *point) - arc.radius) <= t) {
        flags |= KV_PT_ON_CARRIER;
        if (withinSweep(arc, *point))
            flags |= KV_PT_ON_SEGMENT;
    }
    return flags;
}

namespace {

// Moves one end of the arc to `angle` on its circle while the other end stays; the new
// bulge spans from the start to the end in the arc's own sense.
int moveArcEnd(tagRPOINT *start, tagRPOINT *end, double *bulge, double angle, bool moveStart)
{
    ArcGeometry arc;
    if (!std::isfinite(angle) || !arcGeometry(*start, *end, *bulge, &arc))
        return 0;
    const tagRPOINT moved = onCircle(arc.centre, arc.radius, angle);
    // Moving one end onto the other would give a zero sweep, so it is refused.
    if (samePoint(moved, moveStart ? *end : *start))
        return 0;
    const double from = moveStart ? angle : arc.startAngle;
    const double to = moveStart ? angleAt(arc.centre, *end) : angle;
    // The sense is kept and the sweep is measured in it. A counter-clockwise arc from 0° to 90°
    // whose end moves to 180° gets sweep pi and bulge tan(pi/4) = 1.
    const double sweep = arc.dir > 0 ? normalAngle(to - from) : normalAngle(from - to);
    *(moveStart ? start : end) = moved;
    *bulge = arc.dir * std::tan(sweep / 4.0);
    return 1;
}

} // namespace

int ArcSetStartAngle(tagRPOINT *start, const tagRPOINT *end, double *bulge, double angle)
{
    // The helper takes both ends as writable; only the start is written, so this copy keeps the
    // caller's end untouched.
    tagRPOINT fixedEnd = *end;
    return moveArcEnd(start, &fixedEnd, bulge, angle, true);
}

int ArcSetEndAngle(const tagRPOINT *start, tagRPOINT *end, double *bulge, double angle)
{
    tagRPOINT fixedStart = *start;
    return moveArcEnd(&fixedStart, end, bulge, angle, false);
}

int ArcSetLength(const tagRPOINT *start, tagRPOINT *end, double *bulge, double length)
{
    ArcGeometry arc;
    if (!arcGeometry(*start, *end, *bulge, &arc))
        return 0;
    // Radius 2 and length pi give a sweep of pi/2 and a bulge of tan(pi/8). Non-positive lengths,
    // lengths of a full circumference or more, and NaN fail the range test below.
    const double sweep = length / arc.radius;
    if (!(sweep > 0.0 && sweep < kTwoPi))
        return 0;
    const tagRPOINT moved = onCircle(arc.centre, arc.radius, arc.startAngle + arc.dir * sweep);
    if (samePoint(moved, *start))
        return 0;
    *end = moved;
    *bulge = arc.dir * std::tan(sweep / 4.0);
    return 1;
}

int ArcSetRadius(const tagRPOINT *start, const tagRPOINT *end, double *bulge, double radius)
{
    ArcGeometry arc;
    if (!std::isfinite(radius) || !arcGeometry(*start, *end, *bulge, &arc))
        return 0;
    const double half = distance(*start, *end) / 2.0;
    // A radius shorter than half the chord cannot reach both ends. The 1e-12 relative slack,
    // together with the min() below, absorbs rounding when the radius equals the half-chord.
    if (radius < half * (1.0 - 1e-12))
        return 0;
    double sweep = 2.0 * std::asin(std::min(1.0, half / radius));
    // A major arc stays major. Chord 2 with radius 2 gives a minor sweep of 2·asin(0.5) = pi/3, or
    // 5pi/3 if the old sweep exceeded pi.
    if (arc.sweep > kPi)
        sweep = kTwoPi - sweep;
    *bulge = arc.dir * std::tan(sweep / 4.0);
    return 1;
}

int ArcFromCentre(const tagRPOINT *centre, double radius, double startAngle, double endAngle,
                  tagRPOINT *start, tagRPOINT *end, double *bulge)
{
    // Negative, tiny or non-finite radii are refused, as are non-finite centres and angles.
    if (!(radius > KV_TOLERANCE) || !std::isfinite(radius) || !finitePoint(*centre)
        || !std::isfinite(startAngle) || !std::isfinite(endAngle))
        return 0;
    const tagRPOINT s = onCircle(*centre, radius, startAngle);
    const tagRPOINT e = onCircle(*centre, radius, endAngle);
    if (samePoint(s, e))
        return 0;
    *start = s;
    *end = e;
    *bulge = std::tan(normalAngle(endAngle - startAngle) / 4.0);
    return 1;
}

int CircleThroughPoints(const tagRPOINT *p1, const tagRPOINT *p2, const tagRPOINT *p3,
                        tagRPOINT *centre, double *radius)
{
    if (samePoint(*p1, *p2) || samePoint(*p2, *p3) || samePoint(*p1, *p3))
        return 0;
    const double bx = p2->x - p1->x, by = p2->y - p1->y;
    const double cx = p3->x - p1->x, cy = p3->y - p1->y;
    const double d = 2.0 * cross(bx, by, cx, cy);
    // Refuse points that lie on one line within the tolerance: p2 next to the chord p1-p3.
    if (std::fabs(d) / 2.0 / std::hypot(cx, cy) <= KV_TOLERANCE)
        return 0;
    const double b2 = bx * bx + by * by;
    const double c2 = cx * cx + cy * cy;
    // These are the circumcentre's coordinates relative to p1; d is twice the signed area spanned
    // by p1-p2 and p1-p3.
    const double ux = (cy * b2 - by * c2) / d;
    const double uy = (bx * c2 - cx * b2) / d;
    if (centre)
        *centre = {p1->x + ux, p1->y + uy};
    if (radius)
        *radius = std::hypot(ux, uy);
    return 1;
}

int ArcThroughPoints(const tagRPOINT *p1, const tagRPOINT *p2, const tagRPOINT *p3, double *bulge)
{
    tagRPOINT centre;
    double radius = 0.0;
    if (!CircleThroughPoints(p1, p2, p3, &centre, &radius))
        return 0;
    // A positive cross product means p1, p2, p3 turn counter-clockwise. For p1 (1,0), p2 (0,1), p3
    // (-1,0), the cross product is 2, a1 = 0, a3 = pi and the sweep is pi, so the bulge is 1.
    const bool ccw = cross(p2->x - p1->x, p2->y - p1->y, p3->x - p1->x, p3->y - p1->y) > 0.0;
    const double a1 = angleAt(centre, *p1);
    const double a3 = angleAt(centre, *p3);
    const double sweep = ccw ? normalAngle(a3 - a1) : normalAngle(a1 - a3);
    *bulge = (ccw ? 1.0 : -1.0) * std::tan(sweep / 4.0);
    return 1;
}

int FrameFromCorners(const tagRPOINT *corner, const tagRPOINT *opposite, double angle, CRSize *size)
{
    if (!finitePoint(*corner) || !finitePoint(*opposite) || !std::isfinite(angle))
        return 0;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double dx = opposite->x - corner->x;
    const double dy = opposite->y - corner->y;
    // These are the opposite corner's coordinates along the frame's axes when the frame is rotated
    // by angle; either size may be negative.
    size->cx = dx * c + dy * s;
    size->cy = -dx * s + dy * c;
    return 1;
}

int PointInFrame(const tagRPOINT *point, const tagRPOINT *origin, const CRSize *size, double angle,
                 double tolerance)
{
    const double t = tolOr(tolerance);
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double px = point->x - origin->x;
    const double py = point->y - origin->y;
    const double u = px * c + py * s;
    const double v = -px * s + py * c;
    // The min/max pairs let negative sizes span back from the origin; the bool result is returned
    // as 1 or 0.
    return u >= std::min(0.0, size->cx) - t && u <= std::max(0.0, size->cx) + t
        && v >= std::min(0.0, size->cy) - t && v <= std::max(0.0, size->cy) + t;
}

CRTfm KVTfmTranslation(double dx, double dy)
{
    CRTfm tfm;
    tfm.dx = dx;
    tfm.dy = dy;
    return tfm;
}

CRTfm KVTfmRotation(const tagRPOINT *about, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    CRTfm tfm;
    tfm.m11 = c;
    tfm.m12 = s;
    tfm.m21 = -s;
    tfm.m22 = c;
    // The translation is chosen so that `about` maps onto itself. With m12 = s and the row-vector
    // form in KVTfmApply, the rotation turns counter-clockwise.
    tfm.dx = about->x - (c * about->x - s * about->y);
    tfm.dy = about->y - (s * about->x + c * about->y);
    return tfm;
}

CRTfm KVTfmScaling(const tagRPOINT *about, double sx, double sy)
{
    CRTfm tfm;
    tfm.m11 = sx;
    tfm.m22 = sy;
    tfm.dx = about->x - sx * about->x;
    tfm.dy = about->y - sy * about->y;
    return tfm;
}

CRTfm KVTfmCombine(const CRTfm *first, const CRTfm *second)
{
    CRTfm r;
    // Applies first, then second: the linear parts multiply as first·second, and first's
    // translation passes through second's linear part before second's own translation is added.
    r.m11 = first->m11 * second->m11 + first->m12 * second->m21;
    r.m12 = first->m11 * second->m12 + first->m12 * second->m22;
    r.m21 = first->m21 * second->m11 + first->m22 * second->m21;
    r.m22 = first->m21 * second->m12 + first->m22 * second->m22;
    r.dx = first->dx * second->m11 + first->dy * second->m21 + second->dx;
    r.dy = first->dx * second->m12 + first->dy * second->m22 + second->dy;
    return r;
}

void KVTfmApply(const CRTfm *tfm, tagRPOINT *point)
{
    const double x = point->x;
    const double y = point->y;
    // This is the row-vector convention, x' = m11·x + m21·y + dx, which matches how KVTfmCombine
    // composes.
    point->x = tfm->m11 * x + tfm->m21 * y + tfm->dx;
    point->y = tfm->m12 * x + tfm->m22 * y + tfm->dy;
}

void KVTfmApplyVector(const CRTfm *tfm, tagRPOINT *vector)
{
    const double x = vector->x;
    const double y = vector->y;
    // Vectors ignore the translation, so a pure translation leaves them unchanged.
    vector->x = tfm->m11 * x + tfm->m21 * y;
    vector->y = tfm->m12 * x + tfm->m22 * y;
}

double KVTfmDeterminant(const CRTfm *tfm)
{
    return tfm->m11 * tfm->m22 - tfm->m12 * tfm->m21;
}

double KVTfmLengthScale(const CRTfm *tfm)
{
    // For a pure scaling by (2, 8), the determinant is 16 and this gives 4, the geometric mean of
    // the axis scales; a mirror's negative determinant counts by its magnitude.
    return std::sqrt(std::fabs(KVTfmDeterminant(tfm)));
}

namespace {

// A piece with its degenerate forms resolved: a segment whose ends meet is a point,
// an arc that has no circle is straight.
struct Carrier
{
    enum Kind { Point, Line, Round } kind = Point;
    KVPiece piece;
    // For whole circles, dir stays 1 and startAngle stays 0, so travelled() is always within the 2
    // pi sweep.
    ArcGeometry arc;        // Round: the circle (sweep 2 pi for whole circles)
    bool wholeCircle = false;
};

Carrier carrierOf(const KVPiece &piece)
{
    Carrier c;
    c.piece = piece;
    switch (piece.kind) {
    case KV_PIECE_CIRCLE:
        c.kind = Carrier::Round;
        c.wholeCircle = true;
        c.arc.centre = piece.centre;
        c.arc.radius = std::fabs(piece.radius);
        c.arc.sweep = kTwoPi;
        break;
    case KV_PIECE_SEGMENT:
        // A segment whose ends meet becomes a point even with a bulge, because its circle cannot
        // be derived from coincident ends.
        if (samePoint(piece.start, piece.end)) {
            c.kind = Carrier::Point;
        } else if (arcGeometry(piece.start, piece.end, piece.bulge, &c.arc)) {
            c.kind = Carrier::Round;
        } else {
            c.kind = Carrier::Line;
            // The bulge is zeroed so that later position tests on this copy follow the straight
            // path.
            c.piece.bulge = 0.0;
        }
        break;
    default:
        c.kind = Carrier::Point;
        break;
    }
    return c;
}

bool onCarrier(const Carrier &c, const tagRPOINT &p)
{
    // Tests against the piece's span (KV_PT_ON_SEGMENT), not just its carrier, with the default
    // tolerance.
    return KVPiecePosition(&c.piece, &p, 0) & KV_PT_ON_SEGMENT;
}

// Adds p when it lies on both pieces and is not already in the list.
void keepCommon(const Carrier &a, const Carrier &b, const tagRPOINT &p, tagRPOINT out[4], int &count)
{
    // Candidates are dropped once four points are kept, or when they are non-finite or off either
    // piece; near-duplicates are merged by samePoint.
    if (count >= 4 || !finitePoint(p) || !onCarrier(a, p) || !onCarrier(b, p))
        return;
    for (int i = 0; i < count; ++i) {
        if (samePoint(out[i], p))
            return;
    }
    out[count++] = p;
}

// Ends of either piece that lie on the other: the common part of overlapping pieces.
void keepOverlapEnds(const Carrier &a, const Carrier &b, tagRPOINT out[4], int &count)
{
    for (const Carrier *c : {&a, &b}) {
        // Whole circles have no ends, so two coincident circles yield no points here.
        if (!c->wholeCircle) {
            keepCommon(a, b, c->piece.start, out, count);
            keepCommon(a, b, c->piece.end, out, count);
        }
    }
}

void lineLine(const Carrier &a, const Carrier &b, tagRPOINT out[4], int &count)
{
    const tagRPOINT &s1 = a.piece.start, &e1 = a.piece.end, &s2 = b.piece.start, &e2 = b.piece.end;
    const double d1x = e1.x - s1.x, d1y = e1.y - s1.y;
    const double d2x = e2.x - s2.x, d2y = e2.y - s2.y;
    const double den = cross(d1x, d1y, d2x, d2y);
    // Parallel means the sine of the angle between the segments is at most 1e-12, independent of
    // their lengths. Parallel carriers that are not collinear have no common point.
    if (std::fabs(den) <= 1e-12 * std::hypot(d1x, d1y) * std::hypot(d2x, d2y)) {
        if (PointInLine(&s2, &s1, &e1, 0) & KV_PT_ON_CARRIER)
            keepOverlapEnds(a, b, out, count);
        return;
    }
    // t is the parameter on a's carrier; keepCommon then checks that the point lies within both
    // spans.
    const double t = cross(s2.x - s1.x, s2.y - s1.y, d2x, d2y) / den;
    keepCommon(a, b, {s1.x + t * d1x, s1.y + t * d1y}, out, count);
}

void lineRound(const Carrier &line, const Carrier &round, tagRPOINT out[4], int &count)
{
    const tagRPOINT &s = line.piece.start, &e = line.piece.end;
    const tagRPOINT &c = round.arc.centre;
    const double r = round.arc.radius;
    const double dx = e.x - s.x, dy = e.y - s.y;
    const double len = std::hypot(dx, dy);
    // len is non-zero because a Line carrier's ends are distinct by samePoint.
    const double ux = dx / len, uy = dy / len;
    // Foot of the centre on the line and the centre's distance from it.
    const double along = (c.x - s.x) * ux + (c.y - s.y) * uy;
    const tagRPOINT foot{s.x + along * ux, s.y + along * uy};
    const double h = std::fabs(cross(ux, uy, c.x - s.x, c.y - s.y));
    if (h > r + KV_TOLERANCE)
        return;
    // A distance in [r, r + tolerance] is treated as a tangent touching at the foot.
    if (h >= r) {
        keepCommon(line, round, foot, out, count);
        return;
    }
    const double half = std::sqrt(r * r - h * h);
    keepCommon(line, round, {foot.x - half * ux, foot.y - half * uy}, out, count);
    keepCommon(line, round, {foot.x + half * ux, foot.y + half * uy}, out, count);
}

void roundRound(const Carrier &a, const Carrier &b, tagRPOINT out[4], int &count)
{
    const tagRPOINT &c1 = a.arc.centre, &c2 = b.arc.centre;
    const double r1 = a.arc.radius, r2 = b.arc.radius;
    const double d = distance(c1, c2);
    // Concentric circles meet only if their radii match, and then along the overlap, whose ends
    // are reported.
    if (d <= 1e-12) {
        if (std::fabs(r1 - r2) <= KV_TOLERANCE)
            keepOverlapEnds(a, b, out, count);
        return;
    }
    if (d > r1 + r2 + KV_TOLERANCE || d < std::fabs(r1 - r2) - KV_TOLERANCE)
        return;
    // along is the distance from c1 to the common chord along the line of centres.
    const double along = (d * d + r1 * r1 - r2 * r2) / (2.0 * d);
    const double ux = (c2.x - c1.x) / d, uy = (c2.y - c1.y) / d;
    const tagRPOINT base{c1.x + along * ux, c1.y + along * uy};
    const double h2 = r1 * r1 - along * along;
    // Within the tolerance slack, along can reach or exceed r1, and the circles then touch at a
    // single point.
    if (h2 <= 0.0) {
        keepCommon(a, b, base, out, count);
        return;
    }
    const double h = std::sqrt(h2);
    keepCommon(a, b, {base.x - h * uy, base.y + h * ux}, out, count);
    keepCommon(a, b, {base.x + h * uy, base.y - h * ux}, out, count);
}

// Flips `inside` when the edge from a to b crosses the ray from p towards +x.
void crossRay(const tagRPOINT &a, const tagRPOINT &b, const tagRPOINT &p, bool &inside)
{
    // The half-open comparison counts a vertex lying exactly at p.y once for the two edges sharing
    // it. Horizontal edges never pass the test, so the division has a non-zero denominator.
    if ((a.y > p.y) != (b.y > p.y)) {
        const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (p.x < x)
            inside = !inside;
    }
}

} // namespace

void KVPieceBounds(const KVPiece *piece, tagRRECT *rect)
{
    switch (piece->kind) {
    case KV_PIECE_CIRCLE: {
        const double r = std::fabs(piece->radius);
        *rect = {piece->centre.x - r, piece->centre.y - r, piece->centre.x + r, piece->centre.y + r};
        return;
    }
    case KV_PIECE_SEGMENT: {
        *rect = {std::min(piece->start.x, piece->end.x), std::min(piece->start.y, piece->end.y),
                 std::max(piece->start.x, piece->end.x), std::max(piece->start.y, piece->end.y)};
        ArcGeometry arc;
        if (!arcGeometry(piece->start, piece->end, piece->bulge, &arc))
            return;
        // Add the circle's extreme points in the four axis directions that the arc passes.
        const double r = arc.radius;
        const tagRPOINT extremes[4] = {{arc.centre.x + r, arc.centre.y}, {arc.centre.x, arc.centre.y + r},
                                       {arc.centre.x - r, arc.centre.y}, {arc.centre.x, arc.centre.y - r}};
        for (int k = 0; k < 4; ++k) {
            // Extremes are at 0, pi/2, pi and 3pi/2. For a counter-clockwise half circle from
            // (1,0) to (-1,0) about the origin, the first three are passed, so the box reaches y =
            // 1, while 3pi/2 lies beyond the sweep.
            if (travelled(arc, k * kPi / 2.0) <= arc.sweep) {
                rect->x1 = std::min(rect->x1, extremes[k].x);
                rect->y1 = std::min(rect->y1, extremes[k].y);
                rect->x2 = std::max(rect->x2, extremes[k].x);
                rect->y2 = std::max(rect->y2, extremes[k].y);
            }
        }
        return;
    }
    default:
        *rect = {piece->start.x, piece->start.y, piece->start.x, piece->start.y};
        return;
    }
}

double KVPieceDistance(const KVPiece *piece, const tagRPOINT *point)
{
    const Carrier c = carrierOf(*piece);
    switch (c.kind) {
    case Carrier::Round: {
        const double d = distance(c.arc.centre, *point);
        // The radial distance applies only when the point's direction falls within the sweep;
        // otherwise the nearer end is closer. d > 0 avoids taking an angle at the centre.
        if (c.wholeCircle || (d > 0.0 && withinSweep(c.arc, *point)))
            return std::fabs(d - c.arc.radius);
        return std::min(distance(*point, piece->start), distance(*point, piece->end));
    }
    case Carrier::Line: {
        const tagRPOINT &s = piece->start, &e = piece->end;
        const double dx = e.x - s.x, dy = e.y - s.y;
        // The projection is clamped to [0,1], so points beyond an end measure to that end.
        const double t = std::clamp(((point->x - s.x) * dx + (point->y - s.y) * dy) / (dx * dx + dy * dy),
                                    0.0, 1.0);
        return distance(*point, {s.x + t * dx, s.y + t * dy});
    }
    default:
        return distance(*point, piece->start);
    }
}

int KVPieceNormal(const KVPiece *piece, const tagRPOINT *point, tagRPOINT *foot)
{
    const Carrier c = carrierOf(*piece);
    tagRPOINT f;
    switch (c.kind) {
    case Carrier::Round: {
        const double vx = point->x - c.arc.centre.x, vy = point->y - c.arc.centre.y;
        const double len = std::hypot(vx, vy);
        // A point at the centre has no foot on the circle.
        if (!(len > 1e-12))
            return 0;
        f = {c.arc.centre.x + vx * c.arc.radius / len, c.arc.centre.y + vy * c.arc.radius / len};
        break;
    }
    case Carrier::Line:
        if (!NormalToLine(point, &piece->start, &piece->end, &f))
            return 0;
        break;
    default:
        f = piece->start;
        break;
    }
    // A foot found on the carrier counts only if it lies within the piece's span. A point piece's
    // own start always passes.
    if (!onCarrier(c, f))
        return 0;
    *foot = f;
    return 1;
}

unsigned KVPiecePosition(const KVPiece *piece, const tagRPOINT *point, double tolerance)
{
    const double t = tolOr(tolerance);
    switch (piece->kind) {
    case KV_PIECE_CIRCLE:
        // A circle has no ends, so only the carrier and segment flags can be set.
        return std::fabs(distance(piece->centre, *point) - std::fabs(piece->radius)) <= t
            ? (KV_PT_ON_CARRIER | KV_PT_ON_SEGMENT) : 0u;
    case KV_PIECE_SEGMENT:
        return PointInArc(point, &piece->start, &piece->end, piece->bulge, t);
    default:
        // A point piece that matches sets all four flags, since it is its own start, end and span.
        return samePoint(*point, piece->start, t)
            ? (KV_PT_AT_START | KV_PT_AT_END | KV_PT_ON_CARRIER | KV_PT_ON_SEGMENT) : 0u;
    }
}

int KVPieceCrossesRect(const KVPiece *piece, const tagRRECT *rect)
{
    const double x1 = std::min(rect->x1, rect->x2), x2 = std::max(rect->x1, rect->x2);
    const double y1 = std::min(rect->y1, rect->y2), y2 = std::max(rect->y1, rect->y2);
    auto within = [&](const tagRPOINT &p) { return p.x >= x1 && p.x <= x2 && p.y >= y1 && p.y <= y2; };

    if (piece->kind == KV_PIECE_POINT)
        return within(piece->start);
    if (piece->kind == KV_PIECE_SEGMENT && (within(piece->start) || within(piece->end)))
        return 1;
    // A circle lying wholly inside the rectangle includes its rightmost point. A rectangle lying
    // wholly inside a circle, touching no part of it, fails this and every edge test, and gives 0.
    if (piece->kind == KV_PIECE_CIRCLE
        && within({piece->centre.x + std::fabs(piece->radius), piece->centre.y}))
        return 1;   // wholly inside, or touching at its rightmost point
    const tagRPOINT corners[4] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
    for (int i = 0; i < 4; ++i) {
        KVPiece edge;
        edge.kind = KV_PIECE_SEGMENT;
        edge.start = corners[i];
        edge.end = corners[(i + 1) % 4];
        tagRPOINT common[4];
        // Each rectangle edge is tested as a straight segment against the piece.
        if (KVPieceIntersections(piece, &edge, common) > 0)
            return 1;
    }
    return 0;
}

int KVPieceIntersections(const KVPiece *a, const KVPiece *b, tagRPOINT out[4])
{
    const Carrier ca = carrierOf(*a);
    const Carrier cb = carrierOf(*b);
    int count = 0;
    // A point carrier is kept only if it lies on the other piece. lineRound always receives the
    // line first, whichever argument it came from.
    if (ca.kind == Carrier::Point) {
        keepCommon(ca, cb, a->start, out, count);
    } else if (cb.kind == Carrier::Point) {
        keepCommon(ca, cb, b->start, out, count);
    } else if (ca.kind == Carrier::Line && cb.kind == Carrier::Line) {
        lineLine(ca, cb, out, count);
    } else if (ca.kind == Carrier::Line) {
        lineRound(ca, cb, out, count);
    } else if (cb.kind == Carrier::Line) {
        lineRound(cb, ca, out, count);
    } else {
        roundRound(ca, cb, out, count);
    }
    return count;
}

int KVPointInsideOutline(const KVPiece *pieces, int count, const tagRPOINT *point)
{
    bool inside = false;
    const KVPiece *first = nullptr;
    const KVPiece *last = nullptr;
    for (int i = 0; i < count; ++i) {
        const KVPiece &piece = pieces[i];
        // Each circle is a separate closed loop; a point strictly inside it flips the even-odd
        // state.
        if (piece.kind == KV_PIECE_CIRCLE) {
            if (distance(piece.centre, *point) < std::fabs(piece.radius))
                inside = !inside;
            continue;
        }
        if (piece.kind != KV_PIECE_SEGMENT)
            continue;
        if (!first)
            first = &piece;
        // Segments form one chain, and the closing edge below runs from the last end back to the
        // first start.
        last = &piece;
        // The area under an arc is its chord's polygon with the cap between chord and
        // arc added or taken away: the even-odd rule flips once more inside the cap.
        crossRay(piece.start, piece.end, *point, inside);
        ArcGeometry arc;
        if (arcGeometry(piece.start, piece.end, piece.bulge, &arc)
            && distance(arc.centre, *point) < arc.radius) {
            const double side = cross(piece.end.x - piece.start.x, piece.end.y - piece.start.y,
                                      point->x - piece.start.x, point->y - piece.start.y);
            // A counter-clockwise arc lies to the right of its chord.
            if (side * -arc.dir > 0.0)
                inside = !inside;
        }
    }
    // The chain is closed with a straight edge even if its ends already meet; a zero-length edge
    // never crosses the ray.
    if (first)
        crossRay(last->end, first->start, *point, inside);
    return inside ? 1 : 0;
}
