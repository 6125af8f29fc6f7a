/*
 * Turns the value templates in a property XML fragment into display texts, and turns texts edited
 * in the palette back into the stored values those templates expect. evaluate must run first for
 * an object. It rewrites each element's Value and records the template, or the "odcolor" marker,
 * under "Path/Name" in m_templates. It also drops properties it cannot show. storedValue and
 * choices then look up that map by the same path. splitTemplate serves all three, so how it splits
 * arguments decides both directions.
 */
#include "ValueTemplates.h"

#include <FileNameBytes.h>
#include <CmColor.h>
#include <DbDatabase.h>
#include <DbObject.h>

#include <QDomDocument>
#include <QLocale>
#include <QStringList>
#include <QTextStream>

#include <cmath>

namespace {

QString qs(const OdString &text)
{
    return fileNameFromOd(text);
}

OdString od(const QString &text)
{
    return fileNameToOd(text);
}

// Shortest 'g' text that reads back as the same double, so 6.0 shows as "6" and 0.1 as "0.1".
QString numberText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Blanks at either end are ignored; a value counts only when it parses and is finite.
bool readNumber(const QString &text, double &value)
{
    bool ok = false;
    value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value);
}

// Templates whose one argument is a name: a layer or linetype name may hold commas
// (and blanks at either end), so the argument is the whole text after the first comma.
bool takesName(const QString &name)
{
    return name == QLatin1String("LAYER") || name == QLatin1String("LINETYPE");
}

// "$(NAME,a,b)" as NAME and its arguments; false for any other text.
bool splitTemplate(const QString &text, QString &name, QStringList &arguments)
{
    // Only the outer "$(" and ")" are checked. Without a comma, left(-1) yields the whole inner
    // text, so "$(LAYER)" gives the name LAYER with one empty argument.
    if (!text.startsWith(QLatin1String("$(")) || !text.endsWith(QLatin1Char(')')))
        return false;
    const QString inner = text.mid(2, text.size() - 3);
    const int comma = inner.indexOf(QLatin1Char(','));
    name = inner.left(comma).trimmed().toUpper();
    if (takesName(name)) {
        arguments = QStringList{comma < 0 ? QString() : inner.mid(comma + 1)};
        return true;
    }
    // The first piece is the name and is removed: "$(LINEAR,3,2.0)" leaves "3" and "2.0",
    // "$(X,0,1,2,3)" leaves four pieces, and a template without a comma leaves none.
    arguments = inner.split(QLatin1Char(','));
    arguments.removeFirst();
    return true;
}

int axisOf(const QString &name)
{
    // -1 for any other name; callers test for >= 0 before using it as an index.
    return name == QLatin1String("X") ? 0 : name == QLatin1String("Y") ? 1 : name == QLatin1String("Z") ? 2 : -1;
}

// The lineweights choices offers, in this order, each made into text by the property services.
const int kLineweights[] = {-1, -2, -3, 0, 5, 9, 13, 15, 18, 20, 25, 30, 35, 40, 50, 53, 60, 70, 80, 90, 100, 106,
                            120, 140, 158, 200, 211};

} // namespace

ValueTemplates::ValueTemplates(OdPropServices *services, OdDbDatabase *drawing)
    : m_services(services)
    , m_drawing(drawing)
{
}

OdString ValueTemplates::evaluate(const OdString &xml)
{
    QDomDocument document;
    // The fragment is a run of sibling elements with no root, so it is wrapped in one to parse; if
    // that fails the text comes back unchanged and nothing is recorded.
    if (!document.setContent(QStringLiteral("<Properties>") + qs(xml) + QStringLiteral("</Properties>")))
        return xml;
    QStringList kept;
    QStringList keptPaths;
    for (QDomElement element = document.documentElement().firstChildElement(); !element.isNull();
         element = element.nextSiblingElement()) {
        // This "Path/Name" key is the path storedValue and choices are later called with.
        const QString path = element.attribute(QStringLiteral("Path")) + QLatin1Char('/')
                             + element.attribute(QStringLiteral("Name"));
        const QString value = element.attribute(QStringLiteral("Value"));
        const QString type = element.attribute(QStringLiteral("Type")).toLower();
        QString name;
        QStringList arguments;
        bool keep = true;
        if (type == QLatin1String("odcolor")) {
            // A colour the object holds comes as its text; a pattern's default as a colour number.
            bool ok = false;
            // Only numbers 0 to 256 become colour text; any other value stays as it came, but the
            // marker is recorded either way so edits are read as colours.
            const int index = value.toInt(&ok);
            if (ok && index >= 0 && index <= 256) {
                OdCmColor color;
                color.setColorIndex(OdUInt16(index));
                element.setAttribute(QStringLiteral("Value"), qs(m_services->colorToText(m_drawing, color)));
            }
            m_templates[od(path)] = OdString(L"odcolor");
        } else if (splitTemplate(value, name, arguments)) {
            const QString argument = takesName(name) ? arguments.value(0) : arguments.value(0).trimmed();
            QString shown;
            if (name == QLatin1String("LAYER")) {
                shown = argument;
            } else if (name == QLatin1String("LINETYPE")) {
                shown = argument.isEmpty() ? QStringLiteral("ByLayer") : argument;
            } else if (name == QLatin1String("LINEWEIGHT")) {
                bool ok = false;
                const int lineweight = argument.toInt(&ok);
                // An argument that is not an integer is shown as lineweight -1.
                shown = qs(m_services->lineweightToText(m_drawing, ok ? lineweight : -1));
            } else if (name == QLatin1String("LINEAR")) {
                double number = 0, factor = 1;
                // The factor is optional: "$(LINEAR,3,2.0)" shows "6" and "$(LINEAR,3)" shows "3";
                // an unreadable number or factor drops the property.
                if (readNumber(argument, number) && (arguments.size() < 2 || readNumber(arguments.at(1), factor)))
                    shown = numberText(number * factor);
                else
                    keep = false;
            } else if (axisOf(name) >= 0 && arguments.size() == 4) {
                // "$(X,0,x,y,z)": the point came as "x,y,z", split with the arguments.
                double number = 0;
                // Position 0 holds the leading number, so X, Y and Z read positions 1, 2 and 3:
                // "$(Y,0,1,2,3)" shows "2".
                if (readNumber(arguments.at(1 + axisOf(name)), number))
                    shown = numberText(number);
                else
                    keep = false;
            } else {
                // Any other template, or an axis template without exactly four arguments, drops
                // the property.
                keep = false;
            }
            if (keep) {
                element.setAttribute(QStringLiteral("Value"), shown);
                // Only evaluated templates are recorded; a value that is no template keeps its
                // text and gets no entry, so storedValue passes its edits through unchanged.
                m_templates[od(path)] = od(value);
            }
        }
        if (!keep)
            continue;
        QString text;
        QTextStream stream(&text);
        element.save(stream, 0);
        kept << text.trimmed();
        // keptPaths runs parallel to kept and holds the full path only for category elements,
        // empty for all others.
        keptPaths << (type == QLatin1String("category") ? path : QString());
    }
    // A category whose properties were all left out would show as an empty row.
    QString out;
    // Every non-category element is output. A category is output only when another kept element
    // contains Path="<its path>". The result has no root element, like the input.
    for (int i = 0; i < kept.size(); ++i) {
        const QString &category = keptPaths.at(i);
        bool used = category.isEmpty();
        for (int j = 0; j < kept.size() && !used; ++j)
            used = j != i && kept.at(j).contains(QStringLiteral("Path=\"%1\"").arg(category.toHtmlEscaped()));
        if (used)
            out += kept.at(i);
    }
    return od(out);
}

