// The texts of drawings in their code pages: values decoded by the drawing's
// $ACADVER and $DWGCODEPAGE with their "\U+XXXX" escapes, texts encoded back
// the same way, and a drawing in the ANSI_1252 form read, shown and changed.
#include "CodePageDrawing.h"
#include "DbTestDrawings.h"

#include <DbHostAppServices.h>
#include <DbLayout.h>
#include <ResBuf.h>
#include <RxSystemServices.h>

#include <QtTest>

namespace {

// Host services that keep the warnings they are given.
class WarningServices : public OdDbHostAppServices
{
public:
    void warning(const char *, const OdString &text) override { warnings << qs(text); }
    QStringList warnings;
};

OdDbDatabasePtr readWith(OdDbHostAppServices &services, const QByteArray &bytes)
{
    OdStreamBufPtr stream = OdRxObjectImpl<OdMemoryStream>::createObject(bytes.toStdString());
    return services.readFile(stream.get());
}

// The platform started with system services that report `codePage`, as the
// application's do for the locale it runs in; stopped again at the end of the scope.
class SystemCodePage
{
public:
    explicit SystemCodePage(OdCodePageId codePage)
    {
        m_services.codePage = codePage;
        odInitialize(&m_services);
    }
    ~SystemCodePage() { odUninitialize(); }

private:
    struct Services : OdRxSystemServices
    {
        OdCodePageId systemCodePage() const override { return codePage; }
        OdCodePageId codePage = CP_UNDEFINED;
    };
    OdStaticRxObject<Services> m_services;
};

// The code pages a drawing's header can name (one the platform has no table for last).
const char *const kCodePages[] = {
    "ANSI_1250", "ANSI_1251", "ANSI_1252", "ANSI_1253", "ANSI_1254", "ANSI_1255", "ANSI_1256", "ANSI_1257",
    "ANSI_1258", "ANSI_932", "ANSI_936", "ANSI_949", "ANSI_950", "DOS932", "DOS936", "DOS949", "DOS950",
    "ANSI_874", "ANSI_1361", "DOS437", "DOS850", "DOS852", "DOS855", "DOS857", "DOS860", "DOS861", "DOS863",
    "DOS864", "DOS865", "DOS866", "DOS869", "ISO8859-1", "ISO8859-2", "ISO8859-3", "ISO8859-4", "ISO8859-5",
    "ISO8859-6", "ISO8859-7", "ISO8859-8", "ISO8859-9", "MACINTOSH", "BIG5", "KSC5601", "JOHAB", "GB2312",
    "ASCII", "ANSI_4711"};

// A row for each code page, one for R2007 (UTF-8) and one for a drawing that names none.
void addCodePageRows()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<QByteArray>("codePage");
    for (const char *codePage : kCodePages)
        QTest::newRow(codePage) << QByteArray("AC1015") << QByteArray(codePage);
    QTest::newRow("R2007 UTF-8") << QByteArray("AC1021") << QByteArray("ANSI_1252");
    QTest::newRow("no code page") << QByteArray("AC1015") << QByteArray();
}

// The first value of `tags` that holds a CR, an LF or a zero byte; empty when none does.
QByteArray valueOnMoreThanOneLine(const OdDxfTagList &tags)
{
    for (const OdDxfTag &tag : tags)
        if (tag.value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
            return QByteArray::number(tag.code) + ": " + QByteArray::fromStdString(tag.value).toPercentEncoding();
    return QByteArray();
}

OdResBufPtr groupAt(const OdResBufPtr &list, int code)
{
    for (OdResBufPtr g = list; !g.isNull(); g = g->next())
        if (g->restype() == code)
            return g;
    return OdResBufPtr();
}

} // namespace

class DxfCodePageTest : public QObject
{
    Q_OBJECT
private slots:
    void decode_data();
    void decode();
    void encode_data();
    void encode();
    void namesReadBackAsTyped_data();
    void namesReadBackAsTyped();
    void drawingTextsDecoded();
    void changedTextEncodedInTheCodePage();
    void unknownCodePageSaidOnce();
    void byteOrderMarkMeansUtf8();
    void valuesDecodedApart_data();
    void valuesDecodedApart();
    void oldDrawingsInTheSystemCodePage_data();
    void oldDrawingsInTheSystemCodePage();
    void controlCharactersStayOnTheirLine_data();
    void controlCharactersStayOnTheirLine();
    void dialogCopyKeepsTheBytes_data();
    void dialogCopyKeepsTheBytes();
    void headerNamesEndingInCrCrLf();
    void recordsKeepTheirCodePageWhenLetGo();
};

