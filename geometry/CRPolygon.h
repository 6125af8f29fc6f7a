// A chain of points as a geometry figure (kind 7), kept in a CTArray on an IHeap.
// Copies are deep; indexes are not checked, so callers keep to 0 <= i < count.
#pragma once

#include "CRVector.h"

class QD_GEOMETRY_EXPORT CRPolygon : public CRVector
{
public:
    // Capacity 16 and growth step 8 on the default heap.
    CRPolygon();
    // Capacity n (at least 1) and growth step n / 2 (at least 1).
    explicit CRPolygon(int n);
    // A null heap means the default heap.
    explicit CRPolygon(IHeap *heap);
    CRPolygon(IHeap *heap, int n);
    // A separate array with the same elements, capacity and step on the source's heap.
    CRPolygon(const CRPolygon &other);
    CRPolygon &operator=(const CRPolygon &other);
    // Copies the points through Set(const CRPolygon *); a null source changes nothing.
    CRPolygon &operator=(const CRPolygon *other);
    ~CRPolygon() override;

    CR_VECTOR_OVERRIDES

    // Replace all points; the sources may be this polygon's own points. Each answers 0
    // (and changes nothing) for a null source or a negative count.
    virtual int Set(const CIPoint *source, int n);
    virtual int Set(const CRPoint *source, int n);
    virtual int Set(const CTArray<CIPoint> *source);
    virtual int Set(const CTArray<CRPoint> *source);
    virtual int Set(const CRPolygon *source);

    CTArray<CRPoint> *GetData() const { return points; }
    int NumberOfVertices() const { return points->count; }
    bool IsEmpty() const { return points->count == 0; }
    CRPoint *Vertex(int i) const { return points->data + i; }
    CRPoint *operator[](int i) const { return points->data + i; }

    // The point may be one of this polygon's own.
    void AddToTail(const tagRPOINT &point);
    void AddToHead(const tagRPOINT &point);
    // Appends the points of `other`, which may be this polygon; null is ignored.
    void Append(const CRPolygon *other);
    // Inserts n zero points after index i (at the front for a negative i).
    void InsertAfter(int i, int n);
    void RemoveFrom(int i, int n);
    void ShrinkTo(int n);
    void Clear();
    // Appends the first point unless the last one already equals it.
    void Close();
    // Sum of the straight edges between consecutive points (no closing edge).
    double Length() const;
    double Area() const { return 0.0; }

    CTArray<CRPoint> *points = nullptr;
    double auxBlock[4] = {0.0, 0.0, 0.0, 0.0};
};
