// The real program plots the shipped sample drawing from a script, offscreen:
// the plot dialog is answered by a start-up module as a person would (device
// "PDF", "Save changes to layout" cleared, OK). The PDF beside the drawing shows the drawing when rendered, its
// lines at their lineweights and the dashed ones dashed; the drawing itself, other suffixes and an existing plot
// are never written over.
#include "DbTestDrawings.h"
#include "FileSizeLimit.h"
#include "LineMeasures.h"
#include "PdfPages.h"
#include "PiecedDrawing.h"
#include "ProgramFolder.h"

#include <veskPlot.h>

#include <QDir>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>
#include <sys/stat.h>
#include "EventWait.h"

namespace {

QByteArray contentOf(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &fileName, const QByteArray &content)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray sampleBytes()
{
    return contentOf(qEnvironmentVariable("QD_SOURCE_DIR") + "/drawings/sample.dxf");
}

// Runs the program from `folder` (made with the plot driver as its start-up module) on `drawing`
// with the script `script`, offscreen, until it ends; the driver writes the command line's history
// to `history`, its output (standard output and error) to `output` when given; with a
// `sizeLimit`, the program writes no file past that many bytes (a full disk). Empty when the
// program ran and ended with `exitCode`, else what went wrong.
QString runProgram(const QString &folder, const QString &drawing, const QString &script, const QString &history,
                   int exitCode = 0, QString *output = nullptr, rlim_t sizeLimit = 0)
{
    const QString bin = qEnvironmentVariable("QD_BIN_DIR");
    if (!fillProgramFolder(bin, folder, {QStringLiteral("quadrel.ini")})
        || !addStartupModule(folder, QStringLiteral(PLOT_DRIVER_DIR "/tstPlotDriver.dll")))
        return QStringLiteral("the program's folder could not be made from ") + bin;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QD_MESSAGE_LOG", folder + "/messages.log");
    env.insert("QD_PLOT_HISTORY", history);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(folder);
    {
        // The program inherits the limit; the test only starts it meanwhile.
        std::unique_ptr<FileSizeLimit> limit(sizeLimit ? new FileSizeLimit(sizeLimit) : nullptr);
        if (limit && !limit->isSet())
            return QStringLiteral("the file size limit could not be set");
        process.start(folder + "/quadrel", {drawing, "/b", script});
        if (!process.waitForStarted(kEventWait))
            return QStringLiteral("the program did not start");
    }
    if (!process.waitForFinished(kEventWait)) {
        process.kill();
        process.waitForFinished();
        return "the program did not end: " + QString::fromLocal8Bit(process.readAll());
    }
    const QString text = QString::fromLocal8Bit(process.readAll());
    if (output)
        *output = text;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != exitCode)
        return QStringLiteral("the program ended with %1: ").arg(process.exitCode()) + text;
    return QString();
}

// The transform from the sample's world (or that of `drawing`) to a rendered page of its model layout's plot.
QTransform samplePlotTransform(const QImage &page, double dpi, const QByteArray &drawing = sampleBytes())
{
    OdDbDatabasePtr sample = readBytes(drawing);
    OdDbLayoutPtr model = vesk_plot::activeLayout(sample);
    if (model.isNull())
        return QTransform();
    return vesk_plot::plotTransform(*model, vesk_plot::plotArea(*model, sample), QRectF(QPointF(0, 0), QSizeF(page.size())),
                                    dpi);
}

// A plot the real program wrote: the first page rendered, its text as a reader copies it and its size in points.
struct Plotted
{
    QString failure; // empty when the plot was written
    QImage page;
    QString text;
    QSizeF points;
};

