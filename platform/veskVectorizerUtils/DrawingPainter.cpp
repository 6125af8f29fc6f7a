#include "DrawingPainter.h"
#include "TextMeasures.h"

#include <CmColor.h>
#include <DbDatabase.h>
#include <OdCancelRequest.h>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMutex>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QPolygonF>
#include <QVector>

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Largest distance, in device units, between a drawn curve and its chords.
constexpr double kChordTolerance = 0.25;
constexpr int kMaxCurveSegments = 2048;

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

// Calls `take` with the first group of each code in `tags`: as with the
// record's own accessors, a later group of the same code does not count.
template <class Take>
void forFirstGroups(const OdDxfTagList &tags, Take take)
{
    std::bitset<kOdDxfMaxGroupCode + 1> seen;
    for (const OdDxfTag &tag : tags) {
        if (tag.code < 0 || tag.code > kOdDxfMaxGroupCode || seen.test(size_t(tag.code)))
            continue;
        seen.set(size_t(tag.code));
        take(tag);
    }
}

// The groups every entity's drawing needs, read in one pass over its list.
struct EntityProps
{
    std::string_view layer = "0";
    int colorIndex = OdDbEntity::kColorByLayer;
    int trueColor = -1;
    std::string_view linetype = "BYLAYER";
    int lineWeight = OdDbEntity::kLineWeightByLayer;
    // Group 48: what the lengths of the linetype's pattern are multiplied by for this entity.
    double linetypeScale = 1.0;
    bool invisible = false;
    // Group 67 set to 1 puts the entity on the paper layout, not in the model.
    bool paperSpace = false;
    // The extrusion direction (groups 210, 220, 230) of the plane that holds
    // the points of circles, arcs, texts and polylines.
    double extrusion[3] = {0.0, 0.0, 1.0};

    explicit EntityProps(const OdDbEntity &entity)
    {
        forFirstGroups(entity.tags(), [this](const OdDxfTag &tag) {
            switch (tag.code) {
            case 8:
                layer = tag.value;
                break;
            case 62:
                colorIndex = odDxfToInt(tag.value, OdDbEntity::kColorByLayer);
                break;
            case 420:
                trueColor = odDxfToInt(tag.value) & 0xFFFFFF;
                break;
            case 6:
                linetype = tag.value;
                break;
            case 370:
                lineWeight = odDxfToInt(tag.value, OdDbEntity::kLineWeightByLayer);
                break;
            case 48: {
                const double scale = odDxfToDouble(tag.value, 1.0);
                if (scale > 0 && std::isfinite(scale))
                    linetypeScale = scale;
                break;
            }
            case 60:
                // Group 60 set to 1 makes the entity itself invisible.
                invisible = odDxfToInt(tag.value) == 1;
                break;
            case 67:
                paperSpace = odDxfToInt(tag.value) == 1;
                break;
            case 210:
            case 220:
            case 230:
                extrusion[(tag.code - 210) / 10] = odDxfToDouble(tag.value, extrusion[(tag.code - 210) / 10]);
                break;
            default:
                break;
            }
        });
    }

    // Whether the entity's plane is seen from below: its extrusion is -Z, so
    // that a point (x, y) of its plane lies at (-x, y) in the world. Planes
    // tilted against the world's are drawn as if they were not.
    bool mirrored() const
    {
        return extrusion[2] < 0 && std::fabs(extrusion[0]) <= 1e-12 * -extrusion[2]
            && std::fabs(extrusion[1]) <= 1e-12 * -extrusion[2];
    }
};

// What an entity takes from its layer.
struct LayerStyle
{
    bool visible = true;
    QColor color;       // the layer's true colour, when it has one
    int colorIndex = 7;
    const QVector<double> *pattern = nullptr; // the dashes of the layer's linetype
    int lineWeight = -3;
};

