// A straight line segment from `start` to `end` as a geometry figure (kind 2),
// with its direction, length and midpoint.
#pragma once

#include "CRVector.h"

class QD_GEOMETRY_EXPORT CRLine : public CRVector
{
public:
    CRLine();
    CRLine(const CRLine &) = default;
    CRLine(CRLine &&) = default;
    CRLine(int x1, int y1, int x2, int y2);
    CRLine(double x1, double y1, double x2, double y2);
    CRLine(const CRPoint *startPoint, const CRPoint *endPoint);
    CRLine(CRPoint startPoint, CRPoint endPoint);
    CRLine &operator=(const CRLine &) = default;
    CRLine &operator=(CRLine &&) = default;
    ~CRLine() override;

    CR_VECTOR_OVERRIDES

    // From the start point with a length and a direction angle.
    virtual int Set(const CRPoint *startPoint, double length, double angle);
    // From the start point and the offset of the end point.
    virtual int Set(const CRPoint *startPoint, const CRSize *offset);
    virtual int Set(const CRPoint *startPoint, const CRPoint *endPoint);
    // Keeps the start and the direction; 0 for a line without a direction.
    virtual int SetLength(double length);
    // Keeps the start and the length.
    virtual int SetAngle(double angle);

    double Angle() const;
    double Length() const;
    void MiddlePoint(CRPoint *middle) const;

    CRPoint start;
    CRPoint end;
};