void DxfCodePageTest::decode_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<QByteArray>("codePage");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("known");
    const QByteArray r2000("AC1015");
    const QByteArray ansi("ANSI_1252");
    QTest::newRow("1252 Latin-1 bytes") << r2000 << ansi << QByteArray("Caf\xE9 90\xB0 \x80") << "Café 90° €" << true;
    QTest::newRow("1252 escapes") << r2000 << ansi << QByteArray("Quadrel \\U+041F\\U+0440\\U+0438\\U+0432\\U+0435\\U+0442")
                                  << "Quadrel Привет" << true;
    QTest::newRow("lower-case hex digits") << r2000 << ansi << QByteArray("\\U+00e9\\U+00E9") << "éé" << true;
    QTest::newRow("escapes side by side with text") << r2000 << ansi << QByteArray("a\\U+0416b\\U+0416") << "aЖbЖ" << true;
    QTest::newRow("surrogate pair of escapes") << r2000 << ansi << QByteArray("\\U+D83D\\U+DE00!") << "\U0001F600!" << true;
    QTest::newRow("special codes kept") << r2000 << ansi << QByteArray("%%d%%c%%p%%%") << "%%d%%c%%p%%%" << true;
    QTest::newRow("name without case") << r2000 << QByteArray(" ansi_1252 ") << QByteArray("\xE9") << "é" << true;
    QTest::newRow("1250") << r2000 << QByteArray("ANSI_1250") << QByteArray("\x8A\xE8") << "Šč" << true;
    QTest::newRow("1251") << r2000 << QByteArray("ANSI_1251") << QByteArray("\xCF\xF0\xE8 \\U+00E9") << "При é" << true;
    QTest::newRow("1253") << r2000 << QByteArray("ANSI_1253") << QByteArray("\xE1\xE2") << "αβ" << true;
    // One row for each code page, its text one that no other code page gives for those bytes.
    QTest::newRow("1254") << r2000 << QByteArray("ANSI_1254") << QByteArray("\xF0\xFE") << "ğş" << true;
    QTest::newRow("1255") << r2000 << QByteArray("ANSI_1255") << QByteArray("\xF9\xEC\xE5\xED") << "שלום" << true;
    QTest::newRow("1256") << r2000 << QByteArray("ANSI_1256") << QByteArray("\xDA\xD1\xC8\xED") << "عربي" << true;
    QTest::newRow("1257") << r2000 << QByteArray("ANSI_1257") << QByteArray("\xC0\xE8\xEC") << "Ąčģ" << true;
    QTest::newRow("1258") << r2000 << QByteArray("ANSI_1258") << QByteArray("\xD5\xF5\xFE") << "Ơơ₫" << true;
    QTest::newRow("932 Shift_JIS") << r2000 << QByteArray("ANSI_932") << QByteArray("\x93\xFA\x96\x7B") << "日本" << true;
    // The second byte of 表 is the backslash's: no escape starts there.
    QTest::newRow("932 trail byte 0x5C") << r2000 << QByteArray("ANSI_932") << QByteArray("\x95\x5CU+0041") << "表U+0041"
                                         << true;
    QTest::newRow("932 control bytes and DEL are ASCII") << r2000 << QByteArray("ANSI_932") << QByteArray("P\x1C\x1A\x7F\x93\xFA")
                                                         << "P\x1C\x1A\x7F日" << true;
    QTest::newRow("DOS932") << r2000 << QByteArray("DOS932") << QByteArray("\x93\xFA") << "日" << true;
    QTest::newRow("936 GBK") << r2000 << QByteArray("ANSI_936") << QByteArray("\xD6\xD0\xCE\xC4") << "中文" << true;
    QTest::newRow("949") << r2000 << QByteArray("ANSI_949") << QByteArray("\xC7\xD1") << "한" << true;
    QTest::newRow("950 Big5") << r2000 << QByteArray("ANSI_950") << QByteArray("\xA4\xA4") << "中" << true;
    QTest::newRow("DOS936") << r2000 << QByteArray("DOS936") << QByteArray("\xBA\xBA") << "汉" << true;
    QTest::newRow("DOS949") << r2000 << QByteArray("DOS949") << QByteArray("\xB1\xB9") << "국" << true;
    QTest::newRow("DOS950") << r2000 << QByteArray("DOS950") << QByteArray("\xBA\x7E") << "漢" << true;
    QTest::newRow("874 Thai") << r2000 << QByteArray("ANSI_874") << QByteArray("\xC0\xD2\xC9\xD2\xE4\xB7\xC2") << "ภาษาไทย" << true;
    QTest::newRow("DOS437") << r2000 << QByteArray("DOS437") << QByteArray("\x84\x8B\x9B") << "äï¢" << true;
    QTest::newRow("DOS850") << r2000 << QByteArray("DOS850") << QByteArray("\xE5\xE8\xCE") << "ÕÞ╬" << true;
    QTest::newRow("DOS852") << r2000 << QByteArray("DOS852") << QByteArray("\x9D\x8B\xAC") << "ŁőČ" << true;
    QTest::newRow("DOS855") << r2000 << QByteArray("DOS855") << QByteArray("\xEA\xE0\x80") << "ЖЯђ" << true;
    QTest::newRow("DOS857") << r2000 << QByteArray("DOS857") << QByteArray("\xA7\x9E\x8D") << "ğŞı" << true;
    QTest::newRow("DOS860") << r2000 << QByteArray("DOS860") << QByteArray("\x8E\x99\x89") << "ÃÕÊ" << true;
    QTest::newRow("DOS861") << r2000 << QByteArray("DOS861") << QByteArray("\x8B\x95\x97") << "ÐþÝ" << true;
    QTest::newRow("DOS863") << r2000 << QByteArray("DOS863") << QByteArray("\x84\x91\x86") << "ÂÈ¶" << true;
    QTest::newRow("DOS864") << r2000 << QByteArray("DOS864") << QByteArray("\xBC\x9E") << "ﺱﻼ" << true;
    QTest::newRow("DOS865") << r2000 << QByteArray("DOS865") << QByteArray("\x9D\x9B\xAF") << "Øø¤" << true;
    QTest::newRow("DOS866") << r2000 << QByteArray("DOS866") << QByteArray("\x8F\xE0\xA8\xA2\xA5\xE2") << "Привет" << true;
    QTest::newRow("DOS869") << r2000 << QByteArray("DOS869") << QByteArray("\xD5\xE5") << "Ωλ" << true;
    QTest::newRow("ISO8859-1") << r2000 << QByteArray("ISO8859-1") << QByteArray("\x80\xE9") << QString::fromUtf8("\u0080é") << true;
    QTest::newRow("ISO8859-2") << r2000 << QByteArray("ISO8859-2") << QByteArray("\xA1\xA3") << "ĄŁ" << true;
    QTest::newRow("ISO8859-3") << r2000 << QByteArray("ISO8859-3") << QByteArray("\xA1\xF8") << "Ħĝ" << true;
    QTest::newRow("ISO8859-4") << r2000 << QByteArray("ISO8859-4") << QByteArray("\xA2\xA3") << "ĸŖ" << true;
    QTest::newRow("ISO8859-5") << r2000 << QByteArray("ISO8859-5") << QByteArray("\xB6\xF1") << "Жё" << true;
    QTest::newRow("ISO8859-6") << r2000 << QByteArray("ISO8859-6") << QByteArray("\xD9\xD1") << "عر" << true;
    QTest::newRow("ISO8859-7") << r2000 << QByteArray("ISO8859-7") << QByteArray("\xB6\xEB") << "Άλ" << true;
    QTest::newRow("ISO8859-8") << r2000 << QByteArray("ISO8859-8") << QByteArray("\xDF\xF9") << "‗ש" << true;
    QTest::newRow("ISO8859-9") << r2000 << QByteArray("ISO8859-9") << QByteArray("\x80\xD0") << QString::fromUtf8("\u0080Ğ") << true;
    QTest::newRow("MACINTOSH") << r2000 << QByteArray("MACINTOSH") << QByteArray("\xC3\xB6") << "√∂" << true;
    QTest::newRow("BIG5") << r2000 << QByteArray("BIG5") << QByteArray("\xBA\x7E") << "漢" << true;
    QTest::newRow("KSC5601") << r2000 << QByteArray("KSC5601") << QByteArray("\xB1\xB9") << "국" << true;
    QTest::newRow("GB2312") << r2000 << QByteArray("GB2312") << QByteArray("\xBA\xBA") << "汉" << true;
    QTest::newRow("ASCII, read as its Windows extension") << r2000 << QByteArray("ASCII") << QByteArray("\xE9\x80") << "é€" << true;
    QTest::newRow("R2007 is UTF-8") << QByteArray("AC1021") << ansi << QByteArray("Caf\xC3\xA9 \\U+0416") << "Café Ж"
                                    << true;
    QTest::newRow("R2018 is UTF-8") << QByteArray("AC1032") << ansi << QByteArray("\xD0\x96") << "Ж" << true;
    QTest::newRow("UTF-8, a zero-width no-break space first") << QByteArray("AC1021") << ansi
                                                               << QByteArray("\xEF\xBB\xBFx") << "\uFEFFx" << true;
    // What is no character in UTF-8 reads as U+FFFD, as it would be written.
    QTest::newRow("UTF-8, no characters") << QByteArray("AC1021") << ansi
                                          << QByteArray("a\xF5\xBA\xB1\xAB b\xED\xA0\x80 c\xC0\xAF")
                                          << "a\uFFFD\uFFFD\uFFFD\uFFFD b\uFFFD\uFFFD\uFFFD c\uFFFD\uFFFD" << true;
    // Without system services, drawings that name no code page are read as windows-1252.
    QTest::newRow("no code page: the system's") << r2000 << QByteArray() << QByteArray("Caf\xE9 \\U+0416")
                                                 << "Café Ж" << true;
    QTest::newRow("no version, a code page") << QByteArray() << ansi << QByteArray("\xE9") << "é" << true;
    QTest::newRow("no version, no code page") << QByteArray() << QByteArray() << QByteArray("\xE9") << "é" << true;
    QTest::newRow("unknown code page: Latin-1") << r2000 << QByteArray("ANSI_9999") << QByteArray("\xE9\x80 \\U+0416")
                                                << QString::fromUtf8("é\u0080 Ж") << false;
    QTest::newRow("multi-byte escapes") << r2000 << ansi << QByteArray("\\M+193FA\\M+2A4A4\\M+3C7D1\\M+5D6D0")
                                        << "日中한中" << true;
    QTest::newRow("invalid: multi-byte, no such page") << r2000 << ansi << QByteArray("\\M+6A4A4\\M+0A4A4")
                                                       << "\\M+6A4A4\\M+0A4A4" << true;
    QTest::newRow("invalid: multi-byte, single-byte code") << r2000 << ansi << QByteArray("\\M+10041")
                                                           << "\\M+10041" << true;
    QTest::newRow("eight digits") << r2000 << ansi << QByteArray("\\U+0001f600!") << "\U0001F600!" << true;
    QTest::newRow("eight digits, the last plane") << r2000 << ansi << QByteArray("\\U+0010FFFD") << "\U0010FFFD" << true;
    // Only eight digits make a character beyond U+FFFF: five to seven are four and a text.
    QTest::newRow("five digits") << r2000 << ansi << QByteArray("\\U+1F600") << "ὠ0" << true;
    QTest::newRow("four digits, then letters a to f") << r2000 << ansi << QByteArray("\\U+0416abc\\U+00e9abc")
                                                     << "Жabcéabc" << true;
    QTest::newRow("four digits, then digits") << r2000 << ansi << QByteArray("\\U+0041BCDEF\\U+10FFFF")
                                              << "ABCDEFჿFF" << true;
    QTest::newRow("diameter, then digits") << r2000 << ansi << QByteArray("\\U+230010 mm") << "⌀10 mm" << true;
    QTest::newRow("numero, then a digit") << r2000 << ansi << QByteArray("Blatt \\U+21161") << "Blatt №1" << true;
    QTest::newRow("less or equal, then a digit") << r2000 << ansi << QByteArray("x \\U+22645") << "x ≤5" << true;
    QTest::newRow("four digits, then eight digits") << r2000 << ansi << QByteArray("\\U+00010001F600")
                                                    << "\U00010001F600" << true;
    QTest::newRow("invalid: eight digits, the first four 0000") << r2000 << ansi << QByteArray("\\U+00000041")
                                                                << "\\U+00000041" << true;
    QTest::newRow("invalid: three digits") << r2000 << ansi << QByteArray("\\U+041 x") << "\\U+041 x" << true;
    QTest::newRow("invalid: at the end") << r2000 << ansi << QByteArray("x\\U+04") << "x\\U+04" << true;
    QTest::newRow("invalid: no hex digit") << r2000 << ansi << QByteArray("\\U+ZZZZ") << "\\U+ZZZZ" << true;
    QTest::newRow("invalid: no plus") << r2000 << ansi << QByteArray("\\U0416") << "\\U0416" << true;
    QTest::newRow("invalid: lower-case u") << r2000 << ansi << QByteArray("\\u+0416") << "\\u+0416" << true;
    QTest::newRow("invalid: zero") << r2000 << ansi << QByteArray("\\U+0000") << "\\U+0000" << true;
    QTest::newRow("invalid: lone surrogate") << r2000 << ansi << QByteArray("\\U+D83Dx") << "\\U+D83Dx" << true;
    QTest::newRow("invalid: low surrogate first") << r2000 << ansi << QByteArray("\\U+DE00\\U+D83D")
                                                  << "\\U+DE00\\U+D83D" << true;
}

