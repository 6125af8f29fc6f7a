// Builds a drawing of 100,000 entities (lines, circles, arcs, texts and bulged
// polylines on five layers) in memory and times, as the median of several
// runs: its extents; painting it whole into a 1920 x 1080 image with and
// without antialiasing; painting a zoomed-in part, where most entities lie
// outside the image. Target: a whole paint without antialiasing under 250 ms.
#include "BenchTiming.h"

#include <DrawingPainter.h>
#include <DbDatabase.h>
#include <OdMemoryStream.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <string>

namespace {

const int kEntities = 100000;

OdDbDatabasePtr buildDrawing()
{
    std::string text;
    auto tag = [&text](int code, const std::string &value) {
        text += std::to_string(code) + "\r\n" + value + "\r\n";
    };
    tag(0, "SECTION"); tag(2, "TABLES"); tag(0, "TABLE"); tag(2, "LAYER");
    for (int i = 0; i < 5; ++i) {
        tag(0, "LAYER"); tag(2, "Layer" + std::to_string(i)); tag(70, "0"); tag(62, std::to_string(i + 1));
    }
    tag(0, "ENDTAB"); tag(0, "ENDSEC"); tag(0, "SECTION"); tag(2, "ENTITIES");
    static const char *const kinds[] = {"LINE", "CIRCLE", "ARC", "TEXT", "LWPOLYLINE"};
    for (int i = 0; i < kEntities; ++i) {
        const std::string x = std::to_string(i % 1000) + ".25", y = std::to_string(i / 1000) + ".75";
        tag(0, kinds[i % 5]);
        tag(8, "Layer" + std::to_string(i % 5));
        tag(10, x);
        tag(20, y);
        switch (i % 5) {
        case 0: tag(11, y); tag(21, x); break;
        case 1: tag(40, "0.4"); break;
        case 2: tag(40, "0.45"); tag(50, "15.0"); tag(51, "165.0"); break;
        case 3: tag(40, "0.3"); tag(1, "Label " + std::to_string(i)); break;
        default: tag(42, "0.5"); tag(10, x); tag(20, "0.5"); tag(10, "0.5"); tag(20, y); break;
        }
    }
    tag(0, "ENDSEC"); tag(0, "EOF");
    OdStreamBufPtr stream = OdRxObjectImpl<OdMemoryStream>::createObject(text);
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    db->readFile(stream.get());
    return db;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    OdDbDatabasePtr db = buildDrawing();
    const int runs = 5;
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    const QColor background(0x21, 0x28, 0x30);

    QRectF extents;
    const double extentsMs = medianMs(runs, [&] { extents = drawingExtents(db.get()); });
    const QTransform whole = fitTransform(extents, QRectF(image.rect()), 10);
    // A tenth of the drawing's width fills the image.
    const QTransform zoomed = whole * QTransform::fromTranslate(-960, -540) * QTransform::fromScale(10, 10)
                            * QTransform::fromTranslate(960, 540);
    auto paint = [&](const QTransform &toDevice, bool antialiased) {
        return medianMs(runs, [&] {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing, antialiased);
            paintDrawing(painter, db.get(), toDevice, background);
        });
    };
    const double wholeMs = paint(whole, false);
    const double wholeAaMs = paint(whole, true);
    const double zoomedMs = paint(zoomed, true);

    std::printf("drawing: %d entities\n", db->numEntities());
    std::printf("extents:                        %8.1f ms\n", extentsMs);
    std::printf("paint whole, aliased:           %8.1f ms  (target < 250 ms)\n", wholeMs);
    std::printf("paint whole, antialiased:       %8.1f ms\n", wholeAaMs);
    std::printf("paint a tenth, antialiased:     %8.1f ms\n", zoomedMs);
    return 0;
}