// The layers, linetypes and text styles of a database, looked up by their
// decoded names without case, whatever form the file gives a name in
// (code-page bytes or "\U+" escapes). Names are looked up by their bytes
// first, so that each different spelling is decoded only once per paint.
class StyleTable
{
public:
    explicit StyleTable(OdDbDatabase *db)
        : m_codePage(db->codePage())
    {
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
            style.pattern = patternNamed(upper(layer->linetype()));
            style.lineWeight = layer->lineWeight();
            m_layers.insert(upper(layer->getName()), style);
        }
        for (int i = 0; i < db->numTextStyles(); ++i) {
            OdDbTextStyleTableRecordPtr style = db->textStyleAt(i);
            if (!style.isNull())
                m_widthFactors.insert(upper(style->getName()), style->xScale());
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

    // Whether the entity is drawn in the model: it is visible, on a layer
    // that is on and thawed, and not on the paper layout.
    bool isVisible(const EntityProps &props) const
    {
        return !props.invisible && !props.paperSpace && layer(props.layer).visible;
    }

    // The dash pattern of the entity's linetype (its own, else its layer's);
    // empty for a linetype the drawing lacks.
    const QVector<double> &pattern(const EntityProps &props, const LayerStyle &style) const
    {
        auto cached = m_patternByBytes.find(std::string(props.linetype));
        if (cached == m_patternByBytes.end()) {
            const QString name = folded(props.linetype);
            // A null pattern stands for "by layer".
            const QVector<double> *found = name == QLatin1String("BYLAYER") ? nullptr : patternNamed(name);
            cached = m_patternByBytes.emplace(std::string(props.linetype), found).first;
        }
        const QVector<double> *found = cached->second ? cached->second : style.pattern;
        return found ? *found : m_noPattern;
    }

    // Whether the entity's linetype has gaps (a negative length).
    bool isDashed(const EntityProps &props, const LayerStyle &style) const
    {
        const QVector<double> &lengths = pattern(props, style);
        return std::any_of(lengths.begin(), lengths.end(), [](double length) { return length < 0.0; });
    }

    // The width factor of the text style named `name` (group 41); 1 for a
    // style the table lacks and for a factor that is not a positive number.
    double widthFactor(std::string_view name) const
    {
        if (m_lastStyle && name == m_lastStyle->first)
            return m_lastStyle->second;
        auto cached = m_widthFactorByBytes.find(std::string(name));
        if (cached == m_widthFactorByBytes.end()) {
            const double factor = m_widthFactors.value(folded(name), 1.0);
            cached = m_widthFactorByBytes.emplace(std::string(name), isWidthFactor(factor) ? factor : 1.0).first;
        }
        m_lastStyle = &*cached;
        return cached->second;
    }

    static bool isWidthFactor(double factor) { return factor > 0 && std::isfinite(factor); }

private:
    // The name a value of the file stands for, in capitals.
    QString folded(std::string_view bytes) const
    {
        return QString::fromStdWString(m_codePage.decode(bytes).str()).toUpper();
    }

    const QVector<double> *patternNamed(const QString &name) const
    {
        auto it = m_patterns.constFind(name);
        return it == m_patterns.constEnd() ? &m_noPattern : &*it;
    }

    OdDxfCodePage m_codePage;
    // Neither hash is changed after construction: pointers into them stay valid.
    QHash<QString, LayerStyle> m_layers;
    QHash<QString, QVector<double>> m_patterns;
    LayerStyle m_defaultLayer;
    QVector<double> m_noPattern;
    mutable std::unordered_map<std::string, const LayerStyle *> m_layerByBytes;
    mutable std::unordered_map<std::string, const QVector<double> *> m_patternByBytes;
    QHash<QString, double> m_widthFactors;
    mutable std::unordered_map<std::string, double> m_widthFactorByBytes;
    // The style looked up last, for texts mostly share one.
    mutable const std::pair<const std::string, double> *m_lastStyle = nullptr;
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
QString shownText(const QString &stored)
{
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

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// About how many characters the value of a text shows, counted on its bytes:
// a "\U+XXXX" or "\M+nXXXX" escape and a special code ("%%d") are one
// character each, and so is each UTF-8 sequence; in a code page each byte
// counts, so that a double-byte character, drawn about twice as wide as a
// Latin letter, counts twice.
int shownLength(std::string_view value, bool utf8)
{
    auto escape = [value](size_t at, const char *lead, size_t digits) {
        if (value.compare(at, 3, lead) != 0 || at + 3 + digits > value.size())
            return false;
        for (size_t k = at + 3 + (lead[1] == 'M' ? 1 : 0); k < at + 3 + digits; ++k)
            if (!isHexDigit(value[k]))
                return false;
        return true;
    };
    int count = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\\' && escape(i, "\\U+", 4))
            i += 6;
        else if (c == '\\' && escape(i, "\\M+", 5))
            i += 7;
        else if (c == '%' && i + 2 < value.size() && value[i + 1] == '%' && value[i + 2] != '\0'
                 && std::strchr("dDcCpP%", value[i + 2]))
            i += 2;
        else if (utf8 && (static_cast<unsigned char>(c) & 0xC0) == 0x80)
            continue; // a continuation byte of the character counted already
        ++count;
    }
    return count;
}

// The greatest oblique angle, in degrees, either way: a steeper slant lays the glyphs flat.
constexpr double kMaxObliqueDegrees = 85.0;

// A map of the plane as QTransform composes and maps one (x' = m11 x + m21 y
// + dx, y' = m12 x + m22 y + dy), without its bookkeeping: a text's place is
// worked out for every text at every look.
struct Affine
{
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;

    QPointF map(const QPointF &p) const { return QPointF(m11 * p.x() + m21 * p.y() + dx, m12 * p.x() + m22 * p.y() + dy); }
    // This map, then `then`.
    Affine operator*(const Affine &then) const
    {
        return Affine{m11 * then.m11 + m12 * then.m21, m11 * then.m12 + m12 * then.m22,
                      m21 * then.m11 + m22 * then.m21, m21 * then.m12 + m22 * then.m22,
                      dx * then.m11 + dy * then.m21 + then.dx, dx * then.m12 + dy * then.m22 + then.dy};
    }
    QTransform toTransform() const { return QTransform(m11, m12, m21, m22, dx, dy); }
};

// The groups of a TEXT that place and form it.
struct TextPlacement
{
    QPointF position;  // 10/20: the start of the baseline
    QPointF alignment; // 11/21: the point the text is aligned to
    bool hasAlignment = false;
    double height = 0.0;   // 40
    double rotation = 0.0; // 50, degrees
    double widthFactor = 0.0; // 41; 0 without one, when the text style's counts
    double oblique = 0.0;     // 51, degrees from the vertical, positive leaning right
    int generation = 0;       // 71: 2 backward (mirrored in x), 4 upside down (mirrored in y)
    int horizontal = 0;    // 72: 0 left, 1 centre, 2 right, 3 aligned, 4 middle, 5 fit
    int vertical = 0;      // 73: 0 baseline, 1 bottom, 2 middle, 3 top
    std::string_view value; // 1, as the file holds it
    std::string_view style = "STANDARD"; // 7
    // Worked out from the groups: the direction of the baseline, the slant of
    // the glyphs (x across for each unit up) and, for a text that fills the
    // run from its position to its alignment point, that run's length.
    double cosine = 1.0, sine = 0.0, slant = 0.0, run = 0.0;

    explicit TextPlacement(const OdDbText &text)
    {
        forFirstGroups(text.tags(), [this](const OdDxfTag &tag) {
            switch (tag.code) {
            case 1:
                value = tag.value;
                break;
            case 7:
                style = tag.value;
                break;
            case 10:
                position.setX(odDxfToDouble(tag.value));
                break;
            case 20:
                position.setY(odDxfToDouble(tag.value));
                break;
            case 11:
                alignment.setX(odDxfToDouble(tag.value));
                hasAlignment = true;
                break;
            case 21:
                alignment.setY(odDxfToDouble(tag.value));
                break;
            case 40:
                height = odDxfToDouble(tag.value);
                break;
            case 41:
                widthFactor = odDxfToDouble(tag.value);
                break;
            case 50:
                rotation = odDxfToDouble(tag.value);
                break;
            case 51:
                oblique = odDxfToDouble(tag.value);
                break;
            case 71:
                generation = odDxfToInt(tag.value);
                break;
            case 72:
                horizontal = odDxfToInt(tag.value);
                break;
            case 73:
                vertical = odDxfToInt(tag.value);
                break;
            default:
                break;
            }
        });
        if ((horizontal == 3 || horizontal == 5) && hasAlignment) {
            const QPointF along = alignment - position;
            const double length = std::hypot(along.x(), along.y());
            if (length > 0 && std::isfinite(length)) {
                run = length;
                cosine = along.x() / length;
                sine = along.y() / length;
            }
        }
        if (run == 0 && rotation != 0) {
            cosine = std::cos(rotation * kPi / 180.0);
            sine = std::sin(rotation * kPi / 180.0);
        }
        if (oblique != 0 && std::isfinite(oblique))
            slant = std::tan(std::clamp(oblique, -kMaxObliqueDegrees, kMaxObliqueDegrees) * kPi / 180.0);
    }

    bool backward() const { return (generation & 2) != 0; }
    bool upsideDown() const { return (generation & 4) != 0; }
    // An aligned or fitted text fills the run from its position to its
    // alignment point: how long it is drawn depends on how long it is.
    bool fillsRun() const { return run > 0; }
    // Whether the text's place depends on its length.
    bool needsAdvance() const { return horizontal == 1 || horizontal == 2 || horizontal == 4 || fillsRun(); }

    // The map from font units (y down, `scale` drawing units each) to the
    // text's own frame (y up): stretched by the width factor `widthFactor`
    // and slanted by the oblique angle.
    Affine glyphs(double scale, double widthFactor) const
    {
        return Affine{scale * widthFactor, 0, -scale * slant, -scale, 0, 0};
    }
};

// The map from a text's own frame to the world: x along its baseline from
// where the text starts, y up from the baseline, in drawing units for a text
// `width` long whose descenders reach `descent` below the baseline. A text
// aligned otherwise than left on its baseline hangs from its alignment point;
// an aligned text runs from its position to its alignment point, its height
// scaled with its width, and a fitted one too, at its own height. A backward
// or upside-down text is mirrored in its frame about its alignment point (its
// start when left on its baseline), an aligned or fitted one within its run.
Affine textFrame(const TextPlacement &text, double width, double descent, bool mirrored)
{
    QPointF anchor = text.position;
    double scaleX = 1.0, scaleY = 1.0, offsetX = 0.0, offsetY = 0.0, middle = 0.0;
    const bool aligned = text.horizontal == 3 || text.horizontal == 5;
    if (text.fillsRun() && width > 0) {
        scaleX = text.run / width;
        scaleY = text.horizontal == 3 ? scaleX : 1.0;
        middle = text.run / 2;
    } else if (!aligned && (text.horizontal != 0 || text.vertical != 0)) {
        // An aligned or fitted text without a run to fill stays where it starts.
        if (text.hasAlignment)
            anchor = text.alignment;
        if (text.horizontal == 1 || text.horizontal == 4)
            offsetX = -width / 2;
        else if (text.horizontal == 2)
            offsetX = -width;
        if (text.horizontal == 4 || text.vertical == 2)
            offsetY = -text.height / 2;
        else if (text.vertical == 1)
            offsetY = descent;
        else if (text.vertical == 3)
            offsetY = -text.height;
    }
    // Along the baseline and up from it, mirrored where the text says so.
    const double alongX = text.backward() ? -scaleX : scaleX, upY = text.upsideDown() ? -scaleY : scaleY;
    const double startX = text.backward() ? 2 * middle - offsetX : offsetX, startY = text.upsideDown() ? -offsetY : offsetY;
    const double c = text.cosine, s = text.sine;
    Affine frame{alongX * c, alongX * s, -upY * s, upY * c, startX * c - startY * s + anchor.x(),
                 startX * s + startY * c + anchor.y()};
    if (mirrored) {
        frame.m11 = -frame.m11;
        frame.m21 = -frame.m21;
        frame.dx = -frame.dx;
    }
    return frame;
}

using textmeasures::TextExtent;
using textmeasures::TextFont;

// Width of a text character and depth of its descenders, as shares of the
// text height: an estimate for the extents where no font can be measured (a
// process without a GUI application).
constexpr double kCharWidthFactor = 1.0;
constexpr double kDescentFactor = 0.3;

// A text entity as the painter places it: its groups, its width factor (its
// own, else its style's) and its characters once they are asked for.
class PlacedText
{
public:
    PlacedText(const OdDbText &text, const EntityProps &props, const StyleTable &styles)
        : m_text(text), m_placement(text), m_mirrored(props.mirrored())
    {
        m_widthFactor = StyleTable::isWidthFactor(m_placement.widthFactor) ? m_placement.widthFactor
                                                                          : styles.widthFactor(m_placement.style);
    }

    const TextPlacement &placement() const { return m_placement; }
    bool hasHeight() const { return m_placement.height > 0 && std::isfinite(m_placement.height); }

    // The characters the text shows: its value decoded, its special codes replaced.
    const QString &shown()
    {
        if (!m_decoded) {
            const std::string_view value = m_placement.value;
            m_shown = textmeasures::showsAsItself(value) ? QString::fromLatin1(value.data(), int(value.size()))
                                                         : shownText(QString::fromStdWString(m_text.textString().str()));
            m_decoded = true;
        }
        return m_shown;
    }

    // The text's extent in `font`: a bound from its characters where that
    // places it (it does not fill a run), else its measure; nothing for a
    // text that shows nothing.
    std::optional<TextExtent> extent(const TextFont &font, bool exact)
    {
        if (!exact && !m_placement.fillsRun() && !m_placement.value.empty())
            if (std::optional<TextExtent> bound = textmeasures::bounded(font, m_placement.value))
                return bound;
        const QString &string = shown();
        if (string.isEmpty())
            return std::nullopt;
        if (!exact && !m_placement.fillsRun())
            if (std::optional<TextExtent> bound = textmeasures::bounded(font, string.constData(), string.size()))
                return bound;
        return textmeasures::measured(font, string);
    }

    // Drawing units per font unit: the capitals are as high as the text.
    double scale(const TextFont &font) const { return m_placement.height / font.capHeight; }

    // The map from the text's own frame to the world for a text `advance` font units long.
    Affine frame(const TextFont &font, double advance) const
    {
        const double scale = this->scale(font);
        return textFrame(m_placement, advance * scale * m_widthFactor, font.descent * scale, m_mirrored);
    }

    // The map from font units to the world for a text `advance` font units long.
    Affine toWorld(const TextFont &font, double advance) const
    {
        return m_placement.glyphs(scale(font), m_widthFactor) * frame(font, advance);
    }

    // Adds the corners of the text's box to `bounds`: its ink wherever its
    // advance within `extent` places it.
    void addBounds(const TextFont &font, const TextExtent &extent, Bounds &bounds) const
    {
        const QRectF &ink = extent.ink;
        for (double advance : {extent.minAdvance, extent.maxAdvance}) {
            const Affine world = toWorld(font, advance);
            for (const QPointF &corner : {ink.topLeft(), ink.topRight(), ink.bottomLeft(), ink.bottomRight()})
                bounds.add(world.map(corner));
            // A text left on its alignment point lies there whatever its length.
            if (extent.maxAdvance == extent.minAdvance || !m_placement.needsAdvance())
                break;
        }
    }

    // The corners of the text's box without a font: from its height and an
    // estimated width. `utf8`: the drawing holds its texts in UTF-8, not in a code page.
    void addEstimatedBounds(bool utf8, Bounds &bounds) const
    {
        const double height = m_placement.height;
        const double width = shownLength(m_placement.value, utf8) * height * kCharWidthFactor * m_widthFactor;
        const Affine world = m_placement.glyphs(1.0, 1.0) * textFrame(m_placement, width, height * kDescentFactor, m_mirrored);
        for (const QPointF &corner : {QPointF(0, height * kDescentFactor), QPointF(width, height * kDescentFactor),
                                      QPointF(0, -height), QPointF(width, -height)})
            bounds.add(world.map(corner));
    }

private:
    const OdDbText &m_text;
    TextPlacement m_placement;
    bool m_mirrored;
    double m_widthFactor = 1.0;
    bool m_decoded = false;
    QString m_shown;
};

// Adds the box of points of an entity's plane to the world box `bounds`.
void addPlaneBounds(const Bounds &plane, const EntityProps &props, Bounds &bounds)
{
    if (!plane.any)
        return;
    const double sign = props.mirrored() ? -1.0 : 1.0;
    bounds.add(sign * plane.minX, plane.minY);
    bounds.add(sign * plane.maxX, plane.maxY);
}

// Adds the box of an entity other than a text (PlacedText has those) to `bounds`.
void addEntityBounds(const OdDbEntity &entity, Kind kind, const EntityProps &props, Bounds &bounds)
{
    Bounds plane;
    switch (kind) {
    case Kind::Line: {
        // A line's points are world points whatever its extrusion.
        const auto &line = static_cast<const OdDbLine &>(entity);
        bounds.add(line.startPoint().x, line.startPoint().y);
        bounds.add(line.endPoint().x, line.endPoint().y);
        break;
    }
    case Kind::Circle:
    case Kind::Arc:
        circleArc(static_cast<const OdDbCircle &>(entity), kind).addBounds(plane);
        addPlaneBounds(plane, props, bounds);
        break;
    case Kind::Polyline:
        addPolylineBounds(static_cast<const OdDbPolyline &>(entity), plane);
        addPlaneBounds(plane, props, bounds);
        break;
    case Kind::Text:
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

// Sets a linetype's pattern (dash lengths, negative for gaps, 0 for dots),
// times the entity's linetype scale `scale`, on a pen of paper lengths. Qt's pattern alternates dashes and gaps in pen
// widths and starts with a dash: runs of one kind are joined, a dot becomes a
// dash as long as the pen is wide, and a pattern that starts with a gap is
// turned round, the dash offset keeping where the line starts in it. A
// pattern without both dashes and gaps leaves the pen solid.
void setPaperDashes(QPen &pen, const QVector<double> &pattern, double scale, const PaperPens &paper)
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
        double length = std::fabs(value) * scale * paper.unitsPerMillimetre;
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
    // A pattern shorter than the pen is wide shows no gaps: the line stays
    // solid (and is not cut into more dashes than can be drawn).
    if (!(total >= width) || !std::isfinite(total))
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
        setPaperDashes(pen, styles.pattern(props, layer), props.linetypeScale, *paper);
        return pen;
    }
    // Hundredths of a millimetre at 96 device units per inch; thin weights stay one unit wide.
    pen.setWidthF(weight > kFineWeight ? weight * 96.0 / 2540.0 : 0.0);
    pen.setCosmetic(true);
    pen.setStyle(styles.isDashed(props, layer) ? Qt::DashLine : Qt::SolidLine);
    if (pen.style() == Qt::DashLine && props.linetypeScale != 1.0) {
        // Qt's dashes (4 on, 2 off), as long as the entity's linetype scale makes them.
        const double scale = std::clamp(props.linetypeScale, 0.25, 64.0);
        pen.setDashPattern({4 * scale, 2 * scale});
    }
    return pen;
}

// Where a text is drawn: the map from font units to the device; nothing for
// a text under a device unit high, which cannot be read, and for one whose
// bound lies wholly outside `visible` (world units). The bound of its
// characters decides that, and the text is measured only where its place
// depends on its length.
std::optional<QTransform> textToDevice(PlacedText &text, const TextFont &font, const QTransform &worldToDevice,
                                       const QRectF &visible)
{
    const TextPlacement &placement = text.placement();
    if (!text.hasHeight())
        return std::nullopt;
    // An aligned text is as high as its length makes it.
    std::optional<TextExtent> extent;
    if (placement.fillsRun() && placement.horizontal == 3 && !(extent = text.extent(font, true)))
        return std::nullopt;
    // The text's height, up its own frame, on the device.
    const Affine frame = text.frame(font, extent ? extent->maxAdvance : 0.0);
    const double upX = frame.m21 * placement.height, upY = frame.m22 * placement.height;
    const double deviceHeight = std::hypot(worldToDevice.m11() * upX + worldToDevice.m21() * upY,
                                           worldToDevice.m12() * upX + worldToDevice.m22() * upY);
    if (!(deviceHeight >= 1.0) || !std::isfinite(deviceHeight))
        return std::nullopt;
    if (!extent && !(extent = text.extent(font, false)))
        return std::nullopt;
    Bounds box;
    text.addBounds(font, *extent, box);
    if (!box.any || box.minX > visible.right() || box.maxX < visible.left() || box.minY > visible.bottom()
        || box.maxY < visible.top())
        return std::nullopt;
    if (!extent->exact && placement.needsAdvance() && !(extent = text.extent(font, true)))
        return std::nullopt;
    const QTransform toDevice = text.toWorld(font, extent->maxAdvance).toTransform() * worldToDevice;
    for (double value : {toDevice.m11(), toDevice.m12(), toDevice.m21(), toDevice.m22(), toDevice.dx(), toDevice.dy()})
        if (!std::isfinite(value))
            return std::nullopt;
    return toDevice;
}

} // namespace

QColor aciColor(int index)
{
    if (index < 1 || index > 255)
        return QColor(Qt::black);
    return QColor::fromRgb(QRgb(OdCmEntityColor::lookUpRGB(index)));
}

namespace {

// A text whose bound reaches out of the box of the entities measured before
// it: its entity's index and that bound.
struct TextCandidate
{
    int entity;
    double minX, minY, maxX, maxY;
};

// How far out `box` reaches in `direction` (0 left, 1 right, 2 down, 3 up):
// the larger, the farther.
template <class Box>
double reach(const Box &box, int direction)
{
    switch (direction) {
    case 0:
        return -box.minX;
    case 1:
        return box.maxX;
    case 2:
        return -box.minY;
    default:
        return box.maxY;
    }
}

// Adds the ink of those `candidates` that reach out of `bounds`: in each
// direction they are measured from the farthest bound in, until the box
// reaches as far as the next bound, which no text behind it can pass.
void addMeasuredTexts(OdDbDatabase *db, const StyleTable &styles, const TextFont &font,
                      const std::vector<TextCandidate> &candidates, Bounds &bounds)
{
    if (candidates.empty())
        return;
    std::vector<bool> measured(candidates.size(), false);
    auto measure = [&](size_t k) {
        measured[k] = true;
        OdDbEntityPtr entity = db->entityAt(candidates[k].entity);
        PlacedText text(static_cast<const OdDbText &>(*entity), EntityProps(*entity), styles);
        if (std::optional<TextExtent> extent = text.extent(font, true))
            text.addBounds(font, *extent, bounds);
    };
    // The texts of the farthest bounds first: their measures make the box
    // nearly what it will be, so that few others still reach out of it.
    size_t farthest[4] = {0, 0, 0, 0};
    for (size_t k = 1; k < candidates.size(); ++k)
        for (int direction = 0; direction < 4; ++direction)
            if (reach(candidates[k], direction) > reach(candidates[farthest[direction]], direction))
                farthest[direction] = k;
    for (size_t k : farthest)
        if (!measured[k])
            measure(k);
    std::vector<int> queue;
    for (int direction = 0; direction < 4; ++direction) {
        auto nearer = [&](int a, int b) {
            return reach(candidates[size_t(a)], direction) < reach(candidates[size_t(b)], direction);
        };
        queue.clear();
        for (size_t k = 0; k < candidates.size(); ++k)
            if (!measured[k] && (!bounds.any || reach(candidates[k], direction) > reach(bounds, direction)))
                queue.push_back(int(k));
        std::make_heap(queue.begin(), queue.end(), nearer);
        while (!queue.empty()) {
            std::pop_heap(queue.begin(), queue.end(), nearer);
            const size_t k = size_t(queue.back());
            queue.pop_back();
            if (bounds.any && reach(candidates[k], direction) <= reach(bounds, direction))
                break;
            measure(k);
        }
    }
}

} // namespace

QRectF drawingExtents(OdDbDatabase *db)
{
    if (!db)
        return QRectF();
    const StyleTable styles(db);
    const bool utf8 = db->codePage().isUtf8();
    const std::optional<TextFont> font = textmeasures::textFont();
    Bounds bounds;
    // Texts are bounded by their characters first: only those that may reach
    // out of the others' box are measured.
    std::vector<TextCandidate> candidates;
    for (int i = 0; i < db->numEntities(); ++i) {
        OdDbEntityPtr entity = db->entityAt(i);
        if (entity.isNull())
            continue;
        const Kind kind = kindOf(*entity);
        if (kind == Kind::Other)
            continue;
        const EntityProps props(*entity);
        if (!styles.isVisible(props))
            continue;
        if (kind != Kind::Text) {
            addEntityBounds(*entity, kind, props, bounds);
            continue;
        }
        PlacedText text(static_cast<const OdDbText &>(*entity), props, styles);
        if (!font) {
            text.addEstimatedBounds(utf8, bounds);
            continue;
        }
        std::optional<TextExtent> extent;
        if (!text.hasHeight() || !(font->capHeight > 0) || !(extent = text.extent(*font, false)))
            continue;
        if (extent->exact) {
            text.addBounds(*font, *extent, bounds);
            continue;
        }
        Bounds box;
        text.addBounds(*font, *extent, box);
        if (!box.any || (bounds.any && box.minX >= bounds.minX && box.maxX <= bounds.maxX && box.minY >= bounds.minY
                         && box.maxY <= bounds.maxY))
            continue;
        if (candidates.empty())
            candidates.reserve(size_t(db->numEntities() - i));
        candidates.push_back(TextCandidate{i, box.minX, box.minY, box.maxX, box.maxY});
    }
    if (font)
        addMeasuredTexts(db, styles, *font, candidates, bounds);
    if (!bounds.any)
        return QRectF();
    return QRectF(QPointF(bounds.minX, bounds.minY), QPointF(bounds.maxX, bounds.maxY));
}

namespace {

// The widest lineweight (2.11 mm), for the margin of entities that may reach onto the device.
constexpr double kWidestLineMillimetres = 2.11;

// An affine map's linear part as `size` times a part of about unit size
// (a, b, c, d for m11, m12, m21, m22) and that part's determinant: the
// determinant of the map itself, the square of its scale, leaves the doubles
// for a drawing some 1e154 times the device's size across or a 1e154th of it.
struct LinearPart
{
    double size = 0.0, a = 0.0, b = 0.0, c = 0.0, d = 0.0, det = 0.0;

