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
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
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

} // namespace

class PlotRunTest : public QObject
{
    Q_OBJECT
private slots:
    void scriptedPlotsHoldTheDrawing();
    void plotOntoAFullDisk();
    void plotDrawsLineweightsAndDashes();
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
                                             "plot \"%1/sample.dxf\"\n"
                                             "plot \"%1/notes.TXT\"\n"
                                             "plot \"\"\n"
                                             "tstplothistory\n"
                                             "quit\n")
                                  .arg(work)
                                  .toUtf8()));

    // The plots that wrote nothing are failures of the run: named at its end, exit code 2.
    QString output;
    const QString failure = runProgram(folder, drawing, script, work + "/history.txt", 2, &output);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(output.count(QStringLiteral("\nFailed: ")), 3);
    QVERIFY2(output.contains(QStringLiteral("Failed: %1/sample.pdf exists; a run without a person to ask never replaces it").arg(work)),
             qPrintable(output));

    const QString history = QString::fromUtf8(contentOf(work + "/history.txt"));
    QVERIFY2(history.contains(QStringLiteral("Plotted to %1/sample.pdf").arg(work)), qPrintable(history));
    QVERIFY2(history.contains(QStringLiteral("Plotted to %1/sheet.pdf").arg(work)), qPrintable(history));
    QCOMPARE(history.count(QStringLiteral("is no PDF file name")), 2);
    QCOMPARE(history.count(QStringLiteral("Plotted to")), 2);
    QVERIFY2(history.contains(QStringLiteral("%1/sample.pdf exists; a run without a person to ask never replaces it").arg(work)),
             qPrintable(history));
    QVERIFY(contentOf(folder + "/messages.log").contains("exists already"));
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
    const QTransform toPage = samplePlotTransform(page, dpi, pieceddrawing::drawing());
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
