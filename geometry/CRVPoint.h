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

    CR_VECTOR_OVERRIDES

    // Move the point; both answer 1 (the pointer form 0 for null).
    virtual int Set(const tagRPOINT &p);
    virtual int Set(const tagRPOINT *p);
};
