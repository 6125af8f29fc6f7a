/*
 * Builds property descriptions for classes from XML pattern documents and writes edited values
 * back into an object's DXF data list. loadPropPatternFile finds and caches one pattern document
 * per class. entGetByStub fetches the data list that a ResBufCursor walks. patternPropXml goes
 * through the pattern's paths in order, rebases them under a root and fills each value from the
 * group the cursor reaches. applyPatternValue checks one edited value by the element's type and
 * range and writes it through the same cursor, and entModByStub stores the whole list back. The
 * cursor's current group is shared state that each lookup and the colour handling move, so the
 * order of calls matters.
 */
#include "OdPropPatterns.h"
#include "OdqValueTexts.h"

#include "IqAppProps.h"
#include "IqApplication.h"
#include "OdqXmlUtils.h"
#include "XmlSafeText.h"

#include <DbDatabase.h>

#include <QCoreApplication>
#include <QDir>
#include <QDomNamedNodeMap>
#include <QFileInfo>
#include <QSet>

#include <cmath>

namespace {

// Type codes as propTypeByName answers them, for the pattern types that get their own handling
// here.
const int kTypeAngle = 50;
const int kTypeDistance = 1041;
const int kTypeDouble = 5001;
const int kTypeInt = 5010;
const int kTypeOdColor = 5011;
const int kTypeUnknown = 5000;
// Types of elements that a data list cannot fill: grid, tree, palette, file
// dialog, image and ref.
const int kSkippedTypes[] = {1200, 1201, 1202, 1203, 1204, 1206};

// Texts go through valueTextTr, the same translation the other value texts use.
QString tr(const char *text)
{
    return valueTextTr(text);
}

QString toQ(const OdString &text)
{
    return valueTextToQString(text);
}

// Characters that XML 1.0 does not allow are dropped first: one such character
// in a layer name would make the whole description unreadable.
QString xmlAttribute(const QString &raw)
{
    const QString text = xmlSafeText(raw);
    // The application's own attribute encoding is used when there is one. Otherwise toHtmlEscaped
    // covers &, <, > and the double quote, and the apostrophe is replaced by hand because
    // toHtmlEscaped leaves it.
    if (IqApplication *app = getIqApplication())
        return app->encodeXmlAttribute(text);
    QString s = text.toHtmlEscaped();
    return s.replace(QLatin1Char('\''), QLatin1String("&apos;"));
}

// Whether `path` is `prefix` or lies under it, segment by segment.
bool underPath(const QString &path, const QString &prefix)
{
    // An empty prefix matches every path. "A/B" matches "A/B" and "A/B/C" but not "A/BC", because
    // the prefix must be followed by '/'.
    return prefix.isEmpty() || path == prefix || path.startsWith(prefix + QLatin1Char('/'));
}

// "%1" becomes the value and "%2" the code, in one pass over the template, so
// that a value holding "%2" stays as it is.
QString fillTemplate(const QString &pattern, const QString &value, const QString &code)
{
    QString out;
    out.reserve(pattern.size() + value.size());
    for (int i = 0; i < pattern.size(); ++i) {
        // A '%' at the end, or one followed by anything other than 1 or 2, is copied as it stands.
        // For example, "%1 (%2)" with value "5" and code "70" gives "5 (70)", while "%3" stays
        // "%3".
        if (pattern.at(i) == QLatin1Char('%') && i + 1 < pattern.size()) {
            const QChar n = pattern.at(i + 1);
            if (n == QLatin1Char('1') || n == QLatin1Char('2')) {
                out += n == QLatin1Char('1') ? value : code;
                // Skips the digit, so the placeholder is not copied as well.
                ++i;
                continue;
            }
        }
        out += pattern.at(i);
    }
    return out;
}

OdDbDatabase *drawingDatabaseOf(OdDbStub *objectId)
{
    // An object outside a drawing database gives null, and callers then treat it as having no data
    // list.
    OdRxObject *database = baseDatabaseBy(objectId);
    return isDrawingDatabase(database) ? static_cast<OdDbDatabase *>(database) : nullptr;
}

bool isPointGroup(const ResBufCursor &cursor)
{
    // A null current group counts as no point. A point group accepts a comma list of several
    // numbers; a scalar group accepts exactly one.
    return !cursor.current.isNull() && OdDxfCode::_getType(cursor.current->restype()) == OdDxfCode::Point;
}

// One formatted Property element, held back until it is known whether the elements at its path are
// kept. category marks a category element, which alone is not enough to keep its path.
struct PendingElement
{
    QString attributes;
    bool category;
};

// The checks of a number-valued element; an empty text when `value` passes.
// A scalar group takes exactly one number; a point group takes the parts it is given.
QString checkDoubles(const QDomElement &element, const QString &path, const QString &value, bool point,
                     QString &toWrite)
{
    // Empty parts are skipped, so "1,,2" counts as two parts and a value of only commas is invalid
    // input.
    const QStringList parts = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (parts.isEmpty() || (!point && parts.size() != 1))
        return tr("Error : Invalid input.");
    QVector<double> numbers;
    for (const QString &part : parts) {
        bool ok = false;
        const double number = part.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(number))
            return tr("Error : Invalid input.");
        numbers << number;
    }
    bool okMin = false, okMax = false;
    double low = element.attribute(QStringLiteral("Min")).toDouble(&okMin);
    double high = element.attribute(QStringLiteral("Max")).toDouble(&okMax);
    // A missing or unreadable bound falls back to ±1e100, which in effect leaves that side open.
    if (!okMin)
        low = -1e100;
    if (!okMax)
        high = 1e100;
    // Written as a negation so that a NaN bound also counts as an invalid range.
    if (!(low <= high))
        return tr("Error : Invalid range values at path \"%1\".").arg(path);
    for (double number : qAsConst(numbers))
        if (!(number > low && number < high))
            return tr("Error : Out of range (%1, %2).").arg(low).arg(high);
    // A scalar is written as its trimmed number text; a point is written as the whole value as
    // entered.
    toWrite = point ? value : parts.front().trimmed();
    return QString();
}

