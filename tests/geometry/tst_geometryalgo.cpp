// The geometry library stand-in as the figures use it: arcs from bulges, normals,
// point positions, arc editing, bounding rectangles, transforms, distances, insideness,
// intersections and the breaking of figures into pieces.

#include "GeometryTestSupport.h"

#include "KVAlgo.h"
#include "QdGeometry.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

// Lets QVector<QPointF> serve as a column type in the intersection table, since QFETCH can only
// read types registered as metatypes.
Q_DECLARE_METATYPE(QVector<QPointF>)

namespace {

// acos(−1) is π; q, rootHalf and the angles in the rows are all derived from it.
const double pi = std::acos(-1.0);
const double q = std::tan(pi / 8);      // bulge of a quarter circle
// rootHalf is sin 45° and cos 45°. Rows use it for points at 45° on the unit circle and for the
// corners of frames turned by π/4, where 2 × rootHalf = √2.
const double rootHalf = std::sqrt(0.5);

// The lower half of the unit circle about (1, 0), counter-clockwise from (0, 0) to (2, 0).
CRVector *lowerHalf() { return new CRArc(0.0, 0.0, 2.0, 0.0, 1.0); }

// Adds the points in order and adds no closing vertex, so {0,0},{4,0},{4,4},{0,4} gives four
// vertices. The caller owns the result, which lets the factories hand it to a test's unique_ptr.
CRPolygon *polygonOf(const QVector<QPointF> &points)
{
    auto *polygon = new CRPolygon;
    for (const QPointF &p : points)
        polygon->AddToTail(toRPoint(p));
    return polygon;
}

// A point in `points` within a small distance of p.
bool contains(const QVector<QPointF> &points, const tagRPOINT &p)
{
    // Uses a relative tolerance of 1e-6, looser than the 1e-9 default of nearlyEqual, so points
    // that come from square roots, such as (0.5, √0.75), still match.
    for (const QPointF &candidate : points) {
        if (nearlyEqual(candidate.x(), p.x, 1e-6) && nearlyEqual(candidate.y(), p.y, 1e-6))
            return true;
    }
    // An empty list contains nothing, so any found point fails a row that expects no points.
    return false;
}

} // namespace

// Qt Test calls each slot in turn. A slot with a _data twin runs once per row that the twin adds,
// and reads the columns with QFETCH by the names declared there.
class GeometryAlgoTest : public QObject
{
    Q_OBJECT

private slots:
    void segmentToCircle_data();
    void segmentToCircle();
    void normals_data();
    void normals();
    void pointPosition_data();
    void pointPosition();
    void arcEndAngles_data();
    void arcEndAngles();
    void arcEditing();
    void boundRect_data();
    void boundRect();
    void transform();
    void distance_data();
    void distance();
    void inside_data();
    void inside();
    void intersect_data();
    void intersect();
    void normalAndPosition();
    void rectangles_data();
    void rectangles();
    void explodeAndKinds();
};

// Each row gives a segment's ends and bulge, plus the circle it should yield; the bulge is
// tan(sweep / 4). In "shallow" the chord is 8 and the sagitta is bulge × chord / 2 = 2. That gives
// radius (4² + 2²) / (2 × 2) = 5, with the centre 5 − 2 = 3 above the chord at (0, 3).
void GeometryAlgoTest::segmentToCircle_data()
{
    QTest::addColumn<QPointF>("start");
    QTest::addColumn<QPointF>("end");
    QTest::addColumn<double>("bulge");
    QTest::addColumn<int>("ok");
    QTest::addColumn<QPointF>("centre");
    QTest::addColumn<double>("radius");

    // A positive bulge turns counter-clockwise, which runs the arc from (0, 0) to (2, 0) through
    // (1, −1), the lower half of the circle about (1, 0).
    QTest::newRow("half turn") << QPointF(0, 0) << QPointF(2, 0) << 1.0 << 1 << QPointF(1, 0) << 1.0;
    QTest::newRow("quarter") << QPointF(1, 0) << QPointF(0, 1) << q << 1 << QPointF(0, 0) << 1.0;
    // A negative bulge puts the arc on the other side of the chord, so the same ends get centre
    // (1, 1) instead of (0, 0). The three-quarter sweep with tan(3π/8) shares that centre.
    QTest::newRow("quarter clockwise") << QPointF(1, 0) << QPointF(0, 1) << -q << 1 << QPointF(1, 1) << 1.0;
    QTest::newRow("three quarters") << QPointF(1, 0) << QPointF(0, 1) << std::tan(3 * pi / 8) << 1 << QPointF(1, 1)
                                    << 1.0;
    QTest::newRow("shallow") << QPointF(-4, 0) << QPointF(4, 0) << 0.5 << 1 << QPointF(0, 3) << 5.0;
    // Failing rows expect the chord's midpoint as centre and 0 as radius, e.g. (1, 2) for the
    // straight segment to (2, 4). The test checks these values even when ok is 0.
    QTest::newRow("straight") << QPointF(0, 0) << QPointF(2, 4) << 0.0 << 0 << QPointF(1, 2) << 0.0;
    // A bulge of 0.001 and ends 0.0005 apart are both refused, as is an infinite bulge, so tiny
    // bulges and nearly coincident ends count as degenerate.
    QTest::newRow("bulge at the tolerance") << QPointF(0, 0) << QPointF(2, 0) << 0.001 << 0 << QPointF(1, 0) << 0.0;
    QTest::newRow("ends within tolerance") << QPointF(0, 0) << QPointF(0.0005, 0) << 1.0 << 0 << QPointF(0.00025, 0)
                                           << 0.0;
    QTest::newRow("infinite bulge") << QPointF(0, 0) << QPointF(2, 0) << std::numeric_limits<double>::infinity() << 0
                                    << QPointF(1, 0) << 0.0;
}

void GeometryAlgoTest::segmentToCircle()
{
    QFETCH(QPointF, start);
    QFETCH(QPointF, end);
    QFETCH(double, bulge);
    QFETCH(int, ok);
    QFETCH(QPointF, centre);
    QFETCH(double, radius);

    const CRPoint s = toRPoint(start), e = toRPoint(end);
    // Every row expects these −99 sentinels to be overwritten, on failure as well as on success.
    CRPoint c(-99, -99);
    double r = -99;
    QCOMPARE(SegmentToCircleParameters(&s, &e, bulge, &c, &r), ok);
    QD_COMPARE_POINT(c, centre.x(), centre.y());
    QD_COMPARE_NEAR(r, radius);
    if (ok) {
        // Both ends lie on the circle.
        QD_COMPARE_NEAR(std::hypot(s.x - c.x, s.y - c.y), r);
        QD_COMPARE_NEAR(std::hypot(e.x - c.x, e.y - c.y), r);
    }
}

