#include "DrawingPainter.h"

#include <CmColor.h>
#include <DbDatabase.h>

#include <QFontMetricsF>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QPolygonF>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Largest distance, in device units, between a drawn curve and its chords.
constexpr double kChordTolerance = 0.25;
constexpr int kMaxCurveSegments = 2048;
// Width of a text character as a share of the text height, for the extents.
constexpr double kCharWidthFactor = 0.6;

QString upper(const OdString &text)
{
    return QString::fromStdWString(text.str()).toUpper();
}

// The entity kinds the painter draws.
enum class Kind { Other, Line, Circle, Arc, Text, Polyline };

Kind kindOf(const OdDbEntity &entity)
{
    const OdRxClass *cls = entity.isA();
    if (!cls)
        return Kind::Other;
    // Arcs are circles too: the narrower class first.
    if (cls->isDerivedFrom(OdDbArc::desc()))
        return Kind::Arc;
    if (cls->isDerivedFrom(OdDbCircle::desc()))
        return Kind::Circle;
    if (cls->isDerivedFrom(OdDbLine::desc()))
        return Kind::Line;
    if (cls->isDerivedFrom(OdDbText::desc()))
        return Kind::Text;
    if (cls->isDerivedFrom(OdDbPolyline::desc()))
        return Kind::Polyline;
    return Kind::Other;
}

// The groups every entity's drawing needs, read in one pass over its list
// (the first of each code counts, as with the record's own accessors).
struct EntityProps
{
    std::string_view layer = "0";
    int colorIndex = OdDbEntity::kColorByLayer;
    int trueColor = -1;
    std::string_view linetype = "BYLAYER";
    int lineWeight = OdDbEntity::kLineWeightByLayer;
    bool invisible = false;

    explicit EntityProps(const OdDbEntity &entity)
    {
        unsigned seen = 0;
        auto first = [&seen](unsigned bit) {
            const bool isFirst = !(seen & bit);
            seen |= bit;
            return isFirst;
        };
        for (const OdDxfTag &tag : entity.tags()) {
            switch (tag.code) {
            case 8:
                if (first(1))
                    layer = tag.value;
                break;
            case 62:
                if (first(2))
                    colorIndex = odDxfToInt(tag.value, OdDbEntity::kColorByLayer);
                break;
            case 420:
                if (first(4))
                    trueColor = odDxfToInt(tag.value) & 0xFFFFFF;
                break;
            case 6:
                if (first(8))
                    linetype = tag.value;
                break;
            case 370:
                if (first(16))
                    lineWeight = odDxfToInt(tag.value, OdDbEntity::kLineWeightByLayer);
                break;
            case 60:
                // Group 60 set to 1 makes the entity itself invisible.
                if (first(32))
                    invisible = odDxfToInt(tag.value) == 1;
                break;
            default:
                break;
            }
        }
    }
};

// What an entity takes from its layer.
struct LayerStyle
{
    bool visible = true;
    QColor color;       // the layer's true colour, when it has one
    int colorIndex = 7;
    QString linetype = QStringLiteral("CONTINUOUS");
    int lineWeight = -3;
};

// The layers and linetypes of a database, looked up by name without case.
// Names are looked up by their bytes first, so that each different spelling
// is folded only once per paint.
class StyleTable
{
public:
    explicit StyleTable(OdDbDatabase *db)
    {
        for (int i = 0; i < db->numLayers(); ++i) {
            OdDbLayerTableRecordPtr layer = db->layerAt(i);
            if (layer.isNull())
                continue;
            LayerStyle style;
            // Group 70 bit 1 freezes the layer; a negative colour switches it off.
            style.visible = !layer->isOff() && !(layer->intValue(70) & 1);
            style.colorIndex = layer->colorIndex();
            if (odDxfFind(layer->tags(), 420) >= 0)
                style.color = QColor::fromRgb(QRgb(layer->intValue(420) & 0xFFFFFF));
            style.linetype = upper(layer->linetype());
            style.lineWeight = layer->lineWeight();
            m_layers.insert(upper(layer->getName()), style);
        }
        for (int i = 0; i < db->numLinetypes(); ++i) {
            OdDbLinetypeTableRecordPtr linetype = db->linetypeAt(i);
            if (linetype.isNull())
                continue;
            // Group 49 holds the pattern's lengths: dashes, negative for gaps, 0 for dots.
            QVector<double> pattern;
            for (const OdDxfTag &tag : linetype->tags())
                if (tag.code == 49)
                    pattern.append(odDxfToDouble(tag.value));
            m_patterns.insert(upper(linetype->getName()), pattern);
        }
    }

