// Single figures: kinds, measures, accessors and the exported layout of the classes.

#include "GeometryTestSupport.h"

#include "QdGeometry.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

// Checks the figure classes of the geometry library one class at a time with Qt Test. Each `_data`
// function builds rows of inputs and expected results, and its matching slot fetches each row,
// builds the figure and compares. Beyond measures such as length, area, centre, vertices and
// tangent points, it pins down binary layout: the byte order of data fields after the
// virtual-table pointer, and the slot index of each virtual operation. The two metatype
// declarations let CRFrame values and offset vectors be stored in QTest columns.
Q_DECLARE_METATYPE(CRFrame)
Q_DECLARE_METATYPE(QVector<qintptr>)

namespace {

// Used by the text-angle rows to check that infinite angles are stored as 0.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Slot of a virtual operation in the virtual table (Itanium C++ ABI: a pointer to a
// virtual member holds 1 + the slot's byte offset).
template <class Member>
int slotOf(Member member)
{
    // Under the Itanium C++ ABI a member-function pointer is two words, pointer then
    // this-adjustment, so this assert rejects any other representation before the bytes are read.
    static_assert(sizeof(Member) == 2 * sizeof(std::ptrdiff_t), "Itanium member pointer");
    std::ptrdiff_t raw[2];
    // The pointer's bytes are copied out because they cannot be read as integers directly. Only
    // the first word is used.
    std::memcpy(raw, &member, sizeof raw);
    // Removes the tag bit and divides by the pointer size. On a 64-bit build, slot 2 is stored as
    // 1 + 16 = 17, and (17 - 1) / 8 = 2.
    return int((raw[0] - 1) / std::ptrdiff_t(sizeof(void *)));
}

// Byte distance from the start of an object to one of its members. The offset is measured on a
// real instance, so padding and base-class members count.
template <class Object, class Field>
qintptr offsetIn(const Object &object, const Field &field)
{
    return reinterpret_cast<const char *>(&field) - reinterpret_cast<const char *>(&object);
}

} // namespace

// Qt Test runs each private slot in declaration order. A slot with a matching `_data` slot runs
// once per row that the `_data` slot adds.
class GeometryFiguresTest : public QObject
{
    Q_OBJECT

private slots:
    void directionAngle_data();
    void directionAngle();
    void kinds_data();
    void kinds();
    void defaultsAreSet();
    void fieldOrder_data();
    void fieldOrder();
    void virtualSlots_data();
    void virtualSlots();
    void line();
    void frame_data();
    void frame();
    void frameSetFromCorners();
    void arc_data();
    void arc();
    void arcAngles();
    void arcNormalizeDirection();
    void arcTangent();
    void circle_data();
    void circle();
    void circleSet();
    void textAngle_data();
    void textAngle();
    void textSetters();
    void textBoundFrame();
};

void GeometryFiguresTest::directionAngle_data()
{
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<double>("angle");

    // Each row expects an angle in [0, KV_2PI). A delta of 0.0005 on one axis is treated as no
    // delta, so near-axis directions come out as exact multiples of a quarter turn.
    const QPointF o(0, 0);
    QTest::newRow("first quadrant") << o << QPointF(1, 1) << std::atan2(1.0, 1.0);
    QTest::newRow("fourth quadrant") << o << QPointF(1, -1) << KV_2PI - std::atan2(1.0, 1.0);
    QTest::newRow("second quadrant") << o << QPointF(-1, 1) << KV_PI - std::atan2(1.0, 1.0);
    QTest::newRow("third quadrant: five quarters pi") << o << QPointF(-1, -1) << KV_PI + std::atan2(1.0, 1.0);
    QTest::newRow("up within tolerance of x") << o << QPointF(0.0005, 5) << KV_PI_2;
    QTest::newRow("down within tolerance of x") << o << QPointF(0.0005, -5) << KV_3PI_2;
    QTest::newRow("both within tolerance") << o << QPointF(0.0005, 0.0005) << 0.0;
    QTest::newRow("left within tolerance of y") << o << QPointF(-5, 0.0005) << KV_PI;
    // Without the snap, dy = -0.0005 would give an angle just below KV_2PI. The row expects 0
    // instead.
    QTest::newRow("right within tolerance of y") << o << QPointF(5, -0.0005) << 0.0;
    // Identical points have no direction, and the expected result is 0.
    QTest::newRow("same point") << QPointF(3, 4) << QPointF(3, 4) << 0.0;
    // Only the difference counts: (2, 1) - (2, 3) = (0, -2) points straight down, which gives
    // KV_3PI_2.
    QTest::newRow("from another origin") << QPointF(2, 3) << QPointF(2, 1) << KV_3PI_2;
    // Here dy = -0.01 is larger than the snap, so the result stays just below KV_2PI rather than
    // becoming 0.
    QTest::newRow("shallow fourth quadrant") << o << QPointF(10, -0.01) << KV_2PI - std::atan2(0.01, 10.0);
}

void GeometryFiguresTest::directionAngle()
{
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(double, angle);
    const double answer = DirectionAngle(toRPoint(from), toRPoint(to));
    QD_COMPARE_NEAR(answer, angle);
    // The range check also catches a result of exactly KV_2PI, which the near comparison alone
    // would accept against 0 only by tolerance.
    QVERIFY(answer >= 0.0 && answer < KV_2PI);
}

