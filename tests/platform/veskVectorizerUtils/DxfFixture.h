// Builds small drawing databases for tests from DXF group lists written in
// the test: layers with colours and states, and the entities after them.
#pragma once

#include <DbDatabase.h>
#include <OdMemoryStream.h>

#include <QString>
#include <QStringList>
#include <QTextCodec>

#include <utility>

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

// A text style record: its name and its width factor (group 41).
inline QStringList textStyle(const QString &name, double widthFactor)
{
    return {"0=STYLE", "2=" + name, "70=0", "40=0", "41=" + QString::number(widthFactor), "50=0", "71=0",
            "3=txt"};
}

// The records of a drawing of `layers` (records from layer()), `entities`
// (group pairs starting with their "0=KIND"), `linetypes` (records from
// linetype()) and `styles` (records from textStyle()), after the `header`
// variables' groups, when there are any.
inline QStringList records(const QList<QStringList> &layers, const QStringList &entities,
                           const QList<QStringList> &linetypes = {}, const QStringList &header = {},
                           const QList<QStringList> &styles = {})
{
    QStringList all;
    if (!header.isEmpty())
        all += QStringList{"0=SECTION", "2=HEADER"} + header + QStringList{"0=ENDSEC"};
    all += QStringList{"0=SECTION", "2=TABLES"};
    const std::pair<const char *, const QList<QStringList> *> tables[] = {{"LTYPE", &linetypes}, {"STYLE", &styles}};
    for (const auto &table : tables) {
        if (table.second->isEmpty())
            continue;
        all += QStringList{"0=TABLE", QStringLiteral("2=") + table.first, "70=" + QString::number(table.second->size())};
        for (const QStringList &record : *table.second)
            all += record;
        all += QStringList{"0=ENDTAB"};
    }
    all += QStringList{"0=TABLE", "2=LAYER", "70=" + QString::number(layers.size())};
    for (const QStringList &l : layers)
        all += l;
    all += QStringList{"0=ENDTAB", "0=ENDSEC", "0=SECTION", "2=ENTITIES"};
    all += entities;
    all += QStringList{"0=ENDSEC", "0=EOF"};
    return all;
}

inline OdDbDatabasePtr read(const QByteArray &dxf)
{
    OdStreamBufPtr stream = OdRxObjectImpl<OdMemoryStream>::createObject(dxf.toStdString());
    OdDbDatabasePtr database = OdDbDatabase::createObject();
    database->readFile(stream.get());
    return database;
}

// A drawing of `layers`, `entities`, `linetypes` and `styles` (see records()) in UTF-8.
inline OdDbDatabasePtr drawing(const QList<QStringList> &layers, const QStringList &entities,
                               const QList<QStringList> &linetypes = {}, const QList<QStringList> &styles = {})
{
    return read(groups(records(layers, entities, linetypes, {}, styles)).toUtf8());
}

// The same as an R2000 drawing in the Windows code page `codePage` (1251 for
// "ANSI_1251"): names and texts are written in its bytes, and "\U+XXXX"
// escapes written into them stay as they are.
inline OdDbDatabasePtr codePageDrawing(int codePage, const QList<QStringList> &layers, const QStringList &entities,
                                       const QList<QStringList> &linetypes = {})
{
    const QStringList header{"9=$ACADVER", "1=AC1015", "9=$DWGCODEPAGE", "3=ANSI_" + QString::number(codePage)};
    QTextCodec *codec = QTextCodec::codecForName("windows-" + QByteArray::number(codePage));
    Q_ASSERT(codec);
    return read(codec->fromUnicode(groups(records(layers, entities, linetypes, header))));
}

inline QStringList line(const QString &layerName, double x1, double y1, double x2, double y2,
                        const QStringList &extra = {})
{
    return QStringList{"0=LINE", "8=" + layerName} + extra
         + QStringList{"10=" + QString::number(x1), "20=" + QString::number(y1), "30=0",
                       "11=" + QString::number(x2), "21=" + QString::number(y2), "31=0"};
}

} // namespace dxffixture
