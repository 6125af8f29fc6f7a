// The drawing painter: zoom-to-extents transforms, the world box of a drawing,
// the colour table, pixels of drawings rendered into an image, and the dashes
// of lines drawn with paper pens.
#include "CodePageDrawing.h"
#include "DxfFixture.h"
#include "LineMeasures.h"

#include <DrawingPainter.h>
#include <TextMeasures.h>
#include <DbHostAppServices.h>

#include <QImage>
#include <QPainter>
#include <QtTest>

using namespace dxffixture;

namespace {

const QColor kDark(0x21, 0x28, 0x30);

// True when a pixel within `radius` of `p` has `colour`.
bool colourNear(const QImage &image, const QPoint &p, const QColor &colour, int radius = 1)
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint q = p + QPoint(dx, dy);
            if (image.rect().contains(q) && image.pixelColor(q) == colour)
                return true;
        }
    return false;
}

QImage render(OdDbDatabase *db, const QSize &size, const QTransform &worldToDevice, const QColor &background)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    paintDrawing(painter, db, worldToDevice, background);
    return image;
}

// The code page drawing with `text` as its text's value: as the file has it,
// or (`utf8`) as an R2007 drawing holding the text in UTF-8.
QImage renderText(const QByteArray &text, bool utf8)
{
    QByteArray bytes = codepagedrawing::drawing();
    bytes.replace("\r\n" + codepagedrawing::storedText() + "\r\n", "\r\n" + text + "\r\n");
    if (utf8)
        bytes.replace("AC1015", "AC1021");
    OdStreamBufPtr stream = OdRxObjectImpl<OdMemoryStream>::createObject(bytes.toStdString());
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    db->readFile(stream.get());
    // The text starts at device (160, 200), 20 units high.
    return render(db.get(), QSize(900, 260), QTransform(4, 0, 0, -4, 0, 300), Qt::white);
}

// `shown` as the code page drawing's text shows it, written straight with
// QPainter: in its layer's blue, its capitals 20 device units high from (160, 200).
QImage plainText(const QString &shown)
{
    QImage image(QSize(900, 260), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font = painter.font();
    font.setPixelSize(64);
    painter.setFont(font);
    painter.setPen(QColor(Qt::blue));
    const double scale = 20 / QFontMetricsF(font).capHeight();
    painter.translate(160, 200);
    painter.scale(scale, scale);
    painter.drawText(QPointF(0, 0), shown);
    return image;
}

QString samplePath()
{
    return qEnvironmentVariable("QD_SOURCE_DIR") + QStringLiteral("/drawings/sample.dxf");
}

} // namespace

class DrawingPainterTest : public QObject
{
    Q_OBJECT
private slots:
    void fitTransformMaps_data();
    void fitTransformMaps();
    void extents_data();
    void extents();
    void textExtentsHoldTheInk_data();
    void textExtentsHoldTheInk();
    void aciTable_data();
    void aciTable();
    void pixelsOfTinyDrawing();
    void colourSevenContrasts_data();
    void colourSevenContrasts();
    void vastDrawingDrawn_data();
    void vastDrawingDrawn();
    void textFollowsRotation_data();
    void textFollowsRotation();
    void codePageTextsShown_data();
    void codePageTextsShown();
    void codePageLayersStyled_data();
    void codePageLayersStyled();
    void planeSeenFromBelow();
    void alignedTextPlaced_data();
    void alignedTextPlaced();
    void textFormsDrawn_data();
    void textFormsDrawn();
    void textsMeasuredOnce_data();
    void textsMeasuredOnce();
    void textExtentsAreTheirBox();
    void characterBoundHoldsTheText_data();
    void characterBoundHoldsTheText();
    void absurdTextFormsKeepTheDrawing_data();
    void absurdTextFormsKeepTheDrawing();
    void sampleDrawing();
    void nothingToDrawFillsBackground();
    void clipKeepsPaintingToPart();
    void paperDashesFollowLinetype_data();
    void paperDashesFollowLinetype();
};

void DrawingPainterTest::fitTransformMaps_data()
{
    QTest::addColumn<QRectF>("world");
    QTest::addColumn<QRectF>("device");
    QTest::addColumn<double>("margin");
    QTest::addColumn<QPointF>("worldPoint");
    QTest::addColumn<QPointF>("devicePoint");

    const QRectF square(0, 0, 10, 10);
    QTest::newRow("square origin at bottom left") << square << QRectF(0, 0, 100, 100) << 0.0 << QPointF(0, 0) << QPointF(0, 100);
    QTest::newRow("square top right") << square << QRectF(0, 0, 100, 100) << 0.0 << QPointF(10, 10) << QPointF(100, 0);
    QTest::newRow("square centre") << square << QRectF(0, 0, 100, 100) << 0.0 << QPointF(5, 5) << QPointF(50, 50);
    const QRectF wide(0, 0, 20, 10);
    QTest::newRow("wide with margin centre") << wide << QRectF(0, 0, 100, 100) << 10.0 << QPointF(10, 5) << QPointF(50, 50);
    QTest::newRow("wide with margin corner") << wide << QRectF(0, 0, 100, 100) << 10.0 << QPointF(0, 0) << QPointF(10, 70);
    QTest::newRow("wide with margin far corner") << wide << QRectF(0, 0, 100, 100) << 10.0 << QPointF(20, 10) << QPointF(90, 30);
    const QRectF tall(0, 0, 10, 40);
    QTest::newRow("tall in wide device centred") << tall << QRectF(0, 0, 200, 100) << 0.0 << QPointF(5, 20) << QPointF(100, 50);
    QTest::newRow("tall in wide device corner") << tall << QRectF(0, 0, 200, 100) << 0.0 << QPointF(0, 0) << QPointF(87.5, 100);
    QTest::newRow("horizontal line scaled by width")
        << QRectF(QPointF(-5, 3), QPointF(5, 3)) << QRectF(0, 0, 100, 50) << 0.0 << QPointF(-5, 3) << QPointF(0, 25);
    QTest::newRow("point keeps scale one")
        << QRectF(QPointF(2, 2), QPointF(2, 2)) << QRectF(0, 0, 100, 50) << 0.0 << QPointF(3, 3) << QPointF(51, 24);
    QTest::newRow("device not at origin") << square << QRectF(10, 20, 100, 100) << 0.0 << QPointF(0, 0) << QPointF(10, 120);
    QTest::newRow("negative world") << QRectF(-100, -50, 50, 25) << QRectF(0, 0, 100, 50) << 0.0 << QPointF(-100, -50)
                                    << QPointF(0, 50);
}

void DrawingPainterTest::fitTransformMaps()
{
    QFETCH(QRectF, world);
    QFETCH(QRectF, device);
    QFETCH(double, margin);
    QFETCH(QPointF, worldPoint);
    QFETCH(QPointF, devicePoint);
    const QPointF mapped = fitTransform(world, device, margin).map(worldPoint);
    QVERIFY2(qAbs(mapped.x() - devicePoint.x()) < 1e-9 && qAbs(mapped.y() - devicePoint.y()) < 1e-9,
             qPrintable(QStringLiteral("%1,%2").arg(mapped.x()).arg(mapped.y())));
}

