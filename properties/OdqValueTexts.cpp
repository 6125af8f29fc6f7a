/*
 * Turns entity colours, linetypes, lineweights and transparencies into display texts and back
 * again, and builds the choice lists that property editors offer. Most conversions depend on the
 * kind of database: databaseKind and isDrawingDatabase tell drawing databases from others by
 * run-time class, and that decides between ByLayer/ByBlock and ByLevel/ByCell, and whether colour
 * names apply. Index colours are painted from a palette that the property system caches per
 * database and refreshes from the database's module. Texts go through valueTextTr, so the
 * text-to-value functions compare against the same translations that the value-to-text functions
 * produce.
 */
#include "OdqValueTexts.h"

#include "IqConsole.h"
#include "IqPropSystem.h"
#include "IqViewSystem.h"
#include "SymbolRecordName.h"

#include <FileNameBytes.h>
#include <DbDatabase.h>
#include <DbDatabaseModule.h>
#include <DbSymbolTable.h>
#include <RxDynamicLinker.h>

#include <QCoreApplication>
#include <QPainter>
#include <QPixmap>

#include <array>
#include <cmath>

namespace {

QString tr(const char *text)
{
    return valueTextTr(text);
}

QString toQ(const OdString &text)
{
    return valueTextToQString(text);
}

const QStringList &aciColorNames()
{
    // The order matters: the position in this list plus one is the colour index, so "red" is 1 and
    // "white" is 7.
    static const QStringList names = {tr("red"),  tr("yellow"),  tr("green"), tr("cyan"),
                                      tr("blue"), tr("magenta"), tr("white")};
    return names;
}

// Without a database, or for a drawing database, the colour names and ByLayer/ByBlock apply.
bool namesApply(OdRxObject *database)
{
    return !database || isDrawingDatabase(database);
}

OdRxObject *consoleDatabase()
{
    IqConsole *console = getIqConsole();
    return console ? console->currentDatabase() : nullptr;
}

// The module of a database kind whose palette index colours take; empty for
// kinds that use the standard colours.
QString paletteModule(int kind)
{
    switch (kind) {
    case kDwfDatabase:
        return QStringLiteral("TD_DwfDb.tx");
    case kDgnDatabase:
        return QStringLiteral("TD_DgnDb.tx");
    case kPrcDatabase:
        return QStringLiteral("TD_PrcDb.tx");
    case kIfcDatabase:
        return QStringLiteral("TD_IfcDb.tx");
    case kBimDatabase:
        return QStringLiteral("TD_BimDb.tx");
    case kStepDatabase:
        return QStringLiteral("TD_StepDb.tx");
    default:
        return QString();
    }
}

QColor standardColor(int index)
{
    return QColor::fromRgb(QRgb(OdCmEntityColor::lookUpRGB(index)));
}

QColor fromColorRef(unsigned colorRef)
{
    return QColor(ODGETRED(colorRef), ODGETGREEN(colorRef), ODGETBLUE(colorRef));
}

// The index colour from the palette of the database's module, kept by the
// property system; the standard colour when there is no full palette.
QColor paletteColor(int index, OdRxObject *database)
{
    const QString moduleName = paletteModule(databaseKind(database));
    // Out-of-range indexes never reach the palette lookup, so the later palette[index] always lies
    // within the 256 entries.
    if (moduleName.isEmpty() || index < 0 || index > 255)
        return standardColor(index);
    OdDbDatabaseModulePtr module;
    try {
        // A module that fails to load, by exception or by a null result, falls back to the
        // standard colours.
        module = OdDbDatabaseModule::cast(
            odrxDynamicLinker()->loadModule(fileNameToOd(moduleName), true).get());
    } catch (const OdError &) {
    }
    IqPropSystem *propSystem = getIqPropSystem();
    if (module.isNull() || !propSystem)
        return standardColor(index);
    // A reference to the property system's cached palette, so the assignments below update that
    // cache.
    OdArray<unsigned> &palette = propSystem->palette(database);
    ODCOLORREF check = 0;
    OdArray<ODCOLORREF> fresh;
    // The module reports a check value along with the palette; only a palette of exactly 256
    // entries is used.
    const bool known = module->getPalette(database, check, fresh) && fresh.size() == 256;
    if (!known) {
        // The cache is emptied so that a palette that was valid earlier is not reused.
        palette.clear();
        return standardColor(index);
    }
    // The cache is refreshed when it is incomplete or when its last entry no longer equals the
    // check value.
    if (palette.size() != 256 || palette[255] != check)
        palette = fresh;
    return fromColorRef(palette[index]);
}

// The inverse of the background of the database's view; white without one.
QColor byLayerColor(OdRxObject *database)
{
    IqViewSystem *views = getIqViewSystem();
    IqView *view = views ? views->viewOfDatabase(database, QString(), 0) : nullptr;
    if (!view)
        return QColor(Qt::white);
    const QColor background = view->backgroundColor();
    // For example, a black background (0,0,0) gives white (255,255,255), and a white background
    // gives black.
    return QColor(255 - background.red(), 255 - background.green(), 255 - background.blue());
}

// Indexes map to lineweights in hundredths of a millimetre; lineweightToText turns -1, -2 and -3
// into ByLayer, ByBlock and Default, so index 7 gives 25, shown as "0.25 mm".
const std::array<int, 32> kLineweights = {0,   5,   9,   13,  15,  18,  20,  25,  30,  35, 40,
                                          50,  53,  60,  70,  80,  90,  100, 106, 120, 140, 158,
                                          200, 211, -1,  -1,  -1,  -1,  -1,  -1,  -2,  -3};

const OdUInt32 kTransparencyByBlock = 0x01000000;
const OdUInt32 kTransparencyError = 0x03000000;

OdCmTransparency transparencyOf(OdUInt32 value)
{
    // The value is read as the platform's serialized form, which is how the two constants above
    // become ByBlock and error transparencies.
    OdCmTransparency t;
    t.serializeIn(value);
    return t;
}

// A decimal number without sign or blanks; false for anything else.
bool readUnsigned(const QString &text, uint &value)
{
    if (text.isEmpty())
        return false;
    // QString::toUInt would accept a leading sign or blanks, so each character is checked first:
    // "+5", " 5" and "-1" are refused.
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    bool ok = false;
    // Digits only can still overflow: a number too large for uint leaves ok false.
    value = text.toUInt(&ok, 10);
    return ok;
}

OdDbDatabasePtr drawingDatabase(OdRxObject *database)
{
    return database ? OdDbDatabase::cast(database) : OdDbDatabasePtr();
}

// The linetype records of a drawing database in table order, erased ones skipped.
OdArray<OdDbObjectId> linetypeIds(OdDbDatabase &db)
{
    OdArray<OdDbObjectId> ids;
    const OdDbObjectId tableId = db.getLinetypeTableId();
    // A drawing without a linetype table has no linetypes to list.
    if (tableId.isNull())
        return ids;
    const OdDbObjectPtr object = tableId.safeOpenObject();
    const OdDbSymbolTablePtr table = OdDbSymbolTable::cast(object.get());
    // A table id that opens to something other than a symbol table raises an error instead of
    // returning an empty list.
    if (table.isNull())
        throw OdError_NotThatKindOfClass(object->isA(), OdDbSymbolTable::desc());
    for (OdDbSymbolTableIteratorPtr it = table->newIterator(); !it->done(); it->step())
        ids.append(it->getRecordId());
    return ids;
}

} // namespace