    // The layer's style; the default style for a layer the table lacks.
    const LayerStyle &layer(std::string_view name) const
    {
        auto cached = m_layerByBytes.find(std::string(name));
        if (cached != m_layerByBytes.end())
            return *cached->second;
        auto it = m_layers.constFind(folded(name));
        const LayerStyle *style = it == m_layers.constEnd() ? &m_defaultLayer : &*it;
        m_layerByBytes.emplace(std::string(name), style);
        return *style;
    }

    bool isVisible(const EntityProps &props) const { return !props.invisible && layer(props.layer).visible; }

    // The dash pattern of the entity's linetype (its own, else its layer's);
    // empty for a linetype the drawing lacks.
    QVector<double> pattern(const EntityProps &props, const LayerStyle &style) const
    {
        const QString name = folded(props.linetype);
        return m_patterns.value(name == QLatin1String("BYLAYER") ? style.linetype : name);
    }

    // Whether the entity's linetype has gaps (a negative length).
    bool isDashed(const EntityProps &props, const LayerStyle &style) const
    {
        const QVector<double> lengths = pattern(props, style);
        return std::any_of(lengths.begin(), lengths.end(), [](double length) { return length < 0.0; });
    }

private:
    static QString folded(std::string_view bytes)
    {
        return QString::fromUtf8(bytes.data(), int(bytes.size())).toUpper();
    }

    QHash<QString, LayerStyle> m_layers; // not changed after construction: pointers into it stay valid
    QHash<QString, QVector<double>> m_patterns;
    LayerStyle m_defaultLayer;
    mutable std::unordered_map<std::string, const LayerStyle *> m_layerByBytes;
};

// A box that grows by points.
struct Bounds
{
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool any = false;

    void add(double x, double y)
    {
        if (!std::isfinite(x) || !std::isfinite(y))
            return;
        if (!any) {
            minX = maxX = x;
            minY = maxY = y;
            any = true;
            return;
        }
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    void add(const QPointF &p) { add(p.x(), p.y()); }
};

// An arc around `center`: from `start` (radians) through `sweep` (radians,
// positive counter-clockwise).
struct ArcPath
{
    QPointF center;
    double radius = 0.0;
    double start = 0.0;
    double sweep = 0.0;

    QPointF at(double angle) const
    {
        return QPointF(center.x() + radius * std::cos(angle), center.y() + radius * std::sin(angle));
    }

    void addBounds(Bounds &bounds) const
    {
        bounds.add(at(start));
        bounds.add(at(start + sweep));
        // The points at 0, 90, 180 and 270 degrees that lie on the arc.
        const double from = sweep >= 0 ? start : start + sweep;
        const double length = std::fabs(sweep);
        for (int k = 0; k < 4; ++k) {
            double offset = std::fmod(k * kPi / 2 - from, 2 * kPi);
            if (offset < 0)
                offset += 2 * kPi;
            if (offset <= length)
                bounds.add(at(k * kPi / 2));
        }
    }

