// Test fixtures for the geometry classes: a heap that accounts for every block, and
// comparisons of coordinates within a small numerical tolerance.
#pragma once

#include "IHeap.h"
#include "KVGeomRecords.h"

#include <QString>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>

class CRVector;

// Makes a figure for a row of a data table; the test owns the result.
using FigureFactory = CRVector *(*)();
Q_DECLARE_METATYPE(FigureFactory)

// Records every block it hands out. A block freed twice, or freed on a heap it does not
// come from, shows as a stray free (and is not passed to free()); a block never freed
// stays in `live`. `refuseAbove` (bytes of one block), `refuseFrom` (allocations so far)
// and `refuseBeyondTotal` (bytes handed out in all) make the heap refuse blocks.
class CountingHeap final : public IHeap
{
public:
    CountingHeap() = default;
    CountingHeap(const CountingHeap &) = delete;
    CountingHeap &operator=(const CountingHeap &) = delete;
    ~CountingHeap()
    {
        for (void *block : live)
            std::free(block);
    }

    long AddRef() override { return ++references; }
    long Release() override { return --references; }
    int QueryInterface(const KVTypeRecord &type, void **out) override
    {
        if (out && (type == KV_TYPEOF(IHeap) || type == KV_TYPEOF(IKVUnknown))) {
            *out = static_cast<IHeap *>(this);
            AddRef();
            return 1;
        }
        if (out)
            *out = nullptr;
        return 0;
    }
    void *Alloc(size_t bytes) override
    {
        if (bytes > refuseAbove || (refuseFrom >= 0 && allocations >= refuseFrom)
            || bytes > refuseBeyondTotal - std::min(allocatedBytes, refuseBeyondTotal)) {
            ++refusals;
            return nullptr;
        }
        void *block = std::malloc(bytes ? bytes : 1);
        live.insert(block);
        ++allocations;
        allocatedBytes += bytes;
        return block;
    }
    void Free(void *block) override
    {
        if (!block)
            return;
        if (live.erase(block) == 0) {
            ++strayFrees;
            return;
        }
        std::free(block);
        ++frees;
    }

    // Every block handed out came back exactly once, and nobody holds a reference.
    bool clean() const { return live.empty() && strayFrees == 0 && references == 0; }
    QString state() const
    {
        return QStringLiteral("live %1, stray frees %2, references %3, allocations %4, frees %5")
            .arg(live.size()).arg(strayFrees).arg(references).arg(allocations).arg(frees);
    }

    std::set<void *> live;
    int allocations = 0;
    int frees = 0;
    int strayFrees = 0;
    int refusals = 0;
    long references = 0;
    size_t allocatedBytes = 0;   // by every block handed out, freed or not
    size_t refuseAbove = SIZE_MAX;
    int refuseFrom = -1;
    size_t refuseBeyondTotal = SIZE_MAX;
};

#define QD_VERIFY_CLEAN(heap) QVERIFY2((heap).clean(), qPrintable((heap).state()))

inline bool nearlyEqual(double actual, double expected, double eps = 1e-9)
{
    return std::fabs(actual - expected) <= eps * std::max(1.0, std::fabs(expected));
}

#define QD_COMPARE_NEAR(actual, expected)                                                          \
    do {                                                                                           \
        const double qdActual = (actual);                                                          \
        const double qdExpected = (expected);                                                      \
        if (!nearlyEqual(qdActual, qdExpected))                                                    \
            QFAIL(qPrintable(QStringLiteral("%1 is %2, expected %3")                                \
                                 .arg(QLatin1String(#actual))                                      \
                                 .arg(qdActual, 0, 'g', 17)                                        \
                                 .arg(qdExpected, 0, 'g', 17)));                                   \
    } while (false)

#define QD_COMPARE_POINT(actual, expectedX, expectedY)                                             \
    do {                                                                                           \
        const tagRPOINT qdPoint = (actual);                                                        \
        QD_COMPARE_NEAR(qdPoint.x, (expectedX));                                                   \
        QD_COMPARE_NEAR(qdPoint.y, (expectedY));                                                   \
    } while (false)

inline QPointF toQPoint(const tagRPOINT &p)
{
    return QPointF(p.x, p.y);
}

inline CRPoint toRPoint(const QPointF &p)
{
    return CRPoint(p.x(), p.y());
}