void DxfCodePageTest::decode()
{
    QFETCH(QByteArray, version);
    QFETCH(QByteArray, codePage);
    QFETCH(QByteArray, value);
    QFETCH(QString, text);
    QFETCH(bool, known);
    bool isKnown = !known;
    const OdDxfCodePage page = OdDxfCodePage::forDrawing(version.toStdString(), codePage.toStdString(), &isKnown);
    QCOMPARE(isKnown, known);
    QCOMPARE(qs(odDxfToString(value.toStdString(), page)), text);
}

void DxfCodePageTest::encode_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<QByteArray>("codePage");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("value");
    const QByteArray r2000("AC1015");
    const QByteArray ansi("ANSI_1252");
    QTest::newRow("1252 Latin-1") << r2000 << ansi << "Café 90° € %%d" << QByteArray("Caf\xE9 90\xB0 \x80 %%d");
    QTest::newRow("1252 outside") << r2000 << ansi << "Quadrel Привет"
                                  << QByteArray("Quadrel \\U+041F\\U+0440\\U+0438\\U+0432\\U+0435\\U+0442");
    QTest::newRow("1252 beyond U+FFFF") << r2000 << ansi << "a\U0001F600" << QByteArray("a\\U+D83D\\U+DE00");
    QTest::newRow("1252 diameter") << r2000 << ansi << "⌀10 mm" << QByteArray("\\U+230010 mm");
    QTest::newRow("1252 numero") << r2000 << ansi << "Blatt №1" << QByteArray("Blatt \\U+21161");
    QTest::newRow("1252 less or equal") << r2000 << ansi << "x ≤5" << QByteArray("x \\U+22645");
    QTest::newRow("1252 escape typed as such") << r2000 << ansi << "a\\U+0041 \\M+193FA \\U+41 \\"
                                               << QByteArray("a\\U+005CU+0041 \\U+005CM+193FA \\U+41 \\");
    QTest::newRow("1251") << r2000 << QByteArray("ANSI_1251") << "При é" << QByteArray("\xCF\xF0\xE8 \\U+00E9");
    QTest::newRow("1251 plot style") << r2000 << QByteArray("ANSI_1251") << "Монохром.ctb"
                                     << QByteArray("\xCC\xEE\xED\xEE\xF5\xF0\xEE\xEC.ctb");
    QTest::newRow("932") << r2000 << QByteArray("ANSI_932") << "日本 é" << QByteArray("\x93\xFA\x96\x7B \\U+00E9");
    QTest::newRow("932 line end") << r2000 << QByteArray("ANSI_932") << "日\n本" << QByteArray("\x93\xFA\\U+000A\x96\x7B");
    QTest::newRow("936") << r2000 << QByteArray("ANSI_936") << "中文" << QByteArray("\xD6\xD0\xCE\xC4");
    QTest::newRow("unknown: Latin-1") << r2000 << QByteArray("X") << "é Ж" << QByteArray("\xE9 \\U+0416");
    QTest::newRow("R2007 UTF-8") << QByteArray("AC1021") << ansi << "é Ж" << QByteArray("\xC3\xA9 \xD0\x96");
    QTest::newRow("no code page: the system's") << r2000 << QByteArray() << "é Ж" << QByteArray("\xE9 \\U+0416");
    QTest::newRow("R2007 line ends") << QByteArray("AC1021") << ansi << "a\r\nb\tc\x1F"
                                     << QByteArray("a\\U+000D\\U+000Ab\\U+0009c\\U+001F");
    QTest::newRow("1252 line end") << r2000 << ansi << "a\nb" << QByteArray("a\\U+000Ab");
    QTest::newRow("R2007 Unicode line breaks") << QByteArray("AC1021") << ansi << "a\u2028b\u2029c\u0085d"
                                               << QByteArray("a\\U+2028b\\U+2029c\\U+0085d");
    QTest::newRow("ISO8859-1 next line") << r2000 << QByteArray("ISO8859-1") << "a\u0085b" << QByteArray("a\\U+0085b");
    // An escape of U+0001 to U+0010 and four hex digits would read as one eight-digit escape.
    QTest::newRow("line end, then a year") << r2000 << ansi << "a\n2024 \n202"
                                           << QByteArray("a\\U+000A\\U+0032024 \\U+000A202");
    QTest::newRow("U+0010, then hex letters") << QByteArray("AC1021") << ansi << "\x10" "BEEF"
                                              << QByteArray("\\U+0010\\U+0042EEF");
    QTest::newRow("UTF-8 escape typed as such") << QByteArray("AC1021") << ansi << "\\U+00E9"
                                                << QByteArray("\\U+005CU+00E9");
}