// Each row pairs a point with a segment and gives the expected foot of the perpendicular. A zero
// bulge routes the row to NormalToLine, any other bulge to NormalToArc.
void GeometryAlgoTest::normals_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QPointF>("start");
    QTest::addColumn<QPointF>("end");
    QTest::addColumn<double>("bulge");   // 0: NormalToLine, else NormalToArc
    QTest::addColumn<int>("ok");
    QTest::addColumn<QPointF>("foot");

    QTest::newRow("line") << QPointF(4, 3) << QPointF(0, 0) << QPointF(10, 0) << 0.0 << 1 << QPointF(4, 0);
    // The foot may lie on the carrier beyond the segment: (12, 1) drops to (12, 0) although the
    // segment ends at x = 10.
    QTest::newRow("line, beyond its end") << QPointF(12, 1) << QPointF(0, 0) << QPointF(10, 0) << 0.0 << 1
                                          << QPointF(12, 0);
    QTest::newRow("slanted line") << QPointF(0, 2) << QPointF(0, 0) << QPointF(2, 2) << 0.0 << 1 << QPointF(1, 1);
    // The foot column is left empty in failing rows, because the test then expects the −99
    // sentinel to be untouched.
    QTest::newRow("line without length") << QPointF(4, 3) << QPointF(1, 1) << QPointF(1.0005, 1) << 0.0 << 0
                                         << QPointF();
    QTest::newRow("arc") << QPointF(1, -3) << QPointF(0, 0) << QPointF(2, 0) << 1.0 << 1 << QPointF(1, -1);
    // For arcs the foot is where the ray from the centre (1, 0) through the point meets the
    // circle. So (1.5, 0) goes out to (2, 0), and (1, 3) reaches (1, 1) on the half that the arc
    // does not cover.
    QTest::newRow("arc, from inside") << QPointF(1.5, 0) << QPointF(0, 0) << QPointF(2, 0) << 1.0 << 1
                                      << QPointF(2, 0);
    QTest::newRow("arc, foot on the other half") << QPointF(1, 3) << QPointF(0, 0) << QPointF(2, 0) << 1.0 << 1
                                                 << QPointF(1, 1);
    // At the centre no direction exists, so the call fails. A bulge of 0.0005 counts as straight,
    // so NormalToArc refuses it too.
    QTest::newRow("arc, point at the centre") << QPointF(1, 0) << QPointF(0, 0) << QPointF(2, 0) << 1.0 << 0
                                              << QPointF();
    QTest::newRow("arc given a straight bulge") << QPointF(1, 3) << QPointF(0, 0) << QPointF(2, 0) << 0.0005 << 0
                                                << QPointF();
}

void GeometryAlgoTest::normals()
{
    QFETCH(QPointF, point);
    QFETCH(QPointF, start);
    QFETCH(QPointF, end);
    QFETCH(double, bulge);
    QFETCH(int, ok);
    QFETCH(QPointF, foot);

    const CRPoint p = toRPoint(point), s = toRPoint(start), e = toRPoint(end);
    CRPoint f(-99, -99);
    // Compares the row's bulge exactly with 0.0, so only the data chooses the routine, never a
    // tolerance.
    const int answer = bulge == 0.0 ? NormalToLine(&p, &s, &e, &f) : NormalToArc(&p, &s, &e, bulge, &f);
    QCOMPARE(answer, ok);
    if (ok)
        QD_COMPARE_POINT(f, foot.x(), foot.y());
    else
        QD_COMPARE_POINT(f, -99, -99);
}

// Every row uses the segment from (0, 0) to (2, 0) with tolerance 0. The flags combine on-carrier,
// on-segment and the two end markers.
void GeometryAlgoTest::pointPosition_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<double>("bulge");   // of the segment from (0, 0) to (2, 0)
    QTest::addColumn<unsigned>("flags");

    // A point on the segment is also on its carrier, so this pair is the base of every inside row
    // and every end row.
    const unsigned on = KV_PT_ON_CARRIER | KV_PT_ON_SEGMENT;
    QTest::newRow("line, inside") << QPointF(1, 0) << 0.0 << on;
    QTest::newRow("line, at the start") << QPointF(0, 0) << 0.0 << (on | KV_PT_AT_START);
    // Even with tolerance 0, the rows count a point 0.0009 off the end or off the line as on,
    // while 0.1 off is not.
    QTest::newRow("line, at the end within tolerance") << QPointF(2.0009, 0.0009) << 0.0 << (on | KV_PT_AT_END);
    QTest::newRow("line, beyond the end") << QPointF(5, 0) << 0.0 << unsigned(KV_PT_ON_CARRIER);
    QTest::newRow("line, off within tolerance") << QPointF(1, 0.0009) << 0.0 << on;
    QTest::newRow("line, off") << QPointF(1, 0.1) << 0.0 << 0u;
    QTest::newRow("arc, middle") << QPointF(1, -1) << 1.0 << on;
    // (1, 1) is on the circle about (1, 0) but outside the counter-clockwise sweep through (1,
    // −1), so only the carrier flag is set. With bulge −1 the two points swap roles.
    QTest::newRow("arc, other half of the circle") << QPointF(1, 1) << 1.0 << unsigned(KV_PT_ON_CARRIER);
    QTest::newRow("arc, off the circle") << QPointF(1, -1.5) << 1.0 << 0u;
    QTest::newRow("arc, at the start") << QPointF(0, 0) << 1.0 << (on | KV_PT_AT_START);
    QTest::newRow("clockwise arc, middle") << QPointF(1, 1) << -1.0 << on;
    QTest::newRow("clockwise arc, other half") << QPointF(1, -1) << -1.0 << unsigned(KV_PT_ON_CARRIER);
    // This is the point 45° along the lower half circle from the start.
    QTest::newRow("quarter of the arc") << QPointF(1 - rootHalf, -rootHalf) << 1.0 << on;
}

void GeometryAlgoTest::pointPosition()
{
    QFETCH(QPointF, point);
    QFETCH(double, bulge);
    QFETCH(unsigned, flags);
    const CRPoint p = toRPoint(point), s(0, 0), e(2, 0);
    // For straight rows PointInArc must agree with PointInLine, because a zero bulge makes the arc
    // a line.
    QCOMPARE(PointInArc(&p, &s, &e, bulge, 0), flags);
    if (bulge == 0.0)
        QCOMPARE(PointInLine(&p, &s, &e, 0), flags);
    // A larger tolerance takes in more.
    const CRPoint off(1, 0.05);
    // Tolerance 0.1 takes in (1, 0.05), which lies 0.05 off the line.
    QCOMPARE(PointInLine(&off, &s, &e, 0.1), unsigned(KV_PT_ON_CARRIER | KV_PT_ON_SEGMENT));
}

