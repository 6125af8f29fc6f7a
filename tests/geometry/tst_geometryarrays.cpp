// Point arrays and multi-figure classes: capacities and growth, insertion and append,
// closing, polyline operations, segment breaking and ownership of storage and figures.

#include "GeometryTestSupport.h"

#include "KVAlgo.h"
#include "QdGeometry.h"

#include <QtTest>

#include <climits>
#include <cmath>
#include <memory>
#include <new>
#include <type_traits>

// Plain vertex record holding a position and the bulge that belongs to the segment starting at it;
// the two metatype declarations below let QTest keep it, and vectors of it, in data columns.
struct Vtx
{
    double x;
    double y;
    double bulge;
};
Q_DECLARE_METATYPE(Vtx)
Q_DECLARE_METATYPE(QVector<Vtx>)

namespace {

// Copies a polygon's vertices into Qt points in index order, so a whole polygon can be checked
// with one QCOMPARE; an empty polygon gives an empty vector.
QVector<QPointF> pointsOf(const CRPolygon &polygon)
{
    QVector<QPointF> result;
    for (int i = 0; i < polygon.NumberOfVertices(); ++i)
        result << toQPoint(*polygon.Vertex(i));
    return result;
}

// Like pointsOf, but it keeps each vertex's bulge so that expectations can check the arcs as well
// as the positions.
QVector<Vtx> verticesOf(const CRPolyline &polyline)
{
    QVector<Vtx> result;
    for (int i = 0; i < polyline.NumberOfVertices(); ++i) {
        const CRPolylineVertex &v = *polyline.Vertex(i);
        result << Vtx{v.x, v.y, v.bulge};
    }
    return result;
}

// Appends each point at the tail, so when the polygon was built small, the result also goes
// through the growth rule under test.
void fill(CRPolygon &polygon, const QVector<QPointF> &points)
{
    for (const QPointF &p : points)
        polygon.AddToTail(toRPoint(p));
}

// Appends through the position-then-bulge overload, so each bulge stays on the vertex it was
// listed with.
void fill(CRPolyline &polyline, const QVector<Vtx> &vertices)
{
    for (const Vtx &v : vertices)
        polyline.AddToTail(CRPoint(v.x, v.y), v.bulge);
}

// Formats vertices as "(x, y, bulge)" groups for the failure message of breakSegment, because
// sameVertices only reports true or false.
QString describe(const QVector<Vtx> &vertices)
{
    QStringList parts;
    for (const Vtx &v : vertices)
        parts << QStringLiteral("(%1, %2, %3)").arg(v.x).arg(v.y).arg(v.bulge);
    return parts.join(QLatin1Char(' '));
}

// Compares element by element with nearlyEqual rather than exact equality, because split arcs get
// bulges computed with trigonometry; a size mismatch fails at once.
bool sameVertices(const QVector<Vtx> &a, const QVector<Vtx> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (!nearlyEqual(a[i].x, b[i].x) || !nearlyEqual(a[i].y, b[i].y) || !nearlyEqual(a[i].bulge, b[i].bulge))
            return false;
    }
    return true;
}

} // namespace

// Each slot with a _data partner runs once per row of that table, and the others are single cases;
// QTEST_APPLESS_MAIN runs them without an application object.
class GeometryArraysTest : public QObject
{
    Q_OBJECT

private slots:
    void construction_data();
    void construction();
    void growth_data();
    void growth();
    void grownCapacity_data();
    void grownCapacity();
    void appendsAllocateLinearly();
    void addToHeadGrowsByOne();
    void insertAfter_data();
    void insertAfter();
    void insertAfterTooMany();
    void append_data();
    void append();
    void shrinkAndRemove();
    void close_data();
    void close();
    void elementsOfTheArrayItself();
    void deepCopies();
    void polygonSet();
    void polygonLength();
    void polylineOperations();
    void polylineSet();
    void breakSegment_data();
    void breakSegment();
    void breakSegmentAtOwnVertex();
    void polyVectorOwnership();
    void polyVectorCopies();
    void figuresFreedOnTheirHeap();
    void allocationFailure();
};

// Expected layout: the unsized form gives capacity 16 and step 8. A size n gives capacity n and
// step n/2, raised to at least 1; any n at or below zero gives capacity 1. For example, n=3 gives
// 3/2 = 1, n=10 gives 5 and n=100000 gives 50000.
void GeometryArraysTest::construction_data()
{
    QTest::addColumn<bool>("polyline");
    QTest::addColumn<bool>("withHeap");
    QTest::addColumn<int>("n");           // -1000: the form without a size
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("growBy");

    for (bool polyline : {false, true}) {
        const char *kind = polyline ? "polyline" : "polygon";
        QTest::addRow("%s default", kind) << polyline << false << -1000 << 16 << 8;
        QTest::addRow("%s heap", kind) << polyline << true << -1000 << 16 << 8;
        QTest::addRow("%s n=0", kind) << polyline << false << 0 << 1 << 1;
        QTest::addRow("%s n=1", kind) << polyline << false << 1 << 1 << 1;
        QTest::addRow("%s n=2", kind) << polyline << false << 2 << 2 << 1;
        QTest::addRow("%s n=3", kind) << polyline << false << 3 << 3 << 1;
        QTest::addRow("%s n=4", kind) << polyline << false << 4 << 4 << 2;
        QTest::addRow("%s n=10", kind) << polyline << false << 10 << 10 << 5;
        QTest::addRow("%s n=-5", kind) << polyline << false << -5 << 1 << 1;
        QTest::addRow("%s heap n=10", kind) << polyline << true << 10 << 10 << 5;
        QTest::addRow("%s heap n=100000", kind) << polyline << true << 100000 << 100000 << 50000;
    }
}

void GeometryArraysTest::construction()
{
    QFETCH(bool, polyline);
    QFETCH(bool, withHeap);
    QFETCH(int, n);
    QFETCH(int, capacity);
    QFETCH(int, growBy);

    CountingHeap heap;
    {
        // The inner scope destroys every figure before the heap counters are checked after it.
        IHeap *given = withHeap ? &heap : nullptr;
        const bool sized = n != -1000;
        // Generic lambda: the typed null pointer only selects the class, so one body serves both
        // polygon and polyline, and its four fields come back as one vector for a single
        // comparison.
        auto check = [&](auto *figure) {
            using Chain = std::remove_pointer_t<decltype(figure)>;
            // The unique_ptr deletes the figure before the lambda returns, so on heap rows both
            // allocations are freed before the heap is checked.
            const std::unique_ptr<Chain> chain(sized ? (withHeap ? new Chain(given, n) : new Chain(n))
                                                     : (withHeap ? new Chain(given) : new Chain));
            return QVector<qintptr>{chain->GetData()->capacity, chain->GetData()->growBy,
                                    chain->NumberOfVertices(), qintptr(chain->GetData()->heap)};
        };
        const QVector<qintptr> got = polyline ? check(static_cast<CRPolyline *>(nullptr))
                                              : check(static_cast<CRPolygon *>(nullptr));
        // With no heap given, the array records the one returned by Mem_DefaultHeap(0), and the
        // expected row compares against that pointer.
        const IHeap *owner = withHeap ? static_cast<IHeap *>(&heap) : Mem_DefaultHeap(0);
        QCOMPARE(got, (QVector<qintptr>{capacity, growBy, 0, qintptr(owner)}));
    }
    if (withHeap) {
        // The array object and its storage (capacity + 1 elements) came from the heap.
        QCOMPARE(heap.allocations, 2);
        QD_VERIFY_CLEAN(heap);
    }
}