    // Appends the arc's points after its start (which the caller has) in world units.
    void appendPoints(QPolygonF &points, double worldTolerance) const
    {
        int segments = 4;
        if (radius > worldTolerance) {
            const double step = 2 * std::acos(1 - worldTolerance / radius);
            segments = int(std::ceil(std::fabs(sweep) / step));
        }
        segments = std::clamp(segments, 4, kMaxCurveSegments);
        for (int i = 1; i <= segments; ++i)
            points.append(at(start + sweep * i / segments));
    }
};

// The circle's path, or the arc's when `kind` says it is one.
ArcPath circleArc(const OdDbCircle &circle, Kind kind)
{
    const OdGePoint3d c = circle.center();
    ArcPath arc{QPointF(c.x, c.y), std::fabs(circle.radius()), 0.0, 2 * kPi};
    if (kind == Kind::Arc) {
        const auto *a = static_cast<const OdDbArc *>(&circle);
        // Counter-clockwise from the start angle to the end angle; equal angles give a full circle.
        arc.start = a->startAngle() * kPi / 180.0;
        double sweep = std::fmod(a->endAngle() - a->startAngle(), 360.0);
        if (sweep <= 0)
            sweep += 360.0;
        arc.sweep = sweep * kPi / 180.0;
    }
    return arc;
}

// One vertex of a light-weight polyline and the bulge of the segment after it
// (the tangent of a quarter of the segment's included angle; 0 is straight).
struct Vertex
{
    QPointF point;
    double bulge = 0.0;
};

std::vector<Vertex> polylineVertices(const OdDbPolyline &polyline)
{
    std::vector<Vertex> vertices;
    for (const OdDxfTag &tag : polyline.tags()) {
        if (tag.code == 10)
            vertices.push_back(Vertex{QPointF(odDxfToDouble(tag.value), 0.0), 0.0});
        else if (vertices.empty())
            continue;
        else if (tag.code == 20)
            vertices.back().point.setY(odDxfToDouble(tag.value));
        else if (tag.code == 42)
            vertices.back().bulge = odDxfToDouble(tag.value);
    }
    return vertices;
}

// The arc of a bulged segment from `from` to `to`; false for a straight one.
bool bulgeArc(const QPointF &from, const QPointF &to, double bulge, ArcPath &arc)
{
    if (std::fabs(bulge) < 1e-9 || from == to || !std::isfinite(bulge))
        return false;
    const QPointF chord = to - from;
    const QPointF middle = (from + to) / 2;
    const QPointF left(-chord.y(), chord.x());
    arc.center = middle + left * ((1 - bulge * bulge) / (4 * bulge));
    const QPointF r = from - arc.center;
    arc.radius = std::hypot(r.x(), r.y());
    arc.start = std::atan2(r.y(), r.x());
    arc.sweep = 4 * std::atan(bulge);
    return true;
}

// The polyline's path in world units, closing segment included.
QPolygonF polylinePath(const OdDbPolyline &polyline, double worldTolerance)
{
    std::vector<Vertex> vertices = polylineVertices(polyline);
    QPolygonF points;
    if (vertices.empty())
        return points;
    const size_t count = vertices.size();
    const size_t segments = polyline.isClosed() && count > 1 ? count : count - 1;
    points.append(vertices[0].point);
    for (size_t i = 0; i < segments; ++i) {
        const Vertex &from = vertices[i];
        const QPointF &to = vertices[(i + 1) % count].point;
        ArcPath arc;
        if (bulgeArc(from.point, to, from.bulge, arc))
            arc.appendPoints(points, worldTolerance);
        else
            points.append(to);
    }
    return points;
}

void addPolylineBounds(const OdDbPolyline &polyline, Bounds &bounds)
{
    std::vector<Vertex> vertices = polylineVertices(polyline);
    for (size_t i = 0; i < vertices.size(); ++i) {
        bounds.add(vertices[i].point);
        const size_t next = i + 1 < vertices.size() ? i + 1 : 0;
        if (next == 0 && !polyline.isClosed())
            break;
        ArcPath arc;
        if (bulgeArc(vertices[i].point, vertices[next].point, vertices[i].bulge, arc))
            arc.addBounds(bounds);
    }
}

// A text as it is shown: its special codes %%d, %%c, %%p and %%% (any case)
// as the degree sign, the diameter sign, plus-minus and the percent sign;
// any other "%%" stays as it stands.
QString shownText(const OdDbText &text)
{
    const QString stored = QString::fromStdWString(text.textString().str());
    if (!stored.contains(QLatin1String("%%")))
        return stored;
    QString shown;
    shown.reserve(stored.size());
    for (int i = 0; i < stored.size(); ++i) {
        if (stored[i] == QLatin1Char('%') && i + 2 < stored.size() && stored[i + 1] == QLatin1Char('%')) {
            const QChar code = stored[i + 2].toLower();
            const QChar symbol = code == QLatin1Char('d')   ? QChar(0x00B0)
                                 : code == QLatin1Char('c') ? QChar(0x2300)
                                 : code == QLatin1Char('p') ? QChar(0x00B1)
                                 : code == QLatin1Char('%') ? QChar(QLatin1Char('%'))
                                                            : QChar();
            if (!symbol.isNull()) {
                shown += symbol;
                i += 2;
                continue;
            }
        }
        shown += stored[i];
    }
    return shown;
}

// The corners of a text's box, from its height and an estimated width.
void addTextBounds(const OdDbText &text, Bounds &bounds)
{
    const OdGePoint3d p = text.position();
    const double height = text.height();
    const double width = shownText(text).size() * height * kCharWidthFactor;
    const double angle = text.rotation() * kPi / 180.0;
    const double c = std::cos(angle), s = std::sin(angle);
    bounds.add(p.x, p.y);
    bounds.add(p.x + width * c, p.y + width * s);
    bounds.add(p.x - height * s, p.y + height * c);
    bounds.add(p.x + width * c - height * s, p.y + width * s + height * c);
}

void addEntityBounds(const OdDbEntity &entity, Kind kind, Bounds &bounds)
{
    switch (kind) {
    case Kind::Line: {
        const auto &line = static_cast<const OdDbLine &>(entity);
        bounds.add(line.startPoint().x, line.startPoint().y);
        bounds.add(line.endPoint().x, line.endPoint().y);
        break;
    }
    case Kind::Circle:
    case Kind::Arc:
        circleArc(static_cast<const OdDbCircle &>(entity), kind).addBounds(bounds);
        break;
    case Kind::Polyline:
        addPolylineBounds(static_cast<const OdDbPolyline &>(entity), bounds);
        break;
    case Kind::Text:
        addTextBounds(static_cast<const OdDbText &>(entity), bounds);
        break;
    case Kind::Other:
        break;
    }
}

// The pen colour of an entity: its true colour, else its index colour, where
// "by layer" takes the layer's and "by block" (no blocks are drawn) the foreground.
QColor entityColor(const EntityProps &props, const LayerStyle &layer, const QColor &foreground)
{
    if (props.trueColor >= 0)
        return QColor::fromRgb(QRgb(props.trueColor));
    int index = props.colorIndex;
    if (index == OdDbEntity::kColorByLayer) {
        if (layer.color.isValid())
            return layer.color;
        index = layer.colorIndex;
    }
    if (index < 1 || index > 255 || index == 7)
        return foreground;
    return aciColor(index);
}

// Lineweights (hundredths of a millimetre) up to this one are drawn as fine lines;
// so are the default, "by block" and "by layer" left unresolved, which are negative.
constexpr int kFineWeight = 25;

// The width of a line on paper, in millimetres.
double paperLineWidth(int weight, const PaperPens &paper)
{
    if (!paper.lineweights || weight <= kFineWeight)
        return kFineLineMillimetres;
    const double scale = paper.lineweightScale > 0 && std::isfinite(paper.lineweightScale) ? paper.lineweightScale : 1.0;
    return std::max(weight / 100.0 * scale, kFineLineMillimetres);
}

// Sets a linetype's pattern (dash lengths, negative for gaps, 0 for dots) on
// a pen of paper lengths. Qt's pattern alternates dashes and gaps in pen
// widths and starts with a dash: runs of one kind are joined, a dot becomes a
// dash as long as the pen is wide, and a pattern that starts with a gap is
// turned round, the dash offset keeping where the line starts in it. A
// pattern without both dashes and gaps leaves the pen solid.
void setPaperDashes(QPen &pen, const QVector<double> &pattern, const PaperPens &paper)
{
    const double width = pen.widthF();
    if (!(width > 0))
        return;
    struct Run
    {
        bool gap;
        double length; // device units
    };
    std::vector<Run> runs;
    for (double value : pattern) {
        if (!std::isfinite(value))
            continue;
        const bool gap = value < 0;
        double length = std::fabs(value) * paper.patternUnit * paper.unitsPerMillimetre;
        if (!gap && length <= 0)
            length = width;
        if (!runs.empty() && runs.back().gap == gap)
            runs.back().length += length;
        else
            runs.push_back(Run{gap, length});
    }
    double offset = 0.0;
    if (runs.size() >= 2 && runs.front().gap == runs.back().gap) {
        // The last run goes on into the first one: the line starts that far into it.
        offset = runs.back().length;
        runs.front().length += offset;
        runs.pop_back();
    }
    if (runs.size() < 2)
        return;
    double total = 0.0;
    for (const Run &run : runs)
        total += run.length;
    if (!(total > 0) || !std::isfinite(total))
        return;
    if (runs.front().gap) {
        const double gap = runs.front().length;
        std::rotate(runs.begin(), runs.begin() + 1, runs.end());
        offset = std::fmod(offset - gap + total, total);
    }
    QVector<qreal> dashes;
    for (const Run &run : runs)
        dashes.append(std::max(run.length / width, 1e-3));
    pen.setDashPattern(dashes);
    pen.setDashOffset(offset / width);
}

// The entity's pen: on a screen (without `paper`) cosmetic, in device units;
// on paper sized in paper lengths.
QPen entityPen(const EntityProps &props, const LayerStyle &layer, const StyleTable &styles, const QColor &foreground,
               const PaperPens *paper)
{
    int weight = props.lineWeight;
    if (weight == OdDbEntity::kLineWeightByLayer)
        weight = layer.lineWeight;
    QPen pen(entityColor(props, layer, foreground), 0.0);
    pen.setCapStyle(Qt::FlatCap);
    if (paper) {
        pen.setWidthF(paperLineWidth(weight, *paper) * paper->unitsPerMillimetre);
        setPaperDashes(pen, styles.pattern(props, layer), *paper);
        return pen;
    }
    // Hundredths of a millimetre at 96 device units per inch; thin weights stay one unit wide.
    pen.setWidthF(weight > kFineWeight ? weight * 96.0 / 2540.0 : 0.0);
    pen.setCosmetic(true);
    pen.setStyle(styles.isDashed(props, layer) ? Qt::DashLine : Qt::SolidLine);
    return pen;
}

void drawText(QPainter &painter, const OdDbText &text, const QTransform &worldToDevice)
{
    const OdGePoint3d p = text.position();
    const double angle = text.rotation() * kPi / 180.0;
    const QPointF origin = worldToDevice.map(QPointF(p.x, p.y));
    const QPointF along = worldToDevice.map(QPointF(p.x + std::cos(angle), p.y + std::sin(angle))) - origin;
    const QPointF up = worldToDevice.map(QPointF(p.x - std::sin(angle), p.y + std::cos(angle))) - origin;
    const double deviceHeight = text.height() * std::hypot(up.x(), up.y());
    const QString string = shownText(text);
    // Texts under a device unit high cannot be read: they are left out.
    if (string.isEmpty() || !(deviceHeight >= 1.0) || !std::isfinite(deviceHeight))
        return;
    QFont font = painter.font();
    font.setPixelSize(64);
    const double capHeight = QFontMetricsF(font).capHeight();
    if (capHeight <= 0)
        return;
    painter.save();
    painter.setFont(font);
    painter.translate(origin);
    painter.rotate(std::atan2(along.y(), along.x()) * 180.0 / kPi);
    const double scale = deviceHeight / capHeight;
    painter.scale(scale, scale);
    painter.drawText(QPointF(0, 0), string);
    painter.restore();
}

} // namespace