void GeometryFiguresTest::kinds_data()
{
    QTest::addColumn<FigureFactory>("make");
    QTest::addColumn<int>("kind");

    // These are static because the factories run later in kinds(), after this function has
    // returned. Lambdas without captures can only reach locals that still exist at that point.
    static const CRPoint pa(1, 2), pb(3, 4);
    static const CRSize size{2, 3};
    static const CRRect rect(0, 0, 2, 2);

    // Each class has a fixed kind number from 1 to 9. Every constructor overload of a class must
    // produce the same kind.
    QTest::newRow("point default") << FigureFactory([]() -> CRVector * { return new CRVPoint; }) << 1;
    QTest::newRow("point ints") << FigureFactory([]() -> CRVector * { return new CRVPoint(1, 2); }) << 1;
    QTest::newRow("point doubles") << FigureFactory([]() -> CRVector * { return new CRVPoint(1.5, 2.5); }) << 1;
    QTest::newRow("point tagPOINT") << FigureFactory([]() -> CRVector * { return new CRVPoint(tagPOINT{1, 2}); }) << 1;
    QTest::newRow("point tagRPOINT") << FigureFactory([]() -> CRVector * { return new CRVPoint(tagRPOINT{1, 2}); }) << 1;
    QTest::newRow("point copy") << FigureFactory([]() -> CRVector * { const CRVPoint p(1, 2); return new CRVPoint(p); }) << 1;
    QTest::newRow("line default") << FigureFactory([]() -> CRVector * { return new CRLine; }) << 2;
    QTest::newRow("line ints") << FigureFactory([]() -> CRVector * { return new CRLine(1, 2, 3, 4); }) << 2;
    QTest::newRow("line doubles") << FigureFactory([]() -> CRVector * { return new CRLine(1.0, 2.0, 3.0, 4.0); }) << 2;
    QTest::newRow("line pointers") << FigureFactory([]() -> CRVector * { return new CRLine(&pa, &pb); }) << 2;
    QTest::newRow("line values") << FigureFactory([]() -> CRVector * { return new CRLine(pa, pb); }) << 2;
    QTest::newRow("line copy") << FigureFactory([]() -> CRVector * { const CRLine l(pa, pb); return new CRLine(l); }) << 2;
    QTest::newRow("arc default") << FigureFactory([]() -> CRVector * { return new CRArc; }) << 3;
    QTest::newRow("arc doubles") << FigureFactory([]() -> CRVector * { return new CRArc(0.0, 0.0, 2.0, 0.0, 1.0); }) << 3;
    QTest::newRow("arc pointers") << FigureFactory([]() -> CRVector * { return new CRArc(&pa, &pb, 0.5); }) << 3;
    QTest::newRow("arc values") << FigureFactory([]() -> CRVector * { return new CRArc(pa, pb, 0.5); }) << 3;
    QTest::newRow("arc copy") << FigureFactory([]() -> CRVector * { const CRArc c(pa, pb, 1); return new CRArc(c); }) << 3;
    QTest::newRow("circle default") << FigureFactory([]() -> CRVector * { return new CRCircle; }) << 4;
    QTest::newRow("circle ints") << FigureFactory([]() -> CRVector * { return new CRCircle(1, 2, 3); }) << 4;
    QTest::newRow("circle doubles") << FigureFactory([]() -> CRVector * { return new CRCircle(1.0, 2.0, 3.0); }) << 4;
    QTest::newRow("circle pointer") << FigureFactory([]() -> CRVector * { return new CRCircle(&pa, 3.0); }) << 4;
    QTest::newRow("circle value") << FigureFactory([]() -> CRVector * { return new CRCircle(pa, 3.0); }) << 4;
    QTest::newRow("frame default") << FigureFactory([]() -> CRVector * { return new CRFrame; }) << 5;
    QTest::newRow("frame corners") << FigureFactory([]() -> CRVector * { return new CRFrame(pa, pb); }) << 5;
    QTest::newRow("frame corner pointers") << FigureFactory([]() -> CRVector * { return new CRFrame(&pa, &pb); }) << 5;
    QTest::newRow("frame size") << FigureFactory([]() -> CRVector * { return new CRFrame(pa, size, 0.5); }) << 5;
    QTest::newRow("frame size pointers") << FigureFactory([]() -> CRVector * { return new CRFrame(&pa, &size, 0.5); }) << 5;
    QTest::newRow("frame rect") << FigureFactory([]() -> CRVector * { return new CRFrame(rect); }) << 5;
    QTest::newRow("frame rect pointer") << FigureFactory([]() -> CRVector * { return new CRFrame(&rect); }) << 5;
    QTest::newRow("polyline default") << FigureFactory([]() -> CRVector * { return new CRPolyline; }) << 6;
    QTest::newRow("polyline sized") << FigureFactory([]() -> CRVector * { return new CRPolyline(5); }) << 6;
    QTest::newRow("polyline heap") << FigureFactory([]() -> CRVector * { return new CRPolyline(Mem_DefaultHeap(0)); }) << 6;
    QTest::newRow("polyline heap sized") << FigureFactory([]() -> CRVector * { return new CRPolyline(nullptr, 5); }) << 6;
    QTest::newRow("polygon default") << FigureFactory([]() -> CRVector * { return new CRPolygon; }) << 7;
    QTest::newRow("polygon sized") << FigureFactory([]() -> CRVector * { return new CRPolygon(5); }) << 7;
    QTest::newRow("polygon heap") << FigureFactory([]() -> CRVector * { return new CRPolygon(Mem_DefaultHeap(0)); }) << 7;
    QTest::newRow("polygon heap sized") << FigureFactory([]() -> CRVector * { return new CRPolygon(nullptr, 5); }) << 7;
    QTest::newRow("polygon copy") << FigureFactory([]() -> CRVector * { const CRPolygon p; return new CRPolygon(p); }) << 7;
    QTest::newRow("poly-vector default") << FigureFactory([]() -> CRVector * { return new CRPolyVector; }) << 8;
    QTest::newRow("poly-vector copy") << FigureFactory([]() -> CRVector * { const CRPolyVector v; return new CRPolyVector(v); }) << 8;
    QTest::newRow("text default") << FigureFactory([]() -> CRVector * { return new CRText; }) << 9;
    QTest::newRow("text values") << FigureFactory([]() -> CRVector * {
        return new CRText(tagRPOINT{1, 2}, 2.5, 0.5, "abc", tagRRECT{0, 0, 3, 1});
    }) << 9;
}