void DxfCodePageTest::encode()
{
    QFETCH(QByteArray, version);
    QFETCH(QByteArray, codePage);
    QFETCH(QString, text);
    QFETCH(QByteArray, value);
    const OdDxfCodePage page = OdDxfCodePage::forDrawing(version.toStdString(), codePage.toStdString());
    const std::string bytes = page.encode(od(text));
    QCOMPARE(QByteArray::fromStdString(bytes), value);
    QCOMPARE(qs(page.decode(bytes)), text);
}

// Names put into a drawing of each code page, saved and read back, are the
// names as typed: a layout's name and plot style table, and a named page
// setup made on a copy that belongs to no drawing, as the dialogs make it.
void DxfCodePageTest::namesReadBackAsTyped_data()
{
    addCodePageRows();
}

void DxfCodePageTest::namesReadBackAsTyped()
{
    QFETCH(QByteArray, version);
    QFETCH(QByteArray, codePage);
    const QByteArray drawing = drawingWithLayouts(codePage.isNull() ? QByteArray("") : codePage, version);
    const QStringList names = {"⌀10 mm", "Blatt №1", "x ≤5", "Plan №1", "Plan ⌀10 №1", "Монохром.ctb",
                               "Grundriß 日本 😀", "a\\U+0041 \\U+0001F600 \\M+193FA"};
    for (const QString &name : names) {
        OdDbDatabasePtr db = readBytes(drawing);
        QVERIFY(!db->findPlotSettings(OdString(L"Setup1")).isNull());
        const OdArray<OdDbObjectId> layouts = db->layoutIds();
        OdDbLayoutPtr layout1 = OdDbLayout::cast(layouts[1].openObject());
        OdDbLayoutPtr layout2 = OdDbLayout::cast(layouts[2].openObject());
        QCOMPARE(qs(layout1->getLayoutName()), QStringLiteral("Layout1"));
        if (!name.contains(QLatin1Char('\\')))
            layout1->setLayoutName(od(name));
        layout1->setCurrentStyleSheet(od(name));
        // The dialogs' way: a copy of the layout, changed, and copied back or stored under a name.
        OdDbPlotSettingsPtr copy = OdDbPlotSettings::createObject();
        copy->copyFrom(layout2.get());
        QCOMPARE(qs(copy->getCurrentStyleSheet()), QStringLiteral("mono.ctb"));
        copy->setCurrentStyleSheet(od(name));
        layout2->copyFrom(copy.get());
        copy->setPlotSettingsName(od(name));
        copy->setPlotViewName(od(name));
        copy->addToPlotSettingsDict(db);
        OdDbPlotSettingsPtr added = OdDbPlotSettings::cast(db->findPlotSettings(od(name)).openObject());
        QVERIFY2(!added.isNull(), qPrintable(name));
        QCOMPARE(qs(added->getPlotViewName()), name);

        OdDbDatabasePtr again = readBytes(writeBytes(db));
        const OdArray<OdDbObjectId> read = again->layoutIds();
        layout1 = OdDbLayout::cast(read[1].openObject());
        layout2 = OdDbLayout::cast(read[2].openObject());
        if (!name.contains(QLatin1Char('\\')))
            QCOMPARE(qs(layout1->getLayoutName()), name);
        QCOMPARE(qs(layout1->getCurrentStyleSheet()), name);
        QCOMPARE(qs(layout2->getCurrentStyleSheet()), name);
        OdDbPlotSettingsPtr stored = OdDbPlotSettings::cast(again->findPlotSettings(od(name)).openObject());
        QVERIFY2(!stored.isNull(), qPrintable(name));
        QCOMPARE(qs(stored->getPlotSettingsName()), name);
        QCOMPARE(qs(stored->getPlotViewName()), name);
    }
}