QString valueTextTr(const char *text)
{
    return QCoreApplication::translate("QObject", text);
}

QString valueTextToQString(const OdString &text)
{
    // Without an application object, the text is converted as a file name.
    if (IqApplication *app = getIqApplication())
        return app->toQString(text);
    return fileNameFromOd(text);
}

// ---------------------------------------------------------------- colours

QString aciColorName(int index, OdRxObject *database)
{
    // Index 3 gives "green" in a drawing database or without one, and "3" in any other database.
    if (index >= 1 && index <= 7 && namesApply(database))
        return aciColorNames().at(index - 1);
    return QString::number(index);
}

QString colorToText(const OdCmEntityColor &color, OdRxObject *database)
{
    // Only a database that is present and not a drawing database counts as another kind; without
    // one, the drawing texts are used.
    const bool otherKind = database && !isDrawingDatabase(database);
    QString text;
    switch (color.colorMethod()) {
    case OdCmEntityColor::kByLayer:
        text = otherKind ? tr("ByLevel") : tr("ByLayer");
        break;
    case OdCmEntityColor::kByBlock:
        text = otherKind ? tr("ByCell") : tr("ByBlock");
        break;
    case OdCmEntityColor::kByColor:
        text = QStringLiteral("%1,%2,%3").arg(color.red()).arg(color.green()).arg(color.blue());
        break;
    case OdCmEntityColor::kByACI:
    // A frozen-layer colour is shown by its colour index, just like an index colour.
    case OdCmEntityColor::kLayerFrozen:
        text = aciColorName(color.colorIndex(), database);
        break;
    case OdCmEntityColor::kForeground:
        text = tr("Foreground");
        break;
    case OdCmEntityColor::kNone:
        text = tr("None");
        break;
    default:
        break;
    }
    // Colour methods with no text of their own, reached through the default case, show as "Select
    // Color...".
    return text.isEmpty() ? tr("Select Color...") : text;
}