void GeometryFiguresTest::kinds()
{
    QFETCH(FigureFactory, make);
    QFETCH(int, kind);
    // The figure is deleted through a CRVector pointer.
    std::unique_ptr<CRVector> figure(make());
    QCOMPARE(int(figure->Type()), kind);
    // The virtual Type() and the stored type field must agree.
    QCOMPARE(figure->type, kind);
    // Clone(nullptr) must keep the kind of the original.
    std::unique_ptr<CRVector> copy(figure->Clone(nullptr));
    QCOMPARE(int(copy->Type()), kind);
}

void GeometryFiguresTest::defaultsAreSet()
{
    // Default construction leaves nothing indeterminate: the sanitizer build and these
    // checks see zeros everywhere.
    const CRVPoint point;
    QCOMPARE(point.x, 0.0);
    QCOMPARE(point.y, 0.0);
    const CRLine line;
    QD_COMPARE_POINT(line.start, 0, 0);
    QD_COMPARE_POINT(line.end, 0, 0);
    const CRArc arc;
    QD_COMPARE_POINT(arc.start, 0, 0);
    QCOMPARE(arc.bulge, 0.0);
    QCOMPARE(arc.auxBlock[3], 0.0);
    const CRCircle circle;
    QCOMPARE(circle.radius, 0.0);
    const CRFrame frame;
    QCOMPARE(frame.size.cx, 0.0);
    QCOMPARE(frame.angle, 0.0);
    QCOMPARE(frame.flag, 0);
    const CRText text;
    QCOMPARE(text.height, 0.0);
    QCOMPARE(text.frame.x2, 0.0);
    // QByteArray built from a null pointer is empty, so this passes whether GetText returns null
    // or an empty string.
    QCOMPARE(QByteArray(text.GetText()), QByteArray());
}

void GeometryFiguresTest::fieldOrder_data()
{
    QTest::addColumn<QVector<qintptr>>("offsets");

    // Fields follow the virtual-table pointer in the order other modules rely on.
    static const CRVPoint p;
    static const CRLine l;
    static const CRArc a;
    static const CRCircle c;
    static const CRFrame f;
    static const CRText t;
    static const CRPolygon pg;
    static const CRPolyline pl;
    static const CRPolyVector pv;
    // Each vector lists field offsets in declared order, starting with the type field.
    QTest::newRow("CRVPoint") << QVector<qintptr>{offsetIn(p, p.type), offsetIn(p, p.x), offsetIn(p, p.y)};
    QTest::newRow("CRLine") << QVector<qintptr>{offsetIn(l, l.type), offsetIn(l, l.start), offsetIn(l, l.end)};
    QTest::newRow("CRArc") << QVector<qintptr>{offsetIn(a, a.type), offsetIn(a, a.start), offsetIn(a, a.bulge),
                                               offsetIn(a, a.end), offsetIn(a, a.auxBlock)};
    QTest::newRow("CRCircle") << QVector<qintptr>{offsetIn(c, c.type), offsetIn(c, c.center), offsetIn(c, c.radius)};
    QTest::newRow("CRFrame") << QVector<qintptr>{offsetIn(f, f.type), offsetIn(f, f.origin), offsetIn(f, f.size),
                                                 offsetIn(f, f.angle), offsetIn(f, f.flag), offsetIn(f, f.auxBlock)};
    QTest::newRow("CRText") << QVector<qintptr>{offsetIn(t, t.type), offsetIn(t, t.base), offsetIn(t, t.height),
                                                offsetIn(t, t.angle), offsetIn(t, t.text), offsetIn(t, t.frame),
                                                offsetIn(t, t.auxBlock)};
    QTest::newRow("CRPolygon") << QVector<qintptr>{offsetIn(pg, pg.type), offsetIn(pg, pg.points), offsetIn(pg, pg.auxBlock)};
    QTest::newRow("CRPolyline") << QVector<qintptr>{offsetIn(pl, pl.type), offsetIn(pl, pl.vertices),
                                                    offsetIn(pl, pl.auxBlock)};
    QTest::newRow("CRPolyVector") << QVector<qintptr>{offsetIn(pv, pv.type), offsetIn(pv, pv.heap),
                                                      offsetIn(pv, pv.items), offsetIn(pv, pv.auxBlock)};
}

void GeometryFiguresTest::fieldOrder()
{
    QFETCH(QVector<qintptr>, offsets);
    // The type field must sit exactly one pointer width from the object's start, right after the
    // virtual-table pointer.
    QCOMPARE(offsets.first(), qintptr(sizeof(void *)));
    // Only strict increase is checked, not exact offsets. A new field may be inserted, but the
    // listed fields must keep their relative order.
    for (int i = 1; i < offsets.size(); ++i)
        QVERIFY2(offsets[i] > offsets[i - 1], qPrintable(QStringLiteral("field %1 is out of order").arg(i)));
}

