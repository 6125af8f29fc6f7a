// Times building polylines with AddToTail (default growth step) and with the sized
// constructor, and breaking segments, for 10^3 to 10^6 vertices; prints the growth curve.
// Usage: bench_polyline [largest power of ten, default 6]
// Storage comes from the default heap (malloc). With glibc, blocks above the mmap
// threshold are mapped afresh on every growth; GLIBC_TUNABLES=glibc.malloc.mmap_threshold=
// 67108864 keeps them on the heap and leaves the copying cost alone.

#include "CRPolyline.h"
#include "IHeap.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// The default heap, counting what passes through it.
class MeasuringHeap final : public IHeap
{
public:
    long AddRef() override { return 1; }
    long Release() override { return 1; }
    int QueryInterface(const KVTypeRecord &, void **out) override
    {
        if (out)
            *out = nullptr;
        return 0;
    }
    void *Alloc(size_t bytes) override
    {
        ++allocations;
        allocatedBytes += bytes;
        return Mem_DefaultHeap(0)->Alloc(bytes);
    }
    void Free(void *block) override { Mem_DefaultHeap(0)->Free(block); }

    void reset()
    {
        allocations = 0;
        allocatedBytes = 0;
    }

    long long allocations = 0;
    long long allocatedBytes = 0;
};

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Breaks `breaks` segments spread over the polyline at their middles (straight
// segments) or at their arcs' middles; answers the seconds taken and how many broke.
double breakSegments(CRPolyline &polyline, int breaks, bool arcs, int *done)
{
    const int segments = polyline.NumberOfSegments();
    if (breaks > segments)
        breaks = segments;
    const int step = segments / breaks > 0 ? segments / breaks : 1;
    *done = 0;
    const auto start = std::chrono::steady_clock::now();
    // From the back, so that earlier indexes stay valid as vertices are inserted.
    for (int i = (breaks - 1) * step; i >= 0; i -= step) {
        const CRPolylineVertex &v = *polyline.Vertex(i);
        const CRPolylineVertex &w = *polyline.Vertex(i + 1);
        // Below the chord: the middle of a counter-clockwise half circle, or beside a line.
        const CRPoint at((v.x + w.x) / 2, arcs ? (v.y + w.y) / 2 - 1.0 : 0.25);
        *done += polyline.BreakSegmentAtPoint(i, &at);
    }
    return secondsSince(start);
}

} // namespace

int main(int argc, char **argv)
{
    const int largest = argc > 1 ? std::atoi(argv[1]) : 6;
    MeasuringHeap heap;

    std::printf("Building: AddToTail on a default polyline (capacity 16, step 8) against the sized constructor\n");
    std::printf("%10s %12s %12s %14s %12s %12s %12s\n", "vertices", "tail s", "allocations", "bytes alloc.",
                "capacity", "sized s", "sized alloc.");
    for (int e = 3; e <= largest; ++e) {
        const int n = static_cast<int>(std::lround(std::pow(10.0, e)));

        heap.reset();
        auto start = std::chrono::steady_clock::now();
        {
            CRPolyline grown(&heap);
            for (int i = 0; i < n; ++i)
                grown.AddToTail(CRPoint(i, 0), 0.0);
            const double tail = secondsSince(start);
            const long long tailAllocations = heap.allocations;
            const long long tailBytes = heap.allocatedBytes;
            const int capacity = grown.GetData()->capacity;

            heap.reset();
            start = std::chrono::steady_clock::now();
            CRPolyline sized(&heap, n);
            for (int i = 0; i < n; ++i)
                sized.AddToTail(CRPoint(i, 0), 0.0);
            const double sizedSeconds = secondsSince(start);
            std::printf("%10d %12.4f %12lld %14lld %12d %12.6f %12lld\n", n, tail, tailAllocations, tailBytes, capacity,
                        sizedSeconds, heap.allocations);
        }
    }

    std::printf("\nGrowth curve of a default polyline (capacity after the count-th AddToTail)\n");
    std::printf("%10s %10s %14s\n", "count", "capacity", "reallocations");
    {
        heap.reset();
        CRPolyline grown(&heap);
        const long long base = heap.allocations;
        const int marks[] = {1, 16, 17, 24, 25, 32, 33, 100, 1000, 1024, 1025, 1536, 1537, 10000};
        int next = 0;
        for (int i = 1; i <= 10000; ++i) {
            grown.AddToTail(CRPoint(i, 0), 0.0);
            if (i == marks[next]) {
                std::printf("%10d %10d %14lld\n", i, grown.GetData()->capacity, heap.allocations - base);
                ++next;
            }
        }
    }

    std::printf("\nBreaking 1000 segments of a full polyline (each break grows the storage by one)\n");
    std::printf("%10s %12s %12s %12s %12s\n", "vertices", "straight s", "broken", "arc s", "broken");
    for (int e = 3; e <= largest; ++e) {
        const int n = static_cast<int>(std::lround(std::pow(10.0, e)));
        CRPolyline straight(&heap, n);
        CRPolyline arcs(&heap, n);
        for (int i = 0; i < n; ++i) {
            straight.AddToTail(CRPoint(2.0 * i, 0), 0.0);
            arcs.AddToTail(CRPoint(2.0 * i, 0), 1.0);   // counter-clockwise half circles
        }
        int brokenStraight = 0, brokenArcs = 0;
        const double s = breakSegments(straight, 1000, false, &brokenStraight);
        const double a = breakSegments(arcs, 1000, true, &brokenArcs);
        std::printf("%10d %12.4f %12d %12.4f %12d\n", n, s, brokenStraight, a, brokenArcs);
    }
    return 0;
}