void DrawingPainterTest::extents_data()
{
    QTest::addColumn<QStringList>("entities");
    QTest::addColumn<QRectF>("expected");

    QTest::newRow("nothing") << QStringList{} << QRectF();
    QTest::newRow("line") << line("0", 1, 2, 5, -3) << QRectF(QPointF(1, -3), QPointF(5, 2));
    QTest::newRow("horizontal line") << line("0", 1, 2, 5, 2) << QRectF(QPointF(1, 2), QPointF(5, 2));
    QTest::newRow("circle") << QStringList{"0=CIRCLE", "8=0", "10=3", "20=4", "30=0", "40=2"}
                            << QRectF(QPointF(1, 2), QPointF(5, 6));
    QTest::newRow("quarter arc") << QStringList{"0=ARC", "8=0", "10=0", "20=0", "30=0", "40=10", "50=0", "51=90"}
                                 << QRectF(QPointF(0, 0), QPointF(10, 10));
    QTest::newRow("arc through zero degrees")
        << QStringList{"0=ARC", "8=0", "10=0", "20=0", "30=0", "40=10", "50=315", "51=45"}
        << QRectF(QPointF(10 * std::cos(M_PI / 4), -10 * std::sin(M_PI / 4)), QPointF(10, 10 * std::sin(M_PI / 4)));
    QTest::newRow("bulged polyline bows below")
        << QStringList{"0=LWPOLYLINE", "8=0", "90=2", "70=0", "10=0", "20=0", "42=1", "10=10", "20=0"}
        << QRectF(QPointF(0, -5), QPointF(10, 0));
    QTest::newRow("negative bulge bows above")
        << QStringList{"0=LWPOLYLINE", "8=0", "90=2", "70=0", "10=0", "20=0", "42=-1", "10=10", "20=0"}
        << QRectF(QPointF(0, 0), QPointF(10, 5));
    QTest::newRow("off and frozen layers left out")
        << line("Off", -50, -50, 50, 50) + line("Frozen", -60, -60, 60, 60) + line("0", 0, 0, 1, 1)
        << QRectF(0, 0, 1, 1);
    QTest::newRow("invisible entity left out") << line("0", -50, -50, 50, 50, {"60=1"}) + line("0", 0, 0, 1, 1)
                                               << QRectF(0, 0, 1, 1);
    QTest::newRow("paper space left out") << line("0", -50, -50, 50, 50, {"67=1"}) + line("0", 0, 0, 1, 1, {"67=0"})
                                          << QRectF(0, 0, 1, 1);

    // Points of circles, arcs, polylines and texts lie in their plane: seen
    // from below (extrusion -Z) its x runs the other way. A line's are world points.
    const QStringList below{"210=0", "220=0", "230=-1"};
    QTest::newRow("arc seen from below")
        << QStringList{"0=ARC", "8=0", "10=-80", "20=60", "30=0", "40=10"} + below + QStringList{"50=0", "51=90"}
        << QRectF(QPointF(70, 60), QPointF(80, 70));
    QTest::newRow("circle seen from below") << QStringList{"0=CIRCLE", "8=0", "10=3", "20=4", "30=0", "40=2", "230=-1"}
                                            << QRectF(QPointF(-5, 2), QPointF(-1, 6));
    QTest::newRow("polyline seen from below")
        << QStringList{"0=LWPOLYLINE", "8=0", "90=2", "70=0", "10=0", "20=0", "42=1", "10=10", "20=0"} + below
        << QRectF(QPointF(-10, -5), QPointF(0, 0));
    QTest::newRow("line with a downward extrusion") << line("0", 1, 2, 5, -3, below)
                                                    << QRectF(QPointF(1, -3), QPointF(5, 2));
    QTest::newRow("tilted plane as if flat") << QStringList{"0=CIRCLE", "8=0", "10=3", "20=4", "30=0", "40=2", "210=1", "230=0"}
                                             << QRectF(QPointF(1, 2), QPointF(5, 6));
}

void DrawingPainterTest::extents()
{
    QFETCH(QStringList, entities);
    QFETCH(QRectF, expected);
    OdDbDatabasePtr db = drawing({layer("0", 7), layer("Off", -1), layer("Frozen", 2, 1)}, entities);
    const QRectF box = drawingExtents(db.get());
    QCOMPARE(box.isNull(), expected.isNull());
    QVERIFY2(qAbs(box.left() - expected.left()) < 1e-9 && qAbs(box.top() - expected.top()) < 1e-9
                 && qAbs(box.right() - expected.right()) < 1e-9 && qAbs(box.bottom() - expected.bottom()) < 1e-9,
             qPrintable(QStringLiteral("%1 %2 %3 %4").arg(box.left()).arg(box.top()).arg(box.right()).arg(box.bottom())));
}

// Texts are measured with the font they are drawn in: the extents hold the
// ink of every glyph, and no more, in each alignment.
void DrawingPainterTest::textExtentsHoldTheInk_data()
{
    QTest::addColumn<QStringList>("entities");
    const QStringList below{"210=0", "220=0", "230=-1"};
    const QStringList hh{"0=TEXT", "8=0", "10=100", "20=0", "30=0", "40=10", "1=HH"};
    // Texts placed by their alignment point (11/21); their position (10/20) is elsewhere.
    const QStringList at50{"11=50", "21=0", "31=0"};
    const QStringList wide{"0=TEXT", "8=0", "10=0", "20=0", "30=0", "40=10", "1=RIGHTALIGNED"};
    QTest::newRow("text left on its baseline") << hh;
    QTest::newRow("text seen from below") << hh + below;
    QTest::newRow("text centred") << hh + at50 + QStringList{"72=1"};
    QTest::newRow("text right") << hh + at50 + QStringList{"72=2"};
    QTest::newRow("text middle") << hh + at50 + QStringList{"72=4"};
    QTest::newRow("text left top") << hh + at50 + QStringList{"72=0", "73=3"};
    QTest::newRow("text right middle") << hh + at50 + QStringList{"72=2", "73=2"};
    QTest::newRow("text centred bottom") << hh + at50 + QStringList{"72=1", "73=1"};
    QTest::newRow("text aligned") << hh + QStringList{"11=124", "21=0", "72=3"};
    QTest::newRow("text fitted") << hh + QStringList{"11=124", "21=0", "72=5"};
    QTest::newRow("text aligned upwards") << hh + QStringList{"11=100", "21=24", "72=3"};
    QTest::newRow("text centred, rotated") << hh + at50 + QStringList{"72=1", "50=90"};
    QTest::newRow("text centred without its point") << hh + QStringList{"72=1"};
    QTest::newRow("text aligned without its point") << hh + QStringList{"72=3"};
    QTest::newRow("text fitted to its own start") << hh + QStringList{"11=100", "21=0", "72=5", "73=3"};
    QTest::newRow("text centred, seen from below") << hh + at50 + QStringList{"72=1"} + below;
    QTest::newRow("special codes and escapes")
        << QStringList{"0=TEXT", "8=0", "10=0", "20=0", "30=0", "40=10", "1=%%d\\U+0416\u00e9"};
    QTest::newRow("capitals, right aligned") << wide + QStringList{"11=0", "21=0", "72=2"};
    QTest::newRow("capitals, right top") << wide + QStringList{"11=0", "21=0", "72=2", "73=3"};
    QTest::newRow("descenders, left") << QStringList{"0=TEXT", "8=0", "10=0", "20=0", "30=0", "40=10", "1=Wgjpqy_"};
    QTest::newRow("wide glyphs, middle")
        << QStringList{"0=TEXT", "8=0", "10=0", "20=0", "30=0", "40=10", "1=ON_YELLOW WWMM", "11=0", "21=0", "72=4"};
    QTest::newRow("width factor 2, right") << hh + at50 + QStringList{"72=2", "41=2"};
    QTest::newRow("width factor of its style, centred") << hh + at50 + QStringList{"72=1", "7=Wide"};
    QTest::newRow("oblique 30") << hh + QStringList{"51=30"};
    QTest::newRow("oblique -60, right top") << hh + at50 + QStringList{"72=2", "73=3", "51=-60"};
    QTest::newRow("backward") << hh + QStringList{"71=2"};
    QTest::newRow("upside down") << hh + QStringList{"71=4"};
    QTest::newRow("backward and upside down, right top") << hh + at50 + QStringList{"72=2", "73=3", "71=6"};
    QTest::newRow("aligned, backward") << hh + QStringList{"11=124", "21=0", "72=3", "71=2"};
    QTest::newRow("every form, seen from below")
        << hh + at50 + QStringList{"72=1", "41=0.5", "51=20", "71=6"} + below;
    // Texts the font lays out otherwise than glyph after glyph: their ink as drawn.
    const QStringList text{"0=TEXT", "8=0", "10=0", "20=0", "30=0", "40=10"};
    QTest::newRow("marks stacked above and below") << text + QStringList{"1=é́́x̧̧̧"};
    QTest::newRow("Hebrew") << text + QStringList{"1=\\U+05E9\\U+05DC\\U+05D5\\U+05DD"};
    QTest::newRow("Hebrew, backward") << text + QStringList{"71=2", "1=\\U+05E9\\U+05DC\\U+05D5\\U+05DD"};
    QTest::newRow("right to left override") << text + QStringList{"1=\\U+202EABCDEF"};
    QTest::newRow("tab, right") << text + at50 + QStringList{"72=2", "1=HH\\U+0009HH"};
    QTest::newRow("signs below the baseline") << text + QStringList{"1=x\\U+0375\\U+0375x"};
}