void GeometryFiguresTest::virtualSlots_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("expected");

    // Slots 0 and 1 hold the destructor (complete and deleting).
    QTest::newRow("UpdateBoundRect") << slotOf(&CRVector::UpdateBoundRect) << 2;
    QTest::newRow("BoundRect") << slotOf(&CRVector::BoundRect) << 3;
    QTest::newRow("Clone") << slotOf(&CRVector::Clone) << 4;
    QTest::newRow("Transform") << slotOf(&CRVector::Transform) << 5;
    QTest::newRow("TransformedClone") << slotOf(&CRVector::TransformedClone) << 6;
    QTest::newRow("DistanceTo") << slotOf(&CRVector::DistanceTo) << 7;
    QTest::newRow("Normal") << slotOf(&CRVector::Normal) << 8;
    QTest::newRow("IsCrossRect") << slotOf(&CRVector::IsCrossRect) << 9;
    QTest::newRow("IsInsideRect") << slotOf(&CRVector::IsInsideRect) << 10;
    QTest::newRow("IsPointInside") << slotOf(&CRVector::IsPointInside) << 11;
    QTest::newRow("PtPosition") << slotOf(&CRVector::PtPosition) << 12;
    QTest::newRow("ExplodeToVectors") << slotOf(&CRVector::ExplodeToVectors) << 13;
    QTest::newRow("IsClosest") << slotOf(&CRVector::IsClosest) << 14;
    QTest::newRow("IsSimple") << slotOf(&CRVector::IsSimple) << 15;
    QTest::newRow("IsValid") << slotOf(&CRVector::IsValid) << 16;
    QTest::newRow("IntersectWith") << slotOf(&CRVector::IntersectWith) << 17;
    // The static_casts choose one overload of Set. Slot numbers from 18 on are counted in each
    // subclass's own table, which is why several classes report 18.
    QTest::newRow("CRVPoint::Set(ref)") << slotOf(static_cast<int (CRVPoint::*)(const tagRPOINT &)>(&CRVPoint::Set)) << 18;
    QTest::newRow("CRVPoint::Set(ptr)") << slotOf(static_cast<int (CRVPoint::*)(const tagRPOINT *)>(&CRVPoint::Set)) << 19;
    QTest::newRow("CRLine::Set(length, angle)")
        << slotOf(static_cast<int (CRLine::*)(const CRPoint *, double, double)>(&CRLine::Set)) << 18;
    // Slots 19 to 21 of CRLine's table hold other virtuals that are not listed here.
    QTest::newRow("CRLine::SetAngle") << slotOf(&CRLine::SetAngle) << 22;
    QTest::newRow("CRCircle::Set(arc)") << slotOf(static_cast<int (CRCircle::*)(const CRArc *)>(&CRCircle::Set)) << 18;
    QTest::newRow("CRCircle::Set(centre, r)")
        << slotOf(static_cast<int (CRCircle::*)(const CRPoint *, double)>(&CRCircle::Set)) << 21;
    QTest::newRow("CRArc::Set(centre, angles)")
        << slotOf(static_cast<int (CRArc::*)(const CRPoint *, double, double, double)>(&CRArc::Set)) << 18;
    QTest::newRow("CRArc::SetStartAngle") << slotOf(&CRArc::SetStartAngle) << 23;
    QTest::newRow("CRArc::SetEndAngle") << slotOf(&CRArc::SetEndAngle) << 24;
    QTest::newRow("CRFrame::Set(corners)")
        << slotOf(static_cast<int (CRFrame::*)(const CRPoint *, const CRPoint *, double)>(&CRFrame::Set)) << 18;
    QTest::newRow("CRFrame::IsPointInsideFrame") << slotOf(&CRFrame::IsPointInsideFrame) << 23;
    QTest::newRow("CRPolygon::Set(CIPoint)")
        << slotOf(static_cast<int (CRPolygon::*)(const CIPoint *, int)>(&CRPolygon::Set)) << 18;
    QTest::newRow("CRPolygon::Set(polygon)")
        << slotOf(static_cast<int (CRPolygon::*)(const CRPolygon *)>(&CRPolygon::Set)) << 22;
    QTest::newRow("CRPolyline::Set(segment)")
        << slotOf(static_cast<int (CRPolyline::*)(const CRPoint *, double, const CRPoint *)>(&CRPolyline::Set)) << 22;
    QTest::newRow("CRPolyline::Set(polyline)")
        << slotOf(static_cast<int (CRPolyline::*)(const CRPolyline *)>(&CRPolyline::Set)) << 23;
}

void GeometryFiguresTest::virtualSlots()
{
    QFETCH(int, slot);
    QFETCH(int, expected);
    // A changed number means code compiled against the old table would call the wrong virtual.
    QCOMPARE(slot, expected);
}

void GeometryFiguresTest::line()
{
    // The chord here is (3, 4). That gives length 5, angle atan2(4, 3) and midpoint (2.5, 3).
    CRLine line(1.0, 1.0, 4.0, 5.0);
    QD_COMPARE_NEAR(line.Length(), 5.0);
    QD_COMPARE_NEAR(line.Angle(), std::atan2(4.0, 3.0));
    CRPoint middle;
    line.MiddlePoint(&middle);
    QD_COMPARE_POINT(middle, 2.5, 3.0);

    // SetLength keeps the start and the direction and scales the chord by 10 / 5 = 2. The end
    // becomes (1 + 6, 1 + 8) = (7, 9).
    QCOMPARE(line.SetLength(10.0), 1);
    QD_COMPARE_POINT(line.end, 7.0, 9.0);
    // SetAngle keeps the start and the length of 10, so the end turns to straight up at (1, 11).
    QCOMPARE(line.SetAngle(KV_PI_2), 1);
    QD_COMPARE_POINT(line.end, 1.0, 11.0);

    // This segment is only 0.0005 long, too short to give a direction. SetLength returns 0 and
    // leaves the end untouched.
    CRLine dot(2.0, 2.0, 2.0005, 2.0);
    QCOMPARE(dot.SetLength(3.0), 0);
    QD_COMPARE_POINT(dot.end, 2.0005, 2.0);

    const CRPoint from(1, 1);
    const CRSize offset{2, -3};
    // This overload places the end at start plus the size: (1 + 2, 1 - 3) = (3, -2).
    QCOMPARE(line.Set(&from, &offset), 1);
    QD_COMPARE_POINT(line.end, 3.0, -2.0);
}

