// Helpers of the SDK stand-in's tests (and of the libraries built on it): text
// conversions, drawings read from and written to memory, and a drawing with layouts.
#pragma once

#include <DbDatabase.h>
#include <OdMemoryStream.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

inline QString qs(const OdString &text)
{
    return QString::fromStdWString(text.str());
}

inline OdString od(const QString &text)
{
    return OdString(text.toStdWString());
}

inline OdDbDatabasePtr readBytes(const QByteArray &bytes)
{
    OdStreamBufPtr stream = OdRxObjectImpl<OdMemoryStream>::createObject(bytes.toStdString());
    OdDbDatabasePtr database = OdDbDatabase::createObject();
    database->readFile(stream.get());
    return database;
}

inline QByteArray writeBytes(OdDbDatabase *database)
{
    OdSmartPtr<OdMemoryStream> stream = OdRxObjectImpl<OdMemoryStream>::createObject();
    database->writeFile(stream.get());
    return QByteArray::fromStdString(stream->bytes());
}

// DXF text from "code value" pairs given one pair a line.
inline QByteArray dxf(const QStringList &pairs)
{
    QByteArray out;
    for (const QString &pair : pairs) {
        const int blank = pair.indexOf(QLatin1Char(' '));
        out += pair.left(blank).toUtf8() + "\n" + pair.mid(blank + 1).toUtf8() + "\n";
    }
    return out;
}

// A drawing with its own model space and model layout, two paper layouts
// listed out of tab order, a second paper space and a named page setup. With
// a `codePage`, its header names that code page ($DWGCODEPAGE) and the
// release `version` ($ACADVER).
inline QByteArray drawingWithLayouts(const QByteArray &codePage = QByteArray(), const QByteArray &version = "AC1015")
{
    const QStringList header = codePage.isNull() ? QStringList()
        : QStringList{"9 $ACADVER", "1 " + QString::fromLatin1(version), "9 $DWGCODEPAGE", "3 " + QString::fromLatin1(codePage)};
    return dxf(QStringList{"0 SECTION", "2 HEADER"} + header + QStringList{
        "9 $HANDSEED", "5 40", "0 ENDSEC",
        "0 SECTION", "2 TABLES", "0 TABLE", "2 BLOCK_RECORD",
        "0 BLOCK_RECORD", "5 1F", "100 AcDbSymbolTableRecord", "100 AcDbBlockTableRecord", "2 *Model_Space", "340 22",
        "0 BLOCK_RECORD", "5 1B", "100 AcDbSymbolTableRecord", "100 AcDbBlockTableRecord", "2 *Paper_Space", "340 1E",
        "0 BLOCK_RECORD", "5 2A", "100 AcDbSymbolTableRecord", "100 AcDbBlockTableRecord", "2 *Paper_Space0", "340 2B",
        "0 ENDTAB", "0 ENDSEC",
        "0 SECTION", "2 ENTITIES",
        "0 LINE", "5 30", "8 0", "10 0", "20 0", "30 0", "11 10", "21 5", "31 0",
        "0 ENDSEC",
        "0 SECTION", "2 OBJECTS",
        "0 LAYOUT", "5 2B", "330 1A", "100 AcDbPlotSettings", "1 ", "2 PDF", "4 ISO_A3_(297.00_x_420.00_MM)",
        "44 297", "45 420", "70 16", "72 1", "73 1", "74 5", "7 mono.ctb", "75 0",
        "100 AcDbLayout", "1 Layout2", "70 1", "71 2", "330 2A",
        "0 LAYOUT", "5 22", "330 1A", "100 AcDbPlotSettings", "1 ", "2 None", "4 Letter", "44 215.9", "45 279.4",
        "70 1044", "72 0", "73 0", "74 1", "75 0",
        "100 AcDbLayout", "1 Model", "70 1", "71 0", "330 1F",
        "0 LAYOUT", "5 1E", "330 1A", "100 AcDbPlotSettings", "1 ", "2 None",
        "100 AcDbLayout", "1 Layout1", "70 1", "71 1", "330 1B",
        "0 PLOTSETTINGS", "5 35", "100 AcDbPlotSettings", "1 Setup1", "2 PDF", "73 1",
        "0 ENDSEC",
        "0 EOF",
    });
}
