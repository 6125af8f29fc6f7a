/*
 * Reduces each figure to a list of outline pieces (single points, straight or bulged segments,
 * whole circles) and answers the operations that are alike for all figures from those pieces
 * through the KVPiece routines. collectPieces picks the figure's kind by dynamic_cast, appends its
 * pieces and recurses into a poly-vector's members; frames and texts become four segments around
 * their corners. The two macros bind these helpers to each figure class, so bounds, distance,
 * foot, rectangle and position tests all run over the same piece list, built anew on each call.
 */
#include "GeometryOutline.h"

#include "CRArc.h"
#include "CRCircle.h"
#include "CRFrame.h"
#include "CRLine.h"
#include "CRMeasures.h"
#include "CRPolyVector.h"
#include "CRPolygon.h"
#include "CRPolyline.h"
#include "CRText.h"
#include "CRVPoint.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace GeometryOutline {

namespace {

// A point as a piece whose start and end coincide, so tests on a piece's start or end still find
// it.
KVPiece pointPiece(const tagRPOINT &p)
{
    KVPiece piece;
    piece.kind = KV_PIECE_POINT;
    piece.start = p;
    piece.end = p;
    return piece;
}

// A bulge of 0 makes the segment straight; lines pass 0, arcs their own bulge.
KVPiece segmentPiece(const tagRPOINT &start, const tagRPOINT &end, double bulge)
{
    KVPiece piece;
    piece.kind = KV_PIECE_SEGMENT;
    piece.start = start;
    piece.end = end;
    piece.bulge = bulge;
    return piece;
}

void framePieces(const CRFrame &frame, std::vector<KVPiece> &pieces)
{
    // (i + 1) % 4 takes the last edge from vertex 3 back to vertex 0, closing the frame with four
    // segments.
    for (int i = 0; i < 4; ++i)
        pieces.push_back(segmentPiece(frame.Vertex(i), frame.Vertex((i + 1) % 4), 0.0));
}

// Segments between consecutive elements of a chain; a single element is a point.
template <class Element, class BulgeOf>
void chainPieces(const CTArray<Element> &chain, BulgeOf bulgeOf, std::vector<KVPiece> &pieces)
{
    // One element would yield no segment, so it becomes a point piece; an empty chain yields no
    // pieces, which the helpers treat as an empty figure.
    if (chain.count == 1)
        pieces.push_back(pointPiece(chain.data[0]));
    // No segment runs from the last element back to the first, so a chain is closed only as far as
    // its stored elements return to the start. Each segment takes the bulge of its first element:
    // vertex i bends the segment from i to i + 1.
    for (int i = 0; i + 1 < chain.count; ++i)
        pieces.push_back(segmentPiece(chain.data[i], chain.data[i + 1], bulgeOf(chain.data[i])));
}

std::vector<KVPiece> piecesOf(const CRVector &figure)
{
    std::vector<KVPiece> pieces;
    collectPieces(figure, pieces);
    return pieces;
}

void bounds(const CRVector &figure, CRRect *rect)
{
    const std::vector<KVPiece> pieces = piecesOf(figure);
    // Starts from the first piece's rectangle, so no sentinel enters min and max; with no pieces
    // the default CRRect is written.
    CRRect result;
    for (size_t i = 0; i < pieces.size(); ++i) {
        tagRRECT r;
        KVPieceBounds(&pieces[i], &r);
        if (i == 0) {
            result = r;
            continue;
        }
        result.x1 = std::min(result.x1, r.x1);
        result.y1 = std::min(result.y1, r.y1);
        result.x2 = std::max(result.x2, r.x2);
        result.y2 = std::max(result.y2, r.y2);
    }
    *rect = result;
}

CRVector *transformedClone(const CRVector &figure, const CRTfm *tfm, IHeap *heap)
{
    // The clone is transformed, never the source; the figure's own Transform decides what a null
    // transform does.
    CRVector *copy = figure.Clone(heap);
    copy->Transform(tfm);
    return copy;
}

double distance(const CRVector &figure, const CRPoint *point, int filled)
{
    // Inside a closed figure the filled distance is 0; elsewhere it is the least distance to any
    // piece, and infinity for a figure without pieces.
    if (filled && figure.IsPointInside(point))
        return 0.0;
    double best = std::numeric_limits<double>::infinity();
    for (const KVPiece &piece : piecesOf(figure))
        best = std::min(best, KVPieceDistance(&piece, point));
    return best;
}

int normal(const CRVector &figure, const CRPoint *point, CRPoint *foot)
{
    double best = std::numeric_limits<double>::infinity();
    for (const KVPiece &piece : piecesOf(figure)) {
        tagRPOINT f;
        if (!KVPieceNormal(&piece, point, &f))
            continue;
        const double d = std::hypot(f.x - point->x, f.y - point->y);
        // The foot is overwritten only by a nearer one, so it ends at the nearest; when no piece
        // has a foot it stays untouched and 0 is answered.
        if (d < best) {
            best = d;
            *foot = f;
        }
    }
    return std::isinf(best) ? 0 : 1;
}

int crossesRect(const CRVector &figure, const CRRect *rect)
{
    // The first piece that meets the rectangle decides.
    for (const KVPiece &piece : piecesOf(figure)) {
        if (KVPieceCrossesRect(&piece, rect))
            return 1;
    }
    return 0;
}

int insideRect(const CRVector &figure, const CRRect *rect)
{
    // A figure without pieces, such as an empty chain, lies inside no rectangle.
    if (piecesOf(figure).empty())
        return 0;
    CRRect b;
    figure.BoundRect(&b);
    // The rectangle's corners may come in any order: (10, 10, 0, 0) and bounds (2, 2, 5, 5) give
    // 1.
    return b.x1 >= std::min(rect->x1, rect->x2) && b.x2 <= std::max(rect->x1, rect->x2)
        && b.y1 >= std::min(rect->y1, rect->y2) && b.y2 <= std::max(rect->y1, rect->y2);
}

unsigned position(const CRVector &figure, const CRPoint *point, double tolerance)
{
    const std::vector<KVPiece> pieces = piecesOf(figure);
    if (pieces.empty())
        return 0;
    unsigned flags = 0;
    // Only the on-carrier and on-segment flags come from the pieces; start, end and inside are
    // decided once for the whole figure.
    for (const KVPiece &piece : pieces)
        flags |= KVPiecePosition(&piece, point, tolerance) & (KV_PT_ON_CARRIER | KV_PT_ON_SEGMENT);
    // Start and end belong to the whole chain, not to its inner joints.
    const double t = tolerance > 0.0 ? tolerance : KV_TOLERANCE;
    // Compared per axis, a square of side 2t: with t 0.1, (1.05, 0.95) is at (1, 1). A tolerance
    // of 0 or below uses KV_TOLERANCE.
    auto atPoint = [&](const tagRPOINT &p) { return std::fabs(p.x - point->x) <= t && std::fabs(p.y - point->y) <= t; };
    // A circle piece has no start or end, so it never sets these flags.
    if (pieces.front().kind != KV_PIECE_CIRCLE && atPoint(pieces.front().start))
        flags |= KV_PT_AT_START;
    if (pieces.back().kind != KV_PIECE_CIRCLE && atPoint(pieces.back().end))
        flags |= KV_PT_AT_END;
    if (figure.IsPointInside(point))
        flags |= KV_PT_INSIDE;
    return flags;
}

} // namespace

