// A single point as a geometry figure (kind 1).
// The point is the figure's own x and y, inherited from CRPoint.
#pragma once

#include "CRVector.h"

class QD_GEOMETRY_EXPORT CRVPoint : public CRVector, public CRPoint
{
public:
    CRVPoint();
    CRVPoint(const CRVPoint &) = default;
    CRVPoint(CRVPoint &&) = default;
    CRVPoint(int px, int py);
    CRVPoint(double px, double py);
    CRVPoint(const tagPOINT &p);
    CRVPoint(const tagRPOINT &p);
    CRVPoint &operator=(const CRVPoint &) = default;
    CRVPoint &operator=(CRVPoint &&) = default;
    ~CRVPoint() override;

    void UpdateBoundRect() override;
    void BoundRect(CRRect *rect) const override;
    CRVector *Clone(IHeap *heap) const override;
    void Transform(const CRTfm *tfm) override;
    CRVector *TransformedClone(const CRTfm *tfm, IHeap *heap) const override;
    double DistanceTo(const CRPoint *point, int filled) const override;
    int Normal(const CRPoint *point, CRPoint *foot) const override;
    int IsCrossRect(const CRRect *rect) const override;
    int IsInsideRect(const CRRect *rect) const override;
    int IsPointInside(const CRPoint *point) const override;
    unsigned PtPosition(const CRPoint *point, double tolerance) const override;
    int ExplodeToVectors(CRPolyVector *target) const override;
    int IsClosest() const override;

    // Move the point; both answer 1 (the pointer form 0 for null).
    virtual int Set(const tagRPOINT &p);
    virtual int Set(const tagRPOINT *p);
};