void GeometryFiguresTest::frame_data()
{
    QTest::addColumn<CRFrame>("frame");
    QTest::addColumn<double>("area");
    QTest::addColumn<double>("length");
    QTest::addColumn<QPointF>("centre");
    QTest::addColumn<QVector<QPointF>>("vertices");   // 0 to 3

    // The area is |w·h| = 3·4 = 12 and the perimeter is 2·(3 + 4) = 14. Vertex 0 is always the
    // first corner given, and the rest follow along +width, then +height.
    QTest::newRow("from corners") << CRFrame(CRPoint(2, 3), CRPoint(5, 7)) << 12.0 << 14.0 << QPointF(3.5, 5)
                                  << QVector<QPointF>{{2, 3}, {5, 3}, {5, 7}, {2, 7}};
    // When the corners are swapped in x the width is negative. The area and perimeter stay
    // positive, but vertex 1 lies to the left of vertex 0.
    QTest::newRow("negative width") << CRFrame(CRPoint(5, 3), CRPoint(2, 7)) << 12.0 << 14.0 << QPointF(3.5, 5)
                                    << QVector<QPointF>{{5, 3}, {2, 3}, {2, 7}, {5, 7}};
    QTest::newRow("negative both") << CRFrame(CRPoint(5, 7), CRPoint(2, 3)) << 12.0 << 14.0 << QPointF(3.5, 5)
                                   << QVector<QPointF>{{5, 7}, {2, 7}, {2, 3}, {5, 3}};
    QTest::newRow("from rect") << CRFrame(CRRect(1, 1, 4, 3)) << 6.0 << 10.0 << QPointF(2.5, 2)
                               << QVector<QPointF>{{1, 1}, {4, 1}, {4, 3}, {1, 3}};
    // The size (2, 1) is rotated a quarter turn about the origin. Vertex 1 = (0, 0) + (0, 2), and
    // vertex 2 = (0, 2) + (-1, 0).
    QTest::newRow("rotated quarter") << CRFrame(CRPoint(0, 0), CRSize{2, 1}, KV_PI_2) << 2.0 << 6.0
                                     << QPointF(-0.5, 1) << QVector<QPointF>{{0, 0}, {0, 2}, {-1, 2}, {-1, 0}};
    // h = cos 45° = sin 45°. A side of 2 rotated by an eighth turn becomes (2h, 2h).
    const double h = std::sqrt(0.5);
    QTest::newRow("rotated eighth") << CRFrame(CRPoint(1, 1), CRSize{2, 2}, KV_PI / 4) << 4.0 << 8.0
                                    << QPointF(1, 1 + 2 * h)
                                    << QVector<QPointF>{{1, 1}, {1 + 2 * h, 1 + 2 * h}, {1, 1 + 4 * h}, {1 - 2 * h, 1 + 2 * h}};
}

void GeometryFiguresTest::frame()
{
    QFETCH(CRFrame, frame);
    QFETCH(double, area);
    QFETCH(double, length);
    QFETCH(QPointF, centre);
    QFETCH(QVector<QPointF>, vertices);

    QD_COMPARE_NEAR(frame.Area(), area);
    QD_COMPARE_NEAR(frame.Length(), length);
    QD_COMPARE_POINT(frame.Center(), centre.x(), centre.y());
    // Vertex indices wrap modulo 4, so index i + 4 gives the same corner as i.
    for (int i = 0; i < 4; ++i) {
        QD_COMPARE_POINT(frame.Vertex(i), vertices[i].x(), vertices[i].y());
        QD_COMPARE_POINT(frame.Vertex(i + 4), vertices[i].x(), vertices[i].y());
    }
    // Negative indexes give the origin.
    QD_COMPARE_POINT(frame.Vertex(-1), vertices[0].x(), vertices[0].y());
    QD_COMPARE_POINT(frame.Vertex(-6), vertices[0].x(), vertices[0].y());
    // None of the constructors used in the rows sets flag.
    QCOMPARE(frame.flag, 0);
}

void GeometryFiguresTest::frameSetFromCorners()
{
    // Corners given in world coordinates with an angle: the opposite corner becomes
    // vertex 2 of the frame.
    CRFrame frame;
    const CRPoint corner(1, 1);
    const CRPoint opposite(1 - 1, 1 + 2);   // width 2 along y, height 1 along -x
    // The opposite corner is expressed in frame axes by rotating (-1, 2) by -π/2, which gives (2,
    // 1). That is width 2 and height 1, and vertex 2 comes back to (0, 3).
    QCOMPARE(frame.Set(&corner, &opposite, KV_PI_2), 1);
    QD_COMPARE_NEAR(frame.size.cx, 2.0);
    QD_COMPARE_NEAR(frame.size.cy, 1.0);
    QD_COMPARE_POINT(frame.Vertex(2), 0.0, 3.0);
    QCOMPARE(frame.Angle(), KV_PI_2);

    // A NaN corner makes Set return 0. The next check shows that the previous size is kept.
    const CRPoint bad(std::nan(""), 0);
    QCOMPARE(frame.Set(&corner, &bad, 0.0), 0);
    QD_COMPARE_NEAR(frame.size.cx, 2.0);
}

