/*
 * Models a rotated rectangle by an origin corner, a signed width and height measured along axes
 * turned by angle, and that angle. Vertex, Center, Area and Length all derive from these three
 * fields. Transform rewrites all three so the frame follows a transformation, folding a reflection
 * into the sign of the height. The Set overloads that take pointers answer 0 on a null pointer and
 * then change no field.
 */
#include "CRFrame.h"

#include "CRLine.h"
#include "CRPolyVector.h"
#include "GeometryOutline.h"
#include "KVAlgo.h"

#include <cmath>

CRFrame::CRFrame()
{
    type = KV_RFRAME;
}

CRFrame::CRFrame(const CRPoint *corner, const CRPoint *opposite)
    : CRFrame(*corner, *opposite)
{
}

CRFrame::CRFrame(CRPoint corner, CRPoint opposite)
    : origin(corner), size{opposite.x - corner.x, opposite.y - corner.y}
{
    type = KV_RFRAME;
}

CRFrame::CRFrame(const CRPoint *frameOrigin, const CRSize *frameSize, double frameAngle)
    : CRFrame(*frameOrigin, *frameSize, frameAngle)
{
}

CRFrame::CRFrame(CRPoint frameOrigin, CRSize frameSize, double frameAngle)
    : origin(frameOrigin), size(frameSize), angle(frameAngle)
{
    type = KV_RFRAME;
}

CRFrame::CRFrame(const CRRect *rect)
    : CRFrame(*rect)
{
}

CRFrame::CRFrame(CRRect rect)
    : origin(rect.x1, rect.y1), size{rect.x2 - rect.x1, rect.y2 - rect.y1}
{
    type = KV_RFRAME;
}

CRFrame::~CRFrame() = default;

void CRFrame::UpdateBoundRect()
{
    // The bounding values go to auxBlock through GeometryOutline::storeBounds.
    GeometryOutline::storeBounds(*this, auxBlock);
}

void CRFrame::Transform(const CRTfm *tfm)
{
    if (!tfm)
        return;
    // The transformed axes give the new angle and sizes; a shear that would make the
    // frame a parallelogram keeps the lengths of the transformed sides.
    tagRPOINT xAxis{std::cos(angle), std::sin(angle)};
    tagRPOINT yAxis{-std::sin(angle), std::cos(angle)};
    KVTfmApplyVector(tfm, &xAxis);
    KVTfmApplyVector(tfm, &yAxis);
    KVTfmApply(tfm, &origin);
    // A reflection flips the sign of the height so vertex 3 still lands on the mapped side.
    // Mirroring in the x axis with angle 0 maps the y axis to (0, -1), the angle stays 0 and
    // size.cy becomes negative, which puts vertex 3 below the origin.
    const double mirror = KVTfmDeterminant(tfm) < 0.0 ? -1.0 : 1.0;
    size.cx *= std::hypot(xAxis.x, xAxis.y);
    size.cy *= mirror * std::hypot(yAxis.x, yAxis.y);
    angle = std::atan2(xAxis.y, xAxis.x);
    // atan2 answers in (-pi, pi]; this moves the angle into [0, 2 pi).
    if (angle < 0.0)
        angle += KV_2PI;
}

int CRFrame::IsPointInside(const CRPoint *point) const
{
    return IsPointInsideFrame(point);
}

int CRFrame::ExplodeToVectors(CRPolyVector *target) const
{
    if (!target)
        return 0;
    // Side i joins vertex i to vertex i + 1 and the last side wraps back to the origin, so the
    // sides form a closed loop; the answer is 4 whatever Add answers.
    for (int i = 0; i < 4; ++i) {
        const CRLine side(Vertex(i), Vertex((i + 1) % 4));
        target->Add(&side);
    }
    return 4;
}

int CRFrame::IsClosest() const
{
    // A frame is always a closed outline.
    return 1;
}

int CRFrame::Set(const CRPoint *corner, const CRPoint *opposite, double frameAngle)
{
    CRSize fitted;
    // FrameFromCorners works out the size for the given angle; on a null pointer or its failure no
    // field changes.
    if (!corner || !opposite || !FrameFromCorners(corner, opposite, frameAngle, &fitted))
        return 0;
    origin = *corner;
    size = fitted;
    angle = frameAngle;
    return 1;
}

int CRFrame::Set(const CRPoint *frameOrigin, const CRSize *frameSize, double frameAngle)
{
    if (!frameOrigin || !frameSize)
        return 0;
    origin = *frameOrigin;
    size = *frameSize;
    angle = frameAngle;
    return 1;
}

int CRFrame::Set(double frameAngle)
{
    angle = frameAngle;
    return 1;
}

int CRFrame::Set(const CRSize *frameSize)
{
    if (!frameSize)
        return 0;
    size = *frameSize;
    return 1;
}

int CRFrame::Set(const CRPoint *frameOrigin)
{
    if (!frameOrigin)
        return 0;
    origin = *frameOrigin;
    return 1;
}

int CRFrame::IsPointInsideFrame(const CRPoint *point) const
{
    return point ? PointInFrame(point, &origin, &size, angle, KV_TOLERANCE) : 0;
}

double CRFrame::Area() const
{
    // The signs of the size only set orientation, so the area uses the absolute product; Length is
    // the perimeter on the same basis.
    return std::fabs(size.cx * size.cy);
}

double CRFrame::Length() const
{
    return 2.0 * std::fabs(size.cx) + 2.0 * std::fabs(size.cy);
}

CRPoint CRFrame::Center() const
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // The midpoint of the origin and vertex 2: origin (0, 0), size (4, 2) and angle 0 give (2, 1).
    return CRPoint(origin.x + (size.cx * c - size.cy * s) / 2.0, origin.y + (size.cx * s + size.cy * c) / 2.0);
}

CRPoint CRFrame::Vertex(int i) const
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double w = size.cx;
    const double h = size.cy;
    // The C++ remainder keeps the sign of i, so i = 5 gives corner 1, while i = -1 gives -1 and
    // falls to the origin.
    switch (i % 4) {
    case 1:
        return CRPoint(origin.x + w * c, origin.y + w * s);
    case 2:
        return CRPoint(origin.x + w * c - h * s, origin.y + w * s + h * c);
    case 3:
        return CRPoint(origin.x - h * s, origin.y + h * c);
    default:
        return origin;
    }
}
