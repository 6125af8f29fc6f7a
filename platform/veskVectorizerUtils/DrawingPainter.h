// Draws a drawing database with QPainter: lines, circles, arcs, polylines and
// texts in their colours, for the drawing views and the plot preview. Texts
// take their form from their groups: the width factor (41, else their text
// style's), the oblique angle (51) and backward and upside down (71), in the
// drawing and in its extents alike.
#pragma once

#include "veskVectorizerUtils.h"

#include <QColor>
#include <QRectF>
#include <QTransform>

class OdDbDatabase;
class QPainter;

// The world box of the entities that are drawn (those of the model, not of a
// paper layout, on layers that are on and thawed): left() and top() are the
// smallest x and y. A null QRectF when
// nothing is drawn (or all of it lies on one point); a single horizontal line
// gives a box of height 0, which is empty but not null.
VESKVECTORIZERUTILS_EXPORT QRectF drawingExtents(OdDbDatabase *db);

// Fills the painter's whole device (within the painter's clip, so a caller can
// keep it to a part) with `background`, then draws every visible entity of
// the model of `db` through `worldToDevice` (world y up, device y down; the painter's own
// transform is not used).
// Colours come from the entity, else its layer; index colours use the
// standard 256-entry table, and index 7 is black on a light background and
// white on a dark one. Render hints (antialiasing) are the caller's choice.
// The painter's state is restored afterwards. The pens are a screen's:
// cosmetic, lineweights over 0.25 mm at 96 device units per inch, thinner ones
// one unit wide, and linetypes with gaps dashed in device units.
VESKVECTORIZERUTILS_EXPORT void paintDrawing(QPainter &painter, OdDbDatabase *db, const QTransform &worldToDevice,
                                             const QColor &background);

// How lines are drawn on paper (a plot and its preview) instead of a screen:
// widths and dash patterns are lengths on the page, not device pixels.
struct PaperPens
{
    // Device units per millimetre of paper.
    double unitsPerMillimetre = 1.0;
    // Whether lines are drawn at their lineweights; without, every line is fine.
    bool lineweights = false;
    // What the lineweights are multiplied by (the plot scale, when lineweights scale with it).
    double lineweightScale = 1.0;
};

// The width, in millimetres, of a fine line on paper: the finest line a
// plotter draws. Lines of the default weight and up to 0.25 mm are drawn so,
// and no line is drawn thinner.
constexpr double kFineLineMillimetres = 0.18;

// As above, with the pens of a page: a lineweight of 0.50 mm is 0.50 mm on
// the page (when `paper` draws lineweights), thin weights are fine lines, and
// a linetype with gaps is dashed by its own pattern, its lengths millimetres
// on the page whatever the plot's paper units. A cancel request
// (odCancelRequested: a signal, say) stops the drawing before its next entity,
// so that a plot of a large drawing ends as soon as a read would; false then.
VESKVECTORIZERUTILS_EXPORT bool paintDrawing(QPainter &painter, OdDbDatabase *db, const QTransform &worldToDevice,
                                             const QColor &background, const PaperPens &paper);

// The world-to-device transform that shows `world` as large as fits into
// `device` less `margin` device units on each side, aspect kept, centred, with
// world y pointing up. A box of zero width or height is scaled by its other
// side; a point (a null box) keeps the scale 1 and is centred.
VESKVECTORIZERUTILS_EXPORT QTransform fitTransform(const QRectF &world, const QRectF &device, double margin);

// How many texts the painter has measured in the font it draws them with
// since the program started. Each distinct text is measured at most once;
// most are never, their characters' own measures bounding them.
VESKVECTORIZERUTILS_EXPORT quint64 measuredTextCount();

// The RGB colour of drawing colour index `index` (1..255); index 7 is white
// here (paintDrawing draws it in the contrasting colour). Black outside 1..255.
VESKVECTORIZERUTILS_EXPORT QColor aciColor(int index);