bool ValueTemplates::storedValue(const OdString &path, const OdString &text, OdString &value) const
{
    // A path evaluate never recorded takes the edited text as it stands.
    const auto found = m_templates.find(path);
    if (found == m_templates.end()) {
        value = text;
        return true;
    }
    const QString shown = qs(text).trimmed();
    if (found->second == OdString(L"odcolor")) {
        OdCmColor color;
        // Traced: ByLayer is stored as "256", ByBlock as "0" and index 1 as "1", matching the
        // colour numbers evaluate turned into text.
        if (!m_services->colorFromText(m_drawing, text, color))
            return false;
        // Only indexed colours, ByLayer and ByBlock fit the colour number of the data list.
        if (color.colorMethod() == OdCmEntityColor::kByLayer)
            value = OdString(L"256");
        else if (color.colorMethod() == OdCmEntityColor::kByBlock)
            value = OdString(L"0");
        else if (color.colorMethod() == OdCmEntityColor::kByACI)
            value = od(QString::number(color.colorIndex()));
        else
            return false;
        return true;
    }
    QString name;
    QStringList arguments;
    // The recorded template is parsed again, so edits go back through the same name and factor
    // evaluate used.
    if (!splitTemplate(qs(found->second), name, arguments))
        return false;
    if (takesName(name)) {
        // A name is written as it was picked, commas and blanks included.
        if (shown.isEmpty())
            return false;
        value = text;
        return true;
    }
    if (name == QLatin1String("LINEWEIGHT")) {
        int lineweight = 0;
        if (!m_services->lineweightFromText(m_drawing, od(shown), lineweight))
            return false;
        value = od(QString::number(lineweight));
        return true;
    }
    if (axisOf(name) >= 0) {
        // One coordinate of the point: the others are left as they are.
        double number = 0;
        if (!readNumber(shown, number))
            return false;
        // Only the edited coordinate is filled in: setting Y to 5 gives ",5,".
        QStringList coordinates{QString(), QString(), QString()};
        coordinates[axisOf(name)] = numberText(number);
        value = od(coordinates.join(QLatin1Char(',')));
        return true;
    }
    if (name == QLatin1String("LINEAR")) {
        double number = 0, factor = 1;
        // The inverse of evaluate's multiplication: under "$(LINEAR,3,2.0)" an edited "8" is
        // stored as "4". A zero or unreadable factor fails.
        if (!readNumber(shown, number) || (arguments.size() > 1 && !readNumber(arguments.at(1), factor)) || factor == 0)
            return false;
        value = od(numberText(number / factor));
        return true;
    }
    return false;
}

bool ValueTemplates::choices(const OdString &path, OdStringArray &values) const
{
    const auto found = m_templates.find(path);
    // Colour paths fail below as well, since "odcolor" does not parse as a template.
    if (found == m_templates.end() || !m_drawing)
        return false;
    QString name;
    QStringList arguments;
    if (!splitTemplate(qs(found->second), name, arguments))
        return false;
    if (name == QLatin1String("LAYER")) {
        // Names are appended in table order to whatever values already holds.
        for (int i = 0; i < m_drawing->numLayers(); ++i)
            values.push_back(m_drawing->layerAt(i)->getName());
        return true;
    }
    if (name == QLatin1String("LINETYPE")) {
        for (int i = 0; i < m_drawing->numLinetypes(); ++i)
            values.push_back(m_drawing->linetypeAt(i)->getName());
        return true;
    }
    if (name == QLatin1String("LINEWEIGHT")) {
        for (int lineweight : kLineweights)
            values.push_back(m_services->lineweightToText(m_drawing, lineweight));
        return true;
    }
    return false;
}