void GeometryFiguresTest::arc_data()
{
    QTest::addColumn<QPointF>("start");
    QTest::addColumn<QPointF>("end");
    QTest::addColumn<double>("bulge");
    QTest::addColumn<QPointF>("middle");
    QTest::addColumn<double>("sector");
    QTest::addColumn<int>("direction");
    QTest::addColumn<double>("length");
    QTest::addColumn<QPointF>("centre");
    QTest::addColumn<double>("radius");

    const double pi = std::acos(-1.0);
    // The bulge is tan(sector / 4), so a quarter-turn arc has bulge tan(π/8).
    const double q = std::tan(pi / 8);
    const double h = std::sqrt(0.5);
    // A positive bulge runs counter-clockwise. From (0, 0) to (2, 0) about (1, 0), the arc passes
    // below the chord through (1, -1).
    QTest::newRow("half turn counter-clockwise") << QPointF(0, 0) << QPointF(2, 0) << 1.0 << QPointF(1, -1) << pi << 1
                                                 << pi << QPointF(1, 0) << 1.0;
    QTest::newRow("half turn clockwise") << QPointF(0, 0) << QPointF(2, 0) << -1.0 << QPointF(1, 1) << pi << -1
                                         << pi << QPointF(1, 0) << 1.0;
    QTest::newRow("quarter counter-clockwise") << QPointF(1, 0) << QPointF(0, 1) << q << QPointF(h, h) << pi / 2 << 1
                                               << pi / 2 << QPointF(0, 0) << 1.0;
    QTest::newRow("quarter clockwise") << QPointF(1, 0) << QPointF(0, 1) << -q << QPointF(1 - h, 1 - h) << pi / 2 << -1
                                       << pi / 2 << QPointF(1, 1) << 1.0;
    // tan(3π/8) gives a 3π/2 sector about (1, 1). The midpoint lies opposite the chord, at (1 + h,
    // 1 + h).
    QTest::newRow("three quarters") << QPointF(1, 0) << QPointF(0, 1) << std::tan(3 * pi / 8) << QPointF(1 + h, 1 + h)
                                    << 3 * pi / 2 << 1 << 3 * pi / 2 << QPointF(1, 1) << 1.0;
    // A bulge within the tolerance is a straight segment: the centre is the chord's
    // midpoint and the radius 0.
    QTest::newRow("near-zero bulge") << QPointF(0, 0) << QPointF(2, 0) << 0.0005 << QPointF(1, 0)
                                     << 4 * std::atan(0.0005) << 1 << 2.0 << QPointF(1, 0) << 0.0;
    // For a near-zero bulge, the sector is still 4·atan(bulge) and the direction still follows the
    // bulge's sign. The length, however, is the chord's.
    QTest::newRow("near-zero negative bulge") << QPointF(0, 0) << QPointF(2, 0) << -0.0005 << QPointF(1, 0)
                                              << 4 * std::atan(0.0005) << -1 << 2.0 << QPointF(1, 0) << 0.0;
    // A bulge of exactly 0 reports direction 1.
    QTest::newRow("straight") << QPointF(0, 0) << QPointF(3, 4) << 0.0 << QPointF(1.5, 2) << 0.0 << 1 << 5.0
                              << QPointF(1.5, 2) << 0.0;
}

void GeometryFiguresTest::arc()
{
    QFETCH(QPointF, start);
    QFETCH(QPointF, end);
    QFETCH(double, bulge);
    QFETCH(QPointF, middle);
    QFETCH(double, sector);
    QFETCH(int, direction);
    QFETCH(double, length);
    QFETCH(QPointF, centre);
    QFETCH(double, radius);

    const CRArc arc(toRPoint(start), toRPoint(end), bulge);
    CRPoint m;
    arc.MiddlePoint(&m);
    QD_COMPARE_POINT(m, middle.x(), middle.y());
    QD_COMPARE_NEAR(arc.Sector(), sector);
    QCOMPARE(arc.Direction(), direction);
    QD_COMPARE_NEAR(arc.Length(), length);
    // The free function SegmentLength must agree with the member Length for the same start, end
    // and bulge.
    QD_COMPARE_NEAR(SegmentLength(arc.start, arc.end, arc.bulge), length);
    QD_COMPARE_POINT(arc.Center(), centre.x(), centre.y());
    QD_COMPARE_NEAR(arc.Radius(), radius);
    CRPoint s, e;
    arc.GetEnds(&s, &e);
    QD_COMPARE_POINT(s, start.x(), start.y());
    QD_COMPARE_POINT(e, end.x(), end.y());
    // The bulge is stored as given and not recomputed, so an exact compare is used.
    QCOMPARE(arc.Bulge(), bulge);
}

void GeometryFiguresTest::arcAngles()
{
    // The centre is (1, 0). Measured from it, the start (0, 0) lies at angle π and the end (2, 0)
    // at angle 0.
    const CRArc arc(CRPoint(0, 0), CRPoint(2, 0), 1.0);
    double a1 = -1, a2 = -1;
    arc.GetAngles(&a1, &a2);
    QCOMPARE(a1, KV_PI);
    QCOMPARE(a2, 0.0);
}

