#include "DrawingPages.h"

#include <FileNameBytes.h>
#include <IqAppProps.h>
#include <IqConsole.h>

#include <CmColor.h>
#include <DbDatabase.h>
#include <DbDxfTags.h>
#include <DbObject.h>

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <string>

namespace {

QString qs(const OdString &text)
{
    return fileNameFromOd(text);
}

OdString od(const QString &text)
{
    return fileNameToOd(text);
}

// An attribute value of the property XML: the five markup characters escaped and the
// characters XML 1.0 does not allow shown as U+FFFD (tab, line feed and carriage
// return are kept, as character references so that they survive the parse). The bytes a
// file name carries that are not UTF-8 (FileNameBytes.h) stay: the document is parsed
// from the text in memory, and U+FFFD would name another file.
QString xmlValue(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const ushort u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        switch (u) {
        case '&': out += QLatin1String("&amp;"); continue;
        case '<': out += QLatin1String("&lt;"); continue;
        case '>': out += QLatin1String("&gt;"); continue;
        case '"': out += QLatin1String("&quot;"); continue;
        case '\'': out += QLatin1String("&apos;"); continue;
        case '\t': out += QLatin1String("&#9;"); continue;
        case '\n': out += QLatin1String("&#10;"); continue;
        case '\r': out += QLatin1String("&#13;"); continue;
        default: break;
        }
        const bool carried = c.isLowSurrogate() && !fileNameBytes(QString(c)).isEmpty();
        const bool allowed = (u >= 0x20 && !c.isSurrogate() && u != 0xFFFE && u != 0xFFFF) || carried;
        out += allowed ? c : QChar(0xFFFD);
    }
    return out;
}

// One Property element; `extra` is appended inside the element as it stands.
QString property(const QString &path, const QString &name, const QString &visibleName, const QString &type,
                 const QString &value = QString(), const QString &extra = QString())
{
    QString element = QStringLiteral("<Property Path=\"%1\" Name=\"%2\" VisibleName=\"%3\" Type=\"%4\"")
                          .arg(xmlValue(path), xmlValue(name), xmlValue(visibleName), type);
    if (!type.isEmpty() && type != QLatin1String("category") && type != QLatin1String("grid"))
        element += QStringLiteral(" Value=\"%1\"").arg(xmlValue(value));
    return element + extra + QStringLiteral("/>");
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The model sends a check box's or radio button's state as "true" or "false".
bool readBool(const OdString &text, bool &value)
{
    const QString lower = qs(text).trimmed().toLower();
    if (lower == QLatin1String("true") || lower == QLatin1String("1"))
        value = true;
    else if (lower == QLatin1String("false") || lower == QLatin1String("0"))
        value = false;
    else
        return false;
    return true;
}

// The lineweights a layer may take: the default and the measured ones (not ByLayer or ByBlock).
const int kLayerLineweights[] = {-3, 0, 5, 9, 13, 15, 18, 20, 25, 30, 35, 40, 50, 53, 60, 70, 80, 90, 100, 106,
                                 120, 140, 158, 200, 211};

// The value of the first group `code` after the record's group 0, or -1.
int findGroup(const OdDxfTagList &tags, int code)
{
    for (size_t i = 1; i < tags.size(); ++i)
        if (tags[i].code == code)
            return int(i);
    return -1;
}

// Sets group `code` of the list, appending it when the record has none.
void setGroup(OdDxfTagList &tags, int code, const std::string &value)
{
    const int at = findGroup(tags, code);
    if (at >= 0)
        tags[size_t(at)].value = value;
    else
        tags.push_back(OdDxfTag{code, value});
}

// The drawing's HEADER section record, or null when the file has none.
OdDbObjectPtr headerRecord(const OdDbDatabase *drawing)
{
    for (int i = 0; i < drawing->numRecords(); ++i) {
        OdDbObjectPtr record = drawing->recordAt(i);
        if (record->dxfName() == OdString(L"SECTION") && record->stringValue(2) == OdString(L"HEADER"))
            return record;
    }
    return OdDbObjectPtr();
}

int headerInt(const OdDbDatabase *drawing, const wchar_t *name, int fallback)
{
    const OdDxfTagList value = drawing->headerVariable(OdString(name));
    return value.empty() ? fallback : odDxfToInt(value.front().value, fallback);
}

// Writes the header variable `name` (with the '$') as the one group `code`; a variable the
// header lacks is added at its end. False when the drawing has no header section.
bool setHeaderInt(OdDbDatabase *drawing, const wchar_t *name, int code, int value)
{
    OdDbObjectPtr header = headerRecord(drawing);
    if (header.isNull())
        return false;
    OdDxfTagList tags = header->tags();
    const std::string wanted = OdString(name).toUtf8();
    const std::string text = std::to_string(value);
    size_t at = 0;
    // Matched as the drawing matches header names: a name line may end in CR CR LF.
    while (at < tags.size() && !(tags[at].code == 9 && odDxfWithoutEndCrs(tags[at].value) == wanted))
        ++at;
    if (at == tags.size()) {
        tags.push_back(OdDxfTag{9, wanted});
        tags.push_back(OdDxfTag{code, text});
    } else {
        size_t end = at + 1;
        while (end < tags.size() && tags[end].code != 9)
            ++end;
        tags.erase(tags.begin() + long(at + 1), tags.begin() + long(end));
        tags.insert(tags.begin() + long(at + 1), OdDxfTag{code, text});
    }
    header->setTags(tags);
    return true;
}

const wchar_t kPlotStyleFolder[] = L"Vars/ddplotstylepaths";
const wchar_t kModelBackground[] = L"Options/Display/ModelBackground";

} // namespace