// Each row moves one end of the arc to the given angle on its circle about (1, 0), then checks the
// new ends and bulge. A refused row expects the arc unchanged.
void GeometryAlgoTest::arcEndAngles_data()
{
    QTest::addColumn<double>("bulge");     // of the arc from (0, 0) to (2, 0)
    QTest::addColumn<bool>("moveStart");
    QTest::addColumn<double>("angle");
    QTest::addColumn<int>("ok");
    QTest::addColumn<QPointF>("start");
    QTest::addColumn<QPointF>("end");
    QTest::addColumn<double>("newBulge");

    QTest::newRow("end to the middle") << 1.0 << false << KV_3PI_2 << 1 << QPointF(0, 0) << QPointF(1, -1) << q;
    QTest::newRow("start to the middle") << 1.0 << true << KV_3PI_2 << 1 << QPointF(1, -1) << QPointF(2, 0) << q;
    // From the start at angle π, going counter-clockwise to π/2 sweeps 3π/2, so the bulge becomes
    // tan(3π/8). Going clockwise, the same end sweeps only π/2, which gives −q.
    QTest::newRow("end beyond the old sweep") << 1.0 << false << KV_PI_2 << 1 << QPointF(0, 0) << QPointF(1, 1)
                                              << std::tan(3 * pi / 8);
    QTest::newRow("clockwise end") << -1.0 << false << KV_PI_2 << 1 << QPointF(0, 0) << QPointF(1, 1) << -q;
    QTest::newRow("clockwise start") << -1.0 << true << KV_PI_2 << 1 << QPointF(1, 1) << QPointF(2, 0) << -q;
    // Moving one end onto the other, editing a straight arc, and passing a NaN angle are all
    // refused.
    QTest::newRow("end onto the start") << 1.0 << false << KV_PI << 0 << QPointF(0, 0) << QPointF(2, 0) << 1.0;
    QTest::newRow("start onto the end") << 1.0 << true << 0.0 << 0 << QPointF(0, 0) << QPointF(2, 0) << 1.0;
    QTest::newRow("straight") << 0.0 << false << KV_3PI_2 << 0 << QPointF(0, 0) << QPointF(2, 0) << 0.0;
    QTest::newRow("angle not finite") << 1.0 << false << std::nan("") << 0 << QPointF(0, 0) << QPointF(2, 0) << 1.0;
}

void GeometryAlgoTest::arcEndAngles()
{
    QFETCH(double, bulge);
    QFETCH(bool, moveStart);
    QFETCH(double, angle);
    QFETCH(int, ok);
    QFETCH(QPointF, start);
    QFETCH(QPointF, end);
    QFETCH(double, newBulge);

    CRArc arc(0.0, 0.0, 2.0, 0.0, bulge);
    // SetStartAngle and SetEndAngle return 1 on success and 0 when they refuse.
    QCOMPARE(moveStart ? arc.SetStartAngle(angle) : arc.SetEndAngle(angle), ok);
    QD_COMPARE_POINT(arc.start, start.x(), start.y());
    QD_COMPARE_POINT(arc.end, end.x(), end.y());
    QD_COMPARE_NEAR(arc.bulge, newBulge);
    // A successful edit keeps the centre and radius, so only the sweep changes.
    if (ok) {
        // Still on the same circle.
        QD_COMPARE_POINT(arc.Center(), 1, 0);
        QD_COMPARE_NEAR(arc.Radius(), 1.0);
    }
}

// Exercises the length, radius, centre-and-angles and three-point setters; each returns 0 when it
// cannot meet the request.
void GeometryAlgoTest::arcEditing()
{
    CRArc arc(0.0, 0.0, 2.0, 0.0, 1.0);
    // On the unit circle a length of π/2 is a sweep of π/2 counter-clockwise from (0, 0), which
    // ends at (1, −1).
    QCOMPARE(arc.SetLength(pi / 2), 1);
    QD_COMPARE_POINT(arc.end, 1, -1);
    QD_COMPARE_NEAR(arc.Length(), pi / 2);
    // 7.0 exceeds the full circumference of the unit circle, 2π ≈ 6.283, and a negative length is
    // refused as well.
    QCOMPARE(arc.SetLength(7.0), 0);   // more than the whole circle
    QCOMPARE(arc.SetLength(-1.0), 0);

    CRArc chord(0.0, 0.0, 2.0, 0.0, q);
    // The chord is 2, so no circle of radius 0.5 passes through both ends. Radius 1 makes the
    // chord a diameter: a half turn with bulge 1.
    QCOMPARE(chord.SetRadius(0.5), 0);   // shorter than half the chord
    QCOMPARE(chord.SetRadius(1.0), 1);
    QD_COMPARE_NEAR(chord.bulge, 1.0);
    // Bulge 2 sweeps more than a half turn. After SetRadius(5) the sector stays above π, so the
    // arc keeps its major side.
    CRArc major(0.0, 0.0, 2.0, 0.0, 2.0);
    QCOMPARE(major.SetRadius(5.0), 1);
    QVERIFY(major.Sector() > pi);
    QD_COMPARE_NEAR(major.Radius(), 5.0);

    const CRPoint centre(1, 1);
    // Centre (1, 1), radius 2 and angles 0 to π/2 put the ends at (3, 1) and (1, 3), a quarter
    // turn with bulge q.
    QCOMPARE(arc.Set(&centre, 2.0, 0.0, KV_PI_2), 1);
    QD_COMPARE_POINT(arc.start, 3, 1);
    QD_COMPARE_POINT(arc.end, 1, 3);
    QD_COMPARE_NEAR(arc.bulge, q);
    // Equal start and end angles, and a zero radius, are both refused.
    QCOMPARE(arc.Set(&centre, 2.0, 1.0, 1.0), 0);
    QCOMPARE(arc.Set(&centre, 0.0, 0.0, 1.0), 0);

    const CRPoint a(0, 0), b(1, -1), c(2, 0), d(1, 1);
    // The three-point form takes the start, a point on the arc and the end. A middle point below
    // the chord gives the counter-clockwise half (bulge 1); one above gives −1.
    QCOMPARE(arc.Set(&a, &b, &c), 1);
    QD_COMPARE_NEAR(arc.bulge, 1.0);
    QCOMPARE(arc.Set(&a, &d, &c), 1);
    QD_COMPARE_NEAR(arc.bulge, -1.0);
    const CRPoint onLine(1, 0);
    // Collinear points define no circle, so the call returns 0 and the previous bulge −1 stays.
    QCOMPARE(arc.Set(&a, &onLine, &c), 0);
    QD_COMPARE_NEAR(arc.bulge, -1.0);
}

