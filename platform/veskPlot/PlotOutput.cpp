#include "PlotOutput.h"

#include <DbDatabase.h>
#include <DbLayout.h>
#include <DrawingPainter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryFile>

#include <cstdio>

namespace vesk_plot {

namespace {

QMutex g_hookMutex;
CurrentDrawingProvider g_drawingProvider;
ViewUpdateHandler g_viewUpdateHandler;

const double kMillimetresPerInch = 25.4;

bool isLandscape(const OdDbPlotSettings &settings)
{
    const OdDbPlotSettings::PlotRotation rotation = settings.plotRotation();
    return rotation == OdDbPlotSettings::k90degrees || rotation == OdDbPlotSettings::k270degrees;
}

bool isUpsideDown(const OdDbPlotSettings &settings)
{
    const OdDbPlotSettings::PlotRotation rotation = settings.plotRotation();
    return rotation == OdDbPlotSettings::k180degrees || rotation == OdDbPlotSettings::k270degrees;
}

} // namespace

const QVector<PaperSize> &standardPapers()
{
    static const QVector<PaperSize> papers = {
        {QStringLiteral("ISO_A4_(210.00_x_297.00_MM)"), 210.0, 297.0},
        {QStringLiteral("ISO_A3_(297.00_x_420.00_MM)"), 297.0, 420.0},
        {QStringLiteral("ISO_A2_(420.00_x_594.00_MM)"), 420.0, 594.0},
        {QStringLiteral("ISO_A1_(594.00_x_841.00_MM)"), 594.0, 841.0},
        {QStringLiteral("ISO_A0_(841.00_x_1189.00_MM)"), 841.0, 1189.0},
        {QStringLiteral("Letter_(8.50_x_11.00_Inches)"), 215.9, 279.4},
        {QStringLiteral("Legal_(8.50_x_14.00_Inches)"), 215.9, 355.6},
        {QStringLiteral("Tabloid_(11.00_x_17.00_Inches)"), 279.4, 431.8},
    };
    return papers;
}

QString paperDisplayName(const QString &canonicalName)
{
    QString name = canonicalName;
    return name.replace(QLatin1Char('_'), QLatin1Char(' '));
}

QString noDeviceName()
{
    return QStringLiteral("None");
}

QString pdfDeviceName()
{
    return QStringLiteral("PDF");
}

QStringList plotDevices()
{
    return {noDeviceName(), pdfDeviceName()};
}

QString toQString(const OdString &text)
{
    return QString::fromStdWString(text.str());
}

OdString toOdString(const QString &text)
{
    return OdString(text.toStdWString());
}

void setUpPrinter(QPrinter &printer, const OdDbPlotSettings &settings)
{
    double width = 0.0;
    double height = 0.0;
    settings.getPlotPaperSize(width, height);
    const QPageSize size(QSizeF(width, height), QPageSize::Millimeter, paperDisplayName(toQString(settings.getCanonicalMediaName())),
                         QPageSize::ExactMatch);
    printer.setPageLayout(QPageLayout(size, isLandscape(settings) ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    printer.setFullPage(true);
}

QRectF plotArea(const OdDbPlotSettings &settings)
{
    OdDbDatabase *database = settings.database();
    if (!database)
        return QRectF();
    if (settings.plotType() == OdDbPlotSettings::kLimits) {
        const OdDxfTagList low = database->headerVariable(OdString(L"$LIMMIN"));
        const OdDxfTagList high = database->headerVariable(OdString(L"$LIMMAX"));
        if (odDxfFind(low, 10) >= 0 && odDxfFind(high, 10) >= 0) {
            const OdGePoint3d a = odDxfPoint(low, 10);
            const OdGePoint3d b = odDxfPoint(high, 10);
            const QRectF limits = QRectF(QPointF(a.x, a.y), QPointF(b.x, b.y)).normalized();
            if (limits.width() > 0 && limits.height() > 0)
                return limits;
        }
    }
    return drawingExtents(database);
}

QTransform plotTransform(const OdDbPlotSettings &settings, const QRectF &area, const QRectF &pageRect, double dpi)
{
    QTransform transform;
    if (settings.isScaleToFit() || area.isNull()) {
        transform = fitTransform(area, pageRect, 0.0);
    } else {
        double numerator = 1.0;
        double denominator = 1.0;
        settings.getCustomPrintScale(numerator, denominator);
        const double paperUnit = settings.plotPaperUnits() == OdDbPlotSettings::kInches ? kMillimetresPerInch : 1.0;
        const double scale = numerator / denominator * paperUnit * dpi / kMillimetresPerInch;
        // World y points up, device y down.
        QPointF anchorWorld(area.left(), area.top());
        QPointF anchorDevice(pageRect.left(), pageRect.bottom());
        if (settings.plotCentered()) {
            anchorWorld = area.center();
            anchorDevice = pageRect.center();
        }
        transform = QTransform(scale, 0, 0, -scale, anchorDevice.x() - scale * anchorWorld.x(),
                               anchorDevice.y() + scale * anchorWorld.y());
    }
    if (isUpsideDown(settings)) {
        const QPointF centre = pageRect.center();
        transform *= QTransform().translate(centre.x(), centre.y()).rotate(180).translate(-centre.x(), -centre.y());
    }
    return transform;
}

void paintSheet(QPainter &painter, QPrinter &printer, const OdDbPlotSettings &settings)
{
    const QRectF page = printer.pageLayout().fullRectPixels(printer.resolution());
    OdDbDatabase *database = settings.database();
    if (!database) {
        painter.fillRect(page, Qt::white);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.save();
    painter.setClipRect(page);
    paintDrawing(painter, database, plotTransform(settings, plotArea(settings), page, printer.resolution()), Qt::white);
    painter.restore();
}

bool plotToPdf(const QVector<const OdDbPlotSettings *> &sheets, const QString &fileName, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (sheets.isEmpty())
        return fail(QStringLiteral("There is nothing to plot."));
    if (fileName.isEmpty())
        return fail(QStringLiteral("No file name was given for the plot."));
    const QFileInfo target(fileName);
    if (target.isDir())
        return fail(QStringLiteral("%1 is a folder.").arg(QDir::toNativeSeparators(fileName)));
    if (!target.dir().exists())
        return fail(QStringLiteral("The folder %1 does not exist.").arg(QDir::toNativeSeparators(target.absolutePath())));

    // The name is taken now so that no other plot writes to it; the printer
    // writes the file itself under that name.
    QTemporaryFile part(target.absoluteFilePath() + QStringLiteral(".XXXXXX.part"));
    if (!part.open())
        return fail(QStringLiteral("Cannot write into the folder %1: %2")
                        .arg(QDir::toNativeSeparators(target.absolutePath()), part.errorString()));
    part.close();

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(part.fileName());
    printer.setDocName(target.completeBaseName());
    setUpPrinter(printer, *sheets.front());
    QPainter painter;
    if (!painter.begin(&printer))
        return fail(QStringLiteral("Cannot write the plot file %1.").arg(QDir::toNativeSeparators(part.fileName())));
    for (int i = 0; i < sheets.size(); ++i) {
        if (i > 0) {
            setUpPrinter(printer, *sheets[i]);
            printer.newPage();
        }
        paintSheet(painter, printer, *sheets[i]);
    }
    if (!painter.end() || QFileInfo(part.fileName()).size() == 0)
        return fail(QStringLiteral("The plot file %1 could not be completed.").arg(QDir::toNativeSeparators(fileName)));
    // rename() replaces an existing file in one step.
    if (std::rename(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        return fail(QStringLiteral("Cannot replace %1.").arg(QDir::toNativeSeparators(fileName)));
    part.setAutoRemove(false);
    return true;
}

QString defaultPlotFileName(const OdDbPlotSettings &settings)
{
    OdDbDatabase *database = settings.database();
    const QString drawing = database ? toQString(database->getFilename()) : QString();
    const QFileInfo info(drawing);
    const QString folder = drawing.isEmpty() ? QDir::homePath() : info.absolutePath();
    QString base = drawing.isEmpty() ? QStringLiteral("Drawing") : info.completeBaseName();
    OdDbLayoutPtr layout = OdDbLayout::cast(&settings);
    if (!layout.isNull() && !layout->isModelLayout())
        base += QLatin1Char('-') + toQString(layout->getLayoutName());
    return QDir(folder).filePath(base + QStringLiteral(".pdf"));
}

OdDbLayoutPtr activeLayout(OdDbDatabase *database)
{
    if (!database)
        return OdDbLayoutPtr();
    OdDbBlockTableRecordPtr space = OdDbBlockTableRecord::cast(database->getActiveLayoutBTRId().openObject());
    return space.isNull() ? OdDbLayoutPtr() : OdDbLayout::cast(space->getLayoutId().openObject());
}

void setCurrentDrawingProvider(CurrentDrawingProvider provider)
{
    QMutexLocker lock(&g_hookMutex);
    g_drawingProvider = std::move(provider);
}

OdDbDatabase *currentDrawing()
{
    CurrentDrawingProvider provider;
    {
        QMutexLocker lock(&g_hookMutex);
        provider = g_drawingProvider;
    }
    return provider ? provider() : nullptr;
}

void setViewUpdateHandler(ViewUpdateHandler handler)
{
    QMutexLocker lock(&g_hookMutex);
    g_viewUpdateHandler = std::move(handler);
}

void updateViews(OdDbDatabase *database)
{
    ViewUpdateHandler handler;
    {
        QMutexLocker lock(&g_hookMutex);
        handler = g_viewUpdateHandler;
    }
    if (handler && database)
        handler(database);
}

} // namespace vesk_plot
