// A drawing as another program writes an R2000 file in the Windows-1252 code
// page ($DWGCODEPAGE ANSI_1252): Latin-1 bytes, "\U+XXXX" for the characters
// outside the code page and the special codes %%d, %%c, %%p and %%% in a
// text, and a layer whose name holds both kinds of characters. The first
// entity is a circle of radius 5, the second the text on that layer.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace codepagedrawing {

// The text's value as the file holds it, as the palette shows it (special
// codes as typed) and as the view shows it.
inline QByteArray storedText()
{
    return QByteArray("Caf\xE9 90\xB0 %%d %%c12 %%p0.1 100%%% Quadrel "
                      "\\U+041F\\U+0440\\U+0438\\U+0432\\U+0435\\U+0442");
}
inline QString decodedText()
{
    return QString::fromUtf8("Café 90° %%d %%c12 %%p0.1 100%%% Quadrel Привет");
}
inline QString shownText()
{
    return QString::fromUtf8("Café 90° ° ⌀12 ±0.1 100% Quadrel Привет");
}

inline QByteArray storedLayer()
{
    return QByteArray("Beschriftung \xE9\\U+0416");
}
inline QString decodedLayer()
{
    return QString::fromUtf8("Beschriftung éЖ");
}

// The drawing with each line ended by `lineEnd` and, with `padded`, the
// group codes right-aligned in three columns.
inline QByteArray drawing(const QByteArray &lineEnd = "\r\n", bool padded = true)
{
    const QList<QPair<int, QByteArray>> groups = {
        {0, "SECTION"}, {2, "HEADER"},
        {9, "$ACADVER"}, {1, "AC1015"},
        {9, "$DWGCODEPAGE"}, {3, "ANSI_1252"},
        {9, "$INSUNITS"}, {70, "4"},
        {9, "$EXTMIN"}, {10, "0.0"}, {20, "0.0"}, {30, "0.0"},
        {9, "$EXTMAX"}, {10, "200.0"}, {20, "60.0"}, {30, "0.0"},
        {0, "ENDSEC"},
        {0, "SECTION"}, {2, "TABLES"},
        {0, "TABLE"}, {2, "LTYPE"}, {5, "5"}, {70, "1"},
        {0, "LTYPE"}, {5, "14"}, {2, "CONTINUOUS"}, {70, "0"}, {3, "Solid line"}, {72, "65"}, {73, "0"}, {40, "0.0"},
        {0, "ENDTAB"},
        {0, "TABLE"}, {2, "LAYER"}, {5, "2"}, {70, "2"},
        {0, "LAYER"}, {5, "10"}, {2, "0"}, {70, "0"}, {62, "7"}, {6, "CONTINUOUS"},
        {0, "LAYER"}, {5, "11"}, {2, storedLayer()}, {70, "0"}, {62, "5"}, {6, "CONTINUOUS"},
        {0, "ENDTAB"},
        {0, "ENDSEC"},
        {0, "SECTION"}, {2, "ENTITIES"},
        {0, "CIRCLE"}, {5, "20"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbCircle"},
        {10, "20.0"}, {20, "30.0"}, {30, "0.0"}, {40, "5.0"},
        {0, "TEXT"}, {5, "21"}, {100, "AcDbEntity"}, {8, storedLayer()}, {100, "AcDbText"},
        {10, "40.0"}, {20, "25.0"}, {30, "0.0"}, {40, "5.0"}, {1, storedText()},
        {0, "ENDSEC"},
        {0, "EOF"},
    };
    QByteArray out;
    for (const auto &group : groups) {
        const QByteArray code = QByteArray::number(group.first);
        out += (padded ? code.rightJustified(3, ' ') : code) + lineEnd + group.second + lineEnd;
    }
    return out;
}

} // namespace codepagedrawing