// Plots the drawing `bytes`, written as `name`.dxf into a scratch folder, in the real program as the
// plot driver answers, and reads the plot, its page rendered at `dpi`.
Plotted plotted(const QString &name, const QByteArray &bytes, double dpi)
{
    Plotted plot;
    QTemporaryDir temp;
    const QString work = temp.filePath("work");
    if (!temp.isValid() || !QDir().mkpath(work) || !writeFile(work + "/" + name + ".dxf", bytes)
        || !writeFile(work + "/plot.scr", "plot \"\"\nquit\n")) {
        plot.failure = QStringLiteral("the fixture could not be written");
        return plot;
    }
    plot.failure = runProgram(temp.filePath("program"), work + "/" + name + ".dxf", work + "/plot.scr",
                              work + "/history.txt");
    QPdfDocument document;
    if (plot.failure.isEmpty() && document.load(work + "/" + name + ".pdf") != QPdfDocument::NoError)
        plot.failure = QStringLiteral("no readable plot was written");
    if (!plot.failure.isEmpty())
        return plot;
    plot.page = renderedPage(work + "/" + name + ".pdf", 0, dpi);
    plot.text = document.getAllText(0).text();
    plot.points = document.pageSize(0);
    return plot;
}

// Where ink lies within `band` pixels of the page's edges (a drawing cut by the paper); empty where none does.
QString inkAtTheBorder(const QImage &page, int band)
{
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const bool edge = x < band || y < band || x >= page.width() - band || y >= page.height() - band;
            if (edge && inkAt(page, x, y) > 0.2)
                return QStringLiteral("ink at %1,%2 of a page %3 x %4").arg(x).arg(y).arg(page.width()).arg(page.height());
        }
    return QString();
}

// The box of the page's ink, in pixels.
QRect inkBox(const QImage &page)
{
    QRect box;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (inkAt(page, x, y) > 0.2)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The model's world to a page rendered at `dpi` of the plot of the drawing `bytes` as its model layout sets it up.
QTransform modelPlotTransform(const QByteArray &bytes, const QImage &page, double dpi)
{
    OdDbDatabasePtr drawing = readBytes(bytes);
    OdDbLayoutPtr model = vesk_plot::activeLayout(drawing);
    if (model.isNull())
        return QTransform();
    return vesk_plot::plotTransform(*model, vesk_plot::plotArea(*model, drawing), QRectF(QPointF(0, 0), QSizeF(page.size())),
                                    dpi, drawing);
}

// A drawing of the sections `before` and the entities `entities`, as "code value" pairs.
QByteArray drawingOf(const QStringList &before, const QStringList &entities)
{
    return dxf(before + QStringList{"0 SECTION", "2 ENTITIES"} + entities + QStringList{"0 ENDSEC", "0 EOF"});
}

// A TEXT on layer `layer`, 5 high, with its own groups `groups` (position, alignment).
QStringList text(const QString &value, const QStringList &groups, const QString &layer = QStringLiteral("0"))
{
    return QStringList{"0 TEXT", "8 " + layer, "40 5", "1 " + value} + groups;
}

} // namespace

class PlotRunTest : public QObject
{
    Q_OBJECT
private slots:
    void scriptedPlotsHoldTheDrawing();
    void plotOntoAFullDisk();
    void plotDrawsLineweightsAndDashes();
    void textsAtTheEdgesPlotWhole();
    void storedPageSetupPlotsAsStored();
    void storedWindowPlotsItsAreaOnly();
    void pageSetupAcceptedAsShownSavesTheSameBytes();
    void linetypeScalesLengthenDashes();
    void plotOfAPiecedCodePageDrawing();
};