OdCmEntityColor colorFromText(const QString &text, bool *ok, OdRxObject *database)
{
    bool dummy = false;
    // Callers may pass null for `ok`; the flag is then written to a local so that the code below
    // can always set it.
    bool &understood = ok ? *ok : dummy;
    understood = false;
    // Empty and "*VARIES*" texts give black and leave `ok` false.
    if (text.isEmpty() || text == tr("*VARIES*"))
        return OdCmEntityColor(0, 0, 0);
    const QStringList parts = text.split(QLatin1Char(','));
    // Exactly two commas mark an "r,g,b" text; "10,20" or "1,2,3,4" fall through to the number and
    // name checks and end as None.
    if (parts.size() == 3) {
        uint rgb[3];
        bool all = true;
        for (int i = 0; i < 3 && all; ++i)
            all = readUnsigned(parts[i], rgb[i]) && rgb[i] <= 255;
        if (all) {
            understood = true;
            return OdCmEntityColor(OdUInt8(rgb[0]), OdUInt8(rgb[1]), OdUInt8(rgb[2]));
        }
        // Three numbers of which one is above 255 are no colour at all.
        return OdCmEntityColor(OdCmEntityColor::kNone);
    }
    bool isNumber = false;
    // Numbers are tried before names, so "7" is always index 7, whatever the language of the
    // colour names.
    const int index = text.toInt(&isNumber, 10);
    if (isNumber) {
        // For example, "0" gives ByBlock, "256" gives ByLayer, "300" and "-1" give None with `ok`
        // false.
        if (index < OdCmEntityColor::kACIbyBlock || index > OdCmEntityColor::kACIbyLayer)
            return OdCmEntityColor(OdCmEntityColor::kNone);
        understood = true;
        if (index == OdCmEntityColor::kACIbyBlock)
            return OdCmEntityColor(OdCmEntityColor::kByBlock);
        if (index == OdCmEntityColor::kACIbyLayer)
            return OdCmEntityColor(OdCmEntityColor::kByLayer);
        OdCmEntityColor color;
        color.setColorIndex(OdUInt16(index));
        return color;
    }
    if (namesApply(database)) {
        // A name's position in the list is one less than its index, so "red" (position 0) becomes
        // index 1.
        const int named = aciColorNames().indexOf(text);
        if (named >= 0) {
            understood = true;
            OdCmEntityColor color;
            color.setColorIndex(OdUInt16(named + 1));
            return color;
        }
    }
    // `understood` is set true for the named matches below and reset if none of them matches.
    understood = true;
    if (text == tr("ByLayer") || text == tr("ByLevel"))
        return OdCmEntityColor(OdCmEntityColor::kByLayer);
    if (text == tr("ByBlock") || text == tr("ByCell"))
        return OdCmEntityColor(OdCmEntityColor::kByBlock);
    if (text == tr("Foreground"))
        return OdCmEntityColor(OdCmEntityColor::kForeground);
    understood = false;
    return OdCmEntityColor(OdCmEntityColor::kNone);
}

QColor colorToQColor(const OdCmEntityColor &color, OdRxObject *database)
{
    switch (color.colorMethod()) {
    case OdCmEntityColor::kByACI:
        // The palette is used only for index colours; a frozen-layer colour falls to the default
        // and paints white.
        return paletteColor(color.colorIndex(), database);
    case OdCmEntityColor::kByColor:
        return QColor(color.red(), color.green(), color.blue());
    case OdCmEntityColor::kByLayer:
    case OdCmEntityColor::kByBlock:
        return database ? byLayerColor(database) : QColor(Qt::white);
    default:
        return QColor(Qt::white);
    }
}

