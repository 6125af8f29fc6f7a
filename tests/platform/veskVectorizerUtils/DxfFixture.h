// Builds small drawing databases for tests from DXF group lists written in
// the test: layers with colours and states, and the entities after them.
#pragma once

#include <DbDatabase.h>
#include <OdMemoryStream.h>

#include <QString>
#include <QStringList>

namespace dxffixture {

// "code=value" pairs, one per group, for the records of the drawing.
inline QString groups(const QStringList &pairs)
{
    QString out;
    for (const QString &pair : pairs) {
        const int eq = pair.indexOf(QLatin1Char('='));
        out += pair.left(eq) + QStringLiteral("\r\n") + pair.mid(eq + 1) + QStringLiteral("\r\n");
    }
    return out;
}

// A layer record: name, colour index (negative: off), group 70 flags (1: frozen).
inline QStringList layer(const QString &name, int color, int flags = 0)
{
    return {"0=LAYER", "2=" + name, "70=" + QString::number(flags), "62=" + QString::number(color),
            "6=CONTINUOUS"};
}

// A linetype record: its name and its pattern's lengths (dashes, negative
// for gaps, 0 for dots).
inline QStringList linetype(const QString &name, const QStringList &lengths)
{
    QStringList record{"0=LTYPE", "2=" + name, "70=0", "73=" + QString::number(lengths.size())};
    for (const QString &length : lengths)
        record += QStringList{"49=" + length, "74=0"};
    return record;
}

// A drawing of `layers` (records from layer()), `entities` (group pairs
// starting with their "0=KIND") and `linetypes` (records from linetype()).
inline OdDbDatabasePtr drawing(const QList<QStringList> &layers, const QStringList &entities,
                               const QList<QStringList> &linetypes = {})
{
    QStringList all{"0=SECTION", "2=TABLES"};
    if (!linetypes.isEmpty()) {
        all += QStringList{"0=TABLE", "2=LTYPE", "70=" + QString::number(linetypes.size())};
        for (const QStringList &l : linetypes)
            all += l;
        all += QStringList{"0=ENDTAB"};
    }
    all += QStringList{"0=TABLE", "2=LAYER", "70=" + QString::number(layers.size())};
    for (const QStringList &l : layers)
        all += l;
    all += QStringList{"0=ENDTAB", "0=ENDSEC", "0=SECTION", "2=ENTITIES"};
    all += entities;
    all += QStringList{"0=ENDSEC", "0=EOF"};
    OdStreamBufPtr stream = OdRxObjectImpl<OdMemoryStream>::createObject(groups(all).toStdString());
    OdDbDatabasePtr database = OdDbDatabase::createObject();
    database->readFile(stream.get());
    return database;
}

inline QStringList line(const QString &layerName, double x1, double y1, double x2, double y2,
                        const QStringList &extra = {})
{
    return QStringList{"0=LINE", "8=" + layerName} + extra
         + QStringList{"10=" + QString::number(x1), "20=" + QString::number(y1), "30=0",
                       "11=" + QString::number(x2), "21=" + QString::number(y2), "31=0"};
}

} // namespace dxffixture
