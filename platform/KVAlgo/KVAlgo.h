// Geometry algorithms behind the drawing value classes: arcs given by a bulge, normals,
// tangents, point positions, frames, transforms and the measures of outline pieces.
#pragma once

#include "KVAlgo_global.h"
#include "KVGeomRecords.h"

// A segment from start to end with a bulge is an arc when |bulge| > KV_TOLERANCE and the
// ends differ. Functions that answer int answer 0 for a refusal and leave their outputs
// untouched then, unless they say otherwise. A tolerance <= 0 means KV_TOLERANCE.

// Centre and radius of the arc from start to end with the given bulge; nonzero for an arc.
// For a straight or degenerate segment answers 0 with the chord's midpoint and radius 0.
KVALGO_EXPORT int SegmentToCircleParameters(const tagRPOINT *start, const tagRPOINT *end, double bulge,
                                            tagRPOINT *centre, double *radius);

// Points where the tangents from `point` touch the circle; answers how many (0 inside the
// circle, 1 on it with both outputs the point itself, 2 outside: the counter-clockwise first).
KVALGO_EXPORT int TangentToCircle(const tagRPOINT *point, const tagRPOINT *centre, double radius,
                                  tagRPOINT *out1, tagRPOINT *out2);
// The same for an arc: only touching points that lie on the arc count, packed from out1 on.
KVALGO_EXPORT int TangentToArc(const tagRPOINT *point, const tagRPOINT *start, const tagRPOINT *end,
                               double bulge, tagRPOINT *out1, tagRPOINT *out2);

// Foot of the perpendicular from `point` on the infinite line through start and end;
// 0 when start and end are the same point.
KVALGO_EXPORT int NormalToLine(const tagRPOINT *point, const tagRPOINT *start, const tagRPOINT *end,
                               tagRPOINT *foot);
// Foot of the normal from `point` on the circle that carries the arc (the nearer one);
// 0 for a straight segment or when the point is the centre.
KVALGO_EXPORT int NormalToArc(const tagRPOINT *point, const tagRPOINT *start, const tagRPOINT *end,
                              double bulge, tagRPOINT *foot);

// KV_PT_* flags of a point against a straight segment and against an arc (a straight
// segment given to PointInArc is measured as a line).
KVALGO_EXPORT unsigned PointInLine(const tagRPOINT *point, const tagRPOINT *start, const tagRPOINT *end,
                                   double tolerance);
KVALGO_EXPORT unsigned PointInArc(const tagRPOINT *point, const tagRPOINT *start, const tagRPOINT *end,
                                  double bulge, double tolerance);

// Arc editing. Each keeps the arc's circle and direction and answers 0 for a straight
// segment or when the result would start and end at the same point.
// Moves the start to `angle` on the circle (the end stays).
KVALGO_EXPORT int ArcSetStartAngle(tagRPOINT *start, const tagRPOINT *end, double *bulge, double angle);
// Moves the end to `angle` on the circle (the start stays).
KVALGO_EXPORT int ArcSetEndAngle(const tagRPOINT *start, tagRPOINT *end, double *bulge, double angle);
// Moves the end along the circle so that the arc is `length` long (0 < length < circumference).
KVALGO_EXPORT int ArcSetLength(const tagRPOINT *start, tagRPOINT *end, double *bulge, double length);
// Keeps both ends and gives the arc the radius (at least half the chord); a major arc
// stays major.
KVALGO_EXPORT int ArcSetRadius(const tagRPOINT *start, const tagRPOINT *end, double *bulge, double radius);
// Counter-clockwise arc of the circle from startAngle to endAngle.
KVALGO_EXPORT int ArcFromCentre(const tagRPOINT *centre, double radius, double startAngle, double endAngle,
                                tagRPOINT *start, tagRPOINT *end, double *bulge);
// Bulge of the arc from p1 through p2 to p3; 0 when the points are on one line.
KVALGO_EXPORT int ArcThroughPoints(const tagRPOINT *p1, const tagRPOINT *p2, const tagRPOINT *p3,
                                   double *bulge);
// Circle through three points; 0 when they are on one line.
KVALGO_EXPORT int CircleThroughPoints(const tagRPOINT *p1, const tagRPOINT *p2, const tagRPOINT *p3,
                                      tagRPOINT *centre, double *radius);

// Size of the frame with the given angle whose origin is `corner` and whose opposite
// corner is `opposite` (both in world coordinates); 0 for coordinates that are not finite.
KVALGO_EXPORT int FrameFromCorners(const tagRPOINT *corner, const tagRPOINT *opposite, double angle,
                                   CRSize *size);
// Nonzero when the point lies in the rotated rectangle (its border included).
KVALGO_EXPORT int PointInFrame(const tagRPOINT *point, const tagRPOINT *origin, const CRSize *size,
                               double angle, double tolerance);

// Transforms.
KVALGO_EXPORT CRTfm KVTfmTranslation(double dx, double dy);
KVALGO_EXPORT CRTfm KVTfmRotation(const tagRPOINT *about, double angle);
KVALGO_EXPORT CRTfm KVTfmScaling(const tagRPOINT *about, double sx, double sy);
// First `first`, then `second`.
KVALGO_EXPORT CRTfm KVTfmCombine(const CRTfm *first, const CRTfm *second);
KVALGO_EXPORT void KVTfmApply(const CRTfm *tfm, tagRPOINT *point);
// Applies the linear part only (for directions and offsets).
KVALGO_EXPORT void KVTfmApplyVector(const CRTfm *tfm, tagRPOINT *vector);
KVALGO_EXPORT double KVTfmDeterminant(const CRTfm *tfm);
// How lengths scale: the square root of |determinant| (exact for similarity transforms).
KVALGO_EXPORT double KVTfmLengthScale(const CRTfm *tfm);

// Measures of outline pieces.
KVALGO_EXPORT void KVPieceBounds(const KVPiece *piece, tagRRECT *rect);
KVALGO_EXPORT double KVPieceDistance(const KVPiece *piece, const tagRPOINT *point);
// Foot of the normal from the point that lies on the piece; a point piece is its own foot.
KVALGO_EXPORT int KVPieceNormal(const KVPiece *piece, const tagRPOINT *point, tagRPOINT *foot);
KVALGO_EXPORT unsigned KVPiecePosition(const KVPiece *piece, const tagRPOINT *point, double tolerance);
// Nonzero when the piece and the closed rectangle (corners in any order) share a point.
KVALGO_EXPORT int KVPieceCrossesRect(const KVPiece *piece, const tagRRECT *rect);
// Points the two pieces share (up to 4: overlapping pieces give the ends of the overlap);
// answers how many were written to out.
KVALGO_EXPORT int KVPieceIntersections(const KVPiece *a, const KVPiece *b, tagRPOINT out[4]);
// Nonzero when the point lies inside the area the pieces bound (even-odd rule); the chain
// of segments is closed by a straight edge from its last end to its first start.
KVALGO_EXPORT int KVPointInsideOutline(const KVPiece *pieces, int count, const tagRPOINT *point);
