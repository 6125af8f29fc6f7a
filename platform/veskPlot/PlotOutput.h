// Papers and plot devices of the plotting library, and the plotting of a
// sheet: the drawing laid out on the paper its plot settings name.
#pragma once

#include "QVeskPlotDialog.h"

#include <DbLayout.h>
#include <DrawingPainter.h>

#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTransform>
#include <QVector>

#include <functional>

class QPainter;
class QPrinter;

namespace vesk_plot {

// A paper: its canonical name as plot settings keep it, its size in millimetres.
struct PaperSize
{
    QString canonicalName;
    double width = 0.0;
    double height = 0.0;
};

// The papers offered for every device: ISO A4 to A0, Letter, Legal and Tabloid.
VESKPLOT_EXPORT const QVector<PaperSize> &standardPapers();
// The name a person reads: the canonical name with blanks for underscores.
VESKPLOT_EXPORT QString paperDisplayName(const QString &canonicalName);

// The devices: "None" plots nothing, "PDF" writes a PDF file.
VESKPLOT_EXPORT QString noDeviceName();
VESKPLOT_EXPORT QString pdfDeviceName();
VESKPLOT_EXPORT QStringList plotDevices();

// The page of the settings: their paper, landscape for rotations of 90 and
// 270 degrees, without margins.
VESKPLOT_EXPORT QPageLayout pageLayoutOf(const OdDbPlotSettings &settings);
// Sets the printer's page to pageLayoutOf(settings).
VESKPLOT_EXPORT void setUpPrinter(QPrinter &printer, const OdDbPlotSettings &settings);
// Whether the settings can be plotted as they are stored: their paper has a
// size, and their area is one this layout can have and the drawing gives
// ("Limits" and "Window" with an area, "View" with a name; "Limits" only in
// the model). Otherwise a plot shows the drawing's extents, fitted to the
// paper and centred. The drawing is `drawing`, else the settings' own
// database; without one only the settings are looked at.
VESKPLOT_EXPORT bool plotsAsStored(const OdDbPlotSettings &settings, OdDbDatabase *drawing = nullptr);
// The world box the settings plot: for "Limits", and for "Layout" in the
// model, the header's $LIMMIN and $LIMMAX; for "Window" the settings' window;
// else, and where the settings do not plot as stored, the drawing's extents.
// The drawing is `drawing`, else the settings' own database; null without one.
VESKPLOT_EXPORT QRectF plotArea(const OdDbPlotSettings &settings, OdDbDatabase *drawing = nullptr);
// World to device pixels for a page of `pageRect` at `dpi`: scaled to fit, or
// by the custom scale (paper millimetres or inches per drawing unit); centred,
// or with the area's lower left corner at the page's moved by the plot
// offset (millimetres along the unturned paper); turned by 180 degrees for
// rotations of 180 and 270 degrees. Settings that do not plot as stored
// (plotsAsStored, with `drawing`) are fitted and centred.
VESKPLOT_EXPORT QTransform plotTransform(const OdDbPlotSettings &settings, const QRectF &area, const QRectF &pageRect,
                                         double dpi, OdDbDatabase *drawing = nullptr);
// The pens of a plot of the settings through `worldToDevice` on a device of
// `dpi`: lengths on the paper; lineweights drawn when the settings print
// lineweights (or plot styles), times the plot scale (paper units per drawing
// unit) when a paper layout's settings scale lineweights; dash lengths in the
// settings' paper units (millimetres, or inches).
VESKPLOT_EXPORT PaperPens plotPens(const OdDbPlotSettings &settings, const QTransform &worldToDevice, double dpi);
// Paints the sheet, white paper and its drawing, on a painter that is active
// on `printer` (set up with setUpPrinter).
VESKPLOT_EXPORT void paintSheet(QPainter &painter, QPrinter &printer, const OdDbPlotSettings &settings);
// Paints the sheet into the device rectangle `page` of a device of `dpi`
// dots per inch; the drawing is `drawing`, else the settings' own database.
// False when a cancel request stopped it before its end (paintDrawing).
VESKPLOT_EXPORT bool paintSheet(QPainter &painter, const QRectF &page, double dpi, const OdDbPlotSettings &settings,
                                OdDbDatabase *drawing = nullptr);

// Writes the sheets into one PDF file, a page each on its own paper. Sheets
// that belong to no database (a dialog's copy of a layout's settings) plot
// `drawing`; a sheet without any drawing is refused. The file is written
// under a temporary name beside `fileName` through a descriptor whose every
// write and final flush is checked, then renamed over `fileName`, so a failed
// plot (a full disk included) leaves an existing file as it was; so does a
// cancel request (a signal, say), which stops the plot as it draws. The new file
// gets the permissions the user's umask leaves of 0666. Only the file that
// mayReplace last agreed to replace for that name on this thread (else the one at the name
// when the plot starts) is replaced: the name is checked again right before the
// rename, and another file there by then, or the same one changed meanwhile
// (its inode, size, modification and change time tell; it is never read), is kept and
// the plot refused; so is a name that leads to another file than the one
// agreed to (a link put or changed there since). An open drawing's file
// (openDrawingOfFile) is never replaced. False, with the reason in `error`, on failure or without sheets.
VESKPLOT_EXPORT bool plotToPdf(const QVector<const OdDbPlotSettings *> &sheets, const QString &fileName,
                               QString *error = nullptr, OdDbDatabase *drawing = nullptr);
// Hears how far plotToPdf has come, for a progress meter: (0, sheets) before
// the first sheet, (n, sheets) once the n-th is drawn, and (-1, sheets) when
// the plot ends, written or not. The application sets the handler; without
// one nothing is told.
using PlotProgressHandler = std::function<void(int done, int sheets)>;
VESKPLOT_EXPORT void setPlotProgressHandler(PlotProgressHandler handler);

// The file to plot to for a name the user gave: ".pdf" is added to a name
// without a suffix; a name with another suffix (in any case), the file of
// `drawing` or of any open drawing (under any name, link or hard link) and
// anything that exists but is no regular file are refused.
// Empty, with the reason in `error`, when refused.
VESKPLOT_EXPORT QString plotFileName(const QString &typed, OdDbDatabase *drawing, QString *error = nullptr);
// Whether `fileName` may be written: true when it does not exist, else asks
// whether to replace it through the modal seam (title `title`, default No;
// a run without a person answers No); the question names where a link leads. False, with the reason in `error`, when
// the file is to stay. The file agreed to is what the next plotToPdf to that
// name replaces.
VESKPLOT_EXPORT bool mayReplace(const QString &fileName, QWidget *parent, const QString &title,
                                QString *error = nullptr);
// The file a plot of the settings goes to unless the user names another:
// beside the drawing, "<drawing>.pdf" for the model layout and
// "<drawing>-<layout>.pdf" for the others; in the home folder for a drawing
// that has no file yet ("Drawing").
VESKPLOT_EXPORT QString defaultPlotFileName(const OdDbPlotSettings &settings);

// The drawing the user works in, for dialogs that are given none (publish).
// The application sets the provider; without one there is no drawing.
using CurrentDrawingProvider = std::function<OdDbDatabase *()>;
VESKPLOT_EXPORT void setCurrentDrawingProvider(CurrentDrawingProvider provider);
VESKPLOT_EXPORT OdDbDatabase *currentDrawing();

// The open drawing whose file `fileName` is, under any name, link or hard
// link, by the name the application shows for it; empty for none. The
// application sets the finder; without one only the drawing plotted is known.
using OpenDrawingOfFile = std::function<QString(const QString &fileName)>;
VESKPLOT_EXPORT void setOpenDrawingOfFile(OpenDrawingOfFile finder);
VESKPLOT_EXPORT QString openDrawingOfFile(const QString &fileName);

// Refreshes the views of a drawing after its layouts changed. The platform
// layer has no views of its own: the application sets the handler; without
// one nothing is refreshed.
using ViewUpdateHandler = std::function<void(OdDbDatabase *)>;
VESKPLOT_EXPORT void setViewUpdateHandler(ViewUpdateHandler handler);
VESKPLOT_EXPORT void updateViews(OdDbDatabase *database);

// The layout of the drawing's active space; null without a drawing or when
// that record is no layout.
VESKPLOT_EXPORT OdDbLayoutPtr activeLayout(OdDbDatabase *database);

// Texts between the platform's and Qt's strings.
VESKPLOT_EXPORT QString toQString(const OdString &text);
VESKPLOT_EXPORT OdString toOdString(const QString &text);

} // namespace vesk_plot
