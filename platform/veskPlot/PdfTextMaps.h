// The text of a plot's PDF for characters beyond U+FFFF. Qt's PDF engine maps
// the glyphs of the fonts it embeds back to their characters (each font's
// ToUnicode map) only for characters up to U+FFFF, so that such a character
// (😀) is drawn but cannot be copied from the file as text.
#pragma once

#include <QByteArray>
#include <QFont>
#include <QString>

namespace vesk_plot {

// Whether `text` holds a character beyond U+FFFF, which the maps of the PDF
// engine lack.
bool needsTextMapsCompleted(const QString &text);

// The PDF file `pdf` as Qt's PDF engine wrote it, with an incremental update
// that adds to each embedded font's ToUnicode map the glyphs it lacks that
// are glyphs of characters of `drawnText` beyond U+FFFF drawn in `font` (or
// the font Qt falls back to for them), told apart by their outlines. The file
// as it was when it lacks nothing that can be told, or is not as expected.
QByteArray withCompletedTextMaps(const QByteArray &pdf, const QString &drawnText, const QFont &font);

} // namespace vesk_plot