// Each row makes a figure through a FigureFactory and gives the expected bounds as a QRectF built
// from the corners (x1, y1) and (x2, y2).
void GeometryAlgoTest::boundRect_data()
{
    QTest::addColumn<FigureFactory>("make");
    QTest::addColumn<QRectF>("bounds");

    auto rect = [](double x1, double y1, double x2, double y2) { return QRectF(QPointF(x1, y1), QPointF(x2, y2)); };
    QTest::newRow("point") << FigureFactory([]() -> CRVector * { return new CRVPoint(3.0, 4.0); }) << rect(3, 4, 3, 4);
    QTest::newRow("line") << FigureFactory([]() -> CRVector * { return new CRLine(3.0, 1.0, -1.0, 2.0); })
                          << rect(-1, 1, 3, 2);
    // The lower half arc dips to y = −1, below its chord. The clockwise half reaches y = +1
    // instead.
    QTest::newRow("lower half arc") << FigureFactory(lowerHalf) << rect(0, -1, 2, 0);
    QTest::newRow("upper half clockwise") << FigureFactory([]() -> CRVector * { return new CRArc(0.0, 0.0, 2.0, 0.0, -1.0); })
                                          << rect(0, 0, 2, 1);
    // Three quarters about (1, 1), starting at (1, 0), pass the angles 0 and π/2. The bounds
    // therefore reach x = 2 and y = 2, though neither end does.
    QTest::newRow("three-quarter arc") << FigureFactory([]() -> CRVector * {
        return new CRArc(1.0, 0.0, 0.0, 1.0, std::tan(3 * pi / 8));
    }) << rect(0, 0, 2, 2);
    // A negative radius still spans 2 to each side of (1, 1).
    QTest::newRow("circle with negative radius") << FigureFactory([]() -> CRVector * { return new CRCircle(1.0, 1.0, -2.0); })
                                                 << rect(-1, -1, 3, 3);
    // The 2 × 2 frame at (1, 1), turned by π/4, has corners (1, 1), (1 + √2, 1 + √2), (1, 1 + 2√2)
    // and (1 − √2, 1 + √2), which give the expected box.
    QTest::newRow("rotated frame") << FigureFactory([]() -> CRVector * {
        return new CRFrame(CRPoint(1, 1), CRSize{2, 2}, pi / 4);
    }) << rect(1 - 2 * rootHalf, 1, 1 + 2 * rootHalf, 1 + 4 * rootHalf);
    // The first vertex's bulge 1 makes the segment to (2, 0) a lower half circle reaching y = −1.
    // The last vertex's bulge has no segment to shape.
    QTest::newRow("polyline with an arc") << FigureFactory([]() -> CRVector * {
        auto *p = new CRPolyline;
        p->AddToTail(CRPoint(0, 0), 1.0);
        p->AddToTail(CRPoint(2, 0), 0.0);
        p->AddToTail(CRPoint(2, 3), 0.0);
        return p;
    }) << rect(0, -1, 2, 3);
    QTest::newRow("polygon") << FigureFactory([]() -> CRVector * { return polygonOf({{1, 5}, {-2, 0}, {4, 1}}); })
                             << rect(-2, 0, 4, 5);
    // Turning the frame 0..4 × 0..1 by π/2 about the base (10, 10) maps (x, y) to (10 − y, 10 +
    // x), which gives x from 9 to 10 and y from 10 to 14.
    QTest::newRow("text turned upright") << FigureFactory([]() -> CRVector * {
        return new CRText(tagRPOINT{10, 10}, 1.0, KV_PI_2, "up", tagRRECT{0, 0, 4, 1});
    }) << rect(9, 10, 10, 14);
    // The group's bounds are the union of the circle's, −1..1 by −1..1, and the line's, 2..3 by
    // 2..5.
    QTest::newRow("poly-vector") << FigureFactory([]() -> CRVector * {
        auto *group = new CRPolyVector;
        const CRCircle circle(0.0, 0.0, 1.0);
        const CRLine line(2.0, 2.0, 3.0, 5.0);
        group->Add(&circle);
        group->Add(&line);
        return group;
    }) << rect(-1, -1, 3, 5);
}

void GeometryAlgoTest::boundRect()
{
    QFETCH(FigureFactory, make);
    QFETCH(QRectF, bounds);
    // The figure made by the factory is owned here and deleted at the end of the row, even when a
    // check fails.
    std::unique_ptr<CRVector> figure(make());
    CRRect r;
    figure->BoundRect(&r);
    QD_COMPARE_NEAR(r.x1, bounds.left());
    QD_COMPARE_NEAR(r.y1, bounds.top());
    QD_COMPARE_NEAR(r.x2, bounds.right());
    QD_COMPARE_NEAR(r.y2, bounds.bottom());
    // Every figure in the table must also report itself valid.
    QCOMPARE(figure->IsValid(), 1);

    figure->UpdateBoundRect();
    // For arcs, the test expects UpdateBoundRect to store the box in auxBlock, with index 0 equal
    // to x1 and index 3 equal to y2.
    if (auto *arc = dynamic_cast<CRArc *>(figure.get())) {
        QCOMPARE(arc->auxBlock[0], r.x1);
        QCOMPARE(arc->auxBlock[3], r.y2);
    }
}