// Names as other programs write them come back from a dialog's copy with
// their bytes when they were not changed (Page Setup or Plot accepted as
// shown): escapes in lower case, of control characters and of characters the
// code page has, and bytes the code page leaves undefined.
void DxfCodePageTest::dialogCopyKeepsTheBytes_data()
{
    QTest::addColumn<QByteArray>("codePage");
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("1252 line end") << QByteArray("ANSI_1252") << QByteArray("AC1015") << QByteArray("Blatt\\U+000A1");
    QTest::newRow("1252 escapes it could hold") << QByteArray("ANSI_1252") << QByteArray("AC1015")
                                                << QByteArray("Caf\\U+00e9 \\U+0041 \\U+0001F600 %%c");
    QTest::newRow("1251 CR LF") << QByteArray("ANSI_1251") << QByteArray("AC1015") << QByteArray("\xCF\\U+000D\\U+000A");
    QTest::newRow("932 undefined bytes") << QByteArray("ANSI_932") << QByteArray("AC1015") << QByteArray("mono\xAA\xE1");
    QTest::newRow("UTF-8 line end") << QByteArray("ANSI_1252") << QByteArray("AC1021") << QByteArray("\xC3\xA9\\U+000a");
    QTest::newRow("no code page, line end") << QByteArray() << QByteArray("AC1015") << QByteArray("x\\U+000Ay");
}

void DxfCodePageTest::dialogCopyKeepsTheBytes()
{
    QFETCH(QByteArray, codePage);
    QFETCH(QByteArray, version);
    QFETCH(QByteArray, name);
    QByteArray drawing = drawingWithLayouts(codePage.isNull() ? QByteArray("") : codePage, version);
    for (const QByteArray &line : {QByteArray("\n7\nmono.ctb\n"), QByteArray("\n1\nSetup1\n"), QByteArray("\n2\nPDF\n"),
                                   QByteArray("\n4\nLetter\n")}) {
        QVERIFY(drawing.contains(line));
        drawing.replace(line, line.left(line.size() - 1) + name + "\n");
    }
    OdDbDatabasePtr db = readBytes(drawing);
    OdDbPlotSettingsPtr named = OdDbPlotSettings::cast(db->plotSettingsIds()[0].openObject());
    QVERIFY(qs(named->getPlotSettingsName()).startsWith(QStringLiteral("Setup1")));
    for (const OdDbObjectId &id : db->layoutIds())
        QVERIFY(!OdDbPlotSettings::cast(id.openObject()).isNull());
    OdArray<OdDbObjectId> ids = db->layoutIds();
    const OdDbObjectId withAllNames = ids[2];
    ids.append(named->objectId());
    for (const OdDbObjectId &id : ids) {
        // The page setup dialog's way: a copy of no drawing edited and copied back, the name of a named setup kept.
        OdDbPlotSettingsPtr settings = OdDbPlotSettings::cast(id.openObject());
        const OdString settingsName = settings->getPlotSettingsName();
        OdDbPlotSettingsPtr edited = OdDbPlotSettings::createObject();
        edited->copyFrom(settings.get());
        if (id == withAllNames) {
            // A dialog sets the names it shows.
            edited->setPlotCfgName(edited->getPlotCfgName());
            edited->setCanonicalMediaName(edited->getCanonicalMediaName());
            edited->setCurrentStyleSheet(edited->getCurrentStyleSheet());
        }
        settings->copyFrom(edited.get());
        settings->setPlotSettingsName(settingsName);
    }
    QCOMPARE(writeBytes(db).split('\n'), drawing.split('\n'));
}