void DrawingPainterTest::textExtentsHoldTheInk()
{
    QFETCH(QStringList, entities);
    OdDbDatabasePtr db = drawing({layer("0", 7)}, entities, {}, {textStyle("Wide", 2)});
    const QRectF extents = drawingExtents(db.get());
    QVERIFY(!extents.isEmpty());
    const QRectF device(0, 0, 600, 400);
    const QTransform toDevice = fitTransform(extents, device, 50);
    const QImage image = render(db.get(), device.size().toSize(), toDevice, Qt::white);
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 160)
                ink |= QRect(x, y, 1, 1);
    const QRectF box = toDevice.mapRect(extents);
    const QString seen = QStringLiteral("ink %1,%2 to %3,%4 in extents %5,%6 to %7,%8")
                             .arg(ink.left()).arg(ink.top()).arg(ink.right() + 1).arg(ink.bottom() + 1)
                             .arg(box.left()).arg(box.top()).arg(box.right()).arg(box.bottom());
    QVERIFY2(!ink.isEmpty(), qPrintable(seen));
    // Every glyph inside, to a pixel or two of antialiasing and hinting; and
    // the box hardly larger than the ink (a glyph's box holds a little white).
    const double slack = 3;
    QVERIFY2(ink.left() >= box.left() - slack && ink.right() + 1 <= box.right() + slack
                 && ink.top() >= box.top() - slack && ink.bottom() + 1 <= box.bottom() + slack,
             qPrintable(seen));
    const double loose = slack + 0.03 * std::max(box.width(), box.height());
    QVERIFY2(ink.left() <= box.left() + loose && ink.right() + 1 >= box.right() - loose
                 && ink.top() <= box.top() + loose && ink.bottom() + 1 >= box.bottom() - loose,
             qPrintable(seen));
}

void DrawingPainterTest::aciTable_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QColor>("rgb");
    QTest::newRow("1 red") << 1 << QColor(0xFF0000);
    QTest::newRow("5 blue") << 5 << QColor(0x0000FF);
    QTest::newRow("7 white") << 7 << QColor(0xFFFFFF);
    QTest::newRow("8 grey") << 8 << QColor(0x808080);
    QTest::newRow("10 red") << 10 << QColor(0xFF0000);
    QTest::newRow("11 pale red") << 11 << QColor(0xFF7F7F);
    QTest::newRow("12 darker red") << 12 << QColor(0xCC0000);
    QTest::newRow("19 darkest pale red") << 19 << QColor(0x4C2626);
    QTest::newRow("20 orange red") << 20 << QColor(0xFF3F00);
    QTest::newRow("30 orange") << 30 << QColor(0xFF7F00);
    QTest::newRow("50 yellow") << 50 << QColor(0xFFFF00);
    QTest::newRow("91 pale green") << 91 << QColor(0x7FFF7F);
    QTest::newRow("140 sky") << 140 << QColor(0x00BFFF);
    QTest::newRow("250 dark grey") << 250 << QColor(0x333333);
    QTest::newRow("255 white") << 255 << QColor(0xFFFFFF);
    QTest::newRow("0 outside") << 0 << QColor(Qt::black);
    QTest::newRow("256 outside") << 256 << QColor(Qt::black);
}

void DrawingPainterTest::aciTable()
{
    QFETCH(int, index);
    QFETCH(QColor, rgb);
    QCOMPARE(aciColor(index), rgb);
}

void DrawingPainterTest::pixelsOfTinyDrawing()
{
    QStringList entities;
    entities += line("Red", 0, 10, 100, 10);                        // by layer: red
    entities += line("Red", 0, 30, 100, 30, {"62=3"});              // own index: green
    entities += line("Off", 0, 50, 100, 50);                        // layer off
    entities += line("Frozen", 0, 70, 100, 70);                     // layer frozen
    entities += line("Red", 20, 0, 20, 100, {"420=1193046"});       // true colour 0x123456
    entities += QStringList{"0=CIRCLE", "8=0", "62=4", "10=70", "20=60", "30=0", "40=10"};
    entities += QStringList{"0=LWPOLYLINE", "8=Red", "90=2", "70=0", "10=40", "20=55", "42=1", "10=50", "20=55"};
    entities += line("Red", 0, 90, 100, 90, {"67=1"});              // on the paper layout
    OdDbDatabasePtr db = drawing({layer("0", 7), layer("Red", 1), layer("Off", -5), layer("Frozen", 5, 1)}, entities);

    // World (x, y) lands on device (10 + x, 110 - y).
    const QImage image = render(db.get(), QSize(120, 120), QTransform(1, 0, 0, -1, 10, 110), kDark);
    QVERIFY(colourNear(image, QPoint(60, 100), Qt::red));
    QVERIFY(colourNear(image, QPoint(60, 80), Qt::green));
    QCOMPARE(image.pixelColor(60, 60), kDark);
    QCOMPARE(image.pixelColor(60, 40), kDark);
    QCOMPARE(image.pixelColor(60, 20), kDark);
    QVERIFY(colourNear(image, QPoint(30, 50), QColor(0x123456)));
    QVERIFY(colourNear(image, QPoint(90, 50), Qt::cyan));
    // The bulge bows down to world (45, 50); the straight chord is not drawn.
    QVERIFY(colourNear(image, QPoint(55, 60), Qt::red));
    QCOMPARE(image.pixelColor(55, 55), kDark);
    QCOMPARE(image.pixelColor(100, 30), kDark);
    QCOMPARE(image.pixelColor(0, 0), kDark);
    QCOMPARE(image.pixelColor(119, 119), kDark);
}

void DrawingPainterTest::colourSevenContrasts_data()
{
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("dark background") << kDark << QColor(Qt::white);
    QTest::newRow("light background") << QColor(0xF0F0F0) << QColor(Qt::black);
    QTest::newRow("white background") << QColor(Qt::white) << QColor(Qt::black);
}

void DrawingPainterTest::colourSevenContrasts()
{
    QFETCH(QColor, background);
    QFETCH(QColor, expected);
    // By layer on a colour-7 layer, and colour 7 of its own.
    OdDbDatabasePtr db = drawing({layer("0", 7), layer("Red", 1)},
                                 line("0", 0, 10, 100, 10) + line("Red", 0, 30, 100, 30, {"62=7"}));
    const QImage image = render(db.get(), QSize(120, 120), QTransform(1, 0, 0, -1, 10, 110), background);
    QVERIFY(colourNear(image, QPoint(60, 100), expected));
    QVERIFY(colourNear(image, QPoint(60, 80), expected));
    QCOMPARE(image.pixelColor(60, 60), background);
}

// A drawing far larger than the device (a map in millimetres, a far stray
// point) fitted to it: its lines are still drawn.
void DrawingPainterTest::vastDrawingDrawn_data()
{
    QTest::addColumn<double>("size");
    QTest::newRow("1e5 across") << 1e5;
    QTest::newRow("1e10 across") << 1e10;
    QTest::newRow("1e14 across") << 1e14;
    // The map's determinant, the square of its scale, is below the smallest double, or beyond the largest.
    QTest::newRow("1e200 across") << 1e200;
    QTest::newRow("1e-200 across") << 1e-200;
}

