/*
 * Keeps a polygon's vertices in a CTArray of points, copied into a separate array on copy and
 * assignment. Every Set overload ends in setPoints, which converts integer or real points into the
 * array in one Replace, and most editing calls forward straight to the array. ExplodeToVectors
 * turns consecutive points into lines, while bounds, inside tests and closedness come from
 * GeometryOutline.
 */
#include "CRPolygon.h"

#include "ChainStorage.h"
#include "CRLine.h"
#include "CRMeasures.h"
#include "CRPolyVector.h"
#include "CRVPoint.h"
#include "GeometryOutline.h"
#include "KVAlgo.h"

#include <cmath>
#include <cstring>

namespace {

// Replaces the points by n converted source points; answers 0 for a null source.
template <class Source>
int setPoints(CTArray<CRPoint> *points, const Source *source, int n)
{
    // A null source is allowed with a count of 0 and empties the polygon.
    if (n < 0 || (!source && n > 0))
        return 0;
    points->Replace(n, [&](CRPoint *out) {
        for (int k = 0; k < n; ++k)
            out[k] = CRPoint(source[k].x, source[k].y);
    });
    return 1;
}

} // namespace

CRPolygon::CRPolygon()
    : CRPolygon(static_cast<IHeap *>(nullptr))
{
}

CRPolygon::CRPolygon(int n)
    : CRPolygon(nullptr, n)
{
}

CRPolygon::CRPolygon(IHeap *heap)
    : points(CTArray<CRPoint>::Create(heap, ChainStorage::defaultCapacity, ChainStorage::defaultGrowBy))
{
    type = KV_RPOLYGON;
}

CRPolygon::CRPolygon(IHeap *heap, int n)
    : points(CTArray<CRPoint>::Create(heap, ChainStorage::sizedCapacity(n), ChainStorage::sizedGrowBy(n)))
{
    type = KV_RPOLYGON;
}

CRPolygon::CRPolygon(const CRPolygon &other)
    : CRVector(other), points(CTArray<CRPoint>::Copy(*other.points))
{
    std::memcpy(auxBlock, other.auxBlock, sizeof auxBlock);
}

CRPolygon &CRPolygon::operator=(const CRPolygon &other)
{
    if (this == &other)
        return *this;
    // Copying before Destroy leaves the old points in place if the copy throws.
    CTArray<CRPoint> *copy = CTArray<CRPoint>::Copy(*other.points);
    CTArray<CRPoint>::Destroy(points);
    points = copy;
    type = other.type;
    std::memcpy(auxBlock, other.auxBlock, sizeof auxBlock);
    return *this;
}

CRPolygon &CRPolygon::operator=(const CRPolygon *other)
{
    // The answer of Set is dropped, so a null source leaves the polygon as it was.
    Set(other);
    return *this;
}

CRPolygon::~CRPolygon()
{
    CTArray<CRPoint>::Destroy(points);
}

CRVector *CRPolygon::Clone(IHeap *heap) const
{
    return ChainStorage::cloneChain(*this, &CRPolygon::points, heap);
}

void CRPolygon::UpdateBoundRect()
{
    GeometryOutline::storeBounds(*this, auxBlock);
}

void CRPolygon::Transform(const CRTfm *tfm)
{
    if (!tfm)
        return;
    for (int i = 0; i < points->count; ++i)
        KVTfmApply(tfm, &points->data[i]);
}

int CRPolygon::IsPointInside(const CRPoint *point) const
{
    return GeometryOutline::insideArea(*this, point);
}

int CRPolygon::ExplodeToVectors(CRPolyVector *target) const
{
    if (!target || points->count == 0)
        return 0;
    // A single point has no edge, so it explodes to one point figure.
    if (points->count == 1) {
        const CRVPoint single(points->data[0]);
        return target->Add(&single);
    }
    // Each consecutive pair becomes one line with no closing edge: 4 points give 3 lines, and the
    // answer counts the edges whatever Add answers.
    for (int i = 0; i + 1 < points->count; ++i) {
        const CRLine edge(points->data[i], points->data[i + 1]);
        target->Add(&edge);
    }
    return points->count - 1;
}

int CRPolygon::IsClosest() const
{
    // An empty polygon is not closed; otherwise the first point, the last point and the count go
    // to GeometryOutline::closedChain.
    return points->count > 0 ? GeometryOutline::closedChain(points->data[0], points->data[points->count - 1], points->count)
                             : 0;
}

int CRPolygon::Set(const CIPoint *source, int n)
{
    return setPoints(points, source, n);
}

int CRPolygon::Set(const CRPoint *source, int n)
{
    return setPoints(points, source, n);
}

int CRPolygon::Set(const CTArray<CIPoint> *source)
{
    return source ? setPoints(points, source->data, source->count) : 0;
}

int CRPolygon::Set(const CTArray<CRPoint> *source)
{
    return source ? setPoints(points, source->data, source->count) : 0;
}

int CRPolygon::Set(const CRPolygon *source)
{
    if (!source)
        return 0;
    // Assigning a polygon to itself changes nothing and succeeds.
    if (source == this)
        return 1;
    return Set(source->points);
}

void CRPolygon::AddToTail(const tagRPOINT &point)
{
    points->AddTail(CRPoint(point));
}

void CRPolygon::AddToHead(const tagRPOINT &point)
{
    points->AddHead(CRPoint(point));
}

void CRPolygon::Append(const CRPolygon *other)
{
    if (other)
        points->Append(*other->points);
}

void CRPolygon::InsertAfter(int i, int n)
{
    points->InsertAfter(i, n);
}

void CRPolygon::RemoveFrom(int i, int n)
{
    points->RemoveFrom(i, n);
}

void CRPolygon::ShrinkTo(int n)
{
    points->ShrinkTo(n);
}

void CRPolygon::Clear()
{
    points->Clear();
}

void CRPolygon::Close()
{
    if (points->count == 0)
        return;
    // A copy, because the array's storage may move when AddTail grows it.
    const CRPoint first = points->data[0];
    if (!EqualWithinTolerance(first, points->data[points->count - 1]))
        points->AddTail(first);
}

double CRPolygon::Length() const
{
    double length = 0.0;
    for (int i = 0; i + 1 < points->count; ++i) {
        const CRPoint &a = points->data[i];
        const CRPoint &b = points->data[i + 1];
        // Edges from (0, 0) to (3, 4) to (6, 0) sum to 5 + 5 = 10.
        length += std::hypot(b.x - a.x, b.y - a.y);
    }
    return length;
}