// Control characters in names and texts, as escapes in the file or typed:
// they read as themselves, and whatever path writes them (the palette, a
// setter, a dialog's copy, a copy of another code page) writes every value on
// its one line, so that the file reads back as written.
void DxfCodePageTest::controlCharactersStayOnTheirLine_data()
{
    addCodePageRows();
}

void DxfCodePageTest::controlCharactersStayOnTheirLine()
{
    QFETCH(QByteArray, version);
    QFETCH(QByteArray, codePage);
    QByteArray drawing = drawingWithLayouts(codePage.isNull() ? QByteArray("") : codePage, version);
    drawing.replace("\n1\nSetup1\n", "\n1\nSetup\\U+000A1\n").replace("\n7\nmono.ctb\n", "\n7\nmono\\U+000D\\U+000A.ctb\n");
    QString controls;
    for (ushort c = 1; c < 0x20; ++c)
        controls += QChar(c);
    const QStringList texts = {"a\nb", "a\r\nb", "end\r", "tab\tx", controls, "\n2024", "\\U+000A typed"};
    for (const QString &text : texts) {
        OdDbDatabasePtr db = readBytes(drawing);
        OdDbPlotSettingsPtr setup = OdDbPlotSettings::cast(db->plotSettingsIds()[0].openObject());
        QCOMPARE(qs(setup->getPlotSettingsName()), QStringLiteral("Setup\n1"));
        const OdArray<OdDbObjectId> layouts = db->layoutIds();
        OdDbLayoutPtr layout1 = OdDbLayout::cast(layouts[1].openObject());
        OdDbLayoutPtr layout2 = OdDbLayout::cast(layouts[2].openObject());
        QCOMPARE(qs(layout2->getCurrentStyleSheet()), QStringLiteral("mono\r\n.ctb"));
        // A setter, a dialog's copy and a copy made in UTF-8 (another drawing's code page).
        setup->setPlotViewName(od(text));
        OdDbPlotSettingsPtr copy = OdDbPlotSettings::createObject();
        copy->copyFrom(layout2.get());
        copy->setPlotCfgName(od(text));
        layout2->copyFrom(copy.get());
        OdDbPlotSettingsPtr utf8 = OdDbPlotSettings::createObject();
        utf8->setCurrentStyleSheet(od(text));
        layout1->copyFrom(utf8.get());
        // The palette.
        OdDbEntityPtr line = db->entityAt(0);
        const OdResBufPtr list = oddbEntGet(line.get());
        groupAt(list, 8)->setString(od(text));
        QCOMPARE(int(oddbEntMod(line.get(), list.get())), int(eOk));

        const QByteArray written = writeBytes(db);
        OdDbDatabasePtr again = readBytes(written);
        int tags = 0;
        for (int i = 0; i < again->numRecords(); ++i) {
            const OdDxfTagList &list = again->recordAt(i)->tags();
            QCOMPARE(valueOnMoreThanOneLine(list), QByteArray());
            tags += int(list.size());
        }
        QCOMPARE(written.count('\n'), 2 * tags);
        setup = OdDbPlotSettings::cast(again->plotSettingsIds()[0].openObject());
        QCOMPARE(qs(setup->getPlotSettingsName()), QStringLiteral("Setup\n1"));
        QCOMPARE(qs(setup->getPlotViewName()), text);
        const OdArray<OdDbObjectId> read = again->layoutIds();
        QCOMPARE(qs(OdDbLayout::cast(read[1].openObject())->getCurrentStyleSheet()), text);
        layout2 = OdDbLayout::cast(read[2].openObject());
        QCOMPARE(qs(layout2->getPlotCfgName()), text);
        QCOMPARE(qs(layout2->getCurrentStyleSheet()), QStringLiteral("mono\r\n.ctb"));
        QCOMPARE(qs(again->entityAt(0)->layer()), text);
    }
}

// What the platform shows of the drawing: texts and layer names decoded, the
// layer found by its decoded name; the data list the palette edits holds the
// decoded text with its special codes.
void DxfCodePageTest::drawingTextsDecoded()
{
    OdDbDatabasePtr db = readBytes(codepagedrawing::drawing());
    QCOMPARE(QString::fromStdString(db->codePage().name()), QStringLiteral("windows-1252"));
    OdSmartPtr<OdDbText> text = OdDbText::cast(db->entityAt(1).get());
    QVERIFY(!text.isNull());
    QCOMPARE(qs(text->textString()), codepagedrawing::decodedText());
    QCOMPARE(qs(text->layer()), codepagedrawing::decodedLayer());
    QCOMPARE(qs(db->layerAt(1)->getName()), codepagedrawing::decodedLayer());
    QVERIFY(!db->findLayer(od(codepagedrawing::decodedLayer())).isNull());
    const OdResBufPtr list = oddbEntGet(text.get());
    QCOMPARE(qs(groupAt(list, 1)->getString()), codepagedrawing::decodedText());
    QCOMPARE(qs(groupAt(list, 8)->getString()), codepagedrawing::decodedLayer());
}

