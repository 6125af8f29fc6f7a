#include "TextMeasures.h"

#include <QGlyphRun>
#include <QGuiApplication>
#include <QMutex>
#include <QRandomGenerator>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace textmeasures {

namespace {

// SipHash-1-3 of `size` bytes under a 128-bit key: a hash whose collisions
// cannot be found without the key, which is drawn anew for each process, so
// that no drawing can be made whose texts share one.
quint64 sipHash(const quint64 key[2], const unsigned char *data, size_t size)
{
    quint64 v0 = 0x736f6d6570736575ULL ^ key[0];
    quint64 v1 = 0x646f72616e646f6dULL ^ key[1];
    quint64 v2 = 0x6c7967656e657261ULL ^ key[0];
    quint64 v3 = 0x7465646279746573ULL ^ key[1];
    auto rotl = [](quint64 x, int bits) { return (x << bits) | (x >> (64 - bits)); };
    auto round = [&] {
        v0 += v1;
        v1 = rotl(v1, 13);
        v1 ^= v0;
        v0 = rotl(v0, 32);
        v2 += v3;
        v3 = rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = rotl(v1, 17);
        v1 ^= v2;
        v2 = rotl(v2, 32);
    };
    const size_t whole = size & ~size_t(7);
    for (size_t i = 0; i < whole; i += 8) {
        quint64 word;
        std::memcpy(&word, data + i, 8);
        v3 ^= word;
        round();
        v0 ^= word;
    }
    quint64 last = quint64(size) << 56;
    for (size_t i = 0; i < (size & 7); ++i)
        last |= quint64(data[whole + i]) << (8 * i);
    v3 ^= last;
    round();
    v0 ^= last;
    v2 ^= 0xff;
    round();
    round();
    round();
    return v0 ^ v1 ^ v2 ^ v3;
}

// Whether the glyph of `c` stands on its own in a text: shaping at most
// kerns it against its neighbours or joins it into a ligature about as wide,
// so that a text of such characters is about as long as their advances
// added up. Marks, joiners, controls, surrogates and the scripts whose
// shaping joins, reorders or stacks glyphs (Hebrew to Mongolian, and more)
// are not.
bool standsAlone(char16_t c)
{
    if (c < 0x20)
        return false;
    if (c < 0x7F)
        return true;
    if (c < 0xA0)
        return false;
    if (c < 0x300) // Latin-1, Latin Extended-A and -B, IPA, spacing modifiers
        return c != 0xAD;
    if (c < 0x370) // combining diacritical marks
        return false;
    if (c < 0x483) // Greek and Coptic, Cyrillic
        return true;
    if (c < 0x48A) // Cyrillic combining marks
        return false;
    if (c < 0x530) // Cyrillic and its supplement
        return true;
    if (c < 0x1E00)
        return false;
    if (c < 0x2000) // Latin Extended Additional, Greek Extended
        return true;
    if (c < 0x200B) // spaces
        return true;
    if (c < 0x2010) // zero-width space, joiners, direction marks
        return false;
    if (c < 0x2028)
        return true;
    if (c < 0x202F) // separators and direction embeddings
        return false;
    if (c < 0x2060)
        return true;
    if (c < 0x2070) // invisible operators and direction isolates
        return false;
    if (c < 0x20D0) // super- and subscripts, currency signs
        return true;
    if (c < 0x2100) // combining marks for symbols
        return false;
    if (c < 0x2C00) // letterlike symbols, arrows, mathematical operators, technical symbols, shapes
        return true;
    if (c < 0x3000)
        return false;
    if (c < 0x302A) // CJK punctuation
        return true;
    if (c < 0x3030) // ideographic tone marks
        return false;
    if (c < 0x3099)
        return true;
    if (c < 0x309B) // kana voicing marks
        return false;
    if (c < 0x3100) // kana
        return true;
    if (c < 0x4E00)
        return false;
    if (c < 0xA000) // CJK ideographs
        return true;
    if (c < 0xAC00)
        return false;
    if (c < 0xD7A4) // Hangul syllables
        return true;
    if (c < 0xFF01)
        return false;
    return c < 0xFFEF; // half- and full-width forms
}

// How far, as shares of the font's pixel size, a text of standing-alone
// characters may differ from its characters set side by side: each
// character may move by kerning and ligatures before it, and the ink across
// by hinting. Up and down the ink is that of its characters' glyphs: the
// layout unites the very boxes the characters have on their own.
constexpr double kKerningShare = 0.25;
constexpr double kHintingShare = 0.1;

// A measured text in the store: its hash, its length and its extent.
struct Slot
{
    quint64 hash = 0;
    quint32 length = 0; // 0: an empty slot (empty texts are not measured)
    float advance = 0, left = 0, top = 0, width = 0, height = 0;
};
static_assert(sizeof(Slot) == 32, "a measured text takes 32 bytes");

// The measures of one font: texts in an open-addressed table, characters in
// blocks of 256 made as they are needed.
class MeasureStore
{
public:
    MeasureStore()
    {
        m_key[0] = QRandomGenerator::system()->generate64();
        m_key[1] = QRandomGenerator::system()->generate64();
    }