QString checkInts(const QDomElement &element, const QString &value, bool point, QString &toWrite)
{
    const QStringList parts = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (parts.isEmpty() || (!point && parts.size() != 1))
        return tr("Error : Invalid input.");
    // An unreadable Min or Max means no bound on that side.
    bool hasMin = false, hasMax = false;
    const qlonglong low = element.attribute(QStringLiteral("Min")).toLongLong(&hasMin, 10);
    const qlonglong high = element.attribute(QStringLiteral("Max")).toLongLong(&hasMax, 10);
    for (const QString &part : parts) {
        bool ok = false;
        // Base 10 only, so "0x10" or "1.5" is invalid input.
        const qlonglong number = part.trimmed().toLongLong(&ok, 10);
        if (!ok)
            return tr("Error : Invalid input.");
        // Unlike the number checks, these integer bounds are inclusive. With Min 1 and Max 5, both
        // 1 and 5 pass and 6 gives "> 5".
        if (hasMin && number < low)
            return tr("Error : Out of range (< %1).").arg(low);
        if (hasMax && number > high)
            return tr("Error : Out of range (> %1).").arg(high);
    }
    toWrite = point ? value : parts.front().trimmed();
    return QString();
}

// Writes a colour into group 62 and, for a true colour, its RGB into the 420
// right after it (dropping a colour name 430 after that); an index colour
// drops a 420 and 430 that follow. Answers an error text.
QString writeColor(ResBufCursor &cursor, const QString &value)
{
    bool ok = false;
    const OdCmEntityColor color = colorFromText(value, &ok);
    if (!ok)
        return tr("Error : Invalid input.");
    // The index is written in both branches. For a true colour it sits in the 62 group, with the
    // RGB in the 420 group.
    const QString index = QString::number(color.colorIndex());
    if (color.isByColor()) {
        // The mask keeps only the low 24 bits, the red, green and blue parts.
        const QString rgb = QString::number(color.color() & 0xFFFFFF);
        if (!cursor.setValue(index) || !cursor.seekGroup(QStringLiteral("420"), true, true) || !cursor.setValue(rgb))
            return tr("Error : Internal error to set color.");
        cursor.removeGroup(QStringLiteral("430"), true);
        return QString();
    }
    // A 430 group is removed only when a 420 group was removed before it.
    if (cursor.removeGroup(QStringLiteral("420"), true))
        cursor.removeGroup(QStringLiteral("430"), true);
    if (!cursor.setValue(index))
        return tr("Error : Internal error to set color.");
    return QString();
}

} // namespace

