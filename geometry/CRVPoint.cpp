/*
 * Gives the point figure its kind and the operations that depend on its coordinates; bounds,
 * distances and positions come from the shared outline operations, which see it as one point
 * piece.
 */
#include "CRVPoint.h"

#include "CRPolyVector.h"
#include "KVAlgo.h"

CRVPoint::CRVPoint()
{
    type = KV_RVPOINT;
}

CRVPoint::CRVPoint(int px, int py)
    : CRPoint(px, py)
{
    type = KV_RVPOINT;
}

CRVPoint::CRVPoint(double px, double py)
    : CRPoint(px, py)
{
    type = KV_RVPOINT;
}

CRVPoint::CRVPoint(const tagPOINT &p)
    : CRPoint(p.x, p.y)
{
    type = KV_RVPOINT;
}

CRVPoint::CRVPoint(const tagRPOINT &p)
    : CRPoint(p)
{
    type = KV_RVPOINT;
}

CRVPoint::~CRVPoint() = default;

void CRVPoint::UpdateBoundRect()
{
    // The bounding rectangle is the point itself; nothing is kept.
}

void CRVPoint::Transform(const CRTfm *tfm)
{
    if (tfm)
        KVTfmApply(tfm, this);
}

// A point encloses no area, so no point lies inside it.
int CRVPoint::IsPointInside(const CRPoint *) const
{
    return 0;
}

int CRVPoint::ExplodeToVectors(CRPolyVector *target) const
{
    return target ? target->Add(this) : 0;
}

int CRVPoint::IsClosest() const
{
    return 0;
}

int CRVPoint::Set(const tagRPOINT &p)
{
    x = p.x;
    y = p.y;
    return 1;
}

int CRVPoint::Set(const tagRPOINT *p)
{
    // Goes through the reference form, so an override of that form serves both.
    return p ? Set(*p) : 0;
}
