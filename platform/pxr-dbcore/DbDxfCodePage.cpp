#include "DbDxfCodePage.h"
#include "DbDxfTags.h"
#include "DbHandle.h"
#include "RxSystemServices.h"

#include <QString>
#include <QTextCodec>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The code pages a $DWGCODEPAGE can name, with the names a text codec knows
// them by (the first one found is used). A name whose codec the system lacks
// is read as one without a table.
struct CodePageTable
{
    const char *drawingName;
    const char *codecNames;
    bool singleByte; // one byte a character: decoded through a table of the 256 bytes
};

const CodePageTable kTables[] = {
    {"ANSI_1250", "windows-1250", true},
    {"ANSI_1251", "windows-1251", true},
    {"ANSI_1252", "windows-1252", true},
    {"ANSI_1253", "windows-1253", true},
    {"ANSI_1254", "windows-1254", true},
    {"ANSI_1255", "windows-1255", true},
    {"ANSI_1256", "windows-1256", true},
    {"ANSI_1257", "windows-1257", true},
    {"ANSI_1258", "windows-1258", true},
    {"ANSI_932", "Shift_JIS", false},
    {"ANSI_936", "GBK", false},
    {"ANSI_949", "cp949|windows-949|EUC-KR", false},
    {"ANSI_950", "Big5", false},
    {"DOS932", "Shift_JIS", false},
    {"DOS936", "GBK", false},
    {"DOS949", "cp949|windows-949|EUC-KR", false},
    {"DOS950", "Big5", false},
    {"ANSI_874", "windows-874|TIS-620", true},
    {"ANSI_1361", "JOHAB|x-johab", false},
    {"DOS437", "IBM437", true},
    {"DOS850", "IBM850", true},
    {"DOS852", "IBM852", true},
    {"DOS855", "IBM855", true},
    {"DOS857", "IBM857", true},
    {"DOS860", "IBM860", true},
    {"DOS861", "IBM861", true},
    {"DOS863", "IBM863", true},
    {"DOS864", "IBM864", true},
    {"DOS865", "IBM865", true},
    {"DOS866", "IBM866", true},
    {"DOS869", "IBM869", true},
    {"ISO8859-1", "ISO-8859-1", true},
    {"ISO8859-2", "ISO-8859-2", true},
    {"ISO8859-3", "ISO-8859-3", true},
    {"ISO8859-4", "ISO-8859-4", true},
    {"ISO8859-5", "ISO-8859-5", true},
    {"ISO8859-6", "ISO-8859-6", true},
    {"ISO8859-7", "ISO-8859-7", true},
    {"ISO8859-8", "ISO-8859-8", true},
    {"ISO8859-9", "ISO-8859-9", true},
    {"MACINTOSH", "macintosh", true},
    {"BIG5", "Big5", false},
    {"KSC5601", "windows-949|EUC-KR", false},
    {"JOHAB", "JOHAB|x-johab", false},
    {"GB2312", "GB2312|GBK", false},
    // Drawings that say ASCII hold the Windows code page that extends it, if
    // anything beyond ASCII.
    {"ASCII", "windows-1252", true},
    // Not a name of the header: what a code page without a table is read as.
    {"", "ISO-8859-1", true},
};
constexpr int kTableCount = int(sizeof kTables / sizeof kTables[0]);
constexpr int kLatin1 = kTableCount - 1;

// The codec of each table, looked up once; null when the system has none
// (Latin-1 is always there).
QTextCodec *codecOf(int table)
{
    static const std::vector<QTextCodec *> codecs = [] {
        std::vector<QTextCodec *> found(size_t(kTableCount), nullptr);
        for (int i = 0; i < kTableCount; ++i) {
            for (const QByteArray &name : QByteArray(kTables[i].codecNames).split('|')) {
                if ((found[size_t(i)] = QTextCodec::codecForName(name)))
                    break;
            }
        }
        return found;
    }();
    return table >= 0 && table < kTableCount ? codecs[size_t(table)] : nullptr;
}

// The characters of the bytes of a single-byte table, made once for each
// table: bytes below 0x80 are ASCII in every drawing (the "%%" codes, the
// escapes); a byte the code page leaves undefined gives U+FFFD.
typedef std::array<wchar_t, 256> ByteTable;

const ByteTable &byteTableOf(int table)
{
    static ByteTable tables[kTableCount];
    static std::once_flag made[kTableCount];
    std::call_once(made[table], [table] {
        ByteTable &bytes = tables[table];
        QTextCodec *codec = codecOf(table);
        for (int b = 0; b < 256; ++b) {
            const char byte = char(b);
            const QString character = b < 0x80 || !codec ? QString() : codec->toUnicode(&byte, 1);
            bytes[size_t(b)] = b < 0x80 ? wchar_t(b)
                : character.size() == 1 ? wchar_t(character[0].unicode())
                                        : wchar_t(0xFFFD);
        }
    });
    return tables[table];
}