// Applies rotation, scaling, mirroring and a combined transform to several figure kinds and checks
// the moved points, angles, sizes and lengths.
void GeometryAlgoTest::transform()
{
    const CRTfm quarterTurn = KVTfmRotation(&static_cast<const tagRPOINT &>(CRPoint(0, 0)), pi / 2);
    const CRPoint origin(0, 0);
    // Scaling by (−1, 1) about the origin mirrors in the y-axis, which reverses the turning sense
    // of arcs and polyline bulges.
    const CRTfm mirror = KVTfmScaling(&origin, -1, 1);
    const CRTfm twice = KVTfmScaling(&origin, 2, 2);

    // A quarter turn about the origin maps (x, y) to (−y, x), so (1, 0) and (2, 0) go to (0, 1)
    // and (0, 2).
    CRLine line(1.0, 0.0, 2.0, 0.0);
    line.Transform(&quarterTurn);
    QD_COMPARE_POINT(line.start, 0, 1);
    QD_COMPARE_POINT(line.end, 0, 2);

    CRCircle circle(1.0, 1.0, 1.5);
    // Uniform scaling by 2 doubles both the centre's coordinates and the radius.
    circle.Transform(&twice);
    QD_COMPARE_POINT(circle.center, 2, 2);
    QD_COMPARE_NEAR(circle.radius, 3.0);

    // A mirrored arc turns the other way: its middle is the mirror of the old middle.
    CRArc arc(0.0, 0.0, 2.0, 0.0, 1.0);
    // TransformedClone returns a new figure that this test owns, which the unique_ptr then
    // deletes. The old middle (1, −1) mirrors to (−1, −1).
    std::unique_ptr<CRVector> mirrored(arc.TransformedClone(&mirror, nullptr));
    auto *m = static_cast<CRArc *>(mirrored.get());
    QCOMPARE(m->bulge, -1.0);
    CRPoint middle;
    m->MiddlePoint(&middle);
    QD_COMPARE_POINT(middle, -1, -1);
    QCOMPARE(arc.bulge, 1.0);   // the original stays

    CRFrame frame(CRPoint(1, 0), CRSize{2, 1}, 0.0);
    // Each vertex of the turned copy must equal the original vertex moved by the same transform,
    // so the vertex order is kept.
    CRFrame turned(frame);
    turned.Transform(&quarterTurn);
    for (int i = 0; i < 4; ++i) {
        CRPoint v = frame.Vertex(i);
        KVTfmApply(&quarterTurn, &v);
        QD_COMPARE_POINT(turned.Vertex(i), v.x, v.y);
    }
    // Mirroring a frame reverses its orientation, yet the test expects the same area, so Area does
    // not change sign with the turning sense.
    CRFrame flipped(frame);
    flipped.Transform(&mirror);
    QD_COMPARE_NEAR(flipped.Area(), frame.Area());
    for (int i = 0; i < 4; ++i) {
        CRPoint v = frame.Vertex(i);
        KVTfmApply(&mirror, &v);
        QD_COMPARE_POINT(flipped.Vertex(i), v.x, v.y);
    }

    // The text's base (1, 0) turns to (0, 1) and its angle becomes π/2. Scaling by 2 then doubles
    // both its height and its frame.
    CRText text(tagRPOINT{1, 0}, 1.0, 0.0, "t", tagRRECT{0, 0, 2, 1});
    text.Transform(&quarterTurn);
    QD_COMPARE_POINT(text.base, 0, 1);
    QD_COMPARE_NEAR(text.angle, pi / 2);
    text.Transform(&twice);
    QD_COMPARE_NEAR(text.height, 2.0);
    QD_COMPARE_NEAR(text.frame.x2, 4.0);

    // The mirror must negate the single arc segment's bulge, move the end from (2, 0) to (−2, 0)
    // and leave the length unchanged.
    CRPolyline polyline;
    polyline.AddToTail(CRPoint(0, 0), 0.5);
    polyline.AddToTail(CRPoint(2, 0), 0.0);
    const double length = polyline.Length();
    polyline.Transform(&mirror);
    QCOMPARE(polyline.Vertex(0)->bulge, -0.5);
    QD_COMPARE_POINT(polyline.End(), -2, 0);
    QD_COMPARE_NEAR(polyline.Length(), length);

    // Combining: first the turn, then the shift.
    const CRTfm shift = KVTfmTranslation(5, 0);
    // (1, 0) turns to (0, 1) and then moves 5 along x to (5, 1). The opposite order would give (0,
    // 6).
    const CRTfm both = KVTfmCombine(&quarterTurn, &shift);
    CRPoint p(1, 0);
    KVTfmApply(&both, &p);
    QD_COMPARE_POINT(p, 5, 1);
}

// Each row gives a figure, a point, the filled flag and the expected distance. With filled set, a
// point inside a closed figure is at distance 0.
void GeometryAlgoTest::distance_data()
{
    QTest::addColumn<FigureFactory>("make");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<int>("filled");
    QTest::addColumn<double>("distance");

    const FigureFactory line([]() -> CRVector * { return new CRLine(0.0, 0.0, 10.0, 0.0); });
    const FigureFactory circle([]() -> CRVector * { return new CRCircle(0.0, 0.0, 1.0); });
    const FigureFactory frame([]() -> CRVector * { return new CRFrame(CRPoint(0, 0), CRPoint(4, 2)); });
    const FigureFactory square([]() -> CRVector * { return polygonOf({{0, 0}, {4, 0}, {4, 4}, {0, 4}}); });
    QTest::newRow("line, beside") << line << QPointF(5, 3) << 0 << 3.0;
    // (13, 4) lies beyond the end (10, 0), so the distance is to that end: √(3² + 4²) = 5.
    QTest::newRow("line, beyond its end") << line << QPointF(13, 4) << 0 << 5.0;
    QTest::newRow("arc, beside its middle") << FigureFactory(lowerHalf) << QPointF(1, -3) << 0 << 2.0;
    // No perpendicular from (1, 3) reaches the lower half, so the nearest point is the end (0, 0),
    // at √(1² + 3²) = √10.
    QTest::newRow("arc, over the other half") << FigureFactory(lowerHalf) << QPointF(1, 3) << 0 << std::sqrt(10.0);
    QTest::newRow("circle, outside") << circle << QPointF(3, 0) << 0 << 2.0;
    // Unfilled, a point inside the circle measures to the rim: 1 − 0.5 = 0.5.
    QTest::newRow("circle, inside") << circle << QPointF(0.5, 0) << 0 << 0.5;
    QTest::newRow("circle, inside filled") << circle << QPointF(0.5, 0) << 1 << 0.0;
    // In the frame (0, 0)–(4, 2), the point (2, 1.5) is 0.5 below the top edge. Outside, filling
    // makes no difference: (6, 1) is 2 from the right edge.
    QTest::newRow("frame, inside") << frame << QPointF(2, 1.5) << 0 << 0.5;
    QTest::newRow("frame, inside filled") << frame << QPointF(2, 1.5) << 1 << 0.0;
    QTest::newRow("frame, outside") << frame << QPointF(6, 1) << 1 << 2.0;
    // Filled, the square is closed and (1, 2) lies inside it. Unfilled, the edge from (0, 4) back
    // to (0, 0) is not part of the path, so the nearest edges are the bottom and top at 2, not the
    // left edge at 1.
    QTest::newRow("polygon, inside its closing edge") << square << QPointF(1, 2) << 1 << 0.0;
    QTest::newRow("polygon, no closing edge") << square << QPointF(1, 2) << 0 << 2.0;
    QTest::newRow("point") << FigureFactory([]() -> CRVector * { return new CRVPoint(1.0, 1.0); }) << QPointF(4, 5)
                           << 0 << 5.0;
    // A polygon with no vertices must answer infinity. The test checks that with isinf, since a
    // relative tolerance cannot compare infinities.
    QTest::newRow("empty polygon") << FigureFactory([]() -> CRVector * { return new CRPolygon; }) << QPointF(0, 0)
                                   << 0 << std::numeric_limits<double>::infinity();
}

void GeometryAlgoTest::distance()
{
    QFETCH(FigureFactory, make);
    QFETCH(QPointF, point);
    QFETCH(int, filled);
    QFETCH(double, distance);
    std::unique_ptr<CRVector> figure(make());
    const CRPoint p = toRPoint(point);
    const double answer = figure->DistanceTo(&p, filled);
    if (std::isinf(distance))
        QVERIFY(std::isinf(answer));
    else
        QD_COMPARE_NEAR(answer, distance);
}