void DrawingPainterTest::vastDrawingDrawn()
{
    QFETCH(double, size);
    const QString middle = QString::number(size / 2), radius = QString::number(size * 0.4);
    OdDbDatabasePtr db = drawing({layer("0", 7)}, line("0", 0, size / 2, size, size / 2)
                                                      + QStringList{"0=CIRCLE", "8=0", "10=" + middle, "20=" + middle,
                                                                    "30=0", "40=" + radius});
    const QImage image = render(db.get(), QSize(120, 120), QTransform(100 / size, 0, 0, -100 / size, 10, 110), Qt::white);
    QVERIFY(colourNear(image, QPoint(60, 60), Qt::black));
    // The circle, 40 units round the middle, is round: at 45 degrees too.
    QVERIFY(colourNear(image, QPoint(88, 32), Qt::black));
}

void DrawingPainterTest::textFollowsRotation_data()
{
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QRect>("box"); // where the glyphs may lie on the device
    // The text starts at device (100, 100) and reads along its rotation, counter-clockwise in the world.
    QTest::newRow("along x") << 0 << QRect(QPoint(97, 77), QPoint(185, 103));
    QTest::newRow("up") << 90 << QRect(QPoint(77, 15), QPoint(103, 103));
    QTest::newRow("upside down") << 180 << QRect(QPoint(15, 97), QPoint(103, 123));
}

void DrawingPainterTest::textFollowsRotation()
{
    QFETCH(int, rotation);
    QFETCH(QRect, box);
    OdDbDatabasePtr db = drawing({layer("Red", 1)}, QStringList{"0=TEXT", "8=Red", "10=100", "20=100", "30=0", "40=20",
                                                                 "1=HHH", "50=" + QString::number(rotation)});
    const QImage image = render(db.get(), QSize(200, 200), QTransform(1, 0, 0, -1, 0, 200), Qt::white);
    int inside = 0, outside = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != QColor(Qt::white))
                ++(box.contains(x, y) ? inside : outside);
    QVERIFY2(inside > 50, qPrintable(QString::number(inside)));
    QCOMPARE(outside, 0);
}

void DrawingPainterTest::codePageTextsShown_data()
{
    QTest::addColumn<QByteArray>("stored"); // in the ANSI_1252 drawing
    QTest::addColumn<QString>("shown");     // the characters the view shows
    QTest::newRow("Latin-1 bytes") << QByteArray("Caf\xE9 90\xB0") << "Café 90°";
    QTest::newRow("escapes") << QByteArray("\\U+041F\\U+0440\\U+0438") << "При";
    QTest::newRow("special codes") << QByteArray("90%%d %%C12 %%p0.1 100%%%") << "90° ⌀12 ±0.1 100%";
    QTest::newRow("other percent signs kept") << QByteArray("%%u 5% %%") << "%%u 5% %%";
    QTest::newRow("the drawing's text") << codepagedrawing::storedText() << codepagedrawing::shownText();
}

// The view paints the characters a text stands for: right of the drawing's
// circle, the image of the stored value is that of the characters written
// straight with QPainter, and holds ink where the text is.
void DrawingPainterTest::codePageTextsShown()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, shown);
    const QImage image = renderText(stored, false);
    const QImage expected = plainText(shown);
    int ink = 0, differing = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 150; x < image.width(); ++x) {
            ink += image.pixelColor(x, y) != QColor(Qt::white);
            differing += image.pixelColor(x, y) != expected.pixelColor(x, y);
        }
    QVERIFY2(ink > 100, qPrintable(QString::number(ink)));
    QCOMPARE(differing, 0);
}

void DrawingPainterTest::codePageLayersStyled_data()
{
    QTest::addColumn<QStringList>("groups"); // of a line across the image, after its group 8
    QTest::addColumn<QColor>("colour");      // of the line; the background where it is not drawn
    QTest::addColumn<bool>("dashed");

    QTest::newRow("layer by its bytes") << QStringList{u8"8=Стены"} << QColor(Qt::red) << false;
    QTest::newRow("layer in other case") << QStringList{u8"8=стены"} << QColor(Qt::red) << false;
    QTest::newRow("layer by escapes") << QStringList{"8=\\U+0421\\U+0442\\U+0435\\U+043D\\U+044B"}
                                      << QColor(Qt::red) << false;
    QTest::newRow("layer switched off") << QStringList{u8"8=Скрытый"} << kDark << false;
    QTest::newRow("layer frozen") << QStringList{u8"8=Заморожен"} << kDark << false;
    QTest::newRow("own linetype") << QStringList{"8=0", "62=3", u8"6=Штрих"} << QColor(Qt::green) << true;
    QTest::newRow("linetype by layer") << QStringList{u8"8=Двери"} << QColor(Qt::blue) << true;
    QTest::newRow("other linetype solid") << QStringList{"8=0", "62=3", "6=CONTINUOUS"} << QColor(Qt::green) << false;
}

// In a drawing of the Windows-1251 code page, layer and linetype names of
// entities find their table records: they take the layer's colour, state and
// linetype, and the linetype's dashes.
void DrawingPainterTest::codePageLayersStyled()
{
    QFETCH(QStringList, groups);
    QFETCH(QColor, colour);
    QFETCH(bool, dashed);
    QStringList walls = layer(u8"Стены", 1);
    QStringList doors = layer(u8"Двери", 5);
    doors.replaceInStrings("6=CONTINUOUS", u8"6=Штрих");
    const QList<QStringList> layers{layer("0", 7), walls, doors, layer(u8"Скрытый", -1), layer(u8"Заморожен", 2, 1)};
    const QStringList entity = QStringList{"0=LINE"} + groups + QStringList{"10=0", "20=50", "11=200", "21=50"};
    OdDbDatabasePtr db = codePageDrawing(1251, layers, entity + line("0", 0, 0, 1, 1),
                                         {linetype(u8"Штрих", {"4", "-4"}), linetype("CONTINUOUS", {})});
    QCOMPARE(drawingExtents(db.get()), colour == kDark ? QRectF(0, 0, 1, 1) : QRectF(0, 0, 200, 50));

    // World (x, 50) lands on device (x, 50).
    const QImage image = render(db.get(), QSize(200, 100), QTransform(1, 0, 0, -1, 0, 100), kDark);
    int inked = 0, gaps = 0;
    for (int x = 20; x < 180; ++x)
        ++(image.pixelColor(x, 50) == colour ? inked : gaps);
    if (colour == kDark) {
        QCOMPARE(inked, 160);
        return;
    }
    QVERIFY2(inked > 40, qPrintable(QString::number(inked)));
    QVERIFY2(dashed ? gaps > 40 : gaps == 0, qPrintable(QString::number(gaps)));
}

// An arc, a polyline and a text whose plane is seen from below (extrusion
// 0,0,-1) are drawn where the world has them, not mirrored about x = 0.
void DrawingPainterTest::planeSeenFromBelow()
{
    const QStringList below{"210=0", "220=0", "230=-1"};
    QStringList entities;
    // Centre (-80, 60) in its plane, (80, 60) in the world; from 0 to 90 degrees
    // in its plane, from 90 to 180 in the world.
    entities += QStringList{"0=ARC", "8=Red", "10=-80", "20=60", "30=0", "40=10"} + below + QStringList{"50=0", "51=90"};
    entities += QStringList{"0=LWPOLYLINE", "8=Red", "90=2", "70=0", "10=-20", "20=20", "10=-40", "20=20"} + below;
    entities += QStringList{"0=TEXT", "8=Red", "10=-60", "20=90", "30=0", "40=10", "1=HHH"} + below;
    OdDbDatabasePtr db = drawing({layer("Red", 1)}, entities);
    // World (x, y) lands on device (100 + x, 100 - y).
    const QImage image = render(db.get(), QSize(200, 120), QTransform(1, 0, 0, -1, 100, 100), Qt::white);
    const double d = 10 / std::sqrt(2.0);
    QVERIFY(colourNear(image, QPoint(qRound(180 - d), qRound(40 - d)), Qt::red));
    QCOMPARE(image.pixelColor(qRound(180 + d), qRound(40 - d)), QColor(Qt::white));
    QCOMPARE(image.pixelColor(qRound(20 + d), qRound(40 - d)), QColor(Qt::white));
    QVERIFY(colourNear(image, QPoint(130, 80), Qt::red));
    QCOMPARE(image.pixelColor(70, 80), QColor(Qt::white));
    // The text starts at world (60, 90) and runs towards -x.
    int right = 0, left = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 200; ++x)
            if (image.pixelColor(x, y) != QColor(Qt::white))
                ++(x > 160 ? right : x > 120 ? left : right);
    QVERIFY2(left > 50 && right == 0, qPrintable(QStringLiteral("%1 %2").arg(left).arg(right)));
}

