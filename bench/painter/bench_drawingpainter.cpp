// Builds a drawing in memory and times, in processor time, the first run and
// the median of the later runs of: its extents; painting it whole into a
// 1920 x 1080 image with and without antialiasing; painting a zoomed-in
// part, where most entities lie outside the image and the texts are large
// enough to be drawn; painting it whole with a plot's pens (lineweights, 4
// units a millimetre) clipped to the image's middle, as a Window plot is. The first run measures the texts the painter needs
// measured; later runs find them measured. The fonts are made ready first.
// Also the peak memory of the process, and what it holds once the drawing is
// built and at the end (the measures the painter keeps).
// Drawings (--kind): "mixed", lines, circles, arcs, texts and bulged
// polylines on five layers, each text its own (100,000 entities; target: a
// whole paint without antialiasing under 250 ms); "distinct", texts only,
// each its own, a quarter of them centred on their point; "label", the same
// texts all showing one label; "formed", the distinct texts in forms: all
// 0.8 wide, every third slanted by 15 degrees, every fifth backward;
// "fitted", the distinct texts each fitted between two points, which the
// extents measure every one of (the measures' memory shows in the peak).
// --entities N sets the size.
// Run by hand: bench_drawingpainter [--kind mixed|distinct|label|formed|fitted] [--entities N] [--runs N]
#include <DrawingPainter.h>
#include <DbDatabase.h>
#include <OdMemoryStream.h>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

namespace {

OdDbDatabasePtr buildDrawing(const std::string &kind, int entities)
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
    const bool textsOnly = kind != "mixed";
    for (int i = 0; i < entities; ++i) {
        const std::string x = std::to_string(i % 1000) + ".25", y = std::to_string(i / 1000) + ".75";
        const int form = textsOnly ? 3 : i % 5;
        tag(0, kinds[form]);
        tag(8, "Layer" + std::to_string(i % 5));
        tag(10, x);
        tag(20, y);
        switch (form) {
        case 0: tag(11, y); tag(21, x); break;
        case 1: tag(40, "0.4"); break;
        case 2: tag(40, "0.45"); tag(50, "15.0"); tag(51, "165.0"); break;
        case 3:
            tag(40, "0.3");
            tag(1, kind == "label" ? std::string("Label 31415") : "Label " + std::to_string(i));
            if (kind == "fitted") {
                tag(72, "5"); tag(11, std::to_string(i % 1000 + 3) + ".25"); tag(21, y);
            } else if (textsOnly && i % 4 == 0) {
                tag(72, "1"); tag(11, x); tag(21, y);
            }
            if (kind == "formed") {
                tag(41, "0.8");
                if (i % 3 == 0)
                    tag(51, "15");
                if (i % 5 == 0)
                    tag(71, "2");
            }
            break;
        default: tag(42, "0.5"); tag(10, x); tag(20, "0.5"); tag(10, "0.5"); tag(20, y); break;
        }
    }
    tag(0, "ENDSEC"); tag(0, "EOF");
    OdStreamBufPtr stream = OdRxObjectImpl<OdMemoryStream>::createObject(text);
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    db->readFile(stream.get());
    return db;
}

// The memory the process holds now, from /proc/self/statm; -1 without it.
double residentMegabytes()
{
    long pages = -1, resident = -1;
    FILE *statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return -1;
    const bool read = std::fscanf(statm, "%ld %ld", &pages, &resident) == 2;
    std::fclose(statm);
    return read ? resident * (sysconf(_SC_PAGESIZE) / 1048576.0) : -1;
}

double cpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The processor time of the first of `runs` calls of `work`, and the median of the others.
struct Times
{
    double first = 0.0;
    double later = 0.0;
};

Times timed(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double start = cpuMs();
        work();
        times.push_back(cpuMs() - start);
    }
    Times result;
    result.first = times.front();
    std::vector<double> later(times.begin() + 1, times.end());
    std::sort(later.begin(), later.end());
    result.later = later.empty() ? result.first : later[later.size() / 2];
    return result;
}

void report(const char *what, const Times &times)
{
    std::printf("%-28s first %9.1f ms, later %9.1f ms\n", what, times.first, times.later);
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    std::string kind = "mixed";
    int entities = 100000;
    int runs = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--kind"))
            kind = argv[i + 1];
        else if (!std::strcmp(argv[i], "--entities"))
            entities = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--runs"))
            runs = std::max(2, std::atoi(argv[i + 1]));
    }
    if (kind != "mixed" && kind != "distinct" && kind != "label" && kind != "formed" && kind != "fitted") {
        std::fprintf(stderr, "--kind takes mixed, distinct, label, formed or fitted\n");
        return 2;
    }
    OdDbDatabasePtr db = buildDrawing(kind, entities);
    // The fonts are ready, as they are in a program whose window shows the drawing.
    QFontMetricsF(QFont()).horizontalAdvance(QStringLiteral("Fonts ready"));
    const double builtMegabytes = residentMegabytes();
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    const QColor background(0x21, 0x28, 0x30);

    QRectF extents;
    const Times extentsTimes = timed(runs, [&] { extents = drawingExtents(db.get()); });
    const QTransform whole = fitTransform(extents, QRectF(image.rect()), 10);
    // A tenth of the drawing's width fills the image.
    const QTransform zoomed = whole * QTransform::fromTranslate(-960, -540) * QTransform::fromScale(10, 10)
                            * QTransform::fromTranslate(960, 540);
    auto paint = [&](const QTransform &toDevice, bool antialiased) {
        return timed(runs, [&] {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing, antialiased);
            paintDrawing(painter, db.get(), toDevice, background);
        });
    };
    const Times wholeTimes = paint(whole, false);
    const Times wholeAaTimes = paint(whole, true);
    const Times zoomedTimes = paint(zoomed, true);
    PaperPens paper;
    paper.unitsPerMillimetre = 4;
    paper.lineweights = true;
    const Times windowTimes = timed(runs, [&] {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setClipRect(QRect(480, 270, 960, 540));
        paintDrawing(painter, db.get(), whole, Qt::white, paper);
    });

    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("drawing: %s, %d entities; extents %.2f,%.2f to %.2f,%.2f\n", kind.c_str(), db->numEntities(),
                extents.left(), extents.top(), extents.right(), extents.bottom());
    report("extents:", extentsTimes);
    report("paint whole, aliased:", wholeTimes);
    report("paint whole, antialiased:", wholeAaTimes);
    report("paint a tenth, antialiased:", zoomedTimes);
    report("plot of a window, on paper:", windowTimes);
    std::printf("peak memory: %.1f MB; resident %.1f MB once the drawing was built, %.1f MB after the extents and paints\n",
                usage.ru_maxrss / 1024.0, builtMegabytes, residentMegabytes());
    return 0;
}