// A text changed through its data list goes back in the code page, escapes
// for the rest; the other lines of the drawing stay as they were.
void DxfCodePageTest::changedTextEncodedInTheCodePage()
{
    const QByteArray original = codepagedrawing::drawing("\n", false);
    OdDbDatabasePtr db = readBytes(original);
    OdDbEntityPtr text = db->entityAt(1);
    const OdResBufPtr list = oddbEntGet(text.get());
    groupAt(list, 1)->setString(OdString(L"Ø 12 %%c – Привет"));
    QCOMPARE(int(oddbEntMod(text.get(), list.get())), int(eOk));
    const QList<QByteArray> before = original.split('\n');
    const QList<QByteArray> after = writeBytes(db.get()).split('\n');
    QCOMPARE(after.size(), before.size());
    const int at = before.indexOf(codepagedrawing::storedText());
    QVERIFY(at > 0);
    for (int i = 0; i < before.size(); ++i)
        if (i != at)
            QCOMPARE(after[i], before[i]);
    QCOMPARE(after[at], QByteArray("\xD8 12 %%c \x96 \\U+041F\\U+0440\\U+0438\\U+0432\\U+0435\\U+0442"));
    QCOMPARE(qs(OdDbText::cast(text.get())->textString()), QString::fromUtf8("Ø 12 %%c – Привет"));
}

// A code page without a table: the drawing is read as Latin-1 and the
// services' warning says so once, naming the code page.
void DxfCodePageTest::unknownCodePageSaidOnce()
{
    OdStaticRxObject<WarningServices> services;
    QByteArray drawing = codepagedrawing::drawing();
    drawing.replace("ANSI_1252", "ANSI_4711");
    OdDbDatabasePtr db = readWith(services, drawing);
    QCOMPARE(services.warnings.size(), 1);
    QVERIFY2(services.warnings.first().contains(QStringLiteral("\"ANSI_4711\"")), qPrintable(services.warnings.first()));
    QVERIFY2(services.warnings.first().contains(QStringLiteral("Latin-1")), qPrintable(services.warnings.first()));
    QCOMPARE(qs(OdDbText::cast(db->entityAt(1).get())->textString()), codepagedrawing::decodedText());
    // A drawing of a known code page says nothing.
    readWith(services, codepagedrawing::drawing());
    QCOMPARE(services.warnings.size(), 1);
}

// A drawing with a UTF-8 byte-order mark holds UTF-8, whatever code page its
// header names; the same drawing without the mark is read in that code page.
void DxfCodePageTest::byteOrderMarkMeansUtf8()
{
    const QByteArray drawing("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$DWGCODEPAGE\n3\nANSI_1251\n0\nENDSEC\n"
                             "0\nSECTION\n2\nENTITIES\n0\nTEXT\n8\n\xD0\xA1\xD1\x82\n1\n\xD0\x96\n0\nENDSEC\n0\nEOF\n");
    OdDbDatabasePtr marked = readBytes("\xEF\xBB\xBF" + drawing);
    QVERIFY(marked->codePage().isUtf8());
    QCOMPARE(qs(OdDbText::cast(marked->entityAt(0).get())->textString()), QStringLiteral("Ж"));
    QCOMPARE(qs(marked->entityAt(0)->layer()), QStringLiteral("Ст"));
    OdDbDatabasePtr unmarked = readBytes(drawing);
    QCOMPARE(QString::fromStdString(unmarked->codePage().name()), QStringLiteral("windows-1251"));
    QCOMPARE(qs(OdDbText::cast(unmarked->entityAt(0).get())->textString()), QStringLiteral("Р–"));
}

// Values are decoded one by one: a value cut inside a character (a lead byte
// at its end) leaves nothing behind for the next value.
void DxfCodePageTest::valuesDecodedApart_data()
{
    QTest::addColumn<QByteArray>("codePage");
    QTest::addColumn<QByteArray>("cut");
    QTest::addColumn<QByteArray>("next");
    QTest::addColumn<QString>("text");
    QTest::newRow("932") << QByteArray("ANSI_932") << QByteArray("\x93\xFA\x93") << QByteArray("AB\x93\xFA") << "AB日";
    QTest::newRow("936") << QByteArray("ANSI_936") << QByteArray("\xD6") << QByteArray("\xD0\xCE") << "形";
    QTest::newRow("950") << QByteArray("ANSI_950") << QByteArray("x\xA4") << QByteArray("\xA4\xA4") << "中";
}

void DxfCodePageTest::valuesDecodedApart()
{
    QFETCH(QByteArray, codePage);
    QFETCH(QByteArray, cut);
    QFETCH(QByteArray, next);
    QFETCH(QString, text);
    const OdDxfCodePage page = OdDxfCodePage::forDrawing("AC1015", codePage.toStdString());
    const OdDxfCodePage again = OdDxfCodePage::forDrawing("AC1015", codePage.toStdString());
    (void)page.decode(cut.toStdString());
    QCOMPARE(qs(again.decode(next.toStdString())), text);
    QCOMPARE(qs(page.decode(next.toStdString())), text);
}

