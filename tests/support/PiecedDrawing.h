// A drawing pieced together from files of two kinds, as other programs'
// parts end up: an R2000 drawing in the ANSI_1252 code page whose first
// 64 KiB (header, comments, layers) end their lines in LF and whose entities
// end theirs in CR LF. Its texts hold "\U+" escapes followed by digits, as
// other writers put them, and characters beyond U+FFFF in both escape forms.
// The texts and a line lie on the layer RED (colour 1).
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QPointF>
#include <QString>
#include <QStringList>

namespace pieceddrawing {

// The texts as the file holds them, as they read, and where each starts.
inline QList<QByteArray> storedTexts()
{
    return {"\\U+230010 mm", "Blatt \\U+21161", "x \\U+22645", "Smile \\U+0001F600 \\U+D83D\\U+DE03"};
}
inline QStringList shownTexts()
{
    return {QString::fromUtf8("⌀10 mm"), QString::fromUtf8("Blatt №1"), QString::fromUtf8("x ≤5"),
            QString::fromUtf8("Smile 😀 😃")};
}
inline QPointF textPosition(int i)
{
    return QPointF(10.0, 70.0 - 15.0 * i);
}
const double kTextHeight = 6.0;

// The line on RED runs from (0, 0) to (100, 0).
inline QByteArray drawing()
{
    QByteArray out;
    const auto add = [&out](int code, const QByteArray &value, const char *lineEnd) {
        out += QByteArray::number(code).rightJustified(3, ' ') + lineEnd + value + lineEnd;
    };
    for (const auto &group : QList<QPair<int, QByteArray>>{
             {0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1015"}, {9, "$DWGCODEPAGE"}, {3, "ANSI_1252"},
             {0, "ENDSEC"}, {0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {70, "2"},
             {0, "LAYER"}, {2, "0"}, {70, "0"}, {62, "7"}, {6, "CONTINUOUS"},
             {0, "LAYER"}, {2, "RED"}, {70, "0"}, {62, "1"}, {6, "CONTINUOUS"},
             {0, "ENDTAB"}, {0, "ENDSEC"}})
        add(group.first, group.second, "\n");
    // Comments fill the first 64 KiB with LF lines.
    while (out.size() < (64 << 10) + 100)
        add(999, "a part written with LF line ends, the entities after it with CR LF", "\n");
    for (const auto &group : QList<QPair<int, QByteArray>>{
             {0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {8, "RED"}, {10, "0.0"}, {20, "0.0"}, {30, "0.0"},
             {11, "100.0"}, {21, "0.0"}, {31, "0.0"}})
        add(group.first, group.second, "\r\n");
    const QList<QByteArray> texts = storedTexts();
    for (int i = 0; i < texts.size(); ++i) {
        for (const auto &group : QList<QPair<int, QByteArray>>{
                 {0, "TEXT"}, {8, "RED"}, {10, QByteArray::number(textPosition(i).x(), 'f', 1)},
                 {20, QByteArray::number(textPosition(i).y(), 'f', 1)}, {30, "0.0"},
                 {40, QByteArray::number(kTextHeight, 'f', 1)}, {1, texts[i]}})
            add(group.first, group.second, "\r\n");
    }
    add(0, "ENDSEC", "\r\n");
    add(0, "EOF", "\r\n");
    return out;
}

} // namespace pieceddrawing