// Each row gives a figure, a point and whether the point must count as inside.
void GeometryAlgoTest::inside_data()
{
    QTest::addColumn<FigureFactory>("make");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<int>("inside");

    const FigureFactory circle([]() -> CRVector * { return new CRCircle(0.0, 0.0, 1.0); });
    // The 2 × 2 frame at the origin, turned by π/4, is a diamond with corners (0, 0), (√2, √2),
    // (0, 2√2) and (−√2, √2). (0, 1.4) lies near its middle; (1, 0.2) lies below its lower right
    // side.
    const FigureFactory turned([]() -> CRVector * { return new CRFrame(CRPoint(0, 0), CRSize{2, 2}, pi / 4); });
    const FigureFactory ell([]() -> CRVector * { return polygonOf({{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 4}, {0, 4}}); });
    // Upper half disk: clockwise half circle from (0, 0) to (2, 0), closed by the chord.
    const FigureFactory dome([]() -> CRVector * {
        auto *p = new CRPolyline;
        // Travelling along +x, bulge −1 bends to the left, upward through (1, 1). No vertex
        // returns to (0, 0).
        p->AddToTail(CRPoint(0, 0), -1.0);
        p->AddToTail(CRPoint(2, 0), 0.0);
        return p;
    });
    // A square whose top edge bulges inwards.
    const FigureFactory dented([]() -> CRVector * {
        auto *p = new CRPolyline;
        p->AddToTail(CRPoint(0, 0), 0.0);
        p->AddToTail(CRPoint(4, 0), 0.0);
        // Going left along the top from (4, 4) to (0, 4), bulge −0.5 bends down into the square
        // with sagitta 0.5 × 4 / 2 = 1. The dent therefore reaches y = 3, and (2, 3.8) lies inside
        // it.
        p->AddToTail(CRPoint(4, 4), -0.5);
        p->AddToTail(CRPoint(0, 4), 0.0);
        p->AddToTail(CRPoint(0, 0), 0.0);
        return p;
    });
    QTest::newRow("circle, inside") << circle << QPointF(0.5, 0.5) << 1;
    QTest::newRow("circle, outside") << circle << QPointF(0.8, 0.8) << 0;
    QTest::newRow("turned frame, inside") << turned << QPointF(0, 1.4) << 1;
    QTest::newRow("turned frame, outside its corner") << turned << QPointF(1, 0.2) << 0;
    QTest::newRow("L shape, in the foot") << ell << QPointF(3, 0.5) << 1;
    QTest::newRow("L shape, in the notch") << ell << QPointF(3, 3) << 0;
    QTest::newRow("dome, under the arc") << dome << QPointF(1, 0.9) << 1;
    QTest::newRow("dome, below the chord") << dome << QPointF(1, -0.5) << 0;
    QTest::newRow("dome, above the arc") << dome << QPointF(1, 1.2) << 0;
    QTest::newRow("dented square, in the dent") << dented << QPointF(2, 3.8) << 0;
    QTest::newRow("dented square, below the dent") << dented << QPointF(2, 2.5) << 1;
    // A line and an open arc enclose nothing, so even a point on the line or under the arc is
    // outside.
    QTest::newRow("line") << FigureFactory([]() -> CRVector * { return new CRLine(0.0, 0.0, 2.0, 2.0); })
                          << QPointF(1, 1) << 0;
    QTest::newRow("arc") << FigureFactory(lowerHalf) << QPointF(1, -0.5) << 0;
    // A text counts a point inside its frame as inside.
    QTest::newRow("text") << FigureFactory([]() -> CRVector * {
        return new CRText(tagRPOINT{0, 0}, 1.0, 0.0, "box", tagRRECT{0, 0, 4, 1});
    }) << QPointF(2, 0.5) << 1;
    // The rows expect a group to hold a point that one of its members holds: here the circle, not
    // the line.
    QTest::newRow("poly-vector") << FigureFactory([]() -> CRVector * {
        auto *group = new CRPolyVector;
        const CRLine line(5.0, 5.0, 6.0, 6.0);
        const CRCircle circle(0.0, 0.0, 1.0);
        group->Add(&line);
        group->Add(&circle);
        return group;
    }) << QPointF(0.2, 0) << 1;
}

void GeometryAlgoTest::inside()
{
    QFETCH(FigureFactory, make);
    QFETCH(QPointF, point);
    QFETCH(int, inside);
    std::unique_ptr<CRVector> figure(make());
    const CRPoint p = toRPoint(point);
    QCOMPARE(figure->IsPointInside(&p), inside);
    // PtPosition must set KV_PT_INSIDE exactly when IsPointInside reports 1, so each query is
    // checked against the other.
    QCOMPARE(bool(figure->PtPosition(&p, 0) & KV_PT_INSIDE), bool(inside));
}