    explicit LinearPart(const QTransform &t)
        : size(std::max({std::fabs(t.m11()), std::fabs(t.m12()), std::fabs(t.m21()), std::fabs(t.m22())}))
    {
        if (!(size > 0) || !std::isfinite(size))
            return;
        a = t.m11() / size;
        b = t.m12() / size;
        c = t.m21() / size;
        d = t.m22() / size;
        det = a * d - b * c;
    }

    // How many device units a world unit is, on average over directions.
    double scale() const { return size * std::sqrt(std::fabs(det)); }
};

// The inverse of an affine `t`, false when it has none. QTransform's own
// test takes a determinant under 1e-12 for none, so that a drawing some
// million times the device's size across (a far point in a map) would draw nothing.
bool invertedExactly(const QTransform &t, QTransform &inverse)
{
    const LinearPart m(t);
    const double k = m.det * m.size;
    if (!t.isAffine() || k == 0 || !std::isfinite(k))
        return false;
    inverse = QTransform(m.d / k, -m.b / k, -m.c / k, m.a / k, (m.c * t.dy() - m.d * t.dx()) / k,
                         (m.b * t.dx() - m.a * t.dy()) / k);
    return true;
}

// False when a cancel request stopped a drawing on paper before its end.
bool paintWithPens(QPainter &painter, OdDbDatabase *db, const QTransform &worldToDevice, const QColor &background,
                   const PaperPens *paper)
{
    QPaintDevice *device = painter.device();
    if (!device)
        return true;
    painter.save();
    painter.resetTransform();
    const QRectF deviceRect(0, 0, device->width(), device->height());
    painter.fillRect(deviceRect, background);
    QTransform deviceToWorld;
    if (!db || !invertedExactly(worldToDevice, deviceToWorld)) {
        painter.restore();
        return true;
    }
    painter.setBrush(Qt::NoBrush);
    const QColor foreground = background.lightnessF() > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
    const StyleTable styles(db);
    std::optional<TextFont> font = textmeasures::textFont();
    if (font && !(font->capHeight > 0))
        font.reset();
    else if (font)
        painter.setFont(font->font);
    const double scale = LinearPart(worldToDevice).scale();
    const double worldTolerance = kChordTolerance / scale;
    // Entities wholly outside the device (with a pen's width of margin) are
    // skipped before their curves are worked out.
    double margin = 8.0;
    if (paper)
        margin += std::max(kWidestLineMillimetres * paper->lineweightScale, kFineLineMillimetres) * paper->unitsPerMillimetre;
    if (!std::isfinite(margin))
        margin = 8.0;
    // Within the clip, where a caller keeps the drawing to a part (a plot to its window).
    const QRectF drawn = painter.hasClipping() ? deviceRect & painter.clipBoundingRect() : deviceRect;
    const QRectF visible = deviceToWorld.mapRect(drawn.adjusted(-margin, -margin, margin, margin));

    bool whole = true;
    for (int i = 0; i < db->numEntities(); ++i) {
        // A look costs a load; the screen's views draw on whatever is asked.
        if (paper && odCancelRequested()) {
            whole = false;
            break;
        }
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
        if (kind == Kind::Text) {
            if (!font)
                continue;
            PlacedText text(static_cast<const OdDbText &>(*entity), props, styles);
            if (const std::optional<QTransform> toDevice = textToDevice(text, *font, worldToDevice, visible)) {
                painter.setPen(entityPen(props, layer, styles, foreground, paper));
                painter.setTransform(*toDevice);
                painter.drawText(QPointF(0, 0), text.shown());
                painter.resetTransform();
            }
            continue;
        }
        Bounds box;
        addEntityBounds(*entity, kind, props, box);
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
        case Kind::Other:
            continue;
        }
        // A line's points are world points; the others lie in the entity's plane.
        const QPolygonF devicePath = kind != Kind::Line && props.mirrored()
                                         ? (QTransform::fromScale(-1, 1) * worldToDevice).map(path)
                                         : worldToDevice.map(path);
        if (devicePath.size() == 2 && devicePath[0] == devicePath[1])
            painter.drawPoint(devicePath[0]);
        else
            painter.drawPolyline(devicePath);
    }
    painter.restore();
    return whole;
}

} // namespace

void paintDrawing(QPainter &painter, OdDbDatabase *db, const QTransform &worldToDevice, const QColor &background)
{
    paintWithPens(painter, db, worldToDevice, background, nullptr);
}

bool paintDrawing(QPainter &painter, OdDbDatabase *db, const QTransform &worldToDevice, const QColor &background,
                  const PaperPens &paper)
{
    return paintWithPens(painter, db, worldToDevice, background, &paper);
}

quint64 measuredTextCount()
{
    return textmeasures::measurements();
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
