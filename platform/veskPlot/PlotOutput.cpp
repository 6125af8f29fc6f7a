#include "PlotOutput.h"
#include "PdfTextMaps.h"

#include <DbDatabase.h>
#include <DbLayout.h>
#include <DrawingPainter.h>

#include <FileNameBytes.h>
#include <OdPendingFile.h>
#include <OdPublishWatch.h>
#include <QVeskMessageBox.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk_plot {

namespace {

QMutex g_hookMutex;
// The file mayReplace last agreed to replace on this thread, by the name it
// was asked for and the name it is written at: a plot replaces that file only.
thread_local QString t_askedName;
thread_local QString t_acceptedName;
thread_local OdFileState t_acceptedFile;
CurrentDrawingProvider g_drawingProvider;
OpenDrawingOfFile g_openDrawingOfFile;
ViewUpdateHandler g_viewUpdateHandler;
PlotProgressHandler g_progressHandler;

const double kMillimetresPerInch = 25.4;
// A plot fitted to the paper keeps this far from the paper's edges, so that
// lines on the plot area's border are drawn whole, not cut by the page.
const double kFitMarginMillimetres = 5.0;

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

// Millimetres per paper unit of the settings; pixels count as millimetres.
double paperUnitMillimetres(const OdDbPlotSettings &settings)
{
    return settings.plotPaperUnits() == OdDbPlotSettings::kInches ? kMillimetresPerInch : 1.0;
}

PlotProgressHandler progressHandler()
{
    QMutexLocker lock(&g_hookMutex);
    return g_progressHandler;
}

// Tells the progress handler of a plot of `sheets` sheets its start, and its end however the plot ends.
class ProgressReport
{
public:
    explicit ProgressReport(int sheets) : m_handler(progressHandler()), m_sheets(sheets) { step(0); }
    ~ProgressReport() { step(-1); }
    void step(int done)
    {
        if (m_handler)
            m_handler(done, m_sheets);
    }

private:
    PlotProgressHandler m_handler;
    int m_sheets;
};

// The texts of the sheets' drawings that hold characters beyond U+FFFF, one after the other.
QString textsBeyondBmp(const QVector<const OdDbPlotSettings *> &sheets, OdDbDatabase *drawing)
{
    QString texts;
    QVector<OdDbDatabase *> seen;
    for (const OdDbPlotSettings *sheet : sheets) {
        OdDbDatabase *database = drawing ? drawing : sheet->database();
        if (seen.contains(database))
            continue;
        seen.push_back(database);
        for (int i = 0; i < database->numEntities(); ++i) {
            const OdSmartPtr<OdDbText> text = OdDbText::cast(database->entityAt(i).get());
            const QString string = text.isNull() ? QString() : QString::fromStdWString(text->textString().str());
            if (needsTextMapsCompleted(string))
                texts += string;
        }
    }
    return texts;
}

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// A new file written out of sight beside its target (OdPendingFile): every
// write is checked to the last byte and the end flushes it to the disk before
// it takes the target's name, so that a full disk or a file size limit is seen
// and a kill leaves nothing behind. Qt's PDF engine ignores failed writes; this
// device remembers the first one and refuses everything after it.
class CheckedFile : public QIODevice
{
public:
    // Makes the file for `target`, with mode 0666 less the umask.
    bool create(const QString &target)
    {
        if (m_file.create(QFile::encodeName(target).toStdString(), 0666) < 0) {
            m_errno = errno;
            return false;
        }
        return open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    // Flushes the file to the disk and gives it the target's name: over what
    // has the name when `replacing`, else only where no file has it. False when
    // a write, the flush or the naming failed; the file is gone then.
    bool finish(bool replacing)
    {
        if (!m_file.isActive())
            return false;
        if (m_errno == 0)
            m_errno = replacing ? m_file.replace(true) : m_file.publish(true);
        m_file.discard();
        close();
        m_done = m_errno == 0;
        return m_done;
    }
    // Why create or finish failed: what the file says where its errno alone
    // does not (every hidden name beside the target taken), else the errno's text.
    QString reason() const
    {
        return m_file.failure().empty() ? QString::fromLocal8Bit(std::strerror(m_errno))
                                        : QString::fromLocal8Bit(m_file.failure().c_str());
    }
    // Whether finish gave the file the target's name.
    bool isDone() const { return m_done; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override
    {
        if (!m_file.isActive() || m_errno != 0)
            return -1;
        qint64 done = 0;
        while (done < length) {
            const ssize_t written = ::write(m_file.handle(), data + done, size_t(length - done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                m_errno = written < 0 ? errno : ENOSPC;
                return -1;
            }
            done += written;
        }
        return done;
    }

private:
    OdPendingFile m_file;
    int m_errno = 0;
    bool m_done = false;
};

// The file a plot to `path` writes: symbolic links followed to the name they
// lead to, as a drawing is saved through them; that name also when nothing is
// there yet. `path` itself when it is no link (or after the system's limit of links).
QString linkTarget(const QString &path)
{
    QString current = QFileInfo(path).absoluteFilePath();
    for (int hop = 0; hop < 40; ++hop) {
        const QFileInfo link(current);
        if (!link.isSymLink())
            break;
        current = link.symLinkTarget();
    }
    return current;
}

// Refuses the rename of a plot over a file other than the one agreed to be
// replaced: one that another program put at the name, or wrote, meanwhile.
// The file is never read for it, so its inode, size, modification and change
// time decide: a rewrite of the same size whose times were put back changes
// only the change time, as a change of its mode or owner does.
class PlotWatch : public OdPublishWatch
{
public:
    explicit PlotWatch(const OdFileState &accepted) : m_accepted(accepted) {}
    int beforePublish(const std::string &target, int, bool replacing, const std::string &) override
    {
        if (!replacing)
            return 0; // a new name is taken only where nothing stands
        const OdFileState now = odFileStateAt(target);
        if (now.exists && !odUnchangedFile(m_accepted, now)) {
            m_refused = true;
            return ECANCELED;
        }
        return 0;
    }
    void published(const std::string &, int, const struct stat &) override {}
    bool refused() const { return m_refused; }

private:
    OdFileState m_accepted;
    bool m_refused = false;
};

bool sameFile(const QString &a, const QString &b)
{
    struct stat first;
    struct stat second;
    if (::stat(QFile::encodeName(a).constData(), &first) != 0 || ::stat(QFile::encodeName(b).constData(), &second) != 0)
        return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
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
    return fileNameFromOd(text);
}

OdString toOdString(const QString &text)
{
    return fileNameToOd(text);
}

namespace {

// The largest page a PDF file holds: 200 inches a side.
const double kLargestPaperMillimetres = 200 * kMillimetresPerInch;

// The paper's size in millimetres as it lies unturned: the size the settings
// store, else that of the standard paper they name. False for a paper
// without either, or larger than a PDF page can be; it is plotted on the
// default sheet.
bool paperSizeOf(const OdDbPlotSettings &settings, double &width, double &height)
{
    settings.getPlotPaperSize(width, height);
    if (settings.hasPlotPaperSize()) {
        if (width <= kLargestPaperMillimetres && height <= kLargestPaperMillimetres)
            return true;
        // The default sheet, ISO A4 portrait.
        width = standardPapers().front().width;
        height = standardPapers().front().height;
        return false;
    }
    const QString name = toQString(settings.getCanonicalMediaName());
    for (const PaperSize &paper : standardPapers()) {
        if (paper.canonicalName == name) {
            width = paper.width;
            height = paper.height;
            return true;
        }
    }
    return false;
}

} // namespace

QPageLayout pageLayoutOf(const OdDbPlotSettings &settings)
{
    double width = 0.0;
    double height = 0.0;
    paperSizeOf(settings, width, height);
    const QPageSize size(QSizeF(width, height), QPageSize::Millimeter, paperDisplayName(toQString(settings.getCanonicalMediaName())),
                         QPageSize::ExactMatch);
    return QPageLayout(size, isLandscape(settings) ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void setUpPrinter(QPrinter &printer, const OdDbPlotSettings &settings)
{
    printer.setPageLayout(pageLayoutOf(settings));
    printer.setFullPage(true);
}

namespace {

// The drawing's limits ($LIMMIN and $LIMMAX); false without both or without an area.
bool drawingLimits(OdDbDatabase *database, QRectF &limits)
{
    const OdDxfTagList low = database->headerVariable(OdString(L"$LIMMIN"));
    const OdDxfTagList high = database->headerVariable(OdString(L"$LIMMAX"));
    if (odDxfFind(low, 10) < 0 || odDxfFind(high, 10) < 0)
        return false;
    const OdGePoint3d a = odDxfPoint(low, 10);
    const OdGePoint3d b = odDxfPoint(high, 10);
    limits = QRectF(QPointF(a.x, a.y), QPointF(b.x, b.y)).normalized();
    return limits.width() > 0 && limits.height() > 0 && std::isfinite(limits.width()) && std::isfinite(limits.height());
}

// The area the settings store, in the drawing `database` (none: what the
// settings alone tell), into `area` when given: the limits for "Limits" and,
// in the model, for "Layout"; the window for "Window"; else the extents.
// False where this layout cannot have the area or the drawing does not give it.
bool storedArea(const OdDbPlotSettings &settings, OdDbDatabase *database, QRectF *area)
{
    QRectF box;
    const bool model = settings.modelType();
    switch (settings.plotType()) {
    case OdDbPlotSettings::kLimits:
    case OdDbPlotSettings::kLayout:
        if (!model && settings.plotType() == OdDbPlotSettings::kLimits)
            return false;
        if (model) {
            if (database && !drawingLimits(database, box))
                return false;
            if (area)
                *area = box;
            return true;
        }
        break;
    case OdDbPlotSettings::kWindow: {
        double xmin = 0.0, ymin = 0.0, xmax = 0.0, ymax = 0.0;
        settings.getPlotWindowArea(xmin, ymin, xmax, ymax);
        box = QRectF(QPointF(xmin, ymin), QPointF(xmax, ymax));
        if (!(xmax > xmin && ymax > ymin && std::isfinite(box.width()) && std::isfinite(box.height())))
            return false;
        if (area)
            *area = box;
        return true;
    }
    case OdDbPlotSettings::kView:
        if (settings.getPlotViewName().isEmpty())
            return false;
        break;
    default:
        break;
    }
    if (area && database)
        *area = drawingExtents(database);
    return true;
}

// Whether a plot of the settings shows their area only, cut at its edges:
// "Limits" and "Window" (and the model's "Layout", its limits) plotted as stored.
bool cutsToArea(const OdDbPlotSettings &settings, OdDbDatabase *database)
{
    const OdDbPlotSettings::PlotType type = settings.plotType();
    const bool limits = type == OdDbPlotSettings::kLimits || (type == OdDbPlotSettings::kLayout && settings.modelType());
    return (limits || type == OdDbPlotSettings::kWindow) && plotsAsStored(settings, database);
}

} // namespace

bool plotsAsStored(const OdDbPlotSettings &settings, OdDbDatabase *drawing)
{
    double width = 0.0;
    double height = 0.0;
    return paperSizeOf(settings, width, height) && storedArea(settings, drawing ? drawing : settings.database(), nullptr);
}

QRectF plotArea(const OdDbPlotSettings &settings, OdDbDatabase *drawing)
{
    OdDbDatabase *database = drawing ? drawing : settings.database();
    if (!database)
        return QRectF();
    double width = 0.0;
    double height = 0.0;
    QRectF area;
    if (paperSizeOf(settings, width, height) && storedArea(settings, database, &area))
        return area;
    return drawingExtents(database);
}

QTransform plotTransform(const OdDbPlotSettings &settings, const QRectF &area, const QRectF &pageRect, double dpi,
                         OdDbDatabase *drawing)
{
    QTransform transform;
    if (settings.isScaleToFit() || area.isNull() || !plotsAsStored(settings, drawing)) {
        transform = fitTransform(area, pageRect, kFitMarginMillimetres * dpi / kMillimetresPerInch);
    } else {
        double numerator = 1.0;
        double denominator = 1.0;
        settings.getCustomPrintScale(numerator, denominator);
        const double paperUnit = paperUnitMillimetres(settings);
        const double scale = numerator / denominator * paperUnit * dpi / kMillimetresPerInch;
        // World y points up, device y down.
        QPointF anchorWorld(area.left(), area.top());
        QPointF anchorDevice(pageRect.left(), pageRect.bottom());
        if (settings.plotCentered()) {
            anchorWorld = area.center();
            anchorDevice = pageRect.center();
        } else {
            // The offset is kept in millimetres along the paper as it lies
            // unturned: on a page turned by 90 degrees its parts trade places.
            double x = 0.0;
            double y = 0.0;
            settings.getPlotOrigin(x, y);
            if (isLandscape(settings))
                std::swap(x, y);
            const double unitsPerMillimetre = dpi / kMillimetresPerInch;
            if (std::isfinite(x) && std::isfinite(y))
                anchorDevice += QPointF(x * unitsPerMillimetre, -y * unitsPerMillimetre);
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

PaperPens plotPens(const OdDbPlotSettings &settings, const QTransform &worldToDevice, double dpi)
{
    PaperPens pens;
    pens.unitsPerMillimetre = dpi / kMillimetresPerInch;
    // Plot styles are printed with the lineweights (the plot dialog shows both checked).
    pens.lineweights = settings.printLineweights() || settings.plotPlotStyles();
    if (settings.scaleLineweights() && !settings.modelType()) {
        // Paper units per drawing unit, as the custom scale gives it. A fitted plot shows no
        // scale: it comes out in millimetres, so that the paper units leave its page alone.
        const double paperUnit = settings.isScaleToFit() ? 1.0 : paperUnitMillimetres(settings);
        const double scale = std::sqrt(std::fabs(worldToDevice.determinant())) / pens.unitsPerMillimetre / paperUnit;
        if (scale > 0 && std::isfinite(scale))
            pens.lineweightScale = scale;
    }
    return pens;
}

void paintSheet(QPainter &painter, QPrinter &printer, const OdDbPlotSettings &settings)
{
    paintSheet(painter, printer.pageLayout().fullRectPixels(printer.resolution()), printer.resolution(), settings);
}

bool paintSheet(QPainter &painter, const QRectF &page, double dpi, const OdDbPlotSettings &settings,
                OdDbDatabase *drawing)
{
    OdDbDatabase *database = drawing ? drawing : settings.database();
    if (!database) {
        painter.fillRect(page, Qt::white);
        return true;
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.save();
    painter.setClipRect(page);
    const QRectF area = plotArea(settings, database);
    const QTransform worldToDevice = plotTransform(settings, area, page, dpi, database);
    if (cutsToArea(settings, database)) {
        // The paper around the area stays white. The clip is the area's part
        // of the page: a clip is kept in device integers, which an area
        // reaching far beyond the page would overflow.
        painter.fillRect(page, Qt::white);
        const QRectF cut = worldToDevice.mapRect(area);
        painter.setClipRect(QRectF(QPointF(std::fmax(cut.left(), page.left()), std::fmax(cut.top(), page.top())),
                                   QPointF(std::fmin(cut.right(), page.right()), std::fmin(cut.bottom(), page.bottom()))),
                            Qt::IntersectClip);
    }
    const bool whole = paintDrawing(painter, database, worldToDevice, Qt::white, plotPens(settings, worldToDevice, dpi));
    painter.restore();
    return whole;
}

bool plotToPdf(const QVector<const OdDbPlotSettings *> &sheets, const QString &fileName, QString *error,
               OdDbDatabase *drawing)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // What mayReplace agreed to, for a plot to that name only.
    const QString askedName = t_askedName == QFileInfo(fileName).absoluteFilePath() ? t_acceptedName : QString();
    t_askedName.clear();
    t_acceptedName.clear();
    if (sheets.isEmpty())
        return fail(QStringLiteral("There is nothing to plot."));
    for (const OdDbPlotSettings *sheet : sheets)
        if (!sheet || !(drawing || sheet->database()))
            return fail(QStringLiteral("A sheet without a drawing cannot be plotted."));
    if (fileName.isEmpty())
        return fail(QStringLiteral("No file name was given for the plot."));
    const QFileInfo target(linkTarget(fileName));
    // The answer was about the file the name led to then: a link put at the
    // name since, or changed, leads to a file nobody agreed to replace.
    if (!askedName.isEmpty() && askedName != target.absoluteFilePath())
        return fail(QStringLiteral("%1 leads elsewhere since it was asked about: to %2, not to %3; nothing was plotted.")
                        .arg(nativePath(fileName), nativePath(target.absoluteFilePath()), nativePath(askedName)));
    if (target.isDir())
        return fail(QStringLiteral("%1 is a folder.").arg(nativePath(fileName)));
    if (!target.dir().exists())
        return fail(QStringLiteral("The folder %1 does not exist.").arg(nativePath(target.absolutePath())));
    const QString open = openDrawingOfFile(target.absoluteFilePath());
    if (!open.isEmpty())
        return fail(QStringLiteral("%1 is the file of the open drawing \"%2\"; a plot never replaces it.")
                        .arg(nativePath(fileName), open));

    // The plot goes to a new file beside the target, which is replaced only
    // once every byte of the plot is on the disk. A name at which nothing stood
    // is not taken from a file that someone else makes there meanwhile.
    struct stat st;
    const QByteArray targetName = QFile::encodeName(target.absoluteFilePath());
    const bool replacing = ::lstat(targetName.constData(), &st) == 0;
    // The file replaced is the one the user agreed to replace, else the one
    // there now; it is checked once more right before the plot takes its name.
    OdFileState accepted = askedName.isEmpty() ? odFileStateAt(targetName.toStdString()) : t_acceptedFile;
    CheckedFile file;
    if (!file.create(target.absoluteFilePath()))
        return fail(QStringLiteral("Cannot write into the folder %1: %2").arg(nativePath(target.absolutePath()), file.reason()));
    bool written = false;
    bool cancelled = false;
    {
        ProgressReport progress(sheets.size());
        // A plot whose texts have characters beyond U+FFFF is made in memory
        // first, so that the text maps of its fonts can be completed.
        const QString beyondBmp = textsBeyondBmp(sheets, drawing);
        QBuffer made;
        if (!beyondBmp.isEmpty())
            made.open(QIODevice::WriteOnly);
        QPdfWriter pdf(beyondBmp.isEmpty() ? static_cast<QIODevice *>(&file) : &made);
        pdf.setTitle(QFileInfo(fileName).completeBaseName());
        pdf.setCreator(QStringLiteral("Quadrel"));
        pdf.setPageLayout(pageLayoutOf(*sheets.front()));
        QPainter painter;
        if (painter.begin(&pdf)) {
            for (int i = 0; i < sheets.size(); ++i) {
                if (i > 0) {
                    pdf.setPageLayout(pageLayoutOf(*sheets[i]));
                    pdf.newPage();
                }
                if (!paintSheet(painter, pdf.pageLayout().fullRectPixels(pdf.resolution()), pdf.resolution(),
                                *sheets[i], drawing)) {
                    cancelled = true;
                    break;
                }
                progress.step(i + 1);
            }
            const QFont font = painter.font();
            written = painter.end() && !cancelled;
            if (written && made.isOpen()) {
                const QByteArray bytes = withCompletedTextMaps(made.data(), beyondBmp, font);
                file.write(bytes);
            }
        }
    }
    if (cancelled)
        return fail(QStringLiteral("The plot to %1 was cancelled; nothing was written.").arg(nativePath(fileName)));
    // A plot that was not drawn whole goes with `file`.
    PlotWatch watch(accepted);
    if (written && !file.finish(replacing) && watch.refused())
        return fail(QStringLiteral("%1 was changed by another program while the plot was written; it was kept, and "
                                   "nothing was plotted.")
                        .arg(nativePath(fileName)));
    if (!written || !file.isDone())
        return fail(QStringLiteral("The plot file %1 could not be written (%2); nothing was replaced.")
                        .arg(nativePath(fileName), written ? file.reason() : QStringLiteral("the page could not be drawn")));
    return true;
}

QString plotFileName(const QString &typed, OdDbDatabase *drawing, QString *error)
{
    auto refuse = [error](const QString &why) {
        if (error)
            *error = why;
        return QString();
    };
    if (typed.isEmpty())
        return refuse(QStringLiteral("No file name was given for the plot."));
    // Named in full wherever it is named; blanks at either end belong to the name.
    QString name = absoluteFileName(QDir::fromNativeSeparators(typed));
    // "sub/" would become the hidden "sub/.pdf".
    if (QFileInfo(name).fileName().isEmpty())
        return refuse(QStringLiteral("%1 names a folder, not a file; nothing was plotted.").arg(nativePath(name)));
    const QString suffix = QFileInfo(name).suffix();
    if (suffix.isEmpty() && !name.endsWith(QLatin1Char('.')))
        name += QStringLiteral(".pdf");
    else if (suffix.compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0)
        return refuse(QStringLiteral("%1 is no PDF file name; a plot is written only to a file ending in \".pdf\".")
                          .arg(nativePath(name)));
    const QFileInfo info(name);
    // The plot is written through the platform, which names files in UTF-8.
    if (hasBytesNotUtf8(info.absoluteFilePath()))
        return refuse(QStringLiteral("%1: %2; nothing was plotted.")
                          .arg(printableFileName(nativePath(name)), notUtf8Reason(info.absoluteFilePath())));
    const QString drawingFile = drawing ? toQString(drawing->getFilename()) : QString();
    if (!drawingFile.isEmpty()
        && (QFileInfo(drawingFile).absoluteFilePath() == info.absoluteFilePath() || sameFile(drawingFile, name)))
        return refuse(QStringLiteral("%1 is the drawing's own file; a plot never replaces it.").arg(nativePath(name)));
    const QString open = openDrawingOfFile(info.absoluteFilePath());
    if (!open.isEmpty())
        return refuse(QStringLiteral("%1 is the file of the open drawing \"%2\"; a plot never replaces it.")
                          .arg(nativePath(name), open));
    if (info.exists() && !info.isFile())
        return refuse(QStringLiteral("%1 exists and is no regular file; nothing was plotted.").arg(nativePath(name)));
    return name;
}

bool mayReplace(const QString &fileName, QWidget *parent, const QString &title, QString *error)
{
    // The answer is about the file there now: the plot replaces only that.
    t_askedName = QFileInfo(fileName).absoluteFilePath();
    t_acceptedName = QFileInfo(linkTarget(fileName)).absoluteFilePath();
    // Its inode, size and times: the file is not read.
    t_acceptedFile = odFileStateAt(QFile::encodeName(t_acceptedName).toStdString());
    // A name that is taken counts as existing, a link too, dangling or not, as for a drawing's save.
    struct stat st;
    if (::lstat(QFile::encodeName(fileName).constData(), &st) != 0)
        return true;
    vesk_qt_ui_core::MessageBoxRequest request;
    request.icon = QMessageBox::Question;
    request.parent = parent;
    request.title = title;
    request.text = S_ISLNK(st.st_mode)
                       ? QStringLiteral("%1 exists already (a link to %2).\nDo you want to replace it?")
                             .arg(nativePath(fileName), nativePath(t_acceptedName))
                       : QStringLiteral("%1 exists already.\nDo you want to replace it?").arg(nativePath(fileName));
    request.buttons = QMessageBox::Yes | QMessageBox::No;
    request.defaultButton = QMessageBox::No;
    if (vesk_qt_ui_core::showMessageBox(request) == QMessageBox::Yes)
        return true;
    t_askedName.clear();
    t_acceptedName.clear();
    if (error)
        *error = vesk_qt_ui_core::isNonInteractive()
                     ? QStringLiteral("%1 exists; a run without a person to ask never replaces it. Nothing was plotted.")
                           .arg(nativePath(fileName))
                     : QStringLiteral("%1 exists and was kept; nothing was plotted.").arg(nativePath(fileName));
    return false;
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

void setOpenDrawingOfFile(OpenDrawingOfFile finder)
{
    QMutexLocker lock(&g_hookMutex);
    g_openDrawingOfFile = std::move(finder);
}

QString openDrawingOfFile(const QString &fileName)
{
    OpenDrawingOfFile finder;
    {
        QMutexLocker lock(&g_hookMutex);
        finder = g_openDrawingOfFile;
    }
    return finder ? finder(fileName) : QString();
}

void setPlotProgressHandler(PlotProgressHandler handler)
{
    QMutexLocker lock(&g_hookMutex);
    g_progressHandler = std::move(handler);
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