// Each row gives two figures and the expected crossing points, which may be found in any order.
void GeometryAlgoTest::intersect_data()
{
    QTest::addColumn<FigureFactory>("first");
    QTest::addColumn<FigureFactory>("second");
    QTest::addColumn<QVector<QPointF>>("points");

    const FigureFactory unit([]() -> CRVector * { return new CRCircle(0.0, 0.0, 1.0); });
    QTest::newRow("crossing lines")
        << FigureFactory([]() -> CRVector * { return new CRLine(0.0, 0.0, 2.0, 2.0); })
        << FigureFactory([]() -> CRVector * { return new CRLine(0.0, 2.0, 2.0, 0.0); }) << QVector<QPointF>{{1, 1}};
    QTest::newRow("parallel lines")
        << FigureFactory([]() -> CRVector * { return new CRLine(0.0, 0.0, 2.0, 0.0); })
        << FigureFactory([]() -> CRVector * { return new CRLine(0.0, 1.0, 2.0, 1.0); }) << QVector<QPointF>{};
    QTest::newRow("lines that would cross beyond their ends")
        << FigureFactory([]() -> CRVector * { return new CRLine(0.0, 0.0, 1.0, 0.0); })
        << FigureFactory([]() -> CRVector * { return new CRLine(2.0, -1.0, 2.0, 1.0); }) << QVector<QPointF>{};
    // Overlapping collinear lines report the two ends of the shared stretch, (2, 0) and (4, 0).
    QTest::newRow("overlapping lines")
        << FigureFactory([]() -> CRVector * { return new CRLine(0.0, 0.0, 4.0, 0.0); })
        << FigureFactory([]() -> CRVector * { return new CRLine(2.0, 0.0, 6.0, 0.0); })
        << QVector<QPointF>{{4, 0}, {2, 0}};
    QTest::newRow("line through a circle")
        << FigureFactory([]() -> CRVector * { return new CRLine(-2.0, 0.0, 2.0, 0.0); }) << unit
        << QVector<QPointF>{{-1, 0}, {1, 0}};
    // A tangent line is reported once, not as a double point.
    QTest::newRow("line touching a circle")
        << FigureFactory([]() -> CRVector * { return new CRLine(-2.0, 1.0, 2.0, 1.0); }) << unit
        << QVector<QPointF>{{0, 1}};
    QTest::newRow("line across half a circle")
        << FigureFactory(lowerHalf) << FigureFactory([]() -> CRVector * { return new CRLine(1.0, -5.0, 1.0, 5.0); })
        << QVector<QPointF>{{1, -1}};
    QTest::newRow("two circles") << unit << FigureFactory([]() -> CRVector * { return new CRCircle(1.0, 0.0, 1.0); })
                                 << QVector<QPointF>{{0.5, std::sqrt(0.75)}, {0.5, -std::sqrt(0.75)}};
    // The two unit circles meet at (0.5, ±√0.75); only the lower point lies on the lower half arc.
    QTest::newRow("arc and circle") << FigureFactory(lowerHalf)
                                    << FigureFactory([]() -> CRVector * { return new CRCircle(0.0, 0.0, 1.0); })
                                    << QVector<QPointF>{{0.5, -std::sqrt(0.75)}};
    // The circle about (4, 1) with radius 1 meets the frame's right edge at the corners (4, 0) and
    // (4, 2). Each corner is shared by two edges but is expected only once.
    QTest::newRow("frame corner in a circle")
        << FigureFactory([]() -> CRVector * { return new CRFrame(CRPoint(0, 0), CRPoint(4, 2)); })
        << FigureFactory([]() -> CRVector * { return new CRCircle(4.0, 1.0, 1.0); })
        << QVector<QPointF>{{4, 0}, {4, 2}};
    // The line y = x − 2 passes through the joint (2, 0) between two segments, and the joint is
    // listed once. The closing edge y = x runs parallel to the line and adds nothing.
    QTest::newRow("polyline joint met once")
        << FigureFactory([]() -> CRVector * { return polygonOf({{0, 0}, {2, 0}, {2, 2}}); })
        << FigureFactory([]() -> CRVector * { return new CRLine(0.0, -2.0, 4.0, 2.0); })
        << QVector<QPointF>{{2, 0}};
    QTest::newRow("far apart") << unit << FigureFactory([]() -> CRVector * { return new CRCircle(5.0, 5.0, 1.0); })
                               << QVector<QPointF>{};
    // A point figure that lies on a line meets it at the point itself.
    QTest::newRow("point on a line")
        << FigureFactory([]() -> CRVector * { return new CRVPoint(1.0, 0.0); })
        << FigureFactory([]() -> CRVector * { return new CRLine(0.0, 0.0, 2.0, 0.0); }) << QVector<QPointF>{{1, 0}};
}

void GeometryAlgoTest::intersect()
{
    QFETCH(FigureFactory, first);
    QFETCH(FigureFactory, second);
    QFETCH(QVector<QPointF>, points);

    std::unique_ptr<CRVector> a(first());
    std::unique_ptr<CRVector> b(second());
    CRPolygon found;
    // The sentinel (99, 99) shows that keep 0 clears the output first, so afterwards the vertex
    // count equals the number of points.
    found.AddToTail(CRPoint(99, 99));
    // IntersectWith returns the number of points it writes into the polygon's data.
    QCOMPARE(a->IntersectWith(b.get(), found.GetData(), 0), points.size());
    QCOMPARE(found.NumberOfVertices(), points.size());
    // Since the order is free, each found point is only looked up in the expected list.
    for (int i = 0; i < found.NumberOfVertices(); ++i)
        QVERIFY2(contains(points, *found.Vertex(i)),
                 qPrintable(QStringLiteral("unexpected (%1, %2)").arg(found.Vertex(i)->x).arg(found.Vertex(i)->y)));
    // The other way round finds the same points; with `keep` they are appended.
    QCOMPARE(b->IntersectWith(a.get(), found.GetData(), 1), points.size());
    // With keep 1 the second call appends, which doubles the count. A null partner gives 0.
    QCOMPARE(found.NumberOfVertices(), 2 * points.size());
    QCOMPARE(a->IntersectWith(nullptr, found.GetData(), 0), 0);
}

// Checks Normal and PtPosition on an L-shaped polyline and on a circle.
void GeometryAlgoTest::normalAndPosition()
{
    CRPolyline polyline;
    polyline.AddToTail(CRPoint(0, 0), 0.0);
    polyline.AddToTail(CRPoint(10, 0), 0.0);
    polyline.AddToTail(CRPoint(10, 10), 0.0);

    CRPoint foot;
    const CRPoint nearSecond(12, 4);
    // The foot from (12, 4) lands on the second segment, x = 10, at height 4.
    QCOMPARE(polyline.Normal(&nearSecond, &foot), 1);
    QD_COMPARE_POINT(foot, 10, 4);
    const CRPoint corner(12, -3);   // no perpendicular lands on either segment
    CRPoint untouched(-5, -5);
    // On failure Normal leaves its output point unchanged, which the sentinel (−5, −5) verifies.
    QCOMPARE(polyline.Normal(&corner, &untouched), 0);
    QD_COMPARE_POINT(untouched, -5, -5);

    const CRPoint start(0, 0), end(10, 10), joint(10, 0), between(5, 0), off(5, 5);
    // At the first vertex, the start flag comes together with the on-segment flag.
    QCOMPARE(polyline.PtPosition(&start, 0) & (KV_PT_AT_START | KV_PT_ON_SEGMENT), unsigned(KV_PT_AT_START | KV_PT_ON_SEGMENT));
    QCOMPARE(polyline.PtPosition(&end, 0) & (KV_PT_AT_END | KV_PT_AT_START), unsigned(KV_PT_AT_END));
    // A joint between segments is on the path but is neither the start nor the end of the whole
    // polyline.
    QCOMPARE(polyline.PtPosition(&joint, 0) & (KV_PT_AT_END | KV_PT_AT_START | KV_PT_ON_SEGMENT),
             unsigned(KV_PT_ON_SEGMENT));
    QVERIFY(polyline.PtPosition(&between, 0) & KV_PT_ON_SEGMENT);
    QCOMPARE(polyline.PtPosition(&off, 0) & KV_PT_ON_SEGMENT, 0u);

    const CRCircle circle(0.0, 0.0, 2.0);
    const CRPoint outside(0, 5);
    // The foot from (0, 5) on the circle of radius 2 about the origin is (0, 2). A point on the
    // rim is on both the carrier and the segment.
    QCOMPARE(circle.Normal(&outside, &foot), 1);
    QD_COMPARE_POINT(foot, 0, 2);
    const CRPoint onRim(2, 0);
    QCOMPARE(circle.PtPosition(&onRim, 0), unsigned(KV_PT_ON_CARRIER | KV_PT_ON_SEGMENT));
}