void DrawingPainterTest::alignedTextPlaced_data()
{
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QPointF>("point"); // a device point the ink's box must have...
    QTest::addColumn<QPointF>("share"); // ...this far across it: 0 left or top, 1 right or bottom
    QTest::addColumn<double>("right");  // the device x the ink ends at; 0: not checked
    QTest::addColumn<double>("height"); // the ink's height; 0: taller than the text's own; negative: not checked

    // The alignment point is world (100, 100), device (100, 100).
    const QStringList at{"11=100", "21=100", "31=0"};
    const QPointF p(100, 100);
    QTest::newRow("left") << QStringList{"10=100", "20=100"} << p << QPointF(0, 1) << 0.0 << 20.0;
    QTest::newRow("centre") << at + QStringList{"72=1"} << p << QPointF(0.5, 1) << 0.0 << 20.0;
    QTest::newRow("right") << at + QStringList{"72=2"} << p << QPointF(1, 1) << 0.0 << 20.0;
    QTest::newRow("middle") << at + QStringList{"72=4"} << p << QPointF(0.5, 0.5) << 0.0 << 20.0;
    QTest::newRow("left top") << at + QStringList{"73=3"} << p << QPointF(0, 0) << 0.0 << 20.0;
    QTest::newRow("right middle") << at + QStringList{"72=2", "73=2"} << p << QPointF(1, 0.5) << 0.0 << 20.0;
    // From the position (40, 100) to the alignment point (160, 100).
    const QStringList run{"10=40", "20=100", "11=160", "21=100"};
    QTest::newRow("fit") << run + QStringList{"72=5"} << QPointF(40, 100) << QPointF(0, 1) << 160.0 << 20.0;
    QTest::newRow("aligned") << run + QStringList{"72=3"} << QPointF(40, 100) << QPointF(0, 1) << 160.0 << 0.0;
    // A control character the font metrics stop at, drawn as the font's box
    // for a missing glyph (reaching below the baseline): the whole text is placed.
    QTest::newRow("right, a line separator inside") << at + QStringList{"72=2", "1=HH\\U+2028HH"} << p << QPointF(1, 1)
                                                    << 0.0 << 20.0;
    const QStringList c1{"1=HH\\U+009CHH"};
    QTest::newRow("right, a C1 control inside") << at + QStringList{"72=2"} + c1 << QPointF(100, 80) << QPointF(1, 0)
                                                << 0.0 << -1.0;
    QTest::newRow("fit, a C1 control inside") << run + QStringList{"72=5"} + c1 << QPointF(40, 80) << QPointF(0, 0)
                                              << 160.0 << -1.0;
}

// A text hangs from its alignment point as its alignment says; an aligned or
// fitted text fills the baseline from its position to its alignment point.
void DrawingPainterTest::alignedTextPlaced()
{
    QFETCH(QStringList, groups);
    QFETCH(QPointF, point);
    QFETCH(QPointF, share);
    QFETCH(double, right);
    QFETCH(double, height);
    // The position (10/20) is far from the alignment point unless the row gives it (the first group counts).
    const QStringList text = QStringList{"0=TEXT", "8=Red"} + groups
                           + QStringList{"10=5", "20=5", "30=0", "40=20", "1=HHH"};
    OdDbDatabasePtr db = drawing({layer("Red", 1)}, text);
    const QImage image = render(db.get(), QSize(200, 200), QTransform(1, 0, 0, -1, 0, 200), Qt::white);
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != QColor(Qt::white))
                ink |= QRect(x, y, 1, 1);
    const QString seen =
        QStringLiteral("ink %1,%2 to %3,%4").arg(ink.left()).arg(ink.top()).arg(ink.right()).arg(ink.bottom());
    QVERIFY2(ink.width() > 20, qPrintable(seen));
    const QRectF box(ink.left(), ink.top(), ink.width(), ink.height());
    // A fitted run holds the glyphs' side bearings too, a few units at its ends.
    const double slack = right > 0 ? 8 : 4;
    QVERIFY2(qAbs(box.left() + share.x() * box.width() - point.x()) <= slack, qPrintable(seen));
    QVERIFY2(qAbs(box.top() + share.y() * box.height() - point.y()) <= 3, qPrintable(seen));
    if (right > 0)
        QVERIFY2(qAbs(box.right() - right) <= slack, qPrintable(seen));
    if (height > 0)
        QVERIFY2(qAbs(box.height() - height) <= 3, qPrintable(seen));
    else if (height == 0)
        QVERIFY2(box.height() > 30, qPrintable(seen)); // the height grows with the width
}

// The form of a text: its width factor (its own group 41, else its style's)
// stretches it from its alignment point, its oblique angle (51) slants it
// about its baseline, and backward and upside down (71) mirror it about its
// alignment point, or an aligned text within its run. Each row's text is
// drawn as the plain text, the same groups without the form, would be
// through `expected` (device units): its ink box, and its glyphs pixel for
// pixel to a unit or so (not where a unit up slants eleven units across).
void DrawingPainterTest::textFormsDrawn_data()
{
    QTest::addColumn<QStringList>("placement"); // the groups of the plain text
    QTest::addColumn<QStringList>("form");      // the groups that form it
    QTest::addColumn<QTransform>("expected");   // the plain text's device points to the formed one's
    QTest::addColumn<bool>("glyphs");           // whether the glyphs are compared, besides the box

    // World (x, y) lands on device (x, 200 - y): the alignment point (180, 100) on device (180, 100).
    const QStringList right{"1=HH", "72=2", "11=180", "21=100"};
    const QStringList start{"1=L", "10=100", "20=100"};
    const double t30 = std::tan(30 * M_PI / 180);
    const QTransform twice(2, 0, 0, 1, -180, 0); // twice as wide, the right end kept
    QTest::newRow("width factor 2, right aligned") << right << QStringList{"41=2"} << twice << true;
    QTest::newRow("width factor of its style") << right << QStringList{"7=Wide"} << twice << true;
    QTest::newRow("own width factor before its style's") << right << QStringList{"7=Wide", "41=0.5"}
                                                         << QTransform(0.5, 0, 0, 1, 90, 0) << true;
    QTest::newRow("width factor of a style named in other case") << right << QStringList{"7=wIDE"} << twice << true;
    QTest::newRow("no width factor, unknown style") << right << QStringList{"7=Missing"} << QTransform() << true;
    QTest::newRow("width factor 0 takes the style's") << right << QStringList{"7=Wide", "41=0"} << twice << true;
    QTest::newRow("width factor 3, centred")
        << QStringList{"1=HH", "72=1", "11=150", "21=100"} << QStringList{"41=3"} << QTransform(3, 0, 0, 1, -300, 0) << true;
    // A slant about the baseline, device y = 100.
    QTest::newRow("oblique 30") << QStringList{"1=HH", "10=40", "20=100"} << QStringList{"51=30"}
                                << QTransform(1, 0, -t30, 1, 100 * t30, 0) << true;
    QTest::newRow("oblique -30, right aligned") << right << QStringList{"51=-30"} << QTransform(1, 0, t30, 1, -100 * t30, 0) << true;
    QTest::newRow("oblique beyond 85 degrees as 85")
        << QStringList{"1=HH", "10=40", "20=100"} << QStringList{"51=89.9"}
        << QTransform(1, 0, -std::tan(85 * M_PI / 180), 1, 100 * std::tan(85 * M_PI / 180), 0) << false;
    // Mirrored about its start (100, 100), or its alignment point.
    QTest::newRow("backward") << start << QStringList{"71=2"} << QTransform(-1, 0, 0, 1, 200, 0) << true;
    QTest::newRow("upside down") << start << QStringList{"71=4"} << QTransform(1, 0, 0, -1, 0, 200) << true;
    QTest::newRow("backward and upside down") << start << QStringList{"71=6"} << QTransform(-1, 0, 0, -1, 200, 200) << true;
    QTest::newRow("backward, right aligned")
        << QStringList{"1=L", "72=2", "11=180", "21=100"} << QStringList{"71=2"} << QTransform(-1, 0, 0, 1, 360, 0) << true;
    QTest::newRow("upside down, top") << QStringList{"1=L", "73=3", "11=100", "21=100"} << QStringList{"71=4"}
                                      << QTransform(1, 0, 0, -1, 0, 200) << true;
    // An aligned text fills its run from x = 40 to 160 mirrored, across x = 100.
    QTest::newRow("aligned, backward") << QStringList{"1=LL", "10=40", "20=100", "11=160", "21=100", "72=3"}
                                       << QStringList{"71=2"} << QTransform(-1, 0, 0, 1, 200, 0) << true;
    // Stretched and slanted in the text's own frame, then mirrored.
    QTest::newRow("every form") << start << QStringList{"41=2", "51=30", "71=2"}
                                << QTransform(2, 0, 0, 1, -100, 0) * QTransform(1, 0, -t30, 1, 100 * t30, 0)
                                       * QTransform(-1, 0, 0, 1, 200, 0)
                                << true;
}

