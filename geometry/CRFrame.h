// A rotated rectangle (frame) as a geometry figure (kind 5): an origin corner, a width
// and height along the frame's own axes (either may be negative) and a rotation angle.
#pragma once

#include "CRVector.h"

class QD_GEOMETRY_EXPORT CRFrame : public CRVector
{
public:
    CRFrame();
    CRFrame(const CRFrame &) = default;
    CRFrame(CRFrame &&) = default;
    // Origin the first corner, size the difference, angle 0.
    CRFrame(const CRPoint *corner, const CRPoint *opposite);
    CRFrame(CRPoint corner, CRPoint opposite);
    CRFrame(const CRPoint *frameOrigin, const CRSize *frameSize, double frameAngle);
    CRFrame(CRPoint frameOrigin, CRSize frameSize, double frameAngle);
    // Origin (x1, y1), size (x2 - x1, y2 - y1), angle 0.
    CRFrame(const CRRect *rect);
    CRFrame(CRRect rect);
    CRFrame &operator=(const CRFrame &) = default;
    CRFrame &operator=(CRFrame &&) = default;
    ~CRFrame() override;

    CR_VECTOR_OVERRIDES

    // The frame with the angle whose origin is `corner` and whose opposite corner is
    // `opposite`, both in world coordinates; 0 for coordinates that are not finite.
    virtual int Set(const CRPoint *corner, const CRPoint *opposite, double frameAngle);
    virtual int Set(const CRPoint *frameOrigin, const CRSize *frameSize, double frameAngle);
    // Turns the frame about its origin.
    virtual int Set(double frameAngle);
    virtual int Set(const CRSize *frameSize);
    // Moves the frame to the origin.
    virtual int Set(const CRPoint *frameOrigin);
    // Nonzero when the point lies in the frame, its border included.
    virtual int IsPointInsideFrame(const CRPoint *point) const;

    double Angle() const { return angle; }
    double Area() const;
    double Length() const;
    CRPoint Center() const;
    // Corner i counter-clockwise from the origin for a positive size: 0 the origin,
    // 1 along the width, 2 opposite, 3 along the height; negative i gives the origin.
    CRPoint Vertex(int i) const;

    CRPoint origin;
    CRSize size;
    double angle = 0.0;
    int flag = 0;   // kept for the geometry library; copies copy it
    double auxBlock[4] = {0.0, 0.0, 0.0, 0.0};
};