void PlotRunTest::scriptedPlotsHoldTheDrawing()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString folder = temp.filePath("program");
    const QString work = temp.filePath("work");
    QVERIFY(QDir().mkpath(work));
    const QByteArray sample = sampleBytes();
    QVERIFY(!sample.isEmpty());
    const QString drawing = work + "/sample.dxf";
    QVERIFY(writeFile(drawing, sample));
    const QString script = work + "/plot.scr";
    QVERIFY(writeFile(script, QStringLiteral("plot \"\"\n"
                                             "plot \"%1/sheet\"\n"
                                             "tstplothistory\n"
                                             "quit\n")
                                  .arg(work)
                                  .toUtf8()));
    const QString failure = runProgram(folder, drawing, script, work + "/history.txt");
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const QString history = QString::fromUtf8(contentOf(work + "/history.txt"));
    QVERIFY2(history.contains(QStringLiteral("Plotted to %1/sample.pdf").arg(work)), qPrintable(history));
    QVERIFY2(history.contains(QStringLiteral("Plotted to %1/sheet.pdf").arg(work)), qPrintable(history));
    QCOMPARE(history.count(QStringLiteral("Plotted to")), 2);

    // A plot that writes nothing is a failure of the run: it stops the script, is named at
    // the run's end, and the exit code is 2.
    const QStringList refused{QStringLiteral("plot \"%1/sample.dxf\"").arg(work),
                              QStringLiteral("plot \"%1/notes.TXT\"").arg(work), QStringLiteral("plot \"\"")};
    const QStringList said{QStringLiteral("is no PDF file name"), QStringLiteral("is no PDF file name"),
                           QStringLiteral("%1/sample.pdf exists; a run without a person to ask never replaces it").arg(work)};
    for (int i = 0; i < refused.size(); ++i) {
        QVERIFY(writeFile(script, (refused[i] + QStringLiteral("\nplot \"%1/after\"\nquit\n").arg(work)).toUtf8()));
        QString output;
        const QString refusal = runProgram(temp.filePath(QStringLiteral("program%1").arg(i)), drawing, script,
                                           work + "/history.txt", 2, &output);
        QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
        QCOMPARE(output.count(QStringLiteral("\nFailed: ")), 1);
        QVERIFY2(output.contains(QStringLiteral("\nFailed: ")) && output.section(QStringLiteral("\nFailed: "), 1).contains(said[i]),
                 qPrintable(output));
    }
    QVERIFY(contentOf(temp.filePath("program2/messages.log")).contains("exists already"));
    // The drawing is untouched, and no other file was written.
    QCOMPARE(contentOf(drawing), sample);
    QCOMPARE(QDir(work).entryList(QDir::Files, QDir::Name),
             (QStringList{"history.txt", "plot.scr", "sample.dxf", "sample.pdf", "sheet.pdf"}));

    // The plot has the permissions of the user's other new files.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat info;
    QCOMPARE(::stat(QFile::encodeName(work + "/sample.pdf").constData(), &info), 0);
    QCOMPARE(int(info.st_mode & 0777), int(0666 & ~mask));

    // The page shows the drawing where the model layout's settings put it.
    const double dpi = 100;
    int pages = 0;
    const QImage page = renderedPage(work + "/sample.pdf", 0, dpi, &pages);
    QVERIFY(!page.isNull());
    QCOMPARE(pages, 1);
    const QTransform toPage = samplePlotTransform(page, dpi);
    QVERIFY(!toPage.isIdentity());
    for (const QPointF &world : {QPointF(35, 40), QPointF(25, 40), QPointF(30, 45), QPointF(60, 30), QPointF(85, 40)})
        QVERIFY2(inkNear(page, toPage.map(world), 3), qPrintable(QStringLiteral("%1,%2").arg(world.x()).arg(world.y())));
    for (const QPointF &world : {QPointF(30, 40), QPointF(45, 62)})
        QVERIFY2(!inkNear(page, toPage.map(world), 1), qPrintable(QStringLiteral("%1,%2").arg(world.x()).arg(world.y())));
}

// A plot that cannot be written whole (a full disk) leaves no file, and the run without a person
// names it at its end and ends with 2.
void PlotRunTest::plotOntoAFullDisk()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString work = temp.filePath("work");
    QVERIFY(QDir().mkpath(work));
    const QString drawing = work + "/sample.dxf";
    QVERIFY(writeFile(drawing, sampleBytes()));
    const QString script = work + "/plot.scr";
    QVERIFY(writeFile(script, "plot \"\"\nquit\n"));
    QString output;
    const QString failure =
        runProgram(temp.filePath("program"), drawing, script, work + "/history.txt", 2, &output, 1024);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(output.count(QStringLiteral("\nFailed: ")), 1);
    QVERIFY(!QFileInfo::exists(work + "/sample.pdf"));
    QCOMPARE(contentOf(drawing), sampleBytes());
}