DrawingPages::DrawingPages(OdPropServices *services, OdDbDatabase *drawing, const OdString &basePath)
    : m_services(services)
    , m_drawing(drawing)
    , m_basePath(basePath)
{
}

OdString DrawingPages::saveAsFileName(const OdDbDatabase *drawing)
{
    const QString name = drawing ? qs(drawing->getFilename()) : QString();
    if (name.isEmpty())
        return od(QDir(QDir::homePath()).filePath(QStringLiteral("Drawing.dxf")));
    const QFileInfo info(name);
    return od(info.dir().filePath(info.completeBaseName() + QStringLiteral(".dxf")));
}

OdString DrawingPages::shownSaveAsFile() const
{
    // The file handed to saveas while the drawing still has the name it had then (saveas runs
    // after the dialog); otherwise the name the console keeps for the drawing.
    if (!m_postedSaveAs.isEmpty() && m_drawing->getFilename() == m_nameWhenPosted)
        return m_postedSaveAs;
    return saveAsFileName(m_drawing);
}

OdString DrawingPages::xml() const
{
    const QString base = qs(m_basePath);
    QString out;

    // The layer table: one grid row per layer, its name read only. A drawing without a layer
    // table has no grid (an empty one would show as a field of its own).
    const QString grid = base + QStringLiteral("/Layers");
    if (m_drawing->numLayers() > 0)
        out += property(base, QStringLiteral("Layers"), QStringLiteral("Layers"), QStringLiteral("grid"));
    for (int i = 0; i < m_drawing->numLayers(); ++i) {
        OdDbLayerTableRecordPtr layer = m_drawing->layerAt(i);
        const QString row = QStringLiteral("L%1").arg(i);
        const QString name = qs(layer->getName());
        const QString rowPath = grid + QLatin1Char('/') + row;
        out += property(grid, row, name, QStringLiteral("category"));
        OdCmColor color;
        color.setColorIndex(OdUInt16(layer->colorIndex()));
        const bool frozen = layer->intValue(70) & 1;
        out += property(rowPath, QStringLiteral("Name"), QStringLiteral("Name"), QStringLiteral("string"), name,
                        QStringLiteral(" ReadOnly=\"true\""));
        out += property(rowPath, QStringLiteral("On"), QStringLiteral("On"), QStringLiteral("bool"),
                        boolText(!layer->isOff()));
        out += property(rowPath, QStringLiteral("Frozen"), QStringLiteral("Frozen"), QStringLiteral("bool"),
                        boolText(frozen));
        out += property(rowPath, QStringLiteral("Color"), QStringLiteral("Color"), QStringLiteral("odcolor"),
                        qs(m_services->colorToText(m_drawing, color)));
        out += property(rowPath, QStringLiteral("Linetype"), QStringLiteral("Linetype"), QStringLiteral("linetype"),
                        qs(layer->linetype()));
        out += property(rowPath, QStringLiteral("Lineweight"), QStringLiteral("Lineweight"),
                        QStringLiteral("lineweight"), qs(m_services->lineweightToText(m_drawing, layer->lineWeight())));
    }

    // Settings of the drawing and of the application, one per kind of control.
    const QString page = base + QStringLiteral("/Drawing");
    IqAppProps *props = getIqAppProps();
    out += property(base, QStringLiteral("Drawing"), QStringLiteral("Drawing"), QStringLiteral("category"));
    if (props)
        out += property(page, QStringLiteral("PlotStyleFolder"), QStringLiteral("Plot style folder"),
                        QStringLiteral("folder"), qs(props->toString(OdString(kPlotStyleFolder))));
    out += property(page, QStringLiteral("SaveAs"), QStringLiteral("File written by saveas"), QStringLiteral("filedialog"),
                    qs(shownSaveAsFile()),
                    QStringLiteral(" filters=\"DXF (*.dxf)|*.dxf||\" acceptname=\"Choose\" save=\"true\""));
    out += property(page, QStringLiteral("FILLMODE"), QStringLiteral("Fill solids and wide lines (FILLMODE)"),
                    QStringLiteral("bool"), boolText(headerInt(m_drawing, L"$FILLMODE", 1) != 0));
    const bool metric = headerInt(m_drawing, L"$MEASUREMENT", 0) != 0;
    out += property(page, QStringLiteral("Imperial"), QStringLiteral("Imperial (MEASUREMENT 0)"),
                    QStringLiteral("radio"), boolText(!metric));
    out += property(page, QStringLiteral("Metric"), QStringLiteral("Metric (MEASUREMENT 1)"),
                    QStringLiteral("radio"), boolText(metric));
    if (props)
        out += property(page, QStringLiteral("ModelBackground"), QStringLiteral("Model background"),
                        QStringLiteral("colorref"),
                        QStringLiteral("0x%1").arg(props->toColorref(OdString(kModelBackground), 0xFFFFFF) & 0xFFFFFF,
                                                   6, 16, QLatin1Char('0')));
    return od(out);
}