void GeometryFiguresTest::arcNormalizeDirection()
{
    // NormalizeDirection turns a clockwise arc into a counter-clockwise one. It swaps the ends and
    // negates the bulge, so the same points are covered.
    CRArc clockwise(CRPoint(0, 0), CRPoint(2, 0), -1.0);
    clockwise.NormalizeDirection();
    QD_COMPARE_POINT(clockwise.start, 2, 0);
    QD_COMPARE_POINT(clockwise.end, 0, 0);
    QCOMPARE(clockwise.bulge, 1.0);
    CRPoint m;
    clockwise.MiddlePoint(&m);
    QD_COMPARE_POINT(m, 1, 1);   // the same arc as before

    // An arc that already runs counter-clockwise is left as it is.
    CRArc counter(CRPoint(0, 0), CRPoint(2, 0), 0.5);
    counter.NormalizeDirection();
    QD_COMPARE_POINT(counter.start, 0, 0);
    QCOMPARE(counter.bulge, 0.5);
}

void GeometryFiguresTest::arcTangent()
{
    // The lower half of the unit circle about (1, 0).
    const CRArc arc(CRPoint(0, 0), CRPoint(2, 0), 1.0);
    // From (1, -2) the centre is 2 away with radius 1, so each tangent point is 60° either side of
    // straight down. That gives (1 ± √3/2, -0.5).
    const double s = std::sqrt(3.0) / 2;
    CRPoint t1, t2;
    const CRPoint below(1, -2);
    // Both tangent points lie on the lower half, so the count is 2.
    QCOMPARE(arc.Tangent(&below, &t1, &t2), 2);
    QD_COMPARE_POINT(t1, 1 + s, -0.5);
    QD_COMPARE_POINT(t2, 1 - s, -0.5);
    const CRPoint above(1, 2);
    // From (1, 2) the tangent points fall on the upper half, which is not part of the arc, so none
    // are reported.
    QCOMPARE(arc.Tangent(&above, &t1, &t2), 0);
    const CRPoint inside(1, -0.5);
    QCOMPARE(arc.Tangent(&inside, &t1, &t2), 0);
}

void GeometryFiguresTest::circle_data()
{
    QTest::addColumn<double>("radius");
    QTest::addColumn<double>("area");
    QTest::addColumn<double>("length");

    // The area is π·r² and the length is 2·π·r. The sign of the radius carries into the length but
    // not into the area.
    QTest::newRow("unit") << 1.0 << KV_PI << KV_2PI;
    QTest::newRow("negative radius") << -1.0 << KV_PI << -KV_2PI;
    QTest::newRow("radius 2.5") << 2.5 << 2.5 * KV_PI * 2.5 << 2.5 * KV_2PI;
    QTest::newRow("zero") << 0.0 << 0.0 << 0.0;
}

void GeometryFiguresTest::circle()
{
    QFETCH(double, radius);
    QFETCH(double, area);
    QFETCH(double, length);
    const CRCircle circle(CRPoint(3, 4), radius);
    QCOMPARE(circle.Area(), area);
    QCOMPARE(circle.Length(), length);
    QD_COMPARE_POINT(circle.Center(), 3, 4);
    QCOMPARE(circle.Radius(), radius);

    const CRCircle ints(1, 2, 3);
    QCOMPARE(ints.radius, 3.0);
    QD_COMPARE_POINT(ints.center, 1, 2);
}

void GeometryFiguresTest::circleSet()
{
    CRCircle circle;
    const CRPoint a(1, 0), b(0, 1), c(-1, 0);
    // Three points on the unit circle give centre (0, 0) and radius 1.
    QCOMPARE(circle.Set(&a, &b, &c), 1);
    QD_COMPARE_POINT(circle.center, 0, 0);
    QD_COMPARE_NEAR(circle.radius, 1.0);

    // The third point is off the line through the first two by only 0.0005. The points count as
    // collinear, Set returns 0 and the radius of 1 is kept.
    const CRPoint l1(0, 0), l2(1, 1), l3(2, 2.0005);
    QCOMPARE(circle.Set(&l1, &l2, &l3), 0);
    QD_COMPARE_NEAR(circle.radius, 1.0);

    // The half-turn arc over the chord (0, 0) to (4, 0) lies on the circle about (2, 0) with
    // radius 2, whatever its direction.
    const CRArc arc(CRPoint(0, 0), CRPoint(4, 0), -1.0);
    QCOMPARE(circle.Set(&arc), 1);
    QD_COMPARE_POINT(circle.center, 2, 0);
    QD_COMPARE_NEAR(circle.radius, 2.0);
    const CRArc straight(CRPoint(0, 0), CRPoint(4, 0), 0.0);
    // An arc with bulge 0 has no circle, so Set returns 0.
    QCOMPARE(circle.Set(&straight), 0);

    const CRPoint centre(5, 5), rim(8, 9);
    // The radius is the distance from centre to rim: √(3² + 4²) = 5.
    QCOMPARE(circle.Set(&centre, &rim), 1);
    QD_COMPARE_NEAR(circle.radius, 5.0);
    // A radius of 0.0005 is rejected with 0.
    QCOMPARE(circle.Set(&centre, 0.0005), 0);
    QCOMPARE(circle.Set(&centre, 2.0), 1);
    QCOMPARE(circle.radius, 2.0);

    // Tangents from outside, on and inside the unit circle.
    const CRCircle unit(0.0, 0.0, 1.0);
    CRPoint t1, t2;
    const CRPoint outside(2, 0), onIt(1, 0), inside(0.5, 0);
    QCOMPARE(unit.Tangent(&outside, &t1, &t2), 2);
    // From (2, 0) the tangent points sit where cos θ = 1/2, which is (0.5, ±√3/2). The point with
    // positive y comes first.
    QD_COMPARE_POINT(t1, 0.5, std::sqrt(3.0) / 2);
    QD_COMPARE_POINT(t2, 0.5, -std::sqrt(3.0) / 2);
    // A point on the circle has one tangent point, itself.
    QCOMPARE(unit.Tangent(&onIt, &t1, &t2), 1);
    QD_COMPARE_POINT(t1, 1, 0);
    QCOMPARE(unit.Tangent(&inside, &t1, &t2), 0);
}