void collectPieces(const CRVector &figure, std::vector<KVPiece> &pieces)
{
    // Pieces are appended to what the list already holds, which lets the poly-vector branch
    // recurse into the same list; a figure of no listed class adds nothing.
    if (auto *p = dynamic_cast<const CRVPoint *>(&figure)) {
        pieces.push_back(pointPiece(*p));
    } else if (auto *line = dynamic_cast<const CRLine *>(&figure)) {
        pieces.push_back(segmentPiece(line->start, line->end, 0.0));
    } else if (auto *arc = dynamic_cast<const CRArc *>(&figure)) {
        pieces.push_back(segmentPiece(arc->start, arc->end, arc->bulge));
    } else if (auto *circle = dynamic_cast<const CRCircle *>(&figure)) {
        KVPiece piece;
        piece.kind = KV_PIECE_CIRCLE;
        piece.centre = circle->center;
        piece.radius = circle->radius;
        pieces.push_back(piece);
    } else if (auto *frame = dynamic_cast<const CRFrame *>(&figure)) {
        framePieces(*frame, pieces);
    } else if (auto *polyline = dynamic_cast<const CRPolyline *>(&figure)) {
        chainPieces(*polyline->vertices, [](const CRPolylineVertex &v) { return v.bulge; }, pieces);
    } else if (auto *polygon = dynamic_cast<const CRPolygon *>(&figure)) {
        chainPieces(*polygon->points, [](const CRPoint &) { return 0.0; }, pieces);
    } else if (auto *group = dynamic_cast<const CRPolyVector *>(&figure)) {
        // Members' pieces follow in member order, so the start and end flags of a poly-vector
        // refer to its first member's start and its last member's end.
        for (int i = 0; i < group->NumberOfVectors(); ++i)
            collectPieces(*group->Get(i), pieces);
    } else if (auto *text = dynamic_cast<const CRText *>(&figure)) {
        // A text is measured by its frame turned about the base point, so distances, crossings and
        // inside tests use that box.
        CRFrame box;
        text->GetBoundFrame(&box);
        framePieces(box, pieces);
    }
}