// Growth the rows expect: below 1024 the capacity rises by the step, and from 1024 on by the
// larger of the step and half the capacity. For example, the default 16 goes to 24 and then 32,
// 1024 goes to 1536 and then 2304, and n=10 with step 5 reaches 1025 before adding 1025/2 = 512 to
// get 1537.
void GeometryArraysTest::growth_data()
{
    QTest::addColumn<int>("n");        // 0: default construction
    QTest::addColumn<int>("growBy");   // 0: the step the constructor gives
    QTest::addColumn<int>("added");
    QTest::addColumn<int>("capacity");

    QTest::newRow("default, 16 points") << 0 << 0 << 16 << 16;
    QTest::newRow("default, 17th point") << 0 << 0 << 17 << 24;
    QTest::newRow("default, 24 points") << 0 << 0 << 24 << 24;
    QTest::newRow("default, 25th point") << 0 << 0 << 25 << 32;
    QTest::newRow("default, 100 points") << 0 << 0 << 100 << 104;
    QTest::newRow("default, 1024 points") << 0 << 0 << 1024 << 1024;
    QTest::newRow("default, 1025th point grows by half") << 0 << 0 << 1025 << 1536;
    QTest::newRow("default, 1537th point grows by half") << 0 << 0 << 1537 << 2304;
    QTest::newRow("n=10, 11th point") << 10 << 0 << 11 << 15;
    QTest::newRow("n=10, 16th point") << 10 << 0 << 16 << 20;
    QTest::newRow("n=10, 1020 to 1025") << 10 << 0 << 1021 << 1025;
    QTest::newRow("n=10, 1026th point grows by half") << 10 << 0 << 1026 << 1537;
    QTest::newRow("n=1, 5 points") << 1 << 0 << 5 << 5;
    QTest::newRow("n=1, 1024 points") << 1 << 0 << 1024 << 1024;
    QTest::newRow("n=1, 1025th point grows by half") << 1 << 0 << 1025 << 1536;
    QTest::newRow("n=3000, 3000 points") << 3000 << 0 << 3000 << 3000;
    QTest::newRow("n=3000, 3001st point") << 3000 << 0 << 3001 << 4500;
    QTest::newRow("n=3000, 4501st point") << 3000 << 0 << 4501 << 6750;
    QTest::newRow("step 2000 below 1024") << 0 << 2000 << 17 << 2016;
    QTest::newRow("step 2000 above half the capacity") << 0 << 2000 << 2017 << 4016;
}

void GeometryArraysTest::growth()
{
    QFETCH(int, n);
    QFETCH(int, growBy);
    QFETCH(int, added);
    QFETCH(int, capacity);

    // Both kinds get the same appends side by side, so each row also checks that the two share one
    // growth rule.
    CRPolygon polygon = n ? CRPolygon(n) : CRPolygon();
    CRPolyline polyline = n ? CRPolyline(n) : CRPolyline();
    // The step is overwritten after construction and only affects later growth. For example, 16 +
    // 2000 = 2016, and then 2016 + max(2000, 1008) = 4016.
    if (growBy) {
        polygon.GetData()->growBy = growBy;
        polyline.GetData()->growBy = growBy;
    }
    for (int i = 0; i < added; ++i) {
        polygon.AddToTail(CRPoint(i, -i));
        polyline.AddToTail(CRPoint(i, -i), 0.25);
    }
    QCOMPARE(polygon.GetData()->capacity, capacity);
    QCOMPARE(polyline.GetData()->capacity, capacity);
    QCOMPARE(polygon.NumberOfVertices(), added);
    QD_COMPARE_POINT(*polygon.Vertex(0), 0, 0);
    // Vertex i is (i, -i), so checking the first and last vertices shows that the values survived
    // every reallocation.
    QD_COMPARE_POINT(*polygon.Vertex(added - 1), added - 1, 1 - added);
    QCOMPARE(polyline.Vertex(added - 1)->bulge, 0.25);
}

// Expected rule: below 1024 add the step, or 1 when the step is zero or negative; from 1024 add
// the larger of the step and half the capacity, e.g. 1025 + 512 = 1537, or 1024 + 600 = 1624.
// Results are capped at INT_MAX, and an array already at INT_MAX throws.
void GeometryArraysTest::grownCapacity_data()
{
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("growBy");
    QTest::addColumn<int>("grown");   // -1: std::bad_alloc

    QTest::newRow("by the step") << 16 << 8 << 24;
    QTest::newRow("no step grows by one") << 0 << 0 << 1;
    QTest::newRow("negative step grows by one") << 5 << -3 << 6;
    QTest::newRow("just below 1024") << 1023 << 8 << 1031;
    QTest::newRow("at 1024 by half") << 1024 << 8 << 1536;
    QTest::newRow("odd capacity") << 1025 << 1 << 1537;
    QTest::newRow("step larger than half") << 1024 << 600 << 1624;
    QTest::newRow("half capped at the largest count") << 2000000000 << 8 << INT_MAX;
    QTest::newRow("step capped at the largest count") << 100 << INT_MAX << INT_MAX;
    QTest::newRow("largest count cannot grow") << INT_MAX << 8 << -1;
}

void GeometryArraysTest::grownCapacity()
{
    QFETCH(int, capacity);
    QFETCH(int, growBy);
    QFETCH(int, grown);

    CountingHeap heap;
    // The array comes from the counting heap so that its destruction can be checked at the end.
    CTArray<CRPoint> *array = CTArray<CRPoint>::Create(&heap, 0, 1);
    // Only the fields are set: the rule is asked without allocating that much storage.
    array->capacity = capacity;
    array->growBy = growBy;
    if (grown < 0)
        QVERIFY_EXCEPTION_THROWN(array->grownCapacity(), std::bad_alloc);
    else
        QCOMPARE(array->grownCapacity(), grown);
    // The faked capacity is reset before Destroy, so tearing down the array does not work from the
    // values set above.
    array->capacity = 0;
    CTArray<CRPoint>::Destroy(array);
    QD_VERIFY_CLEAN(heap);
}