    QMutex lock;
    quint64 measured = 0;

    // Forgets everything when `font` is another font than the one measured.
    void useFont(const TextFont &font)
    {
        if (font.generation == m_generation && font.generation != 0)
            return;
        if (font.key == m_fontKey) {
            font.generation = m_generation;
            return;
        }
        font.generation = ++m_generation;
        m_fontKey = font.key;
        m_slots.clear();
        m_slots.shrink_to_fit();
        m_used = 0;
        for (auto &block : m_chars)
            block.reset();
    }

    quint64 hashOf(const QString &text) const
    {
        return sipHash(m_key, reinterpret_cast<const unsigned char *>(text.utf16()), size_t(text.size()) * 2);
    }

    const Slot *find(quint64 hash, quint32 length) const
    {
        if (m_slots.empty())
            return nullptr;
        const size_t mask = m_slots.size() - 1;
        for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
            const Slot &slot = m_slots[i];
            if (slot.length == 0)
                return nullptr;
            if (slot.hash == hash && slot.length == length)
                return &slot;
        }
    }

    void insert(const Slot &slot)
    {
        // At most four slots in five used, so that a search ends soon at an empty one.
        if ((m_used + 1) * 5 > m_slots.size() * 4) {
            std::vector<Slot> old(std::max<size_t>(1024, m_slots.size() * 2));
            old.swap(m_slots);
            m_used = 0;
            for (const Slot &kept : old)
                if (kept.length)
                    place(kept);
        }
        place(slot);
    }

    // The character's measure, made on its first use.
    const CharMeasure &character(const QFontMetricsF &metrics, char16_t c)
    {
        std::unique_ptr<CharMeasure[]> &block = m_chars[c >> 8];
        if (!block)
            block.reset(new CharMeasure[256]);
        CharMeasure &measure = block[c & 0xFF];
        if (Q_UNLIKELY(std::isnan(measure.advance))) {
            const QChar ch(c);
            measure.advance = std::max(metrics.horizontalAdvance(ch), 0.0);
            const QRectF box = metrics.boundingRect(ch);
            measure.left = box.left();
            measure.top = box.top();
            measure.right = box.right();
            measure.bottom = box.bottom();
            measure.inked = !box.isEmpty();
        }
        return measure;
    }

private:
    void place(const Slot &slot)
    {
        const size_t mask = m_slots.size() - 1;
        size_t i = size_t(slot.hash) & mask;
        while (m_slots[i].length)
            i = (i + 1) & mask;
        m_slots[i] = slot;
        ++m_used;
    }

    quint64 m_key[2];
    QString m_fontKey;
    // Counts the fonts measured in turn: a font made for this one carries its number.
    quint64 m_generation = 0;
    std::vector<Slot> m_slots; // a power of two long, or empty
    size_t m_used = 0;
    std::array<std::unique_ptr<CharMeasure[]>, 256> m_chars;
};

MeasureStore &store()
{
    static MeasureStore the;
    return the;
}

// The advance of a text as QPainter::drawText lays it out on one line, and
// into `ink` the box of its glyphs' outlines where they stand: its runs in
// their bidi order, marks on their bases, tabs to their stops, every control
// character in the line. The font metrics' tight box leaves out marks and
// glyphs that hang below the baseline after others (a Greek lower numeral
// sign), and their advance ends at U+009C.
double laidOut(const TextFont &font, const QString &text, QRectF &ink)
{
    // A line separator would end the layout's line; drawText keeps it in the
    // line, as the layout keeps a paragraph separator.
    QString line = text;
    line.replace(QChar::LineSeparator, QChar::ParagraphSeparator);
    QTextLayout layout(line, font.font);
    layout.beginLayout();
    const QTextLine laid = layout.createLine();
    layout.endLayout();
    ink = QRectF();
    if (!laid.isValid())
        return 0.0;
    for (const QGlyphRun &run : laid.glyphRuns()) {
        const QRawFont glyphs = run.rawFont();
        const QVector<quint32> indexes = run.glyphIndexes();
        const QVector<QPointF> positions = run.positions();
        for (int i = 0; i < indexes.size() && i < positions.size(); ++i) {
            const QRectF box = glyphs.boundingRect(indexes[i]);
            if (!box.isEmpty())
                ink |= box.translated(positions[i]);
        }
    }
    // The runs stand on the line's baseline, its ascent down.
    ink.translate(0, -laid.ascent());
    return laid.horizontalAdvance();
}

} // namespace

std::optional<TextFont> textFont()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return std::nullopt;
    QFont font;
    font.setPixelSize(64);
    TextFont made{font, QFontMetricsF(font), font.key()};
    made.capHeight = made.metrics.capHeight();
    made.descent = made.metrics.descent();
    return made;
}

