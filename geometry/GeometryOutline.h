// Measuring code shared by the geometry figures: each figure is described as outline
// pieces of the geometry library, and the common operations work on those pieces.
#pragma once

#include "CRVector.h"

#include "KVAlgo.h"

#include <vector>

namespace GeometryOutline {

// Appends the pieces of the figure's outline.
void collectPieces(const CRVector &figure, std::vector<KVPiece> &pieces);

IHeap *heapOrDefault(IHeap *heap);

// Stores the figure's bounding rectangle in its auxiliary block.
void storeBounds(const CRVector &figure, double auxBlock[4]);

// Nonzero when the point lies in the area of the figure's outline closed by a straight
// edge (circles, frames, polygons, polylines, text frames).
int insideArea(const CRVector &figure, const CRPoint *point);

// Nonzero when the first and the last point of the chain are equal within the tolerance
// and the chain has at least three points.
int closedChain(const tagRPOINT &first, const tagRPOINT &last, int count);

} // namespace GeometryOutline