void GeometryArraysTest::appendsAllocateLinearly()
{
    // A million appends to a default array may take at most ten times the bytes of the
    // final storage in all; the heap refuses any block beyond that.
    const int n = 1000000;
    CountingHeap heap;
    // Element is taken from the type of the data pointer; decltype does not evaluate its operand,
    // so Chain() is never actually built there.
    auto build = [&](auto *figure, auto append) {
        using Chain = std::remove_pointer_t<decltype(figure)>;
        using Element = std::remove_pointer_t<decltype(Chain().GetData()->data)>;
        // The byte count is reset for each kind, so the polygon's allocations do not count against
        // the polyline's budget on the shared heap.
        heap.allocatedBytes = 0;
        // Growing by half keeps the sum of all blocks within a small multiple of the final one,
        // while a fixed step of 8 would sum to roughly n*n/16 elements and the heap would refuse
        // it.
        heap.refuseBeyondTotal = 10 * sizeof(Element) * size_t(n);
        Chain chain(&heap);
        for (int i = 0; i < n; ++i)
            append(chain, CRPoint(i, 1));
        QCOMPARE(chain.NumberOfVertices(), n);
        QD_COMPARE_POINT(*chain.Vertex(n - 1), n - 1, 1);
        QVERIFY2(heap.allocatedBytes < heap.refuseBeyondTotal, qPrintable(QString::number(heap.allocatedBytes)));
    };
    build(static_cast<CRPolygon *>(nullptr), [](CRPolygon &p, const CRPoint &at) { p.AddToTail(at); });
    build(static_cast<CRPolyline *>(nullptr), [](CRPolyline &p, const CRPoint &at) { p.AddToTail(at, 0.5); });
    // Zero refusals shows that neither run asked for a block past its budget.
    QCOMPARE(heap.refusals, 0);
    QD_VERIFY_CLEAN(heap);
}

void GeometryArraysTest::addToHeadGrowsByOne()
{
    // Size 2 gives step 1, as in the construction table, so each head insertion into a full array
    // adds exactly one slot: 2, then 3, then 4.
    CRPolygon polygon(2);
    polygon.AddToHead(CRPoint(1, 1));
    polygon.AddToHead(CRPoint(2, 2));
    QCOMPARE(polygon.GetData()->capacity, 2);
    polygon.AddToHead(CRPoint(3, 3));
    QCOMPARE(polygon.GetData()->capacity, 3);
    polygon.AddToHead(CRPoint(4, 4));
    QCOMPARE(polygon.GetData()->capacity, 4);
    QCOMPARE(pointsOf(polygon), (QVector<QPointF>{{4, 4}, {3, 3}, {2, 2}, {1, 1}}));

    CRPolyline polyline;
    polyline.AddToHead(CRPoint(1, 1), 0.5);
    // The bulge travels with its vertex: the new front vertex carries -0.5, and (1,1), added
    // first, ends up as the end point.
    polyline.AddToHead(CRPoint(0, 0), -0.5);
    QCOMPARE(polyline.Vertex(0)->bulge, -0.5);
    QD_COMPARE_POINT(polyline.End(), 1, 1);
}

// Inserts n zero points after index i. A negative index, or INT_MAX, inserts at the front. An
// index past the count pads first: with 3 points and i=4, indices 3 and 4 become zeros and one
// more goes at 5, giving 6. Capacity grows to exactly the new count.
void GeometryArraysTest::insertAfter_data()
{
    QTest::addColumn<int>("i");
    QTest::addColumn<int>("n");
    QTest::addColumn<QVector<QPointF>>("expected");
    QTest::addColumn<int>("capacity");    // of a polygon built with n = 3, full

    const QPointF a(1, 1), b(2, 2), c(3, 3), z(0, 0);
    QTest::newRow("front for a negative index") << -1 << 2 << QVector<QPointF>{z, z, a, b, c} << 5;
    QTest::newRow("after the last point") << 2 << 1 << QVector<QPointF>{a, b, c, z} << 4;
    QTest::newRow("in the middle") << 0 << 1 << QVector<QPointF>{a, z, b, c} << 4;
    QTest::newRow("beyond the count") << 4 << 1 << QVector<QPointF>{a, b, c, z, z, z} << 6;
    QTest::newRow("largest index goes to the front") << INT_MAX << 1 << QVector<QPointF>{z, a, b, c} << 4;
    QTest::newRow("negative count does nothing") << 0 << -2 << QVector<QPointF>{a, b, c} << 3;
    QTest::newRow("zero count") << 1 << 0 << QVector<QPointF>{a, b, c} << 3;
}

void GeometryArraysTest::insertAfter()
{
    QFETCH(int, i);
    QFETCH(int, n);
    QFETCH(QVector<QPointF>, expected);
    QFETCH(int, capacity);

    CRPolygon polygon(3);
    fill(polygon, {{1, 1}, {2, 2}, {3, 3}});
    polygon.InsertAfter(i, n);
    QCOMPARE(pointsOf(polygon), expected);
    QCOMPARE(polygon.GetData()->capacity, capacity);

    CRPolyline polyline(3);
    fill(polyline, {{1, 1, 0.5}, {2, 2, 0.5}, {3, 3, 0.5}});
    // No original vertex lies at the origin, so isNull marks exactly the inserted vertices, which
    // the loop expects to have bulge 0.
    polyline.InsertAfter(i, n);
    QCOMPARE(polyline.NumberOfVertices(), expected.size());
    for (int k = 0; k < expected.size(); ++k) {
        const CRPolylineVertex &v = *polyline.Vertex(k);
        QCOMPARE(toQPoint(v), expected[k]);
        QCOMPARE(v.bulge, expected[k].isNull() ? 0.0 : 0.5);
    }
}

void GeometryArraysTest::insertAfterTooMany()
{
    // Counts that do not fit an int are refused with std::bad_alloc before anything moves.
    CRPolygon polygon(3);
    fill(polygon, {{1, 1}, {2, 2}});
    // The index plus the count overflows an int here: INT_MAX - 1 + 5, and below that INT_MAX plus
    // the two existing points.
    QVERIFY_EXCEPTION_THROWN(polygon.InsertAfter(INT_MAX - 1, 5), std::bad_alloc);
    QVERIFY_EXCEPTION_THROWN(polygon.InsertAfter(0, INT_MAX), std::bad_alloc);
    // Unchanged points and capacity show the refusal happens before any vertex moves or any
    // storage is replaced.
    QCOMPARE(pointsOf(polygon), (QVector<QPointF>{{1, 1}, {2, 2}}));
    QCOMPARE(polygon.GetData()->capacity, 3);
}