QIcon colorIcon(const QString &text, OdRxObject *database)
{
    if (text == tr("*VARIES*"))
        return QIcon();
    // The text is parsed without checking `ok`, so an unreadable text paints as a None colour,
    // which this function shows white.
    return colorSwatchIcon(colorToQColor(colorFromText(text, nullptr, database), database));
}

QIcon colorSwatchIcon(const QColor &color)
{
    QPixmap pixmap(14, 14);
    // The whole pixmap is first filled black; the inner 12 x 12 fill then leaves only the
    // one-pixel frame black.
    pixmap.fill(Qt::black);
    QPainter painter(&pixmap);
    painter.fillRect(1, 1, 12, 12, color);
    painter.end();
    return QIcon(pixmap);
}

bool colorList(QStringList &list, bool withoutByEntries)
{
    OdRxObject *database = consoleDatabase();
    const bool otherKind = database && !isDrawingDatabase(database);
    // The two "By" entries come first, in the wording that suits the console's current database.
    if (!withoutByEntries)
        list << (otherKind ? tr("ByLevel") : tr("ByLayer")) << (otherKind ? tr("ByCell") : tr("ByBlock"));
    // Colour names are offered only where colorFromText accepts them, that is without a database
    // or in a drawing database.
    if (!otherKind)
        list << aciColorNames();
    list << tr("Select Color...");
    return true;
}

// --------------------------------------------------------------- linetypes

QString linetypeToText(const OdDbObjectId &linetypeId)
{
    const QString name = toQ(symbolRecordName(linetypeId));
    // An id without a record name is shown with the ByLayer name.
    return name.isEmpty() ? toQ(byLayerNameStr) : name;
}

OdDbObjectId linetypeFromText(OdRxObject *database, const QString &text)
{
    OdDbDatabasePtr db = drawingDatabase(database);
    if (db.isNull())
        return OdDbObjectId();
    // Each text is compared in table order, so when two records share a text the first one wins.
    for (const OdDbObjectId &id : linetypeIds(*db))
        if (linetypeToText(id) == text)
            return id;
    return OdDbObjectId();
}

bool linetypeNames(OdRxObject *database, QStringList &list, bool withoutByEntries)
{
    OdDbDatabasePtr db = drawingDatabase(database);
    if (db.isNull())
        return false;
    const OdDbObjectId byLayer = db->getLinetypeByLayerId();
    const OdDbObjectId byBlock = db->getLinetypeByBlockId();
    for (const OdDbObjectId &id : linetypeIds(*db)) {
        // The ByLayer and ByBlock records are recognised by the ids the database reports for them,
        // not by their names.
        if (withoutByEntries && (id == byLayer || id == byBlock))
            continue;
        list << linetypeToText(id);
    }
    return true;
}

// ------------------------------------------------------------- lineweights

int lineweightByIndex(int index)
{
    return index >= 0 && index < int(kLineweights.size()) ? kLineweights[size_t(index)] : -1;
}

QString lineweightToText(int lineweight, bool isIndex)
{
    const int value = isIndex ? lineweightByIndex(lineweight) : lineweight;
    switch (value) {
    case -3:
        return tr("Default");
    case -2:
        return tr("ByBlock");
    case -1:
        return tr("ByLayer");
    default:
        // The value in hundredths becomes millimetres with two decimals and a field width of 4,
        // e.g. 211 becomes "2.11 mm".
        return tr("%1 mm").arg(value * 0.01, 4, 'f', 2);
    }
}

int lineweightFromText(const QString &text)
{
    // A scan of all 32 entries; several indexes show "ByLayer", and the first of them returns -1.
    for (int index = 0; index < int(kLineweights.size()); ++index)
        if (lineweightToText(index, true) == text)
            return kLineweights[size_t(index)];
    return -100;
}

bool lineweightList(QStringList &list, bool withoutByEntries)
{
    if (!withoutByEntries)
        list << tr("ByLayer") << tr("ByBlock");
    list << tr("Default");
    // Indexes 0 to 23 are the millimetre entries of the table; the negative entries come through
    // the texts added above.
    for (int index = 0; index <= 23; ++index)
        list << lineweightToText(index, true);
    return true;
}