void PlotRunTest::plotDrawsLineweightsAndDashes()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString work = temp.filePath("work");
    QVERIFY(QDir().mkpath(work));
    const QString drawing = work + "/sample.dxf";
    QVERIFY(writeFile(drawing, sampleBytes()));
    const QString script = work + "/plot.scr";
    QVERIFY(writeFile(script, "plot \"\"\nquit\n"));
    const QString failure = runProgram(temp.filePath("program"), drawing, script, work + "/history.txt");
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    // At 400 dpi a millimetre is 15.75 pixels.
    const double dpi = 400;
    const double pixelsPerMillimetre = dpi / 25.4;
    const QImage page = renderedPage(work + "/sample.pdf", 0, dpi);
    QVERIFY(!page.isNull());
    const QTransform toPage = samplePlotTransform(page, dpi);
    QVERIFY(!toPage.isIdentity());

    // The walls' layer draws 0.50 mm, the left wall 1.00 mm of its own: their widths on the page.
    const double wall = inkAcross(page, toPage.map(QPointF(30, 0)), QPointF(1, 0), 20);
    QVERIFY2(qAbs(wall - 0.50 * pixelsPerMillimetre) <= 1.0, qPrintable(QString::number(wall)));
    const double heavyWall = inkAcross(page, toPage.map(QPointF(0, 60)), QPointF(0, 1), 20);
    QVERIFY2(qAbs(heavyWall - 1.00 * pixelsPerMillimetre) <= 1.0, qPrintable(QString::number(heavyWall)));
    // A column on layer 0 (default weight) is a fine line, 0.18 mm.
    const double column = inkAcross(page, toPage.map(QPointF(35, 40)), QPointF(0, 1), 10);
    QVERIFY2(qAbs(column - 0.18 * pixelsPerMillimetre) <= 1.0, qPrintable(QString::number(column)));

    // The doors' path runs dashed: a scan along its first leg, ends left aside, finds its gaps.
    const QLineF leg(toPage.map(QLineF(QPointF(5, 5), QPointF(15, 10)).pointAt(0.05)),
                     toPage.map(QLineF(QPointF(5, 5), QPointF(15, 10)).pointAt(0.95)));
    // Its dashes are 0.50 mm, its gaps 0.25 mm (some 4 pixels), over a leg of some 18 mm.
    const QVector<double> runs = inkRuns(page, leg, 4, 1.0);
    const int gaps = dashGaps(runs, 2.0);
    QVERIFY2(gaps >= 15, qPrintable(QStringLiteral("%1 gaps in %2 runs").arg(gaps).arg(runs.size())));
}