// When the sum exceeds the capacity, the target grows to exactly that sum, e.g. 4 + 3 = 7, not by
// its step; an append that fits keeps the capacity, and a full array appended to itself goes from
// 3 to 6.
void GeometryArraysTest::append_data()
{
    QTest::addColumn<int>("n");            // size given to the target's constructor
    QTest::addColumn<int>("targetCount");
    QTest::addColumn<int>("sourceCount");  // -1: append the target to itself
    QTest::addColumn<int>("capacity");

    QTest::newRow("fits") << 16 << 2 << 5 << 16;
    QTest::newRow("full target grows to exactly the need") << 4 << 4 << 3 << 7;
    QTest::newRow("not full but too small") << 4 << 2 << 5 << 7;
    QTest::newRow("exactly fills") << 4 << 2 << 2 << 4;
    QTest::newRow("empty source") << 4 << 4 << 0 << 4;
    QTest::newRow("to itself, full") << 3 << 3 << -1 << 6;
    QTest::newRow("to itself, room to spare") << 10 << 3 << -1 << 10;
}

void GeometryArraysTest::append()
{
    QFETCH(int, n);
    QFETCH(int, targetCount);
    QFETCH(int, sourceCount);
    QFETCH(int, capacity);

    CRPolygon target(n);
    CRPolyline targetLine(n);
    QVector<QPointF> expected;
    for (int i = 0; i < targetCount; ++i) {
        target.AddToTail(CRPoint(i, 0));
        targetLine.AddToTail(CRPoint(i, 0), i);
        expected << QPointF(i, 0);
    }
    if (sourceCount < 0) {
        // The source here is the target, which grows while being read; the doubled sequence shows
        // the original values were copied intact.
        target.Append(&target);
        targetLine.Append(&targetLine);
        expected += expected;
    } else {
        CRPolygon source;
        CRPolyline sourceLine;
        for (int i = 0; i < sourceCount; ++i) {
            source.AddToTail(CRPoint(100 + i, 1));
            sourceLine.AddToTail(CRPoint(100 + i, 1), 0);
            expected << QPointF(100 + i, 1);
        }
        target.Append(&source);
        targetLine.Append(&sourceLine);
        // Appending only reads the source; its count is unchanged.
        QCOMPARE(source.NumberOfVertices(), sourceCount);
    }
    QCOMPARE(pointsOf(target), expected);
    QCOMPARE(target.GetData()->capacity, capacity);
    QCOMPARE(targetLine.NumberOfVertices(), expected.size());
    QCOMPARE(targetLine.GetData()->capacity, capacity);
    QCOMPARE(toQPoint(targetLine.End()), expected.last());
    // A null source is ignored and leaves the target as it was.
    target.Append(nullptr);
    QCOMPARE(target.NumberOfVertices(), expected.size());
}

void GeometryArraysTest::shrinkAndRemove()
{
    CRPolygon polygon;
    fill(polygon, {{1, 1}, {2, 2}, {3, 3}, {4, 4}});
    // A negative count, or one above the current count, leaves the polygon as it is; only a
    // smaller count truncates it.
    polygon.ShrinkTo(-1);
    QCOMPARE(polygon.NumberOfVertices(), 4);
    polygon.ShrinkTo(5);
    QCOMPARE(polygon.NumberOfVertices(), 4);
    // Removes two vertices starting at index 1 and closes the gap, leaving (1,1) and (4,4).
    polygon.RemoveFrom(1, 2);
    QCOMPARE(pointsOf(polygon), (QVector<QPointF>{{1, 1}, {4, 4}}));
    polygon.ShrinkTo(1);
    QCOMPARE(pointsOf(polygon), (QVector<QPointF>{{1, 1}}));
    // Truncating and removing keep the storage: the default capacity of 16 stays.
    QCOMPARE(polygon.GetData()->capacity, 16);
    polygon.Clear();
    QVERIFY(polygon.IsEmpty());

    CRPolyline polyline;
    fill(polyline, {{1, 1, 0.1}, {2, 2, 0.2}, {3, 3, 0.3}});
    polyline.ShrinkTo(4);
    QCOMPARE(polyline.NumberOfVertices(), 3);
    // Removal moves the bulges with their vertices, so the former second vertex's 0.2 is now at
    // index 0.
    polyline.RemoveFrom(0, 1);
    QCOMPARE(polyline.Vertex(0)->bulge, 0.2);
    polyline.ShrinkTo(0);
    QVERIFY(polyline.IsEmpty());
}

void GeometryArraysTest::close_data()
{
    QTest::addColumn<QVector<QPointF>>("points");
    QTest::addColumn<int>("countAfter");

    QTest::newRow("open") << QVector<QPointF>{{0, 0}, {4, 0}, {4, 3}} << 4;
    QTest::newRow("last within tolerance of first") << QVector<QPointF>{{0, 0}, {4, 0}, {4, 3}, {0.0005, 0}} << 4;
    QTest::newRow("last just outside tolerance") << QVector<QPointF>{{0, 0}, {4, 0}, {4, 3}, {0.0015, 0}} << 5;
    QTest::newRow("single point") << QVector<QPointF>{{2, 2}} << 1;
    QTest::newRow("two points, full array") << QVector<QPointF>{{0, 0}, {1, 1}} << 3;
}

void GeometryArraysTest::close()
{
    QFETCH(QVector<QPointF>, points);
    QFETCH(int, countAfter);

    // Built at exactly their size, so that closing has to grow the storage.
    CRPolygon polygon(points.size());
    fill(polygon, points);
    polygon.Close();
    QCOMPARE(polygon.NumberOfVertices(), countAfter);
    // When a point was added it must equal the first one; otherwise the last point stays as it was
    // given.
    QCOMPARE(toQPoint(*polygon.Vertex(countAfter - 1)), countAfter > points.size() ? points.first() : points.last());

    CRPolyline polyline(points.size());
    for (const QPointF &p : points)
        polyline.AddToTail(toRPoint(p), 0.5);
    polyline.Close();
    QCOMPARE(polyline.NumberOfVertices(), countAfter);
    if (countAfter > points.size()) {
        // The closing segment is straight.
        QCOMPARE(polyline.Vertex(countAfter - 2)->bulge, 0.0);
        QCOMPARE(toQPoint(polyline.End()), points.first());
        QCOMPARE(polyline.Vertex(countAfter - 1)->bulge, 0.0);
        // After closing, IsClosest reports 1.
        QCOMPARE(polyline.IsClosest(), 1);
    }
}