IHeap *heapOrDefault(IHeap *heap)
{
    return heap ? heap : Mem_DefaultHeap(0);
}

void storeBounds(const CRVector &figure, double auxBlock[4])
{
    CRRect r;
    figure.BoundRect(&r);
    // Stored as x1, y1, x2, y2, the order UpdateBoundRect keeps in auxBlock.
    auxBlock[0] = r.x1;
    auxBlock[1] = r.y1;
    auxBlock[2] = r.x2;
    auxBlock[3] = r.y2;
}

int insideArea(const CRVector &figure, const CRPoint *point)
{
    const std::vector<KVPiece> pieces = piecesOf(figure);
    // The whole piece list is tested as one outline, so a poly-vector's members count together.
    return KVPointInsideOutline(pieces.data(), static_cast<int>(pieces.size()), point);
}

int closedChain(const tagRPOINT &first, const tagRPOINT &last, int count)
{
    // Needs at least three elements: a two-point chain back at its start is not closed.
    return count >= 3 && EqualWithinTolerance(first, last) ? 1 : 0;
}

} // namespace GeometryOutline

using namespace GeometryOutline;

// The operations whose work is the same for every figure once it is seen as outline
// pieces; each figure's own file holds the operations that depend on its fields.
#define GEOMETRY_OUTLINE_OPERATIONS(Class)                                                          \
    void Class::BoundRect(CRRect *rect) const { bounds(*this, rect); }                              \
    CRVector *Class::TransformedClone(const CRTfm *tfm, IHeap *heap) const                          \
    {                                                                                               \
        return transformedClone(*this, tfm, heap);                                                  \
    }                                                                                               \
    double Class::DistanceTo(const CRPoint *point, int filled) const                                \
    {                                                                                               \
        return distance(*this, point, filled);                                                      \
    }                                                                                               \
    int Class::Normal(const CRPoint *point, CRPoint *foot) const { return normal(*this, point, foot); } \
    int Class::IsCrossRect(const CRRect *rect) const { return crossesRect(*this, rect); }           \
    int Class::IsInsideRect(const CRRect *rect) const { return insideRect(*this, rect); }           \
    unsigned Class::PtPosition(const CRPoint *point, double tolerance) const                         \
    {                                                                                               \
        return position(*this, point, tolerance);                                                   \
    }

// Figures without storage of their own are cloned whole by their copy constructor.
#define GEOMETRY_PLAIN_CLONE(Class)                                                                 \
    CRVector *Class::Clone(IHeap *heap) const { return new (heapOrDefault(heap)) Class(*this); }

// Each figure is copied by its copy constructor into a block on the chosen heap; CRVector's
// operator new records that heap for delete.
GEOMETRY_PLAIN_CLONE(CRVPoint)
GEOMETRY_PLAIN_CLONE(CRLine)
GEOMETRY_PLAIN_CLONE(CRArc)
GEOMETRY_PLAIN_CLONE(CRCircle)
GEOMETRY_PLAIN_CLONE(CRFrame)
GEOMETRY_PLAIN_CLONE(CRText)

GEOMETRY_OUTLINE_OPERATIONS(CRVPoint)
GEOMETRY_OUTLINE_OPERATIONS(CRLine)
GEOMETRY_OUTLINE_OPERATIONS(CRArc)
GEOMETRY_OUTLINE_OPERATIONS(CRCircle)
GEOMETRY_OUTLINE_OPERATIONS(CRFrame)
GEOMETRY_OUTLINE_OPERATIONS(CRText)
GEOMETRY_OUTLINE_OPERATIONS(CRPolygon)
GEOMETRY_OUTLINE_OPERATIONS(CRPolyline)
GEOMETRY_OUTLINE_OPERATIONS(CRPolyVector)