// ---------------------------------------------------------- transparencies

QString transparencyToText(const OdCmTransparency &transparency)
{
    switch (transparency.method()) {
    case OdCmTransparency::kByLayer: {
        OdRxObject *database = consoleDatabase();
        // ByLayer is named ByLevel unless the console's database is a drawing database, including
        // when there is no console database.
        return database && isDrawingDatabase(database) ? tr("ByLayer") : tr("ByLevel");
    }
    case OdCmTransparency::kByBlock:
        return tr("ByBlock");
    case OdCmTransparency::kErrorValue:
        return tr("ErrorValue");
    case OdCmTransparency::kByAlpha:
        // Adding 0.5 rounds the percentage: an alpha of 255 gives 0, an alpha of 0 gives 100.
        return QString::number(int(100.5 - transparency.alpha() * 100.0 / 255.0));
    default:
        return QStringLiteral("0");
    }
}

OdCmTransparency transparencyFromText(const QString &text)
{
    // The ByLayer, ByLevel and ByBlock words are matched in any case, untranslated.
    const QString lower = text.toLower();
    if (lower == QLatin1String("bylayer") || lower == QLatin1String("bylevel"))
        return transparencyOf(0);
    if (lower == QLatin1String("byblock"))
        return transparencyOf(kTransparencyByBlock);
    uint percent = 0;
    if (readUnsigned(text, percent) && percent <= 100)
        return transparencyFromAlpha((100 - int(percent)) * 0.01);
    return transparencyOf(kTransparencyError);
}

OdCmTransparency transparencyFromAlpha(double alpha)
{
    // Written as not-at-least-zero so that NaN takes this branch as well as negative values.
    if (!(alpha >= 0))
        return OdCmTransparency(OdUInt8(0));
    if (alpha > 1)
        return OdCmTransparency(OdUInt8(255));
    // The product is truncated, not rounded: 0.5 gives 127.
    return OdCmTransparency(OdUInt8(int(alpha * 255)));
}

bool transparencyList(QStringList &list, bool withoutByEntries)
{
    if (!withoutByEntries)
        list << transparencyToText(transparencyOf(0)) << transparencyToText(transparencyOf(kTransparencyByBlock));
    // Eleven steps from 0 to 100 percent, each passing through the same alpha conversion as text
    // input.
    for (int percent = 0; percent <= 100; percent += 10)
        list << transparencyToText(transparencyFromAlpha((100 - percent) * 0.01));
    return true;
}

// ---------------------------------------------------------- database kinds

bool isKindOfClassName(OdRxObject *object, const QString &className)
{
    OdRxDictionary *classes = odrxClassDictionary();
    if (!classes)
        throw OdError(eNotInitializedYet);
    // Class names not registered in the dictionary, and entries that are not classes, give false.
    const OdRxObjectPtr entry = classes->getAt(OdString(className.toStdWString()));
    if (entry.isNull() || !object || !entry->isKindOf(OdRxClass::desc()))
        return false;
    return object->isKindOf(static_cast<OdRxClass *>(entry.get()));
}

int databaseKind(OdRxObject *database)
{
    if (!database)
        return kNoDatabaseKind;
    // The first matching entry wins, so an object matching an earlier class name gets that kind
    // even if it also matches a later one.
    static const struct
    {
        const char *className;
        int kind;
    } kinds[] = {{"OdDbDatabaseTv", kDwgViewDatabase}, {"OdDbDatabase", kDwgDatabase},
                 {"OdDwfDatabase", kDwfDatabase},     {"OdDgDatabase", kDgnDatabase},
                 {"OdPrcFile", kPrcDatabase},         {"OdIfcFile", kIfcDatabase},
                 {"OdBmDatabase", kBimDatabase},      {"OdAPFile", kStepDatabase},
                 {"OdStpXFile", kStepDatabase}};
    for (const auto &entry : kinds)
        if (isKindOfClassName(database, QLatin1String(entry.className)))
            return entry.kind;
    return kNoDatabaseKind;
}

bool isDrawingDatabase(OdRxObject *database)
{
    // Only the cast decides, so any object of a class derived from OdDbDatabase counts as a
    // drawing database.
    return database && !OdDbDatabase::cast(database).isNull();
}