// ---------------------------------------------------------------- patterns

QString propPatternFileName(const QString &className)
{
    // Rejects names that could step out of the pattern folders, for example "../x" or "a/b".
    if (className.isEmpty() || className.contains(QLatin1Char('/')) || className.contains(QLatin1Char('\\'))
        || className.contains(QLatin1String("..")))
        return QString();
    QString name = className;
    // For example, "AcDbLine" becomes "OdDbLine.xml", and "Foo.XML" is kept as it is.
    if (name.startsWith(QLatin1String("AcDb")))
        name.replace(0, 4, QStringLiteral("OdDb"));
    if (!name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
        name += QLatin1String(".xml");
    return name;
}

std::shared_ptr<OdqXmlUtils> loadPropPatternFile(QHash<QString, std::shared_ptr<OdqXmlUtils>> &cache,
                                                 const QString &className)
{
    // The cache is keyed by file name, so "AcDbLine" and "OdDbLine" share one entry.
    const QString fileName = propPatternFileName(className);
    if (fileName.isEmpty())
        return nullptr;
    const auto cached = cache.constFind(fileName);
    // A cached null is answered too, so a class without a pattern is searched on disk only once.
    if (cached != cache.constEnd())
        return cached.value();
    QStringList folders;
    if (IqAppProps *props = getIqAppProps()) {
        const QString paths = toQ(props->toString(OdString(L"Vars/proppatternpaths")));
        folders = paths.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    // The built-in resource folder comes last, so a file in a configured folder takes precedence.
    folders << QStringLiteral(":/prop-patterns");
    for (const QString &folder : qAsConst(folders)) {
        // A relative folder is resolved against the current directory.
        const QString path = QDir(folder).absoluteFilePath(fileName);
        if (!QFileInfo::exists(path))
            continue;
        auto pattern = std::make_shared<OdqXmlUtils>();
        const QString error = pattern->loadXml(path, false);
        if (error.isEmpty()) {
            cache.insert(fileName, pattern);
            return pattern;
        }
        if (IqApplication *app = getIqApplication())
            app->showStatusMessage(error, 4000);
    }
    // Reached when no folder held the file or every found file failed to load; both cases are
    // remembered as "no pattern".
    cache.insert(fileName, nullptr);
    return nullptr;
}

// -------------------------------------------------------------- data lists

OdResBufPtr entGetByStub(OdDbStub *objectId)
{
    OdDbDatabase *database = drawingDatabaseOf(objectId);
    // A null object or an object outside a drawing database both give a null list.
    if (!database)
        return OdResBufPtr();
    const OdDbObjectPtr object = OdDbObjectId(objectId).openObject(OdDb::kForRead);
    return object.isNull() ? OdResBufPtr() : oddbEntGet(object.get(), OdString());
}

QString entModByStub(OdDbStub *objectId, const OdResBuf *list)
{
    // The object is opened for write only when it belongs to a drawing database.
    const OdDbObjectPtr object =
        drawingDatabaseOf(objectId) ? OdDbObjectId(objectId).openObject(OdDb::kForWrite) : OdDbObjectPtr();
    // An object that cannot be opened and a failed write both give the same error text.
    if (object.isNull() || oddbEntMod(object.get(), list) != eOk)
        return tr("OdPropServices::setValueXmlProps: setResBuf error.");
    return QString();
}

// ------------------------------------------------------------- description

QString patternPropXml(const OdString &rootPath, OdqXmlUtils &pattern, ResBufCursor &cursor)
{
    // Elements are visited in the order paths() gives them, and the grouping below depends on that
    // order.
    const QStringList paths = pattern.paths();
    if (paths.isEmpty())
        return QString();
    QString basePrefix;
    QString root;
    bool rebaseSet = false;
    QString pendingPath;
    QVector<PendingElement> pending;
    QStringList output;
    QSet<QString> written;

    auto flush = [&](bool keep) {
        if (keep) {
            for (const PendingElement &e : qAsConst(pending))
                output << e.attributes;
            written.insert(pendingPath);
        }
        pending.clear();
    };

    for (const QString &elementPath : paths) {
        const QDomElement element = pattern.findElement(elementPath);
        const QString grCode = element.attribute(QStringLiteral("GrCode"));
        QString path = element.attribute(QStringLiteral("Path"));
        const QString name = element.attribute(QStringLiteral("Name"));
        if (name.isEmpty())
            continue;
        // The first element with a name fixes the base prefix. For example, with base "Ent" and
        // root "Props/Line", "Ent/General" becomes "Props/Line/General".
        if (!rebaseSet) {
            rebaseSet = true;
            basePrefix = path;
            root = toQ(rootPath);
        }
        if (!basePrefix.isEmpty()) {
            // Elements outside the first element's path are left out.
            if (!underPath(path, basePrefix))
                continue;
            path = root + path.mid(basePrefix.size());
        } else if (root.isEmpty()) {
            // Without a root the pattern's own paths stand.
        } else {
            // With an empty base prefix, the root is put in front of each path, and an empty path
            // becomes the root itself.
            path = path.isEmpty() ? root : root + QLatin1Char('/') + path;
        }

        if (pendingPath.isEmpty() && pending.isEmpty()) {
            pendingPath = path;
        } else if (path != pendingPath) {
            // When the path changes, the elements held for the old path are kept in three cases:
            // there is more than one; the new path lies under the old one, so a category gets
            // children; or a lone non-category element. A lone category at "Ent" followed by
            // "Other" is dropped unless "Ent" was already written.
            const bool single = pending.size() <= 1;
            if (single && !underPath(path, pendingPath)) {
                const bool keep = (pending.size() == 1 && !pending.front().category) || written.contains(pendingPath);
                flush(keep);
            } else {
                flush(true);
            }
            pendingPath = path;
        }

        const QString type = element.attribute(QStringLiteral("Type"),
                                               grCode.isEmpty() ? QStringLiteral("category") : QStringLiteral("string"));
        const bool category = type == QLatin1String("category");
        // A value element cannot start the output. With nothing held at this path and nothing
        // written yet, it is skipped.
        if (!category && pending.isEmpty() && written.isEmpty())
            continue;
        const int typeCode = propTypeByName(type);
        // Checked after the grouping, so a skipped element has still moved pendingPath.
        if (typeCode == kTypeUnknown || std::find(std::begin(kSkippedTypes), std::end(kSkippedTypes), typeCode)
                                            != std::end(kSkippedTypes))
            continue;

        QString attributes = QStringLiteral(" Path=\"%1\" Name=\"%2\" Type=\"%3\"")
                                 .arg(xmlAttribute(path), xmlAttribute(name), xmlAttribute(type));
        if (!category) {
            const QString valueTemplate = element.attribute(QStringLiteral("Value"));
            QString value;
            // When the cursor does not reach the group, the value comes from the template alone.
            if (cursor.findOrInsert(grCode, false, QString())) {
                QString valueText = cursor.valueText();
                const QString codeText = QString::number(cursor.current->restype());
                if (typeCode == kTypeOdColor) {
                    bool ok = false;
                    OdCmEntityColor color = colorFromText(valueText, &ok);
                    if (ok) {
                        const OdResBufPtr after = cursor.current->next();
                        // A true colour is stored as the 62 index followed by a 420 group. The top
                        // byte of the value set here holds kByColor and the low 24 bits hold the
                        // RGB.
                        if (!after.isNull() && after->restype() == 420) {
                            // The cursor is left on the 420 group, past the colour.
                            cursor.current = after;
                            color.setColor((OdUInt32(OdCmEntityColor::kByColor) << 24)
                                           | (OdUInt32(after->getInt32()) & 0xFFFFFF));
                        }
                        valueText = colorToText(color);
                    }
                }
                // Placeholders are filled from the group. For example, Value="%1 mm" with the text
                // "2.5" gives "2.5 mm"; "%2" gives the group code number.
                value = valueTemplate.contains(QLatin1Char('%')) ? fillTemplate(valueTemplate, valueText, codeText)
                                                                  : valueText;
            } else {
                value = valueTemplate;
                if (value.contains(QLatin1Char('%')))
                    value = fillTemplate(value, QString(), QString());
                if (typeCode == kTypeOdColor)
                    value = value.isEmpty() ? tr("ByLayer") : colorToText(colorFromText(value));
            }
            attributes += QStringLiteral(" Value=\"%1\"").arg(xmlAttribute(value));
        }
        const QDomNamedNodeMap attrs = element.attributes();
        for (int i = 0; i < attrs.count(); ++i) {
            const QDomAttr attr = attrs.item(i).toAttr();
            const QString lower = attr.name().toLower();
            // Attributes already written are skipped, compared without case. A category's own
            // Value attribute passes through, because no value was computed for it.
            if (lower == QLatin1String("grcode") || lower == QLatin1String("path") || lower == QLatin1String("name")
                || lower == QLatin1String("type") || (!category && lower == QLatin1String("value")))
                continue;
            attributes += QStringLiteral(" %1=\"%2\"").arg(attr.name(), xmlAttribute(attr.value()));
        }
        pending.append({attributes, category});
    }
    // At the end there is no following child, so a lone category is kept only when its path was
    // already written.
    const bool keep = pending.size() > 1 || (pending.size() == 1 && !pending.front().category)
                      || (!pending.isEmpty() && written.contains(pendingPath));
    flush(keep);

    QString result;
    for (const QString &attributes : qAsConst(output))
        result += QStringLiteral("<Property%1 />\n").arg(attributes);
    return result;
}

// ------------------------------------------------------------------ writes

bool applyPatternValue(OdqXmlUtils &pattern, ResBufCursor &cursor, const QString &path, const QString &value,
                       const QString &selectedCode, QString &error)
{
    error.clear();
    // Paths are compared in the pattern's own form, not rebased under a root.
    if (!pattern.paths().contains(path))
        return false;
    const QDomElement element = pattern.findElement(path);
    const QString grCode = element.attribute(QStringLiteral("GrCode"));
    if (grCode.isEmpty()) {
        error = tr("OdPropServices::setValueXmlProps error : an empty group code for path \"%1\".").arg(path);
        // The path belongs to the pattern, so the answer is true even though nothing is written;
        // the error carries the reason.
        return true;
    }
    if (!cursor.findOrInsert(grCode, true, selectedCode)) {
        error = tr("OdPropServices::setValueXmlProps error : internal error to set value at path \"%1\".").arg(path);
        return true;
    }
    // An element without a Type is treated as a string and written as given.
    const int typeCode = propTypeByName(element.attribute(QStringLiteral("Type"), QStringLiteral("string")));
    QString toWrite = value;
    switch (typeCode) {
    case kTypeAngle:
    case kTypeDistance:
    case kTypeDouble:
        // Whether a comma list is allowed depends on the group the cursor reached, not on the
        // pattern.
        error = checkDoubles(element, path, value, isPointGroup(cursor), toWrite);
        break;
    case kTypeInt:
        error = checkInts(element, value, isPointGroup(cursor), toWrite);
        break;
    case kTypeOdColor:
        error = writeColor(cursor, value);
        // Returns at once: writeColor does its own writing, so the setValue below must not run for
        // colours.
        return true;
    default:
        break;
    }
    if (!error.isEmpty())
        return true;
    // Every type that reached here with no error, including plain strings, is written as text.
    if (!cursor.setValue(toWrite))
        error = tr("OdPropServices::setValueXmlProps error : unsupported group code to set value at path \"%1\".")
                    .arg(path);
    return true;
}
