// Plain records of the geometry vocabulary: points, sizes, rectangles, polyline vertices,
// affine transforms, outline pieces, point-position flags and the shared tolerance constants.
#pragma once

// Angles are in radians; pi and its multiples are the rounded values the drawing code
// measures and compares with.
constexpr double KV_PI = 3.14159265359;
constexpr double KV_2PI = 6.28318530718;
constexpr double KV_PI_2 = 1.570796326795;
constexpr double KV_3PI_2 = 4.7123889803850005;
// Two coordinates are the same when they differ by at most this much.
constexpr double KV_TOLERANCE = 0.001;

struct tagRPOINT
{
    double x;
    double y;
};

struct CRPoint : tagRPOINT
{
    CRPoint() : tagRPOINT{0.0, 0.0} {}
    CRPoint(double px, double py) : tagRPOINT{px, py} {}
    CRPoint(const tagRPOINT &p) : tagRPOINT(p) {}
};

struct CRSize
{
    double cx = 0.0;
    double cy = 0.0;
};

struct tagRRECT
{
    double x1;
    double y1;
    double x2;
    double y2;
};

struct CRRect : tagRRECT
{
    CRRect() : tagRRECT{0.0, 0.0, 0.0, 0.0} {}
    CRRect(double ax1, double ay1, double ax2, double ay2) : tagRRECT{ax1, ay1, ax2, ay2} {}
    CRRect(const tagRRECT &r) : tagRRECT(r) {}
};

struct tagPOINT
{
    int x;
    int y;
};

// The integer point of the platform.
struct CIPoint : tagPOINT
{
    CIPoint() : tagPOINT{0, 0} {}
    CIPoint(int px, int py) : tagPOINT{px, py} {}
    CIPoint(const tagPOINT &p) : tagPOINT(p) {}
};

// A polyline vertex: its point and the bulge of the segment that starts here
// (tangent of a quarter of the included angle, positive counter-clockwise, 0 straight).
struct CRPolylineVertex : CRPoint
{
    double bulge = 0.0;

    CRPolylineVertex() = default;
    CRPolylineVertex(double px, double py, double b) : CRPoint(px, py), bulge(b) {}
    CRPolylineVertex(const tagRPOINT &p, double b) : CRPoint(p), bulge(b) {}
};

// The slot of a polyline seen as the segment that starts at it.
using CRPolylineSegment = CRPolylineVertex;

// Affine transform: x' = m11 x + m21 y + dx, y' = m12 x + m22 y + dy.
struct CRTfm
{
    double m11 = 1.0;
    double m12 = 0.0;
    double m21 = 0.0;
    double m22 = 1.0;
    double dx = 0.0;
    double dy = 0.0;
};

// Where a point lies relative to a figure; several flags may be set at once.
enum : unsigned {
    KV_PT_AT_START = 1,    // on the start point
    KV_PT_AT_END = 2,      // on the end point
    KV_PT_ON_CARRIER = 4,  // on the infinite line or the whole circle that carries the figure
    KV_PT_ON_SEGMENT = 8,  // on the figure itself, its ends included
    KV_PT_INSIDE = 16      // inside the area a closed figure bounds
};

// One piece of a figure's outline: a single point, a segment (straight or an arc by its
// bulge) or a whole circle. Figures describe themselves as pieces for the measuring code.
enum KVPieceKind { KV_PIECE_POINT = 0, KV_PIECE_SEGMENT = 1, KV_PIECE_CIRCLE = 2 };

struct KVPiece
{
    int kind = KV_PIECE_POINT;
    tagRPOINT start{0.0, 0.0};   // the point of a point piece
    tagRPOINT end{0.0, 0.0};
    double bulge = 0.0;
    tagRPOINT centre{0.0, 0.0};  // circle pieces
    double radius = 0.0;
};