QColor aciColor(int index)
{
    if (index < 1 || index > 255)
        return QColor(Qt::black);
    return QColor::fromRgb(QRgb(OdCmEntityColor::lookUpRGB(index)));
}

QRectF drawingExtents(OdDbDatabase *db)
{
    if (!db)
        return QRectF();
    const StyleTable styles(db);
    Bounds bounds;
    for (int i = 0; i < db->numEntities(); ++i) {
        OdDbEntityPtr entity = db->entityAt(i);
        if (!entity.isNull() && styles.isVisible(EntityProps(*entity)))
            addEntityBounds(*entity, kindOf(*entity), bounds);
    }
    if (!bounds.any)
        return QRectF();
    return QRectF(QPointF(bounds.minX, bounds.minY), QPointF(bounds.maxX, bounds.maxY));
}

namespace {

// The widest lineweight (2.11 mm), for the margin of entities that may reach onto the device.
constexpr double kWidestLineMillimetres = 2.11;

void paintWithPens(QPainter &painter, OdDbDatabase *db, const QTransform &worldToDevice, const QColor &background,
                   const PaperPens *paper)
{
    QPaintDevice *device = painter.device();
    if (!device)
        return;
    painter.save();
    painter.resetTransform();
    const QRectF deviceRect(0, 0, device->width(), device->height());
    painter.fillRect(deviceRect, background);
    if (!db || !worldToDevice.isInvertible()) {
        painter.restore();
        return;
    }
    painter.setBrush(Qt::NoBrush);
    const QColor foreground = background.lightnessF() > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
    const StyleTable styles(db);
    const double scale = std::sqrt(std::fabs(worldToDevice.determinant()));
    const double worldTolerance = kChordTolerance / scale;
    // Entities wholly outside the device (with a pen's width of margin) are
    // skipped before their curves are worked out.
    double margin = 8.0;
    if (paper)
        margin += std::max(kWidestLineMillimetres * paper->lineweightScale, kFineLineMillimetres) * paper->unitsPerMillimetre;
    if (!std::isfinite(margin))
        margin = 8.0;
    const QRectF visible = worldToDevice.inverted().mapRect(deviceRect.adjusted(-margin, -margin, margin, margin));

    for (int i = 0; i < db->numEntities(); ++i) {
        OdDbEntityPtr entity = db->entityAt(i);
        if (entity.isNull())
            continue;
        const Kind kind = kindOf(*entity);
        if (kind == Kind::Other)
            continue;
        const EntityProps props(*entity);
        const LayerStyle &layer = styles.layer(props.layer);
        if (!styles.isVisible(props))
            continue;
        Bounds box;
        addEntityBounds(*entity, kind, box);
        if (!box.any || box.minX > visible.right() || box.maxX < visible.left() || box.minY > visible.bottom()
            || box.maxY < visible.top())
            continue;
        painter.setPen(entityPen(props, layer, styles, foreground, paper));
        QPolygonF path;
        switch (kind) {
        case Kind::Line: {
            const auto &line = static_cast<const OdDbLine &>(*entity);
            path << QPointF(line.startPoint().x, line.startPoint().y) << QPointF(line.endPoint().x, line.endPoint().y);
            break;
        }
        case Kind::Circle:
        case Kind::Arc: {
            const ArcPath arc = circleArc(static_cast<const OdDbCircle &>(*entity), kind);
            path << arc.at(arc.start);
            arc.appendPoints(path, worldTolerance);
            break;
        }
        case Kind::Polyline:
            path = polylinePath(static_cast<const OdDbPolyline &>(*entity), worldTolerance);
            break;
        case Kind::Text:
            drawText(painter, static_cast<const OdDbText &>(*entity), worldToDevice);
            continue;
        case Kind::Other:
            continue;
        }
        const QPolygonF devicePath = worldToDevice.map(path);
        if (devicePath.size() == 2 && devicePath[0] == devicePath[1])
            painter.drawPoint(devicePath[0]);
        else
            painter.drawPolyline(devicePath);
    }
    painter.restore();
}

} // namespace

