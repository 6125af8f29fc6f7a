/*
 * Adds ToUnicode entries to a PDF written by Qt's engine. Each embedded Type0 font glyph that its
 * map lacks is matched to a drawn character beyond U+FFFF. Both outlines are filled into pictures
 * and their differing pixels are counted. PdfObjects reads the single cross-reference table and
 * serves dictionaries and inflated streams. completedMap writes the new bfchar entries. The result
 * is appended as an incremental update: the changed maps under their old numbers, a table for
 * them, and a trailer that links back to the first table.
 */
#include "PdfTextMaps.h"

#include <QGlyphRun>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>
#include <QTextLayout>
#include <QVector>

#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <iterator>

namespace vesk_plot {

namespace {

// The objects of a PDF file as Qt's PDF engine writes it: one cross-reference
// table that gives each object's place, dictionaries and streams.
class PdfObjects
{
public:
    explicit PdfObjects(const QByteArray &pdf) : m_pdf(pdf)
    {
        const int start = pdf.lastIndexOf("startxref");
        if (start < 0)
            return;
        bool ok = false;
        // Skips the nine letters of startxref and reads the first line after them as the table's
        // byte offset.
        const int table = pdf.mid(start + 9, 24).trimmed().split('\n').value(0).trimmed().toInt(&ok);
        // Every early return leaves the offsets or the trailer empty, so isValid is false and the
        // caller keeps the file as it was.
        if (!ok || table < 0 || table >= pdf.size() || pdf.mid(table, 4) != "xref")
            return;
        m_startXref = table;
        int at = pdf.indexOf('\n', table) + 1;
        // One section "0 count", then 20 bytes an object.
        const QList<QByteArray> head = pdf.mid(at, pdf.indexOf('\n', at) - at).trimmed().split(' ');
        const int first = head.value(0).toInt();
        const int count = head.value(1).toInt();
        at = pdf.indexOf('\n', at) + 1;
        // Only a table starting at object 0 is read, and all its entries must fit in the file;
        // 20LL keeps the product out of int overflow.
        if (first != 0 || count <= 0 || at + 20LL * count > pdf.size())
            return;
        m_offsets.resize(count);
        for (int i = 0; i < count; ++i)
            m_offsets[i] = pdf.mid(at + 20 * i, 10).toInt();
        // The trailer is searched for after the table, and adding 7 skips the word itself.
        const int trailer = pdf.indexOf("trailer", at + 20 * count);
        if (trailer >= 0)
            m_trailer = dictionaryAt(trailer + 7);
    }

    bool isValid() const { return !m_offsets.isEmpty() && !m_trailer.isEmpty(); }
    int count() const { return m_offsets.size(); }
    int startXref() const { return m_startXref; }
    const QByteArray &trailer() const { return m_trailer; }

    // The dictionary of object `number` ("<< ... >>"); empty when it has none.
    QByteArray dictionary(int number) const
    {
        const int at = bodyOf(number);
        return at < 0 ? QByteArray() : dictionaryAt(at);
    }

    // The stream of object `number`, inflated when it is compressed; empty without one.
    QByteArray stream(int number) const
    {
        const int at = bodyOf(number);
        if (at < 0)
            return QByteArray();
        const QByteArray dict = dictionaryAt(at);
        // The data starts after the word stream and its end of line, CRLF or LF.
        int data = m_pdf.indexOf("stream", at + dict.size());
        if (data < 0)
            return QByteArray();
        data += 6;
        if (m_pdf.mid(data, 2) == "\r\n")
            data += 2;
        else if (m_pdf.mid(data, 1) == "\n")
            ++data;
        int length = -1;
        // The lookahead rejects an indirect "/Length 12 0 R"; such a length is read from the body
        // of the object it names, which is checked first.
        const QRegularExpressionMatch direct = QRegularExpression(QStringLiteral("/Length (\\d+)(?! \\d+ R)"))
                                                   .match(QString::fromLatin1(dict));
        const int lengthRef = reference(dict, "/Length");
        if (lengthRef >= 0)
            length = m_pdf.mid(bodyOf(lengthRef), 24).trimmed().split('\n').value(0).toInt();
        else if (direct.hasMatch())
            length = direct.captured(1).toInt();
        // A length running past the end of the file gives an empty result, not a short stream.
        if (length < 0 || data + length > m_pdf.size())
            return QByteArray();
        const QByteArray raw = m_pdf.mid(data, length);
        if (!dict.contains("/FlateDecode"))
            return raw;
        // qUncompress takes the zlib data after the size it expects (a hint; it grows past it).
        const int expected = qMax(raw.size() * 4, 1024);
        // The size goes first, most significant byte first: 500 compressed bytes give an expected
        // 2000, written as 00 00 07 D0.
        QByteArray sized(4, '\0');
        sized[0] = char(expected >> 24);
        sized[1] = char(expected >> 16);
        sized[2] = char(expected >> 8);
        sized[3] = char(expected);
        return qUncompress(sized + raw);
    }

