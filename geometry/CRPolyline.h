// A chain of vertices joined by straight or arc segments as a geometry figure (kind 6);
// vertex i carries the bulge of the segment from vertex i to vertex i + 1.
#pragma once

#include "CRVector.h"

class QD_GEOMETRY_EXPORT CRPolyline : public CRVector
{
public:
    // Capacity 16 and growth step 8 on the default heap.
    CRPolyline();
    // Capacity n (at least 1) and growth step n / 2 (at least 1).
    explicit CRPolyline(int n);
    // A null heap means the default heap.
    explicit CRPolyline(IHeap *heap);
    CRPolyline(IHeap *heap, int n);
    // A separate array with the same vertices, capacity and step on the source's heap.
    CRPolyline(const CRPolyline &other);
    CRPolyline &operator=(const CRPolyline &other);
    ~CRPolyline() override;

    CR_VECTOR_OVERRIDES

    // Replace all vertices (straight segments for the point forms); the sources may be
    // this polyline's own. Each answers 0 (and changes nothing) for a null source or a
    // negative count.
    virtual int Set(const CIPoint *source, int n);
    virtual int Set(const CRPoint *source, int n);
    virtual int Set(const CTArray<CIPoint> *source);
    virtual int Set(const CTArray<CRPoint> *source);
    // A single segment.
    virtual int Set(const CRPoint *startPoint, double bulge, const CRPoint *endPoint);
    virtual int Set(const CRPolyline *source);

    CTArray<CRPolylineVertex> *GetData() const { return vertices; }
    int NumberOfVertices() const { return vertices->count; }
    int NumberOfSegments() const { return vertices->count - 1; }
    bool IsEmpty() const { return vertices->count == 0; }
    CRPolylineVertex *Vertex(int i) const { return vertices->data + i; }
    CRPolylineVertex *operator[](int i) const { return vertices->data + i; }
    CRPolylineSegment *Segment(int i) const { return vertices->data + i; }
    // Need at least one vertex.
    CRPoint Start() const { return vertices->data[0]; }
    CRPoint End() const { return vertices->data[vertices->count - 1]; }

    // Appends the point with the bulge of the segment that starts there. The point
    // may be one of this polyline's own vertices.
    void AddToTail(const tagRPOINT &point, double bulge);
    // Appends the point and gives the segment that now ends there the bulge.
    void AddToTail(double bulge, const tagRPOINT &point);
    void AddToHead(const tagRPOINT &point, double bulge);
    // Appends the vertices of `other`, which may be this polyline; null is ignored.
    void Append(const CRPolyline *other);
    // Inserts n zero vertices after index i (at the front for a negative i).
    void InsertAfter(int i, int n);
    void RemoveFrom(int i, int n);
    void ShrinkTo(int n);
    void Clear();
    // Adds a straight closing segment unless the last vertex already equals the first.
    void Close();
    double Length() const;
    double Area() const { return 0.0; }
    // Splits segment i at the point of it nearest to `point`; answers 0 and changes
    // nothing when the segment does not exist or the split would fall outside the
    // segment or on one of its ends. The point may be one of this polyline's vertices.
    int BreakSegmentAtPoint(int i, const tagRPOINT *point);

    CTArray<CRPolylineVertex> *vertices = nullptr;
    double auxBlock[4] = {0.0, 0.0, 0.0, 0.0};
};