void DrawingPainterTest::textFormsDrawn()
{
    QFETCH(QStringList, placement);
    QFETCH(QStringList, form);
    QFETCH(QTransform, expected);
    QFETCH(bool, glyphs);
    auto inkOf = [](const QStringList &groups) {
        // The first group of a code counts: the form's groups come first.
        OdDbDatabasePtr db = drawing({layer("Red", 1)}, QStringList{"0=TEXT", "8=Red"} + groups
                                                              + QStringList{"10=5", "20=5", "30=0", "40=20"},
                                     {}, {textStyle("Wide", 2)});
        const QImage image = render(db.get(), QSize(400, 200), QTransform(1, 0, 0, -1, 0, 200), Qt::white);
        QVector<QPoint> ink;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != qRgb(255, 255, 255))
                    ink << QPoint(x, y);
        return ink;
    };
    const QVector<QPoint> plain = inkOf(placement);
    const QVector<QPoint> formed = inkOf(form + placement);
    QVERIFY(plain.size() > 20);
    QVERIFY(formed.size() > 20);
    auto boxOf = [](const QVector<QPoint> &ink, const QTransform &through) {
        QRectF box;
        for (const QPoint &p : ink)
            box |= through.mapRect(QRectF(p, QSizeF(1, 1)));
        return box;
    };
    const QRectF want = boxOf(plain, expected), got = boxOf(formed, QTransform());
    const QString seen = QStringLiteral("ink %1,%2 to %3,%4, expected %5,%6 to %7,%8")
                             .arg(got.left()).arg(got.top()).arg(got.right()).arg(got.bottom())
                             .arg(want.left()).arg(want.top()).arg(want.right()).arg(want.bottom());
    const double slack = 3;
    QVERIFY2(qAbs(got.left() - want.left()) <= slack && qAbs(got.right() - want.right()) <= slack
                 && qAbs(got.top() - want.top()) <= slack && qAbs(got.bottom() - want.bottom()) <= slack,
             qPrintable(seen));
    if (!glyphs)
        return;
    // The glyphs themselves: nearly every inked unit of one lies within a unit
    // or two of the other's ink, mapped either way.
    auto share = [](const QVector<QPoint> &from, const QTransform &through, const QVector<QPoint> &to) {
        QSet<QPair<int, int>> target;
        for (const QPoint &p : to)
            target.insert({p.x(), p.y()});
        int near = 0;
        for (const QPoint &p : from) {
            const QPointF q = through.map(QPointF(p) + QPointF(0.5, 0.5));
            bool found = false;
            for (int dy = -2; dy <= 2 && !found; ++dy)
                for (int dx = -2; dx <= 2 && !found; ++dx)
                    found = target.contains({int(std::floor(q.x())) + dx, int(std::floor(q.y())) + dy});
            near += found;
        }
        return double(near) / from.size();
    };
    const double there = share(plain, expected, formed), back = share(formed, expected.inverted(), plain);
    QVERIFY2(there > 0.97 && back > 0.97, qPrintable(seen + QStringLiteral("; shares %1 %2").arg(there).arg(back)));
}

// Each distinct text is measured once, however many a drawing holds (more
// than a cache of 65,536 would keep), and a second look measures none. The
// extents bound texts of plain characters by their characters' measures and
// measure few of them; a paint measures only the texts it draws whose place
// depends on their length.
void DrawingPainterTest::textsMeasuredOnce_data()
{
    QTest::addColumn<int>("count");       // texts in a grid, 1 apart, each its own
    QTest::addColumn<QString>("text");    // their value, %1 a number of their own
    QTest::addColumn<QStringList>("form");
    QTest::addColumn<bool>("paint");      // a paint where every text is on the image, else the extents
    QTest::addColumn<int>("least");       // how many the first look measures: at least
    QTest::addColumn<int>("most");        // and at most

    // A combining mark: the characters cannot bound the text.
    QTest::newRow("extents of 70,001 texts with marks") << 70001 << QStringLiteral("e\u0301 %1") << QStringList{}
                                                       << false << 70001 << 70001;
    QTest::newRow("extents of 20,000 plain texts") << 20000 << QStringLiteral("Plain %1") << QStringList{} << false << 1
                                                   << 1000;
    QTest::newRow("extents of 20,000 backward texts") << 20000 << QStringLiteral("Back %1") << QStringList{"71=2"}
                                                      << false << 1 << 1000;
    QTest::newRow("extents of 5,000 fitted texts") << 5000 << QStringLiteral("Fit %1")
                                                   << QStringList{"72=5", "11=0.5", "21=0"} << false << 5000 << 5000;
    QTest::newRow("paint of 3,000 centred texts") << 3000 << QStringLiteral("Centred %1") << QStringList{"72=1", "11=0", "21=0"}
                                                  << true << 3000 << 3000;
    QTest::newRow("paint of 3,000 left texts") << 3000 << QStringLiteral("Left %1") << QStringList{} << true << 0 << 0;
}

void DrawingPainterTest::textsMeasuredOnce()
{
    QFETCH(int, count);
    QFETCH(QString, text);
    QFETCH(QStringList, form);
    QFETCH(bool, paint);
    QFETCH(int, least);
    QFETCH(int, most);
    // Texts of rows before are measured already: each row's texts are its own.
    const QString own = QString::fromLatin1(QTest::currentDataTag()) + QLatin1Char(' ') + text;
    QStringList entities;
    for (int i = 0; i < count; ++i) {
        // 200 texts a row; the alignment point (11/21), where a row has one, is the position's.
        const QString x = QString::number(i % 200), y = QString::number(i / 200);
        QStringList groups = QStringList{"0=TEXT", "8=0", "10=" + x, "20=" + y, "30=0", "40=0.2", "1=" + own.arg(i)};
        for (const QString &group : form)
            groups << (group.startsWith(QLatin1String("11=")) ? "11=" + QString::number(x.toDouble() + group.mid(3).toDouble())
                       : group.startsWith(QLatin1String("21=")) ? "21=" + y
                                                                 : group);
        entities += groups;
    }
    OdDbDatabasePtr db = drawing({layer("0", 7)}, entities);
    // Texts 0.2 high drawn 1.2 units high, the grid of 3,000 from (10, 100) to (1204, 10).
    QImage image(QSize(1220, 110), QImage::Format_RGB32);
    const QTransform toDevice(6, 0, 0, -6, 10, 100);
    auto look = [&] {
        const quint64 before = measuredTextCount();
        if (paint) {
            QPainter painter(&image);
            paintDrawing(painter, db.get(), toDevice, Qt::white);
        } else {
            drawingExtents(db.get());
        }
        return int(measuredTextCount() - before);
    };
    const int first = look();
    QVERIFY2(first >= least && first <= most, qPrintable(QString::number(first)));
    QCOMPARE(look(), 0);
    if (paint)
        return;
    QVERIFY(drawingExtents(db.get()).width() > 190);
}

