// A container of geometry figures as a figure itself (kind 8): it owns copies of the
// figures added to it, made on its heap, and deletes them when they are removed.
#pragma once

#include "CRVector.h"

class QD_GEOMETRY_EXPORT CRPolyVector : public CRVector
{
public:
    // A null heap means the default heap; the item array has capacity 16, step 8.
    explicit CRPolyVector(IHeap *ownerHeap = nullptr);
    // Copies every figure of `other` onto other's heap.
    CRPolyVector(const CRPolyVector &other);
    CRPolyVector &operator=(const CRPolyVector &other);
    ~CRPolyVector() override;

    CR_VECTOR_OVERRIDES

    // Stores a copy of the figure made on this container's heap (the caller keeps its
    // own); answers 0 and stores nothing for null.
    int Add(const CRVector *figure);
    // The stored figure i (not checked).
    CRVector *Get(int i) const { return items->data[i]; }
    // The first index holding exactly this pointer, -1 when none.
    int Index(const CRVector *figure) const;
    // Deletes the stored figure i and moves the later ones down (not checked).
    void Remove(int i);
    void Clear();
    int NumberOfVectors() const { return items->count; }
    bool IsEmpty() const { return items->count == 0; }
    double Area() const { return 0.0; }

    IHeap *heap = nullptr;   // holds a reference for as long as the container lives
    CTArray<CRVector *> *items = nullptr;
    double auxBlock[4] = {0.0, 0.0, 0.0, 0.0};
};