// Texts that make the drawing's edges, in each alignment, in an Extents plot fitted to the paper:
// each is in the PDF whole, the ink fills the fitted area, and nothing reaches the paper's edge.
void PlotRunTest::textsAtTheEdgesPlotWhole()
{
    const QStringList texts{"RIGHTALIGNED", "A LONG TEXT THAT ENDS AT THE RIGHT EDGE", "ON_YELLOW", "TOP CENTRE",
                            "MIDDLE", "ALIGNED", "FITTED", "Bottom gjpqy", "Descenders gjpqy"};
    QStringList entities;
    entities << text(texts[0], {"10 0", "20 40", "30 0", "72 2", "11 0", "21 40", "31 0"})
             << text(texts[1], {"10 40", "20 0", "30 0"})
             << text(texts[2], {"10 220", "20 30", "30 0"}, "Yellow")
             << text(texts[3], {"10 120", "20 80", "30 0", "72 1", "73 3", "11 120", "21 80", "31 0"})
             << text(texts[4], {"10 120", "20 50", "30 0", "72 4", "11 120", "21 50", "31 0"})
             << text(texts[5], {"10 60", "20 20", "30 0", "72 3", "11 100", "21 20", "31 0"})
             << text(texts[6], {"10 110", "20 20", "30 0", "72 5", "11 180", "21 20", "31 0"})
             << text(texts[7], {"10 260", "20 90", "30 0", "72 2", "73 1", "11 260", "21 90", "31 0"})
             << text(texts[8], {"10 100", "20 -10", "30 0"});
    const QByteArray bytes = drawingOf({"0 SECTION", "2 TABLES", "0 TABLE", "2 LAYER", "70 2",
                                        "0 LAYER", "2 0", "70 0", "62 7", "6 CONTINUOUS",
                                        "0 LAYER", "2 Yellow", "70 0", "62 2", "6 CONTINUOUS", "0 ENDTAB", "0 ENDSEC"},
                                       entities);
    const double dpi = 100;
    const double pixelsPerMillimetre = dpi / 25.4;
    const Plotted plot = plotted("edges", bytes, dpi);
    QVERIFY2(plot.failure.isEmpty(), qPrintable(plot.failure));
    for (const QString &value : texts)
        QVERIFY2(plot.text.contains(value), qPrintable(value + " not in: " + plot.text));
    const QImage &page = plot.page;
    // The fitted plot keeps 5 mm off the paper: no ink within 3 mm of its edge.
    const QString border = inkAtTheBorder(page, qRound(3 * pixelsPerMillimetre));
    QVERIFY2(border.isEmpty(), qPrintable(border));
    // The drawing's extents are those of its ink: the texts reach the fitted area's sides.
    const QTransform toPage = modelPlotTransform(bytes, page, dpi);
    const QRectF area = toPage.mapRect(drawingExtents(readBytes(bytes)));
    const QRect ink = inkBox(page);
    const QString seen = QStringLiteral("ink %1,%2 to %3,%4, area %5,%6 to %7,%8")
                             .arg(ink.left()).arg(ink.top()).arg(ink.right()).arg(ink.bottom())
                             .arg(area.left()).arg(area.top()).arg(area.right()).arg(area.bottom());
    const double slack = 1.0 * pixelsPerMillimetre;
    QVERIFY2(qAbs(ink.left() - area.left()) <= slack && qAbs(ink.right() + 1 - area.right()) <= slack
                 && qAbs(ink.top() - area.top()) <= slack && qAbs(ink.bottom() + 1 - area.bottom()) <= slack,
             qPrintable(seen));
}

// A model layout as another program stores it by default: device "Adobe PDF", the paper "A3" that
// the list lacks with its size 420 x 297 mm, the area "Layout", 1:1 in millimetres, unturned, no
// offset. The plot is on A3, the limits at 1:1 from the paper's lower left corner.
void PlotRunTest::storedPageSetupPlotsAsStored()
{
    const QByteArray bytes = dxf({
        "0 SECTION", "2 HEADER", "9 $LIMMIN", "10 0", "20 0", "9 $LIMMAX", "10 420", "20 297", "9 $HANDSEED", "5 40",
        "0 ENDSEC",
        "0 SECTION", "2 TABLES", "0 TABLE", "2 BLOCK_RECORD",
        "0 BLOCK_RECORD", "5 1F", "100 AcDbSymbolTableRecord", "100 AcDbBlockTableRecord", "2 *Model_Space", "340 22",
        "0 ENDTAB", "0 ENDSEC",
        "0 SECTION", "2 ENTITIES",
        "0 LWPOLYLINE", "8 0", "90 4", "70 1", "10 20", "20 20", "10 400", "20 20", "10 400", "20 277", "10 20", "20 277",
        "0 TEXT", "8 0", "10 40", "20 40", "30 0", "40 10", "1 STORED A3",
        "0 ENDSEC",
        "0 SECTION", "2 OBJECTS",
        "0 LAYOUT", "5 22", "330 1A", "100 AcDbPlotSettings", "1 ", "2 Adobe PDF", "4 A3", "6 ",
        "40 7.5", "41 20", "42 7.5", "43 20", "44 420", "45 297", "46 0", "47 0",
        "48 0", "49 0", "140 0", "141 0", "142 1", "143 1", "70 1024", "72 1", "73 0", "74 5", "7 ", "75 16",
        "100 AcDbLayout", "1 Model", "70 1", "71 0", "10 0", "20 0", "11 420", "21 297", "330 1F",
        "0 ENDSEC",
        "0 EOF",
    });
    const double dpi = 100;
    const double pixelsPerMillimetre = dpi / 25.4;
    const Plotted plot = plotted("stored", bytes, dpi);
    QVERIFY2(plot.failure.isEmpty(), qPrintable(plot.failure));
    const QSizeF points = plot.points;
    QVERIFY2(qAbs(points.width() - 420 / 25.4 * 72) < 1 && qAbs(points.height() - 297 / 25.4 * 72) < 1,
             qPrintable(QStringLiteral("%1 x %2 points").arg(points.width()).arg(points.height())));
    QVERIFY2(plot.text.contains("STORED A3"), qPrintable(plot.text));
    const QImage &page = plot.page;
    // A millimetre of paper for a drawing unit, from the paper's lower left corner.
    auto onPage = [&](double x, double y) { return QPointF(x * pixelsPerMillimetre, page.height() - y * pixelsPerMillimetre); };
    for (const QPointF &world : {QPointF(20, 150), QPointF(400, 150), QPointF(200, 20), QPointF(200, 277)})
        QVERIFY2(inkNear(page, onPage(world.x(), world.y()), 2),
                 qPrintable(QStringLiteral("%1,%2").arg(world.x()).arg(world.y())));
    for (const QPointF &world : {QPointF(30, 150), QPointF(390, 150), QPointF(200, 30)})
        QVERIFY2(!inkNear(page, onPage(world.x(), world.y()), 2),
                 qPrintable(QStringLiteral("%1,%2").arg(world.x()).arg(world.y())));
    const QString border = inkAtTheBorder(page, qRound(3 * pixelsPerMillimetre));
    QVERIFY2(border.isEmpty(), qPrintable(border));
}