// The extents of many texts, where most are bounded by their characters and
// only those that may reach farthest are measured, are the box of the
// extents of each text alone, each of them measured.
void DrawingPainterTest::textExtentsAreTheirBox()
{
    QStringList entities = line("0", 0, 0, 30, 12);
    QList<QStringList> texts;
    const QStringList forms[] = {{}, {"72=2"}, {"72=1", "73=3"}, {"71=2"}, {"71=4", "72=4"}, {"41=3"}, {"51=40"},
                                 {"72=5", "11=@", "21=#"}, {"71=6", "41=0.5", "51=-20"}, {"72=2", "73=1", "7=Wide"}};
    for (int i = 0; i < 60; ++i) {
        // Texts around the line, of many lengths, some reaching past it and past each other.
        const QString x = QString::number(i * 7 % 31), y = QString::number(i * 5 % 13);
        QStringList text{"0=TEXT", "8=0", "10=" + x, "20=" + y, "30=0", "40=" + QString::number(1 + i % 3),
                         "1=" + QStringLiteral("Wide text of words").left(1 + i % 18) + QString::number(i), "50=" + QString::number(i % 4 * 30)};
        for (QString group : forms[i % 10])
            text << group.replace(QLatin1Char('@'), QString::number(x.toDouble() + 4)).replace(QLatin1Char('#'), y);
        text << "11=" + x << "21=" + y;
        texts << text;
        entities += text;
    }
    const QList<QStringList> styles{textStyle("Wide", 2)};
    QRectF alone = drawingExtents(drawing({layer("0", 7)}, line("0", 0, 0, 30, 12), {}, styles).get());
    for (const QStringList &text : texts)
        alone |= drawingExtents(drawing({layer("0", 7)}, text, {}, styles).get());
    QCOMPARE(drawingExtents(drawing({layer("0", 7)}, entities, {}, styles).get()), alone);
}

// A text's bound from its characters' own measures holds its advance and
// its ink as the font lays the whole text out (kerning, ligatures, fallback
// fonts); texts of characters that shaping joins, reorders or stacks get no
// bound and are measured.
void DrawingPainterTest::characterBoundHoldsTheText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bounded");
    QTest::newRow("kerning pairs") << QStringLiteral("AVAWATAYToVaWaLTYo") << true;
    QTest::newRow("ligatures") << QStringLiteral("fi fl ffi ffl office") << true;
    QTest::newRow("digits and signs") << QStringLiteral("0123456789 .,:;!?'\"()[]{}/\\|_-+=") << true;
    QTest::newRow("accents") << QStringLiteral("Straße Ærø Ĳssel ŉ ǅ") << true;
    QTest::newRow("Greek and Cyrillic") << QStringLiteral("Αλφάβητο Щупальца ѢѣҐґ") << true;
    QTest::newRow("CJK and Hangul") << QStringLiteral("漢字かなカナ한국어、。") << true;
    QTest::newRow("symbols") << QStringLiteral("⌀±°→∑√∞≠ ℃ № ™ ⅓ ─┼ ■") << true;
    QTest::newRow("full-width forms") << QStringLiteral("ＡＢＣ１２３ｶﾀｶﾅ") << true;
    QTest::newRow("descenders and spaces") << QStringLiteral("  gjpqy_  ") << true;
    QTest::newRow("spaces alone") << QStringLiteral("    ") << true;
    QTest::newRow("one wide glyph") << QStringLiteral("W") << true;
    QTest::newRow("combining mark") << QStringLiteral("e\u0301") << false;
    QTest::newRow("Hebrew") << QStringLiteral("\u05E9\u05DC\u05D5\u05DD") << false;
    QTest::newRow("Arabic") << QStringLiteral("\u0633\u0644\u0627\u0645") << false;
    QTest::newRow("Devanagari") << QStringLiteral("\u0928\u092E\u0938\u094D\u0924\u0947") << false;
    QTest::newRow("beyond U+FFFF") << QStringLiteral("a\U0001F600") << false;
    QTest::newRow("joiner") << QStringLiteral("a\u200Db") << false;
    QTest::newRow("tab") << QStringLiteral("a\tb") << false;
}

void DrawingPainterTest::characterBoundHoldsTheText()
{
    QFETCH(QString, text);
    QFETCH(bool, bounded);
    const std::optional<textmeasures::TextFont> font = textmeasures::textFont();
    QVERIFY(font);
    const std::optional<textmeasures::TextExtent> bound = textmeasures::bounded(*font, text.constData(), text.size());
    QCOMPARE(bool(bound), bounded);
    if (!bound)
        return;
    const textmeasures::TextExtent measure = textmeasures::measured(*font, text);
    QVERIFY(measure.exact && !bound->exact);
    const QString seen = QStringLiteral("advance %1 in %2 to %3; ink %4,%5 to %6,%7 in %8,%9 to %10,%11")
                             .arg(measure.maxAdvance).arg(bound->minAdvance).arg(bound->maxAdvance)
                             .arg(measure.ink.left()).arg(measure.ink.top()).arg(measure.ink.right()).arg(measure.ink.bottom())
                             .arg(bound->ink.left()).arg(bound->ink.top()).arg(bound->ink.right()).arg(bound->ink.bottom());
    QVERIFY2(bound->minAdvance <= measure.maxAdvance && measure.maxAdvance <= bound->maxAdvance, qPrintable(seen));
    QVERIFY2(bound->ink.contains(measure.ink), qPrintable(seen));
}

// Forms no program writes (a width factor of 1e300 or 0, slants of any
// size, every flag set) neither stop the drawing nor lose the rest of it:
// the line beside the text is drawn and held by the extents.
void DrawingPainterTest::absurdTextFormsKeepTheDrawing_data()
{
    QTest::addColumn<QStringList>("form");
    QTest::newRow("width factor 1e300") << QStringList{"41=1e300"};
    QTest::newRow("width factor 1e-300") << QStringList{"41=1e-300"};
    QTest::newRow("width factor 1e300, right") << QStringList{"41=1e300", "72=2", "11=10", "21=10"};
    QTest::newRow("width factor 1e-300, aligned") << QStringList{"41=1e-300", "72=3", "11=100", "21=10"};
    QTest::newRow("width factor 1e300, fitted") << QStringList{"41=1e300", "72=5", "11=100", "21=10"};
    QTest::newRow("negative width factor") << QStringList{"41=-2"};
    QTest::newRow("width factor not a number") << QStringList{"41=nan"};
    QTest::newRow("oblique 1e308") << QStringList{"51=1e308"};
    QTest::newRow("oblique not a number") << QStringList{"51=nan"};
    QTest::newRow("every flag") << QStringList{"71=-1"};
    QTest::newRow("huge height, tiny width factor") << QStringList{"40=1e300", "41=1e-300"};
}