void GeometryArraysTest::elementsOfTheArrayItself()
{
    // Each array is full, so every call below moves the storage before it writes.
    CRPolygon polygon(2);
    fill(polygon, {{1, 2}, {3, 4}});
    // The argument refers to vertex 0 inside the storage that this call replaces; the expected
    // result shows its value was read before the old storage went away.
    polygon.AddToTail(*polygon.Vertex(0));
    QCOMPARE(pointsOf(polygon), (QVector<QPointF>{{1, 2}, {3, 4}, {1, 2}}));
    CRPolygon full(2);
    fill(full, {{1, 2}, {3, 4}});
    full.AddToHead(*full.Vertex(1));
    QCOMPARE(pointsOf(full), (QVector<QPointF>{{3, 4}, {1, 2}, {3, 4}}));

    // The same through the array itself, which other modules reach with GetData().
    CRPolygon direct(2);
    fill(direct, {{1, 2}, {3, 4}});
    // AddTail on the raw array gets a reference into its own full storage, so the array grows
    // while that reference is still needed.
    direct.GetData()->AddTail(direct.GetData()->data[1]);
    // ShrinkTo(2) drops the appended copy but keeps the larger storage, which the next line then
    // marks as full.
    direct.ShrinkTo(2);
    direct.GetData()->capacity = 2;   // make it full again without moving the storage
    direct.GetData()->AddHead(direct.GetData()->data[1]);
    QCOMPARE(pointsOf(direct), (QVector<QPointF>{{3, 4}, {1, 2}, {3, 4}}));

    CRPolyline polyline(2);
    fill(polyline, {{1, 2, 0.5}, {3, 4, 0}});
    // The position-then-bulge form puts the bulge on the new vertex itself.
    polyline.AddToTail(*polyline.Vertex(0), 0.25);
    QCOMPARE(verticesOf(polyline).last().x, 1.0);
    QCOMPARE(verticesOf(polyline).last().bulge, 0.25);

    CRPolyline second(2);
    fill(second, {{1, 2, 0.5}, {3, 4, 0}});
    // The bulge-first form gives 0.75 to the previous last vertex, (3,4), which is the segment
    // leading to the new point, and gives the new vertex 0.
    second.AddToTail(0.75, *second.Vertex(0));
    QVERIFY(sameVertices(verticesOf(second), {{1, 2, 0.5}, {3, 4, 0.75}, {1, 2, 0}}));

    CRPolyline third(2);
    fill(third, {{1, 2, 0.5}, {3, 4, 0}});
    // The head form gives -0.5 to the new first vertex, whose segment runs to the old first
    // vertex.
    third.AddToHead(*third.Vertex(1), -0.5);
    QVERIFY(sameVertices(verticesOf(third), {{3, 4, -0.5}, {1, 2, 0.5}, {3, 4, 0}}));
}

void GeometryArraysTest::deepCopies()
{
    CountingHeap heap;
    {
        CRPolygon original(&heap, 4);
        fill(original, {{1, 1}, {2, 2}});
        // The copy gets its own array on the same heap and keeps capacity 4 instead of trimming to
        // 2, and the edits below must not reach the original.
        CRPolygon copy(original);
        QVERIFY(copy.GetData() != original.GetData());
        QCOMPARE(copy.GetData()->heap, static_cast<IHeap *>(&heap));
        QCOMPARE(copy.GetData()->capacity, 4);
        copy.AddToTail(CRPoint(3, 3));
        copy.Vertex(0)->x = 9;
        QCOMPARE(pointsOf(original), (QVector<QPointF>{{1, 1}, {2, 2}}));

        CRPolygon assigned;
        assigned = original;
        QCOMPARE(pointsOf(assigned), pointsOf(original));
        QVERIFY(assigned.GetData() != original.GetData());
        // Self-assignment, by object or by pointer, must leave the contents intact.
        assigned = assigned;
        QCOMPARE(pointsOf(assigned), pointsOf(original));
        assigned = &assigned;
        QCOMPARE(pointsOf(assigned), pointsOf(original));
        assigned = &copy;
        QCOMPARE(pointsOf(assigned), pointsOf(copy));
        // Assigning from a null pointer changes nothing, so the contents stay those of copy.
        assigned = static_cast<const CRPolygon *>(nullptr);
        QCOMPARE(pointsOf(assigned), pointsOf(copy));

        CRPolyline line(&heap);
        fill(line, {{0, 0, 1}, {2, 0, 0}});
        CRPolyline lineCopy(line);
        // The polyline copy is deep as well: changing its bulge leaves the original at 1.
        lineCopy.Vertex(0)->bulge = -1;
        QCOMPARE(line.Vertex(0)->bulge, 1.0);
        CRPolyline lineAssigned;
        lineAssigned = line;
        lineAssigned = lineAssigned;
        QVERIFY(sameVertices(verticesOf(lineAssigned), verticesOf(line)));
    }
    QD_VERIFY_CLEAN(heap);
}

void GeometryArraysTest::polygonSet()
{
    CRPolygon polygon(2);
    const CIPoint ints[3] = {CIPoint(1, 2), CIPoint(3, 4), CIPoint(5, 6)};
    // Integer points are converted to doubles, and the capacity of 2 grows to exactly 3 to hold
    // them.
    QCOMPARE(polygon.Set(ints, 3), 1);
    QCOMPARE(pointsOf(polygon), (QVector<QPointF>{{1, 2}, {3, 4}, {5, 6}}));
    QCOMPARE(polygon.GetData()->capacity, 3);

    // A source inside the polygon's own storage.
    QCOMPARE(polygon.Set(polygon.Vertex(1), 2), 1);
    QCOMPARE(pointsOf(polygon), (QVector<QPointF>{{3, 4}, {5, 6}}));
    // Setting from its own array leaves the polygon as it was and still reports 1.
    QCOMPARE(polygon.Set(polygon.GetData()), 1);
    QCOMPARE(pointsOf(polygon), (QVector<QPointF>{{3, 4}, {5, 6}}));

    CTArray<CIPoint> *array = CTArray<CIPoint>::Create(nullptr, 4, 2);
    array->AddTail(CIPoint(7, 8));
    QCOMPARE(polygon.Set(array), 1);
    CTArray<CIPoint>::Destroy(array);
    QCOMPARE(pointsOf(polygon), (QVector<QPointF>{{7, 8}}));

    // A null source, a negative count or a null polygon each return 0 and leave the contents
    // unchanged.
    QCOMPARE(polygon.Set(static_cast<const CRPoint *>(nullptr), 2), 0);
    QCOMPARE(polygon.Set(ints, -1), 0);
    QCOMPARE(polygon.Set(static_cast<const CRPolygon *>(nullptr)), 0);
    QCOMPARE(pointsOf(polygon), (QVector<QPointF>{{7, 8}}));
    QCOMPARE(polygon.Set(&polygon), 1);
    QCOMPARE(pointsOf(polygon), (QVector<QPointF>{{7, 8}}));
}

void GeometryArraysTest::polygonLength()
{
    CRPolygon polygon;
    QCOMPARE(polygon.Length(), 0.0);
    polygon.AddToTail(CRPoint(0, 0));
    QCOMPARE(polygon.Length(), 0.0);
    polygon.AddToTail(CRPoint(3, 4));
    polygon.AddToTail(CRPoint(3, 8));
    // The edges are 5 for (0,0)-(3,4) and 4 for (3,4)-(3,8), giving 9; a closing edge back to
    // (0,0) would add sqrt(73), about 8.54.
    QCOMPARE(polygon.Length(), 9.0);   // no closing edge
    QCOMPARE(polygon.Area(), 0.0);
    // Empty figures of each kind report an area of 0.
    QCOMPARE(CRPolyline().Area(), 0.0);
    QCOMPARE(CRPolyVector().Area(), 0.0);
}

