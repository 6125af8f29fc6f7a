// Growable array of plain records that the geometry classes keep their elements in.
// The array object and its storage (always capacity + 1 elements) come from one IHeap.
// Appending to a full array grows it by the step while the capacity is below 1,024 and by
// half the capacity (at least the step) from there on, so n appends copy O(n) elements.
#pragma once

#include "IHeap.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

template <class T>
struct CTArray
{
    static_assert(std::is_trivially_copyable<T>::value, "CTArray keeps plain records");

    T *data;
    int count;
    int capacity;
    int growBy;
    IHeap *heap;   // holds a reference for as long as the array lives

    // The capacity from which appends grow the array by half instead of by the step.
    static constexpr int geometricGrowthFrom = 1024;

    // An empty array with room for `capacity` elements that grows by `growBy`, allocated
    // with its storage on `heap` (null: the default heap). Throws std::bad_alloc.
    static CTArray *Create(IHeap *heap, int capacity, int growBy)
    {
        if (!heap)
            heap = Mem_DefaultHeap(0);
        if (capacity < 0)
            capacity = 0;
        const size_t bytes = storageBytes(capacity);
        void *object = heap->Alloc(sizeof(CTArray));
        if (!object)
            throw std::bad_alloc();
        T *storage = static_cast<T *>(heap->Alloc(bytes));
        if (!storage) {
            heap->Free(object);
            throw std::bad_alloc();
        }
        heap->AddRef();
        return new (object) CTArray(storage, capacity, growBy, heap);
    }

    // A separate array with the elements, capacity and step of `other`, on its heap.
    static CTArray *Copy(const CTArray &other)
    {
        CTArray *copy = Create(other.heap, other.capacity, other.growBy);
        std::memcpy(static_cast<void *>(copy->data), other.data, sizeof(T) * size_t(other.count));
        copy->count = other.count;
        return copy;
    }

    // Frees the storage and the array object on the heap they came from; null is ignored.
    static void Destroy(CTArray *array) noexcept
    {
        if (!array)
            return;
        IHeap *owner = array->heap;
        owner->Free(array->data);
        array->~CTArray();
        owner->Free(array);
        owner->Release();
    }

    CTArray(const CTArray &) = delete;
    CTArray &operator=(const CTArray &) = delete;

    // Makes room for at least n elements; the elements in use are kept.
    void SetCapacity(int n)
    {
        if (n <= capacity)
            return;
        T *storage = static_cast<T *>(heap->Alloc(storageBytes(n)));
        if (!storage)
            throw std::bad_alloc();
        std::memcpy(static_cast<void *>(storage), data, sizeof(T) * size_t(count));
        heap->Free(data);
        data = storage;
        capacity = n;
    }

    // Appends one element, growing to grownCapacity() when the array is full. The value
    // may be an element of this array: it is copied before the storage moves.
    void AddTail(const T &value)
    {
        const T copy = value;
        if (count >= capacity)
            SetCapacity(grownCapacity());
        data[count++] = copy;
    }

    // The capacity an append to this array grows it to when full: the step (at least 1)
    // more below geometricGrowthFrom, else the larger of the step and half the capacity
    // more. Capped at the largest int count; an array already that large cannot grow.
    int grownCapacity() const
    {
        if (capacity == INT_MAX)
            throw std::bad_alloc();
        const int step = growBy > 0 ? growBy : 1;
        const int half = capacity / 2;
        const long long wanted = static_cast<long long>(capacity)
            + (capacity >= geometricGrowthFrom && half > step ? half : step);
        return wanted > INT_MAX ? INT_MAX : static_cast<int>(wanted);
    }

    // Inserts one element at index 0, growing to exactly the new count when full.
    void AddHead(const T &value)
    {
        const T copy = value;
        if (count == 0) {
            if (capacity <= 0)
                SetCapacity(grownCapacity());
        } else {
            if (count >= capacity)
                SetCapacity(checkedSum(count, 1));
            std::memmove(static_cast<void *>(data + 1), data, sizeof(T) * size_t(count));
        }
        data[0] = copy;
        ++count;
    }

    // Appends every element of `other`, which may be this array itself; grows to exactly
    // the needed size whenever the elements do not fit.
    void Append(const CTArray &other)
    {
        const int added = other.count;
        const int needed = checkedSum(count, added);
        if (needed > capacity)
            SetCapacity(needed);
        // Read other.data only now: when other is this array its storage may have moved.
        std::memmove(static_cast<void *>(data + count), other.data, sizeof(T) * size_t(added));
        count = needed;
    }

    // Inserts n zero elements after index i (at the front for a negative i); a negative n
    // does nothing. Elements between the old count and an insertion point beyond it are
    // zero as well.
    void InsertAfter(int i, int n)
    {
        if (n < 0)
            return;
        const int at = (i >= 0 && i < INT_MAX) ? i + 1 : 0;
        const int newCount = checkedSum(n, at > count ? at : count);
        if (newCount > capacity)
            SetCapacity(newCount);
        if (at < count)
            std::memmove(static_cast<void *>(data + at + n), data + at, sizeof(T) * size_t(count - at));
        const int zeroFrom = at < count ? at : count;
        std::memset(static_cast<void *>(data + zeroFrom), 0, sizeof(T) * (size_t(at - zeroFrom) + size_t(n)));
        count = newCount;
    }

    // Removes n elements from index i on; the indexes must be valid.
    void RemoveFrom(int i, int n)
    {
        std::memmove(static_cast<void *>(data + i), data + i + n, sizeof(T) * size_t(count - i - n));
        count -= n;
    }

    // Keeps the first n elements; n outside [0, count] does nothing. The storage stays.
    void ShrinkTo(int n)
    {
        if (n >= 0 && n <= count)
            count = n;
    }

    void Clear() { count = 0; }

    // Replaces the contents by n elements that fill(T *storage) writes. The elements are
    // written into fresh storage, so the source may lie in this array; grows to exactly n
    // when needed. Throws std::bad_alloc and then leaves the array unchanged.
    template <class Fill>
    void Replace(int n, Fill fill)
    {
        const int newCapacity = n > capacity ? n : capacity;
        T *storage = static_cast<T *>(heap->Alloc(storageBytes(newCapacity)));
        if (!storage)
            throw std::bad_alloc();
        fill(storage);
        heap->Free(data);
        data = storage;
        capacity = newCapacity;
        count = n;
    }

private:
    CTArray(T *storage, int room, int step, IHeap *owner)
        : data(storage), count(0), capacity(room), growBy(step), heap(owner)
    {
    }

    // Element counts are ints; a count that would not fit is memory we cannot have.
    static int checkedSum(int a, int b)
    {
        const long long sum = static_cast<long long>(a) + b;
        if (sum > INT_MAX)
            throw std::bad_alloc();
        return static_cast<int>(sum);
    }

    // Bytes for n + 1 elements; a size the address space cannot hold is memory we cannot have.
    static size_t storageBytes(int n)
    {
        const size_t elements = static_cast<size_t>(n) + 1;
        if (elements > SIZE_MAX / sizeof(T))
            throw std::bad_alloc();
        return sizeof(T) * elements;
    }
};