void DrawingPainterTest::absurdTextFormsKeepTheDrawing()
{
    QFETCH(QStringList, form);
    // The form's groups come first: the first group of a code counts.
    OdDbDatabasePtr db = drawing({layer("Red", 1)}, line("Red", 0, 0, 100, 100) + QStringList{"0=TEXT", "8=Red"} + form
                                                      + QStringList{"10=10", "20=10", "30=0", "40=5", "1=Absurd text"});
    const QRectF extents = drawingExtents(db.get());
    // A QRectF keeps its width, not its right edge: its right and bottom are
    // the edges to a rounding of its size.
    const double rounding = 1e-12 * std::max(extents.width(), extents.height());
    QVERIFY2(extents.left() <= 0 && extents.top() <= 0 && extents.right() >= 100 - rounding
                 && extents.bottom() >= 100 - rounding,
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(extents.x()).arg(extents.y()).arg(extents.width()).arg(extents.height())));
    // World (50, 50), on the line, lands on device (160, 140); the text lies below it.
    const QImage image = render(db.get(), QSize(400, 300), QTransform(3, 0, 0, -3, 10, 290), Qt::white);
    QVERIFY(colourNear(image, QPoint(160, 140), Qt::red));
    render(db.get(), QSize(400, 300), fitTransform(extents, QRectF(0, 0, 400, 300), 10), Qt::white);
}

void DrawingPainterTest::sampleDrawing()
{
    OdStaticRxObject<OdDbHostAppServices> services;
    OdDbDatabasePtr db = services.readFile(OdString(samplePath().toStdWString()));
    QVERIFY(!db.isNull());
    // The room is 120 by 80; its labels are on a layer that is off.
    QCOMPARE(drawingExtents(db.get()), QRectF(0, 0, 120, 80));

    const QSize size(260, 180);
    const QTransform toDevice = fitTransform(drawingExtents(db.get()), QRectF(QPointF(0, 0), QSizeF(size)), 10);
    QCOMPARE(toDevice.map(QPointF(30, 0)), QPointF(70, 170));
    const QImage image = render(db.get(), size, toDevice, kDark);
    QVERIFY(colourNear(image, QPoint(70, 170), Qt::red, 2));           // bottom wall, by layer
    QVERIFY(colourNear(image, QPoint(70, 10), Qt::yellow, 2));         // top wall, colour 2
    QVERIFY(colourNear(image, QPoint(10, 90), Qt::red, 2));            // left wall, heavy
    QVERIFY(colourNear(image, QPoint(80, 90), Qt::white, 1));          // column on layer 0, colour 7
    QVERIFY(colourNear(image, QPoint(200, 90), QColor(0xFF8000), 1));  // column in a true colour
    QCOMPARE(image.pixelColor(35, 28), kDark);                         // label on the layer that is off
    QCOMPARE(image.pixelColor(130, 60), kDark);
}

void DrawingPainterTest::nothingToDrawFillsBackground()
{
    OdDbDatabasePtr db = drawing({layer("0", 7)}, {});
    const QImage image = render(db.get(), QSize(20, 10), fitTransform(drawingExtents(db.get()), QRectF(0, 0, 20, 10), 1),
                                kDark);
    QCOMPARE(image.pixelColor(0, 0), kDark);
    QCOMPARE(image.pixelColor(19, 9), kDark);
    const QImage none = render(nullptr, QSize(20, 10), QTransform(), Qt::white);
    QCOMPARE(none.pixelColor(10, 5), QColor(Qt::white));
}

void DrawingPainterTest::clipKeepsPaintingToPart()
{
    OdDbDatabasePtr db = drawing({layer("Red", 1)}, line("Red", 0, 50, 100, 50));
    QImage image(QSize(100, 100), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    painter.setClipRect(0, 0, 40, 100);
    // A transform of the painter's own is not used: the world transform alone places the drawing.
    painter.scale(3, 3);
    paintDrawing(painter, db.get(), QTransform(1, 0, 0, -1, 0, 100), kDark);
    painter.end();
    QCOMPARE(image.pixelColor(10, 10), kDark);
    QVERIFY(colourNear(image, QPoint(20, 50), Qt::red));
    QCOMPARE(image.pixelColor(60, 10), QColor(Qt::magenta));
    QCOMPARE(image.pixelColor(60, 50), QColor(Qt::magenta));
}

void DrawingPainterTest::paperDashesFollowLinetype_data()
{
    QTest::addColumn<QStringList>("pattern");
    QTest::addColumn<QVector<double>>("runs"); // millimetres from the line's start, inked first
    QTest::addColumn<QStringList>("own");      // the entity's own groups besides its linetype and weight

    QTest::newRow("dash and gap") << QStringList{"2", "-1"} << QVector<double>{2, 1, 2, 1, 2} << QStringList{};
    // The entity's linetype scale (group 48) lengthens its pattern.
    QTest::newRow("linetype scale 2") << QStringList{"2", "-1"} << QVector<double>{4, 2, 4, 2, 4}
                                      << QStringList{"48=2"};
    QTest::newRow("linetype scale 0.25") << QStringList{"4", "-2"} << QVector<double>{1, 0.5, 1, 0.5, 1}
                                         << QStringList{"48=0.25"};
    // A scale that makes the pattern shorter than the pen is wide: solid, not cut into countless dashes.
    QTest::newRow("linetype scale too small to show") << QStringList{"2", "-1"} << QVector<double>{30}
                                                      << QStringList{"48=1e-9"};
    QTest::newRow("unusable linetype scale") << QStringList{"2", "-1"} << QVector<double>{2, 1, 2, 1, 2}
                                             << QStringList{"48=-3"};
    QTest::newRow("starts with a gap") << QStringList{"-1", "2"} << QVector<double>{0, 1, 2, 1, 2} << QStringList{};
    QTest::newRow("dot as long as the pen is wide") << QStringList{"0", "-1"} << QVector<double>{0.5, 1, 0.5, 1, 0.5} << QStringList{};
    QTest::newRow("runs of one kind joined") << QStringList{"1", "1", "-0.5", "-0.5"} << QVector<double>{2, 1, 2, 1} << QStringList{};
    QTest::newRow("ends as it starts") << QStringList{"1", "-1", "1"} << QVector<double>{1, 1, 2, 1, 2} << QStringList{};
    QTest::newRow("no gap is solid") << QStringList{"2", "1"} << QVector<double>{30} << QStringList{};
    QTest::newRow("no pattern is solid") << QStringList{} << QVector<double>{30} << QStringList{};
}

void DrawingPainterTest::paperDashesFollowLinetype()
{
    QFETCH(QStringList, pattern);
    QFETCH(QVector<double>, runs);
    QFETCH(QStringList, own);
    // A line 30 mm long and 0.50 mm wide on paper of 10 device units a millimetre, in a drawing
    // whose $LTSCALE of 10 is set for patterns in drawing units.
    OdDbDatabasePtr db = read(groups(records({layer("0", 7)},
                                             line("0", 0, 0, 30, 0, QStringList{"6=BROKEN", "370=50"} + own),
                                             {linetype("BROKEN", pattern)}, {"9=$LTSCALE", "40=10"}))
                                  .toUtf8());
    QImage image(QSize(340, 40), QImage::Format_RGB32);
    QPainter painter(&image);
    PaperPens paper;
    paper.unitsPerMillimetre = 10;
    paper.lineweights = true;
    paintDrawing(painter, db.get(), QTransform(10, 0, 0, -10, 10, 20), Qt::white, paper);
    painter.end();

    QVERIFY2(qAbs(widestAcross(image, QPointF(160, 20), QPointF(1, 0), 10, 20) - 5.0) <= 1.0, "0.50 mm wide");
    const QVector<double> found = inkRuns(image, QLineF(10, 20, 310, 20), 10, 2.5);
    QString seen;
    for (double run : found)
        seen += QString::number(run / 10) + QLatin1Char(' ');
    QVERIFY2(found.size() >= runs.size(), qPrintable(seen));
    for (int i = 0; i < runs.size(); ++i)
        QVERIFY2(qAbs(found[i] / 10 - runs[i]) <= 0.15, qPrintable(seen));
}

QTEST_MAIN(DrawingPainterTest)
#include "tst_drawingpainter.moc"