void GeometryArraysTest::polylineOperations()
{
    CRPolyline polyline;
    polyline.AddToTail(0.5, CRPoint(0, 0));   // the first vertex: no segment gets the bulge
    QCOMPARE(polyline.Vertex(0)->bulge, 0.0);
    polyline.AddToTail(CRPoint(2, 0), 0.0);
    // The bulge-first form puts 0.5 on (2,0), the start of the segment that ends at the new point.
    polyline.AddToTail(0.5, CRPoint(3, 3));
    QVERIFY(sameVertices(verticesOf(polyline), {{0, 0, 0}, {2, 0, 0.5}, {3, 3, 0}}));
    // Three vertices make two segments; the last vertex starts none.
    QCOMPARE(polyline.NumberOfSegments(), 2);
    QD_COMPARE_POINT(polyline.Start(), 0, 0);
    QD_COMPARE_POINT(polyline.End(), 3, 3);
    // Segment i is stored at its start vertex, so Segment and Vertex return the same pointer, and
    // operator[] also points straight into the storage.
    QCOMPARE(polyline.Segment(1), polyline.Vertex(1));
    QCOMPARE((*polyline.GetData()).data + 2, polyline[2]);

    CRPolyline half;
    // Bulge 1 over a chord of length 2 is a half circle of radius 1, so its length is pi; the
    // straight leg added next adds 5.
    half.AddToTail(CRPoint(0, 0), 1.0);
    half.AddToTail(CRPoint(2, 0), 0.0);
    QD_COMPARE_NEAR(half.Length(), std::acos(-1.0));
    half.AddToTail(CRPoint(2, 5), 0.0);
    QD_COMPARE_NEAR(half.Length(), std::acos(-1.0) + 5.0);
}

void GeometryArraysTest::polylineSet()
{
    CRPolyline polyline;
    const CRPoint points[3] = {CRPoint(0, 0), CRPoint(1, 0), CRPoint(1, 1)};
    QCOMPARE(polyline.Set(points, 3), 1);
    QVERIFY(sameVertices(verticesOf(polyline), {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}));

    const CRPoint s(0, 0), e(2, 0);
    // This overload builds a two-vertex polyline with the bulge on the start vertex and 0 on the
    // end.
    QCOMPARE(polyline.Set(&s, 1.0, &e), 1);
    QVERIFY(sameVertices(verticesOf(polyline), {{0, 0, 1}, {2, 0, 0}}));

    CRPolyline other;
    QCOMPARE(other.Set(&polyline), 1);
    QVERIFY(sameVertices(verticesOf(other), verticesOf(polyline)));
    // Setting from itself is a no-op that still reports 1.
    QCOMPARE(other.Set(&other), 1);
    QVERIFY(sameVertices(verticesOf(other), verticesOf(polyline)));
    QCOMPARE(other.Set(static_cast<const CRPolyline *>(nullptr)), 0);

    CTArray<CIPoint> *ints = CTArray<CIPoint>::Create(nullptr, 2, 1);
    ints->AddTail(CIPoint(5, 6));
    ints->AddTail(CIPoint(7, 8));
    // Integer points are converted, and each vertex gets bulge 0.
    QCOMPARE(other.Set(ints), 1);
    CTArray<CIPoint>::Destroy(ints);
    QVERIFY(sameVertices(verticesOf(other), {{5, 6, 0}, {7, 8, 0}}));
}

// Each row splits one segment at the foot of the point on it. The result is 1 when a vertex was
// inserted and 0 when the polyline was left unchanged.
void GeometryArraysTest::breakSegment_data()
{
    QTest::addColumn<QVector<Vtx>>("vertices");
    QTest::addColumn<int>("segment");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<int>("result");
    QTest::addColumn<QVector<Vtx>>("expected");

    // A bulge is the tangent of a quarter of the arc's angle: a quarter circle, pi/2, gives
    // tan(pi/8), about 0.414, and a half circle gives tan(pi/4) = 1, as in half.
    const double q = std::tan(std::acos(-1.0) / 8);   // bulge of a quarter circle
    const QVector<Vtx> straight{{0, 0, 0}, {10, 0, 0}};
    const QVector<Vtx> half{{0, 0, 1}, {2, 0, 0}};          // lower half of the circle about (1, 0)
    const QVector<Vtx> upper{{0, 0, -1}, {2, 0, 0.3}};      // upper half, clockwise

    // The point is projected onto the line, so (4,3) splits at (4,0); the new vertex takes the
    // segment's bulge, which is 0 here.
    QTest::newRow("straight") << straight << 0 << QPointF(4, 3) << 1
                              << QVector<Vtx>{{0, 0, 0}, {4, 0, 0}, {10, 0, 0}};
    QTest::newRow("straight, point on the segment") << straight << 0 << QPointF(7, 0) << 1
                                                    << QVector<Vtx>{{0, 0, 0}, {7, 0, 0}, {10, 0, 0}};
    // A foot at the start, within tolerance of the end, or past the end splits nothing.
    QTest::newRow("straight, foot at the start") << straight << 0 << QPointF(0, 3) << 0 << straight;
    QTest::newRow("straight, foot within tolerance of the end") << straight << 0 << QPointF(9.9995, -2) << 0
                                                                << straight;
    QTest::newRow("straight, foot beyond the end") << straight << 0 << QPointF(12, 1) << 0 << straight;
    // Index 1 is the last vertex, which starts no segment, so it is refused like a negative index.
    QTest::newRow("index count - 1") << straight << 1 << QPointF(4, 3) << 0 << straight;
    QTest::newRow("negative index") << straight << -1 << QPointF(4, 3) << 0 << straight;
    // With so small a bulge the point is projected onto the chord, giving (5,0), and both halves
    // keep 0.0005.
    QTest::newRow("straight with a tiny bulge") << QVector<Vtx>{{0, 0, 0.0005}, {10, 0, 0}} << 0 << QPointF(5, 1) << 1
                                                << QVector<Vtx>{{0, 0, 0.0005}, {5, 0, 0.0005}, {10, 0, 0}};
    // Segment 1 runs from (10,0) to (10,10), so (12,4) has its foot at (10,4); the 0.2 and 0.5 on
    // the other segments stay.
    QTest::newRow("middle segment keeps the others")
        << QVector<Vtx>{{0, 0, 0.2}, {10, 0, 0}, {10, 10, 0.5}, {0, 10, 0}} << 1 << QPointF(12, 4) << 1
        << QVector<Vtx>{{0, 0, 0.2}, {10, 0, 0}, {10, 4, 0}, {10, 10, 0.5}, {0, 10, 0}};
    // On an arc the point is pushed out from the centre (1,0) to the circle, so both (1,-3) and
    // (1,-0.5) land on (1,-1) and split the half circle into two quarters with bulge q each.
    QTest::newRow("arc at its middle") << half << 0 << QPointF(1, -3) << 1
                                       << QVector<Vtx>{{0, 0, q}, {1, -1, q}, {2, 0, 0}};
    QTest::newRow("arc, point inside the circle") << half << 0 << QPointF(1, -0.5) << 1
                                                  << QVector<Vtx>{{0, 0, q}, {1, -1, q}, {2, 0, 0}};
    // The direction of (1,3) from the centre meets the circle at (1,1), on the half not covered by
    // this arc, so nothing is split.
    QTest::newRow("arc, foot on the other half of the circle") << half << 0 << QPointF(1, 3) << 0 << half;
    // The centre gives no direction, so no split is made.
    QTest::newRow("arc, point at the centre") << half << 0 << QPointF(1, 0) << 0 << half;
    QTest::newRow("arc, foot at the end") << half << 0 << QPointF(3, 0) << 0 << half;
    // A clockwise arc splits into two parts with -q each, and the end vertex keeps its 0.3.
    QTest::newRow("clockwise arc, keeps the last bulge") << upper << 0 << QPointF(1, 5) << 1
                                                         << QVector<Vtx>{{0, 0, -q}, {1, 1, -q}, {2, 0, 0.3}};
    const double h = std::sqrt(0.5);
    // From the centre (1,0) the point lies in direction (-h,-h), so the foot is (1-h,-h), pi/4
    // along the arc from (0,0). The first part spans pi/4 and gets tan(pi/16); the rest spans
    // 3pi/4 and gets tan(3pi/16).
    QTest::newRow("arc, off-centre split")
        << half << 0 << QPointF(1 - 2 * h, -2 * h) << 1
        << QVector<Vtx>{{0, 0, std::tan(std::acos(-1.0) / 16)}, {1 - h, -h, std::tan(3 * std::acos(-1.0) / 16)},
                        {2, 0, 0}};
}

