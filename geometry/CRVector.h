// Polymorphic base of the exported two-dimensional geometry value classes: the figure
// kind, the operations every figure offers and the allocation of figures on an IHeap.
#pragma once

#include "qdgeometry_global.h"

#include "CTArray.h"
#include "KVGeomRecords.h"

#include <cstddef>

struct IHeap;
class CRPolyVector;

// The kind of a figure, as CRVector::Type answers it.
enum KV_RVECTOR_TYPE : int {
    KV_RVPOINT = 1,
    KV_RLINE = 2,
    KV_RARC = 3,
    KV_RCIRCLE = 4,
    KV_RFRAME = 5,
    KV_RPOLYLINE = 6,
    KV_RPOLYGON = 7,
    KV_RPOLYVECTOR = 8,
    KV_RTEXT = 9
};

// Declares, in CRVector's slot order, the geometry operations every figure overrides.
#define CR_VECTOR_OVERRIDES \
    void UpdateBoundRect() override; \
    void BoundRect(CRRect *rect) const override; \
    CRVector *Clone(IHeap *targetHeap) const override; \
    void Transform(const CRTfm *tfm) override; \
    CRVector *TransformedClone(const CRTfm *tfm, IHeap *targetHeap) const override; \
    double DistanceTo(const CRPoint *point, int filled) const override; \
    int Normal(const CRPoint *point, CRPoint *foot) const override; \
    int IsCrossRect(const CRRect *rect) const override; \
    int IsInsideRect(const CRRect *rect) const override; \
    int IsPointInside(const CRPoint *point) const override; \
    unsigned PtPosition(const CRPoint *point, double tolerance) const override; \
    int ExplodeToVectors(CRPolyVector *target) const override; \
    int IsClosest() const override;

class QD_GEOMETRY_EXPORT CRVector
{
public:
    // The kind stays 0 until the figure's own constructor sets it.
    CRVector() = default;
    CRVector(const CRVector &) = default;
    CRVector(CRVector &&) = default;
    CRVector &operator=(const CRVector &) = default;
    CRVector &operator=(CRVector &&) = default;

    virtual ~CRVector();
    // Refreshes the bounding rectangle that figures with an auxiliary block keep there.
    virtual void UpdateBoundRect() = 0;
    // Writes the axis-aligned rectangle that encloses the figure.
    virtual void BoundRect(CRRect *rect) const = 0;
    // A copy allocated on `heap` (null: the default heap), its arrays and the figures it
    // holds included; `delete` frees it there.
    virtual CRVector *Clone(IHeap *heap) const = 0;
    // Applies the transform; shapes that a transform cannot keep (an arc under shear)
    // keep the transformed ends and points.
    virtual void Transform(const CRTfm *tfm) = 0;
    virtual CRVector *TransformedClone(const CRTfm *tfm, IHeap *heap) const = 0;
    // Shortest distance from the point to the figure's outline; with `filled` nonzero a
    // point inside a closed figure has the distance 0.
    virtual double DistanceTo(const CRPoint *point, int filled) const = 0;
    // Writes the nearest foot of a perpendicular from the point that lies on the figure;
    // 0 when there is none.
    virtual int Normal(const CRPoint *point, CRPoint *foot) const = 0;
    // Nonzero when the figure's outline and the rectangle share a point.
    virtual int IsCrossRect(const CRRect *rect) const = 0;
    // Nonzero when the whole figure lies in the rectangle.
    virtual int IsInsideRect(const CRRect *rect) const = 0;
    // Nonzero when the point lies inside the area of a closed figure.
    virtual int IsPointInside(const CRPoint *point) const = 0;
    // KV_PT_* flags of the point against the figure within the tolerance.
    virtual unsigned PtPosition(const CRPoint *point, double tolerance) const = 0;
    // Adds the figure's points, lines, arcs, circles and texts to `target`; answers how
    // many were added.
    virtual int ExplodeToVectors(CRPolyVector *target) const = 0;
    // Nonzero for a closed figure.
    virtual int IsClosest() const = 0;
    // Nonzero for a single figure (not a polygon, polyline or poly-vector).
    virtual int IsSimple() const;
    // Nonzero when the kind is known and every coordinate is finite.
    virtual int IsValid() const;
    // Appends the points the two figures share to `points` (cleared first unless `keep`);
    // answers how many were appended.
    virtual int IntersectWith(const CRVector *other, CTArray<CRPoint> *points, int keep) const;

    KV_RVECTOR_TYPE Type() const { return static_cast<KV_RVECTOR_TYPE>(type); }

    // Figures created with `new` carry the heap they came from, so that `delete` (also
    // through a CRVector pointer) frees them on that heap. `new (heap) CRLine(...)`
    // allocates on a given heap. Both throw std::bad_alloc when the heap has no memory.
    static void *operator new(std::size_t size);
    static void *operator new(std::size_t size, IHeap *heap);
    static void *operator new(std::size_t, void *where) noexcept { return where; }
    static void operator delete(void *block) noexcept;
    static void operator delete(void *block, IHeap *heap) noexcept;
    static void operator delete(void *, void *) noexcept {}

    int type = 0;
};