void paintDrawing(QPainter &painter, OdDbDatabase *db, const QTransform &worldToDevice, const QColor &background)
{
    paintWithPens(painter, db, worldToDevice, background, nullptr);
}

void paintDrawing(QPainter &painter, OdDbDatabase *db, const QTransform &worldToDevice, const QColor &background,
                  const PaperPens &paper)
{
    paintWithPens(painter, db, worldToDevice, background, &paper);
}

QTransform fitTransform(const QRectF &world, const QRectF &device, double margin)
{
    const double availableWidth = std::max(device.width() - 2 * margin, 1.0);
    const double availableHeight = std::max(device.height() - 2 * margin, 1.0);
    double scale = 1.0;
    const double w = std::fabs(world.width()), h = std::fabs(world.height());
    if (!world.isNull() && w > 0 && h > 0)
        scale = std::min(availableWidth / w, availableHeight / h);
    else if (!world.isNull() && w > 0)
        scale = availableWidth / w;
    else if (!world.isNull() && h > 0)
        scale = availableHeight / h;
    const QPointF worldCentre = world.center();
    const QPointF deviceCentre = device.center();
    return QTransform(scale, 0, 0, -scale, deviceCentre.x() - scale * worldCentre.x(),
                      deviceCentre.y() + scale * worldCentre.y());
}