void GeometryArraysTest::breakSegment()
{
    QFETCH(QVector<Vtx>, vertices);
    QFETCH(int, segment);
    QFETCH(QPointF, point);
    QFETCH(int, result);
    QFETCH(QVector<Vtx>, expected);

    // Built full, so that a split has to grow the storage.
    CRPolyline polyline(vertices.size());
    fill(polyline, vertices);
    const CRPoint at = toRPoint(point);
    QCOMPARE(polyline.BreakSegmentAtPoint(segment, &at), result);
    const QVector<Vtx> actual = verticesOf(polyline);
    QVERIFY2(sameVertices(actual, expected), qPrintable(describe(actual)));
    if (result) {
        // A split keeps the length of the polyline.
        CRPolyline before;
        // The reference polyline is built from the same vertices, so the two lengths must agree
        // after the split.
        fill(before, vertices);
        QD_COMPARE_NEAR(polyline.Length(), before.Length());
    }
}

void GeometryArraysTest::breakSegmentAtOwnVertex()
{
    CRPolyline polyline(3);
    fill(polyline, {{0, 0, 0}, {10, 0, 0}, {4, 5, 0}});
    // The point is vertex 2 of the same full polyline, which the split has to grow; (4,5) projects
    // to (4,0), and the result shows it was read before the storage moved.
    QCOMPARE(polyline.BreakSegmentAtPoint(0, polyline.Vertex(2)), 1);
    QVERIFY(sameVertices(verticesOf(polyline), {{0, 0, 0}, {4, 0, 0}, {10, 0, 0}, {4, 5, 0}}));
    // A null point splits nothing and returns 0.
    QCOMPARE(polyline.BreakSegmentAtPoint(0, nullptr), 0);
}

void GeometryArraysTest::polyVectorOwnership()
{
    CountingHeap heap;
    {
        CRPolyVector group(&heap);
        QCOMPARE(group.heap, static_cast<IHeap *>(&heap));
        // The container's own item array starts with the same default capacity and step as a point
        // array.
        QCOMPARE(group.items->capacity, 16);
        QCOMPARE(group.items->growBy, 8);

        const CRLine line(0.0, 0.0, 1.0, 1.0);
        QCOMPARE(group.Add(&line), 1);
        // Add stores a copy on the container's heap, so the original is not found but the stored
        // one is at 0.
        QCOMPARE(group.Index(&line), -1);   // a copy was stored
        QCOMPARE(group.Index(group.Get(0)), 0);
        QVERIFY(heap.live.size() == 3);     // item array, its storage and the copy

        QCOMPARE(group.Add(nullptr), 0);
        QCOMPARE(group.NumberOfVectors(), 1);

        // Sixteen more adds give 17 items, one past 16, so the item array grows by its step of 8
        // to 24.
        for (int i = 0; i < 16; ++i)
            group.Add(&line);
        QCOMPARE(group.NumberOfVectors(), 17);
        QCOMPARE(group.items->capacity, 24);

        const int freesBefore = heap.frees;
        // Removing an item frees exactly one block, the stored copy of that figure.
        group.Remove(3);
        QCOMPARE(heap.frees, freesBefore + 1);
        QCOMPARE(group.NumberOfVectors(), 16);

        CRPolygon polygon;
        fill(polygon, {{0, 0}, {1, 0}, {1, 1}});
        group.Add(&polygon);
        QCOMPARE(group.Get(16)->Type(), KV_RPOLYGON);
        QCOMPARE(static_cast<CRPolygon *>(group.Get(16))->NumberOfVertices(), 3);

        // Exploding into itself is refused and reports 0.
        QCOMPARE(group.ExplodeToVectors(&group), 0);
        CRPolyVector pieces(&heap);
        // 18 pieces are the 16 remaining lines plus 2 from the three-vertex polygon, which, as in
        // polygonLength, has no closing edge.
        QCOMPARE(group.ExplodeToVectors(&pieces), 18);

        group.Clear();
        QVERIFY(group.IsEmpty());
        // A default-built container starts empty.
        QCOMPARE(CRPolyVector().NumberOfVectors(), 0);
    }
    QD_VERIFY_CLEAN(heap);
}

void GeometryArraysTest::polyVectorCopies()
{
    CountingHeap heap;
    {
        CRPolyVector group(&heap);
        const CRCircle circle(0.0, 0.0, 2.0);
        group.Add(&circle);
        // The copy constructor copies each figure, so the copy holds its own circle and changing
        // its radius leaves the original at 2.
        CRPolyVector copy(group);
        QVERIFY(copy.Get(0) != group.Get(0));
        static_cast<CRCircle *>(copy.Get(0))->radius = 5;
        QCOMPARE(static_cast<CRCircle *>(group.Get(0))->radius, 2.0);

        CRPolyVector assigned;
        assigned = group;
        // Self-assignment keeps the single figure.
        assigned = assigned;
        QCOMPARE(assigned.NumberOfVectors(), 1);
        // Assignment also takes over group's heap, even though assigned was built without one.
        QCOMPARE(assigned.heap, static_cast<IHeap *>(&heap));

        // A clone made with a null heap still holds the one figure; the unique_ptr deletes it.
        std::unique_ptr<CRVector> clone(group.Clone(nullptr));
        QCOMPARE(static_cast<CRPolyVector *>(clone.get())->NumberOfVectors(), 1);
    }
    QD_VERIFY_CLEAN(heap);
}

