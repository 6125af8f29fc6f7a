/*
 * Keeps a polyline as vertices that each carry the bulge of the segment leaving them, so the last
 * vertex's bulge belongs to no segment. Segments with a bulge beyond the tolerance are arcs and
 * the rest are straight, a rule shared by ExplodeToVectors and BreakSegmentAtPoint. The
 * point-based Set overloads go through setPoints and give every segment bulge 0. Bounds, inside
 * tests and closedness come from GeometryOutline.
 */
#include "CRPolyline.h"

#include "ChainStorage.h"
#include "CRArc.h"
#include "CRLine.h"
#include "CRMeasures.h"
#include "CRPolyVector.h"
#include "CRVPoint.h"
#include "GeometryOutline.h"
#include "KVAlgo.h"

#include <cmath>
#include <cstring>

namespace {

using Vertices = CTArray<CRPolylineVertex>;

// Replaces the vertices by n source points joined by straight segments; answers 0 for
// a null source.
template <class Source>
int setPoints(Vertices *vertices, const Source *source, int n)
{
    // A null source is allowed with a count of 0 and empties the polyline.
    if (n < 0 || (!source && n > 0))
        return 0;
    vertices->Replace(n, [&](CRPolylineVertex *out) {
        for (int k = 0; k < n; ++k)
            out[k] = CRPolylineVertex(source[k].x, source[k].y, 0.0);
    });
    return 1;
}

} // namespace

CRPolyline::CRPolyline()
    : CRPolyline(static_cast<IHeap *>(nullptr))
{
}

CRPolyline::CRPolyline(int n)
    : CRPolyline(nullptr, n)
{
}

CRPolyline::CRPolyline(IHeap *heap)
    : vertices(Vertices::Create(heap, ChainStorage::defaultCapacity, ChainStorage::defaultGrowBy))
{
    type = KV_RPOLYLINE;
}

CRPolyline::CRPolyline(IHeap *heap, int n)
    : vertices(Vertices::Create(heap, ChainStorage::sizedCapacity(n), ChainStorage::sizedGrowBy(n)))
{
    type = KV_RPOLYLINE;
}

CRPolyline::CRPolyline(const CRPolyline &other)
    : CRVector(other), vertices(Vertices::Copy(*other.vertices))
{
    std::memcpy(auxBlock, other.auxBlock, sizeof auxBlock);
}

CRPolyline &CRPolyline::operator=(const CRPolyline &other)
{
    if (this == &other)
        return *this;
    // Copying before Destroy leaves the old vertices in place if the copy throws.
    Vertices *copy = Vertices::Copy(*other.vertices);
    Vertices::Destroy(vertices);
    vertices = copy;
    type = other.type;
    std::memcpy(auxBlock, other.auxBlock, sizeof auxBlock);
    return *this;
}

CRPolyline::~CRPolyline()
{
    Vertices::Destroy(vertices);
}

CRVector *CRPolyline::Clone(IHeap *heap) const
{
    return ChainStorage::cloneChain(*this, &CRPolyline::vertices, heap);
}

void CRPolyline::UpdateBoundRect()
{
    GeometryOutline::storeBounds(*this, auxBlock);
}

void CRPolyline::Transform(const CRTfm *tfm)
{
    if (!tfm)
        return;
    const bool mirror = KVTfmDeterminant(tfm) < 0.0;
    for (int i = 0; i < vertices->count; ++i) {
        CRPolylineVertex &v = vertices->data[i];
        KVTfmApply(tfm, &v);
        // A reflection reverses the turning direction of every arc, so each bulge changes sign;
        // straight segments keep bulge 0.
        if (mirror)
            v.bulge = -v.bulge;
    }
}

int CRPolyline::IsPointInside(const CRPoint *point) const
{
    return GeometryOutline::insideArea(*this, point);
}

int CRPolyline::ExplodeToVectors(CRPolyVector *target) const
{
    if (!target || vertices->count == 0)
        return 0;
    if (vertices->count == 1) {
        const CRVPoint single(vertices->data[0]);
        return target->Add(&single);
    }
    for (int i = 0; i + 1 < vertices->count; ++i) {
        const CRPolylineVertex &v = vertices->data[i];
        const CRPoint next = vertices->data[i + 1];
        // Each of the n - 1 segments becomes one piece, and the answer counts them whatever Add
        // answers.
        if (std::fabs(v.bulge) > KV_TOLERANCE) {
            const CRArc piece(v, next, v.bulge);
            target->Add(&piece);
        } else {
            const CRLine piece(v, next);
            target->Add(&piece);
        }
    }
    return vertices->count - 1;
}

int CRPolyline::IsClosest() const
{
    return vertices->count > 0
        ? GeometryOutline::closedChain(vertices->data[0], vertices->data[vertices->count - 1], vertices->count)
        : 0;
}

int CRPolyline::Set(const CIPoint *source, int n)
{
    return setPoints(vertices, source, n);
}

int CRPolyline::Set(const CRPoint *source, int n)
{
    return setPoints(vertices, source, n);
}

int CRPolyline::Set(const CTArray<CIPoint> *source)
{
    return source ? setPoints(vertices, source->data, source->count) : 0;
}

int CRPolyline::Set(const CTArray<CRPoint> *source)
{
    return source ? setPoints(vertices, source->data, source->count) : 0;
}