// Decodes a run of bytes of a multi-byte table through a decoder kept for
// each table and thread, since making one costs far more than decoding a
// value. A run ends every character it starts: a lone lead byte at its end is
// closed by a line end decoded after it, so nothing carries over into the
// next run.
QString decodeRun(int table, std::string_view value)
{
    thread_local std::unique_ptr<QTextCodec::ConverterState> kept[kTableCount];
    std::unique_ptr<QTextCodec::ConverterState> &state = kept[table];
    if (!state)
        state.reset(new QTextCodec::ConverterState);
    QByteArray bytes(value.data(), int(value.size()));
    bytes += '\n';
    QString text = codecOf(table)->toUnicode(bytes.constData(), bytes.size(), state.get());
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    else
        state.reset(); // a decoder that kept something back starts afresh
    return text;
}

// Decodes a value of a multi-byte table. Control bytes and DEL are never part
// of a double-byte character (no trail byte is below 0x31 or 0x7F): they are
// taken as ASCII between the runs the codec decodes, since some codecs turn
// them into other controls (0x1A, 0x1C and 0x7F, as IBM's Shift_JIS does) and
// encode writes them as they are.
QString decodeMultiByte(int table, std::string_view value)
{
    const auto isAscii = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; };
    if (std::find_if(value.begin(), value.end(), isAscii) == value.end())
        return decodeRun(table, value);
    QString text;
    size_t start = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        if (!isAscii(value[i]))
            continue;
        text += decodeRun(table, value.substr(start, i - start));
        text += QChar(ushort(value[i]));
        start = i + 1;
    }
    return text + decodeRun(table, value.substr(start));
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The release number of an $ACADVER ("AC1021" gives 1021); 0 when it is none.
int releaseOf(std::string_view version)
{
    version = trimmed(version);
    if (version.size() < 3 || std::toupper(static_cast<unsigned char>(version[0])) != 'A'
        || std::toupper(static_cast<unsigned char>(version[1])) != 'C')
        return 0;
    int release = 0;
    const auto r = std::from_chars(version.data() + 2, version.data() + version.size(), release);
    return r.ec == std::errc() ? release : 0;
}

// The first release whose drawings hold their texts in UTF-8.
constexpr int kUtf8Release = 1021;

// The number of the four hex digits at `at`; false when there are none.
bool hexAt(const std::wstring &text, size_t at, unsigned &number)
{
    OdDbHandle value;
    if (at + 4 > text.size() || !OdDbHandle::fromText(OdString(text.substr(at, 4)), value))
        return false;
    number = unsigned(OdUInt64(value));
    return true;
}

// The character above U+FFFF of an eight-digit "\U+" escape at `at`
// ("\U+0001F600"), as some writers put such characters: only where the first
// four digits are 0001 to 0010 (control characters, which no writer escapes),
// so that a four-digit escape followed by hex digits ("\U+21161" for "№1")
// stays one. False when there is none.
bool longEscapeAt(const std::wstring &text, size_t at, wchar_t &character)
{
    unsigned high = 0;
    unsigned low = 0;
    if (text.compare(at, 3, L"\\U+") != 0 || !hexAt(text, at + 3, high) || high < 0x0001 || high > 0x0010
        || !hexAt(text, at + 7, low))
        return false;
    character = wchar_t(high << 16 | low);
    return true;
}

// The code unit of a "\U+XXXX" escape at `at`; false when there is none.
bool escapeAt(const std::wstring &text, size_t at, unsigned &unit)
{
    return at + 7 <= text.size() && text.compare(at, 3, L"\\U+") == 0 && hexAt(text, at + 3, unit);
}

// The character of a "\M+nXXXX" escape at `at`: the double-byte character
// XXXX of the code page n stands for (1 Japanese, 2 traditional Chinese,
// 3 Korean, 4 Johab, 5 simplified Chinese); false when there is none.
bool multiByteEscapeAt(const std::wstring &text, size_t at, wchar_t &character)
{
    static const char *const kPages[] = {"ANSI_932", "ANSI_950", "ANSI_949", "ANSI_1361", "ANSI_936"};
    unsigned code = 0;
    if (at + 8 > text.size() || text.compare(at, 3, L"\\M+") != 0 || text[at + 3] < L'1' || text[at + 3] > L'5'
        || !hexAt(text, at + 4, code))
        return false;
    int table = 0;
    while (table < kLatin1 && std::strcmp(kTables[table].drawingName, kPages[text[at + 3] - L'1']) != 0)
        ++table;
    QTextCodec *codec = table < kLatin1 ? codecOf(table) : nullptr;
    if (!codec)
        return false;
    const char bytes[] = {char(code >> 8), char(code & 0xFF)};
    QTextCodec::ConverterState state;
    const QString decoded = codec->toUnicode(bytes, 2, &state);
    if (state.invalidChars != 0 || state.remainingChars != 0 || decoded.size() != 1 || decoded[0].unicode() < 0x80
        || decoded[0] == QChar::ReplacementCharacter)
        return false;
    character = wchar_t(decoded[0].unicode());
    return true;
}