    // The object that `key` of `dict` refers to ("/Key 12 0 R"), or -1.
    static int reference(const QByteArray &dict, const char *key)
    {
        // Also accepts a one-element array such as "/DescendantFonts [12 0 R]"; only generation 0
        // matches.
        const QRegularExpression pattern(QRegularExpression::escape(QLatin1String(key))
                                         + QStringLiteral("\\s*\\[?\\s*(\\d+) 0 R"));
        const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(dict));
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    }

private:
    // Where the body of object `number` starts, after "N 0 obj"; -1 when it is not there.
    int bodyOf(int number) const
    {
        // Object 0 heads the free list and has no body; numbers past the table have none either.
        if (number <= 0 || number >= m_offsets.size())
            return -1;
        const int at = m_offsets[number];
        const QByteArray head = QByteArray::number(number) + " 0 obj";
        if (at <= 0 || m_pdf.mid(at, head.size()) != head)
            return -1;
        return at + head.size();
    }

    QByteArray dictionaryAt(int at) const
    {
        while (at < m_pdf.size() && std::isspace(static_cast<unsigned char>(m_pdf[at])))
            ++at;
        if (m_pdf.mid(at, 2) != "<<")
            return QByteArray();
        // Nested << >> pairs are counted, so the result ends at the >> that closes the first <<:
        // for << /A << /B 1 >> >> the depth goes 1, 2, 1, 0.
        int depth = 0;
        for (int i = at; i + 1 < m_pdf.size(); ++i) {
            if (m_pdf[i] == '<' && m_pdf[i + 1] == '<') {
                ++depth;
                ++i;
            } else if (m_pdf[i] == '>' && m_pdf[i + 1] == '>') {
                ++i;
                if (--depth == 0)
                    return m_pdf.mid(at, i + 1 - at);
            }
        }
        return QByteArray();
    }