bool DrawingPages::owns(const OdString &path) const
{
    const QString text = qs(path);
    const QString base = qs(m_basePath);
    return text.startsWith(base + QStringLiteral("/Layers/")) || text.startsWith(base + QStringLiteral("/Drawing/"));
}

bool DrawingPages::setValue(const OdString &path, const OdString &value, OdString &error)
{
    const QStringList parts = qs(path).mid(qs(m_basePath).size() + 1).split(QLatin1Char('/'));
    if (parts.size() == 3 && parts.at(0) == QLatin1String("Layers") && parts.at(1).startsWith(QLatin1Char('L'))) {
        bool ok = false;
        const int layer = parts.at(1).mid(1).toInt(&ok);
        if (ok && layer >= 0 && layer < m_drawing->numLayers())
            return setLayerValue(layer, od(parts.at(2)), value, error);
    } else if (parts.size() == 2 && parts.at(0) == QLatin1String("Drawing")) {
        return setDrawingValue(od(parts.at(1)), value, error);
    }
    error = OdString(L"OdPropServices::setValueXmlProps error : path to set value was not found.");
    return false;
}

bool DrawingPages::setLayerValue(int index, const OdString &column, const OdString &value, OdString &error)
{
    OdDbLayerTableRecordPtr layer = m_drawing->layerAt(index);
    OdDxfTagList tags = layer->tags();
    const int color = layer->colorIndex();
    const QString name = qs(column);
    bool flag = false;
    if (name == QLatin1String("On")) {
        if (!readBool(value, flag)) {
            error = OdString(L"Error : Invalid input.");
            return false;
        }
        // A layer is off while its colour number is negative.
        setGroup(tags, 62, std::to_string(flag ? color : -color));
    } else if (name == QLatin1String("Frozen")) {
        if (!readBool(value, flag)) {
            error = OdString(L"Error : Invalid input.");
            return false;
        }
        const int bits = layer->intValue(70);
        setGroup(tags, 70, std::to_string(flag ? (bits | 1) : (bits & ~1)));
    } else if (name == QLatin1String("Color")) {
        OdCmColor chosen;
        if (!m_services->colorFromText(m_drawing, value, chosen) || !chosen.isByACI() || chosen.colorIndex() < 1
            || chosen.colorIndex() > 255) {
            error = OdString(L"A layer takes an index colour from 1 to 255.");
            return false;
        }
        const int index = chosen.colorIndex();
        setGroup(tags, 62, std::to_string(layer->isOff() ? -index : index));
    } else if (name == QLatin1String("Linetype")) {
        OdString found;
        for (int i = 0; i < m_drawing->numLinetypes() && found.isEmpty(); ++i) {
            const OdString linetype = m_drawing->linetypeAt(i)->getName();
            if (qs(linetype).compare(qs(value), Qt::CaseInsensitive) == 0)
                found = linetype;
        }
        const QString lower = qs(found).toLower();
        if (found.isEmpty() || lower == QLatin1String("bylayer") || lower == QLatin1String("byblock")) {
            error = od(QStringLiteral("The drawing has no linetype \"%1\" a layer can take.").arg(qs(value)));
            return false;
        }
        // Written in the drawing's own encoding, as its linetype table holds the name.
        setGroup(tags, 6, m_drawing->codePage().encode(found));
    } else if (name == QLatin1String("Lineweight")) {
        int lineweight = 0;
        bool known = m_services->lineweightFromText(m_drawing, value, lineweight);
        known = known && std::find(std::begin(kLayerLineweights), std::end(kLayerLineweights), lineweight)
                             != std::end(kLayerLineweights);
        if (!known) {
            error = od(QStringLiteral("\"%1\" is no lineweight a layer can take.").arg(qs(value)));
            return false;
        }
        setGroup(tags, 370, std::to_string(lineweight));
    } else {
        // The name is read only.
        error = od(QStringLiteral("The layer's %1 cannot be changed here.").arg(name.toLower()));
        return false;
    }
    layer->setTags(tags);
    return true;
}