// Each row gives a figure, a rectangle, whether the figure crosses the rectangle and whether it
// lies wholly within it.
void GeometryAlgoTest::rectangles_data()
{
    QTest::addColumn<FigureFactory>("make");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<int>("crosses");
    QTest::addColumn<int>("within");

    const QRectF box(QPointF(0, 0), QPointF(4, 4));
    // A line wholly inside counts as both crossing and within. A line through the box with both
    // ends outside only crosses.
    QTest::newRow("line through, ends outside")
        << FigureFactory([]() -> CRVector * { return new CRLine(-1.0, 2.0, 5.0, 2.0); }) << box << 1 << 0;
    QTest::newRow("line wholly inside")
        << FigureFactory([]() -> CRVector * { return new CRLine(1.0, 1.0, 3.0, 2.0); }) << box << 1 << 1;
    QTest::newRow("line outside")
        << FigureFactory([]() -> CRVector * { return new CRLine(5.0, 0.0, 6.0, 5.0); }) << box << 0 << 0;
    // The circle of radius 5 about (2, 2) encloses the box, whose corners are at most √8 ≈ 2.83
    // away, so the rim never meets it and neither flag is set.
    QTest::newRow("circle around the box")
        << FigureFactory([]() -> CRVector * { return new CRCircle(2.0, 2.0, 5.0); }) << box << 0 << 0;
    QTest::newRow("circle in the box")
        << FigureFactory([]() -> CRVector * { return new CRCircle(2.0, 2.0, 1.0); }) << box << 1 << 1;
    // The chord from (−1, 5) to (5, 5) is 6, so bulge 0.5 gives sagitta 1.5. The arc bends below
    // the chord to y = 3.5, inside the box; bulge −0.5 bends above it to 6.5.
    QTest::newRow("arc dipping into the box")
        << FigureFactory([]() -> CRVector * { return new CRArc(-1.0, 5.0, 5.0, 5.0, 0.5); }) << box << 1 << 0;
    QTest::newRow("arc passing above the box")
        << FigureFactory([]() -> CRVector * { return new CRArc(-1.0, 5.0, 5.0, 5.0, -0.5); }) << box << 0 << 0;
    // Reversed corners must give the same answers as the box given the usual way.
    QTest::newRow("corners given the other way round")
        << FigureFactory([]() -> CRVector * { return new CRLine(1.0, 1.0, 3.0, 2.0); })
        << QRectF(QPointF(4, 4), QPointF(0, 0)) << 1 << 1;
}

void GeometryAlgoTest::rectangles()
{
    QFETCH(FigureFactory, make);
    QFETCH(QRectF, rect);
    QFETCH(int, crosses);
    QFETCH(int, within);
    std::unique_ptr<CRVector> figure(make());
    // QRectF keeps the corners as given, so "the other way round" stays reversed.
    const CRRect r(rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height());
    QCOMPARE(figure->IsCrossRect(&r), crosses);
    QCOMPARE(figure->IsInsideRect(&r), within);
}

// Checks how figures break into pieces, then the answers of IsSimple, IsValid and IsClosest.
void GeometryAlgoTest::explodeAndKinds()
{
    CRPolyVector pieces;
    const CRFrame frame(CRPoint(0, 0), CRPoint(2, 1));
    // A frame gives one line per edge. The second edge starts at the corner (2, 0), so the edges
    // run from the first corner along x first.
    QCOMPARE(frame.ExplodeToVectors(&pieces), 4);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(pieces.Get(i)->Type(), KV_RLINE);
    QD_COMPARE_POINT(static_cast<CRLine *>(pieces.Get(1))->start, 2, 0);

    // Empties the group so that the next explode starts its count at index 0.
    pieces.Clear();
    CRPolyline polyline;
    polyline.AddToTail(CRPoint(0, 0), 1.0);
    polyline.AddToTail(CRPoint(2, 0), 0.0);
    polyline.AddToTail(CRPoint(2, 2), 0.0);
    // Three vertices give two pieces: an arc from the first bulge, then a line. The last vertex's
    // bulge adds none.
    QCOMPARE(polyline.ExplodeToVectors(&pieces), 2);
    QCOMPARE(pieces.Get(0)->Type(), KV_RARC);
    QCOMPARE(pieces.Get(1)->Type(), KV_RLINE);

    pieces.Clear();
    std::unique_ptr<CRPolygon> single(polygonOf({{3, 3}}));
    // A one-vertex polygon explodes into a single point figure.
    QCOMPARE(single->ExplodeToVectors(&pieces), 1);
    QCOMPARE(pieces.Get(0)->Type(), KV_RVPOINT);
    const CRText text(tagRPOINT{0, 0}, 1.0, 0.0, "kept", tagRRECT{0, 0, 1, 1});
    // Pieces are appended without clearing, so the text's one piece, holding the same string,
    // lands at index 1 after the point.
    QCOMPARE(text.ExplodeToVectors(&pieces), 1);
    QCOMPARE(QByteArray(static_cast<CRText *>(pieces.Get(1))->GetText()), QByteArray("kept"));
    // A null target yields 0 pieces.
    QCOMPARE(text.ExplodeToVectors(nullptr), 0);

    // A line and a text count as simple; a polygon and a group do not, even when empty.
    QCOMPARE(CRLine().IsSimple(), 1);
    QCOMPARE(CRText().IsSimple(), 1);
    QCOMPARE(CRPolygon().IsSimple(), 0);
    QCOMPARE(CRPolyVector().IsSimple(), 0);
    // Non-finite coordinates, a non-finite radius and an unknown type value each make a figure
    // invalid.
    QCOMPARE(CRLine(0.0, 0.0, std::nan(""), 1.0).IsValid(), 0);
    QCOMPARE(CRCircle(0.0, 0.0, std::numeric_limits<double>::infinity()).IsValid(), 0);
    CRLine oddKind;
    oddKind.type = 42;
    QCOMPARE(oddKind.IsValid(), 0);

    // IsClosest is 1 for the circle and the frame and 0 for a line. A polygon whose last vertex is
    // 0.0005 from its first also counts as closed.
    QCOMPARE(CRCircle().IsClosest(), 1);
    QCOMPARE(CRFrame().IsClosest(), 1);
    QCOMPARE(CRLine().IsClosest(), 0);
    std::unique_ptr<CRPolygon> ring(polygonOf({{0, 0}, {1, 0}, {1, 1}, {0.0005, 0}}));
    QCOMPARE(ring->IsClosest(), 1);
}

// Runs the slots without creating a QApplication; the .moc include supplies the code that Q_OBJECT
// needs.
QTEST_APPLESS_MAIN(GeometryAlgoTest)
#include "tst_geometryalgo.moc"