void GeometryArraysTest::figuresFreedOnTheirHeap()
{
    CountingHeap first;
    CountingHeap second;
    {
        // Placement new with a heap puts the line on first, and deleting it through the unique_ptr
        // frees it there, as the final check on first confirms.
        std::unique_ptr<CRVector> line(new (&first) CRLine(0.0, 0.0, 1.0, 0.0));
        std::unique_ptr<CRVector> clone(line->Clone(&second));
        std::unique_ptr<CRVector> moved;
        const CRTfm shift = KVTfmTranslation(1, 1);
        // The translation by (1,1) moves the end (1,0) to (2,1); the clone and this moved copy are
        // the two allocations on second.
        moved.reset(line->TransformedClone(&shift, &second));
        QD_COMPARE_POINT(static_cast<CRLine *>(moved.get())->end, 2, 1);
        QCOMPARE(first.allocations, 1);
        QCOMPARE(second.allocations, 2);

        // Figures added to a container on one heap are copied onto its heap; the
        // originals stay where they were.
        CRPolyVector group(&second);
        group.Add(line.get());
        CRPolyline polyline(&first);
        polyline.AddToTail(CRPoint(0, 0), 0.5);
        polyline.AddToTail(CRPoint(1, 0), 0.0);
        group.Add(&polyline);
        // Removing item 0 frees the copy on second; the original line stays on first.
        group.Remove(0);

        // A clone of a figure with storage keeps all of it on the clone's heap.
        const int firstBefore = first.allocations;
        const int secondBefore = second.allocations;
        std::unique_ptr<CRVector> polylineClone(polyline.Clone(&second));
        QCOMPARE(first.allocations, firstBefore);
        QCOMPARE(second.allocations, secondBefore + 3);   // object, array, storage
        QCOMPARE(static_cast<CRPolyline *>(polylineClone.get())->GetData()->heap, static_cast<IHeap *>(&second));
        QCOMPARE(static_cast<CRPolyline *>(polylineClone.get())->GetData()->capacity, 16);
        // Cloning the container onto first puts the container and its nested polyline there, so
        // the count on second does not change.
        std::unique_ptr<CRVector> groupClone(group.Clone(&first));
        auto *groupCopy = static_cast<CRPolyVector *>(groupClone.get());
        QCOMPARE(groupCopy->heap, static_cast<IHeap *>(&first));
        QCOMPARE(groupCopy->NumberOfVectors(), 1);
        QCOMPARE(static_cast<CRPolyline *>(groupCopy->Get(0))->GetData()->heap, static_cast<IHeap *>(&first));
        QCOMPARE(second.allocations, secondBefore + 3);

        // A plain `new` uses the default heap and is freed there.
        std::unique_ptr<CRVector> plain(new CRArc(0.0, 0.0, 1.0, 0.0, 1.0));
        // The clone of a figure made with plain new goes on first, so the two are freed on
        // different heaps.
        std::unique_ptr<CRVector> plainClone(plain->Clone(&first));
    }
    QD_VERIFY_CLEAN(first);
    QD_VERIFY_CLEAN(second);
}

void GeometryArraysTest::allocationFailure()
{
    CountingHeap heap;
    // Any single block over 1 << 20 bytes is refused, which storage for INT_MAX or 1 << 20
    // vertices exceeds.
    heap.refuseAbove = 1 << 20;
    // The storage of a huge array cannot be had: nothing is left behind.
    QVERIFY_EXCEPTION_THROWN(CRPolygon(&heap, INT_MAX), std::bad_alloc);
    QVERIFY_EXCEPTION_THROWN(CRPolyline(&heap, 1 << 20), std::bad_alloc);
    // A constructor that throws leaves no allocation behind.
    QD_VERIFY_CLEAN(heap);

    {
        CRPolygon polygon(&heap, 2);
        fill(polygon, {{1, 1}, {2, 2}});
        // Every allocation from the current count on is refused; the polygon is full, so each of
        // the next three calls must grow and therefore throws.
        heap.refuseFrom = heap.allocations;
        QVERIFY_EXCEPTION_THROWN(polygon.AddToTail(CRPoint(3, 3)), std::bad_alloc);
        QVERIFY_EXCEPTION_THROWN(polygon.Close(), std::bad_alloc);
        QVERIFY_EXCEPTION_THROWN(polygon.Append(&polygon), std::bad_alloc);
        // After the refusals the points and the capacity are those from before the calls.
        QCOMPARE(pointsOf(polygon), (QVector<QPointF>{{1, 1}, {2, 2}}));
        QCOMPARE(polygon.GetData()->capacity, 2);

        // Growing by half is refused the same way.
        heap.refuseFrom = -1;
        CRPolyline large(&heap, 1024);
        for (int i = 0; i < 1024; ++i)
            large.AddToTail(CRPoint(i, 0), 0.0);
        // At 1024 vertices the next append asks for a block of 1536, which is refused.
        heap.refuseFrom = heap.allocations;
        QVERIFY_EXCEPTION_THROWN(large.AddToTail(CRPoint(-1, -1), 0.0), std::bad_alloc);
        // The refused growth keeps the old storage and all 1024 vertices.
        QCOMPARE(large.NumberOfVertices(), 1024);
        QCOMPARE(large.GetData()->capacity, 1024);
        QD_COMPARE_POINT(large.End(), 1023, 0);

        CRPolyVector group(Mem_DefaultHeap(0));
        std::unique_ptr<CRVector> refused;
        // The clone fails on heap, and the unique_ptr stays empty.
        QVERIFY_EXCEPTION_THROWN(refused.reset(polygon.Clone(&heap)), std::bad_alloc);
        heap.refuseFrom = -1;
    }
    QD_VERIFY_CLEAN(heap);

    {
        CRPolyline polyline(&heap, 2);
        fill(polyline, {{0, 0, 0}, {10, 0, 0}});
        heap.refuseFrom = heap.allocations;
        const CRPoint at(5, 5);
        // Splitting the full two-vertex polyline needs to grow it, so the refusal throws and the
        // vertices stay as they were.
        QVERIFY_EXCEPTION_THROWN(polyline.BreakSegmentAtPoint(0, &at), std::bad_alloc);
        QVERIFY(sameVertices(verticesOf(polyline), {{0, 0, 0}, {10, 0, 0}}));
        heap.refuseFrom = -1;
    }
    QD_VERIFY_CLEAN(heap);
}

QTEST_APPLESS_MAIN(GeometryArraysTest)
#include "tst_geometryarrays.moc"