bool DrawingPages::setDrawingValue(const OdString &name, const OdString &value, OdString &error)
{
    IqAppProps *props = getIqAppProps();
    const QString setting = qs(name);
    bool flag = false;
    if (setting == QLatin1String("FILLMODE") || setting == QLatin1String("Imperial")
        || setting == QLatin1String("Metric")) {
        if (!readBool(value, flag)) {
            error = OdString(L"Error : Invalid input.");
            return false;
        }
        // Only the radio button that was switched on says which choice is made.
        if (setting != QLatin1String("FILLMODE") && !flag)
            return true;
        const bool written = setting == QLatin1String("FILLMODE")
                                 ? setHeaderInt(m_drawing, L"$FILLMODE", 70, flag ? 1 : 0)
                                 : setHeaderInt(m_drawing, L"$MEASUREMENT", 70,
                                                setting == QLatin1String("Metric") ? 1 : 0);
        if (!written)
            error = OdString(L"The drawing has no header section to keep the setting in.");
        return written;
    }
    if (setting == QLatin1String("SaveAs"))
        return postSaveAs(qs(value), error);
    if (setting == QLatin1String("PlotStyleFolder") && props) {
        // The setting is kept in a UTF-8 file: a folder whose name is not UTF-8 would come back
        // as the name of another folder.
        const QString folder = qs(value);
        if (hasBytesNotUtf8(folder)) {
            error = od(QStringLiteral("Cannot use \"%1\": %2.").arg(printableFileName(folder), notUtf8Reason(folder)));
            return false;
        }
        return props->set(OdString(kPlotStyleFolder), OdVariant(value));
    }
    if (setting == QLatin1String("ModelBackground") && props) {
        // The colour button gives alpha, blue, green and red bytes; the setting keeps the last three.
        bool ok = false;
        const uint number = qs(value).trimmed().toUInt(&ok, 0);
        if (!ok) {
            error = OdString(L"Error : Invalid input.");
            return false;
        }
        const QString text = QStringLiteral("0x%1").arg(number & 0xFFFFFF, 6, 16, QLatin1Char('0'));
        return props->set(OdString(kModelBackground), OdVariant(od(text)));
    }
    error = OdString(L"OdPropServices::setValueXmlProps error : path to set value was not found.");
    return false;
}

bool DrawingPages::postSaveAs(const QString &chosen, OdString &error)
{
    // Blanks at either end belong to the name, as saveas keeps them; blanks alone name nothing.
    if (chosen.trimmed().isEmpty()) {
        error = OdString(L"Error : Invalid input.");
        return false;
    }
    // saveas gives a name without a suffix ".dxf"; the page shows the file it writes.
    QString file = chosen;
    if (QFileInfo(file).suffix().isEmpty() && !file.endsWith(QLatin1Char('.')))
        file += QStringLiteral(".dxf");
    // A command line takes no double quote inside a quoted name, and a line break ends the command.
    if (file.contains(QLatin1Char('"')) || file.contains(QLatin1Char('\n')) || file.contains(QLatin1Char('\r'))) {
        error = od(QStringLiteral("saveas cannot take the name \"%1\": it holds a double quote or a line break.")
                       .arg(file));
        return false;
    }
    IqConsole *console = getIqConsole();
    if (!console) {
        error = OdString(L"The drawing cannot be saved from here: there is no console to run saveas.");
        return false;
    }
    // The console's saveas checks the name, writes the file and renames the drawing and its tab;
    // it runs once the command showing this page is over.
    console->postCommand(QStringLiteral("saveas \"%1\"").arg(file), true, m_drawing);
    m_postedSaveAs = od(file);
    m_nameWhenPosted = m_drawing->getFilename();
    return true;
}

bool DrawingPages::choices(const OdString &path, OdStringArray &values) const
{
    if (!owns(path))
        return false;
    const QString column = qs(path).section(QLatin1Char('/'), -1);
    if (!qs(path).startsWith(qs(m_basePath) + QStringLiteral("/Layers/")))
        return false;
    if (column == QLatin1String("Linetype")) {
        for (int i = 0; i < m_drawing->numLinetypes(); ++i) {
            const OdString name = m_drawing->linetypeAt(i)->getName();
            const QString lower = qs(name).toLower();
            if (lower != QLatin1String("bylayer") && lower != QLatin1String("byblock"))
                values.push_back(name);
        }
        return true;
    }
    if (column == QLatin1String("Lineweight")) {
        for (int lineweight : kLayerLineweights)
            values.push_back(m_services->lineweightToText(m_drawing, lineweight));
        return true;
    }
    return false;
}
