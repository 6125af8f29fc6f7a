// A circle given by its centre and radius as a geometry figure (kind 4),
// with its area, circumference and tangents.
#pragma once

#include "CRVector.h"

class CRArc;

class QD_GEOMETRY_EXPORT CRCircle : public CRVector
{
public:
    CRCircle();
    CRCircle(const CRCircle &) = default;
    CRCircle(CRCircle &&) = default;
    CRCircle(int cx, int cy, int r);
    CRCircle(double cx, double cy, double r);
    CRCircle(const CRPoint *centre, double r);
    CRCircle(CRPoint centre, double r);
    CRCircle &operator=(const CRCircle &) = default;
    CRCircle &operator=(CRCircle &&) = default;
    ~CRCircle() override;

    CR_VECTOR_OVERRIDES

    // The circle the arc lies on; 0 for a straight arc.
    virtual int Set(const CRArc *arc);
    // The circle through three points; 0 when they lie on one line.
    virtual int Set(const CRPoint *p1, const CRPoint *p2, const CRPoint *p3);
    // The circle about `centre` through `onCircle`; 0 when the two points are one.
    virtual int Set(const CRPoint *centre, const CRPoint *onCircle);
    // 0 for a radius within the tolerance of 0 or not finite.
    virtual int Set(const CRPoint *centre, double r);

    CRPoint Center() const { return center; }
    double Radius() const { return radius; }
    double Area() const;
    double Length() const;
    // Touching points of the tangents from the point; answers how many (0 to 2).
    int Tangent(const CRPoint *point, CRPoint *out1, CRPoint *out2) const;

    CRPoint center;
    double radius = 0.0;
};