    // Held by reference, so the caller's bytes must outlive this object, as they do in
    // withCompletedTextMaps.
    const QByteArray &m_pdf;
    QVector<int> m_offsets;
    QByteArray m_trailer;
    int m_startXref = -1;
};

// The codes a ToUnicode map names, from its bfrange and bfchar sections.
QSet<int> mappedCodes(const QByteArray &map)
{
    QSet<int> codes;
    const QString text = QString::fromLatin1(map);
    // The backreference makes a section end with the keyword it began with, and the lazy match
    // stops at the first such end.
    const QRegularExpression section(QStringLiteral("begin(bfrange|bfchar)(.*?)end\\1"),
                                     QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression line(QStringLiteral("^\\s*<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>"),
                                  QRegularExpression::MultilineOption);
    for (auto s = section.globalMatch(text); s.hasNext();) {
        const QRegularExpressionMatch found = s.next();
        const bool range = found.captured(1) == QLatin1String("bfrange");
        for (auto l = line.globalMatch(found.captured(2)); l.hasNext();) {
            const QRegularExpressionMatch entry = l.next();
            const int first = entry.captured(1).toInt(nullptr, 16);
            // A bfchar line names one code, while a bfrange names all codes from first to last,
            // capped at 65536; <0003> <0005> gives 3, 4 and 5.
            const int last = range ? entry.captured(2).toInt(nullptr, 16) : first;
            for (int code = first; code <= last && code - first < 0x10000; ++code)
                codes.insert(code);
        }
    }
    return codes;
}

// The size at which glyphs are compared, and the share of their ink that may differ.
const int kGlyphPixels = 64;
// It serves twice: ink totals may differ by this share of the larger, and a match's limit starts
// at this share of the glyph's ink. With 1000 inked pixels, both allow 30.
const double kInkDifference = 0.03;

// A glyph's outline filled in a picture of kGlyphPixels per em, and the
// number of its inked pixels.
struct GlyphPicture
{
    QImage picture;
    int ink = 0;
};

GlyphPicture glyphPicture(const QRawFont &font, quint32 glyph)
{
    GlyphPicture glyphPicture;
    QImage &picture = glyphPicture.picture;
    // Two ems square, with the origin half an em in and one and a half ems down (32, 96 at 64
    // pixels), so parts left of the origin or below the baseline stay inside.
    picture = QImage(2 * kGlyphPixels, 2 * kGlyphPixels, QImage::Format_Grayscale8);
    picture.fill(255);
    {
        QPainter painter(&picture);
        // Without antialiasing each pixel is fully inked or blank, and both pictures of a
        // comparison are made the same way.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.translate(kGlyphPixels / 2, kGlyphPixels * 3 / 2);
        painter.fillPath(font.pathForGlyph(glyph), Qt::black);
    }
    for (int y = 0; y < picture.height(); ++y) {
        const uchar *line = picture.constScanLine(y);
        for (int x = 0; x < picture.width(); ++x)
            glyphPicture.ink += line[x] < 128;
    }
    return glyphPicture;
}

// The pixels in which the inks of two glyph pictures differ, counted up to
// `limit` (past it, limit + 1); -1 when they may not show the same glyph at all.
int inkDifference(const GlyphPicture &a, const GlyphPicture &b, int limit)
{
    const int ink = qMax(a.ink, b.ink);
    // Rejects before any pixel is read: 1000 against 1040 inked pixels fails, since 40 exceeds 3
    // percent of 1040 (31.2).
    if (ink == 0 || std::abs(a.ink - b.ink) > ink * kInkDifference)
        return -1;
    int different = 0;
    // Rows are compared only while the count has not passed limit, so a poor candidate costs few
    // rows.
    for (int y = 0; y < a.picture.height() && different <= limit; ++y) {
        const uchar *lineA = a.picture.constScanLine(y);
        const uchar *lineB = b.picture.constScanLine(y);
        for (int x = 0; x < a.picture.width(); ++x)
            different += (lineA[x] < 128) != (lineB[x] < 128);
    }
    return different;
}

// A character beyond U+FFFF as drawn: its glyph's picture.
struct DrawnCharacter
{
    uint character;
    GlyphPicture picture;
};

QVector<DrawnCharacter> drawnCharacters(const QString &text, const QFont &font)
{
    QVector<DrawnCharacter> drawn;
    QSet<uint> seen;
    for (const uint c : text.toUcs4()) {
        // Characters up to U+FFFF and repeats are skipped, so each character beyond U+FFFF is
        // drawn once.
        if (c <= 0xFFFF || seen.contains(c))
            continue;
        seen.insert(c);
        const uint character = c;
        // Laid out alone, the character goes through Qt's font choice, so its glyph comes from the
        // font Qt falls back to when `font` lacks it.
        QTextLayout layout(QString::fromUcs4(&character, 1), font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        // A character shaped into more than one glyph, or none, cannot stand for a single glyph
        // and is left out.
        if (runs.size() != 1 || runs.front().glyphIndexes().size() != 1)
            continue;
        QRawFont raw = runs.front().rawFont();
        // This matches the pixel size of the embedded font's QRawFont, so both pictures share one
        // scale.
        raw.setPixelSize(kGlyphPixels);
        drawn.push_back({c, glyphPicture(raw, runs.front().glyphIndexes().front())});
    }
    return drawn;
}

// The ToUnicode map with a bfchar section for `added` (code to character) before its end.
QByteArray completedMap(const QByteArray &map, const QMap<int, uint> &added)
{
    // Without endcmap the empty result makes the caller drop this map.
    const int end = map.lastIndexOf("endcmap");
    if (end < 0)
        return QByteArray();
    QByteArray entries;
    // A section holds at most 100 entries.
    for (auto i = added.begin(); i != added.end();) {
        // n is 100 or what remains, so 250 entries give sections of 100, 100 and 50.
        const int n = int(qMin<qsizetype>(100, std::distance(i, added.end())));
        entries += QByteArray::number(n) + " beginbfchar\n";
        for (int k = 0; k < n; ++k, ++i) {
            // The character becomes a UTF-16 surrogate pair: U+1F600 gives offset 0xF600, then
            // D83D and DE00.
            const uint offset = i.value() - 0x10000;
            char entry[32];
            std::snprintf(entry, sizeof entry, "<%04X> <%04X%04X>\n", unsigned(i.key()), 0xD800 + (offset >> 10),
                          0xDC00 + (offset & 0x3FF));
            entries += entry;
        }
        entries += "endbfchar\n";
    }
    return map.left(end) + entries + map.mid(end);
}

} // namespace

bool needsTextMapsCompleted(const QString &text)
{
    // A high surrogate starts a character beyond U+FFFF in UTF-16.
    for (const QChar c : text)
        if (c.isHighSurrogate())
            return true;
    return false;
}

QByteArray withCompletedTextMaps(const QByteArray &pdf, const QString &drawnText, const QFont &font)
{
    if (!needsTextMapsCompleted(drawnText))
        return pdf;
    const PdfObjects objects(pdf);
    // A file that already has /Prev is itself updated, and PdfObjects reads only one table, so it
    // stays as it is.
    if (!objects.isValid() || objects.trailer().contains("/Prev"))
        return pdf;
    const QVector<DrawnCharacter> drawn = drawnCharacters(drawnText, font);
    if (drawn.isEmpty())
        return pdf;

    QMap<int, QByteArray> maps; // the ToUnicode objects completed
    for (int number = 1; number < objects.count(); ++number) {
        const QByteArray dict = objects.dictionary(number);
        if (!dict.contains("/Type0"))
            continue;
        const int mapNumber = PdfObjects::reference(dict, "/ToUnicode");
        const int descendant = PdfObjects::reference(dict, "/DescendantFonts");
        // The chain leads from the Type0 font through DescendantFonts and FontDescriptor to the
        // embedded FontFile2 program.
        const int descriptor = PdfObjects::reference(objects.dictionary(descendant), "/FontDescriptor");
        const int fontFile = PdfObjects::reference(objects.dictionary(descriptor), "/FontFile2");
        // A map already completed for an earlier font is not done again.
        if (mapNumber < 0 || fontFile < 0 || maps.contains(mapNumber))
            continue;
        const QByteArray map = objects.stream(mapNumber);
        QRawFont embedded(objects.stream(fontFile), kGlyphPixels);
        if (map.isEmpty() || !embedded.isValid())
            continue;
        const QByteArray maxp = embedded.fontTable("maxp");
        // The glyph count is the 16-bit big-endian number at bytes 4 and 5 of the TrueType maxp
        // table; glyph 0 is not matched.
        const int glyphs = maxp.size() >= 6 ? (uchar(maxp[4]) << 8 | uchar(maxp[5])) : 0;
        const QSet<int> mapped = mappedCodes(map);
        QMap<int, uint> added;
        for (int glyph = 1; glyph < glyphs; ++glyph) {
            // Glyph indexes are looked up among the map's codes, so a code counts here as the
            // glyph index it maps.
            if (mapped.contains(glyph))
                continue;
            // The character whose glyph differs least, and little (glyphs
            // such as 😄 and 😅 differ in a few per cent of their ink).
            const GlyphPicture picture = glyphPicture(embedded, quint32(glyph));
            int best = -1;
            int least = int(picture.ink * kInkDifference);
            for (int candidate = 0; candidate < drawn.size(); ++candidate) {
                const int difference = inkDifference(picture, drawn[candidate].picture, least);
                // The first candidate may equal the limit, while later ones must be strictly
                // closer, so the earlier character wins a tie.
                if (difference >= 0 && (difference < least || (best < 0 && difference == least))) {
                    best = candidate;
                    least = difference;
                }
            }
            if (best >= 0)
                added.insert(glyph, drawn[best].character);
        }
        if (!added.isEmpty())
            maps.insert(mapNumber, completedMap(map, added));
    }
    maps.remove(-1);
    for (auto i = maps.begin(); i != maps.end();)
        i = i.value().isEmpty() ? maps.erase(i) : i + 1;
    if (maps.isEmpty())
        return pdf;

    // The update: the new maps under their old numbers, their places, and a
    // trailer that points back to the first table.
    QByteArray out = pdf;
    // The appended objects must start on a line of their own after the original end.
    if (!out.endsWith('\n'))
        out += '\n';
    QMap<int, int> places;
    for (auto i = maps.begin(); i != maps.end(); ++i) {
        places.insert(i.key(), out.size());
        // The new stream is stored uncompressed, so its dictionary gives only its length.
        out += QByteArray::number(i.key()) + " 0 obj\n<< /Length " + QByteArray::number(i.value().size())
            + " >>\nstream\n" + i.value() + "\nendstream\nendobj\n";
    }
    const int table = out.size();
    out += "xref\n";
    for (auto i = places.begin(); i != places.end(); ++i) {
        char entry[40];
        // Each object gets its own subsection "N 1" and a 20-byte entry: a 10-digit offset,
        // generation 00000, in use, a space and a newline.
        std::snprintf(entry, sizeof entry, "%d 1\n%010d 00000 n \n", i.key(), i.value());
        out += entry;
    }
    QByteArray trailer = objects.trailer();
    // Drops the closing >> so that /Prev fits inside the original trailer, whose other entries
    // still hold because no new numbers are used.
    trailer.chop(2);
    // startxref now points at the new table, and readers follow /Prev to the first table for every
    // other object.
    out += "trailer\n" + trailer + " /Prev " + QByteArray::number(objects.startXref()) + " >>\nstartxref\n"
        + QByteArray::number(table) + "\n%%EOF\n";
    return out;
}

} // namespace vesk_plot
