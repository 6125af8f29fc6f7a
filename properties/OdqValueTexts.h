// Display texts of the platform values that property cells show: entity colours, linetypes,
// lineweights and transparencies to and from texts, their choice lists, and colours as Qt colours.
#pragma once

#include <CmColor.h>
#include <DbObjectId.h>

#include <QColor>
#include <QIcon>
#include <QString>
#include <QStringList>

class OdRxObject;

// Kinds of database told apart by run-time class (databaseKind).
enum OdqDatabaseKind {
    kNoDatabaseKind = 0,
    kDwgDatabase = 1,
    kDwfDatabase = 2,
    kDgnDatabase = 3,
    kPrcDatabase = 4,
    kIfcDatabase = 5,
    kBimDatabase = 6,
    kDwgViewDatabase = 7,
    kStepDatabase = 8
};

// The display text of a colour; "ByLevel"/"ByCell" stand for ByLayer/ByBlock
// in a database that is not a drawing database.
QString colorToText(const OdCmEntityColor &color, OdRxObject *database = nullptr);
// The colour of a display text: "r,g,b" (each 0..255), an index 0..256 (0 is
// ByBlock, 256 ByLayer), a colour name (drawing databases only), ByLayer,
// ByBlock, ByLevel, ByCell or Foreground. Anything else gives None with `ok` false.
OdCmEntityColor colorFromText(const QString &text, bool *ok = nullptr, OdRxObject *database = nullptr);
// "red" .. "white" for the indexes 1..7 (without a database or in a drawing
// database), else the index in decimal.
QString aciColorName(int index, OdRxObject *database = nullptr);
// The colour to paint: index colours from the database's palette, ByLayer and
// ByBlock as the inverse of the view's background; opaque.
QColor colorToQColor(const OdCmEntityColor &color, OdRxObject *database = nullptr);
QIcon colorIcon(const QString &colorText, OdRxObject *database = nullptr);
// A 14 x 14 swatch: the colour inside a one-pixel black border.
QIcon colorSwatchIcon(const QColor &color);
bool colorList(QStringList &list, bool withoutByEntries = false);

QString linetypeToText(const OdDbObjectId &linetypeId);
// The first linetype of the drawing database whose text is `text`; null id otherwise.
OdDbObjectId linetypeFromText(OdRxObject *database, const QString &text);
// The linetype texts of a drawing database (erased records skipped); false
// for a database that is not a drawing database.
bool linetypeNames(OdRxObject *database, QStringList &list, bool withoutByEntries = false);

// "0.25 mm", "ByLayer" (-1), "ByBlock" (-2), "Default" (-3); with `isIndex`
// the number is first mapped by lineweightByIndex.
QString lineweightToText(int lineweight, bool isIndex = false);
// The lineweight of a text of the list; -100 for any other text.
int lineweightFromText(const QString &text);
int lineweightByIndex(int index);
bool lineweightList(QStringList &list, bool withoutByEntries = false);

QString transparencyToText(const OdCmTransparency &transparency);
// ByLayer/ByLevel, ByBlock (any case) or a percentage 0..100; anything else
// gives the error value.
OdCmTransparency transparencyFromText(const QString &text);
// By alpha from a fraction 0..1 (below 0 and NaN: 0, above 1: 1).
OdCmTransparency transparencyFromAlpha(double alpha);
bool transparencyList(QStringList &list, bool withoutByEntries = false);

int databaseKind(OdRxObject *database);
// Whether the object's class derives from the class of that name; raises
// OdError eNotInitializedYet without a class dictionary.
bool isKindOfClassName(OdRxObject *object, const QString &className);
// Whether `database` is a drawing database (answers for OdDbDatabase).
bool isDrawingDatabase(OdRxObject *database);

// A text translated in the default context, and a platform text as a Qt text
// (through the application object when there is one): shared by the property texts.
QString valueTextTr(const char *text);
QString valueTextToQString(const OdString &text);