int CRPolyline::Set(const CRPoint *startPoint, double bulge, const CRPoint *endPoint)
{
    if (!startPoint || !endPoint)
        return 0;
    const CRPolylineVertex first(*startPoint, bulge);
    // The end vertex starts no segment, so its bulge is 0.
    const CRPolylineVertex last(*endPoint, 0.0);
    vertices->Replace(2, [&](CRPolylineVertex *out) {
        out[0] = first;
        out[1] = last;
    });
    return 1;
}

int CRPolyline::Set(const CRPolyline *source)
{
    if (!source)
        return 0;
    if (source == this)
        return 1;
    const Vertices &from = *source->vertices;
    vertices->Replace(from.count, [&](CRPolylineVertex *out) {
        // Vertices are copied whole, bulges included.
        std::memcpy(static_cast<void *>(out), from.data, sizeof(CRPolylineVertex) * size_t(from.count));
    });
    return 1;
}

void CRPolyline::AddToTail(const tagRPOINT &point, double bulge)
{
    vertices->AddTail(CRPolylineVertex(point, bulge));
}

void CRPolyline::AddToTail(double bulge, const tagRPOINT &point)
{
    vertices->AddTail(CRPolylineVertex(point, 0.0));
    // The bulge goes on the previous vertex, which starts the new segment: with A stored,
    // AddToTail(0.5, B) gives A bulge 0.5 and B bulge 0. On an empty polyline the bulge is
    // dropped.
    if (vertices->count >= 2)
        vertices->data[vertices->count - 2].bulge = bulge;
}

void CRPolyline::AddToHead(const tagRPOINT &point, double bulge)
{
    vertices->AddHead(CRPolylineVertex(point, bulge));
}

void CRPolyline::Append(const CRPolyline *other)
{
    if (other)
        vertices->Append(*other->vertices);
}

void CRPolyline::InsertAfter(int i, int n)
{
    vertices->InsertAfter(i, n);
}

void CRPolyline::RemoveFrom(int i, int n)
{
    vertices->RemoveFrom(i, n);
}

void CRPolyline::ShrinkTo(int n)
{
    vertices->ShrinkTo(n);
}

void CRPolyline::Clear()
{
    vertices->Clear();
}

void CRPolyline::Close()
{
    if (vertices->count == 0)
        return;
    const CRPoint first = vertices->data[0];
    // AddToTail(0.0, first) also sets the old last vertex's bulge to 0, so the closing segment is
    // straight.
    if (!EqualWithinTolerance(first, vertices->data[vertices->count - 1]))
        AddToTail(0.0, first);
}

double CRPolyline::Length() const
{
    double length = 0.0;
    for (int i = 0; i + 1 < vertices->count; ++i) {
        const CRPolylineVertex &v = vertices->data[i];
        // From (0, 0) with bulge 1 to (2, 0) the piece is a half circle of radius 1 and adds pi.
        length += SegmentLength(v, vertices->data[i + 1], v.bulge);
    }
    return length;
}

int CRPolyline::BreakSegmentAtPoint(int i, const tagRPOINT *point)
{
    // Segment i needs vertices i and i + 1, so i runs from 0 to count - 2.
    if (!point || i < 0 || i > vertices->count - 2)
        return 0;
    // Copies: the point may be a vertex, and the storage moves when the array grows.
    const CRPoint target(*point);
    const CRPoint s = vertices->data[i];
    const CRPoint e = vertices->data[i + 1];
    const double b = vertices->data[i].bulge;
    const bool isArc = std::fabs(b) > KV_TOLERANCE;

    CRPoint foot;
    // The split point is the foot of the normal from the given point to the line or arc.
    if (isArc ? !NormalToArc(&target, &s, &e, b, &foot) : !NormalToLine(&target, &s, &e, &foot))
        return 0;
    const unsigned where = isArc ? PointInArc(&foot, &s, &e, b, 0) : PointInLine(&foot, &s, &e, 0);
    // The foot must lie on the segment itself and not at either end, or the split would leave an
    // empty piece.
    if (!(where & KV_PT_ON_SEGMENT) || EqualWithinTolerance(foot, s) || EqualWithinTolerance(foot, e))
        return 0;

    CRPolylineVertex firstPart(s, b);
    CRPolylineVertex secondPart(foot, b);
    CRPoint secondEnd = e;
    // For an arc, two copies are trimmed at the foot's angle about the centre: head ends there and
    // tail starts there, each with its own bulge. A failed or degenerate trim returns 0 before any
    // vertex changes.
    if (isArc) {
        CRArc head(s, e, b);
        const double angle = DirectionAngle(head.Center(), foot);
        if (!head.SetEndAngle(angle) || EqualWithinTolerance(head.start, head.end))
            return 0;
        CRArc tail(s, e, b);
        if (!tail.SetStartAngle(angle) || EqualWithinTolerance(tail.start, tail.end))
            return 0;
        firstPart = CRPolylineVertex(head.start, head.bulge);
        secondPart = CRPolylineVertex(tail.start, tail.bulge);
        secondEnd = tail.end;
    }

    // InsertAfter opens vertex i + 1 and moves the old end to i + 2; data is read afterwards
    // because the storage may move.
    vertices->InsertAfter(i, 1);
    CRPolylineVertex *v = vertices->data;
    v[i] = firstPart;
    v[i + 1] = secondPart;
    // Only the coordinates of i + 2 are written, so it keeps the bulge of the segment after it.
    // Splitting (0, 0) to (4, 0) at point (1, 3) gives vertices (0, 0), (1, 0) and (4, 0), with
    // both pieces straight.
    v[i + 2].x = secondEnd.x;
    v[i + 2].y = secondEnd.y;
    return 1;
}