// A stored Window plot of the drawing's left half, at 1:1 on A3 from the window's lower left
// corner: the right half would lie on the paper too, but the plot shows the window only, its
// square and its text cut off (the text not even in the PDF), the paper there white.
void PlotRunTest::storedWindowPlotsItsAreaOnly()
{
    const QByteArray bytes = dxf({
        "0 SECTION", "2 HEADER", "9 $HANDSEED", "5 40", "0 ENDSEC",
        "0 SECTION", "2 TABLES", "0 TABLE", "2 BLOCK_RECORD",
        "0 BLOCK_RECORD", "5 1F", "100 AcDbSymbolTableRecord", "100 AcDbBlockTableRecord", "2 *Model_Space", "340 22",
        "0 ENDTAB", "0 ENDSEC",
        "0 SECTION", "2 ENTITIES",
        "0 LWPOLYLINE", "8 0", "90 4", "70 1", "10 20", "20 20", "10 180", "20 20", "10 180", "20 277", "10 20", "20 277",
        "0 TEXT", "8 0", "10 40", "20 40", "30 0", "40 10", "1 INSIDE",
        "0 LWPOLYLINE", "8 0", "90 4", "70 1", "10 220", "20 20", "10 400", "20 20", "10 400", "20 277", "10 220", "20 277",
        "0 TEXT", "8 0", "10 240", "20 150", "30 0", "40 10", "1 OUTSIDE WINDOW",
        "0 ENDSEC",
        "0 SECTION", "2 OBJECTS",
        "0 LAYOUT", "5 22", "330 1A", "100 AcDbPlotSettings", "1 ", "2 PDF", "4 A3", "6 ",
        "40 0", "41 0", "42 0", "43 0", "44 420", "45 297", "46 0", "47 0",
        "48 0", "49 0", "140 200", "141 297", "142 1", "143 1", "70 1024", "72 1", "73 0", "74 4", "7 ", "75 16",
        "100 AcDbLayout", "1 Model", "70 1", "71 0", "10 0", "20 0", "11 420", "21 297", "330 1F",
        "0 ENDSEC",
        "0 EOF",
    });
    const double dpi = 100;
    const double pixelsPerMillimetre = dpi / 25.4;
    const Plotted plot = plotted("window", bytes, dpi);
    QVERIFY2(plot.failure.isEmpty(), qPrintable(plot.failure));
    QVERIFY2(plot.text.contains("INSIDE") && !plot.text.contains("OUTSIDE"), qPrintable(plot.text));
    const QImage &page = plot.page;
    auto onPage = [&](double x, double y) { return QPointF(x * pixelsPerMillimetre, page.height() - y * pixelsPerMillimetre); };
    for (const QPointF &world : {QPointF(20, 150), QPointF(180, 150), QPointF(100, 20)})
        QVERIFY2(inkNear(page, onPage(world.x(), world.y()), 2),
                 qPrintable(QStringLiteral("%1,%2").arg(world.x()).arg(world.y())));
    for (const QPointF &world : {QPointF(220, 150), QPointF(400, 150), QPointF(300, 20), QPointF(300, 277)}) {
        QVERIFY2(!inkNear(page, onPage(world.x(), world.y()), 2),
                 qPrintable(QStringLiteral("%1,%2").arg(world.x()).arg(world.y())));
        QCOMPARE(page.pixelColor(onPage(world.x(), world.y()).toPoint()), QColor(Qt::white));
    }
    // Nothing of the text beside the window either.
    QVERIFY(inkBox(page).right() < qRound(205 * pixelsPerMillimetre));
}