bool isHighSurrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The text with its "\U+XXXX" and "\M+nXXXX" escapes replaced by their characters.
std::wstring unescaped(std::wstring text)
{
    if (text.find(L"\\U+") == std::wstring::npos && text.find(L"\\M+") == std::wstring::npos)
        return text;
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        unsigned unit = 0;
        unsigned low = 0;
        wchar_t character = 0;
        if (multiByteEscapeAt(text, i, character)) {
            out += character;
            i += 8;
            continue;
        }
        if (longEscapeAt(text, i, character)) {
            out += character;
            i += 11;
            continue;
        }
        if (escapeAt(text, i, unit)) {
            if (isHighSurrogate(unit) && escapeAt(text, i + 7, low) && isLowSurrogate(low)) {
                out += wchar_t(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                i += 14;
                continue;
            }
            if (unit != 0 && !isHighSurrogate(unit) && !isLowSurrogate(unit)) {
                out += wchar_t(unit);
                i += 7;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

// The text with each backslash that would start an escape ("\\U+0041" typed
// as such) written as the escape "\\U+005C", so that it reads back as typed.
std::wstring withEscapesKept(const std::wstring &text)
{
    if (text.find(L"\\U+") == std::wstring::npos && text.find(L"\\M+") == std::wstring::npos)
        return text;
    std::wstring out;
    out.reserve(text.size() + 6);
    unsigned number = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool startsEscape = escapeAt(text, i, number)
            || (text.compare(i, 3, L"\\M+") == 0 && i + 3 < text.size() && text[i + 3] >= L'1' && text[i + 3] <= L'5'
                && hexAt(text, i + 4, number));
        if (startsEscape)
            out += L"\\U+005C";
        else
            out += text[i];
    }
    return out;
}

bool isHexDigit(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F') || (c >= L'a' && c <= L'f');
}

void appendEscape(unsigned unit, std::wstring &out)
{
    wchar_t escape[8];
    std::swprintf(escape, 8, L"\\U+%04X", unit & 0xFFFF);
    out += escape;
}

// The text with each control character (below U+0020: line ends, tabs, the
// rest) and each other line break of Unicode (U+0085, U+2028, U+2029, which
// some readers end lines at) written as its escape, so that a value always
// stays on its one line.
// The escape of U+0001 to U+0010 followed by four hex digits would read as
// one eight-digit escape ("\U+000A" and "2024"): the first of them is then
// escaped as well.
std::wstring withControlsEscaped(const std::wstring &text)
{
    const auto isControl = [](wchar_t c) { return unsigned(c) < 0x20 || c == 0x85 || c == 0x2028 || c == 0x2029; };
    if (std::find_if(text.begin(), text.end(), isControl) == text.end())
        return text;
    std::wstring out;
    out.reserve(text.size() + 12);
    for (size_t i = 0; i < text.size(); ++i) {
        if (!isControl(text[i])) {
            out += text[i];
            continue;
        }
        appendEscape(unsigned(text[i]), out);
        const bool longEscapeNext = text[i] >= 0x01 && text[i] <= 0x10 && i + 4 < text.size()
            && std::all_of(text.begin() + long(i) + 1, text.begin() + long(i) + 5, isHexDigit);
        if (longEscapeNext)
            appendEscape(unsigned(text[++i]), out);
    }
    return out;
}

void appendEscape(unsigned unit, std::string &out)
{
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\U+%04X", unit & 0xFFFF);
    out += escape;
}

// Appends the bytes of `c` in `codec`; false when the code page cannot hold it.
bool appendEncoded(QTextCodec *codec, wchar_t c, std::string &out)
{
    if (unsigned(c) > 0xFFFF || isHighSurrogate(unsigned(c)) || isLowSurrogate(unsigned(c)))
        return false;
    const QChar ch{ushort(c)};
    QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull | QTextCodec::IgnoreHeader);
    const QByteArray bytes = codec->fromUnicode(&ch, 1, &state);
    // A code page may put a stand-in for what it lacks: only a character that
    // reads back as itself is taken.
    if (state.invalidChars != 0 || bytes.isEmpty() || bytes.contains('\0') || codec->toUnicode(bytes) != QString(ch))
        return false;
    out.append(bytes.constData(), size_t(bytes.size()));
    return true;
}

// Appends the byte of `c` in a single-byte table; false when it has none.
bool appendByte(const ByteTable &bytes, wchar_t c, std::string &out)
{
    if (c == 0xFFFD)
        return false;
    for (int b = 0x80; b < 256; ++b) {
        if (bytes[size_t(b)] == c) {
            out += char(b);
            return true;
        }
    }
    return false;
}

} // namespace

std::string OdDxfCodePage::systemCodePageName()
{
    // The platform's numbers of the Windows ANSI code pages, and their header names.
    static const struct
    {
        OdCodePageId id;
        const char *name;
    } kSystemPages[] = {
        {CP_ANSI_1250, "ANSI_1250"}, {CP_ANSI_1251, "ANSI_1251"}, {CP_ANSI_1252, "ANSI_1252"},
        {CP_ANSI_1253, "ANSI_1253"}, {CP_ANSI_1254, "ANSI_1254"}, {CP_ANSI_1255, "ANSI_1255"},
        {CP_ANSI_1256, "ANSI_1256"}, {CP_ANSI_1257, "ANSI_1257"}, {CP_ANSI_874, "ANSI_874"},
        {CP_ANSI_932, "ANSI_932"},   {CP_ANSI_936, "ANSI_936"},   {CP_ANSI_949, "ANSI_949"},
        {CP_ANSI_950, "ANSI_950"},
    };
    const OdRxSystemServices *services = odrxSystemServices();
    const OdCodePageId id = services ? services->systemCodePage() : CP_UNDEFINED;
    for (const auto &page : kSystemPages)
        if (page.id == id)
            return page.name;
    return "ANSI_1252";
}

OdDxfCodePage OdDxfCodePage::forDrawing(std::string_view acadVersion, std::string_view codePage, bool *known)
{
    if (known)
        *known = true;
    if (releaseOf(acadVersion) >= kUtf8Release)
        return OdDxfCodePage();
    codePage = trimmed(codePage);
    const std::string system = codePage.empty() ? systemCodePageName() : std::string();
    if (codePage.empty())
        codePage = system;
    for (int i = 0; i < kLatin1; ++i)
        if (sameName(codePage, kTables[i].drawingName) && codecOf(i))
            return OdDxfCodePage(i);
    if (known)
        *known = false;
    return OdDxfCodePage(kLatin1);
}

std::string OdDxfCodePage::name() const
{
    if (isUtf8())
        return "UTF-8";
    return codecOf(m_table)->name().toStdString();
}

OdString OdDxfCodePage::decode(std::string_view value) const
{
    value = odDxfWithoutEndCrs(value);
    if (isUtf8()) {
        // Strictly: a byte sequence that is no character (an overlong form, a
        // surrogate, beyond U+10FFFF) gives U+FFFD, as encode would write it.
        return OdString(unescaped(QString::fromUtf8(value.data(), int(value.size())).toStdWString()));
    }
    if (kTables[m_table].singleByte) {
        const ByteTable &bytes = byteTableOf(m_table);
        std::wstring text(value.size(), L'\0');
        for (size_t i = 0; i < value.size(); ++i)
            text[i] = bytes[static_cast<unsigned char>(value[i])];
        return OdString(unescaped(std::move(text)));
    }
    return OdString(unescaped(decodeMultiByte(m_table, value).toStdWString()));
}

std::string OdDxfCodePage::encode(const OdString &text) const
{
    const std::wstring kept = withControlsEscaped(withEscapesKept(text.str()));
    if (isUtf8())
        return OdString(kept).toUtf8();
    QTextCodec *codec = codecOf(m_table);
    std::string out;
    out.reserve(kept.size());
    for (const wchar_t c : kept) {
        // Every code page of the tables holds ASCII as it is.
        if (unsigned(c) < 0x80) {
            out += char(c);
            continue;
        }
        if (kTables[m_table].singleByte ? appendByte(byteTableOf(m_table), c, out) : appendEncoded(codec, c, out))
            continue;
        if (unsigned(c) > 0xFFFF) {
            const unsigned offset = unsigned(c) - 0x10000;
            appendEscape(0xD800 + (offset >> 10), out);
            appendEscape(0xDC00 + (offset & 0x3FF), out);
        } else {
            appendEscape(unsigned(c), out);
        }
    }
    return out;
}