void GeometryFiguresTest::textAngle_data()
{
    QTest::addColumn<double>("given");
    QTest::addColumn<double>("stored");

    // Angles are normalised into [0, KV_2PI). A value within 0.0005 of zero becomes 0, and
    // infinite or NaN angles become 0.
    QTest::newRow("within tolerance") << -0.0005 << 0.0;
    QTest::newRow("above two pi") << 7.0 << 7.0 - KV_2PI;
    QTest::newRow("negative") << -1.0 << KV_2PI - 1.0;
    QTest::newRow("inside range") << 2.0 << 2.0;
    // The expected value uses fmod, so a reduction two turns at a time would give the same result.
    QTest::newRow("two turns and a bit") << 2 * KV_2PI + 0.5 << std::fmod(2 * KV_2PI + 0.5, KV_2PI);
    QTest::newRow("infinite") << kInf << 0.0;
    QTest::newRow("minus infinite") << -kInf << 0.0;
    QTest::newRow("not a number") << std::nan("") << 0.0;
}

void GeometryFiguresTest::textAngle()
{
    QFETCH(double, given);
    QFETCH(double, stored);
    // The height is given as -2.0 and is stored as its absolute value.
    const CRText text(tagRPOINT{1, 2}, -2.0, given, "label", tagRRECT{0, 0, 5, 2});
    QD_COMPARE_NEAR(text.GetAngle(), stored);
    QCOMPARE(text.GetHeight(), 2.0);
    QCOMPARE(QByteArray(text.GetText()), QByteArray("label"));
}

void GeometryFiguresTest::textSetters()
{
    // Huge angles are brought into range at once rather than two pi at a time.
    const CRText huge(tagRPOINT{0, 0}, 1.0, 1e300, nullptr, tagRRECT{0, 0, 1, 1});
    // A full reduction by fmod is needed here, because subtracting KV_2PI from 1e300 would leave
    // the value unchanged.
    QVERIFY(huge.GetAngle() >= 0.0 && huge.GetAngle() < KV_2PI);
    QCOMPARE(QByteArray(huge.GetText()), QByteArray());

    CRText text(tagRPOINT{0, 0}, 1.0, 0.0, "a", tagRRECT{0, 0, 1, 1});
    // SetAngle stores 7.0 as given. Only the constructor's normalisation is checked above.
    QCOMPARE(text.SetAngle(7.0), 1);
    QCOMPARE(text.GetAngle(), 7.0);
    // A height of 0.0005 is rejected and the previous height is kept. A negative height is stored
    // as its absolute value.
    QCOMPARE(text.SetHeight(0.0005), 0);
    QCOMPARE(text.GetHeight(), 1.0);
    QCOMPARE(text.SetHeight(-3.0), 1);
    QCOMPARE(text.GetHeight(), 3.0);
    QCOMPARE(text.SetText(nullptr), 1);
    QCOMPARE(QByteArray(text.GetText()), QByteArray());
    QCOMPARE(text.SetText("second"), 1);
    const tagRPOINT base{4, 5};
    QCOMPARE(text.SetBasePoint(&base), 1);
    QD_COMPARE_POINT(text.GetBasePoint(), 4, 5);
    // A null base point is rejected with 0.
    QCOMPARE(text.SetBasePoint(nullptr), 0);

    // Copies hold their own text, so changing the copy's text leaves the original's text as
    // "second".
    CRText copy(text);
    QCOMPARE(copy.SetText("third"), 1);
    QCOMPARE(QByteArray(text.GetText()), QByteArray("second"));
    QCOMPARE(QByteArray(copy.GetText()), QByteArray("third"));
}

void GeometryFiguresTest::textBoundFrame()
{
    // The bound frame's origin is the base point plus the rotated lower-left corner of the text
    // rectangle. With rectangle (0, 0)–(4, 1) turned a quarter turn about (10, 10), vertex 2 = (10
    // - 1, 10 + 4) = (9, 14).
    const CRText text(tagRPOINT{10, 10}, 1.0, KV_PI_2, "up", tagRRECT{0, 0, 4, 1});
    CRFrame frame;
    QCOMPARE(text.GetBoundFrame(&frame), 1);
    QD_COMPARE_POINT(frame.origin, 10, 10);
    QD_COMPARE_NEAR(frame.size.cx, 4.0);
    QD_COMPARE_NEAR(frame.size.cy, 1.0);
    QCOMPARE(frame.angle, KV_PI_2);
    QD_COMPARE_POINT(frame.Vertex(2), 9, 14);

    // At angle 0 the frame simply follows the rectangle's corners, shifted by the base point, here
    // (0, 0).
    const CRText offset(tagRPOINT{0, 0}, 1.0, 0.0, "flat", tagRRECT{-1, -0.5, 3, 1.5});
    QCOMPARE(offset.GetBoundFrame(&frame), 1);
    QD_COMPARE_POINT(frame.origin, -1, -0.5);
    QD_COMPARE_POINT(frame.Vertex(2), 3, 1.5);
}

// QTEST_APPLESS_MAIN runs the tests without creating an application object. The moc include is
// needed because the Q_OBJECT class is declared in this source file.
QTEST_APPLESS_MAIN(GeometryFiguresTest)
#include "tst_geometryfigures.moc"
