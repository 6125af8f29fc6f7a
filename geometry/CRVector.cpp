/*
 * Implements the parts of every figure that do not depend on its fields: allocation on a heap, and
 * the kind, validity and intersection checks. operator new puts a BlockHeader naming the heap in
 * front of each block and takes a reference on that heap; operator delete steps back to the
 * header, frees the whole block there and drops the reference, so the two must stay paired.
 * IsValid and IntersectWith work on the outline pieces that GeometryOutline::collectPieces yields.
 */
#include "CRVector.h"

#include "CRMeasures.h"
#include "GeometryOutline.h"
#include "IHeap.h"

#include <cmath>
#include <cstdint>
#include <new>

namespace {

// Every figure allocated with `new` is preceded by the heap it came from.
struct alignas(std::max_align_t) BlockHeader
{
    IHeap *heap;
};

} // namespace

CRVector::~CRVector() = default;

void *CRVector::operator new(std::size_t size)
{
    // A null heap lets the heap form choose the default heap.
    return operator new(size, static_cast<IHeap *>(nullptr));
}

void *CRVector::operator new(std::size_t size, IHeap *heap)
{
    if (!heap)
        heap = Mem_DefaultHeap(0);
    // Keeps the addition below from wrapping into a tiny request.
    if (size > SIZE_MAX - sizeof(BlockHeader))
        throw std::bad_alloc();
    void *raw = heap->Alloc(sizeof(BlockHeader) + size);
    if (!raw)
        throw std::bad_alloc();
    // Taken only once the block exists, so a failed allocation leaves the heap's count unchanged.
    heap->AddRef();
    auto *header = new (raw) BlockHeader{heap};
    // The figure starts just past the header; its alignas keeps that address aligned as far as the
    // block itself is.
    return header + 1;
}

void CRVector::operator delete(void *block) noexcept
{
    if (!block)
        return;
    BlockHeader *header = static_cast<BlockHeader *>(block) - 1;
    IHeap *heap = header->heap;
    heap->Free(header);
    heap->Release();
}

void CRVector::operator delete(void *block, IHeap *) noexcept
{
    // Only reached when a constructor throws inside `new (heap) ...`; the block
    // knows its heap.
    operator delete(block);
}

int CRVector::IsSimple() const
{
    switch (Type()) {
    case KV_RPOLYLINE:
    case KV_RPOLYGON:
    case KV_RPOLYVECTOR:
        return 0;
    default:
        return 1;
    }
}

int CRVector::IsValid() const
{
    // A kind of 0, left by a constructor that never set one, fails here.
    if (type < KV_RVPOINT || type > KV_RTEXT)
        return 0;
    std::vector<KVPiece> pieces;
    GeometryOutline::collectPieces(*this, pieces);
    for (const KVPiece &piece : pieces) {
        const double values[] = {piece.start.x, piece.start.y, piece.end.x, piece.end.y,
                                 piece.bulge, piece.centre.x, piece.centre.y, piece.radius};
        for (double v : values) {
            if (!std::isfinite(v))
                return 0;
        }
    }
    return 1;
}

int CRVector::IntersectWith(const CRVector *other, CTArray<CRPoint> *points, int keep) const
{
    if (!other || !points)
        return 0;
    if (!keep)
        points->Clear();
    const int before = points->count;
    std::vector<KVPiece> mine;
    std::vector<KVPiece> theirs;
    GeometryOutline::collectPieces(*this, mine);
    GeometryOutline::collectPieces(*other, theirs);
    for (const KVPiece &a : mine) {
        for (const KVPiece &b : theirs) {
            tagRPOINT common[4];
            const int n = KVPieceIntersections(&a, &b, common);
            for (int k = 0; k < n; ++k) {
                // A joint of two pieces is met by both of them: report it once.
                bool known = false;
                // Only points appended by this call are compared, so with keep set a point equal
                // to an earlier one is still appended.
                for (int j = before; j < points->count && !known; ++j)
                    known = EqualWithinTolerance(points->data[j], common[k]);
                if (!known)
                    points->AddTail(CRPoint(common[k]));
            }
        }
    }
    return points->count - before;
}
