// The platform's growable array with value semantics.
// A thin layer over std::vector with the platform's operation names.
#pragma once

#include <algorithm>
#include <vector>

template <class T>
class OdArray
{
public:
    typedef T value_type;
    typedef typename std::vector<T>::iterator iterator;
    typedef typename std::vector<T>::const_iterator const_iterator;

    OdArray() = default;
    // A count of zero or less reserves nothing; either way the array starts empty and only its
    // capacity differs.
    explicit OdArray(int reserve) { if (reserve > 0) m_v.reserve(size_t(reserve)); }
    OdArray(std::initializer_list<T> items) : m_v(items) {}

    int size() const { return int(m_v.size()); }
    int length() const { return int(m_v.size()); }
    bool isEmpty() const { return m_v.empty(); }
    bool empty() const { return m_v.empty(); }
    void clear() { m_v.clear(); }
    void reserve(int n) { if (n > 0) m_v.reserve(size_t(n)); }
    // A negative n is taken as 0 and empties the array; growing value-initializes the new
    // elements.
    void resize(int n) { m_v.resize(size_t(std::max(0, n))); }

    OdArray &append(const T &value) { m_v.push_back(value); return *this; }
    OdArray &append(const OdArray &other) { m_v.insert(m_v.end(), other.m_v.begin(), other.m_v.end()); return *this; }
    void push_back(const T &value) { m_v.push_back(value); }
    // The index must be within 0..size() for insertAt and within 0..size()-1 for removeAt; neither
    // checks it. removeLast needs a non-empty array.
    OdArray &insertAt(int index, const T &value) { m_v.insert(m_v.begin() + index, value); return *this; }
    OdArray &removeAt(int index) { m_v.erase(m_v.begin() + index); return *this; }
    OdArray &removeLast() { m_v.pop_back(); return *this; }

    bool contains(const T &value, int start = 0) const { return find(value, start) >= 0; }
    // Linear search with operator== from `start`; a negative start counts as 0, and a start past
    // the end finds nothing and gives -1.
    int find(const T &value, int start = 0) const
    {
        for (size_t i = size_t(std::max(0, start)); i < m_v.size(); ++i)
            if (m_v[i] == value)
                return int(i);
        return -1;
    }
    // Removes only the first equal element and says whether one was found.
    bool remove(const T &value)
    {
        const int i = find(value);
        if (i < 0)
            return false;
        removeAt(i);
        return true;
    }

    // operator[] does no check; at and getAt throw std::out_of_range, also for a negative index,
    // which becomes a huge size_t.
    T &operator[](int index) { return m_v[size_t(index)]; }
    const T &operator[](int index) const { return m_v[size_t(index)]; }
    T &at(int index) { return m_v.at(size_t(index)); }
    const T &at(int index) const { return m_v.at(size_t(index)); }
    const T &getAt(int index) const { return m_v.at(size_t(index)); }
    // first and last need a non-empty array.
    T &first() { return m_v.front(); }
    T &last() { return m_v.back(); }
    const T &first() const { return m_v.front(); }
    const T &last() const { return m_v.back(); }
    // Like iterators, these pointers are invalidated by any call that grows the array beyond its
    // capacity.
    T *asArrayPtr() { return m_v.data(); }
    const T *getPtr() const { return m_v.data(); }

    iterator begin() { return m_v.begin(); }
    iterator end() { return m_v.end(); }
    const_iterator begin() const { return m_v.begin(); }
    const_iterator end() const { return m_v.end(); }

    // Equal when the sizes match and the elements compare equal in order.
    bool operator==(const OdArray &o) const { return m_v == o.m_v; }
    bool operator!=(const OdArray &o) const { return m_v != o.m_v; }

private:
    std::vector<T> m_v;
};