// A drawing of another program whose layout's names hold escapes, a line end
// among them: its page setup modified and accepted as shown, then saved, is
// the file as it was, byte for byte, and opens again.
void PlotRunTest::pageSetupAcceptedAsShownSavesTheSameBytes()
{
    const QByteArray bytes = dxf({
        "0 SECTION", "2 HEADER", "9 $ACADVER", "1 AC1015", "9 $DWGCODEPAGE", "3 ANSI_1252", "9 $HANDSEED", "5 40",
        "0 ENDSEC",
        "0 SECTION", "2 TABLES", "0 TABLE", "2 BLOCK_RECORD",
        "0 BLOCK_RECORD", "5 1F", "100 AcDbSymbolTableRecord", "100 AcDbBlockTableRecord", "2 *Model_Space", "340 22",
        "0 ENDTAB", "0 ENDSEC",
        "0 SECTION", "2 ENTITIES",
        "0 TEXT", "5 30", "8 0", "10 40", "20 40", "30 0", "40 10", "1 Caf\\U+00E9 \\U+0416",
        "0 ENDSEC",
        "0 SECTION", "2 OBJECTS",
        "0 LAYOUT", "5 22", "330 1A", "100 AcDbPlotSettings", "1 Blatt\\U+000A1 \\U+00e9", "2 None", "4 A3", "6 ",
        "44 420", "45 297", "70 1024", "72 1", "73 0", "74 1", "7 mono\\U+000D\\U+000A.ctb", "75 0",
        "100 AcDbLayout", "1 Model", "70 1", "71 0", "330 1F",
        "0 ENDSEC",
        "0 EOF",
    });
    QTemporaryDir temp;
    const QString work = temp.filePath("work");
    QVERIFY(temp.isValid() && QDir().mkpath(work));
    QVERIFY(writeFile(work + "/plan.dxf", bytes) && writeFile(work + "/setup.scr", "pagesetup\nqsave\nquit\n"));
    qputenv("QD_PLOT_DRIVER_AS_SHOWN", "1");
    QString output;
    const QString failure = runProgram(temp.filePath("program"), work + "/plan.dxf", work + "/setup.scr",
                                       work + "/history.txt", 0, &output);
    qunsetenv("QD_PLOT_DRIVER_AS_SHOWN");
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const QString history = QString::fromUtf8(contentOf(work + "/history.txt"));
    QVERIFY2(contentOf(work + "/plan.dxf") == bytes, qPrintable(output + history));
    OdDbDatabasePtr saved = readBytes(contentOf(work + "/plan.dxf"));
    OdDbLayoutPtr model = vesk_plot::activeLayout(saved);
    QCOMPARE(qs(model->getPlotSettingsName()), QString::fromUtf8("Blatt\n1 é"));
}

