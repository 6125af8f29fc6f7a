// The real program plots the shipped sample drawing from a script, offscreen:
// the plot dialog is answered by a start-up module as a person would (device
// "PDF", "Save changes to layout" cleared, OK). The PDF beside the drawing shows the drawing when rendered; the
// drawing itself, other suffixes and an existing plot are never written over.
#include "DbTestDrawings.h"
#include "PdfPages.h"
#include "ProgramFolder.h"

#include <veskPlot.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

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

} // namespace

class PlotRunTest : public QObject
{
    Q_OBJECT
private slots:
    void scriptedPlotsHoldTheDrawing();
};

void PlotRunTest::scriptedPlotsHoldTheDrawing()
{
    const QString bin = qEnvironmentVariable("QD_BIN_DIR");
    QVERIFY2(QFile::exists(bin + "/quadrel"), qPrintable(bin));
    QTemporaryDir temp;
    QVERIFY(temp.isValid());

    // The program's folder with the driver among its start-up modules.
    const QString folder = temp.filePath("program");
    QVERIFY(fillProgramFolder(bin, folder, {QStringLiteral("quadrel.ini")}));
    QVERIFY(addStartupModule(folder, QStringLiteral(PLOT_DRIVER_DIR "/tstPlotDriver.dll")));

    const QString work = temp.filePath("work");
    QVERIFY(QDir().mkpath(work));
    const QByteArray sampleBytes = contentOf(qEnvironmentVariable("QD_SOURCE_DIR") + "/drawings/sample.dxf");
    QVERIFY(!sampleBytes.isEmpty());
    const QString drawing = work + "/sample.dxf";
    QVERIFY(writeFile(drawing, sampleBytes));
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

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QD_MESSAGE_LOG", folder + "/messages.log");
    env.insert("QD_PLOT_HISTORY", work + "/history.txt");
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(folder);
    process.start(folder + "/quadrel", {drawing, "/b", script});
    QVERIFY(process.waitForStarted(30000));
    if (!process.waitForFinished(180000)) {
        process.kill();
        process.waitForFinished();
        QFAIL(qPrintable("the program did not end: " + QString::fromLocal8Bit(process.readAll())));
    }
    const QString output = QString::fromLocal8Bit(process.readAll());
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, qPrintable(output));

    const QString history = QString::fromUtf8(contentOf(work + "/history.txt"));
    QVERIFY2(history.contains(QStringLiteral("Plotted to %1/sample.pdf").arg(work)), qPrintable(history));
    QVERIFY2(history.contains(QStringLiteral("Plotted to %1/sheet.pdf").arg(work)), qPrintable(history));
    QCOMPARE(history.count(QStringLiteral("is no PDF file name")), 2);
    QCOMPARE(history.count(QStringLiteral("Plotted to")), 2);
    QVERIFY2(history.contains(QStringLiteral("%1/sample.pdf exists; a run without a person to ask never replaces it").arg(work)),
             qPrintable(history));
    QVERIFY(contentOf(folder + "/messages.log").contains("exists already"));
    // The drawing is untouched, and no other file was written.
    QCOMPARE(contentOf(drawing), sampleBytes);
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
    OdDbDatabasePtr sample = readBytes(sampleBytes);
    OdDbLayoutPtr model = vesk_plot::activeLayout(sample);
    QVERIFY(!model.isNull());
    const QTransform toPage = vesk_plot::plotTransform(*model, vesk_plot::plotArea(*model, sample),
                                                       QRectF(QPointF(0, 0), QSizeF(page.size())), dpi);
    for (const QPointF &world : {QPointF(35, 40), QPointF(25, 40), QPointF(30, 45), QPointF(60, 30), QPointF(85, 40)})
        QVERIFY2(inkNear(page, toPage.map(world), 3), qPrintable(QStringLiteral("%1,%2").arg(world.x()).arg(world.y())));
    for (const QPointF &world : {QPointF(30, 40), QPointF(45, 62)})
        QVERIFY2(!inkNear(page, toPage.map(world), 1), qPrintable(QStringLiteral("%1,%2").arg(world.x()).arg(world.y())));
}

QTEST_MAIN(PlotRunTest)
#include "tst_plotrun.moc"
