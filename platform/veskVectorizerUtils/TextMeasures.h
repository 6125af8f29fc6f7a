// What the painter knows of texts in the font it draws them with: each
// distinct text measured exactly once for the process, and a cheap bound from
// its characters' own measures for the texts that need no more.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QRectF>
#include <QString>

#include <array>
#include <limits>
#include <optional>
#include <string_view>

namespace textmeasures {

// One character as the font draws it on its own, in font units.
struct CharMeasure
{
    double advance = std::numeric_limits<double>::quiet_NaN(); // NaN: not measured yet
    double left = 0, top = 0, right = 0, bottom = 0;           // its glyph's box, empty without ink
    bool inked = false;
};

// The font texts are drawn with, at the pixel size they are measured at (its
// capitals are then scaled to each text's height), and its metrics. Made once
// for each paint or extents, where a GUI application gives fonts.
struct TextFont
{
    QFont font;
    QFontMetricsF metrics;
    QString key;
    double capHeight = 0.0;
    double descent = 0.0;
    // Which font the measures were last made for when this one came to them,
    // so that its key is compared once (0: not yet).
    mutable quint64 generation = 0;
    // The printable ASCII characters, from ' ' to '~', as the measures have
    // them: copied at the first text that needs them, so that a text of them
    // is bounded without going to the measures again.
    mutable std::array<CharMeasure, 95> ascii;
    mutable bool hasAscii = false;
};

std::optional<TextFont> textFont();

// A text as it is drawn, in the font's units (y down, the baseline's start at
// the origin): its advance, which places it, and the box its glyphs' ink fills
// (the logical box, from the baseline up to the capitals, for a text without ink).
// A bound holds the advance between `minAdvance` and `maxAdvance` and the ink
// within `ink`; a measure (`exact`) has both advances equal.
struct TextExtent
{
    double minAdvance = 0.0;
    double maxAdvance = 0.0;
    QRectF ink;
    bool exact = false;
};

// The text measured in the font as QPainter::drawText lays it out, its ink
// the box of its laid-out glyphs: kept for the program's run, for a
// drawing's texts are looked at again at every paint, by any view or plot.
// A text is kept by a keyed 64-bit hash of its characters and its length, in
// 32 bytes of a table at most four fifths full (40 to 80 bytes a text).
TextExtent measured(const TextFont &font, const QString &text);

// A bound of the text from its characters' measures: each character measured
// once in the font, so that it costs some nanoseconds a character. Only for
// texts of characters set one after the other (Latin, Greek, Cyrillic, CJK,
// symbols); nothing for the others (marks, joining or reordered scripts,
// characters beyond U+FFFF, controls), which are measured. `length`
// UTF-16 units at `chars`.
std::optional<TextExtent> bounded(const TextFont &font, const QChar *chars, int length);
// The same for a text's value as the file holds it, when that is plain
// ASCII, every byte showing as itself; nothing for any other value (bytes
// of a code page, escapes, special codes), which is decoded first.
std::optional<TextExtent> bounded(const TextFont &font, std::string_view value);

// Whether a text's value shows its bytes as they are: printable ASCII
// without escapes or special codes, the same in every code page.
bool showsAsItself(std::string_view value);

// How many texts were measured exactly since the program started.
quint64 measurements();

} // namespace textmeasures