TextExtent measured(const TextFont &font, const QString &text)
{
    MeasureStore &measures = store();
    const quint32 length = quint32(text.size());
    quint64 hash = 0;
    {
        QMutexLocker locker(&measures.lock);
        measures.useFont(font);
        hash = measures.hashOf(text);
        if (const Slot *slot = measures.find(hash, length)) {
            TextExtent extent;
            extent.exact = true;
            extent.minAdvance = extent.maxAdvance = slot->advance;
            extent.ink = QRectF(slot->left, slot->top, slot->width, slot->height);
            return extent;
        }
    }
    TextExtent extent;
    extent.exact = true;
    extent.minAdvance = extent.maxAdvance = laidOut(font, text, extent.ink);
    if (extent.ink.isEmpty())
        extent.ink = QRectF(0, -font.capHeight, extent.maxAdvance, font.capHeight);
    QMutexLocker locker(&measures.lock);
    ++measures.measured;
    // Another font may have come to the measures meanwhile: they are this one's again.
    measures.useFont(font);
    if (length && measures.find(hash, length) == nullptr) {
        Slot slot;
        slot.hash = hash;
        slot.length = length;
        slot.advance = float(extent.maxAdvance);
        slot.left = float(extent.ink.left());
        slot.top = float(extent.ink.top());
        slot.width = float(extent.ink.width());
        slot.height = float(extent.ink.height());
        measures.insert(slot);
        // What is drawn is what the store gives back, the first time too.
        extent.minAdvance = extent.maxAdvance = slot.advance;
        extent.ink = QRectF(slot.left, slot.top, slot.width, slot.height);
    }
    return extent;
}

namespace {

// Whether the byte at `i` of a value shows as itself: printable ASCII, not
// the start of an escape ("\\U+") or of a special code ("%%").
bool showsItself(std::string_view value, size_t i)
{
    const char c = value[i];
    return c >= 0x20 && c <= 0x7E && c != '\\' && !(c == '%' && i + 1 < value.size() && value[i + 1] == '%');
}

// The bound of a text from its characters' measures, `measureAt(i)` giving
// the one at i, or null where the text cannot be bounded so.
template <class MeasureAt>
std::optional<TextExtent> boundOf(const TextFont &font, int length, MeasureAt measureAt)
{
    const double pixels = font.font.pixelSize();
    const double kerning = kKerningShare * pixels;
    const double hinting = kHintingShare * pixels;
    // The pen before the character at i lies within `slack` of `pen`; the
    // first character's box is its glyph's as it stands. As the layout does,
    // the box is that of every glyph's box, an empty one (a blank's) a point
    // where it stands, and reaches the origin's right and bottom at least.
    double pen = 0.0, slack = 0.0, step = kerning + hinting;
    double left = std::numeric_limits<double>::infinity(), right = 0.0, top = left, bottom = 0.0;
    bool inked = false;
    for (int i = 0; i < length; ++i) {
        const CharMeasure *c = measureAt(i);
        if (!c)
            return std::nullopt;
        left = std::min(left, pen + c->left - slack);
        right = std::max(right, pen + c->right + slack);
        top = std::min(top, c->top);
        bottom = std::max(bottom, c->bottom);
        inked |= c->inked;
        pen += c->advance;
        slack += step;
        step = kerning;
    }
    TextExtent extent;
    extent.minAdvance = std::max(pen - slack, 0.0);
    extent.maxAdvance = pen + slack;
    // Without ink, the logical box from the baseline up to the capitals.
    if (!inked)
        extent.ink = QRectF(QPointF(0, -font.capHeight), QPointF(extent.maxAdvance, 0));
    else
        extent.ink = QRectF(QPointF(left, top), QPointF(right, bottom));
    return extent;
}

} // namespace

std::optional<TextExtent> bounded(const TextFont &font, const QChar *chars, int length)
{
    MeasureStore &measures = store();
    QMutexLocker locker(&measures.lock);
    measures.useFont(font);
    return boundOf(font, length, [&](int i) -> const CharMeasure * {
        const char16_t c = chars[i].unicode();
        return standsAlone(c) ? &measures.character(font.metrics, c) : nullptr;
    });
}

std::optional<TextExtent> bounded(const TextFont &font, std::string_view value)
{
    if (!font.hasAscii) {
        MeasureStore &measures = store();
        QMutexLocker locker(&measures.lock);
        measures.useFont(font);
        for (char16_t c = 0x20; c <= 0x7E; ++c)
            font.ascii[c - 0x20] = measures.character(font.metrics, c);
        font.hasAscii = true;
    }
    return boundOf(font, int(value.size()), [&](int i) -> const CharMeasure * {
        return showsItself(value, size_t(i)) ? &font.ascii[size_t(value[size_t(i)] - 0x20)] : nullptr;
    });
}

bool showsAsItself(std::string_view value)
{
    for (size_t i = 0; i < value.size(); ++i)
        if (!showsItself(value, i))
            return false;
    return true;
}

quint64 measurements()
{
    MeasureStore &measures = store();
    QMutexLocker locker(&measures.lock);
    return measures.measured;
}

} // namespace textmeasures