// Five dashed lines whose own linetype scales (group 48) go from 0.25 to 4, in a drawing whose
// $LTSCALE is 10: each line's dashes and gaps are the pattern's millimetres times its own scale.
void PlotRunTest::linetypeScalesLengthenDashes()
{
    const QList<double> scales{0.25, 0.5, 1, 2, 4};
    QStringList entities;
    for (int i = 0; i < scales.size(); ++i)
        entities << QStringList{"0 LINE", "8 0", "6 DASHED", "48 " + QString::number(scales[i]),
                                "10 0", "20 " + QString::number(i * 10), "30 0",
                                "11 200", "21 " + QString::number(i * 10), "31 0"};
    const QByteArray bytes = drawingOf({"0 SECTION", "2 HEADER", "9 $LTSCALE", "40 10", "0 ENDSEC",
                                        "0 SECTION", "2 TABLES", "0 TABLE", "2 LTYPE", "70 1",
                                        "0 LTYPE", "2 DASHED", "70 0", "73 2", "49 2", "74 0", "49 -1", "74 0",
                                        "0 ENDTAB", "0 ENDSEC"},
                                       entities);
    const double dpi = 400;
    const double pixelsPerMillimetre = dpi / 25.4;
    const Plotted plot = plotted("dashes", bytes, dpi);
    QVERIFY2(plot.failure.isEmpty(), qPrintable(plot.failure));
    const QImage &page = plot.page;
    const QTransform toPage = modelPlotTransform(bytes, page, dpi);
    for (int i = 0; i < scales.size(); ++i) {
        const QLineF line(toPage.map(QPointF(10, i * 10)), toPage.map(QPointF(190, i * 10)));
        QVector<double> runs = inkRuns(page, line, 4, 1.0);
        // The first and last runs are cut by where the measure starts and ends.
        runs = runs.mid(1, runs.size() - 2);
        QVERIFY2(runs.size() >= 4, qPrintable(QStringLiteral("scale %1: %2 runs").arg(scales[i]).arg(runs.size())));
        std::vector<double> dashes, gaps;
        for (int k = 0; k < runs.size(); ++k)
            (k % 2 ? dashes : gaps).push_back(runs[k] / pixelsPerMillimetre);
        std::sort(dashes.begin(), dashes.end());
        std::sort(gaps.begin(), gaps.end());
        const double dash = dashes[dashes.size() / 2];
        const double gap = gaps[gaps.size() / 2];
        const QString seen = QStringLiteral("scale %1: dash %2 mm, gap %3 mm").arg(scales[i]).arg(dash).arg(gap);
        QVERIFY2(qAbs(dash - 2 * scales[i]) <= 0.1 + 0.05 * scales[i] && qAbs(gap - scales[i]) <= 0.1 + 0.05 * scales[i],
                 qPrintable(seen));
    }
}

// A drawing of LF lines and then CR LF ones in the ANSI_1252 code page, its
// texts with escapes followed by digits and characters beyond U+FFFF: the
// plot shows each text in its layer's red at its place, and its text is
// taken from the PDF whole, as it reads in the drawing.
void PlotRunTest::plotOfAPiecedCodePageDrawing()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString work = temp.filePath("work");
    QVERIFY(QDir().mkpath(work));
    const QString drawing = work + "/pieced.dxf";
    QVERIFY(writeFile(drawing, pieceddrawing::drawing()));
    const QString script = work + "/plot.scr";
    QVERIFY(writeFile(script, "plot \"\"\nquit\n"));
    const QString failure = runProgram(temp.filePath("program"), drawing, script, work + "/history.txt");
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(contentOf(drawing), pieceddrawing::drawing());

    const QString text = pdfText(work + "/pieced.pdf", 0);
    for (const QString &shown : pieceddrawing::shownTexts())
        QVERIFY2(text.contains(shown), qPrintable(shown + " not in " + text));

    const double dpi = 100;
    const QImage page = renderedPage(work + "/pieced.pdf", 0, dpi);
    QVERIFY(!page.isNull());
    const QTransform toPage = modelPlotTransform(pieceddrawing::drawing(), page, dpi);
    QVERIFY(!toPage.isIdentity());
    for (int i = 0; i < pieceddrawing::shownTexts().size(); ++i) {
        // The start of the text's first letter, a little above its baseline.
        const QPointF at = pieceddrawing::textPosition(i) + QPointF(1.0, pieceddrawing::kTextHeight / 3);
        QVERIFY2(redInkNear(page, toPage.map(at), 8), qPrintable(pieceddrawing::shownTexts()[i]));
    }
    QVERIFY(redInkNear(page, toPage.map(QPointF(50, 0)), 3));
}

QTEST_MAIN(PlotRunTest)
#include "tst_plotrun.moc"
