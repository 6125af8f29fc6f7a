// A circular arc from `start` to `end` as a geometry figure (kind 3). The bulge is the
// tangent of a quarter of the included angle, positive counter-clockwise, 0 straight.
#pragma once

#include "CRVector.h"

class QD_GEOMETRY_EXPORT CRArc : public CRVector
{
public:
    CRArc();
    CRArc(const CRArc &) = default;
    CRArc(CRArc &&) = default;
    CRArc(double x1, double y1, double x2, double y2, double arcBulge);
    CRArc(const CRPoint *startPoint, const CRPoint *endPoint, double arcBulge);
    CRArc(CRPoint startPoint, CRPoint endPoint, double arcBulge);
    CRArc &operator=(const CRArc &) = default;
    CRArc &operator=(CRArc &&) = default;
    ~CRArc() override;

    CR_VECTOR_OVERRIDES

    // Counter-clockwise arc of the circle from startAngle to endAngle.
    virtual int Set(const CRPoint *centre, double radius, double startAngle, double endAngle);
    // Arc from p1 through p2 to p3; 0 when they lie on one line.
    virtual int Set(const CRPoint *p1, const CRPoint *p2, const CRPoint *p3);
    virtual int Set(const CRPoint *startPoint, const CRPoint *endPoint, double arcBulge);
    // The editing operations keep the circle and the direction; each answers 0 for a
    // straight arc or when the arc would start and end at one point.
    // Moves the end so that the arc has the length.
    virtual int SetLength(double length);
    // Keeps the ends; the radius must be at least half the chord.
    virtual int SetRadius(double radius);
    // Moves the start, or the end, to the angle on the circle.
    virtual int SetStartAngle(double angle);
    virtual int SetEndAngle(double angle);

    CRPoint Start() const { return start; }
    CRPoint End() const { return end; }
    double Bulge() const { return bulge; }
    void GetEnds(CRPoint *startPoint, CRPoint *endPoint) const;
    // For a straight arc the centre is the chord's midpoint and the radius 0.
    CRPoint Center() const;
    double Radius() const;
    // Directions from the centre to the start and to the end.
    void GetAngles(double *startAngle, double *endAngle) const;
    int Direction() const;
    double Sector() const;
    double Length() const;
    void MiddlePoint(CRPoint *middle) const;
    // Makes the arc counter-clockwise without moving it.
    void NormalizeDirection();
    // Touching points of the tangents from the point that lie on the arc; answers how many.
    int Tangent(const CRPoint *point, CRPoint *out1, CRPoint *out2) const;

    CRPoint start;
    double bulge = 0.0;
    CRPoint end;
    double auxBlock[4] = {0.0, 0.0, 0.0, 0.0};
};