// A drawing before R2007 that names no code page is read in the code page
// the system services report, as its writer wrote it (a double-byte one
// too), and an edit is written back in it; R2007 on stays UTF-8.
void DxfCodePageTest::oldDrawingsInTheSystemCodePage_data()
{
    QTest::addColumn<int>("system");
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("text");
    const QByteArray r2000("AC1015");
    QTest::newRow("1252") << int(CP_ANSI_1252) << r2000 << QByteArray("Caf\xE9 \x80") << "Café €";
    QTest::newRow("1251") << int(CP_ANSI_1251) << r2000 << QByteArray("\xCF\xF0\xE8") << "При";
    QTest::newRow("1250") << int(CP_ANSI_1250) << r2000 << QByteArray("\x8A\xE8") << "Šč";
    QTest::newRow("1253") << int(CP_ANSI_1253) << r2000 << QByteArray("\xE1\xE2") << "αβ";
    QTest::newRow("874") << int(CP_ANSI_874) << r2000 << QByteArray("\xC0\xD2") << "ภา";
    QTest::newRow("932") << int(CP_ANSI_932) << r2000 << QByteArray("\x93\xFA\x95\x5C") << "日表";
    QTest::newRow("936") << int(CP_ANSI_936) << r2000 << QByteArray("\xD6\xD0\xCE\xC4") << "中文";
    QTest::newRow("949") << int(CP_ANSI_949) << r2000 << QByteArray("\xC7\xD1") << "한";
    QTest::newRow("950") << int(CP_ANSI_950) << r2000 << QByteArray("\xA4\xA4") << "中";
    QTest::newRow("R12") << int(CP_ANSI_1251) << QByteArray("AC1009") << QByteArray("\xCF") << "П";
    QTest::newRow("no $ACADVER") << int(CP_ANSI_1251) << QByteArray() << QByteArray("\xCF") << "П";
    QTest::newRow("undefined: windows-1252") << int(CP_UNDEFINED) << r2000 << QByteArray("Caf\xE9") << "Café";
    QTest::newRow("R2007 stays UTF-8") << int(CP_ANSI_1251) << QByteArray("AC1021") << QByteArray("\xD0\x96") << "Ж";
}

void DxfCodePageTest::oldDrawingsInTheSystemCodePage()
{
    QFETCH(int, system);
    QFETCH(QByteArray, version);
    QFETCH(QByteArray, value);
    QFETCH(QString, text);
    SystemCodePage scope{OdCodePageId(system)};
    const QByteArray header = version.isNull() ? QByteArray() : "9\n$ACADVER\n1\n" + version + "\n";
    const QByteArray drawing = "0\nSECTION\n2\nHEADER\n" + header + "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
                               "0\nTEXT\n5\n20\n8\n0\n1\n" + value + "\n0\nENDSEC\n0\nEOF\n";
    OdDbDatabasePtr db = readBytes(drawing);
    OdDbEntityPtr entity = db->entityAt(0);
    QCOMPARE(qs(OdDbText::cast(entity.get())->textString()), text);
    const OdResBufPtr list = oddbEntGet(entity.get());
    groupAt(list, 1)->setString(od(text + "!"));
    QCOMPARE(int(oddbEntMod(entity.get(), list.get())), int(eOk));
    // The edit is written in the code page it was read in: its bytes and "!".
    QByteArray edited = drawing;
    edited.replace("\n1\n" + value + "\n", "\n1\n" + value + "!\n");
    QCOMPARE(writeBytes(db), edited);
}

// A header variable's name line ending in CR CR LF (as some writers end
// lines) names the variable: the code page and the version are taken, and
// the lines are written back as they were read.
void DxfCodePageTest::headerNamesEndingInCrCrLf()
{
    const QByteArray drawing = "0\r\nSECTION\r\n2\r\nHEADER\r\n9\r\n$ACADVER\r\r\n1\r\nAC1015\r\n"
                               "9\r\n$DWGCODEPAGE\r\r\n3\r\nANSI_1251\r\n0\r\nENDSEC\r\n0\r\nSECTION\r\n2\r\nENTITIES\r\n"
                               "0\r\nTEXT\r\n5\r\n20\r\n8\r\n0\r\n1\r\n\xCF\xF0\xE8\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n";
    SystemCodePage scope{CP_ANSI_1252};
    OdDbDatabasePtr db = readBytes(drawing);
    QCOMPARE(QString::fromStdString(db->codePage().name()), QStringLiteral("windows-1251"));
    QCOMPARE(qs(odDxfToString(db->headerVariable(OdString(L"$ACADVER")).front().value)), QStringLiteral("AC1015"));
    QCOMPARE(qs(OdDbText::cast(db->entityAt(0).get())->textString()), QStringLiteral("При"));
    QCOMPARE(writeBytes(db), drawing);
    // The version's name line so ended: R2007 is UTF-8 whatever code page is named.
    QByteArray utf8 = drawing;
    utf8.replace("AC1015", "AC1021").replace("\xCF\xF0\xE8", "\xD0\x96");
    QVERIFY(readBytes(utf8)->codePage().isUtf8());
    QCOMPARE(qs(OdDbText::cast(readBytes(utf8)->entityAt(0).get())->textString()), QStringLiteral("Ж"));
}

// A record held after its drawing has read another file (a dialog still
// open on it) reads its texts in the code page it was written in.
void DxfCodePageTest::recordsKeepTheirCodePageWhenLetGo()
{
    QByteArray drawing = drawingWithLayouts("ANSI_1251");
    drawing.replace("\n7\nmono.ctb\n", "\n7\n\xCC\xEE\xED\xEE.ctb\n");
    OdDbDatabasePtr db = readBytes(drawing);
    OdDbLayoutPtr layout2 = OdDbLayout::cast(db->layoutIds()[2].openObject());
    QCOMPARE(qs(layout2->getCurrentStyleSheet()), QStringLiteral("Моно.ctb"));
    OdStreamBufPtr other = OdRxObjectImpl<OdMemoryStream>::createObject(drawingWithLayouts("ANSI_1252", "AC1021").toStdString());
    db->readFile(other.get());
    QVERIFY(layout2->database() == nullptr);
    QCOMPARE(qs(layout2->getCurrentStyleSheet()), QStringLiteral("Моно.ctb"));
}

QTEST_GUILESS_MAIN(DxfCodePageTest)
#include "tst_dxfcodepage.moc"
